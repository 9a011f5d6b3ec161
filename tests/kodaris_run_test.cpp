// Whole converter runs in process: the command line, the modes, the per-file
// steps and every exit, with a scripted console and clock over real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "converter/per_file.h"
#include "converter/run_driver.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

// Three bytes here are letters that change between standards: 9F, E7 and D1, so conversions of
// this text to another standard report 3 changes. D1 becomes the two letters Dj in ASCII, which
// makes that result one byte longer than the source.
const std::string LATIN2_TEXT =
    "Ma\x9F"
    "ka i \xE7"
    "ume, \xD1"
    "uro.\r\n";  // Mačka i šume, Đuro.

// Each test works in a directory of its own, so plain names in arguments and in list files mean
// the files written through dir. A test may call run several times: the files and the settings at
// the end of the class carry over, while the scripted host, with its keys, output and pauses, is
// new each time.
class KodarisRun : public ::testing::Test {
protected:
    // Must stay above cwd: members are built in the order they are declared, and cwd takes its
    // path from here. They are destroyed in reverse, so cwd goes while dir still exists.
    kt::TempDir dir;
    kt::ScopedWorkingDirectory cwd{dir.path()};

    // Copies the fixture's settings into a new host before the converter starts, so a test has to
    // change them before this call. With no keys the script is empty, and an overwrite question
    // then meets the end of input, which counts as No.
    int run(const std::vector<std::string>& arguments, const std::string& keys = {}) {
        host = std::make_unique<kt::ScriptedHost>(keys, "C=/");
        host->programPath = programPath;
        host->outputTerminal = outputTerminal;
        host->messagesLanguage = language;
        code = kodaris::runKodaris(*host, arguments);
        return code;
    }
    // Refers to text held by the current host, which is null before the first run and replaced by
    // the next one, so the checks of a run must come before another starts.
    const std::string& output() const { return host->output; }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }

    std::unique_ptr<kt::ScriptedHost> host;
    int code = -1;
    std::string programPath = "/usr/local/bin/kodaris";
    bool outputTerminal = false;
    host::Language language = host::Language::CROATIAN;
};

// The progress figure is for someone watching: in batch it goes only to a
// terminal, so a log holds none.
TEST_F(KodarisRun, ProgressOnlyWhereSomeoneWatches) {
    struct Case {
        std::vector<std::string> arguments;
        bool terminal;
        bool progress;
    };
    const Case cases[] = {
        {{"la", "--batch", "/DA!", "a.txt"}, false, false},
        {{"la", "--batch", "/DA!", "a.txt"}, true, true},
        {{"la", "/DA!", "a.txt"}, false, true},  // a DOS run, keys and all
        {{"la", "--quiet", "/DA!", "a.txt"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments[1] << (c.terminal ? " on a terminal" : " into a log"));
        dir.write("a.txt", LATIN2_TEXT);
        outputTerminal = c.terminal;
        EXPECT_EQ(run(c.arguments, "k"), 0);
        // A text this short gets just two figures, 0% and 100%, each after four backspaces.
        // Comparing with c.progress checks the rows that must not show them as well as those that
        // must.
        EXPECT_EQ(said("\b\b\b\b0%\b\b\b\b100%"), c.progress) << output();
    }
}

// The same run in English: the banner, the report lines and the key prompt.
TEST_F(KodarisRun, EnglishRunWritesEveryTextInEnglish) {
    dir.write("a.txt", LATIN2_TEXT);
    language = host::Language::ENGLISH;
    EXPECT_EQ(run({"la", "a.txt"}, "dk"), 0);
    EXPECT_EQ(output(),
              "\nKodaris 2.5 - Croatian letters in plain text\nBy the Kodaris developers\n\n"
              "File a.txt already exists. Overwrite it (D = yes, N = no)? Yes\n"
              "a.txt => a.txt\nConverting from Latin 2 to ASCII\n\b\b\b\b0%\b\b\b\b100%\nChanges: 3\n\n"
              "Press any key to continue:");
    EXPECT_EQ(run({"/?"}, "k"), 3);
    EXPECT_TRUE(said("Example: Kodaris ca /GLUP /NEMOJ input.txt output.txt\n"));
    EXPECT_TRUE(said(" !LISTA.LST names the file that lists the files to convert\nPress any key to continue:"));
}

TEST_F(KodarisRun, HelpIsShownForEveryTriggerWithTenSecondsOfPause) {
    // The last row asks for help through the h in its first argument. Its x.txt is never written,
    // yet the run ends with 3 and not with the 15 of a missing file, so help comes before any look
    // at the file.
    const std::vector<std::vector<std::string>> triggers = {{}, {"/?"}, {"-h"}, {"/HELP"}, {"?"}, {"ch", "x.txt"}};
    for (const auto& arguments : triggers) {
        EXPECT_EQ(run(arguments, "k"), 3);
        EXPECT_EQ(output().substr(0, kt::BANNER.size()), kt::BANNER);
        EXPECT_TRUE(said("Primjer sintakse: Kodaris ca /GLUP /NEMOJ ulaz.txt izlaz.txt\n"));
        EXPECT_TRUE(said("l - Latin II (CP852)                   i - ISO 8859-2\nu - UTF-8 (Unicode)\n\n /GLUP"));
        EXPECT_TRUE(
            said(" !LISTA.LST odredjuje datoteku u kojoj se nalazi spisak datoteka za konverziju\n" + kt::KEY_PROMPT));
        EXPECT_EQ(host->pauses, (std::vector<unsigned>{4, 6}));
    }
}

TEST_F(KodarisRun, RefusesBadCommandLines) {
    dir.write("x.txt", LATIN2_TEXT);
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    // Code 3 is for a command line that makes no sense, 4 for ASCII as the source, 15 for a
    // missing input and 16 for a missing output directory. The two texts for code 3 differ in one
    // mark: the exclamation mark is for options with no file name among them. The last message
    // ends with one line break, the others with two, and the comparison below is exact.
    const Case cases[] = {
        {{"ca"}, 3, "*** Greska u parametrima. Kodaris /? za spisak opcija. ***\n\n"},
        {{"cab", "x.txt"}, 3, "*** Greska u parametrima. Kodaris /? za spisak opcija. ***\n\n"},
        {{"ca", "/DA!"}, 3, "*** Greska u parametrima! Kodaris /? za spisak opcija. ***\n\n"},
        {{"ca", "/DA!", "-g", "/ESC"}, 3, "*** Greska u parametrima! Kodaris /? za spisak opcija. ***\n\n"},
        {{"ac", "x.txt"}, 4, "*** Konverzija iz ASCII standarda nije moguca! ***\n\n"},
        {{"AC", "/BBS", "x.txt"}, 4, "*** Konverzija iz ASCII standarda nije moguca! ***\n\n"},
        {{"ca", "c:\\txt\\"}, 15, "*** Datoteka c:\\txt\\ nije nadjena! ***\n\n"},
        {{"lc", "missing.txt", "out.txt"}, 15, "*** Datoteka missing.txt nije nadjena! ***\n\n"},
        {{"lc", "x.txt", "no/such/dir/out.txt"},
         16,
         "*** Direktorij u kojem bi bila datoteka no/such/dir/out.txt ne postoji! ***\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        EXPECT_EQ(run(c.arguments, "k"), c.code);
        EXPECT_EQ(output(), kt::BANNER + c.message + kt::KEY_PROMPT);
        EXPECT_EQ(dir.read("x.txt"), LATIN2_TEXT);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"x.txt"});
    }
}

TEST_F(KodarisRun, TwoNameConversionReportsEveryStep) {
    dir.write("in.txt", LATIN2_TEXT);
    EXPECT_EQ(run({"lw", "in.txt", "out.txt"}), 0);
    EXPECT_EQ(output(), kt::BANNER +
                            "in.txt => out.txt\n"
                            "Konverzija iz Latin 2 standarda u Win 3.1 EE standard\n"
                            "\b\b\b\b0%\b\b\b\b100%"
                            "\nBroj promjena: 3\n\n" +
                            kt::KEY_PROMPT);
    EXPECT_EQ(dir.read("out.txt"),
              "Ma\xE8"
              "ka i \x9A"
              "ume, \xD0"
              "uro.\r\n");
    EXPECT_EQ(dir.read("in.txt"), LATIN2_TEXT);
}

TEST_F(KodarisRun, ChoosesFilesFromTheLastTwoNames) {
    struct Case {
        std::vector<std::string> arguments;
        std::string converted;  // file that receives the ASCII text
    };
    // Options may stand before, between and after the names without counting as names. In the
    // second row that leaves b.txt to be read and c.txt to be written; with a single name, as in
    // the last two rows, the file is converted in place.
    const Case cases[] = {
        {{"la", "b.txt", "/DA!", "c.txt"}, "c.txt"},
        {{"LA", "/q", "b.txt", "-x", "c.txt", "/ESC", "-E"}, "c.txt"},
        {{"la", "/DA!", "b.txt"}, "b.txt"},
        {{"la", "b.txt", "/DA!"}, "b.txt"},
    };
    for (const Case& c : cases) {
        kt::TempDir fresh;
        // Takes the place of the fixture's directory for this row. In a fresh one, the c.txt of
        // the first row cannot bring up the overwrite question in the second, which has no /DA!.
        kt::ScopedWorkingDirectory here(fresh.path());
        fresh.write("a.txt", "a\x9F");
        fresh.write("b.txt", "b\x9F");
        EXPECT_EQ(run(c.arguments), 0) << output();
        EXPECT_EQ(fresh.read("a.txt"), "a\x9F");
        EXPECT_EQ(fresh.read(c.converted), "bc");
        if (c.converted == "c.txt") {
            EXPECT_EQ(fresh.read("b.txt"), "b\x9F");
        }
        EXPECT_FALSE(fresh.exists("Kodaris.$$$"));
    }
}

// A shell puts the matching names in place of an unquoted wildcard: of
// `kodaris la *.txt` the last match would be overwritten by the one before.
TEST_F(KodarisRun, MoreThanTwoFileNamesAreRefusedBeforeAnyFileIsTouched) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"la", "a.txt", "b.txt", "c.txt"}, {"l", "/DA!", "a.txt", "/ESC", "b.txt", "c.txt", "d.txt"}}) {
        kt::TempDir fresh;
        kt::ScopedWorkingDirectory here(fresh.path());
        fresh.write("a.txt", "a\x9F");
        fresh.write("b.txt", "b\x9F");
        fresh.write("c.txt", "c\x9F");
        EXPECT_EQ(run(arguments), 3);
        EXPECT_EQ(output(), kt::BANNER +
                                "*** Greska u parametrima: navedite jednu ili dvije datoteke; zamjenske znakove * i ? "
                                "stavite u navodnike. ***\n\n" +
                                kt::KEY_PROMPT);
        EXPECT_EQ(fresh.list(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(fresh.read("c.txt"), "c\x9F");
    }
    // A list file takes the place of every file name, however many there are.
    dir.write("names.lst", "in.txt\r\n");
    dir.write("in.txt", "\x9F");
    // x, y and z do not exist and would be too many names, yet the run ends with 0, because the
    // list alone says what to convert.
    EXPECT_EQ(run({"la", "/DA!", "!names.lst", "x", "y", "z"}), 0);
    EXPECT_EQ(dir.read("in.txt"), "c");
}

TEST_F(KodarisRun, AbsolutePathsAreFileNamesNotOptions) {
    dir.write("in.txt", "\x9F");
    const std::string out = dir.file("out.txt");
    // Would be /DA! if read as an option, and turn this into an in-place run.
    EXPECT_EQ(run({"la", dir.file("in.txt"), out}), 0) << output();
    EXPECT_EQ(kt::readFile(out), "c");
    EXPECT_EQ(dir.read("in.txt"), "\x9F");
}

TEST_F(KodarisRun, LaterOptionsWin) {
    const std::string marked = "\x9F$off$\x9F$on$\x9F";
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    // Of each pair the option given last decides. With /RAZMAK last the markers turn into as many
    // spaces, five for $off$ and four for $on$; with /OSTAVI last they stay. With /PRICEK last
    // nothing is converted before $on$, so only the third letter becomes c; with -n last the
    // markers have no effect and all three do. The literal is split before that c because it is a
    // hex digit and would otherwise join the escape.
    const Case cases[] = {
        {{"/OSTAVI", "/RAZMAK"}, "c     \x9F    c"},
        {{"/RAZMAK", "/OSTAVI"}, "c$off$\x9F$on$c"},
        {{"/NEMOJ", "/PRICEK"},
         "\x9F$off$\x9F"
         "c"},
        {{"/PRICEK", "-n"}, "c$off$c$on$c"},
    };
    for (const Case& c : cases) {
        dir.write("in.txt", marked);
        std::vector<std::string> arguments = {"la", "/DA!", "in.txt"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("out.txt");
        EXPECT_EQ(run(arguments), 0);
        EXPECT_EQ(dir.read("out.txt"), c.expected);
    }
}

TEST_F(KodarisRun, OverwriteQuestionReadsOnlyItsKeys) {
    struct Case {
        std::string keys;
        int code;
        std::string answer;
    };
    const Case cases[] = {
        {"xq\ry", 0, "Da\n"},
        {"D", 0, "Da\n"},
        {"zn", 1, "Ne\n*** Program prekinut. ***\n\n"},
        {"", 1, "Ne\n*** Program prekinut. ***\n\n"},  // end of input: nothing is overwritten unasked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        dir.write("in.txt", LATIN2_TEXT);
        // This is 44 bytes against the 22 of the converted text, so a tail of the old content
        // would show if the file were overwritten without being cut to length.
        dir.write("out.txt", "old content that is longer than the new one\n");
        EXPECT_EQ(run({"la", "in.txt", "out.txt"}, c.keys), c.code);
        const std::string question = "Datoteka out.txt vec postoji. Zelite li ju prepisati? ";
        EXPECT_EQ(output().substr(kt::BANNER.size(), question.size() + c.answer.size()), question + c.answer);
        EXPECT_EQ(dir.read("out.txt"),
                  c.code == 0 ? "Macka i sume, Djuro.\r\n" : "old content that is longer than the new one\n");
    }
}

TEST_F(KodarisRun, InPlaceAsksAndReplacesOnlyWhenDone) {
    dir.write("a.txt", LATIN2_TEXT);
    chmod(dir.file("a.txt").c_str(), 0640);
    EXPECT_EQ(run({"la", "a.txt"}, "n"), 1);
    EXPECT_TRUE(said("Datoteka a.txt vec postoji. Zelite li ju prepisati? Ne\n"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(dir.read("a.txt"), LATIN2_TEXT);

    EXPECT_EQ(run({"la", "a.txt"}, "y"), 0);
    EXPECT_TRUE(said("Zelite li ju prepisati? Da\na.txt => a.txt\nKonverzija iz Latin 2 standarda u ASCII\n"));
    EXPECT_EQ(dir.read("a.txt"), "Macka i sume, Djuro.\r\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    struct stat info {};
    stat(dir.file("a.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // /DA! asks nothing; the same standard on both sides is converted with a warning.
    EXPECT_EQ(run({"ll", "/da!", "A.TXT"}), 0);
    // A.TXT finds a.txt, since names match without regard to case, and the report shows the name
    // as it was typed. The file is ASCII by now, which leaves nothing to change.
    EXPECT_TRUE(
        said("A.TXT => A.TXT\nKonverzija iz Latin 2 standarda u Latin 2\n"
             "* Koji je smisao konverzije iz i u isti standard? *\n"));
    EXPECT_TRUE(said("Broj promjena: 0\n"));
}

TEST_F(KodarisRun, InPlaceFailuresLeaveTheInputAsItWas) {
    dir.write("ro.txt", LATIN2_TEXT);
    chmod(dir.file("ro.txt").c_str(), 0444);
    // /DA! answers the overwrite question but does not lift write protection. The code is 16, the
    // same as for an output directory that does not exist.
    EXPECT_EQ(run({"la", "/DA!", "ro.txt"}), 16);
    EXPECT_TRUE(said("*** Datoteka ro.txt je zasticena od pisanja! ***\n" + kt::KEY_PROMPT));
    EXPECT_EQ(dir.read("ro.txt"), LATIN2_TEXT);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"ro.txt"});

    // ESC after the question: the temporary file goes, the input stays.
    dir.write("big.txt", std::string(100000, '\x9F'));
    EXPECT_EQ(run({"la", "big.txt"}, "y\x1B"), 1);
    EXPECT_TRUE(said("\n*** Konverzija prekinuta. ***\n\n" + kt::KEY_PROMPT));
    EXPECT_EQ(dir.read("big.txt"), std::string(100000, '\x9F'));
    EXPECT_FALSE(dir.exists("Kodaris.$$$"));
}

TEST_F(KodarisRun, ConvertingAFileIntoItselfLosesNothing) {
    dir.write("same.txt", LATIN2_TEXT);
    // The two names differ only in case and lead to one file. Opening the second for writing
    // straight away would empty the source before it was read, so the whole converted text must be
    // there afterwards.
    EXPECT_EQ(run({"la", "/DA!", "same.txt", "SAME.TXT"}), 0) << output();
    EXPECT_EQ(dir.read("same.txt"), "Macka i sume, Djuro.\r\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"same.txt"});
}

TEST_F(KodarisRun, WriteFailureIsReported) {
    dir.write("in.txt", LATIN2_TEXT);
    // On Linux /dev/full can be opened but fails each write as a full disk would, so the run gets
    // as far as writing. /DA! is needed because the device already exists.
    EXPECT_EQ(run({"la", "in.txt", "/DA!", "/dev/full"}), 14);
    EXPECT_TRUE(said("\n*** Greska pri zapisivanju datoteke! (disk pun?) ***\n\n" + kt::KEY_PROMPT));
    EXPECT_EQ(dir.read("in.txt"), LATIN2_TEXT);
}

TEST_F(KodarisRun, LargeChangeCountsAreWrittenWhole) {
    // More than 16 bits can count: a counter of that size would show 70000 - 65536 = 4464.
    dir.write("in.txt", std::string(70000, '\x9F'));
    EXPECT_EQ(run({"la", "in.txt", "out.txt"}), 0);
    EXPECT_TRUE(said("\nBroj promjena: 70000\n\n" + kt::KEY_PROMPT));
}

// A character the destination cannot hold is never lost in silence: the run
// counts it and ends with its own code.
TEST_F(KodarisRun, ReplacedCharactersAreCountedAndEndWithTheirCode) {
    dir.write("u.txt",
              "Ku\xC4\x87"
              "a, caf\xC3\xA9 \xE2\x82\xAC\n");
    // The 1 change is the letter ć. The 2 replaced characters are é, which becomes e, and the euro
    // sign, which becomes EUR. The output is complete all the same, so 17 is a warning.
    EXPECT_EQ(run({"ua", "u.txt", "out.txt"}), 17);
    EXPECT_TRUE(
        said("Konverzija iz UTF-8 standarda u ASCII\n\b\b\b\b0%\b\b\b\b100%\n"
             "Broj promjena: 1\nZamijenjenih znakova: 2\n\n" +
             kt::KEY_PROMPT));
    EXPECT_EQ(dir.read("out.txt"), "Kuca, cafe EUR\n");

    // In a list the code says so when nothing else went wrong.
    dir.write("plain.txt",
              "Ku\xC4\x87"
              "a\n");
    dir.write("names.lst", "u.txt\r\nplain.txt\r\n");
    EXPECT_EQ(run({"ua", "/DA!", "!names.lst"}), 17);
    // The list run above converted u.txt in place, so it is given a character to replace once
    // more. With a missing file in the same list the code is 2: a failed file outweighs replaced
    // characters.
    dir.write("u.txt", "caf\xC3\xA9\n");
    dir.write("names.lst", "u.txt\r\nmissing.txt\r\n");
    EXPECT_EQ(run({"ua", "/DA!", "!names.lst"}), 2);
}

TEST_F(KodarisRun, UNamesUtf8UnlessAUserStandardStandsThere) {
    dir.write("in.txt", "\x9F");
    EXPECT_EQ(run({"lu", "in.txt", "out.txt"}), 0);
    EXPECT_TRUE(said("Konverzija iz Latin 2 standarda u UTF-8\n"));
    EXPECT_EQ(dir.read("out.txt"), "\xC4\x8D");

    // A set-up made before UTF-8 was built in keeps its own table.
    programPath = dir.file("kodaris");
    // After the comment line come ten characters, one for each letter. Byte 9F in in.txt is the
    // letter that takes the first of them, hence the A below.
    dir.write("u.std", "# my own\nABCDEFGHIJ\n");
    EXPECT_EQ(run({"lu", "/DA!", "in.txt", "out.txt"}), 0);
    EXPECT_TRUE(said("Konverzija iz Latin 2 standarda u korisnicki definiran standard\n"));
    EXPECT_EQ(dir.read("out.txt"), "A");
}

TEST_F(KodarisRun, KeysTypedAheadDoNotAnswerTheFinalWait) {
    dir.write("in.txt", LATIN2_TEXT);
    EXPECT_EQ(run({"la", "in.txt", "out.txt"}, "abc"), 0);
    // The wait throws away keys that are already there, so the script must be used up by the end
    // of the run, with the prompt still the last thing written.
    EXPECT_TRUE(host->keys.empty());
    EXPECT_EQ(output().substr(output().size() - kt::KEY_PROMPT.size()), kt::KEY_PROMPT);
}

// A file that is UTF-8 from its first byte to its last is UTF-8, whatever
// letters it holds; one byte that is no UTF-8 and the signature rules decide.
TEST_F(KodarisRun, Utf8IsToldByItsForm) {
    // Ten bytes more than 16 KiB, so detection that looked no further than a first block of that
    // size would take the text for plain ASCII.
    const std::string pastFirstBlock(16384 + 10, 'a');
    const std::string fiveMegabytes(5 << 20, 'a');
    // Each row gives a text, the standard it is taken for, and the file after conversion from
    // there to UTF-8 and to Latin 2. In the row that starts with FF the text is taken for ISO
    // 8859-2, where its last byte, A9, is Š: that becomes C5 A0 in UTF-8 and E6 in Latin 2. FF and
    // C3 are no Croatian letters there, so Latin 2 keeps their bytes.
    const struct Row {
        const char* name;
        std::string text;
        std::string detected;
        std::string afterU;
        std::string afterL;
    } rows[] = {
        {"accented letters only", "J\xC3\xB6rg caf\xC3\xA9\r\n", "UTF-8", "J\xC3\xB6rg caf\xC3\xA9\r\n",
         "J\x94rg caf\x82\r\n"},
        {"a byte-order mark only", "\xEF\xBB\xBF", "UTF-8", "\xEF\xBB\xBF", ""},
        {"no UTF-8 at the start",
         "\xFF"
         "caf\xC3\xA9",
         "ISO 8859-2",
         "\xCB\x99"
         "caf\xC4\x82\xC5\xA0",
         "\xFF"
         "caf\xC3\xE6"},
        {"no UTF-8 in the middle", "J\xC3\xB6rg \x9F caf\xC3\xA9", "Latin 2",
         "J\xE2\x94\x9C\xC3\x82rg \xC4\x8D caf\xE2\x94\x9C\xC4\x99", "J\xC3\xB6rg \x9F caf\xC3\xA9"},
        {"a sequence cut off at the very end", "caf\xC3\xA9 \xC3", "ISO 8859-2", "caf\xC4\x82\xC5\xA0 \xC4\x82",
         "caf\xC3\xE6 \xC3"},
        {"the first character beyond ASCII after 16 KiB", pastFirstBlock + "\xC3\xA9", "UTF-8",
         pastFirstBlock + "\xC3\xA9", pastFirstBlock + "\x82"},
        {"5 MiB of ASCII, then one", fiveMegabytes + "\xC3\xA9", "UTF-8", fiveMegabytes + "\xC3\xA9",
         fiveMegabytes + "\x82"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write("f.txt", row.text);
        EXPECT_EQ(run({"--detect", "f.txt"}), 0);
        EXPECT_TRUE(said("f.txt: " + row.detected + "\n")) << output();
        EXPECT_EQ(run({"u", "/DA!", "f.txt"}), 0);
        EXPECT_TRUE(dir.read("f.txt") == row.afterU) << "after kodaris u";
        dir.write("f.txt", row.text);
        EXPECT_EQ(run({"l", "/DA!", "f.txt"}), 0);
        EXPECT_TRUE(dir.read("f.txt") == row.afterL) << "after kodaris l";
    }
}

// Code page 437 carries the D-standard and user tables, and its accented
// letters sit on letter bytes there: such a character is replaced, never
// written as a letter.
TEST_F(KodarisRun, NoCharacterBecomesALetterItWasNot) {
    dir.write("u.txt", "M\xC3\xBCller \xC3\xA9t\xC3\xA9 \xC3\x85s \xC3\x96l \xC4\x8D\r\n");  // Müller été Ås Öl č
    // The one change is č; the five replaced characters are ü, é twice, Å and Ö. Byte 81, written
    // for č, is where code page 437 has ü, so ü must become a plain u, or the way back would read
    // it as č.
    EXPECT_EQ(run({"ud", "u.txt", "d.txt"}), 17);
    EXPECT_TRUE(said("Broj promjena: 1\nZamijenjenih znakova: 5\n"));
    EXPECT_EQ(dir.read("d.txt"), "Muller ete As Ol \x81\r\n");
    EXPECT_EQ(run({"du", "d.txt", "back.txt"}), 0);
    EXPECT_EQ(dir.read("back.txt"), "Muller ete As Ol \xC4\x8D\r\n");

    // A user table with its letters on code page 437's é and ö, and one on an
    // ASCII character, which stays what it is.
    programPath = dir.file("kodaris");
    dir.write("x.std",
              "# mine\n\x82\x94"
              "CDEFGHIJ\n");
    dir.write("u.txt", "\xC3\xA9 \xC3\xB6 \xC3\xBC C \xC5\xA1\r\n");  // é ö ü C š
    EXPECT_EQ(run({"ux", "u.txt", "x.txt"}), 17);
    // Bytes 82 and 94 belong to the table's first two letters, so é and ö, which code page 437 has
    // there, become e and o, while ü keeps 81, which the table leaves free. C stays C although the
    // table's third letter sits on it, and š gets 94, the second entry.
    EXPECT_EQ(dir.read("x.txt"), "e o \x81 C \x94\r\n");
}

// By default only the letters change between 8-bit standards; asked to, the
// run converts every character and counts what has no place.
TEST_F(KodarisRun, AllCharactersOnlyWhenAsked) {
    dir.write("l.txt", "\x93 \xA0 \x9E \x9F \xC4\r\n");  // ô á × č ─ in code page 852
    EXPECT_EQ(run({"lw", "l.txt", "w.txt"}), 0);
    EXPECT_EQ(dir.read("w.txt"), "\x93 \xA0 \x9E \xE8 \xC4\r\n");
    EXPECT_EQ(run({"lw", "--all-characters", "/DA!", "l.txt", "w.txt"}), 17);
    // ô, á and × have places in the destination and count neither as changes nor as replacements.
    // The line-drawing character has none and becomes a hyphen, which is the 1 replaced character
    // behind the code 17.
    EXPECT_TRUE(said("Broj promjena: 1\nZamijenjenih znakova: 1\n"));
    EXPECT_EQ(dir.read("w.txt"), "\xF4 \xE1 \xD7 \xE8 -\r\n");
}

}  // namespace
