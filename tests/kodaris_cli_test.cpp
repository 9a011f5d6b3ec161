// The real kodaris binary, run in temporary directories with keys piped on
// standard input.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

// Checks exit codes, screen text and the bytes left on disk, with one helper starting the program
// for each test. A test fills a fresh temporary directory, runs the converter inside it so that
// bare file names resolve there, and reads the files back afterwards. Tests share no state, but
// runs within one test can build on the files an earlier run left.
kt::RunResult kodaris(const std::vector<std::string>& arguments, const kt::TempDir& dir, const std::string& keys = {},
                      std::vector<std::pair<std::string, std::string>> env = {}) {
    kt::RunOptions options;
    options.workDir = dir.path();
    options.input = keys;
    options.env = std::move(env);
    return kt::runProgram(kt::programPath("kodaris"), arguments, options);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(KodarisCli, ConvertsTheSampleIntoANewFile) {
    kt::TempDir dir;
    const std::string sample = std::string(KODARIS_SOURCE_DIR) + "/samples/pismo.txt";
    const std::string before = kt::readFile(sample);
    const kt::RunResult run = kodaris({"la", sample, "pismo-ascii.txt"}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output,
                         "Konverzija iz Latin 2 standarda u ASCII\n\b\b\b\b0%\b\b\b\b100%\n"
                         "Broj promjena: 23\n\n" +
                             kt::KEY_PROMPT));
    const std::string converted = dir.read("pismo-ascii.txt");
    EXPECT_TRUE(contains(converted, "Dragi Djuro,\r\n"));
    // The second letter of the pair follows the case around it: "Dj" before the small letters of
    // Djuro, "DJ" at the end of these capitals.
    EXPECT_TRUE(contains(converted, "PS: CSCZDJ csczdj - sva slova"));
    // The sample belongs to the source tree, so a run that touched its input would spoil it for
    // later runs.
    EXPECT_EQ(kt::readFile(sample), before);
}

TEST(KodarisCli, InPlaceAnswersComeFromStandardInput) {
    struct Case {
        const char* keys;
        int code;
        const char* content;  // afterwards
    };
    const Case cases[] = {
        {"y", 0, "Mac\r\n"},
        {"yabc", 0, "Mac\r\n"},  // keys typed ahead are swallowed, the run still ends
        {"n", 1, "Ma\x9F\r\n"},
        {"", 1, "Ma\x9F\r\n"},  // end of input: answered "Ne"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        kt::TempDir dir;
        dir.write("a.txt", "Ma\x9F\r\n");
        const kt::RunResult run = kodaris({"la", "a.txt"}, dir, c.keys);
        // Checked apart from the exit code, because a run still waiting for a key would otherwise
        // look like a wrong answer.
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        EXPECT_EQ(dir.read("a.txt"), c.content);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    }
}

TEST(KodarisCli, EscapeInterruptsAndLeavesTheInput) {
    kt::TempDir dir;
    const std::string text(200000, '\x9F');
    dir.write("big.txt", text);
    // The "y" answers the overwrite question; the Escape behind it is left for the conversion to
    // find.
    const kt::RunResult run = kodaris({"la", "big.txt"}, dir, "y\x1B");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.output, "\n*** Konverzija prekinuta. ***\n\n" + kt::KEY_PROMPT));
    EXPECT_EQ(dir.read("big.txt"), text);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"big.txt"});

    // With /ESC the same key is swallowed.
    const kt::RunResult ignored = kodaris({"la", "/esc", "big.txt"}, dir, "y\x1B");
    EXPECT_EQ(ignored.exitCode, 0);
    // Works on the same file, so it relies on the interrupted run having left it whole. Each byte
    // 9F becomes one "c", which keeps the length at 200000.
    EXPECT_EQ(dir.read("big.txt"), std::string(200000, 'c'));
}

TEST(KodarisCli, FullDiskIsAWriteFailure) {
    kt::TempDir dir;
    dir.write("in.txt", "\x9F");
    // Opening /dev/full succeeds and writing to it fails, so even one byte reaches the error. No
    // keys are given, hence /da!: an overwrite question at end of input would be answered no, with
    // code 1.
    const kt::RunResult run = kodaris({"la", "/da!", "in.txt", "/dev/full"}, dir);
    EXPECT_EQ(run.exitCode, 14);
    EXPECT_TRUE(contains(run.output, "*** Greska pri zapisivanju datoteke! (disk pun?) ***"));
}

// A file that only its last byte decides: its start goes to the output while
// detection reads it, and the rest is converted after it.
TEST(KodarisCli, FileDecidedByItsLastByteConvertsAsWithTheSourceGiven) {
    kt::TempDir dir;
    std::string text;
    // Plain ASCII lines give detection nothing to go by before the final byte.
    for (int line = 0; text.size() < 300000; ++line) text += "Redak " + std::to_string(line) + ".\r\n";
    text += "\x9F";
    dir.write("late.txt", text);
    std::string shown[2];
    for (int detected = 0; detected < 2; ++detected) {
        const kt::RunResult run =
            kodaris({detected ? "a" : "la", "/da!", "late.txt", detected ? "found.txt" : "given.txt"}, dir);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::size_t report = run.output.find("Konverzija iz");
        // Must stop the test here, since substr throws when given npos.
        ASSERT_NE(report, std::string::npos) << run.output;
        // Text before the report is dropped because the two runs name different output files.
        shown[detected] = run.output.substr(report);
    }
    EXPECT_EQ(shown[1], shown[0]);
    const std::string converted = dir.read("given.txt");
    EXPECT_TRUE(converted == text.substr(0, text.size() - 1) + "c");
    EXPECT_TRUE(dir.read("found.txt") == converted);
    EXPECT_EQ(kodaris({"a", "/da!", "late.txt"}, dir).exitCode, 0);
    EXPECT_TRUE(dir.read("late.txt") == converted);
    // The in-place run has just replaced the input with ASCII, so the Latin 2 text is put back
    // first.
    dir.write("late.txt", text);
    const kt::RunResult full = kodaris({"a", "/da!", "late.txt", "/dev/full"}, dir);
    EXPECT_EQ(full.exitCode, 14) << full.output;
    EXPECT_TRUE(contains(full.output, "*** Greska pri zapisivanju datoteke! (disk pun?) ***"));
}

TEST(KodarisCli, DriveNamesReachMappedDirectoriesWhateverTheCase) {
    kt::TempDir dir;
    kt::TempDir other;
    other.write("in.txt", "\xAC");
    // The directory is mapped as "d" and asked for as both "d:" and "D:"; IN.TXT has to find
    // in.txt, while the new file keeps the spelling Out.Txt.
    const kt::RunResult run = kodaris({"LA", "d:\\IN.TXT", "D:\\Out.Txt"}, dir, {},
                                      {{"KODARIS_DRIVES", "C=" + dir.path() + ";d=" + other.path()}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(other.read("Out.Txt"), "C");
}

}  // namespace
