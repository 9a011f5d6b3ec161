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
const std::string REMOVED = "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!";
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
    dir.write("olx/CONFIG.OLD", "old cfg");
    auto session = start();
    ASSERT_TRUE(session->waitFor(MENU_PROMPT));
    press(*session, "2", OLX_FIELD);

    // Clear the field, type "<dir>/ox junj", then mend it with the editing
    // keys into "<dir>/olx" and take it. One write, sent while the program
    // reads, so every key reaches it as the terminal sent it.
    std::string typed = dir.path() + "/ox junj";
    ASSERT_TRUE(session->waitForRawInput());
    session->send(CTRL_HOME + typed + BACKSPACE + "k" + CTRL_LEFT + CTRL_END + LEFT + "l" + HOME + CTRL_RIGHT + "\r");
    std::string screen = "\b_\b\b_\b\b_\b\b_\b\b_\b\b_\b" + typed  // cleared, typed
                         + "\b_\b" + "k"                           // "junj" mended into "junk"
                         + bs(5)                                   // Ctrl-Left onto the blank before it
                         + "_____" + bs(5)                         // Ctrl-End: " junk" cut
                         + "\b" + "lx\b"                           // "l" inserted between o and x
                         + bs(olx.size() - 1)                      // Home
                         + olx;                                    // Ctrl-Right: no blank, to the end
    auto taken = session->readUntil(REMOVED);
    ASSERT_TRUE(taken) << session->output();
    std::erase(*taken, '\r');  // the terminal may show a line end as CR LF
    // Taken at once: the removal follows, the prompt is not shown again.
    EXPECT_EQ(*taken, screen + "\n\n" + REMOVED);

    ASSERT_TRUE(session->waitFor(PAUSE));
    press(*session, "x", MENU_PROMPT);
    press(*session, "5", GOODBYE);
    EXPECT_EQ(session->waitExit(), 0);
    EXPECT_TRUE(kt::sameSettings(session->settings(), session->initialSettings()));
    EXPECT_EQ(dir.read("olx/CONFIG.OLX"), "old cfg");
    EXPECT_FALSE(dir.exists("olx/CONFIG.OLD"));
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
