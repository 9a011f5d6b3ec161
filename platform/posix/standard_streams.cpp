#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/fd_file.h"

namespace host::posix {

namespace {

constexpr std::size_t KEPT_IN_MEMORY = 16384;

// An unnamed file in the temporary directory: it goes with the program,
// however the program ends.
int unnamedTemporary() {
    const char* directory = std::getenv("TMPDIR");
    const std::string place = directory && *directory ? directory : "/tmp";
#ifdef O_TMPFILE
    const int fd = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = place + "/.kodaris-input-XXXXXX";
    const int made = mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) unlink(name.c_str());
    return made;
}

class StandardInput final : public File {
public:
    StandardInput() {
        struct stat st;
        if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
            // A regular file on standard input: its own offset goes back.
            start_ = lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (start_ >= 0) length_ = st.st_size - start_;
        }
    }
    ~StandardInput() override {
        if (spill_ >= 0) ::close(spill_);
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
        if (length_ >= 0) return lseek(STDIN_FILENO, start_, SEEK_SET) == start_;
        // Once only, and only with everything read so far kept.
        if (replaying_ || !keeping_) return false;
        replaying_ = true;
        keeping_ = false;
        return spill_ < 0 || lseek(spill_, 0, SEEK_SET) == 0;
    }
    long long length() override { return length_; }
    bool close() override { return live_.close(); }

private:
    bool keep(const char* bytes, std::size_t count) {
        const std::size_t inMemory = std::min(count, KEPT_IN_MEMORY - std::min(memory_.size(), KEPT_IN_MEMORY));
        memory_.append(bytes, inMemory);
        if (inMemory == count) return true;
        if (spill_ < 0) spill_ = unnamedTemporary();
        if (spill_ < 0) return false;
        FdFile spill = FdFile::borrowed(spill_);
        return writeAll(spill, std::string_view(bytes + inMemory, count - inMemory));
    }

    long replay(char* bytes, std::size_t size) {
        if (memoryAt_ < memory_.size()) {
            const std::size_t give = std::min(size, memory_.size() - memoryAt_);
            std::memcpy(bytes, memory_.data() + memoryAt_, give);
            memoryAt_ += give;
            return static_cast<long>(give);
        }
        if (spill_ >= 0) {
            FdFile spill = FdFile::borrowed(spill_);
            const long got = spill.read(bytes, size);
            if (got != 0) return got;
            ::close(spill_);
            spill_ = -1;
        }
        return live_.read(bytes, size);
    }

    FdFile live_ = FdFile::borrowed(STDIN_FILENO);
    off_t start_ = 0;
    long long length_ = -1;
    bool keeping_ = true;
    bool replaying_ = false;
    std::string memory_;
    std::size_t memoryAt_ = 0;
    int spill_ = -1;
};

class StandardOutput final : public Replacement {
public:
    File& file() override { return file_; }
    bool commit() override { return file_.close(); }

private:
    FdFile file_ = FdFile::borrowed(STDOUT_FILENO);
};

}  // namespace

std::unique_ptr<File> openStandardInput() {
    return std::make_unique<StandardInput>();
}

std::unique_ptr<Replacement> standardOutput() {
    return std::make_unique<StandardOutput>();
}

}  // namespace host::posix
