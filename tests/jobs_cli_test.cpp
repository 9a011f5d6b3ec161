// --jobs through the real binary: a set converted several files at once
// writes the same screen text, leaves the same files and ends with the same
// code as one file at a time, whatever fails on the way; ESC stops it after
// the files already begun.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string LATIN2_LINE =
    "\x9F"
    "a \xE7"
    "ta \x86"
    "u\r\n";  // "ča šta ću"
const std::string KEY_PROMPT = "Bilo koja tipka za nastavak:";

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Every file below `root`, by its path from there, with its bytes; links as
// "-> target".
std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            tree[name] = kt::readFile(entry.path().string());
        } else {
            tree[name] = "<directory>";
        }
    }
    return tree;
}

// A set in which every kind of entry stands: files of one block, of several
// and of several pieces, a marker left open that the next file inherits, a
// plain ASCII file, UTF-8 with a character no 8-bit destination holds, a file
// that cannot be detected, a missing name, a line too long for a name, a directory, the same file twice,
// a hard link and a symbolic link to one file, and a file no one may read.
void makeSet(const std::string& root) {
    fs::create_directories(root + "/d1");
    fs::create_directories(root + "/d2/sub");
    std::vector<std::string> list;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        kt::writeFile(root + "/" + name, bytes);
        list.push_back(name);
    };
    for (int i = 0; i < 40; ++i) {
        const std::string dir = i % 2 ? "d1/" : "d2/";
        add(dir + "f" + std::to_string(i) + ".txt", repeated(LATIN2_LINE, 1 + i * 37));
    }
    add("d1/big.txt", repeated(LATIN2_LINE, 30000));  // past one 128 KiB piece
    add("d1/off.txt", LATIN2_LINE + "$off$" + LATIN2_LINE);
    for (int i = 0; i < 6; ++i) add("d2/after-off" + std::to_string(i) + ".txt", LATIN2_LINE + "$on$" + LATIN2_LINE);
    add("d2/plain.txt", "nothing to change here\r\n");
    add("d2/utf8.txt",
        "\xC4\x8D"
        "a \xE2\x82\xAC \xE4\xB8\xAD\r\n");  // "ča € 中"
    add("d2/undecided.txt", "ab\xFF\xFE\r\n");
    list.push_back("d1/missing.txt");
    list.push_back(std::string(5000, 'x'));  // no name: the warning stands between the files' reports
    list.push_back("d2/sub");
    list.push_back("d1/f1.txt");  // a second time
    fs::create_hard_link(root + "/d1/f3.txt", root + "/d2/hard.txt");
    list.push_back("d2/hard.txt");
    fs::create_symlink("../d1/f5.txt", root + "/d2/soft.txt");
    list.push_back("d2/soft.txt");
    add("d2/secret.txt", LATIN2_LINE);
    chmod((root + "/d2/secret.txt").c_str(), 0);
    for (int i = 0; i < 20; ++i) add("d1/tail" + std::to_string(i) + ".txt", repeated(LATIN2_LINE, 3 + i));
    std::string text;
    for (const std::string& name : list) text += name + "\r\n";
    kt::writeFile(root + "/set.lst", text);
}

struct Outcome {
    kt::ProcessResult result;
    std::map<std::string, std::string> tree;
};

Outcome runIn(const std::string& root, std::vector<std::string> arguments, kt::ProcessOptions options = {}) {
    options.workDir = root;
    Outcome run{kt::runProcess(kt::programPath("kodaris"), arguments, options), {}};
    run.tree = treeOf(root);
    return run;
}

void expectSameRuns(const Outcome& alone, const Outcome& many) {
    EXPECT_EQ(many.result.exitCode(), alone.result.exitCode());
    EXPECT_EQ(many.result.output, alone.result.output);
    EXPECT_EQ(many.tree.size(), alone.tree.size());
    for (const auto& [name, bytes] : alone.tree) {
        const auto other = many.tree.find(name);
        ASSERT_NE(other, many.tree.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name;
    }
}

// The key wait first discards the keys that wait: one pressed as the prompt
// shows may be taken away, so keys come until the run is over.
std::optional<int> pressKeyUntilExit(kt::PtySession& session) {
    for (int tries = 0; tries < 300; ++tries) {
        session.send("x");
        if (const std::optional<int> code = session.waitExit(100)) return code;
    }
    return std::nullopt;
}

class JobsCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (kt::underWine()) GTEST_SKIP() << "the set is made with POSIX links and modes";
    }
    kt::TempDir dir;
};

TEST_F(JobsCli, EverySetEndsAsOneFileAtATimeEndsIt) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> jobs;
    };
    const std::vector<Case> cases = {
        {{"lw", "/DA!", "!set.lst"}, {"--jobs", "4"}},
        {{"w", "/DA!", "!set.lst"}, {"--jobs=0"}},  // each file's source detected
        {{"lu", "/DA!", "--batch", "!set.lst"}, {"--jobs", "3"}},
        {{"ul", "/DA!", "!set.lst"}, {"--jobs", "8"}},  // characters replaced: 17, or 2 with the failures
        {{"la", "/DA!", "/NEMOJ", "d1/*.txt"}, {"--jobs", "5"}},
        {{"la", "/DA!", "/PRICEK", "d2\\*.*"}, {"--jobs", "2"}},  // the marker state carried through
        {{"lw", "--batch", "!set.lst"}, {"--jobs", "4"}},         // every question answered no
        {{"lw", "--quiet", "/DA!", "!set.lst"}, {"--jobs", "4"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back() + " " + c.jobs[0]);
        const std::string alone = dir.file("alone" + std::to_string(number));
        const std::string many = dir.file("many" + std::to_string(number++));
        makeSet(alone);
        makeSet(many);
        std::vector<std::string> withJobs = c.arguments;
        withJobs.insert(withJobs.begin() + 1, c.jobs.begin(), c.jobs.end());
        const Outcome one = runIn(alone, c.arguments);
        const Outcome several = runIn(many, withJobs);
        ASSERT_NE(one.result.exitCode(), -1);
        expectSameRuns(one, several);
    }
}

// A write that fails ends the run at that file; the files after it, begun by
// other workers already, are left exactly as they were.
TEST_F(JobsCli, FailureThatEndsTheRunLeavesEveryLaterFileAsItWas) {
    const std::string alone = dir.file("alone");
    const std::string many = dir.file("many");
    for (const std::string& root : {alone, many}) {
        fs::create_directories(root);
        std::string list;
        for (int i = 0; i < 60; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            kt::writeFile(root + "/" + name, repeated(LATIN2_LINE, i == 20 ? 20000 : 10 + i));
            list += name + "\n";
        }
        kt::writeFile(root + "/set.lst", list);
    }
    kt::ProcessOptions options;
    options.fileSizeLimit = 64 << 10;
    options.ignoreFileSizeSignal = true;
    const Outcome one = runIn(alone, {"la", "/DA!", "!set.lst"}, options);
    const Outcome several = runIn(many, {"la", "/DA!", "--jobs", "6", "!set.lst"}, options);
    EXPECT_EQ(one.result.exitCode(), 14) << one.result.output;
    expectSameRuns(one, several);
    EXPECT_EQ(several.tree.at("f21.txt"), repeated(LATIN2_LINE, 31));
}

TEST_F(JobsCli, WrongCountsAndUnansweredQuestionsAreRefused) {
    makeSet(dir.path());
    const std::map<std::string, std::string> before = treeOf(dir.path());
    const std::string wrongCount =
        "*** Greska u parametrima: --jobs trazi broj od 0 do 64 (0: po jedan posao na procesor). ***\n";
    const std::string noAnswers = "*** Uz --jobs nitko ne odgovara na pitanja: navedite /DA! ili --batch. ***\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"lw", "/DA!", "!set.lst", "--jobs"}, wrongCount},
        {{"lw", "/DA!", "--jobs", "x", "!set.lst"}, wrongCount},
        {{"lw", "/DA!", "--jobs", "65", "!set.lst"}, wrongCount},
        {{"lw", "/DA!", "--jobs=", "!set.lst"}, wrongCount},
        {{"lw", "/DA!", "--jobs=-1", "!set.lst"}, wrongCount},
        {{"lw", "--jobs", "4", "!set.lst"}, noAnswers},
        {{"lw", "--jobs", "0", "d1/*.txt"}, noAnswers},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments[1] + " " + arguments[2] + " " + arguments[3]);
        const Outcome run = runIn(dir.path(), arguments);
        EXPECT_EQ(run.result.exitCode(), 3) << run.result.output;
        EXPECT_NE(run.result.output.find(message), std::string::npos) << run.result.output;
        EXPECT_TRUE(run.tree == before);
    }
    // One file has no set to share out: the question is asked as ever.
    kt::ProcessOptions options;
    options.input = "n";
    const Outcome single = runIn(dir.path(), {"lw", "--jobs", "4", "d2/f0.txt"}, options);
    EXPECT_EQ(single.result.exitCode(), 1) << single.result.output;
    EXPECT_NE(single.result.output.find("vec postoji. Zelite li ju prepisati? Ne"), std::string::npos);
}

// ESC at the terminal: the files begun are finished and put in place, in the
// set's order, each with its whole report; none after them is touched.
TEST_F(JobsCli, EscStopsTheRunAfterTheFilesInFlight) {
    constexpr int COUNT = 3000;
    std::string list;
    for (int i = 0; i < COUNT; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        dir.write(name, LATIN2_LINE);
        list += name + "\n";
    }
    dir.write("set.lst", list);
    kt::PtySession session(kt::programPath("kodaris"), {"la", "/DA!", "--jobs", "4", "!set.lst"}, {dir.path(), {}});
    ASSERT_TRUE(session.waitFor("Broj promjena: ", 30000));
    session.send("\x1b");
    ASSERT_TRUE(session.waitFor(KEY_PROMPT, 60000));
    const std::optional<int> code = pressKeyUntilExit(session);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1) << session.output();
    const std::string& output = session.output();
    EXPECT_NE(output.find("*** Konverzija prekinuta. ***"), std::string::npos) << output;
    // The files converted are the first ones of the list, and only they.
    int converted = 0;
    while (converted < COUNT && dir.read("f" + std::to_string(converted) + ".txt") == "ca sta cu\r\n") ++converted;
    EXPECT_GT(converted, 0);
    EXPECT_LT(converted, COUNT);
    for (int i = converted; i < COUNT; ++i) ASSERT_EQ(dir.read("f" + std::to_string(i) + ".txt"), LATIN2_LINE) << i;
    EXPECT_EQ(kt::occurrences(output, "Broj promjena: 3"), static_cast<std::size_t>(converted));
    // No report is cut off by another.
    EXPECT_EQ(kt::occurrences(output, " => "), static_cast<std::size_t>(converted));
    const std::size_t last = output.rfind("f" + std::to_string(converted - 1) + ".txt => ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(output.find("Broj promjena: 3", last), std::string::npos);
}

// With /ESC the key is taken and the run goes on to the end.
TEST_F(JobsCli, EscIsIgnoredWithTheOption) {
    std::string list;
    for (int i = 0; i < 300; ++i) {
        dir.write("f" + std::to_string(i) + ".txt", LATIN2_LINE);
        list += "f" + std::to_string(i) + ".txt\n";
    }
    dir.write("set.lst", list);
    kt::PtySession session(kt::programPath("kodaris"), {"la", "/DA!", "/ESC", "--jobs", "4", "!set.lst"},
                           {dir.path(), {}});
    ASSERT_TRUE(session.waitFor("Broj promjena: ", 30000));
    session.send("\x1b");
    ASSERT_TRUE(session.waitFor(KEY_PROMPT, 60000));
    const std::optional<int> code = pressKeyUntilExit(session);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << session.output();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(dir.read("f" + std::to_string(i) + ".txt"), "ca sta cu\r\n") << i;
}

}  // namespace
