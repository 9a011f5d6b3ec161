// Converts text of a table source into a one-byte destination sixteen bytes
// at a time: a piece is copied whole, and only its bytes from 0x80 up (where
// every letter of these sources lies) are looked at, one by one, and swapped
// for the destination's letter. A byte it cannot decide (a '$', a letter
// whose output is not one byte, one whose case rule matters) ends the
// stretch, and the byte steps take it. Where the machine has no SSE2 nothing
// is done here and the byte steps do it all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kodaris {

class LetterSubstitution {
public:
    enum Action : std::uint8_t {
        KEEP = 0,           // stays as it is
        SWAP = 1,           // always the letter
        SWAP_UNLESS_FRAME,  // a letter on a box-drawing byte: a frame when a neighbour is box drawing too
        STOP,               // left to the byte steps
    };

    static constexpr std::size_t MAX_LOW_STOPS = 4;

    LetterSubstitution() = default;

    // `actions` and `letters` by byte. Off when a byte below 0x80 is a letter,
    // or more of them stop than it compares.
    LetterSubstitution(const std::array<Action, 256>& actions, const std::array<std::uint8_t, 256>& letters)
        : actions_(actions), letters_(letters) {
        for (int b = 0; b < 256; ++b)
            if (actions[b] == KEEP) letters_[b] = static_cast<std::uint8_t>(b);
        for (int b = 0; b < 0x80; ++b) {
            if (actions[b] == KEEP) continue;
            if (actions[b] != STOP || lowStopCount_ == MAX_LOW_STOPS) return;
#if defined(__SSE2__)
            lowStops_[lowStopCount_] = _mm_set1_epi8(static_cast<char>(b));
#endif
            ++lowStopCount_;
        }
        enabled_ = true;
    }

    bool enabled() const {
        return enabled_;
    }

    // Converts whole pieces of sixteen bytes of the block's n from p into
    // out + o, up to the first byte it cannot decide or the last piece that
    // lies wholly inside the block with a byte on either side. Returns the
    // position it got to; o and `changes` (the letters put) go on with it.
    std::size_t run(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                    std::uint64_t& changes) const {
#if defined(__SSE2__)
        if (!enabled_ || p == 0) return p;
        // The output of input position q goes to out[q + shift] (unsigned, so it may wrap).
        const std::size_t shift = o - p;
        std::uint64_t swapped = 0;
        std::size_t q = p;
        for (; q + 17 <= n; q += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + q));
            __m128i stop = _mm_setzero_si128();
            for (std::size_t i = 0; i < lowStopCount_; ++i)
                stop = _mm_or_si128(stop, _mm_cmpeq_epi8(chunk, lowStops_[i]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + q + shift), chunk);
            const auto stopMask = static_cast<unsigned>(_mm_movemask_epi8(stop));
            // Only the bytes before the first stop count.
            const unsigned limit = stopMask ? (stopMask & -stopMask) - 1 : 0xFFFFu;
            for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(chunk)) & limit; high != 0; high &= high - 1) {
                const std::size_t at = q + static_cast<std::size_t>(__builtin_ctz(high));
                const std::uint8_t byte = in[at];
                const Action action = actions_[byte];
                if (action == SWAP_UNLESS_FRAME) {
                    if (!boxDrawing(in[at - 1]) && !boxDrawing(in[at + 1])) {
                        out[at + shift] = letters_[byte];
                        ++swapped;
                    }
                } else if (action == STOP) {
                    changes += swapped;
                    o = at + shift;
                    return at;
                } else {
                    // KEEP or SWAP: a kept byte's letter is the byte itself.
                    out[at + shift] = letters_[byte];
                    swapped += action;
                }
            }
            if (stopMask) {
                const std::size_t at = q + static_cast<std::size_t>(__builtin_ctz(stopMask));
                changes += swapped;
                o = at + shift;
                return at;
            }
        }
        changes += swapped;
        o = q + shift;
        return q;
#else
        (void)in;
        (void)n;
        (void)out;
        (void)o;
        (void)changes;
        return p;
#endif
    }

private:
    static bool boxDrawing(std::uint8_t byte) {
        return byte >= 0xB0 && byte <= 0xDF;
    }

    bool enabled_ = false;
    std::array<Action, 256> actions_{};
    std::array<std::uint8_t, 256> letters_{};
    std::size_t lowStopCount_ = 0;
#if defined(__SSE2__)
    __m128i lowStops_[MAX_LOW_STOPS] = {};
#endif
};

}  // namespace kodaris
