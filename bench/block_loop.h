// The frame of the two reference loops: INPUT read in 16384-byte blocks with
// read(2), each block handed to a step that says which bytes to write, those
// written to OUTPUT with write(2). The block size is the converter's own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench {

inline constexpr std::size_t BLOCK = 16384;

// The map the reference loops apply: the Latin 2 letters to Win 1250, every
// other byte to itself (č š ć ž đ Č Š Ć Ž Đ in each standard), so a loop
// cannot become a copy.
inline constexpr std::array<std::uint8_t, 256> LATIN2_TO_WIN1250 = [] {
    constexpr std::uint8_t latin2[] = {0x9F, 0xE7, 0x86, 0xA7, 0xD0, 0xAC, 0xE6, 0x8F, 0xA6, 0xD1};
    constexpr std::uint8_t win1250[] = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, 0x8E, 0xD0};
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (int k = 0; k < 10; ++k) table[latin2[k]] = win1250[k];
    return table;
}();

inline bool writeAll(int fd, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// `step(block, n)` returns the n bytes to write for the n read, `size` bytes
// at most. The exit code: 0, 1 on a failure (said on standard error), 2 for a
// wrong command line.
template <typename Step>
int runBlockLoop(const char* name, int argc, char** argv, Step step, std::size_t size = BLOCK) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", name);
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
        return 1;
    }
    static std::uint8_t buffer[8 * BLOCK];
    std::uint8_t* const block = buffer;
    if (size > sizeof buffer) size = sizeof buffer;
    for (;;) {
        const ssize_t n = read(in, block, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "%s: read: %s\n", name, std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        if (!writeAll(out, step(block, static_cast<std::size_t>(n)), static_cast<std::size_t>(n))) {
            std::fprintf(stderr, "%s: write: %s\n", name, std::strerror(errno));
            return 1;
        }
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}

}  // namespace bench
