// The real ugradik program, copied into a temporary directory beside a
// kodaris, with keys on a pipe: the start checks, menu walks and the end of
// input, which must end the program rather than leave it waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using kt::PrintTo;
using kt::key::CTRL_HOME;
using kt::key::ESC;

const std::string START_LINES = "\nInstalacijski program za Kodaris inacicu 2.5\n";
const std::string RENAMED = "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***\n";
const std::string NO_CONVERTER = "\n*** Instalacijski program se treba nalaziti u Kodarisovom direktoriju! ***\n";
const std::string MENU_PROMPT = "Odabir (1-5): ";
const std::string STANDARD_PROMPT = "Odabir (1-6): ";
const std::string GOODBYE = "\n\nKraj instalacije.\n\n";
const std::string PAUSE = kt::INSTALLER_PAUSE;
const std::string SLMR_OLX_PROMPT = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)\n";
const std::string NO_BACKUP = "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***\n";
// The end of both success texts of the SLMR/OLX flows.
const std::string DONE = "uspjesno zavrs";

std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
    return n;
}

// The installer's directory: the built ugradik under the given name, and the
// built kodaris beside it (any file of that name will do for the installer),
// both under the host's program file names.
struct Installation {
    kt::TempDir dir;
    std::string installer;

    explicit Installation(const std::string& installerName = kt::programFileName("ugradik"),
                          bool withConverter = true) {
        installer = dir.file(installerName);
        fs::copy_file(kt::programPath("ugradik"), installer);
        if (!withConverter) return;
        const std::string converter = dir.file(kt::programFileName("kodaris"));
        if (fs::exists(kt::programPath("kodaris"))) {
            fs::copy_file(kt::programPath("kodaris"), converter);
        } else {
            kt::writeFile(converter, "");
        }
    }

    kt::RunResult run(const std::string& keys, kt::RunOptions options = {}) const {
        options.input = keys;
        if (options.workDir.empty()) options.workDir = dir.path();
        return kt::runProgram(installer, {}, options);
    }
};

TEST(InstallerProgram, RenamedCopyRefusesToStart) {
    for (const std::string& name : {std::string("ugradik.old"), std::string("UGRADIK"), kt::programFileName("ugradik2"),
                                    kt::programFileName("xugradik")}) {
        Installation installation(name);
        std::vector<std::string> before = installation.dir.list();
        kt::RunResult result = installation.run("5");
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_TRUE(result.output.starts_with(START_LINES)) << name;
        EXPECT_TRUE(result.output.ends_with(RENAMED)) << name;
        EXPECT_EQ(count(result.output, "\n"), 5u) << "title, second title, message: " << result.output;
        EXPECT_EQ(installation.dir.list(), before);
    }
}

TEST(InstallerProgram, MissingConverterRefusesToStart) {
    Installation installation(kt::programFileName("ugradik"), false);
    kt::RunResult result = installation.run("5");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.starts_with(START_LINES));
    EXPECT_TRUE(result.output.ends_with(NO_CONVERTER));
    EXPECT_EQ(installation.dir.list(), std::vector<std::string>{kt::programFileName("ugradik")});
}

// Drive C: mapped to the installer's own directory: the converter beside it
// is still found by its host path.
TEST(InstallerProgram, StartsWithDriveMappedToItsDirectory) {
    Installation installation;
    kt::RunOptions options;
    options.env = {{"KODARIS_DRIVES", "C=" + installation.dir.path()}};
    kt::RunResult result = installation.run("5", options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.ends_with(MENU_PROMPT + "5" + GOODBYE)) << result.output;
}

TEST(InstallerProgram, StartedThroughOtherWorkingDirectory) {
    Installation installation;
    kt::TempDir elsewhere;
    kt::RunOptions options;
    options.workDir = elsewhere.path();
    kt::RunResult result = installation.run("5", options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.ends_with(MENU_PROMPT + "5" + GOODBYE));
}

// English where the locale's language is; the program's own texts in the C
// locale, whatever LANG says.
TEST(InstallerProgram, SpeaksTheLocalesLanguage) {
    Installation installation;
    kt::RunOptions english;
    english.env = {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}};
    // The standard submenu, back, and out.
    kt::RunResult result = installation.run("165", english);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.starts_with("\nInstaller for Kodaris version 2.5\n")) << result.output;
    EXPECT_NE(result.output.find("5 - Exit\n\nChoice (1-5): 1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("6 - Back to the main menu\n\nChoice (1-6): 6"), std::string::npos);
    EXPECT_TRUE(result.output.ends_with("Choice (1-5): 5\n\nEnd of the installation.\n\n"));

    kt::RunOptions c;
    c.env = {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}};
    result = installation.run("5", c);
    EXPECT_TRUE(result.output.starts_with(START_LINES));
    EXPECT_TRUE(result.output.ends_with(MENU_PROMPT + "5" + GOODBYE));
}

struct WalkCase {
    const char* name;
    std::string keys;
    std::size_t pauses;
    std::size_t done;      // flows that ended with their success text
    std::size_t noBackup;  // removals that found no backup
};

class InstallerWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(InstallerWalkTest, EndsWithCodeZero) {
    const WalkCase& c = GetParam();
    Installation installation;
    fs::create_directories(installation.dir.file("olx"));
    installation.dir.write("olx/CONFIG.MR", "ZIP          = pkzip -a !\n");
    std::string olx = installation.dir.file("olx");
    std::string keys = c.keys;
    for (std::size_t at; (at = keys.find("@OLX")) != std::string::npos;) keys.replace(at, 4, olx);

    kt::RunOptions options;
    options.timeoutSeconds = 20;
    kt::RunResult result = installation.run(keys, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.ends_with(MENU_PROMPT + "5" + GOODBYE)) << result.output;
    EXPECT_EQ(count(result.output, PAUSE), c.pauses);
    EXPECT_EQ(count(result.output, DONE), c.done);
    EXPECT_EQ(count(result.output, NO_BACKUP + PAUSE), c.noBackup);
    // Keys from a pipe: no terminal, so no clear-screen sequence either.
    EXPECT_EQ(result.output.find(ESC), std::string::npos);
    // Every install was removed again.
    EXPECT_EQ(installation.dir.read("olx/CONFIG.MR"), "ZIP          = pkzip -a !\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(olx), fs::directory_iterator()), 1);
    EXPECT_EQ(installation.dir.list(),
              (std::vector<std::string>{kt::programFileName("kodaris"), "olx", kt::programFileName("ugradik")}));
}

INSTANTIATE_TEST_SUITE_P(
    Installer, InstallerWalkTest,
    testing::Values(
        // Back from the standard menu, then each flow cancelled at its prompt.
        WalkCase{"EveryMenuItem", "16" + std::string("2") + ESC + "x" + "33" + ESC + "x" + "4" + ESC + "x" + "5", 3, 0,
                 0},
        // Installed, then removed again.
        WalkCase{"DirectoryFound", "12" + CTRL_HOME + "@OLX\r" + "x" + "2" + CTRL_HOME + "@OLX\r" + "x5", 2, 2, 0},
        WalkCase{"WrongDirectoryAskedAgain", "2" + CTRL_HOME + "@OLX/none\r" + CTRL_HOME + "@OLX\r" + "x5", 1, 0, 1},
        WalkCase{"EndOfInputAtMainMenu", "", 0, 0, 0}, WalkCase{"EndOfInputAtStandardMenu", "3", 0, 0, 0},
        WalkCase{"EndOfInputInField", "15" + std::string("\\BW"), 1, 0, 0},
        WalkCase{"EndOfInputAfterExtendedMark", "2" + std::string(1, '\0'), 1, 0, 0},
        WalkCase{"EndOfInputAtPause", "2" + ESC, 1, 0, 0},
        WalkCase{"EndOfInputInRepeatedPrompt", "2" + CTRL_HOME + "@OLX/none\r", 1, 0, 0}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The removal works in the directory of the drive entry: the backup there
// becomes the configuration again.
TEST(InstallerProgram, DriveEntryOnMappedDrive) {
    Installation installation;
    kt::TempDir driveD;
    fs::create_directories(driveD.file("mail/olx"));
    driveD.write("mail/olx/CONFIG.OLX", "new");
    driveD.write("mail/olx/CONFIG.OLD", "old");
    kt::RunOptions options;
    options.env = {{"KODARIS_DRIVES", "C=/;D=" + driveD.path()}};
    kt::RunResult result = installation.run("2" + CTRL_HOME + "d:\\mail\\olx\r" + "x5", options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(count(result.output, SLMR_OLX_PROMPT), 1u);
    EXPECT_EQ(count(result.output, "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!\n" + PAUSE), 1u);
    EXPECT_EQ(driveD.read("mail/olx/CONFIG.OLX"), "old");
    EXPECT_FALSE(driveD.exists("mail/olx/CONFIG.OLD"));
}

}  // namespace
