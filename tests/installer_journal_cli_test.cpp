// The real ugradik on directories as another user of the machine could leave
// them: crafted journals, symbolic links, a name taken by a directory, files
// of chosen modes. Whatever it finds, it changes nothing it did not write,
// inside the mail reader's directory or outside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "installer/undo_journal.h"
#include "tests/mail_reader_fixtures.h"
#include "tests/support/expected_texts.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace mail_fixtures;
using ugradik::JournalStep;
using ugradik::StepKind;

const std::string REFUSED = "*** Dnevnik UGRADIK.JNL nije valjan; nista nije promijenjeno. ***\n";
const std::string ROLLED_BACK =
    "*** Prethodna instalacija je prekinuta: direktorij je vracen u prijasnje stanje. ***\n";
std::string keptMessage(const std::string& name) {
    return "*** Datoteka " + name + " je u medjuvremenu promijenjena; ostavljena je kakva jest. ***\n";
}

// Every entry under a directory: its kind, bytes or link target, mode and owner.
using Tree = std::map<std::string, std::tuple<char, std::string, unsigned, unsigned>>;

Tree treeOf(const std::string& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        std::string content;
        char kind = 'd';
        if (S_ISLNK(st.st_mode)) {
            kind = 'l';
            content = fs::read_symlink(path).string();
        } else if (S_ISREG(st.st_mode)) {
            kind = 'f';
            // The sparse journal is told by its length alone.
            content = st.st_size > (1 << 20) ? std::to_string(st.st_size) : kt::readFile(path);
        }
        tree[path.substr(root.size())] = {kind, content, st.st_mode & 07777u, st.st_uid};
    }
    return tree;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::optional<std::string> findStrace() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/strace";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// The installer in a folder of its own, reachable by every user, and a
// drive D: holding the mail reader's directory MAIL and, beside it, OUTSIDE.
class InstallerOnPlantedFiles : public testing::Test {
protected:
    void SetUp() override {
        chmod(programs.path().c_str(), 0755);
        fs::copy_file(kt::programPath("ugradik"), programs.file("ugradik"));
        programs.write("kodaris", "converter");
        fs::create_directories(mail());
        fs::create_directories(outside());
        put("CONFIG.OLX", CONFIG_OLX);
        put("COMP.BAT", "@echo off\r\nmine\r\n");
        kt::writeFile(outside() + "/victim", "outside");
    }
    std::string mail() const { return root.file("MAIL"); }
    std::string outside() const { return root.file("OUTSIDE"); }
    void put(const std::string& name, const std::string& bytes) const { kt::writeFile(mail() + "/" + name, bytes); }

    kt::RunResult run(const std::string& keys, const std::vector<std::string>& strace = {}) const {
        kt::RunOptions options;
        options.workDir = "/";
        options.input = keys;
        options.env = {{"KODARIS_DRIVES", "C=" + programs.path() + ";D=" + root.path()},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (strace.empty()) return kt::runProgram(programs.file("ugradik"), {}, options);
        std::vector<std::string> args = strace;
        args.push_back(programs.file("ugradik"));
        return kt::runProgram(*findStrace(), args, options);
    }

    kt::TempDir programs, root;
};

const std::string SLMR_INSTALL = "12" + directoryKeys("D:\\MAIL") + " 5";
const std::string SLMR_REMOVAL = "2" + directoryKeys("D:\\MAIL") + " 5";

std::string journalOf(std::initializer_list<JournalStep> steps) {
    return ugradik::encodeJournal(steps);
}

struct PlantedJournal {
    const char* name;
    // Lays the journal (and whatever goes with it) out; the mail directory
    // and the one beside it are given.
    std::function<void(const std::string& mail, const std::string& outside)> plant;
    bool refused;      // not carried out at all, else carried out harmlessly
    const char* kept;  // the file a harmless roll-back keeps and names
};

void writeJournal(const std::string& mail, const std::string& bytes) {
    kt::writeFile(mail + "/UGRADIK.JNL", bytes);
}

// Each would, if obeyed as it stands, change a file outside the directory or
// one the user made.
const PlantedJournal PLANTED[] = {
    {"AbsoluteName",
     [](const std::string& mail, const std::string& outside) {
         writeJournal(
             mail,
             journalOf(
                 {{StepKind::REPLACE, outside + "/victim", "chosen text", ugradik::fingerprintOf("outside"), {}}}));
     },
     true, nullptr},
    {"DotDot",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail,
                      journalOf({{StepKind::CREATE, "../OUTSIDE/victim", "", ugradik::fingerprintOf("outside"), {}}}));
     },
     true, nullptr},
    {"DotDotBackslash",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({{StepKind::DELETE, "..\\OUTSIDE\\new", "created", {}, {}}}));
     },
     true, nullptr},
    {"DriveLetter",
     [](const std::string& mail, const std::string&) {
         writeJournal(
             mail,
             journalOf(
                 {{StepKind::REPLACE, "D:\\OUTSIDE\\victim", "chosen text", ugradik::fingerprintOf("outside"), {}}}));
     },
     true, nullptr},
    {"RenameOutOfTheDirectory",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({{StepKind::RENAME, "../OUTSIDE/moved", "COMP.BAT", {}, {}}}));
     },
     true, nullptr},
    {"UnknownName",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({{StepKind::DELETE, "AUTOEXEC.BAT", "echo planted", {}, {}}}));
     },
     true, nullptr},
    {"OversizedLength",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, "UGRADIK.JNL 2\nDELETE 8:COMP.BAT 99999999999999:x 0:\nEND 1\n");
     },
     true, nullptr},
    {"SparseThreeGigabytes",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({}));
         ASSERT_EQ(truncate((mail + "/UGRADIK.JNL").c_str(), 3ll << 30), 0);
     },
     true, nullptr},
    {"Directory", [](const std::string& mail, const std::string&) { fs::create_directory(mail + "/UGRADIK.JNL"); },
     true, nullptr},
    // A journal that would take the user's configuration away.
    {"SymbolicLink",
     [](const std::string& mail, const std::string& outside) {
         kt::writeFile(outside + "/journal",
                       journalOf({{StepKind::CREATE, "CONFIG.OLX", "", ugradik::fingerprintOf(CONFIG_OLX), {}}}));
         fs::create_symlink(outside + "/journal", mail + "/UGRADIK.JNL");
     },
     true, nullptr},
    {"AnotherOwner",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({{StepKind::CREATE, "CONFIG.OLX", "", ugradik::fingerprintOf(CONFIG_OLX), {}}}));
         ASSERT_EQ(chown((mail + "/UGRADIK.JNL").c_str(), 4242, 4242), 0);
     },
     true, nullptr},
    // Names of its own, but not what this installer wrote: the user's files stay.
    {"CreateOfAFileTheFlowDidNotWrite",
     [](const std::string& mail, const std::string&) {
         writeJournal(mail, journalOf({{StepKind::CREATE, "CONFIG.OLX", "", ugradik::fingerprintOf("other"), {}}}));
     },
     false, "CONFIG.OLX"},
    {"ReplaceThroughALink",
     [](const std::string& mail, const std::string& outside) {
         fs::remove(mail + "/COMP.BAT");
         fs::create_symlink(outside + "/victim", mail + "/COMP.BAT");
         writeJournal(
             mail, journalOf({{StepKind::REPLACE, "COMP.BAT", "chosen text", ugradik::fingerprintOf("outside"), {}}}));
     },
     false, "COMP.BAT"},
};

class PlantedJournalTest : public InstallerOnPlantedFiles, public testing::WithParamInterface<PlantedJournal> {};

TEST_P(PlantedJournalTest, ChangesNothingItDidNotWrite) {
    const PlantedJournal& c = GetParam();
    if (std::string(c.name) == "AnotherOwner" && geteuid() != 0) {
        GTEST_SKIP() << "only root can give the journal to another user";
    }
    c.plant(mail(), outside());
    Tree before = treeOf(root.path());
    const kt::RunResult result = run(SLMR_REMOVAL);
    if (c.refused) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.ends_with(REFUSED)) << result.output;
    } else {
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(ROLLED_BACK + keptMessage(c.kept)), std::string::npos) << result.output;
        before.erase("/MAIL/UGRADIK.JNL");
    }
    EXPECT_EQ(treeOf(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Installer, PlantedJournalTest, testing::ValuesIn(PLANTED),
                         [](const testing::TestParamInfo<PlantedJournal>& info) {
                             return std::string(info.param.name);
                         });

// Only a directory of the mail reader's is any of the installer's business.
TEST_F(InstallerOnPlantedFiles, JournalInADirectoryWithoutAConfigurationIsNotRead) {
    fs::remove(mail() + "/CONFIG.OLX");
    writeJournal(mail(), "planted");
    const Tree before = treeOf(root.path());
    const kt::RunResult result = run(SLMR_REMOVAL);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("Dnevnik"), std::string::npos) << result.output;
    EXPECT_EQ(treeOf(root.path()), before);
}

TEST_F(InstallerOnPlantedFiles, LinkWhereTheInstallWouldWriteIsRefused) {
    for (const char* name : {"COMP.BAT", "DECOMP.BAT", "COMP.OLD", "CONFIG.OLD"}) {
        SCOPED_TRACE(name);
        fs::remove(mail() + "/" + name);
        fs::create_symlink(outside() + "/victim", mail() + "/" + name);
        const Tree before = treeOf(root.path());
        const kt::RunResult result = run(SLMR_INSTALL);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find("*** Datoteka " + std::string(name) +
                                     " je simbolicka veza; nista nije promijenjeno. ***\n"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(treeOf(root.path()), before);
        fs::remove(mail() + "/" + name);
    }
}

// The configuration's name also reaches a directory, differing in case: once
// the configuration is aside, it could not be written again.
TEST_F(InstallerOnPlantedFiles, ConfigurationThatCannotBeCreatedChangesNothing) {
    fs::create_directory(mail() + "/config.olx");
    const Tree before = treeOf(root.path());
    const kt::RunResult result = run(SLMR_INSTALL);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.ends_with("*** Ne mogu kreirati datoteku CONFIG.OLX! ***\n")) << result.output;
    EXPECT_EQ(treeOf(root.path()), before);
}

// A configuration that may hold a password keeps its mode through an
// install and a removal.
TEST_F(InstallerOnPlantedFiles, ModesAreKeptThroughInstallAndRemoval) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        chmod((mail() + "/CONFIG.OLX").c_str(), mode);
        chmod((mail() + "/COMP.BAT").c_str(), mode);
        ASSERT_EQ(run(SLMR_INSTALL).exitCode, 0);
        EXPECT_EQ(modeOf(mail() + "/CONFIG.OLX"), mode);
        EXPECT_EQ(modeOf(mail() + "/CONFIG.OLD"), mode);
        EXPECT_EQ(modeOf(mail() + "/COMP.OLD"), mode);
        // They hold commands taken from the configuration.
        EXPECT_EQ(modeOf(mail() + "/COMP.BAT"), mode);
        EXPECT_EQ(modeOf(mail() + "/DECOMP.BAT"), mode);
        ASSERT_EQ(run(SLMR_REMOVAL).exitCode, 0);
        EXPECT_EQ(modeOf(mail() + "/CONFIG.OLX"), mode);
        EXPECT_EQ(modeOf(mail() + "/COMP.BAT"), mode);
        EXPECT_EQ(kt::readFile(mail() + "/CONFIG.OLX"), CONFIG_OLX);
    }
}

// strace options that kill the run at its last unlink, the journal's removal,
// so that the whole flow is left to roll back; and the journal's mode then.
std::vector<std::string> killAtLastUnlink(int count) {
    return {"-f", "-qq", "-o", "/dev/null", "-e", "inject=unlink,unlinkat:signal=KILL:when=" + std::to_string(count)};
}

int unlinksOf(const InstallerOnPlantedFiles&, const std::string& trace) {
    std::istringstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("unlink(") != std::string::npos || line.find("unlinkat(") != std::string::npos) ++count;
    }
    return count;
}

// A flow cut off before its journal went; then the user works in the
// directory; the next flow rolls back only what the cut-off one wrote, and
// what it puts back keeps its mode.
TEST_F(InstallerOnPlantedFiles, RollBackKeepsWhatTheUserChangedAndTheModes) {
    if (!findStrace()) GTEST_SKIP() << "strace is not installed";
    chmod((mail() + "/CONFIG.OLX").c_str(), 0640);
    const std::string trace = root.file("trace");
    ASSERT_EQ(run(SLMR_INSTALL, {"-f", "-qq", "-o", trace, "-e", "trace=unlink,unlinkat"}).exitCode, 0);
    const int unlinks = unlinksOf(*this, kt::readFile(trace));
    fs::remove(trace);
    ASSERT_GT(unlinks, 0);
    ASSERT_EQ(run(SLMR_REMOVAL).exitCode, 0);

    // The install, cut off: the journal, private, holds the whole flow.
    ASSERT_EQ(run(SLMR_INSTALL, killAtLastUnlink(unlinks)).exitCode, -1);
    ASSERT_TRUE(fs::exists(mail() + "/UGRADIK.JNL"));
    EXPECT_EQ(modeOf(mail() + "/UGRADIK.JNL"), 0600u);
    put("DECOMP.BAT", "my own, written since\r\n");
    const kt::RunResult next = run(SLMR_REMOVAL);
    EXPECT_NE(next.output.find(ROLLED_BACK + keptMessage("DECOMP.BAT")), std::string::npos) << next.output;
    EXPECT_EQ(kt::readFile(mail() + "/DECOMP.BAT"), "my own, written since\r\n");
    EXPECT_EQ(kt::readFile(mail() + "/CONFIG.OLX"), CONFIG_OLX);
    EXPECT_EQ(kt::readFile(mail() + "/COMP.BAT"), "@echo off\r\nmine\r\n");
    EXPECT_EQ(modeOf(mail() + "/CONFIG.OLX"), 0640u);
    EXPECT_FALSE(fs::exists(mail() + "/UGRADIK.JNL"));

    // A removal, cut off: the configuration it deleted comes back with the
    // mode it had.
    ASSERT_EQ(run(SLMR_INSTALL).exitCode, 0);
    ASSERT_EQ(run(SLMR_REMOVAL, {"-f", "-qq", "-o", trace, "-e", "trace=unlink,unlinkat"}).exitCode, 0);
    const int removalUnlinks = unlinksOf(*this, kt::readFile(trace));
    fs::remove(trace);
    ASSERT_EQ(run(SLMR_INSTALL).exitCode, 0);
    const std::string installed = kt::readFile(mail() + "/CONFIG.OLX");
    ASSERT_EQ(run(SLMR_REMOVAL, killAtLastUnlink(removalUnlinks)).exitCode, -1);
    EXPECT_EQ(modeOf(mail() + "/UGRADIK.JNL"), 0600u);
    // An install next: rolled back, the directory holds its backup again,
    // so the install itself stops at once.
    const kt::RunResult after = run(SLMR_INSTALL);
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_NE(after.output.find(ROLLED_BACK), std::string::npos) << after.output;
    EXPECT_EQ(kt::readFile(mail() + "/CONFIG.OLX"), installed);
    EXPECT_EQ(modeOf(mail() + "/CONFIG.OLX"), 0640u);
    EXPECT_EQ(modeOf(mail() + "/CONFIG.OLD"), 0640u);
}

// Run by an ordinary user, the installer obeys a journal of that user's or
// of the administrator's, and no other user's.
TEST_F(InstallerOnPlantedFiles, OtherUserObeysOnlyTheirOwnOrTheAdministratorsJournal) {
    if (const std::optional<std::string> why = kt::otherUserUnavailable()) GTEST_SKIP() << *why;
    const std::optional<uid_t> user = kt::nobody();
    ASSERT_TRUE(user);
    chmod(root.path().c_str(), 0755);
    // A journal saying the flow wrote COMP.BAT as it stands: obeyed, it
    // takes that file away.
    const std::string comp = kt::readFile(mail() + "/COMP.BAT");
    const std::string journal = journalOf({{StepKind::CREATE, "COMP.BAT", "", ugradik::fingerprintOf(comp), {}}});
    for (const uid_t owner : {*user, uid_t{0}, uid_t{4242}}) {
        SCOPED_TRACE(owner);
        put("COMP.BAT", comp);
        writeJournal(mail(), journal);
        for (const auto& entry : fs::recursive_directory_iterator(mail())) {
            ASSERT_EQ(lchown(entry.path().c_str(), *user, *user), 0);
        }
        ASSERT_EQ(chown(mail().c_str(), *user, *user), 0);
        ASSERT_EQ(chown((mail() + "/UGRADIK.JNL").c_str(), owner, owner), 0);
        kt::ProcessOptions options;
        options.workDir = "/";
        options.input = SLMR_REMOVAL;
        options.user = *user;
        options.env = {{"KODARIS_DRIVES", "C=" + programs.path() + ";D=" + root.path()}};
        const kt::ProcessResult result = kt::runProcess(programs.file("ugradik"), {}, options);
        if (owner == 4242) {
            EXPECT_EQ(result.exitCode(), 1);
            EXPECT_TRUE(result.output.ends_with(REFUSED)) << result.output;
            EXPECT_TRUE(fs::exists(mail() + "/COMP.BAT"));
            fs::remove(mail() + "/UGRADIK.JNL");
        } else {
            EXPECT_EQ(result.exitCode(), 0) << result.output;
            EXPECT_NE(result.output.find(ROLLED_BACK), std::string::npos) << result.output;
            EXPECT_FALSE(fs::exists(mail() + "/COMP.BAT"));
            EXPECT_FALSE(fs::exists(mail() + "/UGRADIK.JNL"));
        }
    }
}

}  // namespace
