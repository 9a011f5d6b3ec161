// The floor for any converter: blocks read with read(2) and written unchanged
// with write(2); 16384 bytes, the block size the converter's rules see, or
// with -l 131072 bytes, the pieces it reads and writes.
//
//   copy_loop [-l] INPUT OUTPUT
#include <cstring>

#include "bench/block_loop.h"

int main(int argc, char** argv) {
    std::size_t size = bench::BLOCK;
    if (argc > 1 && std::strcmp(argv[1], "-l") == 0) {
        size = 8 * bench::BLOCK;
        --argc;
        ++argv;
    }
    return bench::runBlockLoop(
        "copy_loop", argc, argv, [](const std::uint8_t* block, std::size_t) { return block; }, size);
}
