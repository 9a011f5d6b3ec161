// The thirty-two-byte registers the AVX2 and AVX-512 kernels share: each
// kernel's file includes this after naming its target, so the functions are
// compiled for that kernel's instructions in that file alone.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "converter/kernels/kernel.h"

#ifndef KODARIS_VECTOR_TARGET
#error "name the kernel's target (KODARIS_VECTOR_TARGET) before including this"
#endif

namespace kodaris::kernels {
namespace {

struct Avx256Lanes {
    using Reg = __m256i;
    static constexpr std::size_t WIDTH = 32;
    KODARIS_VECTOR_TARGET static Reg load(const std::uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    KODARIS_VECTOR_TARGET static void store(std::uint8_t* at, Reg v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
    }
    KODARIS_VECTOR_TARGET static Reg lanes(const Broadcast& b) { return load(b.data()); }
    KODARIS_VECTOR_TARGET static Reg set1(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    KODARIS_VECTOR_TARGET static Reg zero() { return _mm256_setzero_si256(); }
    KODARIS_VECTOR_TARGET static Reg eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    KODARIS_VECTOR_TARGET static Reg orr(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    KODARIS_VECTOR_TARGET static Reg xorr(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    // Signed.
    KODARIS_VECTOR_TARGET static Reg gt(Reg a, Reg b) { return _mm256_cmpgt_epi8(a, b); }
    // Each byte of `index` picks one of the sixteen of its half of `table`,
    // or 0 where its top bit is set.
    KODARIS_VECTOR_TARGET static Reg shuffle(Reg table, Reg index) { return _mm256_shuffle_epi8(table, index); }
    // The bits of each 16-bit lane four places down.
    KODARIS_VECTOR_TARGET static Reg shiftRight4(Reg a) { return _mm256_srli_epi16(a, 4); }
    // Each byte one lane up, 0 in the first.
    KODARIS_VECTOR_TARGET static Reg shiftInZero(Reg a) {
        return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(a, a, 0x08), 15);
    }
    KODARIS_VECTOR_TARGET static Reg andd(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    // Not a, and b.
    KODARIS_VECTOR_TARGET static Reg andnot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
    KODARIS_VECTOR_TARGET static Reg sub(Reg a, Reg b) { return _mm256_sub_epi8(a, b); }
    KODARIS_VECTOR_TARGET static Reg min(Reg a, Reg b) { return _mm256_min_epu8(a, b); }
    // b where the mask is set, else a.
    KODARIS_VECTOR_TARGET static Reg blend(Reg a, Reg b, Reg mask) { return _mm256_blendv_epi8(a, b, mask); }
    KODARIS_VECTOR_TARGET static std::uint64_t mask(Reg v) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    }
};

}  // namespace
}  // namespace kodaris::kernels
