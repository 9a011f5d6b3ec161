// Converts text of a table source into a one-byte destination a vector
// register at a time: a piece is compared with each letter byte of the source
// and the destination's letters blended in, so plain text and letters alike
// take no step of their own. A byte it cannot decide (a '$', a letter whose
// output is not one byte, one whose case rule matters) ends the stretch, and
// the byte steps take it. The work is the kernel's (converter/kernels/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "converter/kernels/kernel.h"

namespace kodaris {

class LetterSubstitution {
public:
    using Action = kernels::SubstitutionTables::Action;
    static constexpr Action KEEP = kernels::SubstitutionTables::KEEP;
    static constexpr Action SWAP = kernels::SubstitutionTables::SWAP;
    static constexpr Action SWAP_UNLESS_FRAME = kernels::SubstitutionTables::SWAP_UNLESS_FRAME;
    static constexpr Action STOP = kernels::SubstitutionTables::STOP;

    LetterSubstitution() = default;

    // `actions` and `letters` by byte.
    LetterSubstitution(const std::array<Action, 256>& actions, const std::array<std::uint8_t, 256>& letters,
                       const kernels::Kernel& kernel = kernels::active())
        : kernel_(&kernel) {
        kernels::SubstitutionTables& t = tables_;
        t.actions = actions;
        t.letters = letters;
        for (int b = 0; b < 256; ++b)
            if (actions[b] == KEEP) t.letters[b] = static_cast<std::uint8_t>(b);
        // Off unless '$' is the only byte below 0x80 to look at: a user
        // table with letters there is left to the byte steps.
        for (int b = 0; b < 0x80; ++b)
            if (actions[b] != (b == '$' ? STOP : KEEP)) return;
        t.stopAt[t.stopCount++] = kernels::broadcast('$');
        for (int b = 0x80; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            if (actions[b] == SWAP) {
                t.swapFrom[t.swapCount] = kernels::broadcast(byte);
                t.swapTo[t.swapCount++] = kernels::broadcast(t.letters[b]);
            } else if (actions[b] == SWAP_UNLESS_FRAME) {
                t.frameFrom[t.frameCount] = kernels::broadcast(byte);
                t.frameTo[t.frameCount++] = kernels::broadcast(t.letters[b]);
            } else if (actions[b] == STOP) {
                t.stopAt[t.stopCount++] = kernels::broadcast(byte);
            }
            // More bytes than the vectors compare: left to the byte steps.
            constexpr std::size_t MAX = kernels::SubstitutionTables::MAX_BYTES;
            if (t.swapCount == MAX || t.frameCount == MAX || t.stopCount == MAX) return;
        }
        t.enabled = true;
    }

    bool enabled() const { return tables_.enabled; }

    // Converts the block's n bytes from p into out + o, up to the first byte
    // it cannot decide or the end of what it takes of the block. Returns the
    // position it got to; o and `changes` (the letters put) go on with it.
    std::size_t run(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                    std::uint64_t& changes) const {
        return kernel_->substitute(tables_, in, p, n, out, o, changes);
    }

private:
    const kernels::Kernel* kernel_ = &kernels::SCALAR;
    kernels::SubstitutionTables tables_;
};

}  // namespace kodaris
