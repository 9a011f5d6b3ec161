// The guides of README.md run as a user pastes them: the ```sh blocks under
// each "###" heading of "## Guides", one after another with `bash -e`, in a
// fresh directory that holds copies of the samples and what the guide's first
// sentence says it starts from, with the built programs first on PATH. Every
// block must succeed and leave the files the guide promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Parses the guides out of the README, pairs each with a case of the same title and runs its shell
// blocks in a temporary directory. A case brings a fixture, which adds to the copied samples, and
// one check per block, which gets the directory and that block's output. Titles tie the two
// together, and both directions are tested: a guide without a case fails the first test, and a
// case without a guide or with another number of blocks fails the second. Texts are compared by
// words picked to cover the converted letters.
const std::string SOURCE_DIR = KODARIS_SOURCE_DIR;

struct Guide {
    std::string title;
    std::vector<std::string> blocks;
};

// The guides: from "## Guides" to the next "## " heading, each "### " heading
// with the ```sh blocks below it; blocks of other kinds are not run.
std::vector<Guide> readGuides(const std::string& markdown) {
    std::vector<Guide> guides;
    std::istringstream lines(markdown);
    // inGuides says whether the current section is the guides, inBlock whether a fence is open,
    // and runBlock whether the open block is one to be run.
    bool inGuides = false;
    bool inBlock = false;
    bool runBlock = false;
    std::string block;
    for (std::string line; std::getline(lines, line);) {
        // Looked at before the headings, because a shell comment that begins with ## would
        // otherwise end the section.
        if (inBlock) {
            if (line.starts_with("```")) {
                // A block above the first guide heading has no guide to belong to and is left out.
                if (runBlock && !guides.empty()) guides.back().blocks.push_back(block);
                inBlock = false;
                // Cleared for blocks that are not run as well, or their text would turn up at the
                // start of the next one.
                block.clear();
            } else {
                block += line + "\n";
            }
            continue;
        }
        // A guide heading does not pass this test, since its third character is # and not a space.
        if (line.starts_with("## ")) {
            inGuides = line == "## Guides";
            continue;
        }
        if (!inGuides) continue;
        if (line.starts_with("### ")) {
            guides.push_back({line.substr(4), {}});
        } else if (line.starts_with("```")) {
            inBlock = true;
            // Only the exact opening counts. Other blocks are still followed to their end, so that
            // their closing fence is not taken for an opening one.
            runBlock = line == "```sh";
        }
    }
    return guides;
}

std::string sample(const std::string& name) {
    // Read from the source tree and not from the test directory, where a guide may have changed
    // its copy.
    return kt::readFile(SOURCE_DIR + "/samples/" + name);
}

void put(const kt::TempDir& dir, const std::string& name, const std::string& bytes) {
    // Makes the folders on the way, so posta/001.txt works in an empty directory. For a plain name
    // the parent is the directory itself, which create_directories accepts as it is.
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    dir.write(name, bytes);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What the context rules keep in the CROSCII sample, in every destination.
void expectKeptAsTheyWere(const std::string& text) {
    EXPECT_TRUE(contains(text, "ivan.horvat@bbs.example.hr"));
    EXPECT_TRUE(contains(text, "C:\\BBS\\FILES\\KODARIS.ZIP :-}"));
}

// The CROSCII sample in Latin 2 (octal escapes, which take at most three
// digits): all ten letters, and what is no letter kept.
void expectMessageInLatin2(const std::string& text) {
    // Latin 2 here is the DOS code page 852: octal 254 is byte 172, its capital C with caron,
    // which in ISO 8859-2 would be 200.
    for (const char* word : {"u \254akovcu", "\346ime", "\247eljezni\237koj", "\320ake", "\217iro", "\246eljko",
                             "\321uro ka\247e", "Pi\347ite", "do\206i"}) {
        EXPECT_TRUE(contains(text, word)) << word;
    }
    expectKeptAsTheyWere(text);
}

void expectMessageInUtf8(const std::string& text) {
    // The same words in the same order as in the Latin 2 list, so a change to the sample message
    // concerns both.
    for (const char* word :
         {"u Čakovcu", "Šime", "željezničkoj", "đake", "Ćiro", "Željko", "Đuro kaže", "Pišite", "doći"}) {
        EXPECT_TRUE(contains(text, word)) << word;
    }
    expectKeptAsTheyWere(text);
}

void expectLetterInUtf8(const std::string& text) {
    EXPECT_TRUE(contains(text, "Dragi Đuro,"));
    EXPECT_TRUE(contains(text, "PS: ČŠĆŽĐ čšćžđ"));
}

// No conversion leaves its hidden replacement file behind.
void expectNoReplacementFiles(const kt::TempDir& dir) {
    // Looks through the subdirectories as well, because a replacement lies beside its target,
    // which may be several levels down.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kodaris-")) << entry.path();
    }
}

using Fixture = std::function<void(const kt::TempDir&)>;
using Check = std::function<void(const kt::TempDir&, const std::string& output)>;

// The title is the key to the README and must equal the heading letter for letter, without the
// leading ###.
struct GuideCase {
    const char* id;
    const char* title;
    Fixture fixture;
    std::vector<Check> afterBlocks;  // one for each block, in order
};

void PrintTo(const GuideCase& guideCase, std::ostream* out) {
    *out << guideCase.id;
}

// A note in plain ASCII: nothing in it differs between the standards.
const std::string NOTE = "Sastanak je u petak u 18 h.\r\n";

// The first two lines are the ones the installation rewrites, and EDITOR is there to show that
// other lines stay. The same text later serves to compare the backup and the restored file byte
// for byte.
const std::string OLX_CONFIG =
    "ZIP          = pkzip -a !\r\n"
    "UNZIP        = pkunzip -o !\r\n"
    "EDITOR       = qedit\r\n";

// A guide added to the README needs an entry here with as many checks as it has blocks.
std::vector<GuideCase> guideCases() {
    const Fixture nothingMore = [](const kt::TempDir&) {};
    return {
        {"MailArchive",
         "Convert an archive of CROSCII mail into Latin 2",
         [](const kt::TempDir& dir) {
             for (const char* name : {"posta/001.txt", "posta/002.txt", "posta/003.txt"})
                 put(dir, name, sample("poruka.txt"));
         },
         {[](const kt::TempDir& dir, const std::string& output) {
             for (const char* name : {"001.txt", "002.txt", "003.txt"}) {
                 // This guide writes into another directory, so the messages it reads must still
                 // equal the sample.
                 EXPECT_EQ(dir.read(std::string("posta/") + name), sample("poruka.txt")) << name;
                 expectMessageInLatin2(dir.read(std::string("posta-latin2/") + name));
             }
             expectMessageInUtf8(output);  // the converted message shown
             expectNoReplacementFiles(dir);
         }}},
        {"Detection",
         "Find out which standard files are in",
         nothingMore,
         {[](const kt::TempDir&, const std::string& output) {
              // The line feed belongs to the text looked for, so a line that goes on after the
              // name of the standard does not pass.
              EXPECT_TRUE(contains(output, "pismo.txt: Latin 2\n")) << output;
              EXPECT_TRUE(contains(output, "poruka.txt: CROSCII\n")) << output;
          },
          [](const kt::TempDir& dir, const std::string&) {
              expectLetterInUtf8(dir.read("pismo-utf8.txt"));
              expectMessageInUtf8(dir.read("poruka-utf8.txt"));
              EXPECT_EQ(dir.read("pismo.txt"), sample("pismo.txt"));
          }}},
        {"WholeDirectory",
         "Convert a whole directory safely",
         [](const kt::TempDir& dir) {
             for (const char* name : {"tekstovi/a.txt", "tekstovi/b.txt", "tekstovi/c.txt"})
                 put(dir, name, sample("pismo.txt"));
         },
         {[](const kt::TempDir& dir, const std::string&) {
             // Converted in place: the same names now hold UTF-8.
             for (const char* name : {"tekstovi/a.txt", "tekstovi/b.txt", "tekstovi/c.txt"})
                 expectLetterInUtf8(dir.read(name));
             expectNoReplacementFiles(dir);
         }}},
        {"Scripts",
         "Use kodaris in scripts",
         [](const kt::TempDir& dir) { put(dir, "napomena.txt", NOTE); },
         {[](const kt::TempDir& dir, const std::string& output) {
             expectLetterInUtf8(dir.read("utf8/pismo.txt"));
             expectMessageInUtf8(dir.read("utf8/poruka.txt"));
             // A file with nothing to change comes through byte for byte, carriage return
             // included, and is reported as converted all the same.
             EXPECT_EQ(dir.read("utf8/napomena.txt"), NOTE);
             EXPECT_TRUE(contains(output, "pismo.txt: converted\n")) << output;
             EXPECT_TRUE(contains(output, "poruka.txt: converted\n")) << output;
             EXPECT_TRUE(contains(output, "napomena.txt: converted\n")) << output;
         }}},
        {"Pipeline",
         "Convert in a pipeline",
         [](const kt::TempDir& dir) {
             kt::ProcessOptions options;
             options.workDir = dir.path();
             // The ASSERT leaves only this function and not the test that called it. The archive
             // holds the message twice in a row, made from the sample copied before the fixture
             // runs.
             ASSERT_EQ(
                 kt::runProcess("/bin/sh", {"-c", "gzip -c poruka.txt poruka.txt > posta.txt.gz"}, options).exitCode(),
                 0);
         },
         {[](const kt::TempDir& dir, const std::string& output) {
             // A filter says nothing on success.
             EXPECT_FALSE(contains(output, "Konverzija")) << output;
             EXPECT_FALSE(contains(output, "Broj promjena")) << output;
             EXPECT_TRUE(contains(output, "Sastanak u Čakovcu")) << output;
             EXPECT_TRUE(contains(output, "Dragi Đuro,")) << output;
             kt::ProcessOptions options;
             options.workDir = dir.path();
             // The result is compressed and has to be unpacked before its bytes can be compared.
             // The exit code is checked first, so that a broken archive is not mistaken for a bad
             // conversion.
             const kt::ProcessResult unpacked =
                 kt::runProcess("/bin/sh", {"-c", "gzip -dc posta-latin2.txt.gz"}, options);
             ASSERT_EQ(unpacked.exitCode(), 0) << unpacked.output;
             expectMessageInLatin2(unpacked.output);
         }}},
        {"TreeOnEveryCore",
         "Convert a directory tree on every core",
         [](const kt::TempDir& dir) {
             for (const char* name : {"arhiva/2023/01.txt", "arhiva/2023/02.txt", "arhiva/2024/01.txt",
                                      "arhiva/2024/stari/03.txt", "arhiva/2024/indeks.dat"})
                 put(dir, name, sample("poruka.txt"));
         },
         {[](const kt::TempDir& dir, const std::string&) {
             for (const char* name :
                  {"arhiva/2023/01.txt", "arhiva/2023/02.txt", "arhiva/2024/01.txt", "arhiva/2024/stari/03.txt"})
                 expectMessageInLatin2(dir.read(name));
             // It holds the same text as the others and differs in its extension, so finding it
             // unchanged shows that the guide chose files by name.
             EXPECT_EQ(dir.read("arhiva/2024/indeks.dat"), sample("poruka.txt"));
             expectNoReplacementFiles(dir);
         }}},
        {"MailReader",
         "Hook a mail reader into kodaris with ugradik",
         [](const kt::TempDir& dir) { put(dir, "dos/OLX/CONFIG.OLX", OLX_CONFIG); },
         {[](const kt::TempDir& dir, const std::string& output) {
              EXPECT_TRUE(contains(output, "Konfiguriranje SLMR/OLX-a za rad sa Kodarisom uspjesno zavrseno!"));
              EXPECT_EQ(dir.read("dos/OLX/CONFIG.OLD"), OLX_CONFIG);
              const std::string config = dir.read("dos/OLX/CONFIG.OLX");
              // The command for ZIP now goes through COMP, which is told the archive type. The old
              // command moves to the batch file: pkzip -a ! comes back there as pkzip -a %2 %3,
              // run when the first argument is ZIP.
              EXPECT_TRUE(contains(config, "ZIP          = COMP ZIP !\r\n")) << config;
              EXPECT_TRUE(contains(config, "UNZIP        = DECOMP ZIP !\r\n")) << config;
              EXPECT_TRUE(contains(config, "EDITOR       = qedit\r\n")) << config;
              const std::string comp = dir.read("dos/OLX/COMP.BAT");
              EXPECT_TRUE(contains(comp, "/kodaris lc /da! /ostavi /esc %3\r\n")) << comp;
              EXPECT_TRUE(contains(comp, "if \"%1\" == \"ZIP\" pkzip -a %2 %3\r\n")) << comp;
              // The first line of the batch file, cut before its carriage return, must be in the
              // output, as the block also displays the file.
              EXPECT_TRUE(contains(output, comp.substr(0, comp.find('\r')))) << "COMP.BAT not shown";
              const std::string decomp = dir.read("dos/OLX/DECOMP.BAT");
              EXPECT_TRUE(contains(decomp, "if \"%1\" == \"ZIP\" pkunzip -o %2 %3\r\n")) << decomp;
              EXPECT_TRUE(contains(decomp, "/kodaris l /bbs /da! /ostavi /esc MESSAGES.DAT\r\n")) << decomp;
              EXPECT_FALSE(dir.exists("dos/OLX/UGRADIK.JNL"));
          },
          [](const kt::TempDir& dir, const std::string& output) {
              EXPECT_TRUE(contains(output, "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!"));
              EXPECT_EQ(dir.read("dos/OLX/CONFIG.OLX"), OLX_CONFIG);
              // An exact list, so the two batch files and the backup must be gone as well.
              EXPECT_EQ(kt::TempDir::listOf(dir.file("dos/OLX")), std::vector<std::string>{"CONFIG.OLX"});
          }}},
    };
}

const std::vector<Guide>& readmeGuides() {
    // Read once, at the first use. The vector lives to the end of the program, so references and
    // pointers to its guides stay valid.
    static const std::vector<Guide> guides = readGuides(kt::readFile(SOURCE_DIR + "/README.md"));
    return guides;
}

TEST(ReadmeGuides, EveryGuideIsRunHere) {
    std::set<std::string> known;
    for (const GuideCase& c : guideCases()) known.insert(c.title);
    ASSERT_FALSE(readmeGuides().empty()) << "no guides found under \"## Guides\"";
    for (const Guide& guide : readmeGuides()) {
        EXPECT_TRUE(known.contains(guide.title)) << "no fixture and checks for the guide \"" << guide.title << "\"";
        EXPECT_FALSE(guide.blocks.empty()) << "the guide \"" << guide.title << "\" has no ```sh block";
    }
}

class ReadmeGuide : public testing::TestWithParam<GuideCase> {};

TEST_P(ReadmeGuide, RunsAsWrittenAndLeavesWhatItPromises) {
    const GuideCase& guideCase = GetParam();
    const Guide* guide = nullptr;
    for (const Guide& g : readmeGuides())
        if (g.title == guideCase.title) guide = &g;
    ASSERT_NE(guide, nullptr) << "README.md has no guide \"" << guideCase.title << "\"";
    // An ASSERT, because the loop below uses the number of the block as the index of its check.
    ASSERT_EQ(guide->blocks.size(), guideCase.afterBlocks.size()) << "blocks of \"" << guideCase.title << "\"";

    kt::TempDir dir;
    for (const auto& entry : fs::directory_iterator(SOURCE_DIR + "/samples"))
        fs::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    // Runs after the samples are copied, since a fixture may build on them.
    guideCase.fixture(dir);

    // The scripts are kept in a directory of their own, so that a pattern or a listing in a guide
    // does not meet files that a user would not have there.
    kt::TempDir scripts;
    kt::ProcessOptions options;
    options.workDir = dir.path();
    const char* path = std::getenv("PATH");
    // The built programs come first, so an installed kodaris is not run by mistake. Home and
    // configuration point into the test directory, which keeps the settings of whoever runs the
    // tests out of it, and the drive mapping is fixed.
    options.env = {{"PATH", std::string(KODARIS_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")},
                   {"HOME", dir.path()},
                   {"XDG_CONFIG_HOME", dir.file(".config")},
                   {"KODARIS_DRIVES", "C=/"}};
    // The directory stays the same for all blocks, so a block finds the files of the one before.
    // Each runs in a new bash, so variables and a changed directory are not carried over.
    for (std::size_t i = 0; i < guide->blocks.size(); ++i) {
        const std::string script = scripts.file("block" + std::to_string(i) + ".sh");
        kt::writeFile(script, guide->blocks[i]);
        // With -e bash stops at a failing command, so a failure in the middle is not hidden by a
        // last command that succeeds.
        const kt::ProcessResult run = kt::runProcess("/bin/bash", {"-e", script}, options);
        // Later blocks build on the files of earlier ones, so the first failure ends the test.
        ASSERT_EQ(run.exitCode(), 0) << "block " << i << ":\n" << guide->blocks[i] << "\noutput:\n" << run.output;
        guideCase.afterBlocks[i](dir, run.output);
    }
}

// The tests are named by the id, because gtest takes only letters, digits and underscores there,
// and the titles have spaces.
INSTANTIATE_TEST_SUITE_P(Guides, ReadmeGuide, testing::ValuesIn(guideCases()),
                         [](const testing::TestParamInfo<GuideCase>& info) { return std::string(info.param.id); });

}  // namespace
