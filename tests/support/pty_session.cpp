/*
 * Forks a program onto a new pseudo-terminal and talks to it through the master side. readSome is
 * the one place that takes output in, and the waiting methods call it between checks, so the
 * program is not held up by a full terminal while the test waits. mark_ separates output already
 * matched by readUntil from what is still to be searched. The exit code is kept once waitExit has
 * reaped the child, and from then on neither signal() nor the destructor sends anything to the
 * pid.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace kt {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0, because poll would take a negative timeout as no limit.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // The program keeps only descriptors 0, 1 and 2 of the terminal: dup2 does not copy the
    // close-on-exec flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (tcgetattr(slave_, &initial_) != 0) throw std::runtime_error("tcgetattr failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can take one, so setsid comes
        // before TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
        execInChild(program, args, options.workDir, options.env);
    }
    // The test keeps its own end of the terminal open, so that the settings
    // can be read after the program has gone.
}

PtySession::~PtySession() {
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("writing to the terminal failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtySession::readSome(int timeoutMs) {
    pollfd request{master_, POLLIN, 0};
    int ready = poll(&request, 1, timeoutMs);
    if (ready <= 0 || !(request.revents & POLLIN)) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> PtySession::readUntil(std::string_view text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Searching from mark_ again each time finds text split over two reads. With output "abc>
        // x", mark_ 0 and text "> ", found is 3, the piece is "abc> " and mark_ becomes 5.
        auto found = output_.find(text, mark_);
        if (found != std::string::npos) {
            std::string piece = output_.substr(mark_, found + text.size() - mark_);
            mark_ = found + text.size();
            return piece;
        }
        // Checked after the search, so text already read is found even with a time limit of 0.
        int left = millisecondsLeft(deadline);
        if (left == 0) return std::nullopt;
        readSome(std::min(left, 50));
    }
}

termios PtySession::settings() const {
    termios current{};
    if (tcgetattr(slave_, &current) != 0) throw std::runtime_error("tcgetattr failed");
    return current;
}

bool PtySession::waitForRawInput(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        termios current = settings();
        if (!(current.c_lflag & (ICANON | ECHO))) return true;
        if (millisecondsLeft(deadline) == 0) return false;
        readSome(5);
    }
}

void PtySession::signal(int signal) {
    if (pid_ > 0 && !exitCode_) kill(pid_, signal);
}

std::optional<int> PtySession::waitExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exitCode_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A program ended by SIGTERM (15) gives 143, one that returned 3 gives 3.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (millisecondsLeft(deadline) == 0) return std::nullopt;
        readSome(10);
    }
    // What the program wrote just before it ended may still be in the terminal; a timeout of 0
    // takes only what is there.
    while (readSome(0)) {
    }
    return exitCode_;
}

bool sameSettings(const termios& a, const termios& b) {
    // The line speeds are left out of the comparison.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace kt
