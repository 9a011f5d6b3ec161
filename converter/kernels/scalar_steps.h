// The byte-by-byte forms of the kernels' work: the whole of the plain kernel,
// and what a vector kernel falls back to in the rare piece that needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/kernels/kernel.h"

namespace kodaris::kernels {

inline constexpr std::size_t NOT_STOPPED = ~std::size_t{0};

inline bool boxDrawing(std::uint8_t byte) {
    return byte >= 0xB0 && byte <= 0xDF;
}

// The byte at `at` of the block (with a byte after it) put at out[at + shift]
// when the tables decide it. Returns false for a STOP, which puts nothing.
inline bool substituteByte(const SubstitutionTables& t, const std::uint8_t* in, std::size_t at, std::uint8_t* out,
                           std::size_t shift, std::uint64_t& swapped) {
    const std::uint8_t byte = in[at];
    switch (t.actions[byte]) {
        case SubstitutionTables::SWAP_UNLESS_FRAME:
            // Before the block, a colon stands: no box drawing.
            if ((at > 0 && boxDrawing(in[at - 1])) || boxDrawing(in[at + 1])) {
                out[at + shift] = byte;
            } else {
                out[at + shift] = t.letters[byte];
                ++swapped;
            }
            return true;
        case SubstitutionTables::STOP:
            return false;
        case SubstitutionTables::SWAP:
            ++swapped;
            [[fallthrough]];
        default:
            out[at + shift] = t.letters[byte];
            return true;
    }
}

// The bytes from 0x80 up at q + their bit in `upper`, before the first stop
// in `stops`, put in place, over a piece already stored as it was read.
// Returns the position of the byte that stopped it, or NOT_STOPPED.
inline std::size_t substituteUpper(const SubstitutionTables& t, const std::uint8_t* in, std::size_t q,
                                   std::uint64_t upper, std::uint64_t stops, std::uint8_t* out, std::size_t shift,
                                   std::uint64_t& swapped) {
    const std::uint64_t limit = stops ? (stops & (~stops + 1)) - 1 : ~std::uint64_t{0};
    for (upper &= limit; upper != 0; upper &= upper - 1) {
        const std::size_t at = q + static_cast<std::size_t>(__builtin_ctzll(upper));
        if (!substituteByte(t, in, at, out, shift, swapped)) return at;
    }
    return stops ? q + static_cast<std::size_t>(__builtin_ctzll(stops)) : NOT_STOPPED;
}

inline std::size_t scanBytes(const ScanTests& t, const std::uint8_t* in, std::size_t p, std::size_t n) {
    while (p < n && !t.set[in[p]]) ++p;
    return p;
}

}  // namespace kodaris::kernels
