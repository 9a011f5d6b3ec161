#include "platform/windows/replacement.h"

#include <atomic>
#include <random>

#include "platform/windows/handle_file.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

constexpr std::wstring_view REPLACEMENT_SUFFIX = L".tmp";
constexpr std::size_t RANDOM_LETTERS = 10;
constexpr int CREATE_TRIES = 64;
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The replacements in flight, for Ctrl-C, Ctrl-Break and a closed window to
// remove before the program ends.
constexpr int SLOTS = 8;
std::atomic<const wchar_t*> inFlight[SLOTS];
std::atomic<bool> handlerInstalled{false};

BOOL WINAPI removeOnSignal(DWORD) {
    for (std::atomic<const wchar_t*>& slot : inFlight) {
        if (const wchar_t* name = slot.exchange(nullptr)) DeleteFileW(name);
    }
    return FALSE;  // the default handling ends the program
}

int registerInFlight(const wchar_t* name) {
    if (!handlerInstalled.exchange(true)) SetConsoleCtrlHandler(removeOnSignal, TRUE);
    for (int i = 0; i < SLOTS; ++i) {
        const wchar_t* empty = nullptr;
        if (inFlight[i].compare_exchange_strong(empty, name)) return i;
    }
    return -1;
}

void unregisterInFlight(int slot) {
    if (slot >= 0 && slot < SLOTS) inFlight[slot].store(nullptr);
}

std::wstring directoryOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut + 1);
}

// A file no one else has, under a fresh hidden name in `directory`: the
// name is new, and nothing standing there already is opened.
HANDLE createExclusive(const std::wstring& directory, std::wstring& name) {
    static constexpr wchar_t LETTERS[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::mt19937 random(entropy());
    std::uniform_int_distribution<std::size_t> pick(0, std::size(LETTERS) - 2);
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        name = directory;
        if (!name.empty() && name.back() != L'\\' && name.back() != L'/') name += L'\\';
        name += REPLACEMENT_PREFIX;
        for (std::size_t i = 0; i < RANDOM_LETTERS; ++i) name += LETTERS[pick(random)];
        name += REPLACEMENT_SUFFIX;
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// A device such as NUL: the bytes go straight there.
class DirectReplacement final : public Replacement {
public:
    explicit DirectReplacement(HANDLE handle) : file_(handle) {}
    File& file() override { return file_; }
    bool commit() override { return file_.close(); }

private:
    HandleFile file_;
};

class FileReplacement final : public Replacement {
public:
    FileReplacement(HANDLE handle, std::wstring temporary, std::wstring target, DWORD attributes)
        : file_(handle), temporary_(std::move(temporary)), target_(std::move(target)), attributes_(attributes) {
        slot_ = registerInFlight(temporary_.c_str());
    }
    ~FileReplacement() override {
        if (!committed_) discard();
    }
    File& file() override { return file_; }

    bool commit() override {
        // The target's attributes (none hidden for a new file), then its
        // place in one move.
        if (!file_.close() ||
            !SetFileAttributesW(temporary_.c_str(), attributes_ ? attributes_ : FILE_ATTRIBUTE_NORMAL) ||
            !MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            discard();
            return false;
        }
        committed_ = true;
        unregisterInFlight(slot_);
        return true;
    }

private:
    void discard() {
        file_.close();
        SetFileAttributesW(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temporary_.c_str());
        unregisterInFlight(slot_);
        slot_ = -1;
    }

    HandleFile file_;
    std::wstring temporary_;
    std::wstring target_;
    DWORD attributes_;
    int slot_ = -1;
    bool committed_ = false;
};

}  // namespace

bool isReplacementName(std::wstring_view name) {
    return name.size() == REPLACEMENT_PREFIX.size() + RANDOM_LETTERS + REPLACEMENT_SUFFIX.size() &&
           name.starts_with(REPLACEMENT_PREFIX) && name.ends_with(REPLACEMENT_SUFFIX);
}

std::unique_ptr<Replacement> makeReplacement(const std::wstring& target) {
    // A device (NUL, a console, a pipe) takes the bytes as it is.
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool writable = probe != INVALID_HANDLE_VALUE;
    if (writable && GetFileType(probe) != FILE_TYPE_DISK) return std::make_unique<DirectReplacement>(probe);
    if (writable) CloseHandle(probe);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Not this user's to write, or no file at all.
        if (!writable || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return nullptr;
    }
    std::wstring temporary;
    HANDLE handle = createExclusive(directoryOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & KEPT_ATTRIBUTES;
    return std::make_unique<FileReplacement>(handle, std::move(temporary), target, kept);
}

std::unique_ptr<Replacement> makeReplacementWithAttributes(const std::wstring& target, DWORD attributes) {
    std::wstring temporary;
    HANDLE handle = createExclusive(directoryOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<FileReplacement>(handle, std::move(temporary), target, attributes & KEPT_ATTRIBUTES);
}

}  // namespace host::windows
