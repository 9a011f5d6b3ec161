// The AVX2 kernel: thirty-two bytes a register, compiled for AVX2 in these
// functions alone, and chosen only where the processor has it.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/kernels/scalar_steps.h"

#define KODARIS_VECTOR_TARGET __attribute__((target("avx2")))
#include "converter/kernels/avx256_lanes.h"
#include "converter/kernels/vector_steps.h"

namespace kodaris::kernels {
namespace {

struct Avx2Lanes : Avx256Lanes {
    static constexpr bool PERMUTES = false;
    static constexpr bool SHUFFLES = true;
};

}  // namespace

KODARIS_VECTOR_KERNEL(Avx2Lanes, AVX2, "avx2")

}  // namespace kodaris::kernels

#endif
