// The AVX-512 scans of detection. The search for the bytes the rules look at
// takes sixty-four bytes a register: one permute looks each byte up by its
// low seven bits in a 128-entry table, and the byte's own top bit stands for
// everything from 0x80 up. The UTF-8 validity check is AVX2's.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include "converter/kernels/detection_steps.h"

#define KODARIS_AVX512 __attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi")))

namespace kodaris::kernels {
namespace {

std::size_t wellFormed(const std::uint8_t* in, std::size_t n, bool& multibyte) {
    return AVX2_DETECTION.wellFormed(in, n, multibyte);
}

// 0x80 for each byte below 0x80 that detection looks at, by the byte: the
// permute's table, in the two registers of sixty-four it picks from.
struct StirringTable {
    alignas(64) std::uint8_t bytes[128];
};

constexpr StirringTable STIRRING_TABLE = [] {
    StirringTable table{};
    for (int b = 0; b < 128; ++b) table.bytes[b] = STIRRING_BYTES[b] ? 0x80 : 0;
    return table;
}();

// Bit 7 set in each byte that detection looks at; the others hold anything
// below 0x80.
KODARIS_AVX512 __m512i stirring(__m512i bytes, __m512i low, __m512i high) {
    return _mm512_or_si512(_mm512_permutex2var_epi8(low, bytes, high), bytes);
}

KODARIS_AVX512 __m512i loadAt(const std::uint8_t* at) {
    return _mm512_loadu_si512(at);
}

KODARIS_AVX512 std::size_t firstStirring(const std::uint8_t* in, std::size_t n) {
    const __m512i low = _mm512_load_si512(STIRRING_TABLE.bytes);
    const __m512i high = _mm512_load_si512(STIRRING_TABLE.bytes + 64);
    std::size_t p = 0;
    // Four registers a step, one test for all of them.
    for (; p + 256 <= n; p += 256) {
        __m512i a = loadAt(in + p), b = loadAt(in + p + 64), c = loadAt(in + p + 128), d = loadAt(in + p + 192);
        // The permute overwrites its index register, and the compiler would
        // rather load the bytes again than copy them, which halves the speed
        // of a loop bound by its loads: held in registers, they are not.
        asm("" : "+v"(a), "+v"(b), "+v"(c), "+v"(d));
        const __m512i any =
            _mm512_ternarylogic_epi64(stirring(a, low, high), stirring(b, low, high),
                                      _mm512_or_si512(stirring(c, low, high), stirring(d, low, high)), 0xFE);
        if (_mm512_movepi8_mask(any) != 0) break;
    }
    for (; p + 64 <= n; p += 64) {
        const __mmask64 found = _mm512_movepi8_mask(stirring(loadAt(in + p), low, high));
        if (found != 0) return p + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    // The last bytes through a masked load, which reads nothing past n and
    // puts NULs there, which stop the scan at n.
    static_assert(STIRRING_BYTES[0]);
    const __mmask64 inside = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n - p));
    const __mmask64 found = _mm512_movepi8_mask(stirring(_mm512_maskz_loadu_epi8(inside, in + p), low, high));
    return p + static_cast<std::size_t>(__builtin_ctzll(found));
}

}  // namespace

const DetectionKernel AVX512_DETECTION = {"avx512", wellFormed, firstStirring};

}  // namespace kodaris::kernels

#endif
