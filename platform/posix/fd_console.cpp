#include "platform/posix/fd_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/process.h"

namespace host::posix {

namespace {

constexpr int TIMED_OUT = -1;
constexpr int ENDED = -2;
constexpr int ESCAPE = 0x1B;
constexpr int BACKSPACE = 8;
constexpr int DELETE_CHAR = 0x7F;
constexpr int LINE_FEED = 0x0A;
constexpr int ENTER = 0x0D;
// A terminal sends the bytes of one key together; an ESC with nothing after
// it for this long is the ESC key itself.
constexpr int SEQUENCE_WAIT_MS = 60;
// Discarding stops after this much, so that an endless input cannot hold the
// program there.
constexpr std::size_t DISCARD_LIMIT = 65536;

struct ExtendedKey {
    int plain;
    int ctrl;
};
constexpr ExtendedKey UP{72, 141}, DOWN{80, 145}, RIGHT{77, 116}, LEFT{75, 115}, HOME{71, 119}, END{79, 117},
    INSERT{82, 146}, DEL{83, 147};

std::vector<int> numbers(const std::string& params) {
    std::vector<int> result;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') {
            result.push_back(any ? value : 1);
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9' && value < 1000) {
            value = value * 10 + (c - '0');
            any = true;
        }
    }
    if (any || !params.empty()) result.push_back(any ? value : 1);
    return result;
}

// The DOS scan code of a terminal key sequence (ESC [ or ESC O, then the
// parameters and the final byte), or -1 for a key DOS programs do not see.
int scanCode(int introducer, const std::string& params, int final) {
    std::vector<int> n = numbers(params);
    const ExtendedKey* key = nullptr;
    bool ctrl = false;
    int modifier = 1;
    switch (final) {
        case 'A':
            key = &UP;
            break;
        case 'B':
            key = &DOWN;
            break;
        case 'C':
            key = &RIGHT;
            break;
        case 'D':
            key = &LEFT;
            break;
        case 'H':
            key = &HOME;
            break;
        case 'F':
            key = &END;
            break;
        case 'a':
            key = &UP;
            ctrl = true;
            break;
        case 'b':
            key = &DOWN;
            ctrl = true;
            break;
        case 'c':
            key = &RIGHT;
            ctrl = true;
            break;
        case 'd':
            key = &LEFT;
            ctrl = true;
            break;
        case '~':
        case '^':
        case '$':
            switch (n.empty() ? 0 : n[0]) {
                case 1:
                case 7:
                    key = &HOME;
                    break;
                case 4:
                case 8:
                    key = &END;
                    break;
                case 2:
                    key = &INSERT;
                    break;
                case 3:
                    key = &DEL;
                    break;
                default:
                    return -1;
            }
            // rxvt marks Ctrl with '^' and Shift with '$'.
            ctrl = final == '^';
            if (n.size() > 1) modifier = n[1];
            break;
        default:
            return -1;
    }
    if (final >= 'a' && final <= 'd' && introducer != 'O') return -1;
    if (final >= 'A' && final <= 'Z' && !n.empty()) modifier = n.size() > 1 ? n[1] : n[0];
    if (modifier == 5) {
        ctrl = true;
    } else if (modifier != 1 && modifier != 2) {
        return -1;  // Alt and other combinations
    }
    return ctrl ? key->ctrl : key->plain;
}

}  // namespace

// Past this much, held output is written anyway.
constexpr std::size_t HELD_LIMIT = 16384;

FdConsole::FdConsole(int inFd, int outFd, int errFd)
    : inFd_(inFd), outFd_(outFd), errFd_(errFd), held_(std::make_unique<char[]>(HELD_LIMIT)) {}

bool FdConsole::known(std::atomic<int>& answer, int fd) {
    int now = answer.load(std::memory_order_relaxed);
    if (now < 0) {
        now = fd >= 0 && isatty(fd) == 1 ? 1 : 0;
        answer.store(now, std::memory_order_relaxed);
    }
    return now == 1;
}

FdConsole::Kind FdConsole::kindOf(std::atomic<int>& answer, int fd) const {
    int now = answer.load(std::memory_order_acquire);
    if (now != UNKNOWN) return static_cast<Kind>(now);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        now = fd >= 0 && isatty(fd) == 1 ? TERMINAL : OTHER;
#ifdef __linux__
        // The null device is character device 1:3 on every Linux.
    } else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) {
        now = NULL_DEVICE;
#endif
    } else if (S_ISCHR(st.st_mode)) {
        now = isatty(fd) == 1 ? TERMINAL : OTHER;
    } else if (S_ISREG(st.st_mode)) {
        if (&answer == &outputKind_) {
            outputDevice_.store(static_cast<std::uint64_t>(st.st_dev), std::memory_order_relaxed);
            outputNumber_.store(static_cast<std::uint64_t>(st.st_ino), std::memory_order_relaxed);
        }
        now = REGULAR;
    } else {
        now = OTHER;
    }
    answer.store(now, std::memory_order_release);
    return static_cast<Kind>(now);
}

bool FdConsole::inputEnded() {
    if (!ended_ && kindOf(inputKind_, inFd_) == NULL_DEVICE) ended_ = true;
    return ended_;
}

bool FdConsole::outputIsNot(std::uint64_t device, std::uint64_t number) const {
    switch (kindOf(outputKind_, outFd_)) {
        case REGULAR:
            return outputDevice_.load(std::memory_order_relaxed) != device ||
                   outputNumber_.load(std::memory_order_relaxed) != number;
        default:
            // A terminal, a pipe or a device is no regular file.
            return true;
    }
}

namespace {

std::atomic<FdConsole*> screen{nullptr};
// Held text is written at the next file read or write once it has waited
// this long, so a long conversion still shows its progress as it goes.
constexpr std::int64_t HELD_WAIT_NS = 50'000'000;

std::int64_t coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void writeAllTo(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

FdConsole::~FdConsole() {
    if (screen_) {
        screen.store(nullptr, std::memory_order_release);
        rememberHeldText(-1, nullptr, nullptr);
    }
    flush();
    endRawInput();
    // A terminal's prompt then starts on a line of its own; pipes and files
    // get exactly the bytes the program wrote.
    if (lastOutput_ != 0 && lastOutput_ != '\n' && outputTerminal()) writeAllTo(outFd_, "\n");
    if (lastError_ != 0 && lastError_ != '\n' && errorTerminal()) writeAllTo(errFd_, "\n");
}

// Keys without echo and without waiting for Enter. ISIG stays, so Ctrl-C still
// ends the program; Enter arrives as 13. The terminal stays so from one key
// read or test to the next, until the program writes again: a key typed
// between two reads is then neither echoed nor held back for a whole line.
void FdConsole::beginRawInput() {
    if (raw_ || !inputTerminal()) return;
    if (tcgetattr(inFd_, &savedSettings_) != 0) return;
    installInterruptCleanup();
    termios raw = savedSettings_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rememberTerminal(inFd_, savedSettings_);
    if (tcsetattr(inFd_, TCSANOW, &raw) == 0) {
        raw_ = true;
    } else {
        forgetTerminal();
    }
}

void FdConsole::endRawInput() {
    if (!raw_) return;
    tcsetattr(inFd_, TCSANOW, &savedSettings_);
    forgetTerminal();
    raw_ = false;
}

void flushScreen() {
    if (FdConsole* console = screen.load(std::memory_order_acquire)) console->flush();
}

void flushScreenBeforeOtherFile() {
    if (FdConsole* console = screen.load(std::memory_order_acquire)) console->flushIfWaited();
}

bool screenIsNot(std::uint64_t device, std::uint64_t number) {
    FdConsole* console = screen.load(std::memory_order_acquire);
    return console && console->outputIsNot(device, number);
}

void FdConsole::becomeScreen() {
    screen_ = true;
    screen.store(this, std::memory_order_release);
    // Text held into a file across the run's reads and writes is not lost
    // to a signal; a pipe's reader may be gone or stopped, and is not waited for.
    if (kindOf(outputKind_, outFd_) == REGULAR) rememberHeldText(outFd_, held_.get(), &heldLength_);
}

void FdConsole::flush() {
    if (!holding_.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(heldMutex_);
    const std::size_t held = heldLength_.load(std::memory_order_relaxed);
    if (held == 0) return;
    heldLength_.store(0, std::memory_order_release);
    writeAllTo(outFd_, std::string_view(held_.get(), held));
    holding_.store(false, std::memory_order_release);
}

void FdConsole::flushIfWaited() {
    if (!holding_.load(std::memory_order_acquire)) return;
    // A pipe may have someone reading it as it comes; a file or the null
    // device is looked at afterwards.
    const Kind output = kindOf(outputKind_, outFd_);
    if (output != REGULAR && output != NULL_DEVICE) return flush();
    bool due;
    {
        const std::lock_guard lock(heldMutex_);
        due = coarseNow() - heldSince_ >= HELD_WAIT_NS;
    }
    if (due) flush();
}

void FdConsole::write(std::string_view text) {
    endRawInput();
    if (text.empty()) return;
    lastOutput_ = text.back();
    if (outputTerminal()) {
        writeAllTo(outFd_, text);
        return;
    }
    const std::lock_guard lock(heldMutex_);
    const std::size_t held = heldLength_.load(std::memory_order_relaxed);
    if (held + text.size() < HELD_LIMIT) {
        if (held == 0) heldSince_ = coarseNow();
        std::memcpy(held_.get() + held, text.data(), text.size());
        heldLength_.store(held + text.size(), std::memory_order_release);
        holding_.store(true, std::memory_order_release);
        return;
    }
    // Past the limit, what is held goes with the new text.
    heldLength_.store(0, std::memory_order_release);
    std::string all(held_.get(), held);
    all.append(text);
    writeAllTo(outFd_, all);
    holding_.store(false, std::memory_order_release);
}

void FdConsole::writeErrors(std::string_view text) {
    if (errFd_ < 0) return write(text);
    // Both streams may go to one place: what was said first comes first.
    flush();
    endRawInput();
    if (text.empty()) return;
    lastError_ = text.back();
    writeAllTo(errFd_, text);
}

void FdConsole::clearScreen() {
    if (outputTerminal()) write("\x1b[H\x1b[2J");
}

int FdConsole::readKey() {
    flush();
    if (pending_.empty() && !inputEnded()) {
        beginRawInput();
        while (pending_.empty() && takeKey(-1)) {
        }
    }
    if (pending_.empty()) return NO_KEY;
    const int key = pending_.front();
    pending_.pop_front();
    return key;
}

bool FdConsole::keyWaiting() {
    // Where no key can come, no one is asked for one.
    if (inputEnded()) return !pending_.empty();
    flush();
    if (pending_.empty()) {
        beginRawInput();
        while (pending_.empty() && takeKey(0)) {
        }
    }
    return !pending_.empty();
}

void FdConsole::discardWaitingKeys() {
    pending_.clear();
    pushedBack_ = -1;
    if (inputEnded()) return;
    beginRawInput();
    char buffer[4096];
    std::size_t total = 0;
    while (total < DISCARD_LIMIT) {
        pollfd request{inFd_, POLLIN, 0};
        const int ready = poll(&request, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            ended_ = true;
            return;
        }
        total += static_cast<std::size_t>(n);
    }
}

bool FdConsole::takeKey(int timeoutMs) {
    const int byte = nextByte(timeoutMs);
    if (byte == ENDED) {
        ended_ = true;
        return false;
    }
    if (byte == TIMED_OUT) return false;
    if (inputTerminal()) {
        decodeTerminalKey(byte);
    } else {
        pending_.push_back(byte);
    }
    return true;
}

int FdConsole::nextByte(int timeoutMs) {
    if (pushedBack_ >= 0) {
        const int byte = pushedBack_;
        pushedBack_ = -1;
        return byte;
    }
    for (;;) {
        pollfd request{inFd_, POLLIN, 0};
        const int ready = poll(&request, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (ready > 0 && (request.revents & POLLNVAL))) return ENDED;
        if (ready == 0) return TIMED_OUT;
        unsigned char byte;
        ssize_t n = ::read(inFd_, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return TIMED_OUT;
        return ENDED;
    }
}

void FdConsole::pushExtended(int scanCode) {
    pending_.push_back(0);
    pending_.push_back(scanCode);
}

void FdConsole::decodeTerminalKey(int byte) {
    switch (byte) {
        case ESCAPE:
            decodeEscape();
            break;
        case DELETE_CHAR:
        case BACKSPACE:
            pending_.push_back(BACKSPACE);
            break;
        // A NUL from the terminal (Ctrl-Space) would pose as the start of an
        // extended key and swallow the next one.
        case 0:
            break;
        // Keys typed ahead, while no key was being read, went through the
        // terminal's own line handling, which turns Enter into a line feed.
        case LINE_FEED:
            pending_.push_back(ENTER);
            break;
        default:
            pending_.push_back(byte);
            break;
    }
}

void FdConsole::decodeEscape() {
    int next = nextByte(SEQUENCE_WAIT_MS);
    if (next == '[' || next == 'O') {
        decodeSequence(next);
        return;
    }
    if (next == TIMED_OUT || next == ENDED || next == ESCAPE) {
        pending_.push_back(ESCAPE);
        if (next == ENDED) ended_ = true;
        if (next == ESCAPE) pushedBack_ = next;
    }
    // ESC and one more byte is Alt with a key: dropped.
}

void FdConsole::decodeSequence(int introducer) {
    std::string params;
    bool first = true;
    for (;;) {
        int byte = nextByte(SEQUENCE_WAIT_MS);
        if (byte == ENDED) ended_ = true;
        if (byte < 0) return;  // cut short: dropped
        // The Linux console's function keys: ESC [ [ and one letter.
        if (first && introducer == '[' && byte == '[') {
            if (nextByte(SEQUENCE_WAIT_MS) == ENDED) ended_ = true;
            return;
        }
        first = false;
        if ((byte >= 0x30 && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F && byte != '$')) {
            params.push_back(static_cast<char>(byte));
            continue;
        }
        if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
            int code = scanCode(introducer, params, byte);
            if (code >= 0) pushExtended(code);
            return;
        }
        // Not part of a sequence: the sequence is dropped and the byte read afresh.
        pushedBack_ = byte;
        return;
    }
}

}  // namespace host::posix
