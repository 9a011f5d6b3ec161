// The console over two Win32 handles: keys from the input (a console read
// event by event, or a pipe or file read byte by byte), output written
// straight through with DOS's CR LF line ends.
#pragma once

#include <deque>
#include <memory>
#include <string_view>

#include "platform/windows/win32.h"

namespace host::windows {

// Adds the DOS key codes of one console key event to `keys`: none for a key
// that DOS programs do not see here, two (0 and the scan code) for an
// extended key, one for a character (as its OEM byte).
void decodeKeyEvent(const KEY_EVENT_RECORD& event, std::deque<int>& keys);

class WinConsole {
public:
    // The system host uses standard input, output and error; tests give
    // pipes and files.
    WinConsole(HANDLE in, HANDLE out, HANDLE err = INVALID_HANDLE_VALUE);
    ~WinConsole();
    WinConsole(const WinConsole&) = delete;
    WinConsole& operator=(const WinConsole&) = delete;

    void write(std::string_view text);
    void writeErrors(std::string_view text);
    bool isTerminal(bool errors) const { return errors ? errorConsole_ : outputConsole_; }
    int readKey();
    bool keyWaiting();
    void discardWaitingKeys();
    void clearScreen();

    // Bytes read on a thread of their own, for an input that offers no test
    // without blocking (defined with the console).
    struct Reader;

private:
    enum class Input { CONSOLE, PIPE, FILE, STREAM, NONE };

    void beginKeyInput();
    // Queues the codes of the next console event; false when there is none
    // (`wait`: none will come).
    bool takeConsoleEvent(bool wait);
    // Queues bytes that have arrived (`wait`: waits for one); false when none
    // did or the input ended.
    bool takeBytes(bool wait);
    void writeBytes(HANDLE handle, bool console, std::string_view bytes);

    HANDLE in_;
    HANDLE out_;
    HANDLE err_;
    bool errorConsole_ = false;
    // The last byte written to each stream, or 0 before anything was.
    char lastOutput_ = 0;
    char lastError_ = 0;
    Input input_;
    bool outputConsole_;
    bool ended_ = false;
    bool keyInput_ = false;  // the console is in key-by-key input now
    std::deque<int> pending_;
    std::shared_ptr<Reader> reader_;
};

}  // namespace host::windows
