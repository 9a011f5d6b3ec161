// The batch-file steps the mail-reader flows share, on real files in a
// temporary current directory.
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

Files filesIn(const kt::TempDir& dir) {
    Files files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

struct StepCase {
    const char* name;
    Files before;
    std::vector<std::string> readOnly;
    Files after;
};

class BatchStepTest : public testing::TestWithParam<StepCase> {
protected:
    void prepare(const kt::TempDir& dir) {
        for (const auto& [name, bytes] : GetParam().before) dir.write(name, bytes);
        for (const std::string& name : GetParam().readOnly) chmod(dir.file(name).c_str(), 0444);
    }
};

class BackupTest : public BatchStepTest {};
class RestoreTest : public BatchStepTest {};

TEST_P(BackupTest, KeepsEarlierBackup) {
    kt::TempDir dir;
    prepare(dir);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    ugradik::backupBatchFile(host, ugradik::COMP_BAT);
    EXPECT_EQ(filesIn(dir), GetParam().after);
    EXPECT_EQ(host.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BackupTest,
    testing::Values(StepCase{"MovesBatchFileAside", {{"COMP.BAT", "new"}}, {}, {{"COMP.OLD", "new"}}},
                    StepCase{"NeverOverwritesBackup",
                             {{"COMP.BAT", "new"}, {"COMP.OLD", "old"}},
                             {},
                             {{"COMP.BAT", "new"}, {"COMP.OLD", "old"}}},
                    StepCase{"ReadOnlyBatchFileCounts", {{"COMP.BAT", "ro"}}, {"COMP.BAT"}, {{"COMP.OLD", "ro"}}},
                    StepCase{"NameInOtherCase", {{"comp.bat", "x"}}, {}, {{"COMP.OLD", "x"}}},
                    StepCase{"NoBatchFile", {{"DECOMP.BAT", "d"}}, {}, {{"DECOMP.BAT", "d"}}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_P(RestoreTest, PutsBackupBack) {
    kt::TempDir dir;
    prepare(dir);
    kt::ScopedWorkingDirectory cwd(dir.path());
    kt::ScriptedHost host;
    ugradik::restoreBatchFile(host, ugradik::COMP_BAT);
    EXPECT_EQ(filesIn(dir), GetParam().after);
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
