// Finds the next byte of a block that can change, sixteen bytes at a time
// where the machine has SSE2 (every x86-64 has), a byte at a time elsewhere.
// Most text is bytes that pass through as they are; this is where the pass
// spends its time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kodaris {

class ByteScanner {
public:
    using ByteSet = std::array<bool, 256>;

    // The bytes to stop at. Those below 0x80 are compared exactly; where the
    // set holds any byte from 0x80 up, the vector scan stops at every such
    // byte, and the caller passes over those that are not in the set (in
    // Croatian text nearly every one is a letter).
    explicit ByteScanner(const ByteSet& set) : set_(set) {
        for (int b = 0x80; b < 256; ++b) highBytes_ = highBytes_ || set[b];
        // A byte from 0x40 to 0x7F whose other case is in the set too is
        // tested once for both, with bit 5 cleared: CROSCII's "[\]^" and
        // "{|}~" are one range then, "@" and "`" one byte.
        ByteSet folded{};
        ByteSet single{};
        for (int b = 0; b < 0x80; ++b) {
            if (!set[b]) continue;
            if (b >= 0x40 && set[b ^ 0x20])
                folded[b & 0xDF] = true;
            else
                single[b] = true;
        }
        for (int b = 0; b < 0x80; ++b) {
            if (folded[b] && (b == 0 || !folded[b - 1])) {
                int last = b;
                while (last + 1 < 0x80 && folded[last + 1]) ++last;
                if (!add(true, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(last))) return;
            }
            if (single[b] && !add(false, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b))) return;
        }
        vector_ = true;
    }

    // The first position from p on (at most n) whose byte may be in the set.
    std::size_t next(const std::uint8_t* in, std::size_t p, std::size_t n) const {
        // Text full of candidates (a long "a@a@a@" run) stops within a few
        // bytes: those are looked at one by one before a vector is loaded.
        for (const std::size_t near = p + 4 < n ? p + 4 : n; p < near; ++p)
            if (set_[in[p]]) return p;
#if defined(__SSE2__)
        if (vector_) {
            for (; p + 16 <= n; p += 16) {
                const int mask = _mm_movemask_epi8(hits(load(in + p)));
                if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            }
        }
#endif
        while (p < n && !set_[in[p]]) ++p;
        return p;
    }

    // The last piece of the block the vector copy stored, and where the set's
    // bytes lie in it: the copy goes on from it, stop after stop, without
    // looking at its bytes again, while the output stays at the offset from
    // the input it was stored at: once the offset moves, what was stored
    // ahead may be overwritten, and the piece is done with. One to a block.
    struct Window {
        std::size_t start = 0;
        std::size_t length = 0;  // 0: none
        std::size_t shift = 0;
        std::uint32_t stops = 0;
    };

    // Copies the bytes from p up to the next that may be in the set into
    // out + o, and moves o on by as many; returns that byte's position. The
    // vector scan stores whole pieces: up to 31 bytes past the copy may be
    // written, where `out` must have room for them.
    std::size_t copyUntil(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                          Window& window) const {
        const std::size_t shift = o - p;  // the copy of in[q] goes to out[q + shift]; unsigned, so it may wrap
        std::size_t q = p;
#if defined(__SSE2__)
        if (vector_) {
            // Output at another offset may have overwritten the stored
            // piece: it is done with then, even if the offset comes back.
            if (shift != window.shift) window.length = 0;
            if (window.length != 0 && q >= window.start && q < window.start + window.length) {
                const std::uint32_t rest = window.stops >> (q - window.start);
                if (rest != 0) {
                    q += static_cast<std::size_t>(__builtin_ctz(rest));
                    o = q + shift;
                    return q;
                }
                q = window.start + window.length;  // the rest of it is copied already
            }
            const auto stoppedAt = [&](std::size_t start, std::size_t length, std::uint32_t stops) {
                window = {start, length, shift, stops};
                q = start + static_cast<std::size_t>(__builtin_ctz(stops));
                o = q + shift;
                return q;
            };
            // Two pieces a step while they fit, then one.
            for (; q + 32 <= n; q += 32) {
                const __m128i low = load(in + q);
                const __m128i high = load(in + q + 16);
                store(out + (q + shift), low);
                store(out + (q + 16 + shift), high);
                const std::uint32_t stops = static_cast<std::uint32_t>(_mm_movemask_epi8(hits(low))) |
                                            static_cast<std::uint32_t>(_mm_movemask_epi8(hits(high))) << 16;
                if (stops != 0) return stoppedAt(q, 32, stops);
            }
            for (; q + 16 <= n; q += 16) {
                const __m128i piece = load(in + q);
                store(out + (q + shift), piece);
                const auto stops = static_cast<std::uint32_t>(_mm_movemask_epi8(hits(piece)));
                if (stops != 0) return stoppedAt(q, 16, stops);
            }
        }
#else
        (void)window;
#endif
        const std::size_t from = q;
        while (q < n && !set_[in[q]]) ++q;
        std::memcpy(out + (from + shift), in + from, q - from);
        o = q + shift;
        return q;
    }

private:
    static constexpr std::size_t MAX_TESTS = 16;

    bool add(bool folded, std::uint8_t first, std::uint8_t last) {
        if (exactCount_ + foldedCount_ + rangeCount_ == MAX_TESTS) return false;  // byte by byte then
#if defined(__SSE2__)
        const __m128i firstVector = _mm_set1_epi8(static_cast<char>(first));
        if (first != last)
            ranges_[rangeCount_] = {folded, firstVector, _mm_set1_epi8(static_cast<char>(last - first))};
        else if (folded)
            folded_[foldedCount_] = firstVector;
        else
            exact_[exactCount_] = firstVector;
#endif
        ++(first != last ? rangeCount_ : folded ? foldedCount_ : exactCount_);
        return true;
    }

#if defined(__SSE2__)
    struct Range {
        bool folded;  // bit 5 cleared first
        __m128i first;
        __m128i span;
    };

    static __m128i load(const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(std::uint8_t* at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }

    __m128i hits(__m128i chunk) const {
        __m128i found = highBytes_ ? chunk : _mm_setzero_si128();
        for (std::size_t i = 0; i < exactCount_; ++i) found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, exact_[i]));
        if (foldedCount_ + rangeCount_ == 0) return found;
        const __m128i folded = _mm_and_si128(chunk, _mm_set1_epi8(static_cast<char>(0xDF)));
        for (std::size_t i = 0; i < foldedCount_; ++i) found = _mm_or_si128(found, _mm_cmpeq_epi8(folded, folded_[i]));
        for (std::size_t i = 0; i < rangeCount_; ++i) {
            // In the range when, shifted down to its first byte, it is at
            // most the range's span (unsigned).
            const __m128i shifted = _mm_sub_epi8(ranges_[i].folded ? folded : chunk, ranges_[i].first);
            found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_min_epu8(shifted, ranges_[i].span), shifted));
        }
        return found;
    }
#endif

    ByteSet set_;
    bool highBytes_ = false;
    bool vector_ = false;
    std::size_t exactCount_ = 0;
    std::size_t foldedCount_ = 0;
    std::size_t rangeCount_ = 0;
#if defined(__SSE2__)
    __m128i exact_[MAX_TESTS] = {};
    __m128i folded_[MAX_TESTS] = {};
    Range ranges_[MAX_TESTS] = {};
#endif
};

}  // namespace kodaris
