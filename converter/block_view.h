// How every byte test reads the input block around a position: each block on
// its own, as if a colon preceded by blanks stood before it and NUL after its
// valid bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kodaris {

inline constexpr std::size_t INPUT_BLOCK_SIZE = 16384;
inline constexpr std::size_t OUTPUT_BLOCK_SIZE = 2 * INPUT_BLOCK_SIZE;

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
