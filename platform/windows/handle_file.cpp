#include "platform/windows/handle_file.h"

#include <algorithm>

namespace host::windows {

namespace {
// One call moves at most this much, and every count fits the long that the
// interface returns (32 bits on Windows).
constexpr std::size_t MAX_TRANSFER = 1u << 30;
}  // namespace

HandleFile::~HandleFile() {
    close();
}

// Fills the buffer unless the file ends first, so that every block of a
// file but the last is full.
long HandleFile::read(void* buffer, std::size_t size) {
    if (handle_ == INVALID_HANDLE_VALUE) return -1;
    size = std::min(size, MAX_TRANSFER);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(handle_, bytes + done, static_cast<DWORD>(size - done), &got, nullptr)) {
            // A pipe whose writer has gone has simply ended.
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<long>(done);
}

// Nothing is buffered: a short or failed write shows at once.
long HandleFile::write(const void* buffer, std::size_t size) {
    if (handle_ == INVALID_HANDLE_VALUE || size > MAX_TRANSFER) return -1;
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        if (!WriteFile(handle_, bytes + done, static_cast<DWORD>(size - done), &put, nullptr) || put == 0) return -1;
        done += put;
    }
    return static_cast<long>(done);
}

bool HandleFile::seekToStart() {
    LARGE_INTEGER zero{};
    return handle_ != INVALID_HANDLE_VALUE && SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN);
}

bool HandleFile::seekTo(std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return handle_ != INVALID_HANDLE_VALUE && offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN);
}

FileState stateOf(const BY_HANDLE_FILE_INFORMATION& information) {
    const auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    return FileState{information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow),
                     join(information.nFileSizeHigh, information.nFileSizeLow),
                     static_cast<std::int64_t>(
                         join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime))};
}

std::optional<FileState> HandleFile::state() {
    BY_HANDLE_FILE_INFORMATION information;
    if (handle_ == INVALID_HANDLE_VALUE || GetFileType(handle_) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle_, &information) || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return stateOf(information);
}

long long HandleFile::length() {
    LARGE_INTEGER size{};
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &size)) return -1;
    return size.QuadPart;
}

bool HandleFile::sync() {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    // A console, a pipe or NUL holds nothing to put on disk.
    return GetFileType(handle_) != FILE_TYPE_DISK || FlushFileBuffers(handle_);
}

bool HandleFile::close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        if (owned_) closedOk_ = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
    }
    return closedOk_;
}

}  // namespace host::windows
