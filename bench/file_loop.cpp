// The floor for a run over many small files: each file named on the command
// line (or every *.txt of the working directory) read whole, its bytes mapped
// through the Latin 2 → Win 1250 table, written into a new temporary file
// beside it and renamed over it. No more system calls than the job needs.
// With -s each temporary is synced to disk before its rename and the working
// directory after it, so that a replacement survives a crash.
//
//   file_loop [-s] [FILE...]
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/block_loop.h"

namespace {

// The working directory when syncing, or -1.
int syncedDirectory = -1;

bool convert(const char* name) {
    static std::uint8_t buffer[1 << 16];
    const int in = open(name, O_RDONLY);
    if (in < 0) return false;
    const ssize_t n = read(in, buffer, sizeof buffer);
    close(in);
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) buffer[i] = bench::LATIN2_TO_WIN1250[buffer[i]];
    const std::string temporary = std::string(name) + ".tmp";
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) return false;
    bool written = write(out, buffer, static_cast<std::size_t>(n)) == n;
    if (syncedDirectory >= 0) written = written && fsync(out) == 0;
    if (close(out) != 0 || !written || rename(temporary.c_str(), name) != 0) return false;
    return syncedDirectory < 0 || fsync(syncedDirectory) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "-s") == 0) {
        syncedDirectory = open(".", O_RDONLY | O_DIRECTORY);
        if (syncedDirectory < 0) return 1;
        --argc;
        ++argv;
    }
    std::vector<std::string> names(argv + 1, argv + argc);
    if (names.empty()) {
        DIR* dir = opendir(".");
        if (!dir) return 1;
        while (const dirent* entry = readdir(dir)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (length > 4 && std::strcmp(entry->d_name + length - 4, ".txt") == 0) names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) {
        if (!convert(name.c_str())) {
            std::fprintf(stderr, "file_loop: %s: %s\n", name.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
