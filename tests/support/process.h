// The real programs started the way a careful tester starts them: with
// standard streams closed or sent into files, as another user, under a file
// size limit, in the background to be signalled, or many at once.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace kt {

struct ProcessOptions {
    std::string workDir;                                   // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::string input;                                     // on a pipe, then its end
    bool closeInput = false;                               // descriptor 0 closed instead
    bool closeOutput = false;                              // descriptors 1 and 2 closed
    std::string outputFile;                                // descriptors 1 and 2 appended to this file instead
    std::optional<uid_t> user;                             // run as this user (and only its group), when root
    std::optional<rlim_t> fileSizeLimit;                   // RLIMIT_FSIZE in bytes
    std::optional<rlim_t> addressSpaceLimit;               // RLIMIT_AS in bytes
    bool ignoreFileSizeSignal = false;                     // SIGXFSZ ignored: writes past the limit fail
    int pipeCapacity = 0;                                  // of the output pipe, when not 0
    bool errorsApart = false;                              // descriptor 2 on a pipe of its own
};

// A program running in the background, its output on a pipe the test reads
// when it wants to (a full pipe stops the program in its next write).
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Closes the test's end of the output pipe: the program's next write
    // gets SIGPIPE.
    void closeOutput();
    // Reads the output to its end and waits for the program; the wait status.
    int wait(int timeoutSeconds = 60);
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

private:
    pid_t pid_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
    std::string output_;
    std::string errors_;
    bool waited_ = false;
};

struct ProcessResult {
    int status = 0;  // as waitpid gives it
    std::string output;
    std::string errors;  // with errorsApart
    bool exited() const;
    int exitCode() const;  // -1 unless it exited
    int signal() const;    // 0 unless a signal ended it
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {}, int timeoutSeconds = 60);

// The uid of the user "nobody", when there is one.
std::optional<uid_t> nobody();

// Why a test cannot run programs as another user here (not root, no user
// nobody, no folder that user can reach, the programs under Wine), or
// nothing when it can: the test skips with this reason.
std::optional<std::string> otherUserUnavailable();

// A folder that every user can reach and run programs from: the system's
// temporary directory, else /tmp or /var/tmp, the first whose every folder
// from the root lets everyone pass and whose file system allows programs.
// Empty when there is none. A test's files that another user works on go in
// a TempDir made under it.
std::string sharedTemporaryDirectory();

// Copies of built programs where another user can run them: a fresh folder
// of mode 0755 under sharedTemporaryDirectory(), the programs 0755 in it,
// with what they look for beside themselves (kodaris beside ugradik), and
// removed with everything in it when the object goes. A build tree can sit
// in a folder no other user may enter (a home, a `mktemp -d`), so another
// user never runs the built programs where they are.
class ProgramsForOtherUser {
public:
    // NAMEs as programPath() takes them; throws std::runtime_error when no
    // folder can be made (otherUserUnavailable() says so beforehand).
    explicit ProgramsForOtherUser(const std::vector<std::string>& names);

    const std::string& directory() const { return dir_.path(); }
    // The copy of the program NAME.
    std::string path(const std::string& name) const { return dir_.file(programFileName(name)); }
    // A file beside the programs (a user table), readable by everyone.
    void addBeside(const std::string& name, const std::string& bytes) const;

private:
    TempDir dir_;
};

}  // namespace kt
