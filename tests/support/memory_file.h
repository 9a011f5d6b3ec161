// A file held in memory for the tests of the pass and of detection: reads in
// whole, short or one-byte pieces, and failures at a chosen read, seek or write.
#pragma once

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/host.h"

namespace kt {

class MemoryFile : public host::File {
public:
    enum class Pieces { WHOLE, RANDOM_SHORT, ONE_BYTE };

    explicit MemoryFile(std::string bytes = {}, Pieces pieces = Pieces::WHOLE, unsigned seed = 1)
        : bytes_(std::move(bytes)), pieces_(pieces), random_(seed) {}

    std::string written;
    std::vector<std::size_t> writes;  // the size of each write
    std::size_t position = 0;
    int readCalls = 0;
    int seekCalls = 0;
    int failAtRead = -1;  // index of the read that fails
    bool failSeek = false;
    long shortWriteBy = 0;        // every write delivers this many bytes less
    std::size_t room = SIZE_MAX;  // a full disk: no write goes past this many bytes
    std::size_t largestRequest = 0;
    std::size_t readPiece = SIZE_MAX;  // a read delivers no more than this

    long read(void* buffer, std::size_t size) override {
        largestRequest = std::max(largestRequest, size);
        if (readCalls++ == failAtRead) return -1;
        std::size_t give = std::min({size, readPiece, bytes_.size() - position});
        if (give > 1 && pieces_ == Pieces::ONE_BYTE) give = 1;
        if (give > 1 && pieces_ == Pieces::RANDOM_SHORT) {
            // Mostly small pieces, now and then a large one.
            std::uniform_int_distribution<std::size_t> piece(
                1, random_() % 8 == 0 ? give : std::min<std::size_t>(give, 700));
            give = piece(random_);
        }
        std::memcpy(buffer, bytes_.data() + position, give);
        position += give;
        return static_cast<long>(give);
    }
    long write(const void* buffer, std::size_t size) override {
        if (written.size() >= room) return -1;
        size = std::min(size, room - written.size());
        written.append(static_cast<const char*>(buffer), size);
        writes.push_back(size);
        return static_cast<long>(size) - shortWriteBy;
    }
    bool seekToStart() override {
        ++seekCalls;
        if (failSeek) return false;
        position = 0;
        return true;
    }
    long long length() override { return static_cast<long long>(bytes_.size()); }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    std::string bytes_;
    Pieces pieces_;
    std::mt19937 random_;
};

}  // namespace kt
