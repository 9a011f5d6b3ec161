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

    LetterSubstitution() = default;

    // `actions` and `letters` by byte.
    LetterSubstitution(const std::array<Action, 256>& actions, const std::array<std::uint8_t, 256>& letters)
        : actions_(actions), letters_(letters) {
        for (int b = 0; b < 256; ++b)
            if (actions[b] == KEEP) letters_[b] = static_cast<std::uint8_t>(b);
        // Off unless '$' is the only byte below 0x80 to look at: a user
        // table with letters there is left to the byte steps.
        for (int b = 0; b < 0x80; ++b)
            if (actions[b] != (b == '$' ? STOP : KEEP)) return;
        enabled_ = true;
    }

    bool enabled() const { return enabled_; }

    // Converts whole pieces of sixteen bytes of the block's n from p into
    // out + o, up to the first byte it cannot decide or the last piece with a
    // byte after it in the block. Returns the position it got to; o and
    // `changes` (the letters put) go on with it.
    std::size_t run(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                    std::uint64_t& changes) const {
#if defined(__SSE2__)
        if (!enabled_) return p;
        // The output of input position q goes to out[q + shift] (unsigned, so it may wrap).
        const std::size_t shift = o - p;
        std::uint64_t swapped = 0;
        std::size_t q = p;
        std::size_t stopped = NOT_STOPPED;
        // Two pieces a step while they fit, then one.
        for (; q + 33 <= n; q += 32) {
            const __m128i low = load(in + q);
            const __m128i high = load(in + q + 16);
            store(out + (q + shift), low);
            store(out + (q + 16 + shift), high);
            const __m128i lowDollars = _mm_cmpeq_epi8(low, _mm_set1_epi8('$'));
            const __m128i highDollars = _mm_cmpeq_epi8(high, _mm_set1_epi8('$'));
            // Plain ASCII, the most of most text, is done with one test.
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, high), _mm_or_si128(lowDollars, highDollars))) == 0)
                continue;
            const std::uint32_t stops = static_cast<std::uint32_t>(_mm_movemask_epi8(lowDollars)) |
                                        static_cast<std::uint32_t>(_mm_movemask_epi8(highDollars)) << 16;
            const std::uint32_t upper = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                                        static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
            stopped = swapUpper(in, q, upper, stops, out, shift, swapped);
            if (stopped != NOT_STOPPED) break;
        }
        for (; stopped == NOT_STOPPED && q + 17 <= n; q += 16) {
            const __m128i piece = load(in + q);
            store(out + (q + shift), piece);
            stopped = swapUpper(in, q, static_cast<std::uint32_t>(_mm_movemask_epi8(piece)), stopMask(piece), out,
                                shift, swapped);
        }
        if (stopped != NOT_STOPPED) q = stopped;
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

#if defined(__SSE2__)
    static constexpr std::size_t NOT_STOPPED = ~std::size_t{0};

    static __m128i load(const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(std::uint8_t* at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }

    static std::uint32_t stopMask(__m128i piece) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_set1_epi8('$'))));
    }

    // The bytes from 0x80 up at q + their bit in `upper`, before the first
    // stop in `stops`, put at out[q + bit + shift]. Returns the position of the byte
    // that stopped it, or NOT_STOPPED.
    std::size_t swapUpper(const std::uint8_t* in, std::size_t q, std::uint32_t upper, std::uint32_t stops,
                          std::uint8_t* out, std::size_t shift, std::uint64_t& swapped) const {
        // Only the bytes before the first stop count.
        const std::uint32_t limit = stops ? (stops & -stops) - 1 : ~std::uint32_t{0};
        for (upper &= limit; upper != 0; upper &= upper - 1) {
            const std::size_t at = q + static_cast<std::size_t>(__builtin_ctz(upper));
            const std::uint8_t byte = in[at];
            const Action action = actions_[byte];
            if (action == SWAP_UNLESS_FRAME) {
                // Before the block, a colon stands: no box drawing.
                const bool frame = (at > 0 && boxDrawing(in[at - 1])) || boxDrawing(in[at + 1]);
                if (!frame) {
                    out[at + shift] = letters_[byte];
                    ++swapped;
                }
            } else if (action == STOP) {
                return at;
            } else {
                // KEEP or SWAP: a kept byte's letter is the byte itself.
                out[at + shift] = letters_[byte];
                swapped += action;
            }
        }
        return stops ? q + static_cast<std::size_t>(__builtin_ctz(stops)) : NOT_STOPPED;
    }
#endif

    bool enabled_ = false;
    std::array<Action, 256> actions_{};
    std::array<std::uint8_t, 256> letters_{};
};

}  // namespace kodaris
