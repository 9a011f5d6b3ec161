// The Windows console under Wine: on a pseudo-terminal Wine's console turns
// the terminal's key sequences into console key events, as a console window
// does with real keys, and the key echo program reads them through the
// Windows host as DOS key codes, one key at a time and without echo.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/test_support.h"
#include "tests/support/wine_host.h"

namespace {

class WineConsole : public ::testing::Test {
protected:
    // The key echo program with the terminal as its standard input and a file
    // as its standard output, so that what it writes is read as it wrote it,
    // not as Wine's console draws it. While no run has drives of its own;
    // UTF-8 on the terminal, the OEM code page in the program.
    void start(const std::vector<std::string>& echoArguments = {}) {
        std::vector<std::string> args{"-c", "exec \"$@\" >\"$0\"", output, kt::wine::loader(),
                                      kt::hostPath(kt::programPath("platform_key_echo"))};
        args.insert(args.end(), echoArguments.begin(), echoArguments.end());
        kt::PtyOptions options;
        options.env = {{"WINEPREFIX", kt::wine::prefix()}, {"WINEDEBUG", "-all"}, {"LANG", "C.UTF-8"}};
        session = std::make_unique<kt::PtySession>("/bin/sh", args, options);
        ASSERT_EQ(shownUntil("ready\n"), "ready\n");
        // Wine's console takes the terminal key by key once it reads.
        ASSERT_TRUE(session->waitForRawInput());
    }
    // The output from the end of the last wait up to and including `text`;
    // nothing when `text` has not come within ten seconds.
    std::optional<std::string> shownUntil(const std::string& text) {
        for (int wait = 0; wait < 1000; ++wait) {
            const std::string shown = kt::wine::withLineFeeds(dir.exists("output") ? dir.read("output") : "");
            const std::size_t at = shown.find(text, seen);
            if (at != std::string::npos) {
                const std::string part = shown.substr(seen, at + text.size() - seen);
                seen = at + text.size();
                return part;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    kt::wine::DriveMapping noDrives{std::nullopt};
    kt::TempDir dir;
    std::string output = dir.file("output");
    std::size_t seen = 0;
    std::unique_ptr<kt::PtySession> session;
};

struct KeyRow {
    const char* name;
    std::string sent;   // as the terminal sends the key
    std::string codes;  // as the program shows the DOS codes; empty: dropped
};

TEST_F(WineConsole, KeyEventsBecomeDosCodes) {
    start();
    const KeyRow rows[] = {
        {"a", "a", "<97>"},
        {"Left", "\x1b[D", "<0><75>"},
        {"Right", "\x1b[C", "<0><77>"},
        {"Up", "\x1b[A", "<0><72>"},
        {"Down", "\x1b[B", "<0><80>"},
        {"Home", "\x1b[H", "<0><71>"},
        {"End", "\x1b[F", "<0><79>"},
        {"Ins", "\x1b[2~", "<0><82>"},
        {"Del", "\x1b[3~", "<0><83>"},
        {"Ctrl-Left", "\x1b[1;5D", "<0><115>"},
        {"Ctrl-Right", "\x1b[1;5C", "<0><116>"},
        {"Ctrl-End", "\x1b[1;5F", "<0><117>"},
        {"Ctrl-Home", "\x1b[1;5H", "<0><119>"},
        {"Shift-Left", "\x1b[1;2D", "<0><75>"},
        {"Backspace", "\x7f", "<8>"},
        {"Enter", "\r", "<13>"},
        {"Esc", "\x1b", "<27>"},
        {"Alt-Left", "\x1b[1;3D", ""},
        {"Alt-x", "\x1bx", ""},
        {"F1", "\x1bOP", ""},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        session->send(row.sent);
        // A lone ESC is told from the start of a sequence by the pause after it.
        if (!row.codes.empty()) {
            EXPECT_EQ(shownUntil(row.codes), row.codes);
        }
        session->send("|");
        EXPECT_EQ(shownUntil("<124>"), "<124>");
    }
    session->send("q");
    EXPECT_EQ(session->waitExit(), 3);
    // Nothing typed was shown on the terminal.
    EXPECT_EQ(session->output().find('|'), std::string::npos) << session->output();
}

// A character is its byte in the OEM code page, which Wine's console has as
// 437 here: é is 130, and č, which 437 lacks, is no key at all.
TEST_F(WineConsole, CharactersArriveAsOemBytes) {
    start();
    session->send("\xC3\xA9|\xC4\x8D|q");
    EXPECT_EQ(shownUntil("<quit>"), "<130><124><124><113><quit>");
    EXPECT_EQ(session->waitExit(), 3);
}

// The key test without blocking is not tried here: Wine's console on a
// terminal reads the terminal only while a program waits for a key, so a
// key never waits there as it does in a console window.

}  // namespace
