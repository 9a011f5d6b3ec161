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

#define KODARIS_VECTOR_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
#include "converter/kernels/vector_steps.h"

namespace kodaris::kernels {
namespace {

struct Avx512Lanes {
    using Reg = __m256i;
    static constexpr std::size_t WIDTH = 32;
    static constexpr bool PERMUTES = true;
    static constexpr bool SHUFFLES = true;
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
    KODARIS_VECTOR_TARGET static Reg add(Reg a, Reg b) { return _mm256_add_epi8(a, b); }
    // Each byte of `index` picks one of the sixty-four of `low` and `high`
    // by its bits 0 to 5.
    KODARIS_VECTOR_TARGET static Reg permute(Reg low, Reg index, Reg high) {
        return _mm256_permutex2var_epi8(low, index, high);
    }
    KODARIS_VECTOR_TARGET static Reg min(Reg a, Reg b) { return _mm256_min_epu8(a, b); }
    // b where the mask is set, else a.
    KODARIS_VECTOR_TARGET static Reg blend(Reg a, Reg b, Reg mask) { return _mm256_blendv_epi8(a, b, mask); }
    // Table letters sixty-four bytes a step, with one byte of the block left
    // after the last: each byte looked up in one permute of the 128-byte
    // maps, a frame's neighbours looked at where a letter stands on a
    // box-drawing byte, and a two-byte letter put by the byte step in the
    // step stored around it. Stops at '$' or a byte left to the byte steps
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
        std::uint64_t letters = 0;
        std::size_t o = at;
        stopped = false;
        for (; q + 64 + 1 <= n; q += 64) {
            const __m512i piece = _mm512_loadu_si512(in + q);
            const __mmask64 high = _mm512_movepi8_mask(piece);
            const __m512i letter = _mm512_permutex2var_epi8(letters0, piece, letters1);
            const __m512i classes = _mm512_permutex2var_epi8(classes0, piece, classes1);
            __mmask64 put = _mm512_mask_test_epi8_mask(high, letter, letter);
            const __mmask64 dollars = _mm512_cmpeq_epi8_mask(piece, dollar);
            const __mmask64 special = _mm512_mask_test_epi8_mask(high, classes, classes);
            if ((special | dollars) == 0) {
                _mm512_storeu_si512(out + o, _mm512_mask_blend_epi8(put, piece, letter));
                letters += static_cast<std::uint64_t>(__builtin_popcountll(put));
                o += 64;
                continue;
            }
            const __mmask64 frames =
                _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_FRAME));
            if (frames != 0) {
                // Before the block stands a colon, no box drawing: 0 shifted in.
                const __m512i before = q == 0 ? _mm512_maskz_permutexvar_epi8(
                                                    ~std::uint64_t{1}, _mm512_sub_epi8(lanes64(), ones64()), piece)
                                              : _mm512_loadu_si512(in + q - 1);
                const __mmask64 framed = frames & (boxDrawing64(before) | boxDrawing64(_mm512_loadu_si512(in + q + 1)));
                put &= ~framed;
            }
            const __mmask64 stops =
                dollars | _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_STOP));
            const std::size_t end = stops != 0 ? static_cast<std::size_t>(__builtin_ctzll(stops)) : 64;
            const std::uint64_t taken = stops != 0 ? (stops & (~stops + 1)) - 1 : ~std::uint64_t{0};
            std::uint64_t wide =
                WIDE ? _mm512_mask_test_epi8_mask(high, classes, _mm512_set1_epi8(SubstitutionTables::CLASS_WIDE)) &
                           taken
                     : 0;
            const __m512i result = _mm512_mask_blend_epi8(put, piece, letter);
            letters += static_cast<std::uint64_t>(__builtin_popcountll(put & taken & ~wide));
            if (wide == 0) {
                _mm512_storeu_si512(out + o, result);
                o += end;
            } else {
                // The rest of the step after each such letter, moved down in
                // the register: no store is read back.
                std::size_t from = 0;
                __m512i rest = result;
                for (; wide != 0; wide &= wide - 1) {
                    const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(wide));
                    _mm512_storeu_si512(out + o, rest);
                    o += i - from;
                    transliterateByte(t, in, q + i, out, o, letters);
                    from = i + 1;
                    rest = _mm512_maskz_permutexvar_epi8(
                        ~std::uint64_t{0}, _mm512_add_epi8(lanes64(), _mm512_set1_epi8(static_cast<char>(from))),
                        result);
                }
                _mm512_storeu_si512(out + o, rest);
                o += end - from;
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
    KODARIS_VECTOR_TARGET static __m512i lanes64() {
        return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
                               41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                               19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    KODARIS_VECTOR_TARGET static __m512i ones64() { return _mm512_set1_epi8(1); }
    // Bytes from 0xB0 to 0xDF.
    KODARIS_VECTOR_TARGET static __mmask64 boxDrawing64(__m512i bytes) {
        return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xB0))),
                                      _mm512_set1_epi8(0x30));
    }
    KODARIS_VECTOR_TARGET static std::uint64_t mask(Reg v) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    }
};

}  // namespace

KODARIS_VECTOR_KERNEL(Avx512Lanes, AVX512, "avx512")

}  // namespace kodaris::kernels

#endif
