// The real kodaris binary as a Unix user drives it: long options anywhere on
// the command line, "-" for standard input and output in pipelines, batch
// runs in loops, --detect and --list. Each row checks both output streams,
// the exit code and the files afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

using kt::PrintTo;

// The same line in three standards, so a conversion from one to another has its expected result
// here. It holds two letters that change, 9F and D1, which is why runs over it report 2 changes.
const std::string LATIN2 = "Ma\x9Fka i \xD1uro\n";  // Mačka i Đuro
const std::string ASCII = "Macka i Djuro\n";
const std::string UTF8 = "Ma\xC4\x8Dka i \xC4\x90uro\n";

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One run of the binary: what it is given, then what it must leave behind. Rows are filled in by
// position, so a new field belongs at the end with a default, as env has, or each row must be
// extended.
struct UnixCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest requires.
    const char* name;
    std::vector<std::string> arguments;
    std::string input;  // on standard input
    std::map<std::string, std::string> files;
    int exitCode;
    std::string output;                        // standard output exactly, unless it starts with '~': then contained
    std::string errors;                        // contained in standard error, unless it starts with '=': then exactly
    // Only the files named here are compared. A file the run creates besides them goes unnoticed,
    // so a row that cares about one has to list it.
    std::map<std::string, std::string> after;  // files afterwards
    std::vector<std::pair<std::string, std::string>> env = {};
};

// An empty expectation means that standard output must be empty. A leading ~ is a sign for this
// function and is cut off before the search, so ~--detect looks for --detect.
bool matches(const std::string& got, const std::string& expected) {
    if (!expected.empty() && expected[0] == '~') return contains(got, expected.substr(1));
    return got == expected;
}

// Here an empty expectation accepts anything, because an empty text is found in every string. A
// row that wants standard error to stay silent must therefore say =, which leaves an empty text to
// be equal to.
bool errorsMatch(const std::string& got, const std::string& expected) {
    if (!expected.empty() && expected[0] == '=') return got == expected.substr(1);
    return contains(got, expected);
}

// The language chosen by the locale alone, whatever the test's own is.
const std::vector<std::pair<std::string, std::string>> ENGLISH_LOCALE = {
    {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}};
// LC_ALL outranks LANG, so the English LANG must have no effect here and the texts stay Croatian.
const std::vector<std::pair<std::string, std::string>> C_LOCALE = {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}};

// The table is built once, on the first call, and the reference stays valid until the program
// ends. To cover a new behaviour, add a row: the test body below has no special treatment for any
// single case.
const std::vector<UnixCase>& unixCases() {
    // A filter sends only the converted bytes to standard output and its warnings and failures to
    // standard error, so those rows check both streams exactly. --detect still reports the files
    // it can read when another one fails: it ends with 6 if a standard is unknown or a file cannot
    // be opened, and with 15 if a file is missing. In the user table ABCDEFGHIJ, č is the first
    // letter and Đ the tenth, which turns the sample line into MaAka i Juro.
    static const std::vector<UnixCase> cases = {
        {"help", {"--help"}, "", {}, 0, "~Usage: kodaris MATRIX", "", {}},
        {"help_anywhere", {"la", "f.txt", "--help"}, "", {{"f.txt", LATIN2}}, 0, "~--detect", "", {{"f.txt", LATIN2}}},
        {"version", {"--version"}, "", {}, 0, "kodaris 2.5\n", "", {}},
        {"unknown_long_option_touches_no_file",
         {"la", "--dry-run", "f.txt"},
         "",
         {{"f.txt", LATIN2}},
         3,
         "*** Nepoznata opcija --dry-run. Kodaris --help za spisak opcija. ***\n\n" + kt::KEY_PROMPT,
         "",
         {{"f.txt", LATIN2}}},
        {"unknown_long_option_first", {"--frobnicate"}, "", {}, 3, "~*** Nepoznata opcija --frobnicate.", "", {}},
        {"batch_reads_no_key_and_answers_no",
         {"la", "--batch", "f.txt"},
         "d",
         {{"f.txt", LATIN2}},
         1,
         kt::BANNER + "Datoteka f.txt vec postoji. Zelite li ju prepisati? Ne\n*** Program prekinut. ***\n\n",
         "",
         {{"f.txt", LATIN2}}},
        {"batch_with_da_converts_and_waits_for_nothing",
         {"--batch", "la", "/DA!", "f.txt"},
         "\x1B\x1B\x1B",
         {{"f.txt", LATIN2}},
         0,
         // No progress figure in a log.
         kt::BANNER + "f.txt => f.txt\nKonverzija iz Latin 2 standarda u ASCII\n\nBroj promjena: 2\n\n",
         "",
         {{"f.txt", ASCII}}},
        {"batch_help_has_no_pauses", {"/?", "--batch"}, "", {}, 3, "~ !LISTA.LST", "", {}},
        {"quiet_success_says_nothing",
         {"la", "--quiet", "/DA!", "f.txt"},
         "",
         {{"f.txt", LATIN2}},
         0,
         "",
         "",
         {{"f.txt", ASCII}}},
        {"quiet_failure_says_only_that",
         {"la", "--quiet", "/DA!", "missing.txt"},
         "",
         {},
         15,
         "*** Datoteka missing.txt nije nadjena! ***\n\n",
         "",
         {}},
        {"quiet_replacements_are_a_warning",
         {"ua", "--quiet", "/DA!", "f.txt"},
         "",
         {{"f.txt", "caf\xC3\xA9\n"}},
         17,
         "Zamijenjenih znakova: 1\n",
         "",
         {{"f.txt", "cafe\n"}}},
        // A filter is quiet on success, as other filters are.
        {"filter", {"la", "-", "-"}, LATIN2, {}, 0, ASCII, "=", {}},
        {"single_dash_is_a_filter", {"la", "-"}, LATIN2, {}, 0, ASCII, "=", {}},
        {"filter_still_warns",
         {"cc", "-"},
         "{}\n",
         {},
         0,
         "{}\n",
         "=* Koji je smisao konverzije iz i u isti standard? *\n",
         {}},
        {"filter_still_fails_aloud",
         {"la", "missing.txt", "-"},
         "",
         {},
         15,
         "",
         "=*** Datoteka missing.txt nije nadjena! ***\n\n",
         {}},
        {"standard_input_into_a_file", {"lu", "-", "out.txt"}, LATIN2, {}, 0, "", "- => out.txt", {{"out.txt", UTF8}}},
        {"file_into_standard_output", {"ul", "f.txt", "-"}, "", {{"f.txt", UTF8}}, 0, LATIN2, "=", {{"f.txt", UTF8}}},
        {"detection_on_standard_input_beyond_a_block",
         {"a", "-"},
         repeated("plain ascii text ", 5000) + LATIN2,
         {},
         0,
         repeated("plain ascii text ", 5000) + ASCII,
         "=",
         {}},
        {"utf8_detected_on_standard_input", {"l", "-"}, UTF8, {}, 0, LATIN2, "=", {}},
        {"double_dash_ends_the_options",
         {"la", "/DA!", "--", "-odd.txt"},
         "",
         {{"-odd.txt", LATIN2}},
         0,
         "~-odd.txt => -odd.txt",
         "",
         {{"-odd.txt", ASCII}}},
        {"double_dash_and_a_list_like_name",
         {"la", "/DA!", "--", "!odd.txt", "out.txt"},
         "",
         {{"!odd.txt", LATIN2}},
         0,
         "~!odd.txt => out.txt",
         "",
         {{"!odd.txt", LATIN2}, {"out.txt", ASCII}}},
        {"detect",
         {"--detect", "lat.txt", "utf.txt", "plain.txt", "odd.txt"},
         "",
         {{"lat.txt", LATIN2}, {"utf.txt", UTF8}, {"plain.txt", "plain text, x={};\n"}, {"odd.txt", "\x86\x86"}},
         6,
         "lat.txt: Latin 2\nutf.txt: UTF-8\nplain.txt: ASCII\nodd.txt: nepoznat\n",
         "",
         {{"lat.txt", LATIN2}}},
        {"detect_everything_found",
         {"--detect", "*.txt"},
         "",
         {{"a.txt", LATIN2}, {"b.txt", "\x9E"}},
         0,
         "a.txt: Latin 2\nb.txt: Win 3.1 EE\n",
         "",
         {}},
        {"detect_missing_file",
         {"--detect", "a.txt", "missing.txt"},
         "",
         {{"a.txt", LATIN2}},
         15,
         "a.txt: Latin 2\n",
         "*** Datoteka missing.txt nije nadjena! ***",
         {}},
        {"detect_standard_input", {"--detect", "-"}, UTF8, {}, 0, "-: UTF-8\n", "", {}},
        // Names as they are on disk, so that another program can open them.
        {"detect_names_as_on_disk",
         {"--detect", "Pisma/*.txt", "Pisma/STARI.TXT"},
         "",
         {{"Pisma/Stari.TXT", LATIN2}, {"Pisma/novi", UTF8}},
         0,
         "Pisma/Stari.TXT: Latin 2\nPisma/Stari.TXT: Latin 2\n",
         "=",
         {}},
        {"detect_reads_standard_input_without_a_name", {"--detect"}, LATIN2, {}, 0, "-: Latin 2\n", "=", {}},
        {"detect_quotes_odd_names",
         {"--detect", "*.txt"},
         "",
         {{"a: b.txt", LATIN2}, {"line\nfeed.txt", UTF8}, {"\"q.txt", "plain\n"}, {"tab\there.txt", "\x9E"}},
         0,
         "\"\\\"q.txt\": ASCII\n\"a: b.txt\": Latin 2\n\"line\\nfeed.txt\": UTF-8\n\"tab\\there.txt\": Win 3.1 EE\n",
         "=",
         {}},
        // A backslash separates names by the DOS rules: such a file cannot be reached.
        {"detect_names_a_name_it_cannot_reach",
         {"--detect", "in/*.txt"},
         "",
         {{"In/back\\slash.txt", LATIN2}, {"In/a.txt", LATIN2}},
         6,
         "in/a.txt: Latin 2\n",
         "=*** Nije moguce otvoriti datoteku in/back\\slash.txt! ***\n",
         {}},
        {"detect_quiet_writes_only_the_standards",
         {"--detect", "--quiet", "a.txt", "b.txt", "c.txt"},
         "",
         {{"a.txt", LATIN2}, {"b.txt", "\x9E"}, {"c.txt", "\x86"}},
         6,
         "Latin 2\nWin 3.1 EE\nnepoznat\n",
         "=",
         {}},
        // A plain ASCII text is written alike in every standard: copied.
        {"ascii_file_into_a_folder",
         {"u", "--batch", "plain.txt", "out/plain.txt"},
         "",
         {{"plain.txt", "Dear Ana, see C:\\BBS\\ and :-}\n"}, {"out/keep", ""}},
         0,
         "~plain.txt => out/plain.txt\nAutodetekcija standarda...\nKonverzija iz ASCII standarda u UTF-8\n",
         "=",
         {{"out/plain.txt", "Dear Ana, see C:\\BBS\\ and :-}\n"}, {"plain.txt", "Dear Ana, see C:\\BBS\\ and :-}\n"}}},
        // English where the locale's language is, the program's own texts everywhere else.
        {"english_conversion",
         {"la", "--batch", "/DA!", "f.txt"},
         "",
         {{"f.txt", LATIN2}},
         0,
         "\nKodaris 2.5 - Croatian letters in plain text\nBy the Kodaris developers\n\n"
         "f.txt => f.txt\nConverting from Latin 2 to ASCII\n\nChanges: 2\n\n",
         "=",
         {{"f.txt", ASCII}},
         ENGLISH_LOCALE},
        {"english_failure",
         {"la", "--batch", "missing.txt"},
         "",
         {},
         15,
         "~*** File missing.txt not found! ***\n\n",
         "=",
         {},
         ENGLISH_LOCALE},
        {"english_question",
         {"la", "f.txt"},
         "n",
         {{"f.txt", LATIN2}},
         1,
         "~File f.txt already exists. Overwrite it (D = yes, N = no)? No\n*** Program stopped. ***\n\n"
         "Press any key to continue:",
         "=",
         {{"f.txt", LATIN2}},
         ENGLISH_LOCALE},
        {"english_detect",
         {"--detect", "odd.txt"},
         "",
         {{"odd.txt", "\x86"}},
         6,
         "odd.txt: unknown\n",
         "=",
         {},
         ENGLISH_LOCALE},
        {"c_locale_keeps_the_programs_own_texts",
         {"la", "--batch", "/DA!", "f.txt"},
         "",
         {{"f.txt", LATIN2}},
         0,
         kt::BANNER + "f.txt => f.txt\nKonverzija iz Latin 2 standarda u ASCII\n\nBroj promjena: 2\n\n",
         "=",
         {{"f.txt", ASCII}},
         C_LOCALE},
        {"list",
         {"--list"},
         "",
         {{"config/kodaris/x.std", "# mine\nABCDEFGHIJ\n"}},
         0,
         "~u  UTF-8 (Unicode)\nx  user-defined: ",
         "",
         {},
         {{"XDG_CONFIG_HOME", "@/config"}}},
        {"user_table_from_the_config_folder",
         {"lx", "--batch", "f.txt", "out.txt"},
         "",
         {{"f.txt", LATIN2}, {"config/kodaris/x.std", "# mine\nABCDEFGHIJ\n"}},
         0,
         "~Konverzija iz Latin 2 standarda u korisnicki definiran standard",
         "",
         {{"out.txt", "MaAka i Juro\n"}},
         {{"XDG_CONFIG_HOME", "@/config"}}},
    };
    return cases;
}

class KodarisUnix : public testing::TestWithParam<UnixCase> {};

TEST_P(KodarisUnix, StreamsCodeAndFiles) {
    const UnixCase& c = GetParam();
    kt::TempDir dir;
    for (const auto& [name, bytes] : c.files) {
        const std::size_t slash = name.rfind('/');
        // Makes every folder on the way to the file: for config/kodaris/x.std that is config and
        // then config/kodaris. Folders already made for an earlier file of the same row do no
        // harm.
        if (slash != std::string::npos) std::filesystem::create_directories(dir.file(name.substr(0, slash)));
        dir.write(name, bytes);
    }
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.input = c.input;
    options.errorsApart = true;
    // The pair is copied, not bound by reference, because the value may be rewritten below while
    // the case itself is const. A leading @ stands for the temporary directory, whose path is not
    // known when the table is built: @/config becomes that path followed by /config.
    for (auto [key, value] : c.env) {
        if (value.starts_with('@')) value = dir.path() + value.substr(1);
        options.env.emplace_back(key, value);
    }
    const kt::ProcessResult run = kt::runProcess(kt::programPath("kodaris"), c.arguments, options, 30);
    EXPECT_EQ(run.exitCode(), c.exitCode) << run.output << run.errors;
    EXPECT_TRUE(matches(run.output, c.output)) << "standard output:\n" << run.output;
    EXPECT_TRUE(errorsMatch(run.errors, c.errors)) << "standard error:\n" << run.errors;
    for (const auto& [name, bytes] : c.after) EXPECT_EQ(dir.read(name), bytes) << name;
}

// The row's name is the test's suffix, so a single case can be run by filtering for
// Cases/KodarisUnix.StreamsCodeAndFiles/help, for example.
INSTANTIATE_TEST_SUITE_P(Cases, KodarisUnix, testing::ValuesIn(unixCases()),
                         [](const testing::TestParamInfo<UnixCase>& info) { return std::string(info.param.name); });

// The final key wait used to read what a loop meant for its next round.
TEST(KodarisUnixLoops, BatchRunsInAWhileReadLoopTakeEveryLine) {
    kt::TempDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) dir.write(name, LATIN2);
    // kodaris inherits the pipe that read takes its names from, so a key wait would swallow the
    // names still to come and the loop would end early. --batch keeps it from reading keys, and
    // /DA! is needed with it because batch otherwise answers the overwrite question with No.
    const std::string script = "printf 'a.txt\\nb.txt\\nc.txt\\n' | while read f; do \"" + kt::programPath("kodaris") +
                               "\" la --batch /DA! \"$f\" >/dev/null; done";
    kt::ProcessOptions options;
    options.workDir = dir.path();
    // The shell returns the status of the last round only, so this alone would miss a failure on
    // a.txt or b.txt; the files are checked one by one for that reason.
    EXPECT_EQ(kt::runProcess("/bin/sh", {"-c", script}, options).exitCode(), 0);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(dir.read(name), ASCII) << name;

    // In a pipeline the converted bytes alone go through, and nothing else is said.
    const std::string pipeline = "printf 'Ma\\237ka\\n' | \"" + kt::programPath("kodaris") + "\" lu - - | \"" +
                                 kt::programPath("kodaris") + "\" ua - -";
    options.errorsApart = true;
    const kt::ProcessResult run = kt::runProcess("/bin/sh", {"-c", pipeline}, options);
    EXPECT_EQ(run.output, "Macka\n");
    EXPECT_EQ(run.errors, "");
}

// A run on a small file is mostly the program's start: each system call it
// makes costs about as much as converting a kilobyte. The calls of a 1 KiB
// in-place conversion are counted, so one that creeps back in shows.
TEST(KodarisStart, SmallInPlaceConversionMakesFewSystemCalls) {
#if defined(KODARIS_SANITIZED)
    GTEST_SKIP() << "a sanitizer's run-time library makes calls of its own";
#endif
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    // A ceiling for the whole process and not an exact figure. Loading the program and its shared
    // libraries counts too, so a new library can use up the room as well as a new call in the
    // converter.
    constexpr int MOST_CALLS = 40;
    kt::TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    struct Row {
        const char* name;
        std::string file;
        const char* screen;
    };
    const Row rows[] = {
        {"a name in the working directory, the screen into a file", "f.txt", "screen.txt"},
        {"a full name, the screen into the null device", folder + "/f.txt", "/dev/null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sample line is 13 bytes long, so 1024 / 13 + 1 = 79 copies give 1027 bytes, which
        // are then cut to exactly 1024. The file is written anew for each row because the run
        // converts it in place.
        dir.write("f.txt", repeated(LATIN2, 1024 / LATIN2.size() + 1).substr(0, 1024));
        kt::ProcessOptions options;
        options.workDir = folder;
        options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        // The words after the script become $0 to $3: strace, the program, the file to convert and
        // the place for the screen output. Passed this way, they need no quoting of their own
        // inside the script. exec puts strace in the shell's place, so its exit code comes back
        // directly; -c asks for a summary of counts, -f includes child processes, and -o keeps the
        // summary apart from the program's output.
        const kt::ProcessResult traced =
            kt::runProcess("/bin/sh",
                           {"-c", "exec \"$0\" -f -c -o calls.txt \"$1\" lw /DA! \"$2\" </dev/null >\"$3\"", *strace,
                            kt::programPath("kodaris"), row.file, row.screen},
                           options);
        // This comes before the check of the exit code, so that a system where strace is installed
        // but leaves no summary skips the test instead of failing it.
        if (!dir.exists("calls.txt")) GTEST_SKIP() << "strace cannot trace here";
        ASSERT_EQ(traced.exitCode(), 0) << traced.output;
        EXPECT_EQ(dir.read("f.txt").substr(0, LATIN2.size()), "Ma\xE8ka i \xD0uro\n");
        // The summary's last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
        const std::string summary = dir.read("calls.txt");
        // Searches from the end, because a line for a single call could also show 100.00 as its
        // share of the time.
        const std::size_t total = summary.rfind("100.00");
        ASSERT_NE(total, std::string::npos) << summary;
        std::istringstream line(summary.substr(total));
        std::string share, seconds, perCall;
        int calls = 0;
        // The number of calls is the fourth field, ahead of the column for errors, so it is read
        // correctly whether that column is filled or blank. If the line cannot be read, calls is
        // 0, which the next check rejects.
        line >> share >> seconds >> perCall >> calls;
        EXPECT_GT(calls, 0) << summary;
        EXPECT_LE(calls, MOST_CALLS) << summary;
        // Otherwise the next row would find this summary and, if strace failed there, count the
        // calls of the wrong run.
        std::remove(dir.file("calls.txt").c_str());
    }
}

}  // namespace
