// Converts text of a table source into a one-byte destination, or into
// ASCII, a vector register at a time: each byte of a piece is looked up (or
// compared with each letter byte) and the destination's letters blended in,
// so plain text and letters alike take no step of their own; a two-byte
// letter is put by the byte step in a piece stored around it. A byte it
// cannot decide (a '$', a letter whose case rule matters where the output
// has no room for it) ends the stretch, and the byte steps take it. The work
// is the kernel's (converter/kernels/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "converter/kernels/kernel.h"

namespace kodaris {

class LetterSubstitution {
public:
    using Tables = kernels::SubstitutionTables;
    using Action = Tables::Action;
    static constexpr Action KEEP = Tables::KEEP;
    static constexpr Action SWAP = Tables::SWAP;
    static constexpr Action SWAP_UNLESS_FRAME = Tables::SWAP_UNLESS_FRAME;
    static constexpr Action STOP = Tables::STOP;

    LetterSubstitution() = default;

    // `letters` with its actions, letters, second bytes and case rules by
    // byte; the rest is worked out here.
    explicit LetterSubstitution(const Tables& letters, const kernels::Kernel& kernel = kernels::active())
        : kernel_(&kernel), tables_(letters) {
        Tables& t = tables_;
        for (int b = 0; b < 256; ++b)
            if (t.actions[b] == KEEP) t.letters[b] = static_cast<std::uint8_t>(b);
        // Off unless '$' is the only byte below 0x80 to look at: a user
        // table with letters there is left to the byte steps.
        for (int b = 0; b < 0x80; ++b)
            if (t.actions[b] != (b == '$' ? STOP : KEEP)) return;
        std::array<std::uint8_t, 128> letterOf{};  // 0: no letter
        std::array<std::uint8_t, 16> frame{}, wide{}, stop{};
        constexpr std::size_t MAX = Tables::MAX_BYTES;
        for (int b = 0x80; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const Action action = t.actions[b];
            const auto row = static_cast<std::uint8_t>(1u << ((b >> 4) - 8));
            const bool isLetter = action == SWAP || action == SWAP_UNLESS_FRAME;
            // The lookup tells a letter by its byte not being 0.
            if (isLetter && t.letters[b] == 0) return;
            if (isLetter) letterOf[b - 0x80] = t.letters[b];
            if (isLetter && t.second[b] != 0) {
                t.widens = true;
                wide[b & 0x0F] |= row;
                if (t.wideCount == MAX) return;
                t.wideAt[t.wideCount++] = kernels::broadcast(byte);
            }
            if (action == SWAP) {
                if (t.swapCount == MAX) return;
                t.swapFrom[t.swapCount] = kernels::broadcast(byte);
                t.swapTo[t.swapCount++] = kernels::broadcast(t.letters[b]);
            } else if (action == SWAP_UNLESS_FRAME) {
                frame[b & 0x0F] |= row;
                if (t.frameCount == MAX) return;
                t.frameFrom[t.frameCount] = kernels::broadcast(byte);
                t.frameTo[t.frameCount++] = kernels::broadcast(t.letters[b]);
            } else if (action == STOP) {
                stop[b & 0x0F] |= row;
                if (t.stopCount == MAX) return;
                t.stopAt[t.stopCount++] = kernels::broadcast(byte);
            }
        }
        const auto halves = [](const auto& sixteen) {
            kernels::Broadcast lanes{};
            for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = sixteen[i % 16];
            return lanes;
        };
        std::array<std::uint8_t, 16> rows{}, special{}, link{};
        for (std::size_t j = 0; j < 16; ++j) {
            rows[j] = j >= 8 ? static_cast<std::uint8_t>(1u << (j - 8)) : 0;
            special[j] = static_cast<std::uint8_t>(frame[j] | wide[j] | stop[j]);
        }
        for (std::size_t k = 0; k < 8; ++k) {
            for (std::size_t j = 0; j < 16; ++j)
                link[j] = static_cast<std::uint8_t>(letterOf[16 * k + j] ^ (k > 0 ? letterOf[16 * (k - 1) + j] : 0));
            t.chain[k] = halves(link);
        }
        for (std::size_t i = 0; i < 128; ++i) {
            const std::size_t j = i & 0x0F;
            const auto row = static_cast<std::uint8_t>(1u << (i >> 4));
            t.letterMap[i / 32][i % 32] = letterOf[i];
            const std::size_t b = 0x80 + i;
            t.classMap[i / 32][i % 32] = static_cast<std::uint8_t>(
                (frame[j] & row ? Tables::CLASS_FRAME : 0) | (wide[j] & row ? Tables::CLASS_WIDE : 0) |
                (stop[j] & row ? Tables::CLASS_STOP : 0) | (t.cased[b] && (wide[j] & row) ? Tables::CLASS_CASED : 0));
            t.secondMap[i / 32][i % 32] = t.second[b];
            t.secondUpperMap[i / 32][i % 32] = t.cased[b] ? t.secondUpper[b] : t.second[b];
        }
        t.rows = halves(rows);
        t.specialLow = halves(special);
        t.frameLow = halves(frame);
        t.wideLow = halves(wide);
        t.stopLow = halves(stop);
        t.enabled = true;
    }

    bool enabled() const { return tables_.enabled; }
    // The output may run ahead of the input.
    bool widens() const { return tables_.widens; }

    // Converts the block's n bytes from p into out + o, up to the first byte
    // it cannot decide or the end of what it takes of the block. Returns the
    // position it got to; o and `changes` (the letters put) go on with it.
    std::size_t run(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                    std::uint64_t& changes) const {
        return tables_.widens ? kernel_->transliterate(tables_, in, p, n, out, o, changes)
                              : kernel_->substitute(tables_, in, p, n, out, o, changes);
    }

private:
    const kernels::Kernel* kernel_ = &kernels::SCALAR;
    Tables tables_;
};

}  // namespace kodaris
