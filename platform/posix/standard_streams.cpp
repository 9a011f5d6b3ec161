/*
 * Lets a conversion use the process's standard input and output as files. Input takes one of two
 * paths, fixed at construction: a seekable regular file is read and rewound on the descriptor
 * itself, anything else goes through the replay buffer, which is handed spillFile for temporary
 * storage. Output goes straight to its descriptor, so commit has nothing to rename.
 */
#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/posix/fd_file.h"
#include "platform/replayable_input.h"

namespace host::posix {

namespace {

// An unnamed file in the temporary directory: it goes with the program,
// however the program ends.
int unnamedTemporary() {
    const char* directory = std::getenv("TMPDIR");
    const std::string place = directory && *directory ? directory : "/tmp";
#ifdef O_TMPFILE
    const int fd = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // Reached too when the directory's file system refuses O_TMPFILE. mkostemp writes the chosen
    // name into this string, so the unlink below removes the right entry while the descriptor
    // stays usable.
    std::string name = place + "/.kodaris-input-XXXXXX";
    const int made = mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) unlink(name.c_str());
    return made;
}

std::unique_ptr<File> spillFile() {
    const int fd = unnamedTemporary();
    if (fd < 0) return nullptr;
    return std::make_unique<FdFile>(fd);
}

class StandardInput final : public File {
public:
    StandardInput() {
        struct stat st;
        if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
            // A regular file on standard input: its own offset goes back.
            start_ = lseek(STDIN_FILENO, 0, SEEK_CUR);
            // Counts only what is left to read: a 100-byte file already at offset 30 gives 70. If
            // lseek fails, the length stays -1 and input is replayed.
            if (start_ >= 0) length_ = st.st_size - start_;
        }
    }

    long read(void* buffer, std::size_t size) override {
        return length_ >= 0 ? live_.read(buffer, size) : replayable_.read(buffer, size);
    }
    long write(const void*, std::size_t) override { return -1; }
    bool seekToStart() override {
        if (length_ >= 0) return lseek(STDIN_FILENO, start_, SEEK_SET) == start_;
        return replayable_.seekToStart();
    }
    long long length() override { return length_; }
    bool close() override { return live_.close(); }
    // Nothing is written to standard input.
    bool sync() override { return true; }

private:
    // Must stay declared before replayable_, whose initializer uses it.
    FdFile live_ = FdFile::borrowed(STDIN_FILENO);
    ReplayableInput replayable_{live_, spillFile};
    off_t start_ = 0;
    long long length_ = -1;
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
