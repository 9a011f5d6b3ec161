// The console: keys from a pipe byte by byte, and from a real terminal with
// its key sequences turned into DOS codes, without echo, the terminal's
// settings given back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/host.h"
#include "platform/posix/fd_console.h"
#include "tests/support/pty_session.h"
#include "tests/support/test_support.h"

namespace {

// Drives the console class directly over pipes within the test process, then runs the key echo
// program as a child, first with a pipe as its input and then on a pseudo-terminal. In the pipe
// tests the test plays the other end itself: bytes sent in come back as key codes, and draining
// shows when output was let go. The terminal fixture starts a new session for each test; its tests
// wait for the ready line and then for raw input before they send anything, and end by comparing
// the terminal's settings with the initial ones. The last test holds the host's pause against the
// system clock.
struct Pipe {
    Pipe() {
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        closeWriter();
        close(fds[0]);
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), long(bytes.size())); }
    void closeWriter() {
        if (fds[1] >= 0) close(fds[1]);
        // The -1 marks this end as closed, so a second call, from a test or from the destructor,
        // does not close a number that may by then belong to another descriptor.
        fds[1] = -1;
    }
    std::string drain() {
        // Without O_NONBLOCK the read after the last byte would wait for as long as a writer is
        // open. With it, read returns -1 on an empty pipe and the loop below ends.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[256];
        for (long n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int fds[2];
};

TEST(PipeConsoleTest, EveryByteIsOneKeyCodeThenNoKeyForever) {
    Pipe input;
    host::posix::FdConsole console(input.fds[0], STDOUT_FILENO);
    // Bytes that a terminal would decode arrive as they are from a pipe.
    input.send(std::string("a\0H\x1b[A\r\x7f\xE8", 9));
    // With the write end closed, the read after the ninth byte meets the end of input instead of
    // waiting, which lets the loop below finish.
    input.closeWriter();
    std::vector<int> keys;
    for (int key; (key = console.readKey()) != host::NO_KEY;) keys.push_back(key);
    // ESC [ A stays three keys, 27, 91 and 65. The byte 0xE8 must come back as 232, not as a
    // negative number, and the zero byte must not be taken for NO_KEY.
    EXPECT_EQ(keys, (std::vector<int>{'a', 0, 'H', 27, '[', 'A', 13, 127, 0xE8}));
    EXPECT_EQ(console.readKey(), host::NO_KEY);
    EXPECT_FALSE(console.keyWaiting());
    console.discardWaitingKeys();
    EXPECT_EQ(console.readKey(), host::NO_KEY);
}

TEST(PipeConsoleTest, KeyTestAndDiscardDoNotWait) {
    Pipe input;
    host::posix::FdConsole console(input.fds[0], STDOUT_FILENO);
    EXPECT_FALSE(console.keyWaiting());  // an open, empty pipe
    input.send("xy");
    EXPECT_TRUE(console.keyWaiting());
    EXPECT_EQ(console.readKey(), 'x');
    console.discardWaitingKeys();
    EXPECT_FALSE(console.keyWaiting());
    // Discarding drops what has arrived by then and not what comes later, so z is still delivered.
    input.send("z");
    EXPECT_EQ(console.readKey(), 'z');
    input.closeWriter();
    EXPECT_FALSE(console.keyWaiting());
    EXPECT_EQ(console.readKey(), host::NO_KEY);
}

// Output to a pipe waits for a moment someone may look: a key wanted, a
// message on standard error, a file read, the end; a terminal gets it at
// once (the terminal tests below) and alone gets the screen cleared.
TEST(PipeConsoleTest, OutputToAPipeWaitsUntilSomeoneMayLook) {
    // The pipes stand outside the inner block and outlive the console, so that what its destructor
    // writes still has an open pipe to go to.
    Pipe keys;
    Pipe output;
    Pipe errors;
    {
        host::posix::FdConsole console(keys.fds[0], output.fds[1], errors.fds[1]);
        console.becomeScreen();
        console.write("one\n");
        console.clearScreen();
        console.write("xx");
        EXPECT_EQ(output.drain(), "");
        // Testing for a key counts as wanting one, so a prompt without a line feed, here xx, is
        // out before an answer is expected. The text drained next also shows that clearScreen
        // added no bytes to the pipe.
        EXPECT_FALSE(console.keyWaiting());
        EXPECT_EQ(output.drain(), "one\nxx");
        console.write("two\n");
        console.writeErrors("three\n");
        EXPECT_EQ(output.drain(), "two\n");
        EXPECT_EQ(errors.drain(), "three\n");
        console.write("four\n");
        host::posix::flushScreen();
        EXPECT_EQ(output.drain(), "four\n");
        console.write("five\n");
        // A large write does not wait for an occasion: all 20005 bytes are out, in order, with no
        // key test or flush. They fit the 64 KiB that a Linux pipe holds by default, so the write
        // does not block while nobody reads.
        console.write(std::string(20000, 'x'));
        EXPECT_EQ(output.drain(), "five\n" + std::string(20000, 'x'));
        console.write("six\n");
    }
    EXPECT_EQ(output.drain(), "six\n");
}

TEST(PipeConsoleTest, RealProgramReadsStandardInput) {
    kt::RunOptions options;
    options.input = std::string("A\0M\r", 4);
    auto result = kt::runProgram(kt::programPath("platform_key_echo"), {}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "ready\n<65><0><77><13><end>\n");
}

class TerminalConsoleTest : public ::testing::Test {
protected:
    kt::PtySession session{kt::programPath("platform_key_echo"), {}};
};

TEST_F(TerminalConsoleTest, KeySequencesBecomeDosCodes) {
    ASSERT_TRUE(session.waitFor("ready\r\n"));
    // The ready line is not enough, because the program prints it before its first read, when the
    // terminal may still have its initial settings.
    ASSERT_TRUE(session.waitForRawInput());
    // A row pairs what the terminal sends with what the echo program prints. An extended key gives
    // two codes, 0 and then the DOS scan code. A dropped sequence prints nothing and has to be
    // swallowed whole, or its tail would show up as keys.
    struct Row {
        const char* name;
        std::string sent;
        std::string codes;
    } rows[] = {
        {"up", "\x1b[A", "<0><72>"},
        {"down", "\x1b[B", "<0><80>"},
        {"right", "\x1b[C", "<0><77>"},
        {"left", "\x1b[D", "<0><75>"},
        {"left, application mode", "\x1bOD", "<0><75>"},
        {"right, application mode", "\x1bOC", "<0><77>"},
        {"home", "\x1b[H", "<0><71>"},
        {"end", "\x1b[F", "<0><79>"},
        {"home, application mode", "\x1bOH", "<0><71>"},
        {"end, application mode", "\x1bOF", "<0><79>"},
        {"home, vt", "\x1b[1~", "<0><71>"},
        {"end, vt", "\x1b[4~", "<0><79>"},
        {"home, rxvt", "\x1b[7~", "<0><71>"},
        {"end, rxvt", "\x1b[8~", "<0><79>"},
        {"insert", "\x1b[2~", "<0><82>"},
        {"delete", "\x1b[3~", "<0><83>"},
        {"ctrl-left", "\x1b[1;5D", "<0><115>"},
        {"ctrl-right", "\x1b[1;5C", "<0><116>"},
        {"ctrl-end", "\x1b[1;5F", "<0><117>"},
        {"ctrl-home", "\x1b[1;5H", "<0><119>"},
        {"ctrl-left, rxvt", "\x1bOd", "<0><115>"},
        {"ctrl-right, rxvt", "\x1bOc", "<0><116>"},
        {"ctrl-home, rxvt", "\x1b[7^", "<0><119>"},
        {"ctrl-end, vt", "\x1b[4;5~", "<0><117>"},
        {"shift-left is left", "\x1b[1;2D", "<0><75>"},
        {"backspace as DEL", "\x7f", "<8>"},
        {"backspace as BS", "\b", "<8>"},
        {"enter", "\r", "<13>"},
        {"enter typed ahead", "\n", "<13>"},
        {"ordinary byte", "\xE8", "<232>"},
        {"page up dropped", "\x1b[5~", ""},
        {"function key dropped", "\x1bOP", ""},
        {"linux console function key dropped", "\x1b[[A", ""},
        {"alt-left dropped", "\x1b[1;3D", ""},
        {"alt with a letter dropped", "\x1bx", ""},
        {"two keys in one go", "\x1b[A\x1b[B", "<0><72><0><80>"},
        {"escape then a sequence", "\x1b\x1b[D", "<27><0><75>"},
    };
    for (const auto& row : rows) {
        // Keys sent while the program is not reading would be echoed by the
        // terminal. A full stop after each key shows where its codes end.
        ASSERT_TRUE(session.waitForRawInput());
        session.send(row.sent + ".");
        // For the up key this reads <0><72><46>, for a dropped key just <46>. A decoder that took
        // one byte too many would lose the full stop.
        EXPECT_EQ(session.readUntil("<46>"), row.codes + "<46>") << row.name;
    }

    // A lone ESC is the ESC key once nothing follows it for a moment.
    ASSERT_TRUE(session.waitForRawInput());
    session.send("\x1b");
    EXPECT_EQ(session.readUntil("<27>"), "<27>");
    ASSERT_TRUE(session.waitForRawInput());
    // The q goes only after <27> has come back. Sent together with the ESC it would be dropped
    // like the x in the table, and the program would not end.
    session.send("q");
    EXPECT_EQ(session.waitExit(), 3);
    // Nothing typed was echoed.
    EXPECT_EQ(session.output().find_first_of("x.[~^\x1b"), std::string::npos) << session.output();
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
}

TEST_F(TerminalConsoleTest, SettingsComeBackWhenASignalEndsTheProgramWhileItWaits) {
    ASSERT_TRUE(session.waitFor("ready\r\n"));
    ASSERT_TRUE(session.waitForRawInput());
    // Shows that the settings really were changed. Without this, the last comparison would also
    // pass for a program that leaves the terminal alone.
    EXPECT_FALSE(kt::sameSettings(session.settings(), session.initialSettings()));
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
}

TEST_F(TerminalConsoleTest, CtrlCStillEndsTheProgram) {
    ASSERT_TRUE(session.waitFor("ready\r\n"));
    ASSERT_TRUE(session.waitForRawInput());
    session.send("\x03");
    // Byte 3 has to end the program as SIGINT does, with status 130, and not be printed as the key
    // <3>.
    EXPECT_EQ(session.waitExit(), 128 + SIGINT);
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
}

TEST(TerminalKeyTestConsoleTest, KeyTestSeesKeysFromTheTerminal) {
    // With poll the program asks for a waiting key up to 3000 times, 10 ms apart, before each
    // read. A key test blind to the terminal would hold k back for about 30 seconds.
    kt::PtySession session(kt::programPath("platform_key_echo"), {"poll"});
    ASSERT_TRUE(session.waitFor("ready\r\n"));
    session.send("k");
    EXPECT_TRUE(session.waitFor("<107>"));
    session.send("q");
    EXPECT_EQ(session.waitExit(), 3);
    EXPECT_TRUE(kt::sameSettings(session.settings(), session.initialSettings()));
}

TEST(ClockTest, PauseLastsUntilTheSecondCountHasMovedOn) {
    auto h = host::makeSystemHost("C=/");
    const std::time_t start = std::time(nullptr);
    h->pauseSeconds(0);
    h->pauseSeconds(1);
    // Whole seconds are counted: with a start at 10.9, a pause that ends at 11.0 is long enough,
    // and one that ends at 10.95 is not.
    EXPECT_GE(std::time(nullptr), start + 1);
}

}  // namespace
