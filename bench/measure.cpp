// Runs one command and reports what it cost, so the benchmark needs no GNU
// time: wall time from before the fork to after the wait, user plus system CPU
// time and the peak resident set of the command (with the children it waited
// for), from wait4(2).
//
//   measure [-i INPUT] [-o OUTPUT] [-e ERRORS] [-t SECONDS] [--] COMMAND [ARGUMENT...]
//
// -i, -o and -e put files on the command's standard input, output and error;
// -t stops the command (SIGKILL) once it has run that long.
//
// Prints one line, "WALL_US CPU_US PEAK_RSS_KIB STATUS", and exits with
// STATUS: the command's exit code, 128 + the signal that ended it, 124 when it
// was stopped by -t, or 127 when it could not be started.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t timedOut = 0;

void onAlarm(int) {
    timedOut = 1;
}

std::int64_t microseconds(const timeval& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_usec;
}

std::int64_t nowMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// In the child: puts `path` on descriptor `fd`, or ends the child.
void redirect(const char* path, int fd, int flags) {
    if (!path) return;
    const int opened = open(path, flags, 0644);
    if (opened < 0 || dup2(opened, fd) < 0) {
        std::fprintf(stderr, "measure: %s: %s\n", path, std::strerror(errno));
        _exit(127);
    }
    close(opened);
}

int usage() {
    std::fprintf(stderr, "usage: measure [-i INPUT] [-o OUTPUT] [-e ERRORS] [-t SECONDS] [--] COMMAND [ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* errors = nullptr;
    unsigned limit = 0;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        const char* option = argv[first];
        if (std::strcmp(option, "--") == 0) {
            ++first;
            break;
        }
        if (first + 1 >= argc || option[1] == '\0' || option[2] != '\0') return usage();
        switch (option[1]) {
            case 'i':
                input = argv[first + 1];
                break;
            case 'o':
                output = argv[first + 1];
                break;
            case 'e':
                errors = argv[first + 1];
                break;
            case 't': {
                char* end = nullptr;
                const unsigned long seconds = std::strtoul(argv[first + 1], &end, 10);
                if (end == argv[first + 1] || *end != '\0' || seconds == 0 || seconds > 86400) return usage();
                limit = static_cast<unsigned>(seconds);
                break;
            }
            default:
                return usage();
        }
        first += 2;
    }
    if (first >= argc) return usage();

    if (limit > 0) {
        // No SA_RESTART: the alarm must interrupt wait4.
        struct sigaction action {};
        action.sa_handler = onAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
    }
    std::fflush(stdout);
    const std::int64_t start = nowMicroseconds();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "measure: fork: %s\n", std::strerror(errno));
        return 127;
    }
    if (child == 0) {
        redirect(input, STDIN_FILENO, O_RDONLY);
        redirect(output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(errors, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "measure: %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }

    if (limit > 0) alarm(limit);
    int status = 0;
    rusage usage{};
    pid_t waited;
    bool stopped = false;
    do {
        waited = wait4(child, &status, 0, &usage);
        if (waited < 0 && errno == EINTR && timedOut && !stopped) {
            kill(child, SIGKILL);
            stopped = true;
        }
    } while (waited < 0 && errno == EINTR);
    const std::int64_t wall = nowMicroseconds() - start;
    if (waited < 0) {
        std::fprintf(stderr, "measure: wait4: %s\n", std::strerror(errno));
        return 127;
    }

    int code = 127;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) code = 128 + WTERMSIG(status);
    if (stopped) code = 124;
    const std::int64_t cpu = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
    // ru_maxrss is in KiB on Linux.
    std::printf("%lld %lld %ld %d\n", static_cast<long long>(wall), static_cast<long long>(cpu), usage.ru_maxrss, code);
    return code;
}
