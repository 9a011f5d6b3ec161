// The SLMR/OLX and BlueWave flows driven in process through the installer's
// menus, on real directories: drive C: is a temporary directory, keys are
// scripted, and every file the flows leave behind is compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "installer/menus.h"
#include "installer/undo_journal.h"
#include "tests/mail_reader_fixtures.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace mail_fixtures;

// The installer's directory (drive C:) with the converter beside it, and the
// mail reader's directory below it.
class MailReaderFlows : public ::testing::Test {
protected:
    // googletest makes a new fixture object for each test, so each one gets its own drive with an
    // empty MAIL directory. The converter only has to exist under its name; its bytes are a
    // placeholder.
    void SetUp() override {
        drive.write("kodaris", "converter");
        fs::create_directory(drive.file("MAIL"));
        mail = drive.file("MAIL");
    }

    std::string kodaris() const { return drive.file("kodaris"); }
    void put(const std::string& name, const std::string& bytes) const { kt::writeFile(mail + "/" + name, bytes); }
    std::string get(const std::string& name) const { return kt::readFile(mail + "/" + name); }
    bool has(const std::string& name) const { return fs::exists(mail + "/" + name); }

    // Runs the installer in this process with `keys`, to its exit code. It
    // starts outside drive C:, on a drive D: that is the host's root, where
    // the host path of the converter beside it can be found.
    int run(const std::string& keys) {
        kt::ScopedWorkingDirectory here("/");
        kt::ScriptedHost host(keys, "C=" + drive.path() + ";D=/");
        // SetUp makes no file of this name. The path matters because its directory is the one that
        // holds the converter.
        host.programPath = drive.file("ugradik");
        int code = ugradik::runInstaller(host);
        // Copied because the host goes away on return. Each run replaces the text, so a test that
        // runs twice must check the first output before the second run.
        output = host.output;
        return code;
    }

    // Menu item, standard key, directory, the pause and the exit.
    int install(char item, char standardKey, const std::string& entry = "C:\\MAIL") {
        // The braces build a string of the two characters; with parentheses the first would be
        // taken as a count. With the defaults and keys 1 and 2 the script is 12, CTRL_HOME,
        // C:\MAIL, ENTER, a blank and 5.
        return run(std::string{item, standardKey} + directoryKeys(entry) + " 5");
    }
    // A removal asks for no standard, so the directory follows the menu item at once.
    int remove(char item, const std::string& entry = "C:\\MAIL") {
        return run(std::string{item} + directoryKeys(entry) + " 5");
    }

    kt::TempDir drive;
    std::string mail;
    std::string output;
};

// A host on which chosen files cannot be opened, created or written, for the
// failures a test cannot bring about with real files when it runs as root.
class FailingHost : public kt::ScriptedHost {
public:
    using kt::ScriptedHost::ScriptedHost;
    // Compared exactly with the name the installer passes, which is the bare file name without a
    // directory, such as CONFIG.OLD.
    std::string failOpen, failCreate, failWrite;

    // A null pointer stands for a failed open. The real file is not touched in that case.
    std::unique_ptr<host::File> openRead(std::string_view name) override {
        return name == failOpen ? nullptr : kt::ScriptedHost::openRead(name);
    }
    std::unique_ptr<host::File> createReadWrite(std::string_view name) override {
        // Returns before the real call, so a refused create leaves nothing on the disk. A refused
        // write below is different: the file has been created by then, and the installer has to
        // clean it up.
        if (name == failCreate) return nullptr;
        auto file = kt::ScriptedHost::createReadWrite(name);
        if (file && name == failWrite) return std::make_unique<UnwritableFile>(std::move(file));
        return file;
    }
    // Both ways of making a replacement go through failing, so a test need not know which of them
    // the installer takes for a given file.
    std::unique_ptr<host::Replacement> createReplacement(std::string_view target,
                                                         std::optional<host::FileState> opened) override {
        return failing(target, kt::ScriptedHost::createReplacement(target, opened));
    }
    std::unique_ptr<host::Replacement> createReplacementLike(std::string_view target, std::string_view model) override {
        return failing(target, kt::ScriptedHost::createReplacementLike(target, model));
    }

private:
    // Owns the replacement it is given. On a refused create that object is destroyed on return,
    // and a null result from the real host is passed on as it is.
    std::unique_ptr<host::Replacement> failing(std::string_view target, std::unique_ptr<host::Replacement> made) {
        if (target == failCreate) return nullptr;
        if (made && target == failWrite) return std::make_unique<UnwritableReplacement>(std::move(made));
        return made;
    }

    // Takes no byte; the new file it was to be goes when it does.
    struct UnwritableReplacement : host::Replacement, host::File {
        explicit UnwritableReplacement(std::unique_ptr<host::Replacement> made) : made_(std::move(made)) {}
        // The object is its own file, so what the installer writes into the replacement lands in
        // the failing write below.
        host::File& file() override { return *this; }
        // Refuses as well, so the target cannot be replaced even if the result of a write were
        // ignored.
        bool commit() override { return false; }
        long read(void*, std::size_t) override { return -1; }
        long write(const void*, std::size_t) override { return -1; }
        bool seekToStart() override { return false; }
        long long length() override { return -1; }
        bool close() override { return true; }
        bool sync() override { return true; }
        // Held only for its lifetime: the real replacement is destroyed together with this wrapper
        // and is not committed.
        std::unique_ptr<host::Replacement> made_;
    };

    // Only writing fails here. Reading, seeking, length, sync and close go to the real file, so
    // the handle is closed as usual.
    struct UnwritableFile : host::File {
        explicit UnwritableFile(std::unique_ptr<host::File> file) : file_(std::move(file)) {}
        long read(void* buffer, std::size_t size) override { return file_->read(buffer, size); }
        long write(const void*, std::size_t) override { return -1; }
        bool seekToStart() override { return file_->seekToStart(); }
        long long length() override { return file_->length(); }
        bool close() override { return file_->close(); }
        bool sync() override { return file_->sync(); }
        std::unique_ptr<host::File> file_;
    };
};

// ---- SLMR and OLX ---------------------------------------------------------

TEST_F(MailReaderFlows, SlmrInstallRewritesConfigMrAndWritesBothBatchFiles) {
    put("CONFIG.MR", CONFIG_MR);
    // Stops the test on a failed install, since the comparisons below would only repeat that
    // failure. Standard key 2 gives the letter l that the batch files are checked for.
    ASSERT_EQ(install('1', '2'), 0) << output;
    EXPECT_NE(output.find("Konfiguriranje SLMR/OLX-a za rad sa Kodarisom uspjesno zavrseno!\n"), std::string::npos);
    EXPECT_EQ(get("CONFIG.OLD"), CONFIG_MR);
    EXPECT_EQ(get("CONFIG.MR"), CONFIG_MR_NEW);
    EXPECT_EQ(get("COMP.BAT"), slmrCompOfConfigMr(kodaris(), 'l'));
    EXPECT_EQ(get("DECOMP.BAT"), slmrDecompOfConfigMr(kodaris(), 'l'));
    // The configuration, its backup and the two batch files. The count also proves that no journal
    // or temporary file stays behind.
    EXPECT_EQ(snapshot(mail).size(), 4u);
}

TEST_F(MailReaderFlows, SlmrInstallPrefersConfigOlxAndLeavesConfigMrAlone) {
    put("CONFIG.MR", CONFIG_MR);
    put("CONFIG.OLX", CONFIG_OLX);
    // Standard key 5 gives the letter i, seen below as ic in the converter call.
    ASSERT_EQ(install('1', '5'), 0) << output;
    EXPECT_EQ(get("CONFIG.MR"), CONFIG_MR);
    // CONFIG.MR and CONFIG.OLX share one backup name, so the content has to show which of them was
    // moved.
    EXPECT_EQ(get("CONFIG.OLD"), CONFIG_OLX);
    EXPECT_EQ(get("CONFIG.OLX"), crlf(configLine("ZIP", "COMP ZIP !") + configLine("UNZIP", "DECOMP ZIP !")));
    EXPECT_EQ(get("COMP.BAT"), crlf("@echo off\n" + kodaris() +
                                    " ic /da! /ostavi /esc %3\n"
                                    "if \"%1\" == \"ZIP\" PKZIP -ex %2 %3\n"
                                    "if \"%1\" == \"ARC\" REM Eh, tu nema nista\n"
                                    "if \"%1\" == \"LZH\" REM Eh, tu nema nista\n"
                                    "if \"%1\" == \"ARJ\" REM Eh, tu nema nista\n"));
}

// The two batch files start from different states. COMP.OLD is free, so the old COMP.BAT moves
// there. DECOMP.OLD is taken, so it keeps its older content and DECOMP.BAT is overwritten.
TEST_F(MailReaderFlows, SlmrInstallKeepsEarlierBatchFilesButNeverAnEarlierBackup) {
    put("CONFIG.OLX", CONFIG_OLX);
    put("COMP.BAT", "old comp\r\n");
    put("DECOMP.BAT", "old decomp\r\n");
    put("DECOMP.OLD", "older decomp\r\n");
    ASSERT_EQ(install('1', '1'), 0) << output;
    EXPECT_EQ(get("COMP.OLD"), "old comp\r\n");
    EXPECT_EQ(get("DECOMP.OLD"), "older decomp\r\n");
    // The first line, @echo off with its line end, is 11 bytes long; it is enough to tell a new
    // batch file from the old one.
    EXPECT_EQ(get("DECOMP.BAT").substr(0, 11), "@echo off\r\n");
    EXPECT_EQ(get("COMP.BAT").substr(0, 11), "@echo off\r\n");
}

TEST_F(MailReaderFlows, SecondSlmrInstallIsRefusedAndChangesNothing) {
    put("CONFIG.MR", CONFIG_MR);
    ASSERT_EQ(install('1', '2'), 0) << output;
    Snapshot before = snapshot(mail);
    // The second install asks for another standard. Had it rewritten a batch file, the converter
    // letter would differ and the snapshot would show it.
    EXPECT_EQ(install('1', '3'), 1);
    EXPECT_NE(output.find("*** Ne mogu preimenovati datoteku CONFIG.MR u CONFIG.OLD! ***\n"), std::string::npos);
    EXPECT_EQ(snapshot(mail), before);
}

TEST_F(MailReaderFlows, SlmrRemovalGivesTheBackupsBack) {
    put("CONFIG.MR", CONFIG_MR);
    put("COMP.BAT", "old comp\r\n");
    ASSERT_EQ(install('1', '2'), 0) << output;
    ASSERT_EQ(remove('2'), 0) << output;
    EXPECT_NE(output.find("Ovaj postupak ce maknuti Kodaris iz SLMR-a ili OLX-a.\n\n"), std::string::npos);
    EXPECT_NE(output.find("Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!\n"), std::string::npos);
    // Without a DECOMP.OLD no DECOMP.BAT is left behind.
    EXPECT_EQ(snapshot(mail), (Snapshot{{"CONFIG.MR", {CONFIG_MR, false}}, {"COMP.BAT", {"old comp\r\n", false}}}));
}

TEST_F(MailReaderFlows, SlmrRemovalUsesTheNameOfTheConfigurationThereNow) {
    put("CONFIG.MR", CONFIG_MR);
    ASSERT_EQ(install('1', '2'), 0) << output;
    // CONFIG.OLD still holds the bytes of CONFIG.MR, but the directory now has only a CONFIG.OLX.
    // The backup therefore comes back under that name and replaces what was in it.
    fs::remove(mail + "/CONFIG.MR");
    put("CONFIG.OLX", CONFIG_OLX);
    ASSERT_EQ(remove('2'), 0) << output;
    EXPECT_EQ(snapshot(mail), (Snapshot{{"CONFIG.OLX", {CONFIG_MR, false}}}));
}

TEST_F(MailReaderFlows, SlmrRemovalWithoutABackupSaysSo) {
    put("CONFIG.MR", CONFIG_MR);
    put("COMP.BAT", "mine\r\n");
    Snapshot before = snapshot(mail);
    // Finding nothing to remove is not an error: the code is 0 and only the message tells.
    // COMP.BAT stays, although an install would have used that name.
    ASSERT_EQ(remove('2'), 0) << output;
    EXPECT_NE(output.find("*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***\n"), std::string::npos);
    EXPECT_EQ(snapshot(mail), before);
}

// A failed batch file undoes the whole install: configuration, backups and
// the batch files already written.
TEST_F(MailReaderFlows, SlmrFailuresLeaveTheDirectoryAsItWas) {
    // extra lists the files that lie beside CONFIG.MR. readOnly names the one to protect; a null
    // there asks for a directory called DECOMP.BAT instead.
    struct Row {
        const char* name;
        std::map<std::string, std::string> extra;
        const char* readOnly;
        const char* message;
    };
    // A taken backup name forces the installer to write over the batch file itself, which the
    // read-only mark or the directory then prevents. The rows differ in what must be undone by
    // then: in the second COMP.BAT has moved to COMP.OLD, in the third its old bytes have been
    // overwritten.
    const Row rows[] = {
        {"COMP.BAT read-only with its backup taken",
         {{"COMP.BAT", "c\r\n"}, {"COMP.OLD", "o\r\n"}},
         "COMP.BAT",
         "*** Ne mogu kreirati datoteku COMP.BAT! ***\n"},
        {"DECOMP.BAT read-only, COMP.BAT moved to its backup",
         {{"COMP.BAT", "c\r\n"}, {"DECOMP.BAT", "d\r\n"}, {"DECOMP.OLD", "o\r\n"}},
         "DECOMP.BAT",
         "*** Ne mogu kreirati datoteku DECOMP.BAT! ***\n"},
        {"DECOMP.BAT read-only, COMP.BAT overwritten",
         {{"COMP.BAT", "c\r\n"}, {"COMP.OLD", "co\r\n"}, {"DECOMP.BAT", "d\r\n"}, {"DECOMP.OLD", "o\r\n"}},
         "DECOMP.BAT",
         "*** Ne mogu kreirati datoteku DECOMP.BAT! ***\n"},
        {"DECOMP.BAT a directory with its backup taken",
         {{"COMP.BAT", "c\r\n"}, {"DECOMP.OLD", "o\r\n"}},
         nullptr,
         "*** Ne mogu kreirati datoteku DECOMP.BAT! ***\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one directory, so what the last one left must go first.
        for (const auto& entry : fs::directory_iterator(mail)) fs::remove_all(entry.path());
        put("CONFIG.MR", CONFIG_MR);
        for (const auto& [name, bytes] : row.extra) put(name, bytes);
        if (row.readOnly) makeReadOnly(mail + "/" + row.readOnly);
        if (!row.readOnly) fs::create_directory(mail + "/DECOMP.BAT");
        // Taken after the file is protected, so the read-only mark has to survive the undo too. A
        // DECOMP.BAT directory is not part of it, as only regular files are recorded.
        Snapshot before = snapshot(mail);
        EXPECT_EQ(install('1', '2'), 1);
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
        EXPECT_EQ(snapshot(mail), before);
    }
}

// Names are case-blind on DOS; the configuration keeps the spelling it has on
// the host, also when a failed install names it back.
TEST_F(MailReaderFlows, SlmrConfigurationKeepsItsSpelling) {
    // The installer looks for CONFIG.MR. Reading the result back under the lower-case name shows
    // that the rewritten file did not take the upper-case spelling.
    put("config.mr", CONFIG_MR);
    ASSERT_EQ(install('1', '2'), 0) << output;
    EXPECT_EQ(get("config.mr"), CONFIG_MR_NEW);
    ASSERT_EQ(remove('2'), 0) << output;
    EXPECT_EQ(snapshot(mail), (Snapshot{{"config.mr", {CONFIG_MR, false}}}));

    // The second half needs an install that fails late. COMP.OLD is taken and comp.bat is
    // read-only, so the failure comes when config.mr has already been renamed and must get its own
    // spelling back.
    put("comp.bat", "c\r\n");
    put("COMP.OLD", "o\r\n");
    makeReadOnly(mail + "/comp.bat");
    Snapshot before = snapshot(mail);
    EXPECT_EQ(install('1', '2'), 1);
    EXPECT_EQ(snapshot(mail), before);
}

TEST_F(MailReaderFlows, FailedOpenCreateOrWriteLeavesTheDirectoryAsItWas) {
    // item is the menu key: 1 installs for SLMR or OLX, 3 for BlueWave. The three fail names are
    // handed to FailingHost, and message is the last thing the installer must print.
    struct Row {
        const char* config;
        std::string bytes;
        char item;
        const char *failOpen, *failCreate, *failWrite;
        const char* message;
    };
    const std::string bw = blueWaveConfig(BW_DOS, 2420);
    // The directory starts without backups, so opening CONFIG.OLD or BWAVEDOS.OLD can fail only
    // after the configuration has been renamed to it. Even the earliest of these failures leaves a
    // rename to undo.
    const Row rows[] = {
        {"CONFIG.MR", CONFIG_MR, '1', "CONFIG.OLD", "", "", "*** Ne mogu otvoriti datoteku CONFIG.OLD! ***\n"},
        {"CONFIG.MR", CONFIG_MR, '1', "", "CONFIG.MR", "", "*** Ne mogu kreirati datoteku CONFIG.MR! ***\n"},
        {"CONFIG.OLX", CONFIG_OLX, '1', "", "CONFIG.OLX", "", "*** Ne mogu kreirati datoteku CONFIG.OLX! ***\n"},
        {"CONFIG.MR", CONFIG_MR, '1', "", "", "CONFIG.MR", "*** Greska pri pisanju u CONFIG.MR ***\n"},
        {"CONFIG.MR", CONFIG_MR, '1', "", "", "DECOMP.BAT", "*** Greska pri pisanju u DECOMP.BAT ***\n"},
        {"BWAVEDOS.CFG", bw, '3', "BWAVEDOS.OLD", "", "", "*** Ne mogu otvoriti BWAVEDOS.OLD ***\n"},
        {"BWAVEDOS.CFG", bw, '3', "", "BWAVEDOS.CFG", "", "*** Ne mogu otvoriti BWAVEDOS.CFG ***\n"},
        {"BWAVEDOS.CFG", bw, '3', "", "", "BWAVEDOS.CFG", "*** Greska pri pisanju u BWAVEDOS.CFG ***\n"},
        {"BWAVEDOS.CFG", bw, '3', "", "COMP.BAT", "", "*** Ne mogu kreirati datoteku COMP.BAT! ***\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.config) + " " + row.message);
        for (const auto& entry : fs::directory_iterator(mail)) fs::remove_all(entry.path());
        put(row.config, row.bytes);
        // With COMP.OLD free, a failure at DECOMP.BAT comes after this file was moved away, so the
        // undo must bring it back.
        put("COMP.BAT", "mine\r\n");
        Snapshot before = snapshot(mail);
        kt::ScopedWorkingDirectory here("/");
        // Built here because run makes a plain ScriptedHost. The keys stop after the directory: a
        // failed install ends the program without the pause and the menu.
        FailingHost host(std::string{row.item, '2'} + directoryKeys("C:\\MAIL"), "C=" + drive.path() + ";D=/");
        host.programPath = drive.file("ugradik");
        host.failOpen = row.failOpen;
        host.failCreate = row.failCreate;
        host.failWrite = row.failWrite;
        EXPECT_EQ(ugradik::runInstaller(host), 1);
        // The message has to be the end of the output, so the undo that goes with it must print
        // nothing after it.
        EXPECT_TRUE(host.output.ends_with(row.message)) << host.output;
        EXPECT_EQ(snapshot(mail), before);
    }
}

// ---- BlueWave -------------------------------------------------------------

TEST_F(MailReaderFlows, BlueWaveInstallPatchesTheFieldsOfEitherKind) {
    // typed is what goes into the directory field, and written is the form expected inside the
    // configuration. letter is what standardKey must become in the converter calls.
    struct Row {
        const BlueWaveKind* kind;
        std::size_t size;
        const char* typed;
        const char* written;  // the entry in the fields
        char standardKey, letter;
    };
    // The four rows cover standard keys 1 to 4, which give c, l, w and d. Lower-case entries must
    // reach the fields in capitals. The size 1128 is the smallest the 200 kind allows, since its
    // last field ends there.
    const Row rows[] = {
        {&BW_DOS, 2420, "C:\\MAIL", "C:\\MAIL", '2', 'l'},
        {&BW_DOS, 1000, "c:\\mail", "C:\\MAIL", '4', 'd'},
        // Bytes past the first 2420 are copied as they are.
        {&BW_200, 3000, "c:\\Mail", "C:\\MAIL", '3', 'w'},
        {&BW_200, 1128, "C:\\MAIL", "C:\\MAIL", '1', 'c'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind->config + " " + row.typed);
        for (const auto& entry : fs::directory_iterator(mail)) fs::remove_all(entry.path());
        std::string original = blueWaveConfig(*row.kind, row.size);
        put(row.kind->config, original);
        ASSERT_EQ(install('3', row.standardKey, row.typed), 0) << output;
        EXPECT_NE(output.find("Instalacija Kodarisa u BlueWave uspjesno zavrsena!\n"), std::string::npos);
        EXPECT_EQ(get(row.kind->backup), original);
        // Compares the whole file, so bytes between and behind the fields must be unchanged as
        // well.
        EXPECT_EQ(get(row.kind->config), patchedBlueWaveConfig(*row.kind, original, row.written));
        EXPECT_EQ(get("COMP.BAT"), blueWaveComp(kodaris(), row.letter));
        EXPECT_EQ(get("DECOMP.BAT"), blueWaveDecomp(*row.kind, kodaris(), row.letter));
    }
}

TEST_F(MailReaderFlows, BlueWaveInstallPrefersTheDosKind) {
    // Both files are valid, so only the order of preference decides. The 200 file must keep its
    // bytes and get no backup.
    std::string dos = blueWaveConfig(BW_DOS, 2420), other = blueWaveConfig(BW_200, 2420);
    put("BWAVEDOS.CFG", dos);
    put("BWAVE200.CFG", other);
    ASSERT_EQ(install('3', '2'), 0) << output;
    EXPECT_EQ(get("BWAVE200.CFG"), other);
    EXPECT_EQ(get("BWAVEDOS.CFG"), patchedBlueWaveConfig(BW_DOS, dos, "C:\\MAIL"));
    EXPECT_FALSE(has("BWAVE200.OLD"));
}

TEST_F(MailReaderFlows, BlueWaveRefusalsChangeNothing) {
    struct Row {
        const char* name;
        const BlueWaveKind* kind;
        std::size_t size;
        std::string directory;  // below MAIL, or MAIL itself
        const char* message;
        int code;
    };
    const Row rows[] = {
        {"backup already there", &BW_DOS, 2420, "",
         "*** Ne mogu preimenovati datoteku BWAVEDOS.CFG u BWAVEDOS.OLD! ***\n", 1},
        {"DOS file one byte short", &BW_DOS, 937, "", "*** Datoteka BWAVEDOS.CFG je prekratka", 1},
        {"200 file one byte short", &BW_200, 1127, "", "*** Datoteka BWAVE200.CFG je prekratka", 1},
        // C:\MAIL\ and 21 characters make 29, one more than the DOS fields hold.
        {"DOS entry of 29 characters", &BW_DOS, 2420, std::string(21, 'D'),
         "*** Ime direktorija je predugo za BWAVEDOS.CFG: najvise 28 znakova! ***\n", 1},
        {"200 entry of 50 characters", &BW_200, 2420, std::string(42, 'D'),
         "*** Ime direktorija je predugo za BWAVE200.CFG: najvise 49 znakova! ***\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(mail)) fs::remove_all(entry.path());
        std::string dir = row.directory.empty() ? mail : mail + "/" + row.directory;
        // The same directory twice: dir is its host path for the file calls, entry the DOS path
        // that is typed.
        std::string entry = row.directory.empty() ? "C:\\MAIL" : "C:\\MAIL\\" + row.directory;
        fs::create_directories(dir);
        kt::writeFile(dir + "/" + row.kind->config, blueWaveConfig(*row.kind, row.size));
        kt::writeFile(dir + "/COMP.BAT", "mine\r\n");
        // The row is recognised by its text, so a change of that name in the table must be made
        // here too.
        if (std::string(row.name) == "backup already there") kt::writeFile(dir + "/" + row.kind->backup, "older");
        // Taken of the directory the flow works in, which for the long entries lies below MAIL. A
        // snapshot of MAIL itself would miss it.
        Snapshot before = snapshot(dir);
        EXPECT_EQ(install('3', '2', entry), row.code);
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(MailReaderFlows, BlueWaveEntryAtTheLimitIsTaken) {
    std::string entry = "C:\\MAIL\\" + std::string(20, 'D');  // 28 characters
    fs::create_directories(drive.path() + "/MAIL/" + std::string(20, 'D'));
    std::string dir = mail + "/" + std::string(20, 'D');
    std::string original = blueWaveConfig(BW_DOS, 2420);
    kt::writeFile(dir + "/BWAVEDOS.CFG", original);
    ASSERT_EQ(install('3', '2', entry), 0) << output;
    // At this length the DECOMP commands have 49 characters and a zero byte, exactly the 50 of a
    // field. With 35 characters or more, no blanks are expected after them.
    EXPECT_EQ(kt::readFile(dir + "/BWAVEDOS.CFG"), patchedBlueWaveConfig(BW_DOS, original, entry));
}

// The failure comes at the last file, with the configuration patched and COMP.BAT already moved to
// its free backup name. DECOMP.OLD is taken, so DECOMP.BAT cannot be moved aside and its read-only
// mark stops the install.
TEST_F(MailReaderFlows, BlueWaveFailedBatchFileUndoesTheInstall) {
    std::string original = blueWaveConfig(BW_200, 2420);
    put("BWAVE200.CFG", original);
    put("COMP.BAT", "c\r\n");
    put("DECOMP.BAT", "d\r\n");
    put("DECOMP.OLD", "o\r\n");
    makeReadOnly(mail + "/DECOMP.BAT");
    Snapshot before = snapshot(mail);
    EXPECT_EQ(install('3', '2'), 1);
    EXPECT_NE(output.find("*** Ne mogu kreirati datoteku DECOMP.BAT! ***\n"), std::string::npos);
    EXPECT_EQ(snapshot(mail), before);
}

TEST_F(MailReaderFlows, BlueWaveRemovalChoosesByTheBackupsDosFirst) {
    std::string dos = blueWaveConfig(BW_DOS, 2420);
    put("BWAVEDOS.CFG", dos);
    put("COMP.BAT", "old comp\r\n");
    ASSERT_EQ(install('3', '2'), 0) << output;
    // The directory now holds only the other kind's configuration.
    fs::remove(mail + "/BWAVEDOS.CFG");
    // Now both kinds have a backup but only the 200 kind has a configuration. A choice by
    // configuration would restore the wrong file, so the snapshot tells the two rules apart.
    put("BWAVE200.CFG", "other");
    put("BWAVE200.OLD", "other backup");
    ASSERT_EQ(remove('4'), 0) << output;
    EXPECT_NE(output.find("Ovaj postupak ce maknuti Kodaris iz BW-a.\n\n"), std::string::npos);
    EXPECT_NE(output.find("Deinstalacija Kodarisa iz BW-a uspjesno zavrsena!\n"), std::string::npos);
    // The DOS configuration is back although it had been deleted, and both files of the 200 kind
    // are untouched. COMP.BAT returns from its backup; DECOMP.BAT had none and is gone.
    EXPECT_EQ(snapshot(mail), (Snapshot{{"BWAVEDOS.CFG", {dos, false}},
                                        {"BWAVE200.CFG", {"other", false}},
                                        {"BWAVE200.OLD", {"other backup", false}},
                                        {"COMP.BAT", {"old comp\r\n", false}}}));
}

TEST_F(MailReaderFlows, BlueWaveRemovalWithoutABackupSaysSo) {
    // A configuration alone is not enough for a removal, which goes by the backup. As with SLMR
    // the code is 0.
    put("BWAVE200.CFG", blueWaveConfig(BW_200, 2420));
    Snapshot before = snapshot(mail);
    ASSERT_EQ(remove('4'), 0) << output;
    EXPECT_NE(output.find("*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***\n"), std::string::npos);
    EXPECT_EQ(snapshot(mail), before);
}

// ---- Interrupted flows ----------------------------------------------------

// Without its journal a flow changes nothing: installs end with code 1,
// removals too.
TEST_F(MailReaderFlows, FlowWhoseJournalCannotBeWrittenChangesNothing) {
    // files is the complete directory before the flow. The removal rows lay out by hand what an
    // install would have left, with short texts in place of its output.
    struct Row {
        const char* name;
        std::map<std::string, std::string> files;
        std::string keys;
        int code;
    };
    const std::string bw = blueWaveConfig(BW_DOS, 2420);
    const Row rows[] = {
        {"SLMR install", {{"CONFIG.MR", CONFIG_MR}, {"COMP.BAT", "mine"}}, "12" + directoryKeys("C:\\MAIL"), 1},
        {"SLMR removal",
         {{"CONFIG.MR", "ours"}, {"CONFIG.OLD", CONFIG_MR}, {"COMP.BAT", "ours"}, {"COMP.OLD", "mine"}},
         "2" + directoryKeys("C:\\MAIL"),
         1},
        {"BlueWave install", {{"BWAVEDOS.CFG", bw}, {"COMP.BAT", "mine"}}, "32" + directoryKeys("C:\\MAIL"), 1},
        {"BlueWave removal",
         {{"BWAVEDOS.CFG", "ours"}, {"BWAVEDOS.OLD", bw}, {"COMP.BAT", "ours"}},
         "4" + directoryKeys("C:\\MAIL"),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(mail)) fs::remove_all(entry.path());
        for (const auto& [name, bytes] : row.files) put(name, bytes);
        const Snapshot before = snapshot(mail);
        kt::ScopedWorkingDirectory here("/");
        // The scripts have no keys for the pause or the exit, because the flow must end the
        // program at the journal.
        FailingHost host(row.keys, "C=" + drive.path() + ";D=/");
        host.programPath = drive.file("ugradik");
        // Only the journal is refused. The other files could be written, so an unchanged directory
        // shows that the flow stopped before touching them.
        host.failCreate = "UGRADIK.JNL";
        EXPECT_EQ(ugradik::runInstaller(host), row.code);
        EXPECT_NE(host.output.find("*** Ne mogu kreirati datoteku UGRADIK.JNL! ***\n"), std::string::npos)
            << host.output;
        EXPECT_EQ(snapshot(mail), before);
    }
}

// An install cut off with the configuration under its backup name: the
// directory holds neither configuration, yet the next flow there finds it,
// puts it back as it was, and goes on.
TEST_F(MailReaderFlows, InterruptedInstallIsRolledBackByTheNextFlow) {
    // The state is laid out by hand: the configuration is already under its backup name and no new
    // one exists. COMP.BAT has been moved and written anew, and DECOMP.BAT has not been reached.
    put("CONFIG.OLD", CONFIG_MR);
    put("COMP.OLD", "mine\r\n");
    put("COMP.BAT", "@echo off\r\n");
    // Must be taken from the same bytes that were put into COMP.BAT above, since it stands for
    // what the install wrote there.
    const ugradik::Fingerprint written = ugradik::fingerprintOf("@echo off\r\n");
    // The steps stand in the order an install takes them. Only the COMP.BAT step carries a
    // fingerprint; the other two CREATE steps name files that do not exist yet.
    put("UGRADIK.JNL", ugradik::encodeJournal({{ugradik::StepKind::RENAME, "CONFIG.MR", "CONFIG.OLD", {}, {}},
                                               {ugradik::StepKind::CREATE, "CONFIG.MR", "", {}, {}},
                                               {ugradik::StepKind::RENAME, "COMP.BAT", "COMP.OLD", {}, {}},
                                               {ugradik::StepKind::CREATE, "COMP.BAT", "", written, {}},
                                               {ugradik::StepKind::CREATE, "DECOMP.BAT", "", {}, {}}}));
    // The rollback comes first and uses up CONFIG.OLD. The removal that was asked for then finds
    // no backup, says so and still ends with 0.
    ASSERT_EQ(remove('2'), 0) << output;
    EXPECT_NE(output.find("*** Prethodna instalacija je prekinuta: direktorij je vracen u prijasnje stanje. ***\n"
                          "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***\n"),
              std::string::npos)
        << output;
    // The journal must be gone as well, or the next flow would find it again. The half-written
    // COMP.BAT has given its name back to the file from COMP.OLD.
    EXPECT_EQ(snapshot(mail), (Snapshot{{"CONFIG.MR", {CONFIG_MR, false}}, {"COMP.BAT", {"mine\r\n", false}}}));
}

}  // namespace
