/*
 * Starts a program in a forked child, gathers what it writes through pipes and turns its wait
 * status into a result. The constructor sets up descriptors, limits and user in the child before
 * execInChild replaces it; wait() then drains the pipes until they close or time runs out and
 * reaps the child, and runProcess does both in one call. The rest finds out whether programs can
 * run as the user nobody, and where, and puts copies of them there.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace kt {

namespace {

// Another user for a run: that user and the user's own group, looked up
// before the fork.
struct RunAs {
    uid_t user;
    gid_t group;
};

// A user without a passwd entry gets the group with its own number, so uid 12345 runs with gid
// 12345.
std::optional<RunAs> runAs(std::optional<uid_t> user) {
    if (!user) return std::nullopt;
    const passwd* entry = getpwuid(*user);
    return RunAs{*user, entry ? entry->pw_gid : static_cast<gid_t>(*user)};
}

// In a forked child, when root: becomes that user with only that group (root's
// own groups would let the user into root's files), and leaves the tester's
// temporary directory, which may be closed to the user, for the user's own;
// exits with 126 when it cannot.
void becomeInChild(const std::optional<RunAs>& as) {
    if (!as) return;
    // The order matters: setuid comes last because giving up root first would make setgroups and
    // setgid fail. A tester who is not root skips all three and stays the same user.
    if (geteuid() == 0 && (setgroups(1, &as->group) != 0 || setgid(as->group) != 0 || setuid(as->user) != 0))
        _exit(126);
    unsetenv("TMPDIR");
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options) {
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    if (options.errorsApart && pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    if (options.pipeCapacity > 0) fcntl(outPipe[1], F_SETPIPE_SZ, options.pipeCapacity);
    const std::optional<RunAs> as = runAs(options.user);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(inPipe[0], 0);
        if (!options.outputFile.empty()) {
            // Opened before becomeInChild, so the file is made with the tester's rights, not the
            // other user's. O_APPEND keeps writes through descriptors 1 and 2 at the end of the
            // file.
            const int fd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        } else {
            dup2(outPipe[1], 1);
            dup2(options.errorsApart ? errPipe[1] : outPipe[1], 2);
        }
        // The child must drop its copy of inPipe[1], or its own standard input would never reach
        // an end. The errPipe entries stay -1 without errorsApart, hence the test.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0) close(fd);
        if (options.closeInput) close(0);
        if (options.closeOutput) {
            close(1);
            close(2);
        }
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit) {
            const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        // An ignored signal stays ignored across exec, and execInChild does not reset SIGXFSZ.
        if (options.ignoreFileSizeSignal) ::signal(SIGXFSZ, SIG_IGN);
        becomeInChild(as);
        execInChild(program, args, options.workDir, options.env);
    }
    close(inPipe[0]);
    // While the parent held this writing end, outPipe[0] would never report its end and wait()
    // would run into its deadline.
    close(outPipe[1]);
    outputFd_ = outPipe[0];
    if (options.errorsApart) {
        close(errPipe[1]);
        errorFd_ = errPipe[0];
    }
    // The input is small; the pipe takes it whole. A program that ends
    // without reading it must not end the test by SIGPIPE (the programs get
    // the signal's default back in execInChild).
    ::signal(SIGPIPE, SIG_IGN);
    if (!options.input.empty() && write(inPipe[1], options.input.data(), options.input.size()) < 0) {
        // The program is gone already; its status tells.
    }
    close(inPipe[1]);
}

Process::~Process() {
    // A child not yet waited for is killed, so that waitpid returns soon, and collected, so that
    // no zombie stays.
    if (!waited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outputFd_ >= 0) close(outputFd_);
    if (errorFd_ >= 0) close(errorFd_);
}

void Process::signal(int number) const {
    kill(pid_, number);
}

void Process::closeOutput() {
    if (outputFd_ >= 0) close(outputFd_);
    outputFd_ = -1;
}

// Reads both pipes in one loop, so that a program filling one of them is not stuck while the other
// is being read. After a timeout the status shows SIGKILL, unless the program had ended by then.
int Process::wait(int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (outputFd_ >= 0 || errorFd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid_, SIGKILL);
            break;
        }
        // poll skips a negative descriptor and leaves its revents at 0, so a stream already closed
        // needs no special case.
        pollfd requests[2] = {{outputFd_, POLLIN, 0}, {errorFd_, POLLIN, 0}};
        // With 60000 ms left this waits up to 1000 ms, with 250 ms left up to 250. Nothing ready
        // or an interrupted call goes back to the deadline check.
        if (poll(requests, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!(requests[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int& fd = i == 0 ? outputFd_ : errorFd_;
            char buffer[65536];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd);
                fd = -1;
                continue;
            }
            (i == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
}

bool ProcessResult::exited() const {
    return WIFEXITED(status);
}

int ProcessResult::exitCode() const {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ProcessResult::signal() const {
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options, int timeoutSeconds) {
    Process process(program, args, options);
    ProcessResult result;
    result.status = process.wait(timeoutSeconds);
    result.output = process.output();
    result.errors = process.errors();
    return result;
}

std::optional<uid_t> nobody() {
    if (const passwd* user = getpwnam("nobody")) return user->pw_uid;
    return std::nullopt;
}

namespace {

// Every folder from the root down to `path` lets everyone pass, and its file
// system lets programs run.
bool everyoneMayRunFrom(const std::filesystem::path& path) {
    struct statvfs system;
    if (statvfs(path.c_str(), &system) != 0 || (system.f_flag & ST_NOEXEC)) return false;
    // The parent of the root is the root itself, which ends the walk: /var/tmp checks /var/tmp,
    // /var and /.
    for (std::filesystem::path folder = path;; folder = folder.parent_path()) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH)) return false;
        if (folder == folder.parent_path()) return true;
    }
}

}  // namespace

std::string sharedTemporaryDirectory() {
    std::error_code ec;
    std::vector<std::filesystem::path> candidates{std::filesystem::temp_directory_path(ec), "/tmp", "/var/tmp"};
    for (const std::filesystem::path& candidate : candidates) {
        // Resolves symbolic links, so the walk up checks the folders really passed through. A
        // candidate that does not exist sets ec and is skipped.
        const std::filesystem::path folder = std::filesystem::canonical(candidate, ec);
        if (!ec && everyoneMayRunFrom(folder)) return folder.string();
    }
    return {};
}

std::optional<std::string> otherUserUnavailable() {
    if (underWine()) return "Wine runs the programs only as the owner of its prefix";
    if (geteuid() != 0) return "only root can run a program as another user";
    const passwd* entry = getpwnam("nobody");
    if (!entry) return "there is no user nobody";
    // A container may hold no such user in its user namespace.
    const std::optional<RunAs> as = runAs(entry->pw_uid);
    const pid_t probe = fork();
    if (probe == 0) {
        becomeInChild(as);
        _exit(0);
    }
    int status = 0;
    if (probe < 0 || waitpid(probe, &status, 0) != probe || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "root cannot become the user nobody here";
    if (sharedTemporaryDirectory().empty()) return "no temporary folder here lets every user pass and run programs";
    return std::nullopt;
}

ProgramsForOtherUser::ProgramsForOtherUser(const std::vector<std::string>& names)
    : dir_([] {
          const std::string shared = sharedTemporaryDirectory();
          if (shared.empty()) throw std::runtime_error("no folder that every user can reach");
          return shared;
      }()) {
    namespace fs = std::filesystem;
    // mkdtemp gives the folder mode 0700, which would keep the other user out.
    fs::permissions(dir_.path(), fs::perms(0755));
    std::vector<std::string> wanted = names;
    // The installer hooks in the converter that stands beside it.
    for (const std::string& name : names)
        if (name == "ugradik") wanted.push_back("kodaris");
    for (const std::string& name : wanted) {
        // Asking for ugradik and kodaris puts kodaris in wanted twice; copy_file would throw on
        // the second.
        if (fs::exists(path(name))) continue;
        fs::copy_file(programPath(name), path(name));
        fs::permissions(path(name), fs::perms(0755));
    }
}

void ProgramsForOtherUser::addBeside(const std::string& name, const std::string& bytes) const {
    dir_.write(name, bytes);
    std::filesystem::permissions(dir_.file(name), std::filesystem::perms(0644));
}

}  // namespace kt
