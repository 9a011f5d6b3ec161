// The directory prompt over real directories, with drives C: and D: mapped
// to temporary directories: drive entries, the silent repeat, cancelling.
#include "installer/directory_prompt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using kt::PrintTo;
using kt::key::CTRL_HOME;
using kt::key::ESC;

const std::string PROMPT = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)";
const std::string DEFAULT = "C:\\OLX";
// The field is 64 columns wide: the 6 characters of the default, 58 underscores for the free
// columns, then 58 backspaces that bring the cursor back to just after the default. A default of
// another length changes both counts, and CLEARING with it, which rubs out 6 characters.
const std::string PROMPT_AND_FIELD = PROMPT + "\n" + DEFAULT + std::string(58, '_') + std::string(58, '\b');
// Ctrl-Home at the end of the default clears the field.
const std::string CLEARING = "\b_\b\b_\b\b_\b\b_\b\b_\b\b_\b";

// Resolves symbolic links, so that a temporary directory reached through a link compares equal to
// what current_path reports. The path must exist, or fs::canonical throws.
std::string canonical(const std::string& path) {
    return fs::canonical(path).string();
}

struct PromptFixture : testing::Test {
    kt::TempDir driveC, driveD;
    // An optional, so that SetUp can enter the directory and TearDown can end that scope while
    // driveC still exists.
    std::optional<kt::ScopedWorkingDirectory> cwd;

    // Letters other than C and D stay unmapped, which the row with drive q: relies on.
    std::string mapping() const { return "C=" + driveC.path() + ";D=" + driveD.path(); }
    static void makeDir(const kt::TempDir& drive, const std::string& dir) { fs::create_directories(drive.file(dir)); }
    static void makeConfig(const kt::TempDir& drive, const std::string& file, bool readOnly = false) {
        kt::writeFile(drive.file(file), "cfg");
        if (readOnly) chmod(drive.file(file).c_str(), 0444);
    }
    // Either configuration name is enough for a directory to be accepted: the tests of accepted
    // entries put just one of the two in place.
    std::optional<std::string> prompt(kt::ScriptedHost& host) {
        return ugradik::promptDirectory(host, PROMPT, DEFAULT, "CONFIG.OLX", "CONFIG.MR");
    }
    void SetUp() override { cwd.emplace(driveC.path()); }
    void TearDown() override { cwd.reset(); }
};

TEST_F(PromptFixture, DriveEntryIsUpperCasedAndItsDriveMadeCurrent) {
    makeDir(driveD, "mail/olx");
    makeConfig(driveD, "mail/olx/CONFIG.OLX");
    kt::ScriptedHost host(CTRL_HOME + "d:\\mail\\olx\r", mapping());
    // Drives are numbered from A as 0, so C: is 2 and D: is 3.
    ASSERT_EQ(host.currentDrive(), 2);

    EXPECT_EQ(prompt(host), "D:\\MAIL\\OLX");
    EXPECT_EQ(host.output, PROMPT_AND_FIELD + CLEARING + "d:\\mail\\olx" + "\n\n");
    EXPECT_EQ(host.currentDrive(), 3);
    EXPECT_EQ(fs::current_path().string(), canonical(driveD.file("mail/olx")));
}

TEST_F(PromptFixture, DefaultEntryOnMappedDrive) {
    makeDir(driveC, "OLX");
    makeConfig(driveC, "OLX/CONFIG.MR");
    kt::ScriptedHost host("\r", mapping());
    EXPECT_EQ(prompt(host), "C:\\OLX");
    EXPECT_EQ(host.output, PROMPT_AND_FIELD + "\n\n");
    EXPECT_EQ(fs::current_path().string(), canonical(driveC.file("OLX")));
}

TEST_F(PromptFixture, EntryWithoutDriveIsRelativeAndKeptAsTyped) {
    makeDir(driveC, "work/olx");
    makeConfig(driveC, "work/olx/CONFIG.OLX");
    kt::ScopedWorkingDirectory inWork(driveC.file("work"));
    kt::ScriptedHost host(CTRL_HOME + "olx\r", mapping());
    EXPECT_EQ(prompt(host), "olx");
    EXPECT_EQ(host.currentDrive(), 2);
    EXPECT_EQ(fs::current_path().string(), canonical(driveC.file("work/olx")));
}

// Every row: a first entry that is refused without a word, then ESC. The
// prompt is simply shown again; a directory change made on the way stays.
struct RepeatCase {
    const char* name;
    std::string entry;
    std::string cwdAfter;  // below the root of the drive current afterwards; empty: the root
    int driveAfter;
};

// Takes WithParamInterface rather than TestWithParam, because PromptFixture already brings
// testing::Test as a base and a second one would be ambiguous.
class PromptRepeatTest : public PromptFixture, public testing::WithParamInterface<RepeatCase> {};

TEST_P(PromptRepeatTest, RefusedEntryRepeatsPromptSilently) {
    const RepeatCase& c = GetParam();
    makeDir(driveC, "ro");
    makeConfig(driveC, "ro/CONFIG.OLX", true);
    makeDir(driveC, "empty");
    makeConfig(driveC, "empty/CONFIG.TXT");
    makeDir(driveC, "cfgdir/CONFIG.MR");  // a directory of that name is no configuration
    // The ESC answers the second prompt. The nullopt therefore also shows that the first entry was
    // refused, since an accepted one returns a path.
    kt::ScriptedHost host(CTRL_HOME + c.entry + "\r" + ESC, mapping());

    EXPECT_EQ(prompt(host), std::nullopt);
    // A submitted entry ends with two line breaks, the cancelled prompt after it with one; no
    // message stands between the two prompts.
    EXPECT_EQ(host.output, PROMPT_AND_FIELD + CLEARING + c.entry + "\n\n" + PROMPT_AND_FIELD + "\n");
    EXPECT_EQ(host.currentDrive(), c.driveAfter);
    const kt::TempDir& drive = c.driveAfter == 3 ? driveD : driveC;
    std::string expectedCwd = c.cwdAfter.empty() ? drive.path() : drive.file(c.cwdAfter);
    EXPECT_EQ(fs::current_path().string(), canonical(expectedCwd));
}

// The drive changes before the directory is tried: d:\nowhere ends on drive 3 in its root, while
// q: and 1: leave drive 2 current. The directories ro, empty and cfgdir exist, so they are entered
// and stay current although their configuration is refused.
INSTANTIATE_TEST_SUITE_P(Prompt, PromptRepeatTest,
                         testing::Values(RepeatCase{"ReadOnlyConfiguration", "ro", "ro", 2},
                                         RepeatCase{"NoConfiguration", "empty", "empty", 2},
                                         RepeatCase{"ConfigurationNameIsDirectory", "cfgdir", "cfgdir", 2},
                                         RepeatCase{"MissingDirectory", "nowhere", "", 2},
                                         RepeatCase{"UnmappedDrive", "q:\\olx", "", 2},
                                         RepeatCase{"NoLetterBeforeColon", "1:\\olx", "", 2},
                                         RepeatCase{"MappedDriveWithoutDirectory", "d:\\nowhere", "", 3}),
                         [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST_F(PromptFixture, RepeatedPromptStartsFromWhereTheRefusedEntryLeft) {
    makeDir(driveC, "empty");
    makeDir(driveC, "olx");
    makeConfig(driveC, "olx/CONFIG.MR");
    // The refused first entry leaves the run in empty, and ..\olx leads from there to its
    // neighbour olx in the root.
    kt::ScriptedHost host(CTRL_HOME + "empty\r" + CTRL_HOME + "..\\olx\r", mapping());
    EXPECT_EQ(prompt(host), "..\\olx");
    EXPECT_EQ(fs::current_path().string(), canonical(driveC.file("olx")));
}

struct CancelCase {
    const char* name;
    std::string keys;
    std::string output;
};

class PromptCancelTest : public PromptFixture, public testing::WithParamInterface<CancelCase> {};

// The default directory holds a valid configuration, so a prompt that took the default would
// return C:\OLX instead of nullopt.
TEST_P(PromptCancelTest, EmptyEntryCancelsAndChangesNothing) {
    const CancelCase& c = GetParam();
    makeDir(driveC, "OLX");
    makeConfig(driveC, "OLX/CONFIG.OLX");
    kt::ScriptedHost host(c.keys, mapping());
    EXPECT_EQ(prompt(host), std::nullopt);
    EXPECT_EQ(host.output, c.output);
    EXPECT_EQ(host.currentDrive(), 2);
    EXPECT_EQ(fs::current_path().string(), canonical(driveC.path()));
}

// ESC leaves typed text on the screen, so \x still follows the default. Running out of keys has
// the same result as ESC, and Enter cancels here because the field is empty; with the default in
// it, Enter accepts.
INSTANTIATE_TEST_SUITE_P(Prompt, PromptCancelTest,
                         testing::Values(CancelCase{"Esc", ESC, PROMPT_AND_FIELD + "\n"},
                                         CancelCase{"EscAfterEditing", "\\x" + ESC, PROMPT_AND_FIELD + "\\x\n"},
                                         CancelCase{"EnterOnClearedField", CTRL_HOME + "\r",
                                                    PROMPT_AND_FIELD + CLEARING + "\n"},
                                         CancelCase{"EndOfInput", "", PROMPT_AND_FIELD + "\n"}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
