// The bash completion as bash runs it: the file sourced into a plain,
// non-interactive bash, the words of a command line in COMP_WORDS and the
// completion function called as bash calls it, with the built kodaris asked
// for the user tables it finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

const std::string COMPLETION = KODARIS_SOURCE_DIR "/packaging/kodaris.bash-completion";

// Sources the completion, completes the last of `words` and prints each reply
// on a line of its own.
const char* const RUNNER =
    "[ -n \"$HISTORY\" ] && set -H\n"
    "source \"$1\" || exit 9\n"
    "shift\n"
    "COMP_WORDS=(\"$@\")\n"
    "COMP_CWORD=$(($# - 1))\n"
    "_kodaris \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
    "printf '%s\\n' \"${COMPREPLY[@]}\"\n";

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(work.file("config/kodaris"));
        work.write("config/kodaris/x.std", "# a table of my own\nABCDEFGHIJ\n");
        work.write("pismo.txt", "");
        work.write("poruka.txt", "");
        work.write("names.lst", "");
        std::filesystem::create_directories(work.file("mail"));
    }

    // The replies, one space between them, for a command line whose last word
    // is being completed.
    std::string complete(std::vector<std::string> words, const std::string& program = kt::programPath("kodaris"),
                         bool history = false) {
        words.insert(words.begin(), program);
        std::vector<std::string> args = {"-c", RUNNER, "bash", COMPLETION};
        args.insert(args.end(), words.begin(), words.end());
        kt::ProcessOptions options;
        options.workDir = work.path();
        options.env = {{"XDG_CONFIG_HOME", work.file("config")}, {"HISTORY", history ? "1" : ""}};
        const kt::ProcessResult run = kt::runProcess("/bin/bash", args, options);
        EXPECT_EQ(run.exitCode(), 0) << run.output;
        std::string replies;
        for (char c : run.output) replies += c == '\n' ? ' ' : c;
        if (!replies.empty()) replies.pop_back();
        return replies;
    }

    kt::TempDir work;
};

TEST_F(Completion, CompletesEachKindOfWord) {
    struct Case {
        std::vector<std::string> words;
        std::string replies;
    };
    const std::vector<Case> cases = {
        // the matrix: the built-in letters and the user table x found in the config folder
        {{"c"}, "c ca cl cw ci cd cu cx"},
        {{"L"}, "L LA LC LW LI LD LU LX"},
        {{"x"}, "x xa xc xl xw xi xd xu"},
        {{"a"}, "a"},
        {{"--batch", "w"}, "w wa wc wl wi wd wu wx"},
        // options, the DOS ones in any case
        {{"--de"}, "--detect"},
        {{"cl", "--q"}, "--quiet"},
        {{"cl", "--a"}, "--all-characters"},
        {{"cl", "/d"}, "/DA!"},
        {{"cl", "/R"}, "/RAZMAK"},
        {{"cl", "/GLUP", "/E"}, "/ESC"},
        // files, and list files after a !
        {{"cl", "po"}, "poruka.txt"},
        {{"cl", "pismo.txt", "pi"}, "pismo.txt"},
        {{"--detect", "pi"}, "pismo.txt"},
        {{"cl", "!na"}, "!names.lst"},
        {{"cl", "!ma"}, "!mail/"},
        {{"cl", "\\!na"}, "\\!names.lst"},
        // after -- every word is a file name
        {{"cl", "--", "--q"}, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) line += " " + word;
        EXPECT_EQ(complete(c.words), c.replies) << "kodaris" << line;
    }
}

TEST_F(Completion, EveryMatrixOnAnEmptyFirstWord) {
    const std::string replies = " " + complete({""}) + " ";
    for (const char* matrix : {" a ", " c ", " u ", " x ", " cl ", " lu ", " xa ", " dw "})
        EXPECT_NE(replies.find(matrix), std::string::npos) << matrix;
    // ASCII is no source, and no standard converts into itself.
    for (const char* matrix : {" ac ", " ax ", " cc ", " uu "})
        EXPECT_EQ(replies.find(matrix), std::string::npos) << matrix;
}

// With history expansion on, as in an interactive bash, an unquoted !list
// would be taken for an event when the line runs.
TEST_F(Completion, ListFileEscapedFromHistoryExpansion) {
    EXPECT_EQ(complete({"cl", "!na"}, kt::programPath("kodaris"), true), "\\!names.lst");
    EXPECT_EQ(complete({"cl", "\\!ma"}, kt::programPath("kodaris"), true), "\\!mail/");
}

TEST_F(Completion, BuiltInLettersWhenTheProgramCannotBeRun) {
    EXPECT_EQ(complete({"u"}, work.file("no-such-kodaris")), "u ua uc ul uw ui ud");
}

TEST_F(Completion, RegistersForKodaris) {
    const kt::ProcessResult run =
        kt::runProcess("/bin/bash", {"-c", "source \"$1\" && complete -p kodaris", "bash", COMPLETION});
    EXPECT_EQ(run.output, "complete -F _kodaris kodaris\n");
}

}  // namespace
