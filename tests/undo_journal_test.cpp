// The journal of an install or removal: its bytes, refused when cut off
// anywhere, the roll-back from it on real files, from every kind of state a
// flow or an earlier roll-back can leave behind, and the journals that are
// not obeyed at all.
#include "installer/undo_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

using kt::PrintTo;
using ugradik::JournalStep;
using ugradik::JournalSteps;
using ugradik::StepKind;

using Files = std::map<std::string, std::string>;

Files filesIn(const kt::TempDir& dir) {
    Files files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

JournalStep renames(std::string from, std::string to) {
    return {StepKind::RENAME, std::move(from), std::move(to), {}, {}};
}
JournalStep creates(std::string name, std::string_view written) {
    return {StepKind::CREATE, std::move(name), {}, ugradik::fingerprintOf(written), {}};
}
JournalStep replaces(std::string name, std::string old, std::string_view written) {
    return {StepKind::REPLACE, std::move(name), std::move(old), ugradik::fingerprintOf(written), {}};
}
JournalStep deletes(std::string name, std::string old, std::string model = {}) {
    return {StepKind::DELETE, std::move(name), std::move(old), {}, std::move(model)};
}

struct CodingCase {
    const char* name;
    JournalSteps steps;
};

const CodingCase CODING_CASES[] = {
    {"NoSteps", {}},
    {"InstallOfConfigAndBatchFiles",
     {renames("config.mr", "CONFIG.OLD"), creates("config.mr", "new"),
      replaces("COMP.BAT", "@echo off\r\nmine\r\n", "ours"), creates("DECOMP.BAT", "")}},
    // Bytes that look like the format itself, zero bytes, blanks in names.
    {"BytesThatLookLikeTheFormat",
     {deletes("my config.mr", std::string("END 1\nRENAME 3:a b\n\0\x1a:", 22), "CONFIG.OLD"),
      replaces("X", "", "3:abc"), renames("A:B", "12:34")}},
};

class JournalCodingTest : public testing::TestWithParam<CodingCase> {};

TEST_P(JournalCodingTest, RoundTripsAndRefusesEveryCutOffCopy) {
    const std::string bytes = ugradik::encodeJournal(GetParam().steps);
    EXPECT_EQ(ugradik::decodeJournal(bytes), GetParam().steps);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_EQ(ugradik::decodeJournal(bytes.substr(0, length)), std::nullopt) << "cut at " << length;
    }
    EXPECT_EQ(ugradik::decodeJournal(bytes + "\n"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalCodingTest, testing::ValuesIn(CODING_CASES),
                         [](const testing::TestParamInfo<CodingCase>& info) { return std::string(info.param.name); });

TEST(JournalCoding, RefusesAWrongCountWordOrNumber) {
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nCREATE 1:A 1:0 1:0\nEND 2\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nMOVE 1:A 1:B\nEND 1\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 1\nEND 0\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nCREATE 9:A 1:0 1:0\nEND 1\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nCREATE 1:A 1:x 1:0\nEND 1\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nCREATE 1:A 0: 1:0\nEND 1\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nCREATE 1:A 99999999999999999999999:0 1:0\nEND 1\n"), std::nullopt);
}

TEST(JournalNames, OnlyTheBareNamesOfTheFlowsFiles) {
    EXPECT_TRUE(ugradik::namesOnlyOwnFiles(
        {renames("config.olx", "CONFIG.OLD"), creates("Comp.Bat", "x"), deletes("BWAVE200.CFG", "", "bwave200.old")}));
    for (const char* name : {"/etc/passwd", "../outside/x", "..\\outside\\new", "C:CONFIG.OLX", "D:\\COMP.BAT",
                             "sub/COMP.BAT", "UGRADIK.JNL", "NOTES.TXT", "", "COMP.BAT ", "COMP.BA"}) {
        EXPECT_FALSE(ugradik::namesOnlyOwnFiles({creates(name, "x")})) << name;
        EXPECT_FALSE(ugradik::namesOnlyOwnFiles({renames("COMP.BAT", name)})) << name;
        if (*name) {
            EXPECT_FALSE(ugradik::namesOnlyOwnFiles({deletes("COMP.BAT", "", name)})) << name;
        }
    }
    JournalStep huge = creates("COMP.BAT", "x");
    huge.written.length = ugradik::JOURNAL_LIMIT + 1;
    EXPECT_FALSE(ugradik::namesOnlyOwnFiles({huge}));
}

// The steps of an install of CONFIG.MR with COMP.BAT moved aside, and of the
// removal that gives the backups back.
const JournalSteps INSTALL = {renames("CONFIG.MR", "CONFIG.OLD"), creates("CONFIG.MR", "new"),
                              renames("COMP.BAT", "COMP.OLD"), creates("COMP.BAT", "new comp"),
                              replaces("DECOMP.BAT", "their decomp", "new decomp")};
const JournalSteps REMOVAL = {deletes("CONFIG.MR", "ours", "CONFIG.OLD"), renames("CONFIG.OLD", "CONFIG.MR"),
                              deletes("COMP.BAT", "our comp"), renames("COMP.OLD", "COMP.BAT")};

struct RollBackCase {
    const char* name;
    JournalSteps steps;
    Files state;  // as the flow, or an earlier roll-back, was cut off
    Files expected;
    std::vector<std::string> kept;  // changed since the flow wrote them
};

// Every row holds a file the journal does not name, which must stay.
const Files BEFORE_INSTALL = {
    {"CONFIG.MR", "theirs"}, {"COMP.BAT", "their comp"}, {"DECOMP.BAT", "their decomp"}, {"NOTES.TXT", "n"}};
const Files BEFORE_REMOVAL = {{"CONFIG.MR", "ours"},
                              {"CONFIG.OLD", "theirs"},
                              {"COMP.BAT", "our comp"},
                              {"COMP.OLD", "their comp"},
                              {"NOTES.TXT", "n"}};
const Files INSTALLED = {{"CONFIG.OLD", "theirs"}, {"CONFIG.MR", "new"},         {"COMP.OLD", "their comp"},
                         {"COMP.BAT", "new comp"}, {"DECOMP.BAT", "new decomp"}, {"NOTES.TXT", "n"}};

Files with(Files files, const std::string& name, const std::string& bytes) {
    files[name] = bytes;
    return files;
}

const RollBackCase ROLL_BACK_CASES[] = {
    {"InstallCutAfterConfigRenamed",
     INSTALL,
     {{"CONFIG.OLD", "theirs"}, {"COMP.BAT", "their comp"}, {"DECOMP.BAT", "their decomp"}, {"NOTES.TXT", "n"}},
     BEFORE_INSTALL,
     {}},
    {"InstallCutWithBatchFileAside",
     INSTALL,
     {{"CONFIG.OLD", "theirs"},
      {"CONFIG.MR", "new"},
      {"COMP.OLD", "their comp"},
      {"DECOMP.BAT", "their decomp"},
      {"NOTES.TXT", "n"}},
     BEFORE_INSTALL,
     {}},
    {"InstallDone", INSTALL, INSTALLED, BEFORE_INSTALL, {}},
    // Not started, or an earlier roll-back renamed the files back and was cut
    // off before it removed the journal: the files under their old names are
    // the user's and stay.
    {"InstallAlreadyRolledBack", INSTALL, BEFORE_INSTALL, BEFORE_INSTALL, {}},
    // What the user changed or wrote after the flow is theirs: kept, and so
    // is the backup the kept file would have given way to.
    {"InstallWithConfigChangedSince",
     INSTALL,
     with(INSTALLED, "CONFIG.MR", "edited"),
     with(with(BEFORE_INSTALL, "CONFIG.MR", "edited"), "CONFIG.OLD", "theirs"),
     {"CONFIG.MR"}},
    {"InstallWithOverwrittenFileChangedSince",
     INSTALL,
     with(INSTALLED, "DECOMP.BAT", "new decomp, edited"),
     with(BEFORE_INSTALL, "DECOMP.BAT", "new decomp, edited"),
     {"DECOMP.BAT"}},
    {"InstallCutBeforeBatchFileWrittenByTheUser",
     {renames("CONFIG.MR", "CONFIG.OLD"), creates("CONFIG.MR", "new"), creates("COMP.BAT", "new comp")},
     {{"CONFIG.OLD", "theirs"}, {"CONFIG.MR", "new"}, {"COMP.BAT", "written by hand"}, {"NOTES.TXT", "n"}},
     {{"CONFIG.MR", "theirs"}, {"COMP.BAT", "written by hand"}, {"NOTES.TXT", "n"}},
     {"COMP.BAT"}},
    {"RemovalCutAfterConfigDeleted",
     REMOVAL,
     {{"CONFIG.OLD", "theirs"}, {"COMP.BAT", "our comp"}, {"COMP.OLD", "their comp"}, {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL,
     {}},
    {"RemovalCutWithBatchFileDeleted",
     REMOVAL,
     {{"CONFIG.MR", "theirs"}, {"COMP.OLD", "their comp"}, {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL,
     {}},
    {"RemovalDone",
     REMOVAL,
     {{"CONFIG.MR", "theirs"}, {"COMP.BAT", "their comp"}, {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL,
     {}},
};

class RollBackTest : public testing::TestWithParam<RollBackCase> {};

TEST_P(RollBackTest, GivesBackTheStateBeforeTheFlowAndAgainWhenRepeated) {
    const RollBackCase& c = GetParam();
    kt::TempDir dir;
    for (const auto& [name, bytes] : c.state) dir.write(name, bytes);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    const ugradik::RollBack first = ugradik::rollBack(host, c.steps);
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.kept, c.kept);
    EXPECT_EQ(filesIn(dir), c.expected);
    EXPECT_TRUE(ugradik::rollBack(host, c.steps).done);
    EXPECT_EQ(filesIn(dir), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, RollBackTest, testing::ValuesIn(ROLL_BACK_CASES),
                         [](const testing::TestParamInfo<RollBackCase>& info) { return std::string(info.param.name); });

mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A file put back keeps the permissions of the one it stands for.
TEST(RollBack, FilesPutBackKeepTheirModes) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        kt::TempDir dir;
        // Overwritten by the flow: its own mode stays.
        dir.write("DECOMP.BAT", "new decomp");
        chmod(dir.file("DECOMP.BAT").c_str(), mode);
        // Deleted by a removal: it takes the mode of its backup, which
        // the rename gives back as it was.
        dir.write("CONFIG.MR", "theirs");
        chmod(dir.file("CONFIG.MR").c_str(), mode);
        kt::ScopedWorkingDirectory cwd(dir.path());
        kt::ScriptedHost host;
        const ugradik::RollBack undone =
            ugradik::rollBack(host, {replaces("DECOMP.BAT", "their decomp", "new decomp"),
                                     deletes("CONFIG.MR", "ours", "CONFIG.OLD"), renames("CONFIG.OLD", "CONFIG.MR")});
        EXPECT_TRUE(undone.done);
        EXPECT_EQ(filesIn(dir),
                  (Files{{"CONFIG.MR", "ours"}, {"CONFIG.OLD", "theirs"}, {"DECOMP.BAT", "their decomp"}}));
        EXPECT_EQ(modeOf(dir.file("DECOMP.BAT")), mode);
        EXPECT_EQ(modeOf(dir.file("CONFIG.MR")), mode);
        EXPECT_EQ(modeOf(dir.file("CONFIG.OLD")), mode);
    }
}

// A link in the directory is never followed: what it leads to stays, and
// the files the links stand in for are kept and named.
TEST(RollBack, FollowsNoLink) {
    kt::TempDir dir, outside;
    outside.write("target", "outside");
    dir.write("CONFIG.OLD", "theirs");
    symlink(outside.file("target").c_str(), dir.file("CONFIG.MR").c_str());
    symlink(outside.file("target").c_str(), dir.file("DECOMP.BAT").c_str());
    symlink(outside.file("target").c_str(), dir.file("COMP.OLD").c_str());
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    const ugradik::RollBack undone =
        ugradik::rollBack(host, {renames("CONFIG.MR", "CONFIG.OLD"), creates("CONFIG.MR", "outside"),
                                 renames("COMP.BAT", "COMP.OLD"), replaces("DECOMP.BAT", "planted", "outside")});
    // The configuration cannot go back under a name a link holds: the
    // journal is to stay until the link is gone.
    EXPECT_FALSE(undone.done);
    EXPECT_EQ(undone.kept, (std::vector<std::string>{"DECOMP.BAT", "COMP.OLD"}));
    EXPECT_EQ(outside.read("target"), "outside");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"COMP.OLD", "CONFIG.MR", "CONFIG.OLD", "DECOMP.BAT"}));
}

struct RecoveryCase {
    const char* name;
    std::string journal;
    const char* readOnly;  // a file the roll-back cannot write, or none
    ugradik::Recovery::State state;
    Files expected;
};

const std::string REPLACE_COMP =
    ugradik::encodeJournal({replaces("COMP.BAT", "mine", "new"), creates("DECOMP.BAT", "new")});

const RecoveryCase RECOVERY_CASES[] = {
    {"NoJournal", "", nullptr, ugradik::Recovery::NONE, {{"COMP.BAT", "new"}, {"DECOMP.BAT", "new"}}},
    {"JournalRolledBackAndRemoved", REPLACE_COMP, nullptr, ugradik::Recovery::ROLLED_BACK, {{"COMP.BAT", "mine"}}},
    // COMP.BAT cannot be given its bytes back: the journal stays for a later
    // try, and DECOMP.BAT, undone before it, is gone.
    {"JournalThatCannotBeRolledBackStays",
     REPLACE_COMP,
     "COMP.BAT",
     ugradik::Recovery::FAILED,
     {{"COMP.BAT", "new"}, {"UGRADIK.JNL", REPLACE_COMP}}},
};

class RecoveryTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryTest, FindsTheJournalInTheCurrentDirectory) {
    const RecoveryCase& c = GetParam();
    kt::TempDir dir;
    dir.write("COMP.BAT", "new");
    dir.write("DECOMP.BAT", "new");
    if (std::string(c.name) != "NoJournal") dir.write("UGRADIK.JNL", c.journal);
    if (c.readOnly) chmod(dir.file(c.readOnly).c_str(), 0444);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    EXPECT_EQ(ugradik::recoverInterruptedFlow(host).state, c.state);
    EXPECT_EQ(filesIn(dir), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, RecoveryTest, testing::ValuesIn(RECOVERY_CASES),
                         [](const testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

}  // namespace
