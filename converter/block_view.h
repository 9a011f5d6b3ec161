// How every byte test reads the input block around a position: each block on
// its own, as if a colon preceded by blanks stood before it and NUL after its
// valid bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kodaris {

inline constexpr std::size_t INPUT_BLOCK_SIZE = 16384;
// Output goes to the file in whole pages, the rest carried to the next block.
inline constexpr std::size_t OUTPUT_PAGE = 4096;
// One input byte gives at most four output bytes: a character's fallback
// ("(TM)" for a byte of code page 1250 with all characters converted; a
// UTF-8 character of two to four bytes has a fallback of at most four), a
// box-drawing character of code page 437 in UTF-8 or U+FFFD for a byte that
// is no UTF-8 (three). After what is carried: less than a page, and the
// few bytes a UTF-8 sequence that the block before cut off gives.
inline constexpr std::size_t MAX_OUTPUT_PER_BYTE = 4;
inline constexpr std::size_t OUTPUT_BLOCK_SIZE = OUTPUT_PAGE + MAX_OUTPUT_PER_BYTE * INPUT_BLOCK_SIZE + 16;
// The file is read, and the output written, in pieces of several blocks: one
// system call each moves as much as a memory copy would, while the rules
// still see the input block by block.
inline constexpr std::size_t INPUT_PIECE_SIZE = 8 * INPUT_BLOCK_SIZE;
inline constexpr std::size_t OUTPUT_PIECE = 32 * OUTPUT_PAGE;
// Converted output waits until a piece is full; one more block may come first.
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = OUTPUT_PIECE + OUTPUT_BLOCK_SIZE;

struct BlockView {
    const std::uint8_t* bytes;
    std::ptrdiff_t count;  // the valid bytes at the start of `bytes`

    std::uint8_t operator[](std::ptrdiff_t i) const {
        if (i >= 0 && i < count) return bytes[i];
        if (i == -1) return ':';
        if (i < -1) return ' ';
        return 0x00;
    }
};

}  // namespace kodaris
