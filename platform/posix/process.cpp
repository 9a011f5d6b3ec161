#include "platform/posix/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace host::posix {

namespace {

// Everything here is read by signal handlers, so it is plain data that
// async-signal-safe calls can use.
termios savedSettings;
volatile sig_atomic_t terminalFd = -1;

// A conversion has one temporary file in flight, a run of many jobs a few for
// each worker; some slots spare.
constexpr int TEMPORARY_SLOTS = 256;
std::atomic<const char*> temporaries[TEMPORARY_SLOTS];

// Directories renamed into and not yet synced, as their descriptor plus one
// (0: a free slot): the few a set holds at once, and some spare.
constexpr int DIRECTORY_SLOTS = 136;
std::atomic<int> unsyncedDirectories[DIRECTORY_SLOTS];

std::atomic<bool> installed{false};

volatile sig_atomic_t heldTextFd = -1;
std::atomic<const char*> heldText{nullptr};
std::atomic<const std::atomic<std::size_t>*> heldTextLength{nullptr};

// The signals caught, and those that came while their handlers were being
// set, when it was not yet known whether they had been ignored before.
constexpr int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
volatile sig_atomic_t installing = 0;
volatile sig_atomic_t cameWhileInstalling[std::size(CAUGHT)];

void restoreTerminal() {
    const int fd = terminalFd;
    if (fd >= 0) tcsetattr(fd, TCSANOW, &savedSettings);
}

void removeTemporaries() {
    for (std::atomic<const char*>& slot : temporaries) {
        if (const char* path = slot.exchange(nullptr)) unlink(path);
    }
}

void syncDirectories() {
    for (std::atomic<int>& slot : unsyncedDirectories) {
        if (const int stored = slot.exchange(0); stored > 0) fsync(stored - 1);
    }
}

// What the screen said into a file before the signal is there, as it would
// have been at the end.
void writeHeldText() {
    const char* text = heldText.load();
    const std::atomic<std::size_t>* length = heldTextLength.load();
    if (!text || !length) return;
    if (const std::size_t n = length->load(); n > 0) {
        [[maybe_unused]] const ssize_t written = write(heldTextFd, text, n);
    }
}

void cleanUpAndReraise(int signal) {
    if (installing) {
        for (std::size_t i = 0; i < std::size(CAUGHT); ++i) {
            if (CAUGHT[i] == signal) cameWhileInstalling[i] = 1;
        }
        // SA_RESETHAND took the handler off: it goes back on, and the signal
        // is dealt with once the old disposition is known.
        struct sigaction again {};
        again.sa_handler = cleanUpAndReraise;
        sigfillset(&again.sa_mask);
        again.sa_flags = SA_RESETHAND;
        sigaction(signal, &again, nullptr);
        return;
    }
    removeTemporaries();
    // What was renamed before the signal goes on disk as if the run had ended.
    syncDirectories();
    restoreTerminal();
    writeHeldText();
    // SA_RESETHAND put back the default action: the signal ends the program
    // as soon as this handler returns and the signal is unblocked.
    raise(signal);
}

}  // namespace

void openClosedStandardStreams() {
    // One look at all three: a closed descriptor answers POLLNVAL at once.
    pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const bool polled = poll(streams, 3, 0) >= 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (polled ? (streams[fd].revents & POLLNVAL) == 0 : fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

void installInterruptCleanup() {
    if (installed.exchange(true)) return;
    std::atexit(restoreTerminal);
    // The write then fails with EFBIG, and the run ends as on a full disk,
    // with its message and the file to be replaced left as it was.
    signal(SIGXFSZ, SIG_IGN);
    // Each handler is set and the old one read in one call; one that was
    // not the default (an ignored SIGHUP under nohup) is put back. A signal
    // that comes meanwhile is only noted, and afterwards ends the program
    // as it would have, or stays ignored: none ever meets the handler it
    // should not.
    installing = 1;
    struct sigaction action {};
    action.sa_handler = cleanUpAndReraise;
    // No second signal interrupts the clean-up.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    bool caught[std::size(CAUGHT)] = {};
    for (std::size_t i = 0; i < std::size(CAUGHT); ++i) {
        struct sigaction old {};
        if (sigaction(CAUGHT[i], &action, &old) != 0) continue;
        caught[i] = old.sa_handler == SIG_DFL;
        if (!caught[i]) sigaction(CAUGHT[i], &old, nullptr);
    }
    installing = 0;
    for (std::size_t i = 0; i < std::size(CAUGHT); ++i) {
        if (cameWhileInstalling[i] && caught[i]) raise(CAUGHT[i]);
        cameWhileInstalling[i] = 0;
    }
}

void rememberTerminal(int fd, const termios& settings) {
    terminalFd = -1;
    savedSettings = settings;
    terminalFd = fd;
}

void forgetTerminal() {
    terminalFd = -1;
}

void rememberHeldText(int fd, const char* text, const std::atomic<std::size_t>* length) {
    heldText.store(nullptr);
    heldTextLength.store(nullptr);
    if (!text || !length) return;
    heldTextFd = fd;
    heldTextLength.store(length);
    heldText.store(text);
}

int registerTemporary(const char* path) {
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        const char* empty = nullptr;
        if (temporaries[i].compare_exchange_strong(empty, path)) return i;
    }
    return -1;
}

void unregisterTemporary(int slot) {
    if (slot >= 0 && slot < TEMPORARY_SLOTS) temporaries[slot].store(nullptr);
}

int registerUnsyncedDirectory(int fd) {
    for (int i = 0; i < DIRECTORY_SLOTS; ++i) {
        int empty = 0;
        if (unsyncedDirectories[i].compare_exchange_strong(empty, fd + 1)) return i;
    }
    return -1;
}

void unregisterUnsyncedDirectory(int slot) {
    if (slot >= 0 && slot < DIRECTORY_SLOTS) unsyncedDirectories[slot].store(0);
}

}  // namespace host::posix

#ifdef __GLIBC__
// A statically linked C library looks up the program's own folder at start,
// for the "$ORIGIN" of libraries it might load later; these programs load
// none, and look their own place up only where they need it. Weak, so that
// the library's own one wins should anything else bring it in.
extern "C" __attribute__((weak)) const char* _dl_get_origin() {
    return reinterpret_cast<const char*>(-1);
}
#endif
