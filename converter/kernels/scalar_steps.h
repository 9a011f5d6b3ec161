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

inline bool lowerCase(std::uint8_t byte) {
    return byte >= 0x60 && byte <= 0x7E;
}

// The byte at `at` of the block (with a byte after it) put at out + o when
// the tables decide it, as one byte or, for a two-byte letter, two. Returns
// false for a STOP, which puts nothing.
inline bool transliterateByte(const SubstitutionTables& t, const std::uint8_t* in, std::size_t at, std::uint8_t* out,
                              std::size_t& o, std::uint64_t& changes) {
    const std::uint8_t byte = in[at];
    // Before the block, a colon stands: neither box drawing nor lower case.
    const std::uint8_t before = at > 0 ? in[at - 1] : ':';
    const std::uint8_t after = in[at + 1];
    switch (t.actions[byte]) {
        case SubstitutionTables::STOP:
            return false;
        case SubstitutionTables::KEEP:
            out[o++] = byte;
            return true;
        case SubstitutionTables::SWAP_UNLESS_FRAME:
            if (boxDrawing(before) || boxDrawing(after)) {
                out[o++] = byte;
                return true;
            }
            break;
        default:
            break;
    }
    out[o] = t.letters[byte];
    if (t.second[byte] != 0) {
        const bool upper = t.cased[byte] && !lowerCase(before) && !lowerCase(after);
        out[o + 1] = upper ? t.secondUpper[byte] : t.second[byte];
        ++o;
    }
    ++o;
    ++changes;
    return true;
}

// Whether the byte at `at` of a legacy source counts as a change into
// UTF-8: a letter, but for one on a box-drawing byte that its neighbours
// make a frame.
inline bool expandedLetter(const ExpansionTables& t, const std::uint8_t* in, std::size_t at, std::size_t n) {
    const std::uint8_t byte = in[at];
    if (!t.frame[byte]) return t.letter[byte];
    // Before the block stands a colon, after it NUL: neither is box drawing.
    return !(at > 0 && boxDrawing(in[at - 1])) && !(at + 1 < n && boxDrawing(in[at + 1]));
}

// The bytes from q up to n, the block's end (or the first the tables leave)
// into UTF-8 at out + o. Returns where it stopped.
inline std::size_t expandBytes(const ExpansionTables& t, const std::uint8_t* in, std::size_t q, std::size_t n,
                               std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    for (; q < n; ++q) {
        const std::uint8_t byte = in[q];
        const std::uint8_t length = t.length[byte];
        if (length == 0) break;
        std::memcpy(out + o, t.bytes[byte].data(), 4);
        o += length;
        changes += expandedLetter(t, in, q, n);
    }
    return q;
}

// The character `point` of two bytes at `at` of a block of n bytes, which
// the tables put, into its byte or two at out + o.
inline void putContracted(const ContractionTables& t, unsigned point, const std::uint8_t* in, std::size_t at,
                          std::size_t n, std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    out[o++] = t.byte[point];
    changes += t.kind[point] == ContractionTables::LETTER;
    if (t.second[point] == 0) return;
    // Before the block stands a colon, after it NUL: neither is lower case.
    const bool upper = t.cased[point] && !(at > 0 && lowerCase(in[at - 1])) && !(at + 2 < n && lowerCase(in[at + 2]));
    out[o++] = upper ? t.secondUpper[point] : t.second[point];
}

// The characters from q up to `end` (a sequence may run one byte past it,
// never past n) into one byte (or, into ASCII, two) each at out + o.
// Returns where it stopped.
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
        if (t.kind[point] == ContractionTables::LEAVE) break;
        putContracted(t, point, in, q, n, out, o, changes);
        q += 2;
    }
    return q;
}

inline std::size_t scanBytes(const ScanTests& t, const std::uint8_t* in, std::size_t p, std::size_t n) {
    while (p < n && !t.set[in[p]]) ++p;
    return p;
}

}  // namespace kodaris::kernels
