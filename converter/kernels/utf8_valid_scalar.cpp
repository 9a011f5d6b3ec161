// The plain UTF-8 validity check, and the choice of check to go with a kernel.
#include "converter/kernels/kernel.h"
#include "converter/kernels/utf8_valid_steps.h"

namespace kodaris::kernels {
namespace {

std::size_t wellFormed(const std::uint8_t* in, std::size_t n, bool& multibyte) {
    return wellFormedFrom(in, 0, n, multibyte);
}

}  // namespace

const Utf8Check SCALAR_UTF8 = {"scalar", wellFormed};

const Utf8Check& utf8CheckFor(const Kernel& kernel) {
#if defined(__x86_64__) || defined(_M_X64)
    if (&kernel == &AVX2) return AVX2_UTF8;
    if (&kernel == &SSE2) return SSE2_UTF8;
#endif
    (void)kernel;
    return SCALAR_UTF8;
}

}  // namespace kodaris::kernels
