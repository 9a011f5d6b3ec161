// The journal of an install or removal: its bytes, refused when cut off
// anywhere, and the roll-back from it on real files, from every kind of state
// a flow or an earlier roll-back can leave behind.
#include "installer/undo_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

using kt::PrintTo;
using ugradik::JournalSteps;
using ugradik::StepKind;

using Files = std::map<std::string, std::string>;

Files filesIn(const kt::TempDir& dir) {
    Files files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

struct CodingCase {
    const char* name;
    JournalSteps steps;
};

const CodingCase CODING_CASES[] = {
    {"NoSteps", {}},
    {"InstallOfConfigAndBatchFiles",
     {{StepKind::RENAME, "config.mr", "CONFIG.OLD"},
      {StepKind::CREATE, "config.mr", ""},
      {StepKind::REPLACE, "COMP.BAT", "@echo off\r\nmine\r\n"},
      {StepKind::CREATE, "DECOMP.BAT", ""}}},
    // Bytes that look like the format itself, zero bytes, blanks in names.
    {"BytesThatLookLikeTheFormat",
     {{StepKind::DELETE, "my config.mr", std::string("END 1\nRENAME 3:a b\n\0\x1a:", 22)},
      {StepKind::REPLACE, "X", ""},
      {StepKind::RENAME, "A:B", "12:34"}}},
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

TEST(JournalCoding, RefusesAWrongCountOrWord) {
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 1\nCREATE 1:A\nEND 2\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 1\nMOVE 1:A 1:B\nEND 1\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 2\nEND 0\n"), std::nullopt);
    EXPECT_EQ(ugradik::decodeJournal("UGRADIK.JNL 1\nCREATE 9:A\nEND 1\n"), std::nullopt);
}

// The steps of an install of CONFIG.MR with COMP.BAT moved aside, and of the
// removal that gives the backups back.
const JournalSteps INSTALL = {{StepKind::RENAME, "CONFIG.MR", "CONFIG.OLD"},
                              {StepKind::CREATE, "CONFIG.MR", ""},
                              {StepKind::RENAME, "COMP.BAT", "COMP.OLD"},
                              {StepKind::CREATE, "COMP.BAT", ""},
                              {StepKind::REPLACE, "DECOMP.BAT", "their decomp"}};
const JournalSteps REMOVAL = {{StepKind::DELETE, "CONFIG.MR", "ours"},
                              {StepKind::RENAME, "CONFIG.OLD", "CONFIG.MR"},
                              {StepKind::DELETE, "COMP.BAT", "our comp"},
                              {StepKind::RENAME, "COMP.OLD", "COMP.BAT"}};

struct RollBackCase {
    const char* name;
    JournalSteps steps;
    Files state;  // as the flow, or an earlier roll-back, was cut off
    Files expected;
};

// Every row holds a file the journal does not name, which must stay.
const Files BEFORE_INSTALL = {
    {"CONFIG.MR", "theirs"}, {"COMP.BAT", "their comp"}, {"DECOMP.BAT", "their decomp"}, {"NOTES.TXT", "n"}};
const Files BEFORE_REMOVAL = {{"CONFIG.MR", "ours"},
                              {"CONFIG.OLD", "theirs"},
                              {"COMP.BAT", "our comp"},
                              {"COMP.OLD", "their comp"},
                              {"NOTES.TXT", "n"}};

const RollBackCase ROLL_BACK_CASES[] = {
    {"InstallCutAfterConfigRenamed",
     INSTALL,
     {{"CONFIG.OLD", "theirs"}, {"COMP.BAT", "their comp"}, {"DECOMP.BAT", "their decomp"}, {"NOTES.TXT", "n"}},
     BEFORE_INSTALL},
    {"InstallCutWhileWritingConfig",
     INSTALL,
     {{"CONFIG.OLD", "theirs"},
      {"CONFIG.MR", "ZIP   "},
      {"COMP.BAT", "their comp"},
      {"DECOMP.BAT", "their decomp"},
      {"NOTES.TXT", "n"}},
     BEFORE_INSTALL},
    {"InstallCutWithBatchFileAside",
     INSTALL,
     {{"CONFIG.OLD", "theirs"},
      {"CONFIG.MR", "new"},
      {"COMP.OLD", "their comp"},
      {"DECOMP.BAT", "their decomp"},
      {"NOTES.TXT", "n"}},
     BEFORE_INSTALL},
    {"InstallCutWhileOverwriting",
     INSTALL,
     {{"CONFIG.OLD", "theirs"},
      {"CONFIG.MR", "new"},
      {"COMP.OLD", "their comp"},
      {"COMP.BAT", "new comp"},
      {"DECOMP.BAT", "@ech"},
      {"NOTES.TXT", "n"}},
     BEFORE_INSTALL},
    // Not started, or an earlier roll-back renamed the files back and was cut
    // off before it removed the journal: the files under their old names are
    // the user's and stay.
    {"InstallAlreadyRolledBack", INSTALL, BEFORE_INSTALL, BEFORE_INSTALL},
    {"RemovalCutAfterConfigDeleted",
     REMOVAL,
     {{"CONFIG.OLD", "theirs"}, {"COMP.BAT", "our comp"}, {"COMP.OLD", "their comp"}, {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL},
    {"RemovalCutWithBatchFileDeleted",
     REMOVAL,
     {{"CONFIG.MR", "theirs"}, {"COMP.OLD", "their comp"}, {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL},
    {"RemovalDone", REMOVAL, {{"CONFIG.MR", "theirs"}, {"COMP.BAT", "their comp"}, {"NOTES.TXT", "n"}}, BEFORE_REMOVAL},
    {"RemovalRollBackCutWhileWriting",
     REMOVAL,
     {{"CONFIG.MR", "ou"},
      {"CONFIG.OLD", "theirs"},
      {"COMP.BAT", "our comp"},
      {"COMP.OLD", "their comp"},
      {"NOTES.TXT", "n"}},
     BEFORE_REMOVAL},
};

class RollBackTest : public testing::TestWithParam<RollBackCase> {};

TEST_P(RollBackTest, GivesBackTheStateBeforeTheFlowAndAgainWhenRepeated) {
    const RollBackCase& c = GetParam();
    kt::TempDir dir;
    for (const auto& [name, bytes] : c.state) dir.write(name, bytes);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    EXPECT_TRUE(ugradik::rollBack(host, c.steps));
    EXPECT_EQ(filesIn(dir), c.expected);
    EXPECT_TRUE(ugradik::rollBack(host, c.steps));
    EXPECT_EQ(filesIn(dir), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, RollBackTest, testing::ValuesIn(ROLL_BACK_CASES),
                         [](const testing::TestParamInfo<RollBackCase>& info) { return std::string(info.param.name); });

struct RecoveryCase {
    const char* name;
    std::string journal;
    const char* readOnly;  // a file the roll-back cannot write, or none
    ugradik::Recovery recovery;
    Files expected;
};

const std::string REPLACE_COMP =
    ugradik::encodeJournal({{StepKind::REPLACE, "COMP.BAT", "mine"}, {StepKind::CREATE, "DECOMP.BAT", ""}});

const RecoveryCase RECOVERY_CASES[] = {
    {"NoJournal", "", nullptr, ugradik::Recovery::NONE, {{"COMP.BAT", "new"}, {"DECOMP.BAT", "new"}}},
    // Cut off while it was written: its flow had not changed anything yet.
    {"CutOffJournalIsRemoved",
     REPLACE_COMP.substr(0, 30),
     nullptr,
     ugradik::Recovery::NONE,
     {{"COMP.BAT", "new"}, {"DECOMP.BAT", "new"}}},
    {"EmptyJournalIsRemoved",
     std::string(),
     nullptr,
     ugradik::Recovery::NONE,
     {{"COMP.BAT", "new"}, {"DECOMP.BAT", "new"}}},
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
    EXPECT_EQ(ugradik::recoverInterruptedFlow(host), c.recovery);
    EXPECT_EQ(filesIn(dir), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, RecoveryTest, testing::ValuesIn(RECOVERY_CASES),
                         [](const testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

}  // namespace
