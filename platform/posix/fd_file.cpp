#include "platform/posix/fd_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

#include "platform/posix/fd_console.h"

namespace host::posix {

namespace {
// Keeps every count representable in the long that the interface returns.
constexpr std::size_t MAX_TRANSFER = LONG_MAX / 2;
}  // namespace

FdFile::FdFile(int fd, const FileState& known)
    : fd_(fd), known_(known), apart_(screenIsNot(known.device, known.number)) {}

FdFile::~FdFile() {
    close();
}

// Fills the buffer unless the file ends first, so that every block of a
// regular file but the last is full.
long FdFile::read(void* buffer, std::size_t size) {
    known_.reset();
    if (apart_) {
        flushScreenBeforeOtherFile();
    } else {
        flushScreen();
    }
    if (fd_ < 0) return -1;
    if (size > MAX_TRANSFER) size = MAX_TRANSFER;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

// Nothing is buffered: a short or failed write shows at once.
long FdFile::write(const void* buffer, std::size_t size) {
    known_.reset();
    if (apart_) {
        flushScreenBeforeOtherFile();
    } else {
        flushScreen();
    }
    if (fd_ < 0) return -1;
    if (size > MAX_TRANSFER) return -1;
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

bool FdFile::seekToStart() {
    known_.reset();
    return fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0;
}

bool FdFile::seekTo(std::uint64_t offset) {
    known_.reset();
    return fd_ >= 0 && offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

FileState stateOf(const struct stat& st) {
    return FileState{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<FileState> FdFile::state() {
    if (known_ && fd_ >= 0) return known_;
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return stateOf(st);
}

long long FdFile::length() {
    if (known_ && fd_ >= 0) return static_cast<long long>(known_->length);
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool FdFile::sync() {
    if (fd_ < 0) return false;
    // A pipe, a terminal or /dev/null holds nothing to put on disk.
    return fsync(fd_) == 0 || errno == EINVAL;
}

bool FdFile::close() {
    if (fd_ >= 0) {
        // Linux releases the descriptor even when close fails, so no retry.
        if (owned_) closedOk_ = ::close(fd_) == 0;
        fd_ = -1;
    }
    return closedOk_;
}

}  // namespace host::posix
