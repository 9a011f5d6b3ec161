#include "platform/windows/standard_streams.h"

#include <cstring>
#include <string>

#include "platform/windows/handle_file.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

constexpr std::size_t KEPT_IN_MEMORY = 16384;

HANDLE temporaryForInput() {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) return INVALID_HANDLE_VALUE;
    wchar_t name[MAX_PATH + 1];
    if (GetTempFileNameW(directory, L"kod", 0, name) == 0) return INVALID_HANDLE_VALUE;
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

class StandardInput final : public File {
public:
    StandardInput() : live_(GetStdHandle(STD_INPUT_HANDLE), false) {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        LARGE_INTEGER size{};
        LARGE_INTEGER here{};
        if (GetFileType(in) == FILE_TYPE_DISK && GetFileSizeEx(in, &size) &&
            SetFilePointerEx(in, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
            start_ = here;
            length_ = size.QuadPart - here.QuadPart;
        }
    }
    ~StandardInput() override {
        if (spill_) spill_->close();
    }

    long read(void* buffer, std::size_t size) override {
        auto* bytes = static_cast<char*>(buffer);
        if (replaying_) return replay(bytes, size);
        const long got = live_.read(bytes, size);
        if (got > 0 && keeping_ && !keep(bytes, static_cast<std::size_t>(got))) keeping_ = false;
        return got;
    }
    long write(const void*, std::size_t) override { return -1; }

    bool seekToStart() override {
        if (length_ >= 0) return SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), start_, nullptr, FILE_BEGIN) != 0;
        // Once only, and only with everything read so far kept.
        if (replaying_ || !keeping_) return false;
        replaying_ = true;
        keeping_ = false;
        return !spill_ || spill_->seekToStart();
    }
    long long length() override { return length_; }
    bool close() override { return true; }

private:
    bool keep(const char* bytes, std::size_t count) {
        const std::size_t room = KEPT_IN_MEMORY - std::min(memory_.size(), KEPT_IN_MEMORY);
        const std::size_t inMemory = std::min(count, room);
        memory_.append(bytes, inMemory);
        if (inMemory == count) return true;
        if (!spill_) {
            HANDLE handle = temporaryForInput();
            if (handle == INVALID_HANDLE_VALUE) return false;
            spill_ = std::make_unique<HandleFile>(handle);
        }
        return writeAll(*spill_, std::string_view(bytes + inMemory, count - inMemory));
    }

    long replay(char* bytes, std::size_t size) {
        if (memoryAt_ < memory_.size()) {
            const std::size_t give = std::min(size, memory_.size() - memoryAt_);
            std::memcpy(bytes, memory_.data() + memoryAt_, give);
            memoryAt_ += give;
            return static_cast<long>(give);
        }
        if (spill_) {
            const long got = spill_->read(bytes, size);
            if (got != 0) return got;
            spill_.reset();
        }
        return live_.read(bytes, size);
    }

    HandleFile live_;
    LARGE_INTEGER start_{};
    long long length_ = -1;
    bool keeping_ = true;
    bool replaying_ = false;
    std::string memory_;
    std::size_t memoryAt_ = 0;
    std::unique_ptr<HandleFile> spill_;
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
