// Every failure names its cause, in the program's own words and in English:
// the real binary, on real files whose permissions a user other than root
// meets (run as "nobody" when the suite runs as root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

const std::string LATIN2 = "Ma\x9Fka\n";

using Env = std::vector<std::pair<std::string, std::string>>;

// LC_ALL outranks LANG, so the C locale decides here and the program keeps to Croatian despite the
// English LANG.
const Env CROATIAN = {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}};
// Empty LC_ALL and LC_MESSAGES count as unset, which leaves the choice to LANG.
const Env ENGLISH = {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}};

struct Cause {
    const char* name;
    // May be empty, when the fresh work directory already brings about the failure; the test
    // checks before calling it.
    std::function<void(const kt::TempDir&)> setUp;
    std::vector<std::string> arguments;
    int code;
    std::string croatian;  // in the output; '@' stands for the program's directory, '%' for the work directory
    std::string english;
    // Set where the mode bars users other than the owner: the owner would get through, so the row
    // needs root to make the file and nobody to run the program.
    bool needsAnotherUser = false;
};

void writeWithMode(const kt::TempDir& dir, const std::string& name, mode_t mode) {
    dir.write(name, LATIN2);
    // Set after the writing, so that the umask has no part in the mode and a read-only file can
    // still be filled first.
    chmod(dir.file(name).c_str(), mode);
}

// The exit codes tell the stages apart: 15 for the input, 16 for the output or a file converted in
// place, 7 and 9 for the source and destination tables. The table rows name an f.txt that is not
// created, so 7 or 9 instead of 15 shows that the missing table is reported before the missing
// input.
const std::vector<Cause>& causes() {
    static const std::vector<Cause> rows = {
        {"input_missing",
         nullptr,
         {"la", "missing.txt"},
         15,
         "*** Datoteka missing.txt nije nadjena! ***\n\n",
         "*** File missing.txt not found! ***\n\n"},
        {"input_not_readable",
         [](const kt::TempDir& d) { writeWithMode(d, "secret.txt", 0600); },
         {"la", "secret.txt", "out.txt"},
         15,
         "*** Datoteku secret.txt nije dozvoljeno citati! ***\n\n",
         "*** File secret.txt may not be read! ***\n\n",
         true},
        {"input_is_a_directory",
         [](const kt::TempDir& d) { std::filesystem::create_directory(d.file("sub")); },
         {"la", "sub", "out.txt"},
         15,
         "*** sub je direktorij, a ne datoteka! ***\n\n",
         "*** sub is a directory, not a file! ***\n\n"},
        {"output_folder_missing",
         [](const kt::TempDir& d) { writeWithMode(d, "f.txt", 0644); },
         {"la", "f.txt", "no/such/out.txt"},
         16,
         "*** Direktorij u kojem bi bila datoteka no/such/out.txt ne postoji! ***\n",
         "*** The directory file no/such/out.txt would stand in does not exist! ***\n"},
        {"output_is_a_directory",
         [](const kt::TempDir& d) {
             writeWithMode(d, "f.txt", 0644);
             std::filesystem::create_directory(d.file("sub"));
         },
         {"la", "/DA!", "f.txt", "sub"},
         16,
         "*** sub je direktorij, a ne datoteka! ***\n",
         "*** sub is a directory, not a file! ***\n"},
        {"read_only_file",
         [](const kt::TempDir& d) { writeWithMode(d, "ro.txt", 0444); },
         {"la", "/DA!", "ro.txt"},
         16,
         "*** Datoteka ro.txt je zasticena od pisanja! ***\n",
         "*** File ro.txt is read-only! ***\n"},
        {"someone_elses_file",
         [](const kt::TempDir& d) { writeWithMode(d, "theirs.txt", 0644); },
         {"la", "/DA!", "theirs.txt"},
         16,
         "*** Datoteku theirs.txt nije dozvoljeno mijenjati! ***\n",
         "*** File theirs.txt may not be changed! ***\n",
         true},
        {"folder_not_writable",
         [](const kt::TempDir& d) {
             std::filesystem::create_directory(d.file("closed"));
             // The file itself may be written by anyone; just its directory is closed, so the
             // message has to name the directory.
             writeWithMode(d, "closed/f.txt", 0666);
             chmod(d.file("closed").c_str(), 0755);
         },
         {"la", "/DA!", "closed/f.txt"},
         16,
         "*** U direktorij datoteke closed/f.txt nije dozvoljeno pisati! ***\n",
         "*** The directory of file closed/f.txt may not be written to! ***\n",
         true},
        {"user_table_not_found",
         nullptr,
         {"qc", "f.txt"},
         7,
         "\n*** Nije nadjena datoteka q.std u kojoj bi bio ulazni standard (trazena je: @q.std, "
         "%config/kodaris/q.std)! ***\n",
         "\n*** File q.std, which would hold the source standard, not found (looked for as: @q.std, "
         "%config/kodaris/q.std)! ***\n"},
        {"destination_table_not_found",
         nullptr,
         {"cz", "f.txt"},
         9,
         "izlazni standard (trazena je: @z.std",
         "the destination standard, not found (looked for as: @z.std"},
    };
    return rows;
}

// Puts in the real directories with a slash after each: with /tmp/w as work directory,
// %config/kodaris/q.std becomes /tmp/w/config/kodaris/q.std. The search starts over from the front
// after each replacement, so neither directory may itself contain @ or %.
std::string filled(std::string text, const std::string& programDir, const std::string& workDir) {
    for (std::size_t at; (at = text.find_first_of("@%")) != std::string::npos;)
        text.replace(at, 1, (text[at] == '@' ? programDir : workDir) + "/");
    return text;
}

class FailureCauses : public testing::TestWithParam<Cause> {};

TEST_P(FailureCauses, AreNamedInBothLanguagesAlsoToAnOtherUser) {
    const Cause& c = GetParam();
    const bool root = geteuid() == 0;
    const std::optional<uid_t> nobody = kt::nobody();
    if (c.needsAnotherUser && !(root && nobody)) GTEST_SKIP() << "needs root and the user nobody";

    // The program where the other user can run it, its directory closed to
    // writes like an installed one.
    kt::TempDir programs(kt::sharedTemporaryDirectory());
    const std::string program = programs.file("kodaris");
    std::filesystem::copy_file(kt::programPath("kodaris"), program);
    chmod(programs.path().c_str(), 0755);
    chmod(program.c_str(), 0755);

    for (const auto& [language, env, expected] :
         {std::tuple{"croatian", CROATIAN, c.croatian}, std::tuple{"english", ENGLISH, c.english}}) {
        SCOPED_TRACE(language);
        // A fresh directory for each language, so nothing the first run leaves can change the
        // second. It is then opened to everyone, so that a refusal comes from what the row set up
        // and not from the work directory.
        kt::TempDir dir(kt::sharedTemporaryDirectory());
        chmod(dir.path().c_str(), 0777);
        if (c.setUp) c.setUp(dir);
        kt::ProcessOptions options;
        options.workDir = dir.path();
        options.env = env;
        // Matches the %config path in the source table row, and keeps the configuration of whoever
        // runs the suite out of the search.
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        // Root passes permission checks, so a suite run as root drops to nobody for every row, not
        // just those that need it.
        if (root && nobody) options.user = *nobody;
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--batch");
        const kt::ProcessResult run = kt::runProcess(program, arguments, options);
        EXPECT_EQ(run.exitCode(), c.code) << run.output;
        const std::string message = filled(expected, programs.path(), dir.path());
        // Searches within the output, so a row may give just part of a message, as
        // destination_table_not_found does.
        EXPECT_NE(run.output.find(message), std::string::npos) << "wanted:\n" << message << "\ngot:\n" << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureCauses, testing::ValuesIn(causes()),
                         [](const testing::TestParamInfo<Cause>& info) { return std::string(info.param.name); });

}  // namespace
