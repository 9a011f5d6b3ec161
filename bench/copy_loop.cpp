// The floor for any converter: 16384-byte blocks read with read(2) and written
// unchanged with write(2), the block size the converter itself reads.
//
//   copy_loop INPUT OUTPUT
#include "bench/block_loop.h"

int main(int argc, char** argv) {
    return bench::runBlockLoop("copy_loop", argc, argv, [](const std::uint8_t* block, std::size_t) { return block; });
}
