// The SSE2 scans of detection. SSE2 has no byte shuffle to look bytes up
// with, so the UTF-8 check passes over ASCII sixteen bytes at a time and
// over runs of two-byte characters (most accented letters) two at a time,
// and decodes the rest.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <emmintrin.h>

#include "converter/kernels/detection_steps.h"

namespace kodaris::kernels {
namespace {

__attribute__((target("sse2"))) std::size_t wellFormed(const std::uint8_t* in, std::size_t n, bool& multibyte) {
    std::size_t p = 0;
    while (p < n) {
        for (; p + 16 <= n; p += 16) {
            const auto high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p)));
            if (high != 0) {
                p += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                break;
            }
        }
        while (p < n && in[p] < 0x80) ++p;
        if (p == n) break;
        const std::size_t before = p;
        while (p + 1 < n && in[p] >= 0xC2 && in[p] <= 0xDF && (in[p + 1] & 0xC0) == 0x80) p += 2;
        if (p != before) {
            multibyte = true;
            continue;
        }
        const Utf8Step step = decodeUtf8(in + p, n - p);
        if (step.status != Utf8Status::VALID) break;
        multibyte = true;
        p += step.length;
    }
    return p;
}

// Where a byte of the sixteen is one that detection looks at: NUL, '@' or
// '`', one of "[\\]^{|}~", or from 0x80 up (its top bit, which the mask
// reads, is its own).
__attribute__((target("sse2"))) __m128i stirring(__m128i bytes) {
    const __m128i folded = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i fromBracket = _mm_sub_epi8(folded, _mm_set1_epi8(0x5B));
    const __m128i bracket = _mm_cmpeq_epi8(_mm_min_epu8(fromBracket, _mm_set1_epi8(3)), fromBracket);
    const __m128i at = _mm_cmpeq_epi8(folded, _mm_set1_epi8(0x40));
    const __m128i nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
    return _mm_or_si128(_mm_or_si128(bytes, nul), _mm_or_si128(at, bracket));
}

__attribute__((target("sse2"))) std::size_t firstStirring(const std::uint8_t* in, std::size_t n) {
    std::size_t p = 0;
    // Four registers a step, one test for all of them.
    for (; p + 64 <= n; p += 64) {
        const __m128i a = stirring(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p)));
        const __m128i b = stirring(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 16)));
        const __m128i c = stirring(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 32)));
        const __m128i d = stirring(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 48)));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    }
    for (; p + 16 <= n; p += 16) {
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(stirring(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p)))));
        if (found != 0) return p + static_cast<std::size_t>(__builtin_ctz(found));
    }
    return firstStirringFrom(in, p, n);
}

}  // namespace

const DetectionKernel SSE2_DETECTION = {"sse2", wellFormed, firstStirring};

}  // namespace kodaris::kernels

#endif
