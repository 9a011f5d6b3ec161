// Wildcard sets and list files in process: the temporary list each pattern
// builds over a small fixture, and whole list runs over real files with a
// scripted console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/file_sets.h"
#include "converter/run_driver.h"
#include "converter/run_exit.h"
#include "tests/support/expected_texts.h"
#include "tests/support/failing_read_host.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The break keeps the letter a, itself a hex digit, out of the escape before it.
const std::string LATIN2 =
    "\x9F"
    "a\r\n";  // "ča" in Latin 2
const std::string ASCII = "ca\r\n";
// The key prompt is left out here, so the tests add kt::KEY_PROMPT themselves where a whole run is
// compared.
const std::string ALL_CONVERTED = "Sve specificirane datoteke uspjesno konvertirane.\n\n";

// Gives the exact text of one successful conversion in place, so the name stands on both sides of
// the arrow. The backspaces let each percentage overwrite the one before. The count of 1 fits only
// files that hold LATIN2, which has a single letter to change.
std::string converted(const std::string& name) {
    return name + " => " + name +
           "\nKonverzija iz Latin 2 standarda u ASCII\n\b\b\b\b0%\b\b\b\b100%\nBroj promjena: 1\n\n";
}

std::string notAllConverted(int count) {
    return "*** Sve specificirane datoteke NISU uspjesno konvertirane! ***\nBroj nekonvertiranih datoteka: " +
           std::to_string(count) + "\n\n";
}

// The fixture: C:\TXT with files of every kind, a few odd names on D:.
bool makeFixture(const kt::TempDir& root) {
    // create_directories makes the parents too, so c/txt and d come into being with their
    // subdirectories.
    for (const char* sub : {"c/cur", "c/txt/sub", "d/odd"}) fs::create_directories(root.file(sub));
    for (const char* name :
         {"A.TXT", "b.txt", "Mixed.Txt", "README", ".hidden", "ro.txt", "two.dots.txt", "notes.doc", "sub/inner.txt"})
        root.write(std::string("c/txt/") + name, LATIN2);
    // This follows the write because an ordinary user could no longer fill the file once it is
    // read-only.
    chmod(root.file("c/txt/ro.txt").c_str(), 0444);
    root.write("c/cur/here.txt", LATIN2);
    // Five of the names under odd hold a line feed, a carriage return, byte 1A, a backslash or a
    // colon. The pattern test expects just these five to be left out, so a change here also
    // changes its leftOut number.
    for (const char* name : {"d1.txt", "plain", "plain.", "odd/ok.txt", "odd/bad\nname.txt", "odd/cr\rname.txt",
                             "odd/eot\x1Aname.txt", "odd/back\\slash.txt", "odd/c:colon.txt"})
        root.write(std::string("d/") + name, LATIN2);
    // The value carries no result. It lets the function serve as the initialiser of a member,
    // which fixes when the fixture is built.
    return true;
}

// C: and D: are two temporary directories; the run stands in C:\CUR.
class FileSets : public ::testing::Test {
protected:
    // Replaces the host of the previous run, so output() shows the latest run alone and a
    // reference from an earlier call must not be used any more.
    host::Host& newHost(const std::string& keys = {}) {
        host = std::make_unique<kt::ScriptedHost>(keys, "C=" + root.file("c") + ";D=" + root.file("d"));
        return *host;
    }
    int run(const std::vector<std::string>& arguments, const std::string& keys = {}) {
        return kodaris::runKodaris(newHost(keys), arguments);
    }
    std::string list() const { return root.read("c/cur/KODARISL.$$$"); }
    bool listLeft() const { return root.exists("c/cur/KODARISL.$$$"); }
    std::string output() const { return host->output; }

    // Members are built in the order they are declared, and the next three lines depend on it: the
    // directory first, then its files, then the move into c/cur, which has to exist by then.
    // Destruction goes the other way round, so cwd ends before root does.
    kt::TempDir root;
    bool made = makeFixture(root);
    kt::ScopedWorkingDirectory cwd{root.file("c/cur")};
    std::unique_ptr<kt::ScriptedHost> host;
};

// Calls buildWildcardSet directly, so the names and their order are checked without converting a
// file.
TEST_F(FileSets, EachPatternBuildsItsList) {
    // The order is by byte value: the dot first, then capitals, then small letters, so README
    // comes before b.txt. A name without an extension is shown with a dot at its end, .hidden
    // included, and the directory sub is absent.
    const std::string allOfTxt =
        "C:\\TXT\\.hidden.\nC:\\TXT\\A.TXT\nC:\\TXT\\Mixed.Txt\nC:\\TXT\\README.\nC:\\TXT\\b.txt\n"
        "C:\\TXT\\notes.doc\nC:\\TXT\\ro.txt\nC:\\TXT\\two.dots.txt\n";
    struct Case {
        std::string pattern;
        int code;          // 0: built
        std::string list;  // the names shown, one a line
        std::size_t leftOut = 0;
    };
    // The directory part is shown in upper case with the separators as typed, while file names
    // keep their own case. A separator that has to be added is a backslash, hence
    // C:/TXT/SUB\inner.txt. A bare directory, with or without a backslash at its end, stands for
    // all its files, and a bare drive for those in its current directory. Code 5 covers a pattern
    // without matches, a missing directory and an unmapped drive alike.
    const Case cases[] = {
        {"c:\\txt\\*.txt", 0,
         "C:\\TXT\\A.TXT\nC:\\TXT\\Mixed.Txt\nC:\\TXT\\b.txt\nC:\\TXT\\ro.txt\nC:\\TXT\\two.dots.txt\n"},
        // "." comes first and is a directory, but it does not stand for its files.
        {"c:\\txt\\*.*", 0, allOfTxt},
        {"C:\\TXT\\", 0, allOfTxt},
        {"c:\\txt", 0, allOfTxt},
        {"c:/txt/sub", 0, "C:/TXT/SUB\\inner.txt\n"},
        {"c:\\TXT\\SUB\\*.TXT", 0, "C:\\TXT\\SUB\\inner.txt\n"},
        {"c:\\txt\\?.txt", 0, "C:\\TXT\\A.TXT\nC:\\TXT\\b.txt\n"},
        {"c:\\txt\\readme", 0, "C:\\TXT\\README.\n"},
        {"c:\\txt\\.hidden", 0, "C:\\TXT\\.hidden.\n"},
        {"..\\txt\\b*", 0, "..\\TXT\\b.txt\n"},
        {"d:*.txt", 0, "D:d1.txt\n"},
        // "plain." is a file of its own here, so "plain" keeps its name.
        {"d:", 0, "D:d1.txt\nD:plain\nD:plain.\n"},
        // Names no DOS name can reach stay out: line ends, the end-of-text
        // byte, a backslash or a colon would lead to other files.
        {"d:\\odd\\*", 0, "D:\\ODD\\ok.txt\n", 5},
        // Nothing is written into the current directory for a set.
        {"*.*", 0, "here.txt\n"},
        {"c:", 0, "C:here.txt\n"},
        {"here.txt", 0, "here.txt\n"},
        {"c:\\txt\\*.xyz", 5, ""},
        {"c:\\nosuch\\*.*", 5, ""},
        {"c:\\nosuch\\", 5, ""},
        {"c:\\txt\\sub\\..", 5, ""},
        {"e:\\*.*", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        host::Host& h = newHost();
        int code = 0;
        // Declared outside the try block so that it stays empty when building throws, which is
        // what the empty list of the code 5 cases expects.
        kodaris::WildcardSet set;
        try {
            kodaris::Report report(h, {});
            set = kodaris::buildWildcardSet(h, report, c.pattern);
        } catch (const kodaris::RunExit& exit) {
            // A failed build is reported by an exception that carries the exit code of the
            // program, not by a return value.
            code = static_cast<int>(exit.code);
        }
        EXPECT_EQ(code, c.code);
        std::string shown;
        for (const kodaris::SetEntry& entry : set.entries) {
            shown += entry.shown + "\n";
            // An entry holds two names: shown is the text for messages, and name is the one the
            // host must be able to find.
            EXPECT_TRUE(h.exists(entry.name)) << entry.name;
        }
        EXPECT_EQ(shown, c.list);
        EXPECT_EQ(set.leftOut, c.leftOut);
        if (c.code == 5) {
            EXPECT_EQ(output(), "*** Specificirane datoteke nisu nadjene! ***\n\n");
        }
        EXPECT_FALSE(listLeft());
    }
}

// This needs a file system that tells Two from TWO. The exact spelling wins when the directory is
// looked up, yet the message shows C:\TWO\a.txt for the file in Two. Only the contents of the two
// files tell which one was converted.
TEST_F(FileSets, DirectoryThatHoldsTwoSpellingsIsReachedAsTyped) {
    fs::create_directories(root.file("c/Two"));
    fs::create_directories(root.file("c/TWO"));
    root.write("c/Two/a.txt", LATIN2);
    root.write("c/TWO/a.txt", LATIN2);
    EXPECT_EQ(run({"la", "/DA!", "c:\\Two\\*.txt"}), 0);
    EXPECT_EQ(output(), kt::BANNER + converted("C:\\TWO\\a.txt") + ALL_CONVERTED + kt::KEY_PROMPT);
    EXPECT_EQ(root.read("c/Two/a.txt"), ASCII);
    EXPECT_EQ(root.read("c/TWO/a.txt"), LATIN2);
}

TEST_F(FileSets, WildcardRunConvertsEveryMatchInPlace) {
    // The read-only file costs one count and the exit code 2, but two.dots.txt after it is still
    // converted.
    EXPECT_EQ(run({"la", "/DA!", "c:\\txt\\*.txt"}), 2);  // ro.txt cannot be replaced
    EXPECT_EQ(output(), kt::BANNER + converted("C:\\TXT\\A.TXT") + converted("C:\\TXT\\Mixed.Txt") +
                            converted("C:\\TXT\\b.txt") +
                            "*** Datoteka C:\\TXT\\ro.txt je zasticena od pisanja! ***\n" +
                            converted("C:\\TXT\\two.dots.txt") + notAllConverted(1) + kt::KEY_PROMPT);
    for (const char* name : {"A.TXT", "Mixed.Txt", "b.txt", "two.dots.txt"})
        EXPECT_EQ(root.read(std::string("c/txt/") + name), ASCII) << name;
    // These stay in Latin 2 for different reasons: ro.txt is refused, README and notes.doc do not
    // match, and sub/inner.txt lies in a subdirectory that the set does not enter.
    for (const char* name : {"ro.txt", "README", "notes.doc", "sub/inner.txt"})
        EXPECT_EQ(root.read(std::string("c/txt/") + name), LATIN2) << name;
    EXPECT_FALSE(listLeft());
    // Comparing the whole directory shows that replacing the files leaves no extra file behind.
    EXPECT_EQ(kt::TempDir::listOf(root.file("c/txt")),
              (std::vector<std::string>{".hidden", "A.TXT", "Mixed.Txt", "README", "b.txt", "notes.doc", "ro.txt",
                                        "sub", "two.dots.txt"}));
}

TEST_F(FileSets, NamesWithoutExtensionAreConvertedUnderTheirOwnName) {
    EXPECT_EQ(run({"la", "/DA!", "c:\\txt\\RE*"}), 0);
    EXPECT_EQ(output(), kt::BANNER + converted("C:\\TXT\\README.") + ALL_CONVERTED + kt::KEY_PROMPT);
    EXPECT_EQ(root.read("c/txt/README"), ASCII);
    // The dot at the end belongs to the message alone. Writing to the shown name would have
    // created a second file.
    EXPECT_FALSE(root.exists("c/txt/README."));

    // Here plain and plain. are two separate files, and both must be converted, each under its own
    // name.
    EXPECT_EQ(run({"la", "/DA!", "d:plain*"}), 0);
    EXPECT_EQ(root.read("d/plain"), ASCII);
    EXPECT_EQ(root.read("d/plain."), ASCII);
}

TEST_F(FileSets, SetsWriteNothingIntoTheCurrentDirectory) {
    // Four ways to name the current directory: relative, by drive, in full and through its parent.
    for (const std::string pattern : {"*.*", "c:*.*", "C:\\CUR\\*.*", "..\\cur\\*.*"}) {
        SCOPED_TRACE(pattern);
        root.write("c/cur/here.txt", LATIN2);
        EXPECT_EQ(run({"la", "/DA!", pattern}), 0);
        EXPECT_EQ(kt::occurrences(output(), " => "), 1u);
        EXPECT_TRUE(output().ends_with(ALL_CONVERTED + kt::KEY_PROMPT));
        EXPECT_EQ(kt::TempDir::listOf(root.file("c/cur")), std::vector<std::string>{"here.txt"});
        EXPECT_EQ(root.read("c/cur/here.txt"), ASCII);
    }
}

// Every case starts from Latin 2 files and is checked both ways: listed files must have become
// ASCII and all others must be unchanged.
TEST_F(FileSets, ListFileLinesAreTakenAsTheyStand) {
    const std::string longName(120, 'n');
    root.write("c/cur/" + longName, LATIN2);
    fs::create_directory(root.file("c/cur/dir"));
    struct Case {
        std::string name;
        std::string list;
        std::vector<std::string> converted;
        int notConverted;
    };
    // With nothing trimmed, "a.txt " and " b.txt" name no existing file and both are counted. Byte
    // 1A ends the list, so b.txt after it is never reached, and its literal is split because b is
    // a hex digit. Skipped lines add nothing to the count, and an empty list is a success with
    // code 0.
    const Case cases[] = {
        {"plain", "a.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}, 0},
        {"line feeds only", "a.txt\nb.txt\n", {"a.txt", "b.txt"}, 0},
        {"no line feed at the end", "a.txt\r\nb.txt", {"a.txt", "b.txt"}, 0},
        {"empty lines and the temporary list skipped",
         "\r\n\r\nKODARISL.$$$\r\na.txt\r\n\r\nb.txt\r\nKODARISL.$$$",
         {"a.txt", "b.txt"},
         0},
        // Only the line that reads exactly so is passed by; any other name of
        // the file is an entry like any other.
        {"the temporary list under another spelling", "kodarisl.$$$\r\nb.txt\r\n", {"b.txt"}, 0},
        {"a missing entry", "a.txt\r\nmissing.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}, 1},
        {"nothing trimmed", "a.txt \r\n b.txt\r\n", {}, 2},
        {"a directory is not a file", "dir\r\na.txt\r\n", {"a.txt"}, 1},
        {"end of text",
         "a.txt\r\n\x1A"
         "b.txt\r\n",
         {"a.txt"},
         0},
        {"empty list", "", {}, 0},
        {"a long name", longName + "\r\n", {longName}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // KODARISL.$$$ is written as well, so that a conversion of it would show in its contents.
        for (const std::string& name : std::vector<std::string>{"a.txt", "b.txt", longName, "KODARISL.$$$"})
            root.write("c/cur/" + name, LATIN2);
        root.write("c/cur/names.lst", c.list);
        const int code = run({"la", "/DA!", "!names.lst"});
        EXPECT_EQ(code, c.notConverted ? 2 : 0);
        EXPECT_TRUE(
            output().ends_with((c.notConverted ? notAllConverted(c.notConverted) : ALL_CONVERTED) + kt::KEY_PROMPT))
            << output();
        for (const std::string& name : std::vector<std::string>{"a.txt", "b.txt", longName}) {
            const bool listed = std::find(c.converted.begin(), c.converted.end(), name) != c.converted.end();
            EXPECT_EQ(root.read("c/cur/" + name), listed ? ASCII : LATIN2) << name;
        }
        EXPECT_EQ(root.read("c/cur/names.lst"), c.list);
        // The file must still be there, since the list in use was names.lst. It turns to ASCII
        // only in the case where kodarisl.$$$ reaches it as an ordinary entry.
        EXPECT_EQ(root.read("c/cur/KODARISL.$$$"),
                  c.name == std::string("the temporary list under another spelling") ? ASCII : LATIN2);
    }
}

TEST_F(FileSets, ListWithAMissingEntryReportsEveryStep) {
    root.write("c/cur/a.txt", LATIN2);
    root.write("c/cur/b.txt", LATIN2);
    root.write("c/cur/names.lst", "a.txt\r\nmissing.txt\r\nb.txt\r\n");
    EXPECT_EQ(run({"la", "/DA!", "!names.lst"}), 2);
    EXPECT_EQ(output(), kt::BANNER + converted("a.txt") + "*** Datoteka missing.txt nije nadjena! ***\n\n" +
                            converted("b.txt") + notAllConverted(1) + kt::KEY_PROMPT);
}

TEST_F(FileSets, RefusedEntryIsCountedAndTheListGoesOn) {
    root.write("c/cur/a.txt", LATIN2);
    root.write("c/cur/b.txt", LATIN2);
    root.write("c/cur/names.lst", "a.txt\r\nb.txt\r\n");
    // Without /DA! each existing target is asked about, and the keys are used up in order: n
    // refuses a.txt, d accepts b.txt. A refusal counts as a file not converted, so the run ends
    // with 2.
    EXPECT_EQ(run({"la", "!names.lst"}, "nd"), 2);
    EXPECT_EQ(output(), kt::BANNER + "Datoteka a.txt vec postoji. Zelite li ju prepisati? Ne\n\n" +
                            "Datoteka b.txt vec postoji. Zelite li ju prepisati? Da\n" + converted("b.txt") +
                            notAllConverted(1) + kt::KEY_PROMPT);
    EXPECT_EQ(root.read("c/cur/a.txt"), LATIN2);
    EXPECT_EQ(root.read("c/cur/b.txt"), ASCII);
}

TEST_F(FileSets, ListFileThatCannotBeOpenedEndsTheRun) {
    fs::create_directory(root.file("c/cur/dir"));
    // The four lists are a missing file, a directory, an empty name and a file on an unmapped
    // drive. here.txt is named as well but stays untouched: the run does not fall back on the
    // other arguments when the list fails.
    for (const std::string list : {"!nosuch.lst", "!dir", "!", "!e:\\names.lst"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(run({"la", "/DA!", list, "here.txt"}), 11);
        EXPECT_EQ(output(),
                  kt::BANNER + "*** Nije moguce otvoriti datoteku u kojoj se nalazi lista! ***\n\n" + kt::KEY_PROMPT);
        EXPECT_EQ(root.read("c/cur/here.txt"), LATIN2);
    }
}

TEST_F(FileSets, OnlyTheTemporaryListIsDeletedAtTheEnd) {
    root.write("c/cur/KODARISL.$$$", "here.txt\r\n");
    // The list is deleted because it was given under the name KODARISL.$$$, and only after its
    // entry has been converted.
    EXPECT_EQ(run({"la", "/DA!", "!KODARISL.$$$"}), 0);
    EXPECT_EQ(root.read("c/cur/here.txt"), ASCII);
    EXPECT_FALSE(listLeft());

    root.write("c/cur/names.lst", "here.txt\r\n");
    // here.txt is already ASCII now, so this run checks only that a list under another name
    // survives.
    EXPECT_EQ(run({"la", "/DA!", "!names.lst"}), 0);
    EXPECT_TRUE(root.exists("c/cur/names.lst"));
}

// Escape is waiting before the run starts, so the first file stops after 0%. here.txt also matches
// but is never begun, neither summary is printed, and a.txt keeps its old contents with no partial
// result beside it.
TEST_F(FileSets, InterruptedSetLeavesEveryFileAndNoSummary) {
    root.write("c/cur/a.txt", LATIN2);
    EXPECT_EQ(run({"la", "/DA!", "*.txt"}, "\x1B"), 1);
    EXPECT_EQ(output(), kt::BANNER +
                            "a.txt => a.txt\nKonverzija iz Latin 2 standarda u ASCII\n\b\b\b\b0%"
                            "\n*** Konverzija prekinuta. ***\n\n" +
                            kt::KEY_PROMPT);
    EXPECT_EQ(root.read("c/cur/a.txt"), LATIN2);
    EXPECT_EQ(kt::TempDir::listOf(root.file("c/cur")), (std::vector<std::string>{"a.txt", "here.txt"}));
}

TEST_F(FileSets, ListThatCannotBeReadToItsEndIsNotReportedAsDone) {
    root.write("c/cur/a.txt", LATIN2);
    root.write("c/cur/b.txt", LATIN2);
    root.write("c/cur/names.lst", "a.txt\r\nb.txt\r\n");
    // The list's first read succeeds, every later one fails.
    kt::FailingReadHost failing("", "C=" + root.file("c"));
    failing.failingName = "names.lst";
    // The first entry with its line end takes 7 bytes, so 8 bytes give all of a.txt and only the
    // letter b of the next name. The run converts a.txt, fails on the next read and ends with 13.
    // The cut-off b must not be tried as a file name, which would add a message about a missing
    // file.
    failing.firstReadLimit = 8;
    EXPECT_EQ(kodaris::runKodaris(failing, {"la", "/DA!", "!names.lst"}), 13);
    // This host was not made by newHost, so its text is read from failing.output and not through
    // output().
    EXPECT_EQ(failing.output,
              kt::BANNER + converted("a.txt") + "\n*** Greska pri citanju datoteke!!! ***\n\n" + kt::KEY_PROMPT);
    EXPECT_EQ(root.read("c/cur/b.txt"), LATIN2);
}

}  // namespace
