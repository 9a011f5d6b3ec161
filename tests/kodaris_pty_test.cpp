// kodaris at a real terminal: the overwrite question and the final key wait
// take single keys without echo, and the terminal is left as it was found.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/pty_session.h"
#include "tests/support/test_support.h"

namespace {

TEST(KodarisTerminal, KeysAreReadOneByOneWithoutEcho) {
    kt::TempDir dir;
    dir.write("a.txt",
              "Ma\x9F"
              "ka\r\n");
    kt::PtySession session(kt::programPath("kodaris"), {"la", "a.txt"}, {dir.path(), {}});

    ASSERT_TRUE(session.waitFor("Zelite li ju prepisati? ")) << session.output();
    ASSERT_TRUE(session.waitForRawInput());
    // One write, so both keys reach the program while it reads: "q" is no
    // answer and is neither shown nor taken, "d" answers.
    session.send("qd");
    const auto answered = session.readUntil("Bilo koja tipka za nastavak:");
    ASSERT_TRUE(answered) << session.output();
    EXPECT_EQ(answered->find('q'), std::string::npos);
    EXPECT_EQ(answered->substr(0, 4), "Da\r\n");
    EXPECT_NE(answered->find("Broj promjena: 1"), std::string::npos);

    // The key wait first discards what is waiting, so the key must come after
    // that: the program is reading once the terminal has stayed raw a moment.
    ASSERT_TRUE(session.waitForRawInput());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(session.waitForRawInput());
    session.send("k");
    EXPECT_EQ(session.waitExit(), 0);
    const std::string prompt = "nastavak:";
    EXPECT_EQ(session.output().find('k', session.output().rfind(prompt) + prompt.size()), std::string::npos);
    // The shell's prompt that follows starts on a line of its own.
    EXPECT_TRUE(session.output().ends_with(prompt + "\r\n")) << session.output();
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
    EXPECT_EQ(dir.read("a.txt"), "Macka\r\n");
}

// In batch the progress figure is still for the one watching a terminal.
TEST(KodarisTerminal, BatchShowsProgressOnATerminal) {
    kt::TempDir dir;
    dir.write("a.txt",
              "Ma\x9F"
              "ka\r\n");
    kt::PtySession session(kt::programPath("kodaris"), {"la", "--batch", "/DA!", "a.txt"}, {dir.path(), {}});
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_NE(session.output().find("\b\b\b\b0%\b\b\b\b100%"), std::string::npos) << session.output();
    EXPECT_EQ(dir.read("a.txt"), "Macka\r\n");
}

}  // namespace
