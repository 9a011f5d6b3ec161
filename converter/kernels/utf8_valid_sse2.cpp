// The SSE2 UTF-8 validity check: SSE2 has no byte shuffle to look bytes up
// with, so it passes over ASCII sixteen bytes at a time and over runs of
// two-byte characters (most accented letters) two at a time, and decodes
// the rest.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <emmintrin.h>

#include "converter/kernels/utf8_valid_steps.h"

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

}  // namespace

const Utf8Check SSE2_UTF8 = {"sse2", wellFormed};

}  // namespace kodaris::kernels

#endif
