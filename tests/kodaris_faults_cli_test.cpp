// The real kodaris binary against the faults a careful tester tries: closed
// or redirected standard streams, names that reach one file twice or another
// file, links and pipes where files were expected, full disks, other users'
// files, signals in the middle of a conversion, many runs at once and inputs
// of 4 GiB. Every case checks the files afterwards, not only the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

// "ča" in Latin 2 and what ASCII makes of it; a line of each.
const std::string LATIN2_LINE =
    "\x9F"
    "a\r\n";
const std::string ASCII_LINE = "ca\r\n";

std::string repeated(const std::string& line, std::size_t times) {
    std::string text;
    text.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += line;
    return text;
}

// Four lines of Latin 2, and the same in ASCII.
const std::string SMALL = repeated(LATIN2_LINE, 4);
const std::string SMALL_ASCII = repeated(ASCII_LINE, 4);
// About a megabyte.
const std::string LARGE = repeated(LATIN2_LINE, 250000);
const std::string LARGE_ASCII = repeated(ASCII_LINE, 250000);

// Large texts are compared without the framework's line-by-line difference,
// which would take far longer than the run itself.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; they differ from byte " << at;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// Every file a directory holds besides the expected ones: a temporary file
// left behind shows here.
std::vector<std::string> strays(const std::string& directory, const std::vector<std::string>& expected) {
    std::vector<std::string> found;
    for (const std::string& name : kt::TempDir::listOf(directory))
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
    return found;
}

struct FaultCase {
    const char* name;
    std::map<std::string, std::string> files;  // in the working directory
    std::vector<std::string> arguments;
    int exitCode;
    std::map<std::string, std::string> after;  // bytes expected afterwards
    std::function<void(const kt::TempDir&, kt::ProcessOptions&)> prepare = {};
    std::function<void(const kt::TempDir&, const kt::ProcessResult&)> check = {};
};

const std::vector<FaultCase>& faultCases() {
    static const std::vector<FaultCase> cases = {
        {"closed standard input answers the question no",
         {{"a.txt", LARGE}},
         {"la", "a.txt"},
         1,
         {{"a.txt", LARGE}},
         [](const kt::TempDir&, kt::ProcessOptions& o) { o.closeInput = true; }},
        {"closed standard input is never read as keys",
         {{"a.txt", LARGE}},
         {"la", "/DA!", "a.txt"},
         0,
         {{"a.txt", LARGE_ASCII}},
         [](const kt::TempDir&, kt::ProcessOptions& o) { o.closeInput = true; }},
        {"closed standard streams take no file's place",
         {{"a.txt", LARGE}},
         {"la", "/DA!", "a.txt"},
         0,
         {{"a.txt", LARGE_ASCII}},
         [](const kt::TempDir&, kt::ProcessOptions& o) {
             o.closeInput = true;
             o.closeOutput = true;
         }},
        // The screen text changes the file while it is converted: it is left
        // as the writes made it.
        {"screen text going into a file of the set ends",
         {{"a.txt", LARGE}, {"run.txt", ""}},
         {"la", "/DA!", "*.txt"},
         13,
         {{"a.txt", LARGE_ASCII}},
         [](const kt::TempDir& dir, kt::ProcessOptions& o) { o.outputFile = dir.file("run.txt"); }},
        {"screen text appended to the input ends",
         {{"log.txt", SMALL}},
         {"la", "/DA!", "log.txt"},
         13,
         {},
         [](const kt::TempDir& dir, kt::ProcessOptions& o) { o.outputFile = dir.file("log.txt"); },
         [](const kt::TempDir& dir, const kt::ProcessResult&) {
             const std::string log = dir.read("log.txt");
             EXPECT_TRUE(log.starts_with(SMALL)) << log;
             EXPECT_NE(log.find("je promijenjena tijekom konverzije"), std::string::npos) << log;
         }},
        // Each part before "." or ".." must be a directory that is there.
        {"a name through a folder that is not there is not found",
         {{"a.txt", SMALL}},
         {"la", "/DA!", "nosuch/../a.txt"},
         15,
         {{"a.txt", SMALL}}},
        {"a name through a file is not found", {{"a.txt", SMALL}}, {"la", "/DA!", "a.txt/."}, 15, {{"a.txt", SMALL}}},
        {"names no DOS name can reach are left out",
         {{"back\\x.txt", SMALL}, {"c:colon.txt", SMALL}, {"colon.txt", SMALL}},
         {"la", "/DA!", "*.txt"},
         2,
         {{"back\\x.txt", SMALL}, {"c:colon.txt", SMALL}, {"colon.txt", SMALL_ASCII}},
         {},
         [](const kt::TempDir&, const kt::ProcessResult& run) {
             EXPECT_EQ(kt::occurrences(run.output, " => "), 1u);
             EXPECT_EQ(kt::occurrences(run.output, "*** Nije moguce otvoriti datoteku"), 2u);
         }},
        {"one file reached by three names of a list is converted once",
         {{"a.txt", SMALL}, {"names.lst", "a.txt\r\nA.TXT\r\n./a.txt\r\n"}},
         {"lw", "/DA!", "!names.lst"},
         2,
         {},
         {},
         [](const kt::TempDir& dir, const kt::ProcessResult& run) {
             EXPECT_EQ(kt::occurrences(run.output, " => "), 1u);
             EXPECT_EQ(kt::occurrences(run.output, "je u ovom pokretanju vec konvertirana"), 2u);
             EXPECT_EQ(dir.read("a.txt"), repeated("\xE8"
                                                   "a\r\n",
                                                   4));
         }},
        {"an output that is a hard link of the input",
         {{"a.txt", SMALL}},
         {"la", "/DA!", "a.txt", "b.txt"},
         0,
         {{"a.txt", SMALL}, {"b.txt", SMALL_ASCII}},
         [](const kt::TempDir& dir, kt::ProcessOptions&) {
             link(dir.file("a.txt").c_str(), dir.file("b.txt").c_str());
         }},
        {"an output that is the input under another spelling",
         {{"f.txt", SMALL}},
         {"la", "f.txt", "F.TXT"},
         0,
         {{"f.txt", SMALL_ASCII}},
         [](const kt::TempDir&, kt::ProcessOptions& o) { o.input = "d"; },
         [](const kt::TempDir&, const kt::ProcessResult& run) {
             EXPECT_NE(run.output.find("Datoteka F.TXT vec postoji. Zelite li ju prepisati? Da\nf.txt => F.TXT\n"),
                       std::string::npos)
                 << run.output;
         }},
        {"more than two names, as an unquoted wildcard gives them",
         {{"a.txt", SMALL}, {"b.txt", SMALL}, {"c.txt", SMALL}},
         {"la", "/DA!", "a.txt", "b.txt", "c.txt"},
         3,
         {{"a.txt", SMALL}, {"b.txt", SMALL}, {"c.txt", SMALL}}},
        {"a full disk leaves the old output as it was",
         {{"a.txt", LARGE}, {"b.txt", "old"}},
         {"la", "/DA!", "a.txt", "b.txt"},
         14,
         {{"a.txt", LARGE}, {"b.txt", "old"}},
         [](const kt::TempDir&, kt::ProcessOptions& o) {
             o.fileSizeLimit = 65536;
             o.ignoreFileSizeSignal = true;
         }},
        {"a full disk in place leaves the input as it was",
         {{"a.txt", LARGE}},
         {"la", "/DA!", "a.txt"},
         14,
         {{"a.txt", LARGE}},
         [](const kt::TempDir&, kt::ProcessOptions& o) {
             o.fileSizeLimit = 65536;
             o.ignoreFileSizeSignal = true;
         }},
        {"a read-only input is refused",
         {{"a.txt", SMALL}},
         {"la", "/DA!", "a.txt"},
         16,
         {{"a.txt", SMALL}},
         [](const kt::TempDir& dir, kt::ProcessOptions&) { chmod(dir.file("a.txt").c_str(), 0444); },
         [](const kt::TempDir& dir, const kt::ProcessResult&) {
             EXPECT_EQ(statOf(dir.file("a.txt")).st_mode & 07777, 0444u);
         }},
        {"links and pipes under the old temporary names are left alone",
         {{"a.txt", SMALL}, {"victim.txt", "victim"}},
         {"la", "/DA!", "a.txt"},
         0,
         {{"a.txt", SMALL_ASCII}, {"victim.txt", "victim"}},
         [](const kt::TempDir& dir, kt::ProcessOptions&) {
             symlink(dir.file("victim.txt").c_str(), dir.file("Kodaris.$$$").c_str());
             mkfifo(dir.file("KODARISL.$$$").c_str(), 0666);
         }},
        {"a list line longer than any name is left out",
         {{"a.txt", SMALL}, {"names.lst", std::string(100000, 'n') + "\r\na.txt\r\n"}},
         {"la", "/DA!", "!names.lst"},
         2,
         {{"a.txt", SMALL_ASCII}},
         {},
         [](const kt::TempDir&, const kt::ProcessResult& run) {
             EXPECT_NE(run.output.find("*** Predugo ime datoteke u listi: " + std::string(40, 'n') + "... ***\n"),
                       std::string::npos);
         }},
    };
    return cases;
}

class KodarisFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(KodarisFaults, FilesEndAsTheyShould) {
    const FaultCase& c = GetParam();
    kt::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    if (c.prepare) c.prepare(dir, options);
    const std::vector<std::string> before = dir.list();

    const kt::ProcessResult run = kt::runProcess(kt::programPath("kodaris"), c.arguments, options, 30);
    EXPECT_EQ(run.exitCode(), c.exitCode) << run.output;
    for (const auto& [name, bytes] : c.after) EXPECT_TRUE(sameBytes(dir.read(name), bytes)) << name;
    std::vector<std::string> expected = before;
    for (const auto& [name, bytes] : c.after) expected.push_back(name);
    EXPECT_EQ(strays(dir.path(), expected), std::vector<std::string>{});
    if (c.check) c.check(dir, run);
}

INSTANTIATE_TEST_SUITE_P(Cases, KodarisFaults, testing::ValuesIn(faultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Another user's files: replaced as that user's, and refused to a user who
// may not write them, whatever the directory allows.
TEST(KodarisOtherUsers, OwnerKeptAndOthersRefused) {
    if (const std::optional<std::string> why = kt::otherUserUnavailable()) GTEST_SKIP() << *why;
    const uid_t nobody = *kt::nobody();
    const kt::ProgramsForOtherUser programs({"kodaris"});
    kt::TempDir dir(kt::sharedTemporaryDirectory());
    chmod(dir.path().c_str(), 0777);

    dir.write("theirs.txt", SMALL);
    chown(dir.file("theirs.txt").c_str(), nobody, nobody);
    chmod(dir.file("theirs.txt").c_str(), 0640);
    kt::ProcessOptions asRoot;
    asRoot.workDir = dir.path();
    EXPECT_EQ(kt::runProcess(kt::programPath("kodaris"), {"la", "/DA!", "theirs.txt"}, asRoot).exitCode(), 0);
    EXPECT_EQ(dir.read("theirs.txt"), SMALL_ASCII);
    const struct stat kept = statOf(dir.file("theirs.txt"));
    EXPECT_EQ(kept.st_uid, nobody);
    EXPECT_EQ(kept.st_gid, nobody);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);

    dir.write("roots.txt", SMALL);
    chmod(dir.file("roots.txt").c_str(), 0644);
    kt::ProcessOptions asNobody = asRoot;
    asNobody.user = nobody;
    const kt::ProcessResult refused = kt::runProcess(programs.path("kodaris"), {"la", "/DA!", "roots.txt"}, asNobody);
    EXPECT_EQ(refused.exitCode(), 16) << refused.output;
    EXPECT_EQ(dir.read("roots.txt"), SMALL);
    EXPECT_EQ(statOf(dir.file("roots.txt")).st_uid, 0u);
    EXPECT_EQ(strays(dir.path(), {"roots.txt", "theirs.txt"}), std::vector<std::string>{});
}

// The programs another user runs are the built ones, byte for byte, in a
// folder that user can enter however private the build tree is, with the
// converter beside the installer; and the folder goes with the object.
TEST(KodarisOtherUsers, ProgramsCopiedForThemAreTheBuiltOnes) {
    if (const std::optional<std::string> why = kt::otherUserUnavailable()) GTEST_SKIP() << *why;
    std::string folder;
    {
        const kt::ProgramsForOtherUser programs({"ugradik"});
        folder = programs.directory();
        EXPECT_EQ(statOf(folder).st_mode & 07777, 0755u);
        EXPECT_EQ(kt::TempDir::listOf(folder), (std::vector<std::string>{"kodaris", "ugradik"}));
        for (const char* name : {"kodaris", "ugradik"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(statOf(programs.path(name)).st_mode & 07777, 0755u);
            EXPECT_TRUE(kt::readFile(programs.path(name)) == kt::readFile(kt::programPath(name)));
        }
        kt::ProcessOptions asNobody;
        asNobody.user = *kt::nobody();
        asNobody.workDir = "/";
        const kt::ProcessResult copy = kt::runProcess(programs.path("kodaris"), {"--version"}, asNobody);
        EXPECT_EQ(copy.exitCode(), 0) << copy.output;
        EXPECT_EQ(copy.output, kt::runProcess(kt::programPath("kodaris"), {"--version"}).output);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A signal in the middle of a conversion: the temporary file goes, the input
// stays whole, and the program ends by that very signal.
TEST(KodarisSignals, InterruptedConversionLeavesNothingBehind) {
    const std::string input = repeated(LATIN2_LINE, 4'000'000);  // 16 MB
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(number));
        kt::TempDir dir;
        dir.write("a.txt", input);
        kt::ProcessOptions options;
        options.workDir = dir.path();
        // The progress figures fill a small pipe that nobody reads, and the
        // program stops in a write with its temporary file open.
        options.pipeCapacity = 4096;
        kt::Process process(kt::programPath("kodaris"), {"la", "/DA!", "a.txt"}, options);
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (strays(dir.path(), {"a.txt"}).empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_FALSE(strays(dir.path(), {"a.txt"}).empty()) << "no temporary file appeared";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (number == SIGPIPE)
                process.closeOutput();
            else
                process.signal(number);
        }
        const int status = process.wait(30);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), number);
        }
        EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(sameBytes(dir.read("a.txt"), input));
    }
}

// A signal the program was started with ignored (SIGHUP under nohup) stays
// ignored while it converts; the others still end it and leave nothing.
TEST(KodarisSignals, SignalIgnoredAtStartStaysIgnored) {
    const std::string input = repeated(LATIN2_LINE, 4'000'000);  // 16 MB
    kt::TempDir dir;
    dir.write("a.txt", input);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.pipeCapacity = 4096;
    kt::Process process("/bin/sh", {"-c", "trap '' HUP; exec \"$0\" la /DA! a.txt", kt::programPath("kodaris")},
                        options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (strays(dir.path(), {"a.txt"}).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(strays(dir.path(), {"a.txt"}).empty()) << "no temporary file appeared";
    process.signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(strays(dir.path(), {"a.txt"}).empty()) << "the ignored signal ended the run";
    process.signal(SIGTERM);
    const int status = process.wait(30);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(sameBytes(dir.read("a.txt"), input));
}

// Screen text going into a file may wait for a while during a run; a signal
// that ends the run still leaves in the file what was said before it.
TEST(KodarisSignals, ScreenTextIntoAFileOutlivesTheSignal) {
    const std::string input = repeated(LATIN2_LINE, 12'000'000);  // 48 MB
    kt::TempDir dir;
    dir.write("a.txt", input);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.outputFile = dir.file("screen.txt");
    kt::Process process(kt::programPath("kodaris"), {"la", "/DA!", "a.txt"}, options);
    // The temporary file is made before the names are written; once it
    // holds converted text, they have been.
    const auto written = [&dir] {
        std::error_code error;
        for (const std::string& name : strays(dir.path(), {"a.txt", "screen.txt"}))
            if (std::filesystem::file_size(dir.file(name), error) > 0 && !error) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!written() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    process.signal(SIGTERM);
    const int status = process.wait(30);
    if (WIFEXITED(status)) GTEST_SKIP() << "the run ended before the signal came";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(dir.read("screen.txt").find("a.txt => a.txt"), std::string::npos) << dir.read("screen.txt");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.txt", "screen.txt"}));
}

std::string numbered(int index) {
    // A Latin 2 text of its own for every file, some of it in each block.
    return "file " + std::to_string(index) + " " +
           repeated(
               "\x9F"
               "\xE7" +
                   std::to_string(index) + "\r\n",
               3000);
}

// The files of `dir`, name and bytes.
std::map<std::string, std::string> contents(const kt::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

// Runs that share a directory never share a temporary file, so each file
// ends exactly as a run on its own would leave it.
TEST(KodarisParallel, RunsInOneDirectoryLeaveWhatSerialRunsLeave) {
    constexpr int FILES = 200;
    constexpr int RUNS = 8;
    kt::TempDir parallel, serial;
    for (kt::TempDir* dir : {&parallel, &serial}) {
        for (int i = 0; i < FILES; ++i) dir->write("f" + std::to_string(i) + ".txt", numbered(i));
        for (int run = 0; run < RUNS; ++run) {
            std::string list;
            for (int i = run; i < FILES; i += RUNS) list += "f" + std::to_string(i) + ".txt\r\n";
            dir->write("run" + std::to_string(run) + ".lst", list);
        }
    }
    const auto start = [](const kt::TempDir& dir, const std::vector<std::string>& args) {
        kt::ProcessOptions options;
        options.workDir = dir.path();
        return std::make_unique<kt::Process>(kt::programPath("kodaris"), args, options);
    };
    std::vector<std::unique_ptr<kt::Process>> running;
    for (int run = 0; run < RUNS; ++run)
        running.push_back(start(parallel, {"lw", "/DA!", "!run" + std::to_string(run) + ".lst"}));
    for (auto& process : running) EXPECT_EQ(WEXITSTATUS(process->wait()), 0) << process->output();
    for (int run = 0; run < RUNS; ++run)
        EXPECT_EQ(WEXITSTATUS(start(serial, {"lw", "/DA!", "!run" + std::to_string(run) + ".lst"})->wait()), 0);
    EXPECT_TRUE(contents(parallel) == contents(serial));

    // Two wildcard sets in one directory at once.
    kt::TempDir sets, alone;
    for (kt::TempDir* dir : {&sets, &alone})
        for (int i = 0; i < FILES; ++i) {
            dir->write("t" + std::to_string(i) + ".txt", numbered(i));
            dir->write("d" + std::to_string(i) + ".doc", numbered(i));
        }
    auto txt = start(sets, {"lw", "/DA!", "*.txt"});
    auto doc = start(sets, {"li", "/DA!", "*.doc"});
    EXPECT_EQ(WEXITSTATUS(txt->wait()), 0) << txt->output();
    EXPECT_EQ(WEXITSTATUS(doc->wait()), 0) << doc->output();
    EXPECT_EQ(kt::occurrences(txt->output(), " => "), static_cast<std::size_t>(FILES));
    EXPECT_EQ(kt::occurrences(doc->output(), " => "), static_cast<std::size_t>(FILES));
    EXPECT_EQ(WEXITSTATUS(start(alone, {"lw", "/DA!", "*.txt"})->wait()), 0);
    EXPECT_EQ(WEXITSTATUS(start(alone, {"li", "/DA!", "*.doc"})->wait()), 0);
    EXPECT_TRUE(contents(sets) == contents(alone));
}

}  // namespace
