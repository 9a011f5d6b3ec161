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

// The bytes from q up to `end` (or the first the tables leave) into UTF-8
// at out + o. Returns where it stopped.
inline std::size_t expandBytes(const ExpansionTables& t, const std::uint8_t* in, std::size_t q, std::size_t end,
                               std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    for (; q < end; ++q) {
        const std::uint8_t byte = in[q];
        const std::uint8_t length = t.length[byte];
        if (length == 0) break;
        std::memcpy(out + o, t.bytes[byte].data(), 4);
        o += length;
        changes += t.letter[byte];
    }
    return q;
}

// The characters from q up to `end` (a sequence may run one byte past it,
// never past n) into one byte each at out + o. Returns where it stopped.
inline std::size_t contractBytes(const ContractionTables& t, const std::uint8_t* in, std::size_t q, std::size_t end,
                                 std::size_t n, std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    while (q < end) {
        const std::uint8_t byte = in[q];
        if (byte < 0x80) {
            if (byte == '$') break;
            out[o++] = byte;
            ++q;
            continue;
        }
        if (byte < 0xC2 || byte > 0xDF || q + 1 >= n || (in[q + 1] & 0xC0) != 0x80) break;
        const unsigned point = (byte & 0x1Fu) << 6 | (in[q + 1] & 0x3Fu);
        const ContractionTables::Kind kind = t.kind[point];
        if (kind == ContractionTables::LEAVE) break;
        out[o++] = t.byte[point];
        changes += kind == ContractionTables::LETTER;
        q += 2;
    }
    return q;
}

inline std::size_t scanBytes(const ScanTests& t, const std::uint8_t* in, std::size_t p, std::size_t n) {
    while (p < n && !t.set[in[p]]) ++p;
    return p;
}

}  // namespace kodaris::kernels
