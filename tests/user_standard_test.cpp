// User-defined standards: where the ".std" file is looked for, how its table
// line is taken, and the exits when it cannot be opened or read.
#include "converter/user_standard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "converter/run_exit.h"
#include "tests/support/test_support.h"

namespace {

using kodaris::LetterTable;
using kodaris::StandardRole;

constexpr StandardRole SRC = StandardRole::SOURCE;
constexpr StandardRole DST = StandardRole::DESTINATION;

// Expected when the file is there but does not open, as in the test with a directory of that name.
// A file that is missing gets a different text, which names the places searched, though the exit
// code is 7 in both cases.
const std::string OPEN_SOURCE = "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi ulazni standard! ***\n\n";
// One text serves both roles, so only the exit code tells them apart: 8 for the source, 10 for the
// destination.
const std::string NOT_READ = "*** Nije moguce ucitati korisnicki definirani standard! ***\n\n";

// Turns a table into text such as "61 62 0A", so that a failed comparison prints control bytes and
// bytes above 7F legibly.
std::string hex(const LetterTable& table) {
    std::string text;
    for (auto byte : table) {
        // Two hex digits, the space and the terminating zero fill the four bytes exactly.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", byte);
        text += cell;
    }
    // Takes off the space after the last byte. The table must have at least one byte, or there
    // would be nothing to remove.
    text.pop_back();
    return text;
}

// Builds the expected table the way a short table line is stored: the bytes given, then zeros.
// "abc\n" becomes 61 62 63 0A and six zeros, and bytes past the table's size are ignored.
LetterTable tableOf(const std::string& bytes) {
    LetterTable table{};
    for (std::size_t i = 0; i < bytes.size() && i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(bytes[i]);
    return table;
}

// What one load ended with: a table, or an exit code with the output written.
struct Outcome {
    // Stays empty when the load ended the run, so a test must check it before reading the table.
    std::optional<LetterTable> table;
    // Stays 0 when the load returned normally.
    int code = 0;
    std::string output;
};

// Runs one load with the program path taken from the host, and turns a thrown RunExit into a plain
// code. Other exceptions are not caught here and make the test fail.
Outcome load(kt::ScriptedHost& host, char letter, StandardRole role) {
    Outcome outcome;
    try {
        kodaris::Report report(host, {});
        outcome.table = kodaris::loadUserStandard(host, report, letter, host.programPath, role);
    } catch (const kodaris::RunExit& exit) {
        outcome.code = static_cast<int>(exit.code);
    }
    // Copied after the try block, so that the text written is kept for a load that returned and
    // for one that threw.
    outcome.output = host.output;
    return outcome;
}

TEST(UserStandardPath, DirectoryOfTheProgramThenLetter) {
    struct Row {
        std::string ownPath;
        char letter;
        std::string expected;
    };
    // The path is cut after its last slash, backslash or drive colon, and the letter with ".std"
    // is put there. What comes before the cut is kept as it is: mixed separators stay mixed, and
    // the dot in STARI.DIR is not taken for an extension.
    const Row rows[] = {
        {"C:\\UTIL\\KODARIS.EXE", 'x', "C:\\UTIL\\x.std"},
        {"/usr/lib/kodaris/kodaris", 'x', "/usr/lib/kodaris/x.std"},
        {"/kodaris", '1', "/1.std"},
        {"C:\\UTIL/bin\\KODARIS.EXE", 'q', "C:\\UTIL/bin\\q.std"},
        {"D:\\STARI.DIR\\KODARIS.EXE", 'z', "D:\\STARI.DIR\\z.std"},
        {"kodaris", 'x', "x.std"},      // no directory: the current one
        {"C:kodaris", 'x', "C:x.std"},  // drive only: its current directory
        {"C:\\kodaris", '$', "C:\\$.std"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(kodaris::userStandardPath(row.ownPath, row.letter), row.expected) << row.ownPath;
    }
}

// The last two fields have defaults, so a row for a successful load ends after its table. A code
// of 0 is what tells the test loop to expect a table.
struct FixtureRow {
    const char* name;
    std::string bytes;
    StandardRole role;
    std::string expectedTable;  // ten bytes when the load succeeds
    int code = 0;               // otherwise the exit code
    std::string output = {};    // and what was written before it
};

// All ten bytes are above 7F, so these rows also show that high bytes reach the table unchanged.
const std::string LATIN2_LETTERS = "\x9F\xE7\x86\xA7\xD0\xAC\xE6\x8F\xA6\xD1";
// Fills the table column of the failing rows, where the loop does not look at it.
const std::string NO_TABLE;

TEST(LoadUserStandard, FixtureFiles) {
    // The limit of 499 bytes counts the line feed. So 498 letters and a line feed pass, 499
    // letters and a line feed do not, and 499 letters that end the text pass because no line feed
    // is added to them.
    const std::string line498 = std::string(498, 'a');  // 499 with its line feed
    const std::string line499 = std::string(499, 'b');  // 500 with its line feed
    // Rows that use substr exchange the first bytes of a long line without changing its length:
    // "#" with line498.substr(1) is still 498 bytes. The row with a zero byte gives its length,
    // 12, because a string made from the bare literal would end at that byte.
    const FixtureRow rows[] = {
        {"comments then a table line", "# Latin 2\n# c s c z d C S C Z D\n" + LATIN2_LETTERS + "\nnever read\n", SRC,
         LATIN2_LETTERS},
        {"comments then a table line, destination", "# Latin 2\n#\n" + LATIN2_LETTERS + "\n", DST, LATIN2_LETTERS},
        {"a long fourth line is never read", "#\nabcdefghij\n" + std::string(600, 'y') + "\n", SRC, "abcdefghij"},
        {"only comments", "# one\n# two\n", SRC, NO_TABLE, 8, NOT_READ},
        {"only comments, destination", "# one\n# two\n", DST, NO_TABLE, 10, NOT_READ},
        {"empty file", "", SRC, NO_TABLE, 8, NOT_READ},
        {"empty file, destination", "", DST, NO_TABLE, 10, NOT_READ},
        {"600-character comment", "#" + std::string(599, 'c') + "\nabcdefghij\n", SRC, NO_TABLE, 8, NOT_READ},
        {"600-character comment, destination", "#" + std::string(599, 'c') + "\nabcdefghij\n", DST, NO_TABLE, 10,
         NOT_READ},
        {"499-character comment accepted", "#" + line498.substr(1) + "\nabcdefghij\n", SRC, "abcdefghij"},
        {"499-character table line accepted", "1234567890" + line498.substr(10) + "\n", SRC, "1234567890"},
        {"500-character comment refused", "#" + line499.substr(1) + "\nabcdefghij\n", SRC, NO_TABLE, 8, NOT_READ},
        {"500-character table line refused", line499 + "\n", DST, NO_TABLE, 10, NOT_READ},
        {"499 characters at the end of the text, no line feed", line499, SRC, std::string(10, 'b')},
        {"500 characters at the end of the text, no line feed", line499 + "b", SRC, NO_TABLE, 8, NOT_READ},
        {"CR LF line ends", "# Latin 2\r\n" + LATIN2_LETTERS + "\r\n", SRC, LATIN2_LETTERS},
        {"CR LF short table line", "#\r\nabc\r\n", SRC, "abc\n"},
        {"a CR inside the line is dropped", "ab\rcdefghijk\n", SRC, "abcdefghij"},
        {"table line of fewer than ten bytes", "#\nabc\n", SRC, "abc\n"},
        {"table line without a line feed", "#\nabcdefghij", SRC, "abcdefghij"},
        {"short table line without a line feed", "#\nabc", SRC, "abc"},
        {"1A before the table line ends the file",
         "# c\n\x1A"
         "abcdefghij\n",
         SRC, NO_TABLE, 8, NOT_READ},
        {"1A inside the table line ends it",
         "abc\x1A"
         "defghij\n",
         DST, "abc"},
        {"zero byte inside the table line", std::string("ab\0cdefghij\n", 12), SRC, "ab"},
        {"a line with # not first is the table", " #23456789\n", SRC, " #23456789"},
    };
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory and a new host for each row keep the file and the output of one row out
        // of the next.
        kt::TempDir dir;
        dir.write("x.std", row.bytes);
        kt::ScriptedHost host;
        // No file of this name is created; the search needs only the directory part of the path.
        host.programPath = dir.file("kodaris");
        Outcome outcome = load(host, 'x', row.role);
        if (row.code == 0) {
            // An ASSERT, because the next line reads the table and must not do so when there is
            // none.
            ASSERT_TRUE(outcome.table.has_value()) << "exit " << outcome.code << ": " << outcome.output;
            EXPECT_EQ(hex(*outcome.table), hex(tableOf(row.expectedTable)));
            EXPECT_EQ(outcome.output, "");
        } else {
            EXPECT_FALSE(outcome.table.has_value());
            EXPECT_EQ(outcome.code, row.code);
            EXPECT_EQ(outcome.output, row.output);
        }
    }
}

// An empty line is not skipped like a comment. It is the table line, and its line feed becomes the
// first byte of the table.
TEST(LoadUserStandard, EmptyTableLineIsLineFeedThenZeros) {
    kt::TempDir dir;
    dir.write("x.std", "# prazno\n\n");
    kt::ScriptedHost host;
    host.programPath = dir.file("kodaris");
    Outcome outcome = load(host, 'x', SRC);
    ASSERT_TRUE(outcome.table.has_value());
    EXPECT_EQ(hex(*outcome.table), "0A 00 00 00 00 00 00 00 00 00");
}

TEST(LoadUserStandard, FileThatCannotBeOpened) {
    struct Row {
        const char* name;
        StandardRole role;
        int code;
        // Each "@" stands for the temporary directory and its slash, which are known only when the
        // test runs.
        std::string output;
    };
    // A file that is not there is named, with every place it was looked for in.
    const Row rows[] = {
        {"source", SRC, 7,
         "\n*** Nije nadjena datoteka x.std u kojoj bi bio ulazni standard (trazena je: @x.std, "
         "@config/x.std)! ***\n\n"},
        {"destination", DST, 9,
         "\n*** Nije nadjena datoteka x.std u kojoj bi bio izlazni standard (trazena je: "
         "@x.std, @config/x.std)! ***\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kt::TempDir dir;
        dir.write("y.std", "abcdefghij\n");  // another letter's file does not count
        kt::ScriptedHost host;
        host.programPath = dir.file("kodaris");
        // This directory is not created, so the second place searched is missing too. The path
        // ends in a slash, and the message shows the file name directly after it.
        host.config = dir.file("config/");
        Outcome missing = load(host, 'x', row.role);
        EXPECT_FALSE(missing.table.has_value());
        EXPECT_EQ(missing.code, row.code);
        std::string expected = row.output;
        // Replaces one "@" at a time, searching from the front again, until none is left. With the
        // directory /tmp/k, "@config/x.std" becomes "/tmp/k/config/x.std".
        for (std::size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, dir.path() + "/");
        EXPECT_EQ(missing.output, expected);
    }
}

// The name exists here, so the load must report a file that does not open, not one that was not
// found.
TEST(LoadUserStandard, DirectoryNamedLikeTheFileCannotBeOpened) {
    kt::TempDir dir;
    std::string sub = dir.file("x.std");
    std::filesystem::create_directory(sub);
    kt::ScriptedHost host;
    host.programPath = dir.file("kodaris");
    Outcome outcome = load(host, 'x', SRC);
    EXPECT_EQ(outcome.code, 7);
    EXPECT_EQ(outcome.output, OPEN_SOURCE);
}

// Both directories hold an x.std, with different tables, so the bytes loaded show which of the two
// was read.
TEST(LoadUserStandard, LooksBesideTheProgramNotInTheCurrentDirectory) {
    kt::TempDir programDir;
    kt::TempDir workDir;
    programDir.write("x.std", "0123456789\n");
    workDir.write("x.std", "abcdefghij\n");
    kt::ScopedWorkingDirectory cwd(workDir.path());
    kt::ScriptedHost host;
    host.programPath = programDir.file("kodaris");
    Outcome outcome = load(host, 'x', DST);
    ASSERT_TRUE(outcome.table.has_value()) << outcome.output;
    EXPECT_EQ(hex(*outcome.table), hex(tableOf("0123456789")));
}

TEST(LoadUserStandard, ProgramPathWithoutDirectoryReadsTheCurrentDirectory) {
    kt::TempDir workDir;
    workDir.write("x.std", "# tu\nabcdefghij\n");
    kt::ScopedWorkingDirectory cwd(workDir.path());
    kt::ScriptedHost host;
    host.programPath = "kodaris";
    Outcome outcome = load(host, 'x', SRC);
    ASSERT_TRUE(outcome.table.has_value()) << outcome.output;
    EXPECT_EQ(hex(*outcome.table), hex(tableOf("abcdefghij")));
}

TEST(LoadUserStandard, FoundBesideTheProgramWhateverTheDriveMapping) {
    // The program's own path is a host path: C: mapped elsewhere must not move it.
    kt::TempDir dir;
    // Left empty on purpose: a search led here by the drive mapping would find no x.std, and the
    // load would give no table.
    kt::TempDir elsewhere;
    dir.write("x.std", "ABCDEFGHIJ\n");
    kt::ScriptedHost host("", "C=" + elsewhere.path());
    host.programPath = dir.file("kodaris");
    Outcome outcome = load(host, 'x', SRC);
    ASSERT_TRUE(outcome.table.has_value()) << outcome.output;
    EXPECT_EQ(hex(*outcome.table), hex(tableOf("ABCDEFGHIJ")));
}

}  // namespace
