// The host of this machine: standard input and output, the real clock and
// the real files on the real drives.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/host.h"
#include "platform/windows/console.h"
#include "platform/windows/directory_search.h"
#include "platform/windows/drives.h"
#include "platform/windows/handle_file.h"
#include "platform/windows/paths.h"
#include "platform/windows/replacement.h"
#include "platform/windows/standard_streams.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/win32.h"

namespace host {

namespace windows {
namespace {

// Other programs may go on reading, writing, renaming or deleting a file while it is open here.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What one entry is, from a handle on it: files, directories and devices alike.
struct Entry {
    DWORD attributes = 0;
    bool disk = false;  // a file or directory, no device or pipe
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool regularFile() const { return disk && !(attributes & FILE_ATTRIBUTE_DIRECTORY); }
    bool readOnly() const { return attributes & FILE_ATTRIBUTE_READONLY; }
    // Volume serial number and file index together identify a file, so two spellings or two hard
    // links of one file compare equal. Entries without information have zeros in all three fields
    // and would compare equal too, so disk has to be checked first, as sameFile does.
    bool sameAs(const Entry& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// Asks only for FILE_READ_ATTRIBUTES, so an entry whose contents cannot be opened for reading may
// still be inspected. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. Links
// are followed: the result describes what the name leads to, not the link.
std::optional<Entry> inspect(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    Entry entry;
    entry.disk = GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information)) {
        entry.attributes = information.dwFileAttributes;
        entry.volume = information.dwVolumeSerialNumber;
        entry.indexHigh = information.nFileIndexHigh;
        entry.indexLow = information.nFileIndexLow;
    } else {
        // Without information there is neither a kind nor an identity to go by, so the entry
        // counts as no disk file, and regularFile, sameFile and fileId all turn it down.
        entry.disk = false;
    }
    CloseHandle(handle);
    return entry;
}

// Opens a regular file for reading; never a directory, device or pipe.
std::unique_ptr<File> openRegular(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // The HandleFile owns the handle from here on, so the refusal below closes it simply by
    // returning.
    auto file = std::make_unique<HandleFile>(handle);
    BY_HANDLE_FILE_INFORMATION information;
    // The handle is asked again because the name may lead to something else since its attributes
    // were read, and because only the handle tells a device or pipe from a file on disk.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return nullptr;
    }
    return file;
}

// Names arrive as OEM bytes and are widened by toWide before they reach a Win32 call; a name that
// cannot be widened is handled like one that leads nowhere. Console, drives, directory search and
// replacements are left to their own modules, and this class adds the checks on what a name
// reaches.
class SystemHost : public Host {
public:
    // The language is settled once, here, from the three locale variables. Each of them may be a
    // null pointer, which is what getenv returns for a variable that is not set.
    SystemHost()
        : console_(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)),
          language_(languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"))) {}

    void write(std::string_view text) override { console_.write(text); }
    void writeErrors(std::string_view text) override { console_.writeErrors(text); }
    int readKey() override { return console_.readKey(); }
    bool keyWaiting() override { return console_.keyWaiting(); }
    void discardWaitingKeys() override { console_.discardWaitingKeys(); }
    void clearScreen() override { console_.clearScreen(); }
    bool isTerminal(Stream stream) override { return console_.isTerminal(stream == Stream::ERRORS); }

    void pauseSeconds(unsigned count) override;

    Language language() override { return language_; }

    std::string ownPath() override { return oemPath(moduleFileName()); }
    std::optional<std::string> configDirectory() override;

    std::unique_ptr<File> openReadHostPath(std::string_view path) override {
        const std::optional<std::wstring> wide = toWide(path);
        return wide ? openRegular(*wide) : nullptr;
    }
    // Directories and devices count as well, so a name can exist here and still be refused by
    // openReadHostPath, which takes regular files only.
    bool hostPathExists(std::string_view path) override {
        const std::optional<std::wstring> wide = toWide(path);
        return wide && !wide->empty() && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::unique_ptr<File> openRead(std::string_view name) override { return openReadHostPath(name); }
    std::unique_ptr<File> createReadWrite(std::string_view name) override;
    std::optional<std::uint8_t> attributes(std::string_view name) override;
    bool isWritableFile(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    bool remove(std::string_view name) override;
    bool sameFile(std::string_view a, std::string_view b) override;
    std::optional<FileId> fileId(std::string_view name) override;
    bool syncDirectory(std::string_view name) override;
    std::unique_ptr<Replacement> createReplacement(std::string_view target, std::optional<FileState> opened) override;
    bool isLink(std::string_view name) override;
    // Files on Windows belong to whoever may write them.
    bool ownedByUser(std::string_view) override { return true; }
    std::unique_ptr<Replacement> createReplacementLike(std::string_view target, std::string_view model) override;
    std::unique_ptr<File> openStandardInput() override { return windows::openStandardInput(); }
    std::unique_ptr<Replacement> standardOutput() override { return windows::standardOutput(); }
    OpenFailure whyNotReadable(std::string_view name) override;
    OpenFailure whyNotWritable(std::string_view target) override;
    std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) override {
        return windows::findFiles(pattern, attributeMask);
    }

    int currentDrive() override { return windows::currentDrive(); }
    void setCurrentDrive(int drive) override { windows::setCurrentDrive(drive); }
    std::string currentDirectory(int drive) override { return windows::currentDirectory(drive); }
    bool changeDirectory(std::string_view name) override { return windows::changeDirectory(name); }

private:
    // The entry a name reaches, with its wide name.
    std::optional<Entry> existing(std::string_view name, std::wstring& wide);

    WinConsole console_;
    Language language_;
};

void SystemHost::pauseSeconds(unsigned count) {
    // Counted in whole seconds of time(), so the pause can be up to a second shorter than count:
    // begun at 10.9 with a count of 2, the target is 12 and the wait is 1.1 seconds. A count of 0
    // returns at once.
    const std::time_t target = std::time(nullptr) + static_cast<std::time_t>(count);
    // Bounded by elapsed time too, so a clock set back cannot stretch the pause.
    const ULONGLONG limit = GetTickCount64() + 1000ull * count + 1000;
    // time() is the host's count of seconds, so it decides when the pause is over.
    while (std::time(nullptr) < target && GetTickCount64() < limit) {
        // The system time comes as two 32-bit halves, joined through ULARGE_INTEGER so that the
        // remainder within the second can be taken from the whole 64-bit number.
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks{};
        ticks.LowPart = now.dwLowDateTime;
        ticks.HighPart = now.dwHighDateTime;
        // To the next whole second (ticks of 100 ns), the last one in
        // small steps.
        const ULONGLONG intoSecond = ticks.QuadPart % 10000000ull / 10000ull;
        // At 300 ms into the second this sleeps 701 ms; the extra millisecond carries it past the
        // boundary. As intoSecond runs from 0 to 999, the sleep is between 2 and 1001 ms, so the
        // loop does not spin.
        Sleep(static_cast<DWORD>(1000 - intoSecond) + 1);
    }
}

// Sets wide as soon as the name converts, even if nothing is found under it, and leaves it alone
// otherwise. Callers therefore use wide only after they have seen that an entry came back.
std::optional<Entry> SystemHost::existing(std::string_view name, std::wstring& wide) {
    const std::optional<std::wstring> converted = toWide(name);
    if (!converted || converted->empty()) return std::nullopt;
    wide = *converted;
    return inspect(wide);
}

std::unique_ptr<File> SystemHost::createReadWrite(std::string_view name) {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide || wide->empty()) return nullptr;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out first; otherwise a
    // missing file would look like a read-only directory and could never be created.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return nullptr;
    }
    // An existing file keeps its attributes (a hidden one too), as it keeps
    // its permissions on POSIX; only its bytes go.
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Owns the handle already, so a failure below closes it. SetEndOfFile cuts the file at the
    // handle's position, which is 0 just after opening, and so empties it.
    auto file = std::make_unique<HandleFile>(handle);
    // A device such as NUL takes the bytes as it is.
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) return nullptr;
    return file;
}

// The root test works on the full path, so a relative name such as "." is recognised too when it
// leads to a root. Windows may mark a drive's root hidden and system, and those bits would
// otherwise be passed on.
std::optional<std::uint8_t> SystemHost::attributes(std::string_view name) {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide || wide->empty()) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // A root is a directory and nothing else, as on DOS.
    if (const std::optional<std::wstring> full = fullPathName(*wide); full && isRoot(*full)) return ATTR_DIRECTORY;
    return dosAttributes(attributes);
}

// Judged by the kind of entry and its read-only attribute. Nothing is opened for writing, so
// access rights and sharing conflicts show only when the file is really opened.
bool SystemHost::isWritableFile(std::string_view name) {
    std::wstring wide;
    const std::optional<Entry> entry = existing(name, wide);
    return entry && entry->regularFile() && !entry->readOnly();
}

bool SystemHost::rename(std::string_view from, std::string_view to) {
    const std::optional<std::wstring> source = toWide(from);
    const std::optional<std::wstring> target = toWide(to);
    if (!source || !target || source->empty() || target->empty()) return false;
    // Also a new name that reaches the file itself in another case exists.
    if (GetFileAttributesW(source->c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(target->c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // MOVEFILE_REPLACE_EXISTING is left out, so the move itself fails if a target has appeared
    // since the check above, and nothing is overwritten. MOVEFILE_COPY_ALLOWED is left out too, so
    // a file is not moved to another volume.
    return MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool SystemHost::remove(std::string_view name) {
    std::wstring wide;
    const std::optional<Entry> entry = existing(name, wide);
    // The test looks through a link at the file it leads to, whereas DeleteFileW removes the link
    // itself and leaves that file in place.
    return entry && entry->regularFile() && DeleteFileW(wide.c_str());
}

// False also when either name cannot be opened or is a device, so it means "not known to be the
// same" rather than "surely different".
bool SystemHost::sameFile(std::string_view a, std::string_view b) {
    std::wstring first, second;
    const std::optional<Entry> one = existing(a, first);
    const std::optional<Entry> other = existing(b, second);
    return one && other && one->disk && other->disk && one->sameAs(*other);
}

std::optional<FileId> SystemHost::fileId(std::string_view name) {
    std::wstring wide;
    const std::optional<Entry> entry = existing(name, wide);
    if (!entry || !entry->disk) return std::nullopt;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined: halves 1 and 2
    // give 0x100000002. stateOf builds its volume and file number from the same fields in the same
    // way, so the two identities can be compared.
    return FileId{entry->volume, (static_cast<std::uint64_t>(entry->indexHigh) << 32) | entry->indexLow};
}

std::unique_ptr<Replacement> SystemHost::createReplacement(std::string_view target, std::optional<FileState> opened) {
    const std::optional<std::wstring> wide = toWide(target);
    if (!wide || wide->empty()) return nullptr;
    // Fixes the target against the current drive and directory of this moment; a change of
    // directory before the commit does not send the new file elsewhere.
    const std::optional<std::wstring> full = fullPathName(*wide);
    if (!full) return nullptr;
    return makeReplacement(*full, opened);
}

bool SystemHost::syncDirectory(std::string_view name) {
    std::wstring wide;
    const std::optional<Entry> entry = existing(name, wide);
    if (!entry || !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // A directory opened for writing can be flushed where the file system
    // allows it; elsewhere its entries were written through by the moves.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    // The result does not change the answer: only a name that leads to no directory makes this
    // function return false.
    FlushFileBuffers(handle);
    CloseHandle(handle);
    return true;
}

bool SystemHost::isLink(std::string_view name) {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide || wide->empty()) return false;
    // These are the attributes of the entry itself, not of what it leads to, which is why inspect,
    // which follows links, is not used. Any reparse point counts, a junction as well as a symbolic
    // link.
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A reparse point is never written through, nor taken as the model.
std::unique_ptr<Replacement> SystemHost::createReplacementLike(std::string_view target, std::string_view model) {
    const std::optional<std::wstring> wide = toWide(target);
    if (!wide || wide->empty()) return nullptr;
    const std::optional<std::wstring> full = fullPathName(*wide);
    if (!full) return nullptr;
    const DWORD present = GetFileAttributesW(full->c_str());
    constexpr DWORD REFUSED = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
    // A free name passes. The comparison comes first because INVALID_FILE_ATTRIBUTES has all the
    // refused bits set.
    if (present != INVALID_FILE_ATTRIBUTES && (present & REFUSED)) return nullptr;
    // Stays 0 without a model: the replacement then keeps no attributes, and its commit sets
    // FILE_ATTRIBUTE_NORMAL, which also takes away the hidden attribute of the temporary file.
    DWORD attributes = 0;
    if (!model.empty()) {
        const std::optional<std::wstring> modelName = toWide(model);
        attributes =
            modelName && !modelName->empty() ? GetFileAttributesW(modelName->c_str()) : INVALID_FILE_ATTRIBUTES;
        // A model that was named but cannot be looked at makes the whole call fail, rather than
        // giving the new file default attributes unnoticed.
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            return nullptr;
        }
    }
    return makeReplacementWithAttributes(*full, attributes);
}

// Finds the reason by going through the steps of an open again. GetLastError must be read straight
// after the call that failed, before another Win32 call can overwrite it.
OpenFailure SystemHost::whyNotReadable(std::string_view name) {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide || wide->empty()) return OpenFailure::NOT_FOUND;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_ACCESS_DENIED ? OpenFailure::NO_PERMISSION : OpenFailure::NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OpenFailure::IS_DIRECTORY;
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    // The open works now, so the cause lies elsewhere: the name may be a device, which openRegular
    // refuses, or the obstacle has gone meanwhile.
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return OpenFailure::OTHER;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? OpenFailure::NO_PERMISSION : OpenFailure::OTHER;
}

// Looks at the target first and its folder second, so a directory or read-only file under the name
// is reported before anything about the folder. A target that does not exist yet goes straight to
// the folder.
OpenFailure SystemHost::whyNotWritable(std::string_view target) {
    const std::optional<std::wstring> wide = toWide(target);
    if (!wide || wide->empty()) return OpenFailure::NO_SUCH_FOLDER;
    const std::optional<std::wstring> full = fullPathName(*wide);
    if (!full) return OpenFailure::NO_SUCH_FOLDER;
    const DWORD attributes = GetFileAttributesW(full->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OpenFailure::IS_DIRECTORY;
        if (attributes & FILE_ATTRIBUTE_READONLY) return OpenFailure::READ_ONLY;
    }
    const std::size_t separator = full->find_last_of(L"\\/");
    if (separator == std::wstring::npos) return OpenFailure::OTHER;
    // Keeps the separator: D:\DATA\OUT.TXT gives D:\DATA\, and D:\OUT.TXT gives D:\. Without it
    // the latter would be D:, which means that drive's current directory and not its root.
    const std::wstring folder = full->substr(0, separator + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return OpenFailure::NO_SUCH_FOLDER;
    // The folder is there and the attributes explain nothing; missing access rights are not told
    // apart and end here as well.
    return OpenFailure::OTHER;
}

// The user's own place for the programs' files: %APPDATA%\kodaris.
std::optional<std::string> SystemHost::configDirectory() {
    // Room for the longest value an environment variable can have on Windows, 32767 characters
    // with its final zero, so one call is enough.
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, static_cast<DWORD>(std::size(buffer)));
    // A length of 0 means the variable is unset or empty. A value that fits is counted without its
    // final zero, so a length reaching the buffer's size is the size needed, and the buffer holds
    // no usable value.
    if (length == 0 || length >= std::size(buffer)) return std::nullopt;
    const std::optional<std::string> oem = toOem(std::wstring_view(buffer, length));
    if (!oem) return std::nullopt;
    // Ends in a backslash so that a file name can be appended directly. The folder is only named
    // here, not created.
    return *oem + "\\kodaris\\";
}

}  // namespace
}  // namespace windows

// The error mode holds for the whole process and is inherited by the programs it starts, so it is
// set before the host exists and can touch a drive.
std::unique_ptr<Host> makeSystemHost(std::optional<std::string>) {
    // A drive without a medium fails like a missing one, without a message box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<windows::SystemHost>();
}

}  // namespace host
