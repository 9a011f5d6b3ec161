// A program run on a pseudo-terminal of its own, for tests of what a user at
// a terminal sees: keys sent as the terminal sends them, the screen output
// read back, and the terminal's settings compared before and after. Every
// wait has a time limit; the program is killed when the session goes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kt {

struct PtyOptions {
    std::string workDir;                                   // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
};

class PtySession {
public:
    // Starts the program; throws std::runtime_error when it cannot.
    PtySession(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Bytes typed at the terminal.
    void send(std::string_view bytes);
    // Reads output until `text` appears after the point reached by the last
    // successful wait; true when it did, false when the time ran out first.
    bool waitFor(std::string_view text, int timeoutMs = 10000) { return readUntil(text, timeoutMs).has_value(); }
    // The same, giving the output from that point up to and including `text`.
    std::optional<std::string> readUntil(std::string_view text, int timeoutMs = 10000);
    // True once the program has the terminal in key-by-key input (no line
    // buffering, no echo): keys sent then reach it as they are.
    bool waitForRawInput(int timeoutMs = 10000);
    // Everything the program wrote so far (as far as read).
    const std::string& output() const { return output_; }
    // The terminal's settings now (taken on the terminal side of the pair).
    termios settings() const;
    // The settings the terminal had before the program started.
    const termios& initialSettings() const { return initial_; }
    void signal(int signal);
    // The exit code, 128 + the signal when a signal ended it, nothing when it
    // was still running after the time. Reads the remaining output as well.
    std::optional<int> waitExit(int timeoutMs = 10000);
    pid_t pid() const { return pid_; }

private:
    // Reads what is there within `timeoutMs`; false when nothing came.
    bool readSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    termios initial_{};
    std::string output_;
    std::size_t mark_ = 0;
};

// The settings a test compares: modes and control characters.
bool sameSettings(const termios& a, const termios& b);

}  // namespace kt
