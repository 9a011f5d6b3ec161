// The console over two file descriptors: keys from the input (a terminal, or
// a pipe or file read byte by byte), output written straight through to a
// terminal; to a pipe or a file it is held until something may take a while
// or someone may look (a key read, a file read or written, a message on
// standard error, a pause, the end), so a run over many files writes its
// screen text once a file, not once a line.
#pragma once

#include <termios.h>

#include <atomic>
#include <deque>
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
    bool inputTerminal() const { return known(inputTerminal_, inFd_); }
    bool outputTerminal() const { return known(outputTerminal_, outFd_); }
    bool errorTerminal() const { return known(errorTerminal_, errFd_); }
    // -1 until asked; worker threads may ask at once.
    static bool known(std::atomic<int>& answer, int fd);
    mutable std::atomic<int> inputTerminal_{-1};
    mutable std::atomic<int> outputTerminal_{-1};
    mutable std::atomic<int> errorTerminal_{-1};
    std::mutex heldMutex_;
    std::string held_;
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

}  // namespace host::posix
