// The SSE2 kernel: sixteen bytes a register; every x86-64 processor has it.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/kernels/scalar_steps.h"

// Must stand before the include below, whose functions all carry it.
#define KODARIS_VECTOR_TARGET __attribute__((target("sse2")))
#include "converter/kernels/vector_steps.h"

namespace kodaris::kernels {
namespace {

struct Sse2Lanes {
    using Reg = __m128i;
    static constexpr std::size_t WIDTH = 16;
    // Drops the calls to letters64, expand64 and contract64, which these lanes do not have.
    static constexpr bool PERMUTES = false;
    // Sends letterPiece to lookUpByComparing, one comparison for each table entry.
    static constexpr bool SHUFFLES = false;  // SSSE3's
    KODARIS_VECTOR_TARGET static Reg load(const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    KODARIS_VECTOR_TARGET static void store(std::uint8_t* at, Reg v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }
    // Reads the first sixteen of the 32 bytes.
    KODARIS_VECTOR_TARGET static Reg lanes(const Broadcast& b) { return load(b.data()); }
    KODARIS_VECTOR_TARGET static Reg set1(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    KODARIS_VECTOR_TARGET static Reg zero() { return _mm_setzero_si128(); }
    KODARIS_VECTOR_TARGET static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    KODARIS_VECTOR_TARGET static Reg orr(Reg a, Reg b) { return _mm_or_si128(a, b); }
    // Each byte one lane up, 0 in the first.
    KODARIS_VECTOR_TARGET static Reg shiftInZero(Reg a) { return _mm_slli_si128(a, 1); }
    KODARIS_VECTOR_TARGET static Reg andd(Reg a, Reg b) { return _mm_and_si128(a, b); }
    // Not a, and b.
    KODARIS_VECTOR_TARGET static Reg andnot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
    KODARIS_VECTOR_TARGET static Reg sub(Reg a, Reg b) { return _mm_sub_epi8(a, b); }
    // Unsigned, as the range tests need: for B0..DF, byte C4 shifts to 14 and min with 2F keeps
    // it, while 41 wraps to 91 and becomes 2F, so it is outside.
    KODARIS_VECTOR_TARGET static Reg min(Reg a, Reg b) { return _mm_min_epu8(a, b); }
    // b where the mask is set, else a.
    KODARIS_VECTOR_TARGET static Reg blend(Reg a, Reg b, Reg mask) {
        // Works bit by bit, so each mask lane must be 00 or FF; a top bit alone would mix the two
        // bytes.
        return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
    }
    KODARIS_VECTOR_TARGET static std::uint64_t mask(Reg v) {
        // Lane 0 is bit 0, so counting trailing zeros finds the first byte. Sixty-four bits leave
        // room to shift a second piece's mask above the first's.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(v)) & 0xFFFFu;
    }
};

}  // namespace

KODARIS_VECTOR_KERNEL(Sse2Lanes, SSE2, "sse2")

}  // namespace kodaris::kernels

#endif
