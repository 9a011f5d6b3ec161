// The real ugradik on a pseudo-terminal: keys sent as a terminal sends them
// (arrow and Ctrl-arrow escape sequences, DEL for Backspace), the edited
// entry taking effect, and the terminal's settings as they were once the
// program has ended, also when a signal ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string MENU_PROMPT = "Odabir (1-5): ";
const std::string OLX_FIELD = "C:\\OLX" + std::string(58, '_') + std::string(58, '\b');
const std::string PAUSE = "Pritisnite bilo koju tipku za nastavak:";
const std::string NOT_AVAILABLE = "nije dostupan";
const std::string GOODBYE = "Kraj instalacije.";

// xterm sequences.
const std::string LEFT = "\x1b[D", HOME = "\x1b[H";
const std::string CTRL_LEFT = "\x1b[1;5D", CTRL_RIGHT = "\x1b[1;5C", CTRL_END = "\x1b[1;5F", CTRL_HOME = "\x1b[1;5H";
const std::string BACKSPACE = "\x7f";

std::string bs(std::size_t n) {
    return std::string(n, '\b');
}

struct InstallerOnTerminal : testing::Test {
    kt::TempDir dir;
    std::string olx;

    void SetUp() override {
        fs::copy_file(kt::programPath("ugradik"), dir.file("ugradik"));
        dir.write("kodaris", "");
        fs::create_directories(dir.file("olx"));
        dir.write("olx/CONFIG.OLX", "cfg");
        olx = dir.file("olx");
    }

    std::unique_ptr<kt::PtySession> start() {
        kt::PtyOptions options;
        options.workDir = dir.path();
        return std::make_unique<kt::PtySession>(dir.file("ugradik"), std::vector<std::string>{}, options);
    }

    // One key at a time, each sent only while the program waits for a key in
    // raw input, and followed by the screen output it should give.
    static void press(kt::PtySession& session, const std::string& key, const std::string& echo) {
        ASSERT_TRUE(session.waitForRawInput()) << "no raw input before " << key;
        session.send(key);
        if (!echo.empty()) {
            ASSERT_TRUE(session.waitFor(echo)) << "no echo for key; output:\n" << session.output();
        }
    }
};

TEST_F(InstallerOnTerminal, EditedEntryWithTerminalKeysTakesEffect) {
    auto session = start();
    ASSERT_TRUE(session->waitFor(MENU_PROMPT));
    press(*session, "2", OLX_FIELD);
    press(*session, CTRL_HOME, "\b_\b\b_\b\b_\b\b_\b\b_\b\b_\b");

    // Type "<dir>/ox junj", then mend it with the editing keys into "<dir>/olx".
    std::string typed = dir.path() + "/ox junj";
    for (char c : typed) press(*session, std::string(1, c), std::string(1, c));
    press(*session, BACKSPACE, "\b_\b");
    press(*session, "k", "k");
    press(*session, CTRL_LEFT, bs(5));           // onto the blank before "junk"
    press(*session, CTRL_END, "_____" + bs(5));  // " junk" cut
    press(*session, LEFT, "\b");
    press(*session, "l", "lx\b");  // inserted between o and x
    std::size_t length = olx.size();
    press(*session, HOME, bs(length - 1));
    press(*session, CTRL_RIGHT, olx);  // no blank in the path: to its end
    press(*session, "\r", NOT_AVAILABLE);

    // Taken at once: the prompt was not shown a second time.
    ASSERT_TRUE(session->waitFor(PAUSE));
    EXPECT_EQ(session->output().find("U kojem direktoriju", session->output().find(OLX_FIELD) + 1), std::string::npos);
    press(*session, "x", MENU_PROMPT);
    press(*session, "5", GOODBYE);
    EXPECT_EQ(session->waitExit(), 0);
    EXPECT_TRUE(kt::sameSettings(session->settings(), session->initialSettings()));
}

TEST_F(InstallerOnTerminal, LoneEscCancelsPrompt) {
    auto session = start();
    ASSERT_TRUE(session->waitFor(MENU_PROMPT));
    press(*session, "2", OLX_FIELD);
    press(*session, "\x1b", PAUSE);
    press(*session, "x", MENU_PROMPT);
    press(*session, "5", GOODBYE);
    EXPECT_EQ(session->waitExit(), 0);
    EXPECT_TRUE(kt::sameSettings(session->settings(), session->initialSettings()));
}

TEST_F(InstallerOnTerminal, RenamedCopyLeavesTerminalAsItWas) {
    fs::copy_file(dir.file("ugradik"), dir.file("ugradik2"));
    kt::PtyOptions options;
    options.workDir = dir.path();
    kt::PtySession session(dir.file("ugradik2"), {}, options);
    EXPECT_EQ(session.waitExit(), 1);
    EXPECT_NE(session.output().find("Tko me je preimenovao?"), std::string::npos);
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
}

TEST_F(InstallerOnTerminal, SignalWhileWaitingForKeyRestoresTerminal) {
    auto session = start();
    ASSERT_TRUE(session->waitFor(MENU_PROMPT));
    press(*session, "2", OLX_FIELD);
    ASSERT_TRUE(session->waitForRawInput());
    session->signal(SIGTERM);
    EXPECT_EQ(session->waitExit(), 128 + SIGTERM);
    EXPECT_TRUE(kt::sameSettings(session->settings(), session->initialSettings()));
}

}  // namespace
