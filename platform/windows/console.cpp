#include "platform/windows/console.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host.h"
#include "platform/windows/wide_names.h"

namespace host::windows {

namespace {

constexpr int BACKSPACE = 8;
constexpr int ENTER = 13;
constexpr int ESCAPE = 27;
// Discarding stops after this much, so that an endless input cannot hold the
// program there.
constexpr std::size_t DISCARD_LIMIT = 65536;
constexpr DWORD CHUNK = 4096;
// Console input modes that key-by-key reading turns off: line editing and
// echo, mouse and window events, and key sequences in place of key events.
constexpr DWORD VIRTUAL_TERMINAL_INPUT = 0x0200;
constexpr DWORD MODES_OFF =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | VIRTUAL_TERMINAL_INPUT;

// The console's input mode as found, kept where the exit paths and the
// Ctrl-C handler can put it back.
std::atomic<HANDLE> changedConsole{nullptr};
DWORD savedMode = 0;
bool exitHooksInstalled = false;

void restoreConsoleMode() {
    if (HANDLE console = changedConsole.exchange(nullptr)) SetConsoleMode(console, savedMode);
}

// Ctrl-C, Ctrl-Break or a closed window: the mode goes back, and the
// default handling ends the program.
BOOL WINAPI restoreOnSignal(DWORD) {
    restoreConsoleMode();
    return FALSE;
}

void installExitHooks() {
    if (exitHooksInstalled) return;
    exitHooksInstalled = true;
    std::atexit(restoreConsoleMode);
    SetConsoleCtrlHandler(restoreOnSignal, TRUE);
}

struct ExtendedKey {
    WORD virtualKey;
    int plain;
    int ctrl;
};
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {VK_UP, 72, 141},   {VK_DOWN, 80, 145}, {VK_RIGHT, 77, 116},  {VK_LEFT, 75, 115},
    {VK_HOME, 71, 119}, {VK_END, 79, 117},  {VK_INSERT, 82, 146}, {VK_DELETE, 83, 147},
};

void pushRepeated(std::deque<int>& keys, int code, int repeat) {
    for (int i = 0; i < repeat; ++i) keys.push_back(code);
}

// A character as its OEM byte; one without such a byte, and the zero byte
// that would pose as the start of an extended key, are dropped.
void pushCharacter(std::deque<int>& keys, wchar_t character, int repeat) {
    const std::optional<std::string> byte = toOem(std::wstring_view(&character, 1));
    if (!byte || byte->size() != 1 || (*byte)[0] == '\0') return;
    pushRepeated(keys, static_cast<unsigned char>((*byte)[0]), repeat);
}

}  // namespace

void decodeKeyEvent(const KEY_EVENT_RECORD& event, std::deque<int>& keys) {
    const wchar_t character = event.uChar.UnicodeChar;
    if (!event.bKeyDown) {
        // A character typed as Alt and its number on the keypad arrives as
        // Alt is let go.
        if (event.wVirtualKeyCode == VK_MENU && character != 0) pushCharacter(keys, character, 1);
        return;
    }
    const DWORD state = event.dwControlKeyState;
    const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    const bool shift = state & SHIFT_PRESSED;
    const int repeat = std::max<int>(1, event.wRepeatCount);
    for (const ExtendedKey& key : EXTENDED_KEYS) {
        if (key.virtualKey != event.wVirtualKeyCode) continue;
        // Alt and the other combinations are dropped, as on a terminal.
        if (alt || (ctrl && shift)) return;
        for (int i = 0; i < repeat; ++i) {
            keys.push_back(0);
            keys.push_back(ctrl ? key.ctrl : key.plain);
        }
        return;
    }
    switch (event.wVirtualKeyCode) {
        case VK_BACK:
            pushRepeated(keys, BACKSPACE, repeat);
            return;
        case VK_RETURN:
            pushRepeated(keys, ENTER, repeat);
            return;
        case VK_ESCAPE:
            pushRepeated(keys, ESCAPE, repeat);
            return;
        default:
            break;
    }
    // Alt with a key is dropped; AltGr (Ctrl and Alt together) types the
    // characters of many keyboards, Croatian ones among them.
    if (character == 0 || (alt && !ctrl)) return;
    pushCharacter(keys, character, repeat);
}

struct WinConsole::Reader {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<int> bytes;
    bool ended = false;

    // Runs until the input ends; the process ends it otherwise.
    void run(HANDLE in) {
        for (;;) {
            unsigned char buffer[CHUNK];
            DWORD got = 0;
            const bool ok = ReadFile(in, buffer, sizeof buffer, &got, nullptr);
            std::lock_guard lock(mutex);
            if (!ok || got == 0) {
                ended = true;
                arrived.notify_all();
                return;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
            arrived.notify_all();
        }
    }
};

WinConsole::WinConsole(HANDLE in, HANDLE out, HANDLE err) : in_(in), out_(out), err_(err) {
    DWORD mode = 0;
    outputConsole_ = GetConsoleMode(out_, &mode) != 0;
    errorConsole_ = err_ != INVALID_HANDLE_VALUE && err_ != nullptr && GetConsoleMode(err_, &mode) != 0;
    if (in_ == nullptr || in_ == INVALID_HANDLE_VALUE) {
        input_ = Input::NONE;
    } else if (GetConsoleMode(in_, &mode)) {
        input_ = Input::CONSOLE;
    } else {
        switch (GetFileType(in_)) {
            case FILE_TYPE_DISK:
                input_ = Input::FILE;
                break;
            case FILE_TYPE_PIPE: {
                // Wine cannot look into a pipe of its host: such a pipe is
                // read on a thread of its own.
                DWORD available = 0;
                const bool peeks =
                    PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr) || GetLastError() == ERROR_BROKEN_PIPE;
                input_ = peeks ? Input::PIPE : Input::STREAM;
                break;
            }
            default:
                // A device such as NUL, which offers no test without blocking.
                input_ = Input::STREAM;
                break;
        }
    }
    ended_ = input_ == Input::NONE;
}

WinConsole::~WinConsole() {
    if (keyInput_) restoreConsoleMode();
    // The prompt that follows starts on a line of its own; pipes and files
    // get exactly the bytes the program wrote.
    if (outputConsole_ && lastOutput_ != 0 && lastOutput_ != '\n') writeBytes(out_, true, "\r\n");
    if (errorConsole_ && lastError_ != 0 && lastError_ != '\n') writeBytes(err_, true, "\r\n");
}

// A console gives keys as events, without line editing or echo; Ctrl-C stays
// a signal, so it still ends the program, and the console stays so until the
// program ends. An input that cannot be tested without blocking gets its
// reader.
void WinConsole::beginKeyInput() {
    if (input_ == Input::STREAM && !reader_) {
        reader_ = std::make_shared<Reader>();
        std::thread([reader = reader_, in = in_] { reader->run(in); }).detach();
    }
    if (input_ != Input::CONSOLE || keyInput_) return;
    DWORD mode = 0;
    if (!GetConsoleMode(in_, &mode)) return;
    installExitHooks();
    savedMode = mode;
    changedConsole = in_;
    if (SetConsoleMode(in_, mode & ~MODES_OFF)) {
        keyInput_ = true;
    } else {
        changedConsole = nullptr;
    }
}

void WinConsole::writeBytes(HANDLE handle, bool console, std::string_view bytes) {
    if (console && !bytes.empty() && bytes.size() < INT_MAX / 2) {
        // As characters, so that the console shows the OEM bytes as DOS
        // showed them, whatever code page the console is set to.
        const int length = static_cast<int>(bytes.size());
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        const int size = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), length, wide.data(), length);
        std::wstring_view rest(wide.data(), static_cast<std::size_t>(std::max(size, 0)));
        while (!rest.empty()) {
            DWORD put = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), chunk, &put, nullptr) || put == 0) return;
            rest.remove_prefix(put);
        }
        return;
    }
    while (!bytes.empty()) {
        DWORD put = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), size, &put, nullptr) || put == 0) return;
        bytes.remove_prefix(put);
    }
}

namespace {

// DOS's line ends.
std::string withCrLf(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

}  // namespace

void WinConsole::write(std::string_view text) {
    if (text.empty()) return;
    lastOutput_ = text.back();
    writeBytes(out_, outputConsole_, withCrLf(text));
}

void WinConsole::writeErrors(std::string_view text) {
    if (err_ == INVALID_HANDLE_VALUE || err_ == nullptr) return write(text);
    if (text.empty()) return;
    lastError_ = text.back();
    writeBytes(err_, errorConsole_, withCrLf(text));
}

void WinConsole::clearScreen() {
    if (!outputConsole_) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, home, &done);
    FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(out_, home);
}

int WinConsole::readKey() {
    beginKeyInput();
    while (pending_.empty() && !ended_) {
        if (input_ == Input::CONSOLE ? !takeConsoleEvent(true) : !takeBytes(true)) break;
    }
    if (pending_.empty()) return NO_KEY;
    const int key = pending_.front();
    pending_.pop_front();
    return key;
}

bool WinConsole::keyWaiting() {
    beginKeyInput();
    while (pending_.empty() && !ended_) {
        if (input_ == Input::CONSOLE ? !takeConsoleEvent(false) : !takeBytes(false)) break;
    }
    return !pending_.empty();
}

void WinConsole::discardWaitingKeys() {
    pending_.clear();
    if (ended_) return;
    beginKeyInput();
    switch (input_) {
        case Input::CONSOLE:
            FlushConsoleInputBuffer(in_);
            return;
        case Input::STREAM: {
            std::lock_guard lock(reader_->mutex);
            reader_->bytes.clear();
            ended_ = reader_->ended;
            return;
        }
        default:
            break;
    }
    std::size_t total = 0;
    while (total < DISCARD_LIMIT && takeBytes(false)) {
        total += pending_.size();
        pending_.clear();
    }
}

bool WinConsole::takeConsoleEvent(bool wait) {
    if (!wait) {
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(in_, &count) || count == 0) return false;
    }
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, &record, 1, &got)) {
        ended_ = true;
        return false;
    }
    // Mouse, window and focus events are no keys.
    if (got == 1 && record.EventType == KEY_EVENT) decodeKeyEvent(record.Event.KeyEvent, pending_);
    return true;
}

bool WinConsole::takeBytes(bool wait) {
    unsigned char buffer[CHUNK];
    DWORD wanted = 1;
    switch (input_) {
        case Input::FILE:
            // Every byte of a file is there already.
            wanted = CHUNK;
            break;
        case Input::PIPE: {
            DWORD available = 0;
            if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
                // The writer has gone and nothing is left; a pipe that cannot
                // be looked into is read when a key is wanted.
                if (GetLastError() == ERROR_BROKEN_PIPE) {
                    ended_ = true;
                    return false;
                }
                available = 0;
            }
            if (available == 0 && !wait) return false;
            wanted = std::clamp<DWORD>(available, 1, CHUNK);
            break;
        }
        case Input::STREAM: {
            std::unique_lock lock(reader_->mutex);
            if (wait) reader_->arrived.wait(lock, [&] { return !reader_->bytes.empty() || reader_->ended; });
            if (reader_->bytes.empty()) {
                ended_ = reader_->ended;
                return false;
            }
            pending_.insert(pending_.end(), reader_->bytes.begin(), reader_->bytes.end());
            reader_->bytes.clear();
            return true;
        }
        default:
            ended_ = true;
            return false;
    }
    DWORD got = 0;
    if (!ReadFile(in_, buffer, wanted, &got, nullptr) || got == 0) {
        ended_ = true;
        return false;
    }
    pending_.insert(pending_.end(), buffer, buffer + got);
    return true;
}

}  // namespace host::windows
