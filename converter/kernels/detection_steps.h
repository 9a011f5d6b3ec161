// Source detection's scans a byte at a time: the whole of the plain kernel's,
// and where a vector UTF-8 check goes on from once a piece shows something
// wrong, or its last piece does not fill a register.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/croscii_context.h"
#include "converter/utf8.h"

namespace kodaris::kernels {

// From p (the start of a sequence) on, where the whole well-formed sequences
// end.
inline std::size_t wellFormedFrom(const std::uint8_t* in, std::size_t p, std::size_t n, bool& multibyte) {
    while (p < n) {
        // Eight ASCII bytes at a time.
        for (std::uint64_t word; p + 8 <= n; p += 8) {
            std::memcpy(&word, in + p, 8);
            if (word & 0x8080808080808080u) break;
        }
        while (p < n && in[p] < 0x80) ++p;
        if (p == n) break;
        const Utf8Step step = decodeUtf8(in + p, n - p);
        if (step.status != Utf8Status::VALID) break;
        multibyte = true;
        p += step.length;
    }
    return p;
}

// The start of the sequence that position p of well-formed text lies in, or
// p itself when a sequence starts there: a sequence has at most three bytes
// after its first, which are 80..BF, and its first is C2 or above.
inline std::size_t sequenceStartBefore(const std::uint8_t* in, std::size_t p) {
    std::size_t start = p;
    while (start > 0 && p - start < 3 && (in[start - 1] & 0xC0) == 0x80) --start;
    if (start > 0 && in[start - 1] >= 0xC0) --start;
    return start;
}

// What detection's rules look at: NUL (which every signature holds, as the
// NUL past a block's end stands for a separator), CROSCII's ten characters
// and every byte from 0x80 up. The vector kernels test for these bytes as
// they are: '@' and '`' as one with bit 5 cleared, "[\\]^" and "{|}~" as one
// range.
inline constexpr std::array<bool, 256> STIRRING_BYTES = [] {
    std::array<bool, 256> stirring{};
    stirring[0x00] = true;
    for (int b = 0; b < 256; ++b) stirring[b] = stirring[b] || b >= 0x80 || CROSCII_CANDIDATES[b];
    return stirring;
}();

inline std::size_t firstStirringFrom(const std::uint8_t* in, std::size_t p, std::size_t n) {
    while (p < n && !STIRRING_BYTES[in[p]]) ++p;
    return p;
}

}  // namespace kodaris::kernels
