// The CROSCII kernel sixty-four bytes a step, with AVX-512's byte masks: the
// neighbours' tests are bit operations on the masks, an '@' or '\\' whose run
// ends (or starts) within the bytes in view is decided by them without the
// classifier, and a piece's letters are put by one look-up, their second
// bytes (into ASCII or UTF-8) beside them and compressed. Included by
// avx512.cpp after vector_steps.h, under its target.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "converter/kernels/croscii_vector_steps.h"
#include "converter/kernels/kernel.h"

namespace kodaris::kernels {
namespace {

KODARIS_VECTOR_TARGET inline __mmask64 crosciiEq64(__m512i bytes, std::uint8_t byte) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(byte)));
}

// Bytes from `first` to `last`.
KODARIS_VECTOR_TARGET inline __mmask64 crosciiRange64(__m512i bytes, std::uint8_t first, std::uint8_t last) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(first))),
                                  _mm512_set1_epi8(static_cast<char>(last - first)));
}

KODARIS_VECTOR_TARGET inline __mmask64 crosciiUpTo64(__m512i bytes, std::uint8_t last) {
    return _mm512_cmple_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(last)));
}

// The positions of a dotted word's dot or colon among the sixty-four bytes
// at `at`: followed by a byte above '/' other than 0xE3.
KODARIS_VECTOR_TARGET inline std::uint64_t dottedLanes64(const std::uint8_t* at) {
    const __m512i bytes = _mm512_loadu_si512(at);
    const __m512i next = _mm512_loadu_si512(at + 1);
    return (crosciiEq64(bytes, '.') | crosciiEq64(bytes, ':')) & ~crosciiUpTo64(next, '/') & ~crosciiEq64(next, 0xE3);
}

// The drive colons among the sixty-four bytes at `at`: after anything from
// 'A' to 'z' that follows a byte up to '@'.
KODARIS_VECTOR_TARGET inline std::uint64_t driveLanes64(const std::uint8_t* at) {
    return crosciiEq64(_mm512_loadu_si512(at), ':') & crosciiRange64(_mm512_loadu_si512(at - 1), 'A', 'z') &
           crosciiUpTo64(_mm512_loadu_si512(at - 2), '@');
}

// Lanes above i, and below it.
inline std::uint64_t lanesAbove(std::size_t i) {
    return ~((std::uint64_t{2} << i) - 1);
}
inline std::uint64_t lanesBelow(std::size_t i) {
    return (std::uint64_t{1} << i) - 1;
}

// Of the '@' lanes of the piece at q, those whose run ends within the next
// 128 bytes (`decided`), and of them those with no dotted word after them
// before its end (`letters`): what the classifier would answer.
KODARIS_VECTOR_TARGET inline void atsInView(const std::uint8_t* in, std::size_t q, std::uint64_t ats,
                                            std::uint64_t& decided, std::uint64_t& letters) {
    const std::uint64_t ends0 = crosciiUpTo64(_mm512_loadu_si512(in + q), '!');
    const std::uint64_t ends1 = crosciiUpTo64(_mm512_loadu_si512(in + q + 64), '!');
    const std::uint64_t dotted0 = dottedLanes64(in + q);
    std::uint64_t dotted1 = 0;
    bool dotted1Read = false;
    for (; ats != 0; ats &= ats - 1) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(ats));
        const std::uint64_t after = lanesAbove(i);
        const std::uint64_t end = ends0 & after;
        bool dotted;
        if (end != 0) {
            dotted = (dotted0 & after & ((end & (~end + 1)) - 1)) != 0;
        } else if (ends1 != 0) {
            if (!dotted1Read) dotted1 = dottedLanes64(in + q + 64);
            dotted1Read = true;
            dotted = (dotted0 & after) != 0 || (dotted1 & ((ends1 & (~ends1 + 1)) - 1)) != 0;
        } else {
            continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << i;
        decided |= bit;
        if (!dotted) letters |= bit;
    }
}

// The same for the '\\' lanes, whose run starts within the 64 bytes before
// the piece or in it, and which are letters with no drive colon before them
// in it. Needs 66 bytes before q.
KODARIS_VECTOR_TARGET inline void backslashesInView(const std::uint8_t* in, std::size_t q, std::uint64_t backslashes,
                                                    std::uint64_t& decided, std::uint64_t& letters) {
    const std::uint64_t blanks = crosciiUpTo64(_mm512_loadu_si512(in + q), ' ');
    const std::uint64_t drives = driveLanes64(in + q);
    const std::uint64_t marks = blanks | drives;
    std::uint64_t earlierDrives = 0;
    std::uint64_t earlierMarks = 0;
    bool earlierRead = false;
    for (; backslashes != 0; backslashes &= backslashes - 1) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(backslashes));
        std::uint64_t drive;
        if (const std::uint64_t before = marks & lanesBelow(i); before != 0) {
            drive = drives >> (63 - __builtin_clzll(before));
        } else {
            if (!earlierRead) {
                earlierDrives = driveLanes64(in + q - 64);
                earlierMarks = crosciiUpTo64(_mm512_loadu_si512(in + q - 64), ' ') | earlierDrives;
            }
            earlierRead = true;
            if (earlierMarks == 0) continue;
            drive = earlierDrives >> (63 - __builtin_clzll(earlierMarks));
        }
        const std::uint64_t bit = std::uint64_t{1} << i;
        decided |= bit;
        if ((drive & 1) == 0) letters |= bit;
    }
}

// From q (at least 1) while a piece and the byte after it lie in the block,
// as decideCrosciiPieces does, asking the resolver the same questions in the
// same order but for those the bytes in view answer. `stopped` when it got to
// a byte left to the byte steps.
KODARIS_VECTOR_TARGET inline std::size_t crosciiPieces64(const CrosciiTables& t, const std::uint8_t* in, std::size_t q,
                                                         std::size_t n, std::uint8_t* out, std::size_t& o,
                                                         std::uint64_t& changes, const CrosciiResolver& resolver,
                                                         bool& stopped) {
    // Each candidate's letter by its low six bits ('@' to '~' are 0x40 to
    // 0x7F), its second byte, and whether it has one.
    alignas(64) std::uint8_t firsts[64] = {};
    alignas(64) std::uint8_t seconds[64] = {};
    alignas(64) std::uint8_t wides[64] = {};
    bool oneByte = true;
    for (LetterCode code = 1; code <= CAPITAL_DJ_UPPER; ++code) oneByte = oneByte && t.length[code] == 1;
    for (const std::uint8_t candidate : CROSCII_TABLE) {
        const LetterCode code = t.code[candidate];
        firsts[candidate & 0x3F] = t.letter[code][0];
        seconds[candidate & 0x3F] = t.letter[code][1];
        wides[candidate & 0x3F] = t.length[code] == 2 ? 0xFF : 0x00;
    }
    const __m512i firstTable = _mm512_load_si512(firsts);
    const __m512i secondTable = _mm512_load_si512(seconds);
    const __m512i wideTable = _mm512_load_si512(wides);
    const __m512i allLanes = _mm512_set1_epi8(static_cast<char>(0xFF));
    // For a permute of two registers: byte k of the first, then byte k of
    // the second, for k from 0 to 31, and from 32 to 63.
    const __m512i lanes =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
                        39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i firstHalf = _mm512_or_si512(_mm512_srli_epi16(_mm512_and_si512(lanes, _mm512_set1_epi8(0x3E)), 1),
                                              _mm512_and_si512(_mm512_slli_epi16(lanes, 6), _mm512_set1_epi8(0x40)));
    const __m512i secondHalf = _mm512_add_epi8(firstHalf, _mm512_set1_epi8(32));
    constexpr std::uint64_t FIRSTS = 0x5555555555555555u;
    constexpr std::uint64_t SECONDS = 0xAAAAAAAAAAAAAAAAu;
    const bool highBytes = t.highBytes;
    const bool inView = t.runsInView;
    alignas(64) std::uint8_t firstBytes[64];
    alignas(64) std::uint8_t secondBytes[64];
    std::size_t undottedKnown = 0;
    std::size_t undrivenKnown = 0;
    std::size_t at = o;
    std::uint64_t counted = 0;
    stopped = false;
    for (; q + 64 + 1 <= n; q += 64) {
        const __m512i piece = _mm512_loadu_si512(in + q);
        // '@' and '`', '[' to '^' and '{' to '~': with bit 5 cleared, 0x40 and 0x5B to 0x5E.
        const __m512i folded = _mm512_and_si512(piece, _mm512_set1_epi8(static_cast<char>(0xDF)));
        const std::uint64_t candidates = crosciiEq64(folded, 0x40) | crosciiRange64(folded, 0x5B, 0x5E);
        const std::uint64_t others = crosciiEq64(piece, '$') | (highBytes ? _mm512_movepi8_mask(piece) : 0);
        if ((candidates | others) == 0) {
            _mm512_storeu_si512(out + at, piece);
            at += 64;
            continue;
        }
        const __m512i before = _mm512_loadu_si512(in + q - 1);
        const __m512i after = _mm512_loadu_si512(in + q + 1);
        const std::uint64_t smallBefore = crosciiRange64(before, 'a', 'z');
        const std::uint64_t smallAfter = crosciiRange64(after, 'a', 'z');
        const std::uint64_t ats = crosciiEq64(piece, '@');
        const std::uint64_t backslashes = crosciiEq64(piece, '\\');
        const std::uint64_t bars = crosciiEq64(piece, '|');
        const std::uint64_t carets = crosciiEq64(piece, '^');
        const std::uint64_t escBefore = crosciiEq64(before, 0x1B);
        const std::uint64_t jloBefore = crosciiEq64(before, 'j') | crosciiEq64(before, 'l') | crosciiEq64(before, 'o');
        const std::uint64_t jloAfter = crosciiEq64(after, 'j') | crosciiEq64(after, 'l') | crosciiEq64(after, 'o');
        // crosciiLetterBeside, lane by lane.
        const std::uint64_t afterNamed = crosciiEq64(before, '/') | escBefore | (bars & jloAfter) |
                                         (carets & crosciiEq64(after, 'n')) |
                                         (crosciiEq64(piece, '[') & crosciiEq64(after, 'x'));
        const std::uint64_t beforeNamed =
            carets | (bars & jloBefore) | (crosciiEq64(piece, ']') & crosciiEq64(before, 'x'));
        const std::uint64_t local = (smallAfter & ~afterNamed) | (smallBefore & ~beforeNamed);
        // Beside a small letter (for '\\', one its rules do not name) only
        // the run can keep an '@' or '\\' from being a letter.
        std::uint64_t opened = 0;
        if ((ats | backslashes) != 0) {
            const std::uint64_t covxBefore = crosciiEq64(before, 'c') | crosciiEq64(before, 'o') |
                                             crosciiEq64(before, 'v') | crosciiEq64(before, 'x');
            const std::uint64_t covxAfter =
                crosciiEq64(after, 'c') | crosciiEq64(after, 'o') | crosciiEq64(after, 'v') | crosciiEq64(after, 'x');
            opened = (ats & (smallBefore | smallAfter)) |
                     (backslashes & ((smallBefore & ~covxBefore) | (smallAfter & ~covxAfter)));
        }
        std::uint64_t letters = local & candidates & ~(ats | backslashes);
        // '[' after ESC opens an ANSI sequence, with the rules on or off.
        const std::uint64_t kept = crosciiEq64(piece, '[') & escBefore;
        std::uint64_t settled = 0;
        if (opened != 0 && inView) {
            if ((opened & ats) != 0 && q + 2 * 64 + 1 <= n) atsInView(in, q, opened & ats, settled, letters);
            if ((opened & backslashes) != 0 && q >= 64 + 2)
                backslashesInView(in, q, opened & backslashes, settled, letters);
            opened &= ~settled;
        }
        const std::uint64_t asked = (candidates & ~letters & ~opened & ~kept & ~settled) | others;
        // The open lanes before the first one asked about, decided now.
        const std::uint64_t early = opened & (asked != 0 ? (asked & (~asked + 1)) - 1 : ~std::uint64_t{0});
        if (early != 0)
            letters |= runDecided(early & ats, q, 64, resolver.undotted, resolver.context, undottedKnown) |
                       runDecided(early & ~ats, q, 64, resolver.undriven, resolver.context, undrivenKnown);
        const __m512i first = _mm512_mask_permutexvar_epi8(piece, letters, piece, firstTable);
        std::uint64_t wide =
            oneByte ? 0 : _mm512_test_epi8_mask(_mm512_maskz_permutexvar_epi8(letters, piece, wideTable), allLanes);
        const std::uint64_t pending = asked | (opened & ~early);
        std::size_t end = 64;
        __m512i put = first;
        __m512i second = _mm512_setzero_si512();
        if (!oneByte) second = _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, piece, secondTable);
        if (pending != 0) {
            _mm512_store_si512(firstBytes, first);
            if (!oneByte) _mm512_store_si512(secondBytes, second);
            for (std::uint64_t left = pending; left != 0; left &= left - 1) {
                const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(left));
                const std::uint8_t code = askedLane(t, in, q, i, opened, early, ats, resolver);
                if (code == LEFT) {
                    end = i;
                    stopped = true;
                    break;
                }
                if (code == NOT_A_LETTER) continue;
                const std::uint64_t bit = std::uint64_t{1} << i;
                letters |= bit;
                firstBytes[i] = t.letter[code][0];
                if (t.length[code] == 2) {
                    secondBytes[i] = t.letter[code][1];
                    wide |= bit;
                }
            }
            put = _mm512_load_si512(firstBytes);
            if (!oneByte) second = _mm512_load_si512(secondBytes);
        }
        const std::uint64_t taken = end == 64 ? ~std::uint64_t{0} : lanesBelow(end);
        wide &= taken;
        counted += static_cast<std::uint64_t>(__builtin_popcountll(letters & taken));
        if (wide == 0) {
            _mm512_storeu_si512(out + at, put);
            at += end;
        } else {
            // Each byte beside its second byte, and the second bytes of
            // one-byte outputs dropped.
            const std::uint64_t low = _pdep_u64(taken & 0xFFFFFFFFu, FIRSTS) | _pdep_u64(wide & 0xFFFFFFFFu, SECONDS);
            const std::uint64_t rest = _pdep_u64(taken >> 32, FIRSTS) | _pdep_u64(wide >> 32, SECONDS);
            _mm512_storeu_si512(out + at,
                                _mm512_maskz_compress_epi8(low, _mm512_permutex2var_epi8(put, firstHalf, second)));
            at += static_cast<std::size_t>(__builtin_popcountll(low));
            _mm512_storeu_si512(out + at,
                                _mm512_maskz_compress_epi8(rest, _mm512_permutex2var_epi8(put, secondHalf, second)));
            at += static_cast<std::size_t>(__builtin_popcountll(rest));
        }
        if (stopped) {
            q += end;
            break;
        }
    }
    o = at;
    changes += counted;
    return q;
}

}  // namespace
}  // namespace kodaris::kernels
