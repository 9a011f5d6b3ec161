// The frame of the two reference loops: INPUT read in 16384-byte blocks with
// read(2), each block handed to a step that says which bytes to write, those
// written to OUTPUT with write(2). The block size is the converter's own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench {

inline constexpr std::size_t BLOCK = 16384;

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
