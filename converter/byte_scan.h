// Finds the next byte of a block that can change, sixteen bytes at a time
// where the machine has SSE2 (every x86-64 has), a byte at a time elsewhere.
// Most text is bytes that pass through as they are; this is where the pass
// spends its time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
        for (int b = 0; b < 0x80; ++b) {
            if (!set[b]) continue;
            if (asciiCount_ == MAX_ASCII) {
                vector_ = false;  // too many to compare; byte by byte then
                break;
            }
#if defined(__SSE2__)
            ascii_[asciiCount_] = _mm_set1_epi8(static_cast<char>(b));
#endif
            ++asciiCount_;
        }
    }

    // The first position from p on (at most n) whose byte may be in the set.
    std::size_t next(const std::uint8_t* in, std::size_t p, std::size_t n) const {
        // Text full of candidates (a long "a@a@a@" run) stops within a few
        // bytes: those are looked at one by one before a vector is loaded.
        for (const std::size_t near = p + 4 < n ? p + 4 : n; p < near; ++p)
            if (set_[in[p]]) return p;
#if defined(__SSE2__)
        if (vector_) {
            while (p + 16 <= n) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p));
                __m128i hits = highBytes_ ? chunk : _mm_setzero_si128();
                for (std::size_t i = 0; i < asciiCount_; ++i)
                    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, ascii_[i]));
                const int mask = _mm_movemask_epi8(hits);
                if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                p += 16;
            }
        }
#endif
        while (p < n && !set_[in[p]]) ++p;
        return p;
    }

private:
    static constexpr std::size_t MAX_ASCII = 16;
    ByteSet set_;
    bool highBytes_ = false;
    bool vector_ = true;
    std::size_t asciiCount_ = 0;
#if defined(__SSE2__)
    __m128i ascii_[MAX_ASCII] = {};
#endif
};

}  // namespace kodaris
