// The floor for a converter that looks at every byte: 16384-byte blocks read
// with read(2), each byte mapped through a 256-entry table (Latin 2 letters to
// Win 1250, every other byte to itself), written with write(2). The table is
// not the identity, so the loop cannot become a copy.
//
//   table_loop INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BLOCK = 16384;

// č š ć ž đ Č Š Ć Ž Đ in each standard.
constexpr std::uint8_t LATIN2[] = {0x9F, 0xE7, 0x86, 0xA7, 0xD0, 0xAC, 0xE6, 0x8F, 0xA6, 0xD1};
constexpr std::uint8_t WIN1250[] = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, 0x8E, 0xD0};

constexpr std::array<std::uint8_t, 256> TABLE = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (int k = 0; k < 10; ++k) table[LATIN2[k]] = WIN1250[k];
    return table;
}();

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: table_loop INPUT OUTPUT\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "table_loop: %s\n", std::strerror(errno));
        return 1;
    }
    static std::uint8_t input[BLOCK];
    static std::uint8_t output[BLOCK];
    for (;;) {
        const ssize_t n = read(in, input, BLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "table_loop: read: %s\n", std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) output[i] = TABLE[input[i]];
        if (!writeAll(out, output, static_cast<std::size_t>(n))) {
            std::fprintf(stderr, "table_loop: write: %s\n", std::strerror(errno));
            return 1;
        }
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
