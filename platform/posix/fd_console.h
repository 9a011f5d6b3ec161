// The console over two file descriptors: keys from the input (a terminal, or
// a pipe or file read byte by byte), output written straight through.
#pragma once

#include <termios.h>

#include <deque>
#include <optional>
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
    static bool known(std::optional<bool>& answer, int fd);
    mutable std::optional<bool> inputTerminal_;
    mutable std::optional<bool> outputTerminal_;
    mutable std::optional<bool> errorTerminal_;
    bool raw_ = false;  // the terminal is in key-by-key input now
    termios savedSettings_{};
    bool ended_ = false;
    int pushedBack_ = -1;
    std::deque<int> pending_;
};

}  // namespace host::posix
