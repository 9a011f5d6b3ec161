// Bytes laid beside their second bytes, sixty-four a step: what every
// AVX-512 step that writes two-byte letters shares. Included by avx512.cpp,
// under its target.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace kodaris::kernels {
namespace {

// For a permute of two registers: byte k of the first, then byte k of the
// second, for k from 0 to 31 (`firstHalf`) and from 32 to 63 (`secondHalf`);
// bit 7 of each index is not read.
struct PairLanes {
    __m512i firstHalf;
    __m512i secondHalf;
};

KODARIS_VECTOR_TARGET inline PairLanes pairLanes() {
    const __m512i lanes =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
                        39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i firstHalf = _mm512_or_si512(_mm512_srli_epi16(lanes, 1),
                                              _mm512_and_si512(_mm512_slli_epi16(lanes, 6), _mm512_set1_epi8(0x40)));
    return {firstHalf, _mm512_add_epi8(firstHalf, _mm512_set1_epi8(32))};
}

// Stores the bytes of `firsts` that `taken` marks, each followed by its byte
// of `seconds` where `wide` marks it too; returns how many bytes it stored.
KODARIS_VECTOR_TARGET inline std::size_t storePairs(std::uint8_t* out, const PairLanes& pairs, __m512i firsts,
                                                    __m512i seconds, std::uint64_t taken, std::uint64_t wide) {
    // The slots of the first and of the second bytes of pairs so laid out.
    constexpr std::uint64_t FIRSTS = 0x5555555555555555u;
    constexpr std::uint64_t SECONDS = 0xAAAAAAAAAAAAAAAAu;
    const std::uint64_t low = _pdep_u64(taken & 0xFFFFFFFFu, FIRSTS) | _pdep_u64(wide & 0xFFFFFFFFu, SECONDS);
    const std::uint64_t high = _pdep_u64(taken >> 32, FIRSTS) | _pdep_u64(wide >> 32, SECONDS);
    _mm512_storeu_si512(out,
                        _mm512_maskz_compress_epi8(low, _mm512_permutex2var_epi8(firsts, pairs.firstHalf, seconds)));
    const auto stored = static_cast<std::size_t>(__builtin_popcountll(low));
    _mm512_storeu_si512(out + stored,
                        _mm512_maskz_compress_epi8(high, _mm512_permutex2var_epi8(firsts, pairs.secondHalf, seconds)));
    return stored + static_cast<std::size_t>(__builtin_popcountll(high));
}

}  // namespace
}  // namespace kodaris::kernels
