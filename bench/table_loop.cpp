// The floor for a converter that looks at every byte: 16384-byte blocks read
// with read(2), each byte mapped through a 256-entry table (Latin 2 letters to
// Win 1250, every other byte to itself), written with write(2). The table is
// not the identity, so the loop cannot become a copy.
//
//   table_loop INPUT OUTPUT
#include <array>

#include "bench/block_loop.h"

namespace {

// č š ć ž đ Č Š Ć Ž Đ in each standard.
constexpr std::uint8_t LATIN2[] = {0x9F, 0xE7, 0x86, 0xA7, 0xD0, 0xAC, 0xE6, 0x8F, 0xA6, 0xD1};
constexpr std::uint8_t WIN1250[] = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, 0x8E, 0xD0};

constexpr std::array<std::uint8_t, 256> TABLE = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (int k = 0; k < 10; ++k) table[LATIN2[k]] = WIN1250[k];
    return table;
}();

}  // namespace

int main(int argc, char** argv) {
    static std::uint8_t output[bench::BLOCK];
    return bench::runBlockLoop("table_loop", argc, argv, [](const std::uint8_t* input, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) output[i] = TABLE[input[i]];
        return static_cast<const std::uint8_t*>(output);
    });
}
