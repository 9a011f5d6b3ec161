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

// How the entry under `path` stands, itself and not what a link leads to;
// none when nothing stands there (`absent`) or it cannot be looked at.
std::optional<FileState> entryState(const std::wstring& path, bool& absent) {
    HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    absent = false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information) &&
                       !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return stateOf(information);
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
    FileReplacement(HANDLE handle, std::wstring temporary, std::wstring target, DWORD attributes,
                    std::optional<FileState> expected)
        : file_(handle),
          temporary_(std::move(temporary)),
          target_(std::move(target)),
          attributes_(attributes),
          expected_(expected) {
        slot_ = registerInFlight(temporary_.c_str());
    }
    ~FileReplacement() override {
        if (!committed_) discard();
    }
    File& file() override { return file_; }
    bool sync() override { return !durable_ || file_.sync(); }
    bool targetChanged() const override { return changed_; }
    bool intoNewFile() const override { return true; }
    // A new name takes no file's place: nothing is lost if it never reaches the disk.
    void makeNew() { durable_ = false; }

    bool commit() override {
        // The new bytes on disk before they take the target's place, then
        // the target's attributes (none hidden for a new file), then its
        // place in one move, written through.
        if ((file_.isOpen() && !sync()) || !file_.close() ||
            !SetFileAttributesW(temporary_.c_str(), attributes_ ? attributes_ : FILE_ATTRIBUTE_NORMAL)) {
            discard();
            return false;
        }
        // The last look: the file there must be the one the replacement was
        // made for, unchanged; where none stood, none may stand now.
        bool absent = false;
        const std::optional<FileState> now = entryState(target_, absent);
        if (expected_ ? now != expected_ : !absent) {
            changed_ = true;
            discard();
            return false;
        }
        const DWORD replacing = expected_ ? MOVEFILE_REPLACE_EXISTING : 0;
        const DWORD writeThrough = durable_ ? MOVEFILE_WRITE_THROUGH : 0;
        if (!MoveFileExW(temporary_.c_str(), target_.c_str(), replacing | writeThrough)) {
            const DWORD error = GetLastError();
            changed_ = !expected_ && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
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
    std::optional<FileState> expected_;
    int slot_ = -1;
    bool durable_ = true;
    bool committed_ = false;
    bool changed_ = false;
};

}  // namespace

bool isReplacementName(std::wstring_view name) {
    return name.size() == REPLACEMENT_PREFIX.size() + RANDOM_LETTERS + REPLACEMENT_SUFFIX.size() &&
           name.starts_with(REPLACEMENT_PREFIX) && name.ends_with(REPLACEMENT_SUFFIX);
}

std::unique_ptr<Replacement> makeReplacement(const std::wstring& target, const std::optional<FileState>& opened) {
    // A device (NUL, a console, a pipe) takes the bytes as it is.
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool writable = probe != INVALID_HANDLE_VALUE;
    if (writable && GetFileType(probe) != FILE_TYPE_DISK) {
        if (!opened) return std::make_unique<DirectReplacement>(probe);
        CloseHandle(probe);
        return nullptr;
    }
    if (writable) CloseHandle(probe);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    std::optional<FileState> expected;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Not this user's to write, or no file at all.
        if (!writable || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return nullptr;
        bool absent = false;
        expected = entryState(target, absent);
        if (!expected) return nullptr;
        // Another file put under the name since it was opened is not replaced.
        if (opened) {
            if (expected->device != opened->device || expected->number != opened->number) return nullptr;
            expected = opened;
        }
    } else if (opened) {
        // The file that was read has gone from its name meanwhile.
        return nullptr;
    }
    std::wstring temporary;
    HANDLE handle = createExclusive(directoryOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & KEPT_ATTRIBUTES;
    auto replacement = std::make_unique<FileReplacement>(handle, std::move(temporary), target, kept, expected);
    if (!expected) replacement->makeNew();
    return replacement;
}

std::unique_ptr<Replacement> makeReplacementWithAttributes(const std::wstring& target, DWORD attributes) {
    // What stands under the name now is what the move may replace, and only
    // that: nothing put there meanwhile.
    bool absent = false;
    const std::optional<FileState> expected = entryState(target, absent);
    if (!expected && !absent) return nullptr;
    std::wstring temporary;
    HANDLE handle = createExclusive(directoryOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<FileReplacement>(handle, std::move(temporary), target, attributes & KEPT_ATTRIBUTES,
                                             expected);
}

}  // namespace host::windows
