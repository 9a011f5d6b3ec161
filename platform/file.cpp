/*
 * Repeats File's read and write calls until the request is met, since one call may move fewer
 * bytes than asked.
 */
#include "platform/file.h"

namespace host {

long readUntilFull(File& file, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        const long got = file.read(bytes + filled, size - filled);
        if (got < 0) return -1;
        // The end is no failure: 100 bytes left of 300 asked for return 100.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long>(filled);
}

bool writeAll(File& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const long put = file.write(bytes.data(), bytes.size());
        // Zero counts as failure too, or the loop would never end.
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

std::optional<std::string> readWhole(File& file) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const long got = file.read(buffer, sizeof buffer);
        // What was gathered so far is dropped.
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace host
