#include "platform/posix/replacement.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/posix/drives.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/process.h"

namespace host::posix {

namespace {

constexpr std::string_view REPLACEMENT_SUFFIX = ".tmp";
constexpr std::size_t RANDOM_LETTERS = 10;
constexpr int CREATE_TRIES = 64;
constexpr unsigned RENAME_NO_REPLACE = 1;  // RENAME_NOREPLACE of renameat2

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPartOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int openDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A directory this user may write but not list: no sync of its entries.
    if (fd < 0 && errno == EACCES) return open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return fd;
}

// The directory itself, held open: the new file, the check of the target and
// the rename all go through it, so a directory swapped on the way after it
// was found changes nothing. Renames into it are put on disk by one sync of
// it, owed until it is synced.
class HeldDirectory {
public:
    HeldDirectory(int fd, std::string path, bool linkFree) : fd_(fd), path_(std::move(path)), linkFree_(linkFree) {
        struct stat st;
        if (fstat(fd_, &st) == 0) group_ = st.st_gid;
    }
    ~HeldDirectory() {
        sync();
        if (!leftOpen_) ::close(fd_);
    }
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Opened by a path of which no part is a link.
    bool linkFree() const { return linkFree_; }
    // Its group, which a new file in it may take.
    std::optional<gid_t> group() const { return group_; }

    // A rename into it is made: a sync is owed, and paid should a signal
    // end the program first.
    void renamed() {
        const std::lock_guard lock(mutex_);
        if (owed_) return;
        slot_ = registerUnsyncedDirectory(fd_);
        owed_ = true;
        // With no slot left, no signal could pay it: it is paid at once.
        if (slot_ < 0) syncLocked();
    }
    void sync() {
        const std::lock_guard lock(mutex_);
        syncLocked();
    }
    void leaveOpen() { leftOpen_ = true; }

private:
    void syncLocked() {
        if (!owed_) return;
        // A directory that cannot be synced (held by path only, a file
        // system without it) has done what it can.
        [[maybe_unused]] const int synced = fsync(fd_);
        unregisterUnsyncedDirectory(slot_);
        slot_ = -1;
        owed_ = false;
    }

    int fd_;
    std::string path_;
    bool linkFree_;
    std::optional<gid_t> group_;
    std::mutex mutex_;
    bool owed_ = false;
    int slot_ = -1;
    bool leftOpen_ = false;
};

// The directories of the last files replaced in place, kept for the next
// ones: a run over a set converts file after file in a few directories (a
// list may take them in turns, and several workers at once work in several),
// each opened once and synced once, when it has been the least recently used
// of too many, or the run waits for a key or ends.
constexpr std::size_t MAX_HELD = 128;
std::mutex heldMutex;
std::vector<std::shared_ptr<HeldDirectory>> held;  // the most recently used last

std::shared_ptr<HeldDirectory> openHeld(const std::string& path, bool linkFree = false) {
    const int fd = linkFree ? openWithoutLinks(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : openDirectory(path);
    if (fd < 0) return nullptr;
    return std::make_shared<HeldDirectory>(fd, path, linkFree);
}

// The directory held for `path`, opened now unless it is held already. With
// `linkFree`, only one reached by a path without links, none otherwise.
std::shared_ptr<HeldDirectory> holdDirectory(const std::string& path, bool linkFree) {
    std::shared_ptr<HeldDirectory> previous;
    std::shared_ptr<HeldDirectory> next;
    {
        const std::lock_guard lock(heldMutex);
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if ((*it)->path() != path) continue;
            // Held without the link-free open, which found a link on the way.
            if (linkFree && !(*it)->linkFree()) return nullptr;
            next = *it;
            if (it != held.rbegin()) {
                held.erase(std::next(it).base());
                held.push_back(next);
            }
            return next;
        }
        next = openHeld(path, linkFree);
        if (!next) return nullptr;
        if (held.size() == MAX_HELD) {
            previous = std::move(held.front());
            held.erase(held.begin());
        }
        held.push_back(next);
    }
    // The last reference to the directory left syncs it; the slow part is
    // outside the lock.
    return next;
}

std::uint64_t mixed(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// Letters for a temporary's name: a key taken from the kernel once a run,
// mixed with a count, so a run over many files makes no call for each name.
// Should the kernel give no key, the clock and the process make one; the
// exclusive create keeps the names safe either way.
std::uint64_t nameBits() {
    static const std::uint64_t key = [] {
        std::uint64_t bits = 0;
        if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            bits = (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) ^
                   (static_cast<std::uint64_t>(getpid()) << 40);
        }
        return bits;
    }();
    static std::atomic<std::uint64_t> count{0};
    return mixed(key + mixed(count.fetch_add(1) + 1));
}

// Creates a file no one else has under a fresh name in the directory: the
// name is new, and nothing that stands there already is opened or followed.
// Its path is known to the signal handlers before the file is made, so that
// no signal can leave it behind; `path` must stay put until `slot` is freed.
int createExclusive(int directory, const std::string& directoryPath, mode_t mode, std::string& name, std::string& path,
                    int& slot) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        std::uint64_t bits = nameBits();
        name = REPLACEMENT_PREFIX;
        for (std::size_t i = 0; i < RANDOM_LETTERS; ++i, bits /= sizeof LETTERS - 1)
            name += LETTERS[bits % (sizeof LETTERS - 1)];
        name += REPLACEMENT_SUFFIX;
        path = joinPath(directoryPath, name);
        slot = registerTemporary(path.c_str());
        const int fd =
            openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        unregisterTemporary(slot);
        slot = -1;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Moves `from` to `to` in one directory only when nothing has that name yet.
bool renameWithoutReplacing(int directory, const char* from, const char* to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, directory, from, directory, to, RENAME_NO_REPLACE) == 0) return true;
    if (errno != ENOSYS && errno != EINVAL) return false;
#endif
    // Where the kernel or file system lacks it: a link fails when the name exists.
    if (linkat(directory, from, directory, to, 0) != 0) return false;
    unlinkat(directory, from, 0);
    return true;
}

// A device or a pipe: the bytes go straight there.
class DirectReplacement final : public Replacement {
public:
    explicit DirectReplacement(int fd) : file_(fd) {}
    File& file() override { return file_; }
    bool commit() override { return file_.close(); }

private:
    FdFile file_;
};

// The new file, and what must stand under the target's name when it takes
// its place: the file it was made for, unchanged, or (`expected` empty)
// nothing at all.
class FileReplacement final : public Replacement {
public:
    FileReplacement(std::shared_ptr<HeldDirectory> directory, std::string target, std::optional<FileState> expected,
                    bool syncLater)
        : directory_(std::move(directory)), target_(std::move(target)), expected_(expected), syncLater_(syncLater) {}
    ~FileReplacement() override {
        if (!committed_) discard();
    }
    // Makes the new file; its descriptor, or -1.
    int create(mode_t mode) {
        const int fd = createExclusive(directory_->fd(), directory_->path(), mode, temporary_, temporaryPath_, slot_);
        if (fd >= 0) file_.emplace(fd).madeByThisRun();
        return fd;
    }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    File& file() override { return *file_; }
    bool sync() override { return !durable_ || file_->sync(); }
    bool targetChanged() const override { return changed_; }
    std::optional<FileId> madeFile() const override { return made_; }
    bool checksOpened() const override { return checksOpened_; }
    bool intoNewFile() const override { return true; }
    void madeForOpened() { checksOpened_ = expected_.has_value(); }
    void knowFile(const FileId& made) { made_ = made; }
    // A new name takes no file's place: nothing is lost if it never reaches the disk.
    void makeNew() { durable_ = false; }

    bool commit() override {
        // The new bytes are on disk before any name leads to them, so a power
        // cut leaves the old text or the new one, never an empty file.
        if ((file_->isOpen() && !sync()) || !file_->close()) {
            discard();
            return false;
        }
        if (!targetAsExpected()) {
            changed_ = true;
            discard();
            return false;
        }
        // Owed before the rename, so a signal right after it still pays it.
        if (durable_) directory_->renamed();
        const int directory = directory_->fd();
        const bool moved = expected_ ? renameat(directory, temporary_.c_str(), directory, target_.c_str()) == 0
                                     : renameWithoutReplacing(directory, temporary_.c_str(), target_.c_str());
        if (!moved) {
            changed_ = !expected_ && errno == EEXIST;
            discard();
            return false;
        }
        committed_ = true;
        unregisterTemporary(slot_);
        // The rename itself on disk: at once, or for a file converted in
        // place, with the others renamed into the same directory.
        if (durable_ && !syncLater_) directory_->sync();
        return true;
    }

private:
    // The last look before the rename: nothing else may have taken the name,
    // and the file there must be the one this run read or was told of.
    bool targetAsExpected() const {
        struct stat st;
        if (fstatat(directory_->fd(), target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return !expected_ && errno == ENOENT;
        return expected_ && S_ISREG(st.st_mode) && stateOf(st) == *expected_;
    }

    void discard() {
        if (!file_ || discarded_) return;
        discarded_ = true;
        file_->close();
        unlinkat(directory_->fd(), temporary_.c_str(), 0);
        unregisterTemporary(slot_);
        slot_ = -1;
    }

    std::shared_ptr<HeldDirectory> directory_;
    std::optional<FdFile> file_;  // once made
    std::string temporary_;       // within the directory
    std::string temporaryPath_;
    std::string target_;  // within the directory
    std::optional<FileState> expected_;
    bool syncLater_;
    bool durable_ = true;
    std::optional<FileId> made_;  // the new file, as the kernel made it
    int slot_ = -1;
    bool committed_ = false;
    bool discarded_ = false;
    bool changed_ = false;
    bool checksOpened_ = false;
};

// A file replaced in place goes through the directory held for the set;
// a new file, whose directory no check of a target vouches for, through the
// directory as it stands now.
std::unique_ptr<FileReplacement> replacementIn(const std::string& target, mode_t mode,
                                               const std::optional<FileState>& expected, int& fd, bool syncLater,
                                               std::shared_ptr<HeldDirectory> directory = nullptr) {
    const std::string directoryPath = directoryOf(target);
    if (!directory) directory = syncLater && expected ? holdDirectory(directoryPath, false) : openHeld(directoryPath);
    if (!directory) return nullptr;
    auto replacement = std::make_unique<FileReplacement>(std::move(directory), lastPartOf(target), expected, syncLater);
    fd = replacement->create(mode);
    if (fd < 0) return nullptr;
    return replacement;
}

}  // namespace

void syncHeldDirectory() {
    std::vector<std::shared_ptr<HeldDirectory>> directories;
    {
        const std::lock_guard lock(heldMutex);
        directories = held;
    }
    for (const auto& directory : directories) directory->sync();
}

void releaseHeldDirectory(bool programEnds) {
    std::vector<std::shared_ptr<HeldDirectory>> directories;
    {
        const std::lock_guard lock(heldMutex);
        directories.swap(held);
    }
    if (programEnds) {
        for (const auto& directory : directories) directory->leaveOpen();
    }
}

bool isReplacementName(std::string_view name) {
    return name.size() == REPLACEMENT_PREFIX.size() + RANDOM_LETTERS + REPLACEMENT_SUFFIX.size() &&
           name.starts_with(REPLACEMENT_PREFIX) && name.ends_with(REPLACEMENT_SUFFIX);
}

std::unique_ptr<Replacement> makeReplacement(const std::string& path, bool exists,
                                             const std::optional<FileState>& opened,
                                             const std::optional<struct stat>& looked) {
    std::optional<struct stat> linkFree;
    // A regular file replaced in place, in a directory reached without a
    // link: neither it nor the way to it is a link, so none is refused.
    std::shared_ptr<HeldDirectory> directory;
    if (exists && opened && looked && S_ISREG(looked->st_mode)) {
        directory = holdDirectory(directoryOf(path), true);
        if (directory) linkFree = looked;
    }
    if (!directory && crossesRefusedLink(path, &linkFree, looked)) return nullptr;
    int fd = -1;
    if (!exists) {
        // The file that was read has gone from its name meanwhile.
        if (opened) return nullptr;
        // A new file: made as a plain create would make it, under the umask.
        auto replacement = replacementIn(path, 0666, std::nullopt, fd, false);
        if (replacement) replacement->makeNew();
        return replacement;
    }
    struct stat st;
    if (linkFree) {
        st = *linkFree;
    } else if (stat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        if (opened) return nullptr;
        const int device = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (device < 0) return nullptr;
        return std::make_unique<DirectReplacement>(device);
    }
    // Read-only holds for root too, as on DOS; and no user replaces a file
    // that is not theirs to write.
    if ((st.st_mode & 0222) == 0) return nullptr;
    if (directory ? faccessat(directory->fd(), lastPartOf(path).c_str(), W_OK, 0) != 0
                  : access(path.c_str(), W_OK) != 0)
        return nullptr;
    // Through a symbolic link the file it leads to is replaced, and the link
    // stays; the new file is made beside that file, on its file system.
    // A path that the walk above found free of links is its own real path.
    const std::string target = linkFree ? path : realPath(path);
    struct stat resolved = st;
    if (target.empty() || (!linkFree && lstat(target.c_str(), &resolved) != 0)) return nullptr;
    const FileState now = stateOf(st);
    // The place found must be the file looked at, and that the file that was
    // opened: another file put under the name since is not replaced.
    if (resolved.st_dev != st.st_dev || resolved.st_ino != st.st_ino) return nullptr;
    if (opened && (now.device != opened->device || now.number != opened->number)) return nullptr;
    // A file of this user and group, in a directory of that group, gets
    // them whichever rule the file system gives new files their group by:
    // then it is made with the target's permissions at once, and its
    // audience is the target's from the start. Any other is private until
    // its owner and group are the target's.
    const bool ownAndGroup = directory && st.st_uid == static_cast<uid_t>(getauxval(AT_EUID)) &&
                             st.st_gid == static_cast<gid_t>(getauxval(AT_EGID)) && directory->group() == st.st_gid;
    const mode_t mode = ownAndGroup ? (st.st_mode & 0777) : 0600;
    // Only a file converted in place has its directory synced with the
    // others of its set; any other replacement syncs it at once.
    auto replacement =
        replacementIn(target, mode, opened ? *opened : now, fd, opened.has_value(), std::move(directory));
    if (!replacement) return nullptr;
    if (opened) replacement->madeForOpened();
    // The target's owner and group first (changing them clears set-id bits),
    // where the new file has not got them already; then its mode. The open
    // descriptor writes whatever the mode says.
    struct stat made;
    const bool madeKnown = fstat(fd, &made) == 0;
    if (madeKnown)
        replacement->knowFile(FileId{static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino)});
    if (!madeKnown || made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not every user may give a file away; the group alone may still be kept.
            [[maybe_unused]] const int groupKept = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
    }
    // The umask may have taken bits off, and set-id bits are never made.
    if ((!madeKnown || (made.st_mode & 07777) != (st.st_mode & 07777)) && fchmod(fd, st.st_mode & 07777) != 0)
        return nullptr;
    return replacement;
}

std::unique_ptr<Replacement> makeReplacementLike(const std::string& path, const struct stat* model) {
    // What stands under the name now is what the rename may replace, and
    // only that: never a link, and nothing put there meanwhile.
    struct stat st;
    std::optional<FileState> expected;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return nullptr;
        expected = stateOf(st);
    } else if (errno != ENOENT) {
        return nullptr;
    }
    int fd = -1;
    auto replacement = replacementIn(path, 0600, expected, fd, false);
    if (!replacement) return nullptr;
    if (!model) return replacement;
    if (fchown(fd, model->st_uid, model->st_gid) != 0) {
        [[maybe_unused]] const int groupKept = fchown(fd, static_cast<uid_t>(-1), model->st_gid);
    }
    if (fchmod(fd, model->st_mode & 07777) != 0) return nullptr;
    return replacement;
}

}  // namespace host::posix
