// The floor for a converter that looks at every byte: 16384-byte blocks read
// with read(2), each byte mapped through a 256-entry table (Latin 2 letters to
// Win 1250, every other byte to itself), written with write(2). The table is
// not the identity, so the loop cannot become a copy.
//
//   table_loop INPUT OUTPUT
#include <array>

#include "bench/block_loop.h"

int main(int argc, char** argv) {
    static std::uint8_t output[bench::BLOCK];
    return bench::runBlockLoop("table_loop", argc, argv, [](const std::uint8_t* input, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) output[i] = bench::LATIN2_TO_WIN1250[input[i]];
        return static_cast<const std::uint8_t*>(output);
    });
}
