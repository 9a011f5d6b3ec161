// The floor for any converter: 16384-byte blocks read with read(2) and written
// unchanged with write(2), the block size the converter itself reads.
//
//   copy_loop INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BLOCK = 16384;

bool writeAll(int fd, const unsigned char* bytes, std::size_t n) {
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
        std::fprintf(stderr, "usage: copy_loop INPUT OUTPUT\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "copy_loop: %s\n", std::strerror(errno));
        return 1;
    }
    static unsigned char block[BLOCK];
    for (;;) {
        const ssize_t n = read(in, block, BLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "copy_loop: read: %s\n", std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        if (!writeAll(out, block, static_cast<std::size_t>(n))) {
            std::fprintf(stderr, "copy_loop: write: %s\n", std::strerror(errno));
            return 1;
        }
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
