// The AVX2 scans of detection, thirty-two bytes a register. The UTF-8
// validity check judges each byte with the three bytes before it through
// three table look-ups of four bits each (the method of Keiser and Lemire, "Validating UTF-8 in less than one
// instruction per byte", 2021). A piece that shows something wrong, and the
// last bytes that do not fill a register, are left to the byte-by-byte
// check, which finds exactly where the whole sequences end.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include "converter/kernels/detection_steps.h"

#define KODARIS_AVX2 __attribute__((target("avx2")))

namespace kodaris::kernels {
namespace {

// What a pair of bytes can be wrong in, one bit each. A pair is wrong when
// the first byte's high half, its low half and the second byte's high half
// all share a bit; TWO_CONTINUATIONS is wrong only where neither of the two
// bytes before the pair starts a sequence long enough to need them.
enum : std::uint8_t {
    TOO_SHORT = 0x01,       // a first byte not followed by 80..BF
    TOO_LONG = 0x02,        // 80..BF after ASCII
    OVERLONG_3 = 0x04,      // E0 80..9F
    TOO_LARGE = 0x08,       // F4 90..BF, F5..FF
    SURROGATE = 0x10,       // ED A0..BF
    OVERLONG_2 = 0x20,      // C0, C1
    TOO_LARGE_1000 = 0x40,  // F5..FF 80..8F
    OVERLONG_4 = 0x40,      // F0 80..8F
    TWO_CONTINUATIONS = 0x80,
    CARRY = TOO_SHORT | TOO_LONG | TWO_CONTINUATIONS,
};

KODARIS_AVX2 __m256i table(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2, std::uint8_t t3, std::uint8_t t4,
                           std::uint8_t t5, std::uint8_t t6, std::uint8_t t7, std::uint8_t t8, std::uint8_t t9,
                           std::uint8_t t10, std::uint8_t t11, std::uint8_t t12, std::uint8_t t13, std::uint8_t t14,
                           std::uint8_t t15) {
    const __m128i half =
        _mm_setr_epi8(static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2), static_cast<char>(t3),
                      static_cast<char>(t4), static_cast<char>(t5), static_cast<char>(t6), static_cast<char>(t7),
                      static_cast<char>(t8), static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                      static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14), static_cast<char>(t15));
    // The byte shuffle looks up within each 128-bit half.
    return _mm256_broadcastsi128_si256(half);
}

KODARIS_AVX2 __m256i loadAt(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

KODARIS_AVX2 std::size_t wellFormed(const std::uint8_t* in, std::size_t n, bool& multibyte) {
    const __m256i firstHighHalf =
        table(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TWO_CONTINUATIONS,
              TWO_CONTINUATIONS, TWO_CONTINUATIONS, TWO_CONTINUATIONS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
              TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    constexpr std::uint8_t ABOVE_4 = CARRY | TOO_LARGE | TOO_LARGE_1000;
    const __m256i firstLowHalf = table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
                                       CARRY | TOO_LARGE, ABOVE_4, ABOVE_4, ABOVE_4, ABOVE_4, ABOVE_4, ABOVE_4, ABOVE_4,
                                       ABOVE_4, ABOVE_4 | SURROGATE, ABOVE_4, ABOVE_4);
    constexpr std::uint8_t AFTER_80 = TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | OVERLONG_3 | TOO_LARGE_1000;
    constexpr std::uint8_t AFTER_90 = TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | OVERLONG_3 | TOO_LARGE;
    constexpr std::uint8_t AFTER_A0 = TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | SURROGATE | TOO_LARGE;
    const __m256i secondHighHalf =
        table(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, AFTER_80,
              AFTER_90, AFTER_A0, AFTER_A0, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    // At or above 0x80 after the subtraction: E0 and up (a third byte
    // follows), F0 and up (a fourth).
    const __m256i thirdByteAfter = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m256i fourthByteAfter = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m256i topBit = _mm256_set1_epi8(static_cast<char>(0x80));

    constexpr std::size_t NONE = ~std::size_t{0};
    std::size_t firstHigh = NONE;
    std::size_t p = 0;
    for (; p + 32 <= n; p += 32) {
        __m256i here, before1, before2, before3;
        if (p == 0) {
            // Before the first byte, a sequence has ended: ASCII.
            std::uint8_t head[35] = {};
            std::memcpy(head + 3, in, 32);
            before3 = loadAt(head);
            before2 = loadAt(head + 1);
            before1 = loadAt(head + 2);
            here = loadAt(head + 3);
        } else {
            before3 = loadAt(in + p - 3);
            before2 = loadAt(in + p - 2);
            before1 = loadAt(in + p - 1);
            here = loadAt(in + p);
        }
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(here));
        // ASCII, and no sequence still open from before it.
        if ((high | static_cast<std::uint32_t>(_mm256_movemask_epi8(before3))) == 0) continue;
        if (high != 0 && firstHigh == NONE) firstHigh = p + static_cast<std::size_t>(__builtin_ctz(high));
        const __m256i pairs = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_shuffle_epi8(firstHighHalf, _mm256_and_si256(_mm256_srli_epi16(before1, 4), lowNibble)),
                _mm256_shuffle_epi8(firstLowHalf, _mm256_and_si256(before1, lowNibble))),
            _mm256_shuffle_epi8(secondHighHalf, _mm256_and_si256(_mm256_srli_epi16(here, 4), lowNibble)));
        const __m256i needed = _mm256_and_si256(
            _mm256_or_si256(_mm256_subs_epu8(before2, thirdByteAfter), _mm256_subs_epu8(before3, fourthByteAfter)),
            topBit);
        const __m256i wrong = _mm256_xor_si256(pairs, needed);
        if (!_mm256_testz_si256(wrong, wrong)) break;
    }
    // The whole sequences before the one p lies in are well-formed; from
    // there on, byte by byte.
    const std::size_t start = sequenceStartBefore(in, p);
    if (firstHigh < start) multibyte = true;
    return wellFormedFrom(in, start, n, multibyte);
}

// Where a byte of the thirty-two is one that detection looks at, by the
// halves of each byte: NUL, '@' and '`' (high half 0, 4 or 6, low half 0),
// "[\\]^" and "{|}~" (5 or 7, B to E), and every byte from 0x80 up.
KODARIS_AVX2 __m256i stirring(__m256i bytes) {
    enum : std::uint8_t { LOW_ZERO = 1, BRACKETS = 2, HIGH = 4 };
    const __m256i byHighHalf = table(LOW_ZERO, 0, 0, 0, LOW_ZERO, BRACKETS, LOW_ZERO, BRACKETS, HIGH, HIGH, HIGH, HIGH,
                                     HIGH, HIGH, HIGH, HIGH);
    const __m256i byLowHalf = table(LOW_ZERO | HIGH, HIGH, HIGH, HIGH, HIGH, HIGH, HIGH, HIGH, HIGH, HIGH, HIGH,
                                    BRACKETS | HIGH, BRACKETS | HIGH, BRACKETS | HIGH, BRACKETS | HIGH, HIGH);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i found =
        _mm256_and_si256(_mm256_shuffle_epi8(byHighHalf, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibble)),
                         _mm256_shuffle_epi8(byLowHalf, _mm256_and_si256(bytes, lowNibble)));
    return _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(found, _mm256_setzero_si256()), _mm256_setzero_si256());
}

KODARIS_AVX2 std::size_t firstStirring(const std::uint8_t* in, std::size_t n) {
    std::size_t p = 0;
    // Four registers a step, one test for all of them.
    for (; p + 128 <= n; p += 128) {
        const __m256i a = _mm256_or_si256(stirring(loadAt(in + p)), stirring(loadAt(in + p + 32)));
        const __m256i b = _mm256_or_si256(stirring(loadAt(in + p + 64)), stirring(loadAt(in + p + 96)));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) break;
    }
    for (; p + 32 <= n; p += 32) {
        const auto found = static_cast<std::uint32_t>(_mm256_movemask_epi8(stirring(loadAt(in + p))));
        if (found != 0) return p + static_cast<std::size_t>(__builtin_ctz(found));
    }
    return firstStirringFrom(in, p, n);
}

}  // namespace

const DetectionKernel AVX2_DETECTION = {"avx2", wellFormed, firstStirring};

}  // namespace kodaris::kernels

#endif
