// A host::File over a Win32 file handle.
#pragma once

#include "platform/file.h"
#include "platform/windows/win32.h"

namespace host::windows {

// What a handle's information says of a file: its identity, length and time
// of the last write.
FileState stateOf(const BY_HANDLE_FILE_INFORMATION& information);

// Final: its destructor closes through a virtual call.
class HandleFile final : public File {
public:
    explicit HandleFile(HANDLE handle) : handle_(handle) {}
    // A handle the file does not own (a standard stream): closing it only
    // ends this file's use of it.
    HandleFile(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
    ~HandleFile() override;
    HandleFile(const HandleFile&) = delete;
    HandleFile& operator=(const HandleFile&) = delete;

    long read(void* buffer, std::size_t size) override;
    long write(const void* buffer, std::size_t size) override;
    bool seekToStart() override;
    bool seekTo(std::uint64_t offset) override;
    std::optional<FileState> state() override;
    long long length() override;
    bool close() override;
    bool sync() override;
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
    bool closedOk_ = true;
    bool owned_ = true;
};

}  // namespace host::windows
