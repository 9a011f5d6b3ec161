// The batch-file steps the mail-reader flows share, on real files in a
// temporary current directory: each row is carried out, then rolled back
// from its journal, which must give the directory back exactly.
#include "installer/batch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <ostream>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

using kt::PrintTo;

using Files = std::map<std::string, std::string>;

// Keyed by name, so two snapshots compare equal whatever order the directory lists its files in,
// and an extra, missing, renamed or changed file makes them differ. Permissions are not part of
// the snapshot.
Files filesIn(const kt::TempDir& dir) {
    Files files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

// One row: the directory before the step, which of those files are read-only, and the directory
// after the step. The state after the rollback needs no field, since it must equal the snapshot
// taken before the step.
struct StepCase {
    const char* name;
    Files before;
    std::vector<std::string> readOnly;
    Files after;
};

class BatchStepTest : public testing::TestWithParam<StepCase> {
protected:
    // Files are written first and made read-only second, because a read-only file might refuse the
    // write. Names in readOnly must also be in before, or chmod fails without the test noticing.
    void prepare(const kt::TempDir& dir) {
        for (const auto& [name, bytes] : GetParam().before) dir.write(name, bytes);
        for (const std::string& name : GetParam().readOnly) chmod(dir.file(name).c_str(), 0444);
    }
};

class BackupTest : public BatchStepTest {};
class RestoreTest : public BatchStepTest {};

// The batch file an install writes, as its bytes go on disk.
const std::string NEW_BYTES = "@echo off\r\n";

// Three snapshots are compared: planning must leave the files as they were, the install must give
// the row's after state, and the rollback must return to the first one. The journal is handed to
// the planning call, and its steps are what rollBack works from.
TEST_P(BackupTest, KeepsEarlierBackup) {
    kt::TempDir dir;
    prepare(dir);
    const Files before = filesIn(dir);
    // The install calls get no directory, so they act on the current one; this has to be in place
    // before planning starts.
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    ugradik::UndoJournal journal(host);
    const ugradik::BatchInstall plan = ugradik::planBatchInstall(host, journal, ugradik::COMP_BAT, NEW_BYTES);
    EXPECT_EQ(filesIn(dir), before) << "planning changes nothing";
    ugradik::installBatchFile(host, ugradik::COMP_BAT, plan, NEW_BYTES, "CONFIG.OLD");
    EXPECT_EQ(filesIn(dir), GetParam().after);
    EXPECT_EQ(host.output, "");
    EXPECT_TRUE(ugradik::rollBack(host, journal.steps()).done);
    EXPECT_EQ(filesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BackupTest,
    testing::Values(
        StepCase{"MovesBatchFileAside", {{"COMP.BAT", "mine"}}, {}, {{"COMP.BAT", NEW_BYTES}, {"COMP.OLD", "mine"}}},
        StepCase{"NeverOverwritesBackup",
                 {{"COMP.BAT", "mine"}, {"COMP.OLD", "old"}},
                 {},
                 {{"COMP.BAT", NEW_BYTES}, {"COMP.OLD", "old"}}},
        StepCase{"ReadOnlyBatchFileCounts",
                 {{"COMP.BAT", "ro"}},
                 {"COMP.BAT"},
                 {{"COMP.BAT", NEW_BYTES}, {"COMP.OLD", "ro"}}},
        StepCase{"NameInOtherCase", {{"comp.bat", "x"}}, {}, {{"COMP.BAT", NEW_BYTES}, {"COMP.OLD", "x"}}},
        StepCase{"NoBatchFile", {{"DECOMP.BAT", "d"}}, {}, {{"COMP.BAT", NEW_BYTES}, {"DECOMP.BAT", "d"}}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_P(RestoreTest, PutsBackupBack) {
    kt::TempDir dir;
    prepare(dir);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    const Files before = filesIn(dir);
    ugradik::UndoJournal journal(host);
    const std::optional<ugradik::BatchRestore> plan =
        ugradik::planBatchRestore(host, journal, ugradik::COMP_BAT, "CONFIG.OLD");
    // Stops the test here when there is no plan, since the next call dereferences it.
    ASSERT_TRUE(plan);
    ugradik::restoreBatchFile(host, ugradik::COMP_BAT, *plan);
    EXPECT_EQ(filesIn(dir), GetParam().after);
    EXPECT_TRUE(ugradik::rollBack(host, journal.steps()).done);
    EXPECT_EQ(filesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, RestoreTest,
    testing::Values(StepCase{"BackupReplacesBatchFile",
                             {{"COMP.BAT", "ours"}, {"COMP.OLD", "theirs"}},
                             {},
                             {{"COMP.BAT", "theirs"}}},
                    StepCase{"WithoutBackupBatchFileIsGone", {{"COMP.BAT", "ours"}}, {}, {}},
                    StepCase{"ReadOnlyBatchFileLeftAlone",
                             {{"COMP.BAT", "ours"}, {"COMP.OLD", "theirs"}},
                             {"COMP.BAT"},
                             {{"COMP.BAT", "ours"}, {"COMP.OLD", "theirs"}}},
                    StepCase{"MissingBatchFileLeavesBackup", {{"COMP.OLD", "theirs"}}, {}, {{"COMP.OLD", "theirs"}}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The host path is written as it is, blanks and all.
TEST(ConverterCall, PathBlankLetter) {
    EXPECT_EQ(ugradik::converterCall("/opt/kodaris dir/kodaris", 'l'), "/opt/kodaris dir/kodaris l");
}

TEST(AdaptCommand, CutsAndAppendsArguments) {
    struct Row {
        std::string saved;
        std::size_t cut;
        std::string adapted;
    };
    // The cut counts characters from the end, line end included: "pack -a !\n" less 2 drops "!\n"
    // and leaves "pack -a ", to which "%2 %3\n" is added. In "pack !" the same 2 take the blank as
    // well.
    const Row rows[] = {
        {"pack -a !\n", 2, "pack -a %2 %3\n"},
        {"pack -a @F @I", 5, "pack -a %2 %3\n"},
        {"pack !", 2, "pack%2 %3\n"},  // a last line without line end loses the blank
        {"!\n", 2, "%2 %3\n"},
        {"ab", 0, "ab%2 %3\n"},
        // Shorter than the cut: nothing of the command is kept.
        {"!", 2, "%2 %3\n"},
        {"", 5, "%2 %3\n"},
        {"x@I", 5, "%2 %3\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(ugradik::adaptCommand(row.saved, row.cut), row.adapted) << row.saved;
}

}  // namespace
