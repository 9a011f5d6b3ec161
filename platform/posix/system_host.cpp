// The host of this machine: standard input and output, the real clock and
// the real files under the drive mapping.
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/host.h"
#include "platform/posix/directory_search.h"
#include "platform/posix/drives.h"
#include "platform/posix/fd_console.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/process.h"
#include "platform/posix/replacement.h"
#include "platform/posix/standard_streams.h"

namespace host {

namespace posix {
namespace {

constexpr const char* DRIVES_VARIABLE = "KODARIS_DRIVES";
constexpr const char* DEFAULT_DRIVES = "C=/";
constexpr unsigned RENAME_NO_REPLACE = 1;  // RENAME_NOREPLACE of renameat2

bool readOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// Moves `from` to `to` only when nothing has that name yet.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NO_REPLACE) == 0) return true;
    if (errno != ENOSYS && errno != EINVAL) return false;
#endif
    // Where the kernel or file system lacks it: a link fails when the name exists.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    if (unlink(from.c_str()) != 0) {
        unlink(to.c_str());
        return false;
    }
    return true;
}

std::string programFile() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<std::size_t>(n) < buffer.size()) return buffer.substr(0, static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    // Without /proc: the name the program was started by, made absolute.
    if (auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
        std::string real = realPath(started);
        if (!real.empty()) return real;
    }
    return "kodaris";
}

// Non-blocking until the descriptor is known to be a regular file: a pipe
// must not hold the program.
constexpr int READING = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens a regular file for reading; never a directory, device or pipe.
std::unique_ptr<File> openRegular(const std::string& path, const std::optional<struct stat>& looked = std::nullopt);

class SystemHost : public Host {
public:
    explicit SystemHost(DriveMap map)
        : drives_(std::move(map)),
          console_(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO),
          language_(languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"))) {
        console_.becomeScreen();
    }
    // What the run renamed is on disk before it ends.
    ~SystemHost() override { releaseHeldDirectory(endsWithProgram_); }
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;

    void write(std::string_view text) override { console_.write(text); }
    void writeErrors(std::string_view text) override { console_.writeErrors(text); }
    // No rename is left off the disk while the program waits for a person.
    int readKey() override {
        forgetOpened();
        syncHeldDirectory();
        return console_.readKey();
    }
    bool keyWaiting() override { return console_.keyWaiting(); }
    void discardWaitingKeys() override { console_.discardWaitingKeys(); }
    void clearScreen() override { console_.clearScreen(); }
    bool isTerminal(Stream stream) override { return console_.isTerminal(stream == Stream::ERRORS); }

    void pauseSeconds(unsigned count) override;

    Language language() override { return language_; }
    std::string ownPath() override {
        if (ownPath_.empty()) ownPath_ = programFile();
        return ownPath_;
    }
    std::optional<std::string> configDirectory() override;
    void endsWithProgram() override { endsWithProgram_ = true; }

    std::unique_ptr<File> openReadHostPath(std::string_view path) override { return openRegular(std::string(path)); }
    bool hostPathExists(std::string_view path) override {
        struct stat st;
        return stat(std::string(path).c_str(), &st) == 0;
    }
    std::unique_ptr<File> openRead(std::string_view name) override;
    std::unique_ptr<File> createReadWrite(std::string_view name) override;
    std::optional<std::uint8_t> attributes(std::string_view name) override;
    bool isWritableFile(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    bool remove(std::string_view name) override;
    bool sameFile(std::string_view a, std::string_view b) override;
    std::optional<FileId> fileId(std::string_view name) override;
    bool syncDirectory(std::string_view name) override;
    bool refusedLink(std::string_view name) override;
    std::unique_ptr<Replacement> createReplacement(std::string_view target, std::optional<FileState> opened) override;
    bool isLink(std::string_view name) override;
    bool ownedByUser(std::string_view name) override;
    std::unique_ptr<Replacement> createReplacementLike(std::string_view target, std::string_view model) override;
    OpenFailure whyNotReadable(std::string_view name) override;
    OpenFailure whyNotWritable(std::string_view target) override;
    std::unique_ptr<File> openStandardInput() override { return posix::openStandardInput(); }
    std::unique_ptr<Replacement> standardOutput() override { return posix::standardOutput(); }
    std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) override {
        forgetOpened();
        return posix::findFiles(drives_, pattern, attributeMask);
    }
    void searchFiles(std::string_view pattern, std::uint8_t attributeMask,
                     const std::function<bool(std::string_view, std::uint8_t)>& found) override {
        forgetOpened();
        posix::searchFiles(drives_, pattern, attributeMask, found);
    }

    int currentDrive() override { return drives_.currentDrive(); }
    void setCurrentDrive(int drive) override {
        forgetOpened();
        drives_.setCurrentDrive(drive);
    }
    std::string currentDirectory(int drive) override { return drives_.currentDirectory(drive); }
    bool changeDirectory(std::string_view name) override {
        forgetOpened();
        return drives_.changeDirectory(name);
    }

private:
    // The names of the directory that holds `path` are read afresh.
    void changedDirectoryOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        drives_.forgetListing(slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash));
    }
    // Where the name leads now. The look-up of a file just opened to be read
    // is kept for the replacement that follows it at once, for that name,
    // and for nothing else: any other call forgets it.
    std::optional<HostName> lookUp(std::string_view name) {
        forgetOpened();
        return drives_.resolve(name);
    }
    // The host path of an existing entry the name reaches, with its status.
    std::optional<std::string> existing(std::string_view name, struct stat& st);

    Drives drives_;
    FdConsole console_;
    Language language_;
    std::string ownPath_;  // the program file does not move while it runs
    bool endsWithProgram_ = false;
    // Kept for the thread that opened it: files converted side by side each
    // keep their own.
    struct Opened {
        std::thread::id by;
        std::string name;
        HostName resolved;
    };
    void forgetOpened() {
        const std::lock_guard lock(openedMutex_);
        lastOpened_.reset();
    }
    void keepOpened(std::string_view name, HostName resolved) {
        const std::lock_guard lock(openedMutex_);
        lastOpened_ = Opened{std::this_thread::get_id(), std::string(name), std::move(resolved)};
    }
    std::optional<HostName> takeOpened(std::string_view name) {
        const std::lock_guard lock(openedMutex_);
        std::optional<HostName> kept;
        if (lastOpened_ && lastOpened_->by == std::this_thread::get_id() && lastOpened_->name == name)
            kept = std::move(lastOpened_->resolved);
        lastOpened_.reset();
        return kept;
    }
    std::mutex openedMutex_;
    std::optional<Opened> lastOpened_;
};

void SystemHost::pauseSeconds(unsigned count) {
    forgetOpened();
    console_.flush();
    syncHeldDirectory();
    std::time_t target = std::time(nullptr) + static_cast<std::time_t>(count);
    // Bounded by elapsed time too, so a clock set back cannot stretch the pause.
    timespec begin;
    clock_gettime(CLOCK_MONOTONIC, &begin);
    // time() may lag the fine clock by a tick, and it is the host's count of
    // seconds, so it decides when the pause is over.
    while (std::time(nullptr) < target) {
        timespec now, steady;
        clock_gettime(CLOCK_REALTIME, &now);
        clock_gettime(CLOCK_MONOTONIC, &steady);
        if (steady.tv_sec - begin.tv_sec > static_cast<std::time_t>(count)) return;
        timespec rest{0, 1000000L};  // the last tick
        if (now.tv_sec < target) {
            rest.tv_sec = target - now.tv_sec - 1;
            rest.tv_nsec = 1000000000L - now.tv_nsec;
            if (rest.tv_nsec == 1000000000L) {
                rest.tv_sec += 1;
                rest.tv_nsec = 0;
            }
        }
        nanosleep(&rest, nullptr);
    }
}

std::optional<std::string> SystemHost::existing(std::string_view name, struct stat& st) {
    const auto resolved = lookUp(name);
    if (!resolved || !resolved->exists) return std::nullopt;
    // The look-up's own look serves unless the entry is a link to follow.
    if (resolved->status && !S_ISLNK(resolved->status->st_mode)) {
        st = *resolved->status;
    } else if (stat(resolved->path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return resolved->path;
}

std::unique_ptr<File> SystemHost::openRead(std::string_view name) {
    forgetOpened();
    // Where every part of the name is an entry of that very name and no part
    // is a link, one open finds the file and its status says what it is;
    // anything else is looked up part by part.
    if (std::optional<HostName> exact = drives_.exactName(name)) {
        if (const int fd = openWithoutLinks(exact->path, READING); fd >= 0) {
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                auto file = std::make_unique<FdFile>(fd, stateOf(st));
                exact->exists = true;
                exact->status = st;
                keepOpened(name, std::move(*exact));
                return file;
            }
            ::close(fd);
        }
    }
    auto resolved = lookUp(name);
    if (!resolved || !resolved->exists) return nullptr;
    std::unique_ptr<File> file = openRegular(resolved->path, resolved->status);
    if (file) keepOpened(name, std::move(*resolved));
    return file;
}

std::unique_ptr<File> openRegular(const std::string& path, const std::optional<struct stat>& looked) {
    struct stat st;
    // A regular file on a path without links: the open itself says that no
    // part of the path is a link, so none is refused.
    if (looked && S_ISREG(looked->st_mode)) {
        if (const int fd = openWithoutLinks(path, READING); fd >= 0) {
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return std::make_unique<FdFile>(fd, stateOf(st));
            ::close(fd);
            return nullptr;
        }
    }
    // Where no part of the path is a link, the walk's last look is the stat.
    std::optional<struct stat> linkFree;
    if (crossesRefusedLink(path, &linkFree, looked)) return nullptr;
    if (linkFree) {
        st = *linkFree;
    } else if (stat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) return nullptr;
    // Non-blocking until the descriptor is known to be a regular file: a pipe
    // put in its place meanwhile must not hold the program.
    const int fd = open(path.c_str(), READING);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // O_NONBLOCK stays: it has no effect on a regular file, whose reads
    // block (briefly) whatever the flag says.
    return std::make_unique<FdFile>(fd, stateOf(st));
}

std::unique_ptr<File> SystemHost::createReadWrite(std::string_view name) {
    const auto resolved = lookUp(name);
    if (!resolved || crossesRefusedLink(resolved->path)) return nullptr;
    struct stat st;
    if (resolved->exists && stat(resolved->path.c_str(), &st) == 0) {
        // Read-only holds for root too, as on DOS.
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && readOnly(st))) return nullptr;
    }
    const int fd = open(resolved->path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (!resolved->exists) changedDirectoryOf(resolved->path);
    return std::make_unique<FdFile>(fd);
}

std::optional<std::uint8_t> SystemHost::attributes(std::string_view name) {
    const auto resolved = lookUp(name);
    if (!resolved || !resolved->exists) return std::nullopt;
    std::string_view entryName;
    if (!drives_.isDriveRoot(resolved->path)) {
        entryName = std::string_view(resolved->path).substr(resolved->path.rfind('/') + 1);
    }
    return attributesOf(resolved->path, entryName);
}

bool SystemHost::isWritableFile(std::string_view name) {
    struct stat st;
    return existing(name, st) && S_ISREG(st.st_mode) && !readOnly(st);
}

bool SystemHost::rename(std::string_view from, std::string_view to) {
    const auto source = lookUp(from);
    const auto target = lookUp(to);
    if (!source || !source->exists || !target || target->exists) return false;
    changedDirectoryOf(source->path);
    changedDirectoryOf(target->path);
    return renameWithoutReplacing(source->path, target->path);
}

bool SystemHost::remove(std::string_view name) {
    struct stat st;
    const auto path = existing(name, st);
    if (!path || !S_ISREG(st.st_mode)) return false;
    changedDirectoryOf(*path);
    return unlink(path->c_str()) == 0;
}

bool SystemHost::sameFile(std::string_view a, std::string_view b) {
    struct stat first, second;
    return existing(a, first) && existing(b, second) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The XDG place for a program's settings: $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::string> SystemHost::configDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/kodaris/";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.config/kodaris/";
    return std::nullopt;
}

std::optional<FileId> SystemHost::fileId(std::string_view name) {
    struct stat st;
    if (!existing(name, st)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::unique_ptr<Replacement> SystemHost::createReplacement(std::string_view target, std::optional<FileState> opened) {
    std::optional<HostName> resolved = takeOpened(target);
    if (!resolved) resolved = lookUp(target);
    if (!resolved) return nullptr;
    if (!resolved->exists) changedDirectoryOf(resolved->path);
    return makeReplacement(resolved->path, resolved->exists, opened, resolved->status);
}

bool SystemHost::syncDirectory(std::string_view name) {
    struct stat st;
    const auto path = existing(name, st);
    if (!path || !S_ISDIR(st.st_mode)) return false;
    const int fd = open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SystemHost::refusedLink(std::string_view name) {
    const auto resolved = lookUp(name);
    return resolved && resolved->exists && crossesRefusedLink(resolved->path);
}

bool SystemHost::isLink(std::string_view name) {
    const auto resolved = lookUp(name);
    struct stat st;
    return resolved && resolved->exists && lstat(resolved->path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool SystemHost::ownedByUser(std::string_view name) {
    const auto resolved = lookUp(name);
    struct stat st;
    if (!resolved || !resolved->exists || lstat(resolved->path.c_str(), &st) != 0) return false;
    return st.st_uid == geteuid() || st.st_uid == 0;
}

std::unique_ptr<Replacement> SystemHost::createReplacementLike(std::string_view target, std::string_view model) {
    const std::optional<HostName> resolved = lookUp(target);
    if (!resolved) return nullptr;
    struct stat st;
    if (resolved->exists && (lstat(resolved->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || readOnly(st) ||
                             access(resolved->path.c_str(), W_OK) != 0)) {
        return nullptr;
    }
    std::optional<struct stat> like;
    if (!model.empty()) {
        const std::optional<HostName> modelName = lookUp(model);
        if (!modelName || !modelName->exists || lstat(modelName->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
        like = st;
    }
    changedDirectoryOf(resolved->path);
    return makeReplacementLike(resolved->path, like ? &*like : nullptr);
}

OpenFailure SystemHost::whyNotReadable(std::string_view name) {
    const std::optional<HostName> resolved = lookUp(name);
    struct stat st;
    if (!resolved || !resolved->exists || stat(resolved->path.c_str(), &st) != 0) return OpenFailure::NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return OpenFailure::IS_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return OpenFailure::OTHER;
    return access(resolved->path.c_str(), R_OK) != 0 ? OpenFailure::NO_PERMISSION : OpenFailure::OTHER;
}

OpenFailure SystemHost::whyNotWritable(std::string_view target) {
    const std::optional<HostName> resolved = lookUp(target);
    if (!resolved) return OpenFailure::NO_SUCH_FOLDER;
    std::string path = resolved->path;
    struct stat st;
    if (resolved->exists && stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return OpenFailure::IS_DIRECTORY;
        if (!S_ISREG(st.st_mode)) return OpenFailure::OTHER;
        if (readOnly(st)) return OpenFailure::READ_ONLY;
        if (access(path.c_str(), W_OK) != 0) return OpenFailure::NO_PERMISSION;
        // The new file is made beside the file a link leads to.
        const std::string real = realPath(path);
        if (!real.empty()) path = real;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return OpenFailure::NO_SUCH_FOLDER;
    if (access(folder.c_str(), W_OK | X_OK) != 0) return OpenFailure::FOLDER_NOT_WRITABLE;
    return OpenFailure::OTHER;
}

}  // namespace
}  // namespace posix

std::unique_ptr<Host> makeSystemHost(std::optional<std::string> driveMapping) {
    posix::openClosedStandardStreams();
    posix::installInterruptCleanup();
    if (!driveMapping) {
        const char* fromEnvironment = std::getenv(posix::DRIVES_VARIABLE);
        driveMapping = fromEnvironment ? fromEnvironment : posix::DEFAULT_DRIVES;
    }
    return std::make_unique<posix::SystemHost>(posix::parseDriveMapping(*driveMapping));
}

}  // namespace host
