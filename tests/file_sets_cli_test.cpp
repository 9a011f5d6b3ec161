// Wildcard sets and list files through the real kodaris binary, with C: and
// D: mapped to temporary directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The literal is split because a hex escape takes in every hex digit after it: written in one
// piece, the letter a would become part of the escape instead of a character of its own.
const std::string LATIN2 =
    "\x9F"
    "a\r\n";  // "ča" in Latin 2
const std::string ASCII = "ca\r\n";
const std::string ALL_CONVERTED = "Sve specificirane datoteke uspjesno konvertirane.\n\n" + kt::KEY_PROMPT;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// C: is `root/c`, D: is `root/d`; the program runs in C:\WORK.
class FileSetsCli : public ::testing::Test {
protected:
    // The body runs after all members are built, so root is usable here although it is declared at
    // the end of the class. Both drive directories then exist before a test starts the program.
    FileSetsCli() {
        fs::create_directories(root.file("c/work"));
        fs::create_directories(root.file("d"));
    }

    // The drive mapping reaches the child process through KODARIS_DRIVES, as letter=directory
    // pairs joined by semicolons. The tests here pass no keys, because /DA! keeps the program from
    // asking before it overwrites a file.
    kt::RunResult kodaris(const std::vector<std::string>& arguments, const std::string& keys = {}) {
        kt::RunOptions options;
        options.workDir = root.file("c/work");
        options.input = keys;
        options.env = {{"KODARIS_DRIVES", "C=" + root.file("c") + ";D=" + root.file("d")}};
        return kt::runProgram(kt::programPath("kodaris"), arguments, options);
    }
    void write(const std::string& name, const std::string& bytes) { root.write("c/work/" + name, bytes); }
    std::string read(const std::string& name) const { return root.read("c/work/" + name); }
    bool exists(const std::string& name) const { return root.exists("c/work/" + name); }
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        // A directory_iterator gives its entries in no fixed order, so the names have to be sorted
        // before tests can compare the whole vector.
        for (const auto& entry : fs::directory_iterator(root.file("c/work")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kt::TempDir root;
};

// The missing name stands between two good ones, so a converted b.txt proves that the walk goes on
// after a failure. The failure still shows in exit code 2 and in the count of 1.
TEST_F(FileSetsCli, MissingEntryIsCountedAndTheOthersConverted) {
    write("a.txt", LATIN2);
    write("b.txt", LATIN2);
    write("names.lst", "a.txt\r\nmissing.txt\r\nb.txt\r\n");
    const kt::RunResult run = kodaris({"la", "/DA!", "!names.lst"});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(contains(run.output, "*** Datoteka missing.txt nije nadjena! ***\n\n"));
    EXPECT_TRUE(run.output.ends_with(
        "*** Sve specificirane datoteke NISU uspjesno konvertirane! ***\nBroj nekonvertiranih datoteka: 1\n\n" +
        kt::KEY_PROMPT));
    EXPECT_EQ(read("a.txt"), ASCII);
    EXPECT_EQ(read("b.txt"), ASCII);
    EXPECT_TRUE(exists("names.lst"));
}

TEST_F(FileSetsCli, SetsLeaveNoFileBehind) {
    for (const std::string pattern : {"*.*", "c:\\work\\*.*", "C:/WORK/*"}) {
        SCOPED_TRACE(pattern);
        // Each pass needs a fresh Latin 2 file, because the pass before left a.txt in ASCII.
        write("a.txt", LATIN2);
        const kt::RunResult run = kodaris({"la", "/DA!", pattern});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // One arrow means one entry. A working file of the program that was caught by the pattern
        // would add a second.
        EXPECT_EQ(kt::occurrences(run.output, " => "), 1u) << run.output;
        EXPECT_TRUE(run.output.ends_with(ALL_CONVERTED));
        EXPECT_EQ(read("a.txt"), ASCII);
        EXPECT_EQ(workFiles(), std::vector<std::string>{"a.txt"});
    }
}

TEST_F(FileSetsCli, NoMatchEndsWithCodeFive) {
    write("a.txt", LATIN2);
    const kt::RunResult run = kodaris({"la", "/DA!", "*.xyz"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(run.output.ends_with("*** Specificirane datoteke nisu nadjene! ***\n\n" + kt::KEY_PROMPT));
    EXPECT_EQ(workFiles(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(read("a.txt"), LATIN2);
}

// The state left by a.txt decides how b.txt begins. In a.txt the first letter becomes c, then
// $off$ is dropped and stops conversion. So the first \x9F of b.txt stays as it is, $on$ is
// dropped, and the second becomes c. The two spaces are those on either side of the marker. With a
// reset between files, b.txt would start with c.
TEST_F(FileSetsCli, MarkerStateCrossesFromOneEntryToTheNext) {
    write("a.txt", "\x9F $off$");
    write("b.txt", "\x9F $on$ \x9F");
    const kt::RunResult run = kodaris({"la", "/DA!", "*.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(read("a.txt"), "c ");
    EXPECT_EQ(read("b.txt"), "\x9F  c");
}

// The two files use different code pages, so a source detected once and kept for the whole set
// would fail on b.txt. \xD1 shows that one byte can grow to two letters, Dj.
TEST_F(FileSetsCli, EachEntryIsDetectedOnItsOwn) {
    write("a.txt", "\xD1uro \x9F");  // Latin 2
    write("b.txt", "x\x9Ey");        // Win 3.1 EE
    const kt::RunResult run = kodaris({"a", "/DA!", "*.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output,
                         "a.txt => a.txt\nAutodetekcija standarda...\n"
                         "Konverzija iz Latin 2 standarda u ASCII\n"));
    EXPECT_TRUE(contains(run.output,
                         "b.txt => b.txt\nAutodetekcija standarda...\n"
                         "Konverzija iz Win 3.1 EE standarda u ASCII\n"));
    EXPECT_EQ(read("a.txt"), "Djuro c");
    EXPECT_EQ(read("b.txt"), "xzy");

    // With /BBS the source is fixed for the whole list.
    write("names.lst", "a.txt\r\nb.txt\r\n");
    // Both files are already ASCII after the first run, so this run checks only the exit code and
    // that no detection message appears.
    const kt::RunResult bbs = kodaris({"c", "/BBS", "/DA!", "!names.lst"});
    EXPECT_EQ(bbs.exitCode, 0) << bbs.output;
    EXPECT_FALSE(contains(bbs.output, "Autodetekcija"));
}

// Names are given before and after the list file, and both stay unconverted: the list replaces
// them wherever it stands among the arguments.
TEST_F(FileSetsCli, ListFileTakesThePlaceOfFileNames) {
    for (const char* name : {"x.txt", "y.txt", "listed.txt", "last.txt"}) write(name, LATIN2);
    write("names.lst", "listed.txt\r\nlast.txt");  // no line feed at the end
    const kt::RunResult run = kodaris({"la", "/DA!", "x.txt", "!names.lst", "y.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with(ALL_CONVERTED));
    EXPECT_EQ(read("listed.txt"), ASCII);
    EXPECT_EQ(read("last.txt"), ASCII);
    EXPECT_EQ(read("x.txt"), LATIN2);
    EXPECT_EQ(read("y.txt"), LATIN2);
}

TEST_F(FileSetsCli, PatternOnAMappedDrive) {
    fs::create_directories(root.file("d/txt"));
    root.write("d/txt/NAME.TXT", LATIN2);
    const kt::RunResult run = kodaris({"la", "/DA!", "d:\\txt\\*.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The typed directory is shown in upper case although it is lower case on disk, and *.txt
    // matches NAME.TXT whatever the case.
    EXPECT_TRUE(contains(run.output, "D:\\TXT\\NAME.TXT => D:\\TXT\\NAME.TXT\n"));
    EXPECT_EQ(root.read("d/txt/NAME.TXT"), ASCII);
}

TEST_F(FileSetsCli, LongListsAreWalkedWholeEveryEntryOnce) {
    // 300 is more than a single byte can count: a counter of that size would show 44 instead.
    constexpr int COUNT = 300;
    std::string names;
    for (int i = 0; i < COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        write(name, LATIN2);
        names += std::string("gone") + name + "\r\n";
    }
    const kt::RunResult run = kodaris({"la", "/DA!", "f*.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() - 200);
    EXPECT_EQ(kt::occurrences(run.output, " => "), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        // The arrow is part of the search because a name stands on both sides of it. Together with
        // the total above, one hit for each name rules out both repeated and skipped entries.
        EXPECT_EQ(kt::occurrences(run.output, std::string(name) + " => "), 1u) << name;
        EXPECT_EQ(read(name), ASCII) << name;
    }

    // The count of files not converted does not wrap either.
    write("gone.lst", names);
    const kt::RunResult gone = kodaris({"la", "/DA!", "!gone.lst"});
    EXPECT_EQ(gone.exitCode, 2);
    EXPECT_TRUE(gone.output.ends_with("Broj nekonvertiranih datoteka: 300\n\n" + kt::KEY_PROMPT));
}

}  // namespace
