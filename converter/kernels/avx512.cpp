// The AVX-512 kernel: the AVX2 kernel's thirty-two-byte registers, with
// AVX-512's permute of sixty-four bytes, which looks a byte from 0x80 up up
// in two steps where AVX2 takes eight; compiled for it in these functions
// alone, and chosen only where the processor has it.
#include "converter/kernels/kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/kernels/scalar_steps.h"

#define KODARIS_VECTOR_TARGET __attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))
#include "converter/kernels/avx256_lanes.h"
#include "converter/kernels/avx512_pairs.h"
#include "converter/kernels/croscii_avx512_steps.h"
#include "converter/kernels/vector_steps.h"

namespace kodaris::kernels {
namespace {

struct Avx512Lanes : Avx256Lanes {
    static constexpr bool PERMUTES = true;
    KODARIS_VECTOR_TARGET static Reg add(Reg a, Reg b) { return _mm256_add_epi8(a, b); }
    // Each byte of `index` picks one of the sixty-four of `low` and `high`
    // by its bits 0 to 5.
    KODARIS_VECTOR_TARGET static Reg permute(Reg low, Reg index, Reg high) {
        return _mm256_permutex2var_epi8(low, index, high);
    }
    // Table letters sixty-four bytes a step, with one byte of the block left
    // after the last: each byte looked up in one permute of the 128-byte
    // maps, a frame's or Dj's neighbours looked at where such a letter
    // stands, and the second bytes of two-byte letters put beside their
    // first bytes. Stops at '$' or a byte left to the byte steps
    // (`stopped`); returns where it got to, `at` and `counted` going on with
    // it.
    template <bool WIDE>
    KODARIS_VECTOR_TARGET static std::size_t letters64(const SubstitutionTables& t, const std::uint8_t* in,
                                                       std::size_t q, std::size_t n, std::uint8_t* out, std::size_t& at,
                                                       std::uint64_t& counted, bool& stopped) {
        const __m512i letters0 = _mm512_loadu_si512(t.letterMap[0].data());
        const __m512i letters1 = _mm512_loadu_si512(t.letterMap[2].data());
        const __m512i classes0 = _mm512_loadu_si512(t.classMap[0].data());
        const __m512i classes1 = _mm512_loadu_si512(t.classMap[2].data());
        const __m512i dollar = _mm512_set1_epi8('$');
        const __m512i seconds0 = _mm512_loadu_si512(t.secondMap[0].data());
        const __m512i seconds1 = _mm512_loadu_si512(t.secondMap[2].data());
        const __m512i uppers0 = _mm512_loadu_si512(t.secondUpperMap[0].data());
        const __m512i uppers1 = _mm512_loadu_si512(t.secondUpperMap[2].data());
        const PairLanes pairs = pairLanes();
        const __m512i shiftedUp = _mm512_sub_epi8(lanes64(), ones64());
        std::uint64_t letters = 0;
        std::size_t o = at;
        stopped = false;
        // Every fourth step, four steps of plain ASCII are taken whole: in
        // Croatian text nearly no four are, in plain ASCII nearly all, so
        // the branch is one the processor foretells.
        std::size_t looked = q;
        for (; q + 64 + 1 <= n; q += 64) {
            if (q >= looked) {
                looked = q + 4 * 64;
                if (q + 4 * 64 + 1 <= n) {
                    const __m512i a = _mm512_loadu_si512(in + q);
                    const __m512i b = _mm512_loadu_si512(in + q + 64);
                    const __m512i c = _mm512_loadu_si512(in + q + 128);
                    const __m512i d = _mm512_loadu_si512(in + q + 192);
                    const __m512i any = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
                    const __mmask64 dollars = _mm512_cmpeq_epi8_mask(a, dollar) | _mm512_cmpeq_epi8_mask(b, dollar) |
                                              _mm512_cmpeq_epi8_mask(c, dollar) | _mm512_cmpeq_epi8_mask(d, dollar);
                    if ((_mm512_movepi8_mask(any) | dollars) == 0) {
                        _mm512_storeu_si512(out + o, a);
                        _mm512_storeu_si512(out + o + 64, b);
                        _mm512_storeu_si512(out + o + 128, c);
                        _mm512_storeu_si512(out + o + 192, d);
                        o += 4 * 64;
                        q += 3 * 64;
                        looked = q + 64;
                        continue;
                    }
                }
            }
            const __m512i piece = _mm512_loadu_si512(in + q);
            const __mmask64 high = _mm512_movepi8_mask(piece);
            const __m512i letter = _mm512_permutex2var_epi8(letters0, piece, letters1);
            const __m512i classes = _mm512_permutex2var_epi8(classes0, piece, classes1);
            __mmask64 put = _mm512_mask_test_epi8_mask(high, letter, letter);
            const __mmask64 dollars = _mm512_cmpeq_epi8_mask(piece, dollar);
            const __mmask64 frames =
                _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_FRAME));
            const __mmask64 cased =
                WIDE ? _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_CASED)) : 0;
            // Looked at whether or not a letter needs them: a branch that
            // text full of such letters takes at random costs more. Before
            // the block stands a colon, neither box drawing nor lower case:
            // 0 shifted in.
            const __m512i before = q == 0 ? _mm512_maskz_permutexvar_epi8(~std::uint64_t{1}, shiftedUp, piece)
                                          : _mm512_loadu_si512(in + q - 1);
            const __m512i after = _mm512_loadu_si512(in + q + 1);
            const __mmask64 framed = frames & (boxDrawing64(before) | boxDrawing64(after));
            const __mmask64 upper = cased & ~(lowerCase64(before) | lowerCase64(after));
            put &= ~framed;
            const __mmask64 stops =
                dollars | _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_STOP));
            const std::size_t end = stops != 0 ? static_cast<std::size_t>(__builtin_ctzll(stops)) : 64;
            const std::uint64_t taken = stops != 0 ? (stops & (~stops + 1)) - 1 : ~std::uint64_t{0};
            const __m512i result = _mm512_mask_blend_epi8(put, piece, letter);
            letters += static_cast<std::uint64_t>(__builtin_popcountll(put & taken));
            const std::uint64_t wide =
                WIDE
                    ? _mm512_mask_test_epi8_mask(put, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_WIDE)) & taken
                    : 0;
            const __m512i second =
                WIDE ? _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(seconds0, piece, seconds1),
                                              _mm512_permutex2var_epi8(uppers0, piece, uppers1))
                     : result;
            if (!WIDE) {
                _mm512_storeu_si512(out + o, result);
                o += end;
            } else if ((wide & (wide - 1)) == 0) {
                // None or one, most steps, with no branch between them: the
                // step stored, then again one byte on from the letter, its
                // second byte in its own place.
                const std::uint64_t letterLane = wide & (~wide + 1);
                _mm512_storeu_si512(out + o, result);
                _mm512_mask_storeu_epi8(out + o + 1, ~(letterLane - 1),
                                        _mm512_mask_blend_epi8(letterLane, result, second));
                o += end + (letterLane != 0);
            } else {
                // Each byte beside its second byte, and the second bytes of
                // one-byte outputs dropped.
                o += storePairs(out + o, pairs, result, second, taken, wide);
            }
            if (stops != 0) {
                q += end;
                stopped = true;
                break;
            }
        }
        at = o;
        counted += letters;
        return q;
    }
    // A one-byte source into UTF-8 sixty-four bytes a step while each byte
    // from 0x80 up has a form of two bytes (with one byte of the block left
    // after the last): each byte and its second byte side by side, and those
    // of the bytes below 0x80 dropped. Stops at '$' or a byte of another
    // form (`stopped`); returns where it got to, `o` and `changes` going on
    // with it.
    KODARIS_VECTOR_TARGET static std::size_t expand64(const ExpansionTables& t, const std::uint8_t* in, std::size_t q,
                                                      std::size_t n, std::uint8_t* out, std::size_t& o,
                                                      std::uint64_t& changes, bool& stopped) {
        const __m512i lead0 = _mm512_loadu_si512(t.leadMap[0].data());
        const __m512i lead1 = _mm512_loadu_si512(t.leadMap[2].data());
        const __m512i trail0 = _mm512_loadu_si512(t.trailMap[0].data());
        const __m512i trail1 = _mm512_loadu_si512(t.trailMap[2].data());
        const __m512i letter0 = _mm512_loadu_si512(t.letterMap[0].data());
        const __m512i letter1 = _mm512_loadu_si512(t.letterMap[2].data());
        const __m512i dollar = _mm512_set1_epi8('$');
        const __m512i shiftedUp = _mm512_sub_epi8(lanes64(), ones64());
        const PairLanes pairs = pairLanes();
        std::uint64_t letters = 0;
        stopped = false;
        for (; q + 64 + 1 <= n; q += 64) {
            const __m512i piece = _mm512_loadu_si512(in + q);
            const __mmask64 high = _mm512_movepi8_mask(piece);
            const __m512i lead = _mm512_maskz_permutex2var_epi8(high, lead0, piece, lead1);
            const __mmask64 stops = _mm512_cmpeq_epi8_mask(piece, dollar) | (high & ~_mm512_test_epi8_mask(lead, lead));
            const std::uint64_t taken = stops != 0 ? (stops & (~stops + 1)) - 1 : ~std::uint64_t{0};
            const std::uint64_t two = high & taken;
            const __m512i trail = _mm512_permutex2var_epi8(trail0, piece, trail1);
            const __m512i letter = _mm512_permutex2var_epi8(letter0, piece, letter1);
            const std::uint64_t counted = _mm512_mask_test_epi8_mask(two, letter, letter);
            const __mmask64 frames = _mm512_mask_test_epi8_mask(counted, letter, _mm512_set1_epi8(2));
            // Looked at in every step, as letters do: before the block stands
            // a colon, no box drawing: 0 shifted in.
            const __m512i before = q == 0 ? _mm512_maskz_permutexvar_epi8(~std::uint64_t{1}, shiftedUp, piece)
                                          : _mm512_loadu_si512(in + q - 1);
            const __mmask64 framed = frames & (boxDrawing64(before) | boxDrawing64(_mm512_loadu_si512(in + q + 1)));
            letters += static_cast<std::uint64_t>(__builtin_popcountll(counted & ~framed));
            const __m512i first = _mm512_mask_blend_epi8(high, piece, lead);
            o += storePairs(out + o, pairs, first, trail, taken, two);
            if (stops != 0) {
                q += static_cast<std::size_t>(__builtin_ctzll(stops));
                stopped = true;
                break;
            }
        }
        changes += letters;
        return q;
    }
    // UTF-8 into one byte sixty-four bytes a step while each byte from 0x80
    // up is a character from U+0080 to U+017F with a byte of its own or the
    // second byte of one (and one byte of the block is left after the
    // step): each character looked up by its two bytes, its second byte
    // dropped. Stops at '$' or any other byte from 0x80 up (`stopped`);
    // returns where it got to, `o` and `changes` going on with it.
    KODARIS_VECTOR_TARGET static std::size_t contract64(const ContractionTables& t, const std::uint8_t* in,
                                                        std::size_t q, std::size_t n, std::uint8_t* out, std::size_t& o,
                                                        std::uint64_t& changes, bool& stopped) {
        const __m512i bytes0 = _mm512_loadu_si512(t.byteMap[0].data());
        const __m512i bytes1 = _mm512_loadu_si512(t.byteMap[2].data());
        const __m512i bytes2 = _mm512_loadu_si512(t.byteMap[4].data());
        const __m512i bytes3 = _mm512_loadu_si512(t.byteMap[6].data());
        const __m512i letters2 = _mm512_loadu_si512(t.letterMap[4].data());
        const __m512i letters3 = _mm512_loadu_si512(t.letterMap[6].data());
        const __m512i dollar = _mm512_set1_epi8('$');
        const __m512i firstLead = _mm512_set1_epi8(static_cast<char>(0xC2));
        const __m512i topBits = _mm512_set1_epi8(static_cast<char>(0xC0));
        const __m512i continuation = _mm512_set1_epi8(static_cast<char>(0x80));
        const __m512i lowBits = _mm512_set1_epi8(0x3F);
        const __m512i shiftedUp = _mm512_sub_epi8(lanes64(), ones64());
        std::uint64_t letters = 0;
        stopped = false;
        // The first byte of the step is the second of a character the step
        // before took: steps of a fixed length keep the next load from
        // waiting for this step's work.
        std::uint64_t carried = 0;
        // The byte after a character's second byte is read too: its case.
        for (; q + 64 + 2 <= n; q += 64) {
            const __m512i piece = _mm512_loadu_si512(in + q);
            const __m512i next = _mm512_loadu_si512(in + q + 1);
            const __mmask64 high = _mm512_movepi8_mask(piece);
            const __m512i offset = _mm512_sub_epi8(piece, firstLead);  // 0 to 3 for C2 to C5
            const __mmask64 leads = _mm512_cmplt_epu8_mask(offset, _mm512_set1_epi8(4)) &
                                    _mm512_cmpeq_epi8_mask(_mm512_and_si512(next, topBits), continuation);
            const __mmask64 seconds = leads << 1 | carried;
            // The character's place among the 256: its lead's offset in the
            // top two bits, its second byte's low six below.
            const __m512i index = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(offset, 6), topBits),
                                                  _mm512_and_si512(next, lowBits));
            const __mmask64 upperHalf = _mm512_movepi8_mask(index);
            const __m512i byte = _mm512_mask_blend_epi8(upperHalf, _mm512_permutex2var_epi8(bytes0, index, bytes1),
                                                        _mm512_permutex2var_epi8(bytes2, index, bytes3));
            // The letters, and so the two-byte ones, are all from U+0100 up.
            const __m512i letter = _mm512_maskz_permutex2var_epi8(upperHalf, letters2, index, letters3);
            const __mmask64 stops = _mm512_cmpeq_epi8_mask(piece, dollar) | (high & ~(leads | seconds)) |
                                    (leads & ~_mm512_test_epi8_mask(byte, byte));
            const std::uint64_t taken = stops != 0 ? (stops & (~stops + 1)) - 1 : ~std::uint64_t{0};
            const std::uint64_t put = leads & taken;
            __m512i result = _mm512_mask_blend_epi8(put, piece, byte);
            std::uint64_t kept = taken & ~seconds;
            bool last = false;  // a second byte for the place past the step
            std::uint8_t lastByte = 0;
            if (t.widens) {
                const __m512i second =
                    _mm512_maskz_permutex2var_epi8(upperHalf, _mm512_loadu_si512(t.secondMap[4].data()), index,
                                                   _mm512_loadu_si512(t.secondMap[6].data()));
                const __m512i upper =
                    _mm512_maskz_permutex2var_epi8(upperHalf, _mm512_loadu_si512(t.secondUpperMap[4].data()), index,
                                                   _mm512_loadu_si512(t.secondUpperMap[6].data()));
                const std::uint64_t wide = _mm512_mask_test_epi8_mask(put, second, second);
                // Dj beside lower case, DJ else; before the block stands a
                // colon, no lower case: 0 shifted in.
                const __m512i before = q == 0 ? _mm512_maskz_permutexvar_epi8(~std::uint64_t{1}, shiftedUp, piece)
                                              : _mm512_loadu_si512(in + q - 1);
                const __mmask64 capital = _mm512_mask_test_epi8_mask(wide, letter, _mm512_set1_epi8(2)) &
                                          ~(lowerCase64(before) | lowerCase64(_mm512_loadu_si512(in + q + 2)));
                const __m512i chosen = _mm512_mask_blend_epi8(capital, second, upper);
                // Each second byte in the place of the character's own.
                result = _mm512_mask_blend_epi8(wide << 1, result,
                                                _mm512_maskz_permutexvar_epi8(~std::uint64_t{1}, shiftedUp, chosen));
                kept |= wide << 1;
                last = wide >> 63;
                lastByte =
                    static_cast<std::uint8_t>(_mm_extract_epi8(_mm512_maskz_extracti32x4_epi32(0xF, chosen, 3), 15));
            }
            letters +=
                static_cast<std::uint64_t>(__builtin_popcountll(_mm512_mask_test_epi8_mask(put, letter, letter)));
            _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(kept, result));
            o += static_cast<std::size_t>(__builtin_popcountll(kept));
            if (last) out[o++] = lastByte;
            if (stops != 0) {
                q += static_cast<std::size_t>(__builtin_ctzll(stops));
                stopped = true;
                changes += letters;
                return q;
            }
            carried = put >> 63;
        }
        changes += letters;
        return q + carried;
    }
    KODARIS_VECTOR_TARGET static std::size_t croscii64(const CrosciiTables& t, const std::uint8_t* in, std::size_t q,
                                                       std::size_t n, std::uint8_t* out, std::size_t& o,
                                                       std::uint64_t& changes, const CrosciiResolver& resolver,
                                                       bool& stopped) {
        return crosciiPieces64(t, in, q, n, out, o, changes, resolver, stopped);
    }
    KODARIS_VECTOR_TARGET static __m512i lanes64() {
        return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
                               41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                               19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    KODARIS_VECTOR_TARGET static __m512i ones64() { return _mm512_set1_epi8(1); }
    // Bytes from 0x60 to 0x7E.
    KODARIS_VECTOR_TARGET static __mmask64 lowerCase64(__m512i bytes) {
        return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(0x60)), _mm512_set1_epi8(0x1F));
    }
    // Bytes from 0xB0 to 0xDF.
    KODARIS_VECTOR_TARGET static __mmask64 boxDrawing64(__m512i bytes) {
        return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xB0))),
                                      _mm512_set1_epi8(0x30));
    }
};

}  // namespace

KODARIS_VECTOR_KERNEL(Avx512Lanes, AVX512, "avx512")

}  // namespace kodaris::kernels

#endif
