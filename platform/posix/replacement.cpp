#include "platform/posix/replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/posix/drives.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/process.h"

namespace host::posix {

namespace {

constexpr std::string_view REPLACEMENT_SUFFIX = ".tmp";
constexpr std::size_t RANDOM_LETTERS = 10;
constexpr int CREATE_TRIES = 64;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a file no one else has under a fresh name in `directory`: the
// name is new, and nothing that stands there already is opened or followed.
int createExclusive(const std::string& directory, mode_t mode, std::string& name) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        // One call for the name's letters, and no generator to seed: a run
        // over many files makes one name for each. Should the kernel give
        // none, the clock and the attempt still make the names differ; the
        // exclusive create keeps them safe either way.
        unsigned char bytes[RANDOM_LETTERS];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                                static_cast<std::uint64_t>(getpid()) << 20 ^ static_cast<std::uint64_t>(attempt);
            for (unsigned char& b : bytes) {
                mix = mix * 6364136223846793005u + 1442695040888963407u;
                b = static_cast<unsigned char>(mix >> 56);
            }
        }
        name = directory == "/" ? "/" : directory + "/";
        name += REPLACEMENT_PREFIX;
        for (const unsigned char b : bytes) name += LETTERS[b % (sizeof LETTERS - 1)];
        name += REPLACEMENT_SUFFIX;
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

class FileReplacement final : public Replacement {
public:
    FileReplacement(int fd, std::string temporary, std::string target)
        : file_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {
        slot_ = registerTemporary(temporary_.c_str());
    }
    ~FileReplacement() override {
        if (!committed_) discard();
    }
    File& file() override { return file_; }

    bool commit() override {
        if (!file_.close() || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            discard();
            return false;
        }
        committed_ = true;
        unregisterTemporary(slot_);
        return true;
    }

private:
    void discard() {
        file_.close();
        unlink(temporary_.c_str());
        unregisterTemporary(slot_);
        slot_ = -1;
    }

    FdFile file_;
    std::string temporary_;
    std::string target_;
    int slot_ = -1;
    bool committed_ = false;
};

}  // namespace

bool isReplacementName(std::string_view name) {
    return name.size() == REPLACEMENT_PREFIX.size() + RANDOM_LETTERS + REPLACEMENT_SUFFIX.size() &&
           name.starts_with(REPLACEMENT_PREFIX) && name.ends_with(REPLACEMENT_SUFFIX);
}

std::unique_ptr<Replacement> makeReplacement(const std::string& path, bool exists) {
    if (!exists) {
        // A new file: made as a plain create would make it, under the umask.
        std::string temporary;
        const int fd = createExclusive(directoryOf(path), 0666, temporary);
        if (fd < 0) return nullptr;
        return std::make_unique<FileReplacement>(fd, std::move(temporary), path);
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<DirectReplacement>(fd);
    }
    // Read-only holds for root too, as on DOS; and no user replaces a file
    // that is not theirs to write.
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return nullptr;
    // Through a symbolic link the file it leads to is replaced, and the link
    // stays; the new file is made beside that file, on its file system.
    const std::string target = realPath(path);
    if (target.empty()) return nullptr;
    std::string temporary;
    const int fd = createExclusive(directoryOf(target), 0600, temporary);
    if (fd < 0) return nullptr;
    auto replacement = std::make_unique<FileReplacement>(fd, std::move(temporary), target);
    // The target's owner and group first (changing them clears set-id bits),
    // then its mode; the open descriptor writes whatever the mode says.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not every user may give a file away; the group alone may still be kept.
        [[maybe_unused]] const int groupKept = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (fchmod(fd, st.st_mode & 07777) != 0) return nullptr;
    return replacement;
}

}  // namespace host::posix
