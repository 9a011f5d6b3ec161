// The installer run in process with scripted keys over real files: the start
// checks, the main menu, the standard submenu, the pause and the exit that
// puts the starting drive and directory back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "installer/bluewave.h"
#include "installer/menus.h"
#include "installer/messages.h"
#include "installer/slmr_olx.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
namespace msg = ugradik::msg;

namespace {

using kt::PrintTo;
using kt::key::CTRL_HOME;
using kt::key::ESC;

const std::string START_LINES =
    "\nInstalacijski program za Kodaris inacicu 2.5\n" + std::string(msg::CROATIAN[msg::START_SUBTITLE]) + "\n";

// Ends at the prompt without the chosen key, because the echo belongs to the key. Cases append it,
// as in MAIN_MENU + "5" + GOODBYE, and so also prove that nothing is printed between prompt and
// echo.
const std::string MAIN_MENU = "Instalacijski program za Kodaris inacicu 2.00\n" +
                              std::string(msg::CROATIAN[msg::MENU_SUBTITLE]) +
                              "\n"
                              "Odaberite:\n"
                              "1 - Instalacija Kodaris konverzije u SLMR ili OLX\n"
                              "2 - Deinstalacija Kodaris konverzije iz SLMR-a ili OLX-a\n"
                              "3 - Instalacija Kodaris konverzije u BlueWave\n"
                              "4 - Deinstalacija Kodaris konverzije iz BlueWave-a\n"
                              "5 - Izlaz\n\n"
                              "Odabir (1-5): ";

const std::string GOODBYE = "\n\nKraj instalacije.\n\n";
const std::string PAUSE = kt::INSTALLER_PAUSE;

const std::string STANDARD_MENU =
    "Odaberite:\n"
    "1 - CROSCII (bivsi YUSCII, CROASCII)\n"
    "2 - Latin 2 (CP852)\n"
    "3 - Win 3.1 EE (CP1250)\n"
    "4 - D-standard (svedski skup znakova)\n"
    "5 - ISO 8859-2\n"
    "6 - Povratak na glavni izbornik\n\n"
    "Odabir (1-6): ";

// Builds the text shared by both mail readers around the two lines that differ. The arguments must
// come without a line end, since the newline after each is supplied here. The closing blank line
// is part of the result, so STANDARD_MENU can follow directly.
std::string introduction(const std::string& readerFirst, const std::string& readerFifth) {
    return readerFirst +
           "\nkao i vase odgovore u odgovarajuce standarde.\n\n"
           "Potrebno je odrediti standard u kome zelite pisati i citati poruke.\n"
           "(Kodaris ce konvertirati poruke u koji god standard zelite, ali da biste\n" +
           readerFifth + "\n ekran i/ili tipkovnicu. Obicno je to CP852, podrzan i od DOS-a.)\n\n";
}

const std::string SLMR_OLX_INTRO =
    introduction("Ovim postupkom cete podesiti SLMR/OLX da automatski konvertira sve QWK pakete",
                 " mogli pisati i citati HR slova u SLMR/OLX-u bit ce vam potreban neki driver za");
const std::string BLUEWAVE_INTRO =
    introduction("Ovim postupkom cete podesiti BlueWave da automatski konvertira sve QWK pakete",
                 " mogli pisati i citati HR slova u BW-u bit ce vam potreban neki driver za");

const std::string SLMR_OLX_PROMPT = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)\n";
const std::string NO_BACKUP = "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***\n";
// The prompt's field as drawn with its default entry: 6 characters of text and 58 underscores fill
// 64 columns, then 58 backspaces put the cursor right after the text. The BW field in the cases
// below keeps the same width with 5 + 59.
const std::string OLX_FIELD = "C:\\OLX" + std::string(58, '_') + std::string(58, '\b');

// The search resumes one character after each hit, not after its end, so overlapping hits count
// too: "aa" is found twice in "aaa". The prompts counted here cannot overlap themselves, so for
// them this is the plain number of appearances.
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
    return n;
}

// Resolves symbolic links so that a temporary directory's path can be compared with
// fs::current_path(), which may spell the same place differently. The path must exist, otherwise
// fs::canonical throws.
std::string canonical(const std::string& path) {
    return fs::canonical(path).string();
}

// The names in a directory, sorted.
std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so without the sort a comparison with a fixed list
    // could fail by chance. Expected lists must be written in the same byte order, where capitals
    // come before small letters.
    std::sort(found.begin(), found.end());
    return found;
}

// The installer's own directory: ugradik with kodaris beside it.
struct ProgramDir {
    kt::TempDir dir;
    ProgramDir() {
        // Both files are empty: the tests call runInstaller in process, so the files only have to
        // be found under these names and are not run by the tests.
        dir.write("ugradik", "");
        dir.write("kodaris", "");
    }
    std::string installer() const { return dir.file("ugradik"); }
};

struct StartCase {
    const char* name;
    const char* installerName;
    bool converterPresent;
    // Has meaning only together with converterPresent, as there is otherwise no file whose mode
    // could be changed.
    bool converterReadOnly;
    int exitCode;
    std::string expectedOutput;
};

class StartTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartTest, ChecksOwnNameAndConverter) {
    const StartCase& c = GetParam();
    kt::TempDir dir;
    dir.write(c.installerName, "");
    if (c.converterPresent) dir.write("kodaris", "");
    // Mode 0444 takes away the execute bits as well as the write bits. The case still expects the
    // main menu, so the start check must not ask for more than a readable file.
    if (c.converterReadOnly) chmod(dir.file("kodaris").c_str(), 0444);
    // Taken after the setup and compared after the run, so a start check that leaves a file behind
    // or removes one fails the case, even if its output and exit code are right.
    std::vector<std::string> before = dir.list();

    // Every case gets the key 5, though only the one that reaches the menu needs it. If a bad name
    // were accepted, the run would leave through the menu and fail on the exit code.
    kt::ScriptedHost host("5");
    host.programPath = dir.file(c.installerName);
    EXPECT_EQ(ugradik::runInstaller(host), c.exitCode);
    EXPECT_EQ(host.output, c.expectedOutput);
    EXPECT_EQ(dir.list(), before);
}

// The three wrong names pin down the comparison: the whole file name must match, so neither extra
// characters behind (ugradik2) nor in front (xugradik) pass, and capitals count as different.
INSTANTIATE_TEST_SUITE_P(
    Installer, StartTest,
    testing::Values(
        StartCase{"RenamedCopy", "ugradik2", true, false, 1,
                  START_LINES + "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***\n"},
        StartCase{"NameInOtherCase", "UGRADIK", true, false, 1,
                  START_LINES + "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***\n"},
        StartCase{"NameAsSuffixOfLongerName", "xugradik", true, false, 1,
                  START_LINES + "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***\n"},
        StartCase{"ConverterMissing", "ugradik", false, false, 1,
                  START_LINES + "\n*** Instalacijski program se treba nalaziti u Kodarisovom direktoriju! ***\n"},
        StartCase{"ReadOnlyConverterIsEnough", "ugradik", true, true, 0, START_LINES + MAIN_MENU + "5" + GOODBYE}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Both start conditions are broken at once: the name is wrong and there is no kodaris. No cleared
// screen and the 5 still waiting in the script show that the run ended before the main menu was
// drawn.
TEST(Installer, RenamedCopyDoesNotLookForConverter) {
    kt::TempDir dir;
    dir.write("ugradik.bak", "");
    kt::ScriptedHost host("5");
    host.programPath = dir.file("ugradik.bak");
    EXPECT_EQ(ugradik::runInstaller(host), 1);
    EXPECT_EQ(host.clearScreens, 0);
    EXPECT_EQ(host.keys.size(), 1u) << "no key is read before the menu";
}

// Runs of the whole program; every row ends in the main menu's exit.
struct MenuCase {
    const char* name;
    std::string keys;
    // The screen is cleared once for each main menu and once for each flow entered from it. "165"
    // gives 3: main menu, standard menu, main menu. The directory prompt and the pause add none,
    // so "12", ESC, "35" also gives 3.
    int clearScreens;
    std::vector<std::string> expectedInOrder;  // pieces of the output, in this order
    std::vector<std::string> absent;
};

class MenuTest : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuTest, Walk) {
    const MenuCase& c = GetParam();
    ProgramDir program;
    // The working directory is not the program's own, so a walk succeeds only if kodaris is looked
    // for beside programPath. As locals are destroyed in reverse order, cwd goes before the
    // directory it refers to.
    kt::TempDir work;
    kt::ScopedWorkingDirectory cwd(work.path());
    kt::ScriptedHost host(c.keys);
    host.programPath = program.installer();

    EXPECT_EQ(ugradik::runInstaller(host), 0);
    EXPECT_EQ(host.clearScreens, c.clearScreens);
    // A key left over would mean that some step took fewer keys than scripted, for example a pause
    // that did not wait, even where the expected pieces still appear.
    EXPECT_TRUE(host.keys.empty());
    std::size_t pos = 0;
    for (const std::string& piece : c.expectedInOrder) {
        std::size_t found = host.output.find(piece, pos);
        // Must stop the test rather than just record the failure: with found at npos, the next
        // search position would wrap around and the later pieces would be judged from a
        // meaningless place.
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << piece << "\nin:\n" << host.output;
        pos = found + piece.size();
    }
    EXPECT_TRUE(host.output.ends_with(GOODBYE));
    for (const std::string& piece : c.absent) EXPECT_EQ(host.output.find(piece), std::string::npos) << piece;
}

// Scripts read as one key per step. In "2", ESC, "x5" the 2 opens the removal, ESC cancels its
// prompt, x ends the pause and 5 leaves. Where the script runs out early, menus act as if their
// last choice was pressed, a prompt is cancelled and the pause ends, so a run cannot hang.
INSTANTIATE_TEST_SUITE_P(
    Installer, MenuTest,
    testing::Values(
        // Other codes are ignored without echo; F1 (0, 59) is two such codes.
        MenuCase{"OtherKeysIgnored",
                 "90a" + kt::key::ENTER + ESC + kt::key::extended(59) + "5",
                 1,
                 {START_LINES + MAIN_MENU + "5" + GOODBYE},
                 {}},
        MenuCase{"EndOfInputActsAsKeyFive", "", 1, {START_LINES + MAIN_MENU + "5" + GOODBYE}, {}},
        MenuCase{"KeySixOfStandardMenuSkipsPause",
                 "165",
                 3,
                 {MAIN_MENU + "1" + SLMR_OLX_INTRO + STANDARD_MENU + "6" + MAIN_MENU + "5" + GOODBYE},
                 {PAUSE}},
        MenuCase{"BlueWaveStandardMenu",
                 "365",
                 3,
                 {MAIN_MENU + "3" + BLUEWAVE_INTRO + STANDARD_MENU + "6" + MAIN_MENU + "5"},
                 {PAUSE}},
        // An extended key's scan code is judged like any code: 0 then '3'.
        MenuCase{"ScanCodeJudgedAsCode", kt::key::extended('3') + "65", 3, {MAIN_MENU + "3" + BLUEWAVE_INTRO}, {}},
        MenuCase{
            "EndOfInputInStandardMenuActsAsSix", "1", 3, {STANDARD_MENU + "6" + MAIN_MENU + "5" + GOODBYE}, {PAUSE}},
        // The pause takes exactly one key: the 3 after ESC does not start a flow.
        MenuCase{"CancelledPromptThenPause",
                 "12" + ESC + "35",
                 3,
                 {STANDARD_MENU + "2\n\n" + SLMR_OLX_PROMPT + OLX_FIELD + "\n" + PAUSE + MAIN_MENU + "5" + GOODBYE},
                 {}},
        MenuCase{"RemovalAsksNoStandard",
                 "2" + ESC + "x5",
                 3,
                 {MAIN_MENU + "2" + "Ovaj postupak ce maknuti Kodaris iz SLMR-a ili OLX-a.\n\n" + SLMR_OLX_PROMPT +
                  OLX_FIELD + "\n" + PAUSE + MAIN_MENU + "5"},
                 {STANDARD_MENU}},
        MenuCase{"BlueWaveRemovalPrompt",
                 "4" + ESC + "x5",
                 3,
                 {MAIN_MENU + "4" + "Ovaj postupak ce maknuti Kodaris iz BW-a.\n\n" +
                  "U kojem direktoriju se nalazi BW? (ESC za prekid)\n" + "C:\\BW" + std::string(59, '_') +
                  std::string(59, '\b') + "\n" + PAUSE},
                 {}},
        MenuCase{"BlueWaveInstallPrompt",
                 "31" + ESC + "x5",
                 3,
                 {STANDARD_MENU + "1\n\n" + "U kojem direktoriju se nalazi BlueWave? (ESC za prekid)\n" + "C:\\BW"},
                 {}},
        MenuCase{"EndOfInputInPromptCancelsAndEnds",
                 "12" + std::string("ab"),
                 3,
                 {SLMR_OLX_PROMPT + OLX_FIELD + "ab" + "\n" + PAUSE + MAIN_MENU + "5" + GOODBYE},
                 {}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

struct StandardCase {
    std::string keys;
    std::optional<char> letter;
    // Choices 1 to 5 are followed by a blank line because the directory prompt comes next on the
    // same screen. Choice 6 gets only its echo, as the main menu then starts on a cleared one.
    std::string echoAndAfter;
};

TEST(ChooseStandard, KeysGiveConverterLetters) {
    const std::vector<StandardCase> cases = {
        {"1", 'c', "1\n\n"},
        {"2", 'l', "2\n\n"},
        {"3", 'w', "3\n\n"},
        {"4", 'd', "4\n\n"},
        {"5", 'i', "5\n\n"},
        {"6", std::nullopt, "6"},
        {"07a" + kt::key::ENTER + ESC + "8" + kt::key::extended(';') + "2", 'l', "2\n\n"},
        {"", std::nullopt, "6"},
    };
    for (const auto& c : cases) {
        for (const ugradik::MailReader* reader : {&ugradik::SLMR_OLX, &ugradik::BLUEWAVE}) {
            // Output and the clear count add up within a host, so each pairing of keys and reader
            // needs a fresh one for the exact comparison and the count of 1.
            kt::ScriptedHost host(c.keys);
            EXPECT_EQ(ugradik::chooseStandard(host, *reader), c.letter) << c.keys;
            // Comparing addresses is enough to tell the readers apart, since the loop takes them
            // from these same two global objects.
            const std::string& intro = reader == &ugradik::BLUEWAVE ? BLUEWAVE_INTRO : SLMR_OLX_INTRO;
            EXPECT_EQ(host.output, intro + STANDARD_MENU + c.echoAndAfter);
            EXPECT_EQ(host.clearScreens, 1);
        }
    }
}

// Drives C:, D: and E: are temporary directories, and the installer's own
// directory lies outside all three: the converter beside it is found by its
// host path. The run starts on C:.
struct DriveFixture : testing::Test {
    ProgramDir program;
    kt::TempDir start, driveD, driveE;
    std::string mapping() const { return "C=" + start.path() + ";D=" + driveD.path() + ";E=" + driveE.path(); }
    // Creates missing parents and accepts existing directories, so "olx/sub2" can be made after
    // "olx" on the same drive. The content "cfg" is what FlowsWorkInTheEnteredDrive later looks
    // for in the backup and in the restored file.
    static void makeReaderDir(const kt::TempDir& drive, const std::string& dir, const std::string& config) {
        fs::create_directories(drive.file(dir));
        kt::writeFile(drive.file(dir + "/" + config), "cfg");
    }
};

struct ExitCase {
    const char* name;
    std::string startDir;              // working directory at start, below the root of C:; empty: the root
    std::vector<std::string> entries;  // one SLMR/OLX removal flow per entry
};

class ExitTest : public DriveFixture, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, RestoresStartingDriveAndDirectory) {
    const ExitCase& c = GetParam();
    fs::create_directories(start.file("sub"));
    // Lies at the root of C:, not below sub. The entry \olx2 typed while in C:\sub must therefore
    // be taken from the drive's root, as no sub/olx2 exists.
    makeReaderDir(start, "olx2", "CONFIG.MR");
    makeReaderDir(driveE, "olx", "CONFIG.OLX");
    makeReaderDir(driveE, "olx/sub2", "CONFIG.MR");
    makeReaderDir(driveD, "olx", "CONFIG.OLX");

    // No directory holds a backup: each removal says so, then the pause.
    std::string keys;
    // Ctrl-Home empties the field first; without it the entry would be added to the default
    // C:\OLX. Then come the entry, Enter to take it, and x for the pause after the message about
    // the missing backup.
    for (const std::string& entry : c.entries) keys += "2" + CTRL_HOME + entry + "\r" + "x";
    keys += "5";
    std::string startPath = c.startDir.empty() ? start.path() : start.file(c.startDir);
    kt::ScopedWorkingDirectory cwd(startPath);
    kt::ScriptedHost host(keys, mapping());
    host.programPath = program.installer();
    // Drives are numbered from A as 0, so C is 2. This has to hold before the run, or the same
    // check afterwards would say nothing about the drive being put back.
    ASSERT_EQ(host.currentDrive(), 2);

    EXPECT_EQ(ugradik::runInstaller(host), 0);
    // Each entry was taken at once: one prompt per flow, the last one
    // relative to where the one before it left.
    EXPECT_EQ(count(host.output, SLMR_OLX_PROMPT), c.entries.size());
    EXPECT_EQ(count(host.output, NO_BACKUP + PAUSE), c.entries.size());
    EXPECT_TRUE(host.output.ends_with(GOODBYE));
    EXPECT_EQ(host.currentDrive(), 2);
    EXPECT_EQ(fs::current_path().string(), canonical(startPath));
}

// In EntryRelativeToEarlierFlow the first entry moves to olx on E:, so the bare sub2 means
// olx/sub2 there. The last case changes drive twice, which shows that the exit returns to the
// place at start and not to the one before the latest flow.
INSTANTIATE_TEST_SUITE_P(Installer, ExitTest,
                         testing::Values(ExitCase{"FromOtherDrive", "sub", {"E:\\olx"}},
                                         ExitCase{"FromOtherDriveToRoot", "", {"d:\\olx"}},
                                         ExitCase{"FromDirectoryOnStartingDrive", "sub", {"\\olx2"}},
                                         ExitCase{"EntryRelativeToEarlierFlow", "sub", {"e:\\olx", "sub2"}},
                                         ExitCase{"BackFromOtherDriveAndDirectory", "sub", {"E:\\olx", "D:\\olx"}}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Installs and removals on drive D:, entered from C:: the files are written
// there, the batch files call the converter by its host path, and the
// removals give each directory back as it was.
TEST_F(DriveFixture, FlowsWorkInTheEnteredDrive) {
    makeReaderDir(driveD, "olx", "CONFIG.OLX");
    fs::create_directories(driveD.file("bw"));
    // With a file of zero bytes only, any text found after the install was written by it, and the
    // removal has to bring back all 2420 bytes unchanged.
    const std::string blueWave(2420, '\0');
    kt::writeFile(driveD.file("bw/BWAVEDOS.CFG"), blueWave);
    kt::ScopedWorkingDirectory cwd(start.path());
    // %3 is the batch file's third argument. In the BlueWave command checked below, COMP.BAT ZIP
    // @F @I, that is @I.
    const std::string compStart = "@echo off\r\n" + program.dir.file("kodaris") + " cc /da! /ostavi /esc %3\r\n";
    const std::vector<std::string> installed = {"COMP.BAT", "CONFIG.OLD", "CONFIG.OLX", "DECOMP.BAT"};

    // Two installs in one run: 1 and 1 choose SLMR/OLX and CROSCII, 3 and 1 BlueWave and CROSCII,
    // each followed by an entry, Enter and x. The entries differ in case from the directories on
    // disk, so finding them must not depend on case.
    kt::ScriptedHost install("11" + CTRL_HOME + "D:\\OLX\rx" + "31" + CTRL_HOME + "d:\\bw\rx5", mapping());
    install.programPath = program.installer();
    ASSERT_EQ(ugradik::runInstaller(install), 0) << install.output;
    EXPECT_EQ(names(driveD.file("olx")), installed);
    EXPECT_EQ(kt::readFile(driveD.file("olx/CONFIG.OLD")), "cfg");
    EXPECT_TRUE(kt::readFile(driveD.file("olx/COMP.BAT")).starts_with(compStart));
    EXPECT_EQ(names(driveD.file("bw")),
              (std::vector<std::string>{"BWAVEDOS.CFG", "BWAVEDOS.OLD", "COMP.BAT", "DECOMP.BAT"}));
    // The command is 24 characters long, so 25 bytes also cover the zero that ends it. The drive
    // and directory are expected in capitals although d:\bw was typed.
    EXPECT_EQ(kt::readFile(driveD.file("bw/BWAVEDOS.CFG")).substr(288, 25),
              std::string("D:\\BW\\COMP.BAT ZIP @F @I") + '\0');
    EXPECT_TRUE(kt::readFile(driveD.file("bw/COMP.BAT")).starts_with(compStart));
    // C: was the working directory at start, so a file written relative to it instead of to the
    // entered directory would show up here.
    EXPECT_TRUE(start.list().empty());

    kt::ScriptedHost remove("2" + CTRL_HOME + "D:\\OLX\rx" + "4" + CTRL_HOME + "D:\\BW\rx5", mapping());
    remove.programPath = program.installer();
    ASSERT_EQ(ugradik::runInstaller(remove), 0) << remove.output;
    // Counting the success text joined to the pause shows that both removals finished and that
    // nothing was printed between the two.
    EXPECT_EQ(count(remove.output, "uspjesno zavrsena!\n" + PAUSE), 2u);
    EXPECT_EQ(names(driveD.file("olx")), std::vector<std::string>{"CONFIG.OLX"});
    EXPECT_EQ(kt::readFile(driveD.file("olx/CONFIG.OLX")), "cfg");
    EXPECT_EQ(names(driveD.file("bw")), std::vector<std::string>{"BWAVEDOS.CFG"});
    EXPECT_EQ(kt::readFile(driveD.file("bw/BWAVEDOS.CFG")), blueWave);
}

}  // namespace
