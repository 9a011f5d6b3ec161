// The real ugradik with keys on a pipe: an install and a removal of each
// mail reader through the menus, compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/mail_reader_fixtures.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace mail_fixtures;

// The built installer copied beside a converter file, keys piped in.
class MailReaderProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kt::programPath("ugradik"), drive.file(kt::programFileName("ugradik")));
        kt::writeFile(drive.file(kt::programFileName("kodaris")), "converter");
        fs::create_directory(drive.file("OLX"));
    }
    // The converter's path as the installer writes it into the batch files.
    std::string converter() const { return kt::hostPath(drive.file(kt::programFileName("kodaris"))); }
    kt::RunResult run(const std::string& keys) {
        kt::RunOptions options;
        options.workDir = "/";
        options.input = keys;
        options.env = {{"KODARIS_DRIVES", "C=" + drive.path() + ";D=/"}};
        return kt::runProgram(drive.file(kt::programFileName("ugradik")), {}, options);
    }
    kt::TempDir drive;
};

TEST_F(MailReaderProgram, SlmrInstallAndRemovalThroughTheMenus) {
    std::string olx = drive.file("OLX");
    kt::writeFile(olx + "/CONFIG.MR", CONFIG_MR);
    // The default directory C:\OLX taken with Enter.
    kt::RunResult installed = run("12\r 5");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_EQ(kt::readFile(olx + "/CONFIG.MR"), CONFIG_MR_NEW);
    EXPECT_EQ(kt::readFile(olx + "/COMP.BAT"), slmrCompOfConfigMr(converter(), 'l'));
    EXPECT_EQ(kt::readFile(olx + "/DECOMP.BAT"), slmrDecompOfConfigMr(converter(), 'l'));

    kt::RunResult again = run("12\r");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("*** Ne mogu preimenovati datoteku CONFIG.MR u CONFIG.OLD! ***\n"), std::string::npos);

    kt::RunResult removed = run("2\r 5");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(snapshot(olx), (Snapshot{{"CONFIG.MR", {CONFIG_MR, false}}}));
}

TEST_F(MailReaderProgram, BlueWaveInstallAndRemovalThroughTheMenus) {
    fs::create_directory(drive.file("BW"));
    std::string bw = drive.file("BW");
    std::string original = blueWaveConfig(BW_DOS, 2420);
    kt::writeFile(bw + "/BWAVEDOS.CFG", original);
    kt::RunResult installed = run("32\r 5");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_EQ(kt::readFile(bw + "/BWAVEDOS.CFG"), patchedBlueWaveConfig(BW_DOS, original, "C:\\BW"));
    EXPECT_EQ(kt::readFile(bw + "/DECOMP.BAT"), blueWaveDecomp(BW_DOS, converter(), 'l'));

    kt::RunResult removed = run("4\r 5");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(snapshot(bw), (Snapshot{{"BWAVEDOS.CFG", {original, false}}}));
}

}  // namespace
