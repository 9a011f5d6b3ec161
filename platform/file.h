// An open file of the host, raw bytes, and the three ways every program reads
// and writes one: a block filled to the end, every byte written, the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// How a file stands: which file it is, whatever name reached it, its length
// and when it last changed (in the host's own units). A run compares it with
// what it saw at the start to tell that another program changed the file.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::uint64_t length = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Closed by close() or when destroyed.
class File {
public:
    virtual ~File() = default;
    // Bytes read (0 at the end), or -1 on a failure. May deliver fewer bytes
    // than asked before the end.
    virtual long read(void* buffer, std::size_t size) = 0;
    // Bytes written, or -1 on a failure; never buffered.
    virtual long write(const void* buffer, std::size_t size) = 0;
    virtual bool seekToStart() = 0;
    // Moves to `offset` bytes from the start; false where the host cannot
    // go there (a stream), and the position is then not known.
    virtual bool seekTo(std::uint64_t offset) { return offset == 0 && seekToStart(); }
    // None where the host cannot tell (a pipe, a file held in memory).
    virtual std::optional<FileState> state() { return std::nullopt; }
    // Length in bytes, or -1 when it cannot be taken.
    virtual long long length() = 0;
    // False when closing reports a failure (counts as a failed write).
    virtual bool close() = 0;
    // Puts every byte written so far on disk; false on a failure.
    virtual bool sync() = 0;
};

// Reads until `size` bytes are in or the file ends, so that every block of a
// file but the last is full. The bytes gathered, or -1 when a read failed.
long readUntilFull(File& file, void* buffer, std::size_t size);

// A short write counts as a failure, so a full disk never passes unnoticed.
bool writeAll(File& file, std::string_view bytes);

// Every byte up to the end, or none when a read failed.
std::optional<std::string> readWhole(File& file);

}  // namespace host
