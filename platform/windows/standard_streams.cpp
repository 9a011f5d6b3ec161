/*
 * Serves the process's own standard handles as a File to read and a Replacement to write. Input
 * redirected from a disk file is read and rewound on its own handle; other input goes through a
 * ReplayableInput, which gets its temporary storage from spillFile. Neither side owns its standard
 * handle, so closing either leaves the process's stream open.
 */
#include "platform/windows/standard_streams.h"

#include <memory>

#include "platform/replayable_input.h"
#include "platform/windows/handle_file.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

HANDLE temporaryForInput() {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) return INVALID_HANDLE_VALUE;
    wchar_t name[MAX_PATH + 1];
    if (GetTempFileNameW(directory, L"kod", 0, name) == 0) return INVALID_HANDLE_VALUE;
    // GetTempFileNameW has already created the file, so CREATE_ALWAYS opens it anew; share mode 0
    // keeps others out, and Windows deletes it when the handle closes, even if the program ends
    // early.
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::unique_ptr<File> spillFile() {
    HANDLE handle = temporaryForInput();
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleFile>(handle);
}

class StandardInput final : public File {
public:
    StandardInput() : live_(GetStdHandle(STD_INPUT_HANDLE), false) {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        LARGE_INTEGER size{};
        LARGE_INTEGER here{};
        // A file of 100 bytes with 20 already consumed gives start_ 20 and length_ 80. For a pipe
        // or console length_ stays -1, which sends read and seekToStart to replayable_.
        if (GetFileType(in) == FILE_TYPE_DISK && GetFileSizeEx(in, &size) &&
            SetFilePointerEx(in, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
            start_ = here;
            length_ = size.QuadPart - here.QuadPart;
        }
    }

    long read(void* buffer, std::size_t size) override {
        return length_ >= 0 ? live_.read(buffer, size) : replayable_.read(buffer, size);
    }
    long write(const void*, std::size_t) override { return -1; }
    bool seekToStart() override {
        if (length_ >= 0) return SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), start_, nullptr, FILE_BEGIN) != 0;
        return replayable_.seekToStart();
    }
    long long length() override { return length_; }
    bool close() override { return true; }
    // Nothing is written to standard input.
    bool sync() override { return true; }

private:
    HandleFile live_;
    // Must stay below live_: members are constructed in the order of declaration, and this one is
    // built from it.
    ReplayableInput replayable_{live_, spillFile};
    LARGE_INTEGER start_{};
    long long length_ = -1;
};

class StandardOutput final : public Replacement {
public:
    File& file() override { return file_; }
    bool commit() override { return file_.close(); }

private:
    HandleFile file_{GetStdHandle(STD_OUTPUT_HANDLE), false};
};

}  // namespace

std::unique_ptr<File> openStandardInput() {
    return std::make_unique<StandardInput>();
}

std::unique_ptr<Replacement> standardOutput() {
    return std::make_unique<StandardOutput>();
}

}  // namespace host::windows
