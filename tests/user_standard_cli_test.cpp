// User-defined standards end to end: a copy of kodaris with ".std" files beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

// A standard that puts the ten letters on the digits 0 to 9.
const std::string DIGITS_STD = "# digits for letters\r\n# c s c z d C S C Z D\r\n0123456789\r\nignored line\r\n";

class UserStandardCli : public ::testing::Test {
protected:
    kt::TempDir programDir;
    kt::TempDir work;
    std::string program = programDir.file("kodaris");

    void SetUp() override {
        kt::writeFile(program, kt::readFile(kt::programPath("kodaris")));
        chmod(program.c_str(), 0755);
        programDir.write("x.std", DIGITS_STD);
    }
    kt::RunResult run(const std::vector<std::string>& arguments) {
        kt::RunOptions options;
        options.workDir = work.path();
        return kt::runProgram(program, arguments, options);
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(UserStandardCli, ConvertsIntoAndOutOfTheTable) {
    work.write("l2.txt", "\x9F\xE7\x86\xA7\xD0 \xAC\xE6\x8F\xA6\xD1");
    kt::RunResult into = run({"Lx", "l2.txt", "digits.txt"});  // the matrix is lower-cased: x.std
    EXPECT_EQ(into.exitCode, 0) << into.output;
    EXPECT_TRUE(contains(into.output, "Konverzija iz Latin 2 standarda u korisnicki definiran standard\n"));
    EXPECT_EQ(work.read("digits.txt"), "01234 56789");

    kt::RunResult back = run({"xa", "digits.txt", "ascii.txt"});
    EXPECT_EQ(back.exitCode, 0) << back.output;
    EXPECT_TRUE(contains(back.output, "Konverzija iz korisnicki definiranog standarda u ASCII\n"));
    EXPECT_EQ(work.read("ascii.txt"), "csczdj CSCZDJ");

    // The same letter twice is no reason for a warning.
    kt::RunResult same = run({"xx", "digits.txt", "same.txt"});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_FALSE(contains(same.output, "isti standard"));
    EXPECT_EQ(work.read("same.txt"), "01234 56789");
}

TEST_F(UserStandardCli, OneLetterDetectsTheSourceAndWritesTheTable) {
    work.write("w.txt",
               "\x9E"
               "a");
    kt::RunResult run1 = run({"x", "/DA!", "w.txt"});
    EXPECT_EQ(run1.exitCode, 0) << run1.output;
    EXPECT_TRUE(contains(run1.output,
                         "Autodetekcija standarda...\n"
                         "Konverzija iz Win 3.1 EE standarda u korisnicki definiran standard\n"));
    EXPECT_EQ(work.read("w.txt"), "3a");
}

TEST_F(UserStandardCli, MissingOrBrokenFilesEndTheRunByRole) {
    programDir.write("b.std", "# only comments\n");
    work.write("f.txt", "text");
    struct Case {
        std::string matrix;
        int code;
        std::string message;
    };
    const Case cases[] = {
        // A file that is not there is named, with the places it was looked for in.
        {"yc", 7,
         "\n*** Nije nadjena datoteka y.std u kojoj bi bio ulazni standard (trazena je: " + programDir.file("y.std")},
        {"cy", 9,
         "\n*** Nije nadjena datoteka y.std u kojoj bi bio izlazni standard (trazena je: " + programDir.file("y.std")},
        {"yz", 7, "ulazni standard"},   // only the source is reported
        {"ay", 9, "izlazni standard"},  // before the refusal of an ASCII source
        {"y", 7, "ulazni standard"},    // one letter is read as the source
        {"bc", 8, "*** Nije moguce ucitati korisnicki definirani standard! ***\n\n"},
        {"cb", 10, "*** Nije moguce ucitati korisnicki definirani standard! ***\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        const kt::RunResult result = run({c.matrix, "f.txt"});
        EXPECT_EQ(result.exitCode, c.code);
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        EXPECT_FALSE(contains(result.output, "izlazni standard") && c.code == 7);
    }
    EXPECT_EQ(work.read("f.txt"), "text");
}

}  // namespace
