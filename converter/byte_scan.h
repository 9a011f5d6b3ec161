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

    // The bytes to stop at. The vector scan compares up to sixteen bytes
    // exactly; a larger set stops at every byte from 0x80 up as well, and the
    // caller passes over those that turn out not to be in the set.
    explicit ByteScanner(const ByteSet& set) : set_(set) {
        std::size_t count = 0;
        for (int b = 0; b < 256; ++b) count += set[b] ? 1 : 0;
        highBytes_ = count > MAX_EXACT;
        for (int b = 0; b < 256; ++b) {
            if (!set[b] || (highBytes_ && b >= 0x80)) continue;
            if (exactCount_ < MAX_EXACT) exact_[exactCount_++] = static_cast<std::uint8_t>(b);
        }
    }

    // The first position from p on (at most n) whose byte may be in the set.
    std::size_t next(const std::uint8_t* in, std::size_t p, std::size_t n) const {
#if defined(__SSE2__)
        while (p + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p));
            __m128i hits = highBytes_ ? chunk : _mm_setzero_si128();
            for (std::size_t i = 0; i < exactCount_; ++i)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(exact_[i]))));
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            p += 16;
        }
#endif
        while (p < n && !set_[in[p]]) ++p;
        return p;
    }

private:
    static constexpr std::size_t MAX_EXACT = 16;
    ByteSet set_;
    bool highBytes_ = false;
    std::array<std::uint8_t, MAX_EXACT> exact_{};
    std::size_t exactCount_ = 0;
};

}  // namespace kodaris
