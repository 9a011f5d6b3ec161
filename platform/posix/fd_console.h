// The console over two file descriptors: keys from the input (a terminal, or
// a pipe or file read byte by byte), output written straight through to a
// terminal; to a pipe or a file it is held until something may take a while
// or someone may look (a key read, a key test while keys may come, a message
// on standard error, a pause, the end; a file read or written that may be
// where the output goes, or any file once the text has waited a moment), so
// a run over many files writes its screen text once a file, not once a line.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace host::posix {

class FdConsole {
public:
    // The system host uses standard input, output and error; tests give
    // pipes or a pseudo-terminal.
    FdConsole(int inFd, int outFd, int errFd = -1);
    ~FdConsole();
    FdConsole(const FdConsole&) = delete;
    FdConsole& operator=(const FdConsole&) = delete;

    void write(std::string_view text);
    void writeErrors(std::string_view text);
    int readKey();
    bool keyWaiting();
    void discardWaitingKeys();
    void clearScreen();
    bool isTerminal(bool errors) const { return errors ? errorTerminal() : outputTerminal(); }
    // Writes the output held back, if any.
    void flush();
    // Writes it only when it has waited a moment already.
    void flushIfWaited();
    // Is the output known not to be the file of that device and number?
    bool outputIsNot(std::uint64_t device, std::uint64_t number) const;
    // The program's own screen: flushed by flushScreen() from anywhere.
    void becomeScreen();

private:
    void beginRawInput();
    void endRawInput();
    // Reads the bytes of one key and queues its codes (a dropped sequence
    // queues none). False when no byte came within the time (negative: wait
    // as long as it takes) or the input ended.
    bool takeKey(int timeoutMs);
    void decodeTerminalKey(int byte);
    void decodeEscape();
    void decodeSequence(int introducer);
    // A byte, TIMED_OUT or ENDED.
    int nextByte(int timeoutMs);
    void pushExtended(int scanCode);

    int inFd_;
    int outFd_;
    int errFd_;
    // The last byte written to each stream, or 0 before anything was.
    char lastOutput_ = 0;
    char lastError_ = 0;
    // Each stream is asked whether it is a terminal only when that matters,
    // and once.
    bool inputTerminal() const { return kindOf(inputKind_, inFd_) == TERMINAL; }
    bool outputTerminal() const { return kindOf(outputKind_, outFd_) == TERMINAL; }
    bool errorTerminal() const { return known(errorTerminal_, errFd_); }
    // No key can ever come: the input has ended, or is the null device.
    bool inputEnded();
    // -1 until asked; worker threads may ask at once.
    static bool known(std::atomic<int>& answer, int fd);
    // What the input and output lead to, told by one look at their status;
    // only a character device is asked whether it is a terminal.
    enum Kind { UNKNOWN = -1, OTHER, TERMINAL, NULL_DEVICE, REGULAR };
    Kind kindOf(std::atomic<int>& answer, int fd) const;
    mutable std::atomic<int> inputKind_{UNKNOWN};
    mutable std::atomic<int> outputKind_{UNKNOWN};
    mutable std::atomic<int> errorTerminal_{-1};
    // The output's file, when it is a regular one (written before its kind).
    mutable std::atomic<std::uint64_t> outputDevice_{0};
    mutable std::atomic<std::uint64_t> outputNumber_{0};
    // When the oldest text held was written (the coarse monotonic clock, ns).
    std::int64_t heldSince_ = 0;
    std::mutex heldMutex_;
    // Never moved while the console lives: a signal handler may write it.
    std::unique_ptr<char[]> held_;
    std::atomic<std::size_t> heldLength_{0};
    std::atomic<bool> holding_{false};
    bool screen_ = false;
    bool raw_ = false;  // the terminal is in key-by-key input now
    termios savedSettings_{};
    bool ended_ = false;
    int pushedBack_ = -1;
    std::deque<int> pending_;
};

// Writes the output the program's screen holds back: before a file is read
// or written, the screen shows everything said so far.
void flushScreen();
// Before a file is read or written that cannot be where the screen's output
// goes (one made new by this run, or another than the output's own): the
// text held waits on, unless it has waited a moment already.
void flushScreenBeforeOtherFile();
// Is the screen's output known not to be that file?
bool screenIsNot(std::uint64_t device, std::uint64_t number);

}  // namespace host::posix
