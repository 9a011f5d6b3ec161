// A host::File over a POSIX file descriptor.
#pragma once

#include <memory>
#include <optional>

#include "platform/file.h"

struct stat;

namespace host::posix {

// What a status says of a file: its identity, length and time of change.
FileState stateOf(const struct stat& st);

// Final: its destructor closes through a virtual call.
class FdFile final : public File {
public:
    explicit FdFile(int fd) : fd_(fd) {}
    // A regular file whose status was just taken through the descriptor: it
    // serves the first questions of state and length, until the first read,
    // write or seek.
    FdFile(int fd, const FileState& known);
    // A descriptor the file does not own (standard output): closing it only
    // ends this file's use of it.
    static FdFile borrowed(int fd) {
        FdFile file(fd);
        file.owned_ = false;
        return file;
    }
    FdFile(FdFile&& other) noexcept
        : fd_(other.fd_), closedOk_(other.closedOk_), owned_(other.owned_), apart_(other.apart_) {
        other.fd_ = -1;
    }
    ~FdFile() override;
    FdFile(const FdFile&) = delete;
    FdFile& operator=(const FdFile&) = delete;

    long read(void* buffer, std::size_t size) override;
    long write(const void* buffer, std::size_t size) override;
    bool seekToStart() override;
    bool seekTo(std::uint64_t offset) override;
    std::optional<FileState> state() override;
    long long length() override;
    bool close() override;
    bool sync() override;
    bool isOpen() const { return fd_ >= 0; }
    // A file this run has just made: the screen's output cannot be it.
    void madeByThisRun() { apart_ = true; }

private:
    int fd_;
    std::optional<FileState> known_;
    bool closedOk_ = true;
    bool owned_ = true;
    // Known not to be where the screen's output goes, which then need not be
    // written before each read or write.
    bool apart_ = false;
};

}  // namespace host::posix
