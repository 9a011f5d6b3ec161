// What the converter never does to a file, tried on the real binary with real
// concurrent processes: another program changing, truncating or swapping the
// file during a run, another user's link in a shared directory, a file-size
// limit, a file that tells no length, and a file that would not change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

const std::string CHANGED_TEXT = "je promijenjena tijekom konverzije i nije zamijenjena! ***\n";
const std::string READ_ERROR_TEXT = "*** Greska pri citanju datoteke!!! ***";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// A time well before any run, so that any later write shows in the file's
// time of change, however coarse the file system's clock.
void ageFile(const std::string& path) {
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The program with its keys on a pipe the test writes when it wants to, and
// its screen on a pipe of one page that the test reads when it wants to: a
// run stops in its next write once the page is full, so the test acts while
// the run is surely inside its conversion.
class LiveRun {
public:
    LiveRun(const std::vector<std::string>& args, const std::string& workDir) {
        int keys[2], screen[2];
        if (pipe(keys) != 0 || pipe(screen) != 0) throw std::runtime_error("pipe failed");
        fcntl(screen[1], F_SETPIPE_SZ, 4096);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(keys[0], 0);
            dup2(screen[1], 1);
            dup2(screen[1], 2);
            for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
            kt::execInChild(kt::programPath("kodaris"), args, workDir, {});
        }
        close(keys[0]);
        close(screen[1]);
        keys_ = keys[1];
        screen_ = screen[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~LiveRun() {
        if (keys_ >= 0) close(keys_);
        if (screen_ >= 0) close(screen_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // Reads the screen until `text` has appeared; false when the run ends
    // or a minute passes first.
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (screenText.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(1000)) return false;
        }
        return true;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Ends the keys, reads the screen to its end; the exit code.
    int finish() {
        close(keys_);
        keys_ = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline && readSome(1000)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string screenText;

private:
    // False at the end of the screen.
    bool readSome(int milliseconds) {
        pollfd request{screen_, POLLIN, 0};
        if (poll(&request, 1, milliseconds) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(screen_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screenText.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int keys_ = -1;
    int screen_ = -1;
    bool waited_ = false;
};

// Latin 2 text, then zeros to 32 MB without taking the disk's room: long
// enough that the run's progress fills the screen pipe many times over.
const std::string LATIN2_START = repeated(
    "\x9F"
    "a\r\n",
    1000);
constexpr off_t LONG_FILE = 32 << 20;

void writeLongFile(const std::string& path) {
    kt::writeFile(path, LATIN2_START);
    ASSERT_EQ(truncate(path.c_str(), LONG_FILE), 0);
    ageFile(path);
}

struct InterferenceCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string shown;                                // the file the message names
    std::function<void(const kt::TempDir&)> prepare;  // before the run
    std::function<void(const kt::TempDir&)> act;      // by another program, during the pass
    std::function<void(const kt::TempDir&)> check;    // what that program made must stay
};

const std::vector<InterferenceCase>& interferenceCases() {
    static const std::vector<InterferenceCase> cases = {
        {"replaced_by_mv",
         {"la", "/DA!", "a.txt"},
         "a.txt",
         [](const kt::TempDir& dir) { writeLongFile(dir.file("a.txt")); },
         [](const kt::TempDir& dir) {
             dir.write("new.txt", "their new text\n");
             ASSERT_EQ(rename(dir.file("new.txt").c_str(), dir.file("a.txt").c_str()), 0);
         },
         [](const kt::TempDir& dir) { EXPECT_EQ(dir.read("a.txt"), "their new text\n"); }},
        {"truncated",
         {"la", "/DA!", "a.txt"},
         "a.txt",
         [](const kt::TempDir& dir) { writeLongFile(dir.file("a.txt")); },
         [](const kt::TempDir& dir) {
             ASSERT_EQ(truncate(dir.file("a.txt").c_str(), static_cast<off_t>(LATIN2_START.size())), 0);
         },
         [](const kt::TempDir& dir) { EXPECT_TRUE(dir.read("a.txt") == LATIN2_START); }},
        {"edited",
         {"la", "/DA!", "a.txt"},
         "a.txt",
         [](const kt::TempDir& dir) { writeLongFile(dir.file("a.txt")); },
         [](const kt::TempDir& dir) {
             const int fd = open(dir.file("a.txt").c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "EDIT", 4, 0), 4);
             close(fd);
         },
         [](const kt::TempDir& dir) {
             const std::string text = dir.read("a.txt");
             EXPECT_EQ(text.size(), static_cast<std::size_t>(LONG_FILE));
             EXPECT_EQ(text.substr(0, 8),
                       "EDIT\x9F"
                       "a\r\n");
         }},
        {"two_names_input_truncated",
         {"la", "/DA!", "a.txt", "out.txt"},
         "a.txt",
         [](const kt::TempDir& dir) { writeLongFile(dir.file("a.txt")); },
         [](const kt::TempDir& dir) {
             ASSERT_EQ(truncate(dir.file("a.txt").c_str(), static_cast<off_t>(LATIN2_START.size())), 0);
         },
         [](const kt::TempDir& dir) { EXPECT_FALSE(dir.exists("out.txt")); }},
        {"two_names_output_replaced_by_mv",
         {"la", "/DA!", "a.txt", "out.txt"},
         "out.txt",
         [](const kt::TempDir& dir) {
             writeLongFile(dir.file("a.txt"));
             dir.write("out.txt", "old output\n");
         },
         [](const kt::TempDir& dir) {
             dir.write("theirs.txt", "their output\n");
             ASSERT_EQ(rename(dir.file("theirs.txt").c_str(), dir.file("out.txt").c_str()), 0);
         },
         [](const kt::TempDir& dir) { EXPECT_EQ(dir.read("out.txt"), "their output\n"); }},
        {"two_names_output_edited",
         {"la", "/DA!", "a.txt", "out.txt"},
         "out.txt",
         [](const kt::TempDir& dir) {
             writeLongFile(dir.file("a.txt"));
             dir.write("out.txt", "old output\n");
             ageFile(dir.file("out.txt"));
         },
         [](const kt::TempDir& dir) {
             const int fd = open(dir.file("out.txt").c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, "more\n", 5), 5);
             close(fd);
         },
         [](const kt::TempDir& dir) { EXPECT_EQ(dir.read("out.txt"), "old output\nmore\n"); }},
        {"two_names_output_made_meanwhile",
         {"la", "/DA!", "a.txt", "out.txt"},
         "out.txt",
         [](const kt::TempDir& dir) { writeLongFile(dir.file("a.txt")); },
         [](const kt::TempDir& dir) { dir.write("out.txt", "made meanwhile\n"); },
         [](const kt::TempDir& dir) { EXPECT_EQ(dir.read("out.txt"), "made meanwhile\n"); }},
    };
    return cases;
}

class ChangedDuringTheRun : public testing::TestWithParam<InterferenceCase> {};

TEST_P(ChangedDuringTheRun, IsLeftAsTheOtherProgramMadeIt) {
    const InterferenceCase& c = GetParam();
    kt::TempDir dir;
    c.prepare(dir);
    const std::vector<std::string> before = dir.list();
    LiveRun run(c.arguments, dir.path());
    // The conversion report is the last line before the pass.
    ASSERT_TRUE(run.waitFor("Konverzija iz")) << run.screenText;
    c.act(dir);
    EXPECT_EQ(run.finish(), 13) << run.screenText.substr(0, 400);
    EXPECT_NE(run.screenText.find("*** Datoteka " + c.shown + " " + CHANGED_TEXT + "\n" + READ_ERROR_TEXT),
              std::string::npos)
        << run.screenText.substr(run.screenText.size() - std::min<std::size_t>(run.screenText.size(), 300));
    c.check(dir);
    // No temporary file stays behind.
    std::vector<std::string> expected = before;
    if (dir.exists("out.txt") && std::find(expected.begin(), expected.end(), "out.txt") == expected.end())
        expected.push_back("out.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.list(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringTheRun, testing::ValuesIn(interferenceCases()),
                         [](const testing::TestParamInfo<InterferenceCase>& info) { return info.param.name; });

// While the run waits at the overwrite question, the file is swapped for a
// link to a private file of root's elsewhere: the answer must not send the
// text through the link.
TEST(FileSafety, LinkSwappedInAtTheQuestionIsNotWrittenThrough) {
    kt::TempDir dir;
    kt::TempDir elsewhere;
    const std::string secret = elsewhere.file("secret.txt");
    kt::writeFile(secret, "root's own\n");
    chmod(secret.c_str(), 0600);
    dir.write("a.txt", LATIN2_START);

    LiveRun run({"la", "a.txt"}, dir.path());
    ASSERT_TRUE(run.waitFor("prepisati? ")) << run.screenText;
    ASSERT_EQ(unlink(dir.file("a.txt").c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), dir.file("a.txt").c_str()), 0);
    run.type("d");
    EXPECT_EQ(run.finish(), 13) << run.screenText;
    EXPECT_NE(run.screenText.find("*** Datoteka a.txt " + CHANGED_TEXT), std::string::npos) << run.screenText;
    EXPECT_EQ(kt::readFile(secret), "root's own\n");
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("a.txt")).st_mode));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(elsewhere.list(), std::vector<std::string>{"secret.txt"});
}

// Another program adds to the file while the question waits: the answer
// converts nothing, and the addition stays.
TEST(FileSafety, FileEditedAtTheQuestionKeepsTheEdit) {
    kt::TempDir dir;
    dir.write("a.txt", LATIN2_START);
    ageFile(dir.file("a.txt"));
    LiveRun run({"la", "a.txt"}, dir.path());
    ASSERT_TRUE(run.waitFor("prepisati? ")) << run.screenText;
    const int fd = open(dir.file("a.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(fd, "added\r\n", 7), 7);
    close(fd);
    run.type("d");
    EXPECT_EQ(run.finish(), 13) << run.screenText;
    EXPECT_NE(run.screenText.find("*** Datoteka a.txt " + CHANGED_TEXT), std::string::npos) << run.screenText;
    EXPECT_TRUE(dir.read("a.txt") == LATIN2_START + "added\r\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
}

// In a directory that is sticky and anyone may write, another user's link is
// never followed, neither to read nor to write; this user's own link is.
TEST(FileSafety, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
    const std::optional<uid_t> nobody = kt::nobody();
    if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    kt::TempDir shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    kt::TempDir elsewhere;
    const std::string secret = elsewhere.file("secret.txt");
    kt::writeFile(secret,
                  "\x9F"
                  "root's own\n");
    chmod(secret.c_str(), 0600);
    shared.write("a.txt", LATIN2_START);
    for (const char* link : {"theirs.txt", "mine.txt"}) {
        ASSERT_EQ(symlink(secret.c_str(), shared.file(link).c_str()), 0);
    }
    ASSERT_EQ(lchown(shared.file("theirs.txt").c_str(), *nobody, *nobody), 0);
    // Their link to a directory, and this user's link to their link.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), shared.file("their-dir").c_str()), 0);
    ASSERT_EQ(lchown(shared.file("their-dir").c_str(), *nobody, *nobody), 0);
    ASSERT_EQ(symlink(shared.file("theirs.txt").c_str(), shared.file("via.txt").c_str()), 0);

    struct Row {
        std::vector<std::string> arguments;
        int exitCode;
        std::string shown;
    };
    const std::vector<Row> rows = {
        {{"la", "/DA!", "theirs.txt"}, 16, "*** Nije moguce otvoriti datoteku theirs.txt! ***"},
        {{"la", "/DA!", "theirs.txt", "out.txt"}, 16, "*** Nije moguce otvoriti datoteku theirs.txt! ***"},
        {{"la", "/DA!", "a.txt", "theirs.txt"}, 16, "*** Nije moguce otvoriti datoteku theirs.txt! ***"},
        {{"la", "/DA!", "their-dir/secret.txt"}, 16, "*** Nije moguce otvoriti datoteku their-dir/secret.txt! ***"},
        {{"la", "/DA!", "via.txt"}, 16, "*** Nije moguce otvoriti datoteku via.txt! ***"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        kt::ProcessOptions options;
        options.workDir = shared.path();
        const kt::ProcessResult result = kt::runProcess(kt::programPath("kodaris"), row.arguments, options);
        EXPECT_EQ(result.exitCode(), row.exitCode) << result.output;
        EXPECT_NE(result.output.find(row.shown), std::string::npos) << result.output;
        EXPECT_EQ(kt::readFile(secret),
                  "\x9F"
                  "root's own\n");
        EXPECT_EQ(shared.list(), (std::vector<std::string>{"a.txt", "mine.txt", "their-dir", "theirs.txt", "via.txt"}));
    }

    // The user's own link leads to the file, which is converted.
    kt::ProcessOptions options;
    options.workDir = shared.path();
    const kt::ProcessResult own = kt::runProcess(kt::programPath("kodaris"), {"la", "/DA!", "mine.txt"}, options);
    EXPECT_EQ(own.exitCode(), 0) << own.output;
    EXPECT_EQ(kt::readFile(secret), "croot's own\n");
    EXPECT_TRUE(S_ISLNK(statOf(shared.file("mine.txt")).st_mode));
}

// A write past the file-size limit is a write error: no signal ends the run,
// the file to be replaced stays whole and no temporary file remains.
TEST(FileSafety, FileSizeLimitIsAWriteError) {
    kt::TempDir dir;
    const std::string text = repeated(
        "\x9F"
        "a\r\n",
        250000);
    dir.write("a.txt", text);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.fileSizeLimit = 100 << 10;
    const kt::ProcessResult result = kt::runProcess(kt::programPath("kodaris"), {"la", "/DA!", "a.txt"}, options);
    EXPECT_EQ(result.signal(), 0);
    EXPECT_EQ(result.exitCode(), 14) << result.output;
    EXPECT_NE(result.output.find("*** Greska pri zapisivanju datoteke! (disk pun?) ***"), std::string::npos);
    EXPECT_TRUE(dir.read("a.txt") == text);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});

    // A file decided by its last byte, whose start detection writes as it
    // reads: the same failure at the same block as with the source given.
    const std::string late = repeated("Redak bez slova.\r\n", 20000) + "\x9F";
    dir.write("late.txt", late);
    std::string shown[2];
    for (int detected = 0; detected < 2; ++detected) {
        const kt::ProcessResult run = kt::runProcess(kt::programPath("kodaris"),
                                                     {detected ? "a" : "la", "/DA!", "late.txt", "late.out"}, options);
        EXPECT_EQ(run.signal(), 0);
        EXPECT_EQ(run.exitCode(), 14) << run.output;
        const std::size_t report = run.output.find("Konverzija iz");
        ASSERT_NE(report, std::string::npos) << run.output;
        shown[detected] = run.output.substr(report);
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_TRUE(dir.read("late.txt") == late);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.txt", "late.txt"}));
}

// /proc files tell a length of 0 and hold text all the same.
TEST(FileSafety, FileThatTellsNoLengthIsReadToItsEnd) {
    const std::string source = "/proc/version";
    struct stat st {};
    if (stat(source.c_str(), &st) != 0 || st.st_size != 0) GTEST_SKIP() << "no /proc/version of length 0";
    const std::string expected = kt::readFile(source);
    ASSERT_FALSE(expected.empty());
    kt::TempDir dir;
    kt::ProcessOptions options;
    options.workDir = dir.path();
    const kt::ProcessResult result = kt::runProcess(kt::programPath("kodaris"), {"la", source, "out.txt"}, options);
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    EXPECT_EQ(dir.read("out.txt"), expected);
}

// The new text is on disk before it takes a file's place, and the rename
// after it; a new name, which replaces nothing, is left to the system's own
// writing, as a plain copy is.
TEST(FileSafety, ReplacementIsSyncedBeforeTheRenameOverAFile) {
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        bool outputExists;
        bool synced;
    };
    const std::vector<Row> rows = {
        {"in_place", {"la", "/DA!", "a.txt"}, false, true},
        {"over_an_existing_output", {"la", "/DA!", "a.txt", "b.txt"}, true, true},
        {"into_a_new_name", {"la", "/DA!", "a.txt", "b.txt"}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kt::TempDir dir;
        dir.write("a.txt", LATIN2_START);
        if (row.outputExists) dir.write("b.txt", "old text\r\n");
        const std::string target = row.arguments.size() == 4 ? "b.txt" : "a.txt";
        kt::ProcessOptions options;
        options.workDir = dir.path();
        // The leak checker of a sanitized build cannot run under a tracer.
        options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        const std::string log = dir.file("trace.log");
        std::vector<std::string> arguments = {
            "-f", "-o", log, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", kt::programPath("kodaris")};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const kt::ProcessResult traced = kt::runProcess(*strace, arguments, options);
        if (traced.exitCode() != 0 && !dir.exists("trace.log")) GTEST_SKIP() << "strace cannot trace here";
        EXPECT_EQ(traced.exitCode(), 0) << traced.output;
        EXPECT_EQ(dir.read(target), repeated("ca\r\n", 1000));
        const std::string calls = kt::readFile(log);
        const std::size_t rename = calls.find("\"" + target + "\"");
        ASSERT_NE(rename, std::string::npos) << calls;
        if (row.synced) {
            EXPECT_NE(calls.rfind("fsync(", rename), std::string::npos) << calls;
            EXPECT_NE(calls.find("fsync(", rename), std::string::npos) << calls;
        } else {
            EXPECT_EQ(calls.find("fsync("), std::string::npos) << calls;
        }
    }
}

// What a traced run did to the disk, in order: "data" for a new text synced,
// "rename D/NAME" for one put in place in directory D, "sync D" for the
// directory's entries synced.
std::vector<std::string> diskSteps(const std::string& trace, const std::string& root) {
    std::vector<std::string> steps;
    const auto inRoot = [&](std::string_view path) {
        if (!path.starts_with(root + "/")) return std::string();
        return std::string(path.substr(root.size() + 1));
    };
    std::size_t begin = 0;
    while (begin < trace.size()) {
        std::size_t end = trace.find('\n', begin);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t open = line.find('<'), close = line.find('>');
        if (open == std::string::npos || close < open || line.find(" = 0") == std::string::npos) continue;
        const std::string path = inRoot(std::string_view(line).substr(open + 1, close - open - 1));
        if (path.empty()) continue;
        if (line.find("fsync(") != std::string::npos) {
            steps.push_back(path.find("/.kodaris-") != std::string::npos ? "data" : "sync " + path);
        } else if (line.find("renameat") != std::string::npos) {
            const std::size_t quote = line.rfind('"', line.rfind('"') - 1);
            steps.push_back("rename " + path + "/" + line.substr(quote + 1, line.rfind('"') - quote - 1));
        }
    }
    return steps;
}

// Renames into one directory go on disk together: each new text is synced
// before its rename, and its directory once after the last rename into it,
// before the run works in another one and before the run ends, also when
// an error or ESC ends it early.
TEST(FileSafety, EachDirectoryIsSyncedOnceAfterItsRenames) {
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    const std::string small = "\x9F\r\n";
    struct Row {
        const char* name;
        std::vector<std::string> list;  // "" in a file's place: one too long for the size limit
        std::vector<std::string> options;
        std::string keys;
        std::optional<rlim_t> fileSizeLimit;
        int exitCode;
        std::vector<std::string> steps;
    };
    const std::vector<Row> rows = {
        {"a_list_over_two_directories",
         {"a/1.txt", "a/2.txt", "b/3.txt", "a/4.txt"},
         {"--batch", "/DA!"},
         "",
         std::nullopt,
         0,
         // Both directories stay held: each is synced once, at the end, the one
         // used least recently first.
         {"data", "rename a/1.txt", "data", "rename a/2.txt", "data", "rename b/3.txt", "data", "rename a/4.txt",
          "sync b", "sync a"}},
        {"a_write_error_ends_the_run",
         {"a/1.txt", "a/2.txt", "", "a/4.txt"},
         {"--batch", "/DA!"},
         "",
         64 * 1024,
         14,
         {"data", "rename a/1.txt", "data", "rename a/2.txt", "sync a"}},
        // A key that is not ESC is read away in the first file, ESC in the second.
        {"esc_ends_the_run",
         {"a/1.txt", "a/2.txt", "a/4.txt"},
         {"/DA!"},
         "x\x1b",
         std::nullopt,
         1,
         {"data", "rename a/1.txt", "sync a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kt::TempDir dir;
        ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("b").c_str(), 0755), 0);
        std::string list;
        for (const std::string& name : row.list) {
            const std::string file = name.empty() ? "a/3.txt" : name;
            dir.write(file, name.empty() ? repeated(small, 100000) : small);
            list += file + "\r\n";
        }
        dir.write("list.txt", list);
        kt::ProcessOptions options;
        options.workDir = dir.path();
        options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        options.input = row.keys;
        options.fileSizeLimit = row.fileSizeLimit;
        options.ignoreFileSizeSignal = row.fileSizeLimit.has_value();
        const std::string log = dir.file("trace.log");
        std::vector<std::string> args = {
            "-f", "-y", "-o", log, "-e", "trace=fsync,fdatasync,renameat,renameat2", kt::programPath("kodaris"), "lw"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("!list.txt");
        const kt::ProcessResult traced = kt::runProcess(*strace, args, options);
        if (!dir.exists("trace.log")) GTEST_SKIP() << "strace cannot trace here";
        EXPECT_EQ(traced.exitCode(), row.exitCode) << traced.output;
        EXPECT_EQ(diskSteps(kt::readFile(log), dir.path()), row.steps) << kt::readFile(log);
    }
}

// A list over more directories than are held at once: the one used least
// recently is synced when another is needed, so still every directory is
// synced once, after the rename into it, and none is left unsynced.
TEST(FileSafety, DirectoriesBeyondThoseHeldAreSyncedAsTheyAreLetGo) {
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    constexpr int FOLDERS = 130;
    kt::TempDir dir;
    std::string list;
    std::vector<std::string> steps;
    const auto folder = [](int i) { return "d" + std::to_string(1000 + i); };
    for (int i = 0; i < FOLDERS; ++i) {
        ASSERT_EQ(mkdir(dir.file(folder(i)).c_str(), 0755), 0);
        dir.write(folder(i) + "/f.txt", "\x9F\r\n");
        list += folder(i) + "/f.txt\r\n";
        // Two past the 128 held, the oldest two are let go before their files' new texts.
        if (i >= 128) steps.push_back("sync " + folder(i - 128));
        steps.push_back("data");
        steps.push_back("rename " + folder(i) + "/f.txt");
    }
    for (int i = 2; i < FOLDERS; ++i) steps.push_back("sync " + folder(i));
    dir.write("list.txt", list);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    const std::string log = dir.file("trace.log");
    const kt::ProcessResult traced = kt::runProcess(*strace,
                                                    {"-f", "-y", "-o", log, "-e", "trace=fsync,renameat",
                                                     kt::programPath("kodaris"), "lw", "--batch", "/DA!", "!list.txt"},
                                                    options);
    if (!dir.exists("trace.log")) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(traced.exitCode(), 0) << traced.output;
    EXPECT_EQ(diskSteps(kt::readFile(log), dir.path()), steps);
}

// Worker threads make the new files of a list over several directories side
// by side: still each is on disk before its rename, and each directory is
// synced after the last rename into it.
TEST(FileSafety, WorkerThreadsLeaveNothingRenamedUnsynced) {
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    kt::TempDir dir;
    std::string list;
    for (const char* folder : {"a", "b", "c"}) ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    for (int i = 0; i < 30; ++i) {
        const std::string name = std::string(1, "aabc"[i % 4]) + "/" + std::to_string(i) + ".txt";
        dir.write(name, "\x9F\r\n");
        list += name + "\r\n";
    }
    dir.write("list.txt", list);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    const std::string log = dir.file("trace.log");
    const kt::ProcessResult traced =
        kt::runProcess(*strace,
                       {"-f", "-y", "-o", log, "-e", "trace=fsync,renameat", kt::programPath("kodaris"), "lw", "--jobs",
                        "4", "--batch", "/DA!", "!list.txt"},
                       options);
    if (!dir.exists("trace.log")) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(traced.exitCode(), 0) << traced.output;
    const std::string trace = kt::readFile(log);
    std::set<std::string> synced;                // new files on disk
    std::map<std::string, bool> renamedInto;     // directory: renamed into since its last sync
    std::map<std::string, std::string> syncing;  // thread: what its unfinished fsync syncs
    std::size_t renames = 0;
    const auto markSynced = [&](const std::string& path) {
        if (path.find("/.kodaris-") != std::string::npos)
            synced.insert(path.substr(path.rfind('/') + 1));
        else
            renamedInto[path] = false;
    };
    for (std::size_t begin = 0, end; begin < trace.size(); begin = end + 1) {
        end = trace.find('\n', begin);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(begin, end - begin);
        const std::string thread = line.substr(0, line.find(' '));
        // Threads at once: a call's end may come on a line of its own.
        if (line.find("<... fsync resumed>") != std::string::npos) {
            if (line.find(" = 0") != std::string::npos && syncing.contains(thread)) markSynced(syncing[thread]);
            continue;
        }
        const std::size_t open = line.find('<'), close = line.find('>');
        if (open == std::string::npos || close < open) continue;
        const std::string path = line.substr(open + 1, close - open - 1);
        const bool unfinished = line.find("<unfinished ...>") != std::string::npos;
        if (!unfinished && line.find(" = 0") == std::string::npos) continue;
        if (line.find("fsync(") != std::string::npos) {
            if (unfinished)
                syncing[thread] = path;
            else
                markSynced(path);
        } else if (line.find("renameat(") != std::string::npos) {
            const std::size_t quote = line.find('"');
            const std::string temporary = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
            EXPECT_TRUE(synced.contains(temporary)) << line;
            renamedInto[path] = true;
            ++renames;
        }
    }
    EXPECT_EQ(renames, 30u) << trace;
    for (const auto& [folder, owed] : renamedInto) EXPECT_FALSE(owed) << folder << "\n" << trace;
}

// A signal that ends a run over a set still puts on disk what it renamed:
// the run is held in a write of its screen text (a full pipe) after some
// files, and ended there.
TEST(FileSafety, SignalledRunSyncsWhatItRenamed) {
    const std::optional<std::string> strace = kt::findOnPath("strace");
    if (!strace) GTEST_SKIP() << "strace is not installed";
    kt::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
    std::string list;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "a/" + std::to_string(1000 + i) + ".txt";
        dir.write(name, "\x9F\r\n");
        list += name + "\r\n";
    }
    dir.write("list.txt", list);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    options.pipeCapacity = 4096;
    const std::string log = dir.file("trace.log");
    kt::Process run(*strace,
                    {"-f", "-y", "-o", log, "-e", "trace=fsync,renameat", kt::programPath("kodaris"), "lw", "--batch",
                     "/DA!", "!list.txt"},
                    options);
    // Once a file is renamed, the run is ended wherever it is.
    for (int tries = 0; !dir.exists("trace.log") || kt::readFile(log).find("renameat(") == std::string::npos; ++tries) {
        if (tries > 6000) GTEST_SKIP() << "strace cannot trace here";
        usleep(10000);
    }
    const std::string children =
        kt::readFile("/proc/" + std::to_string(run.pid()) + "/task/" + std::to_string(run.pid()) + "/children");
    const pid_t kodaris = static_cast<pid_t>(std::atoi(children.c_str()));
    if (kodaris <= 0) GTEST_SKIP() << "the traced program cannot be found";
    ASSERT_EQ(kill(kodaris, SIGTERM), 0);
    run.wait();
    const std::string trace = kt::readFile(log);
    ASSERT_NE(trace.find("killed by SIGTERM"), std::string::npos) << trace;
    const std::vector<std::string> steps = diskSteps(trace, dir.path());
    const auto lastRename =
        std::find_if(steps.rbegin(), steps.rend(), [](const std::string& step) { return step.starts_with("rename "); });
    ASSERT_NE(lastRename, steps.rend()) << trace;
    EXPECT_NE(std::find(steps.rbegin(), lastRename, "sync a"), lastRename) << trace;
    // No file is left half made, and each is the old text or the new one.
    for (const std::string& name : kt::TempDir::listOf(dir.file("a"))) {
        EXPECT_FALSE(name.starts_with(".kodaris-")) << name;
        const std::string text = dir.read("a/" + name);
        EXPECT_TRUE(text == "\x9F\r\n" || text == "\xE8\r\n") << name;
    }
}

// A conversion whose output is its input, byte for byte, leaves a file
// converted in place as it was: same inode, same bytes, same times.
TEST(FileSafety, UnchangedFilesKeepTheirInodeAndTimes) {
    // A UTF-8 sequence across the end of the first block, too.
    const std::string utf8 = "caf\xC3\xA9 \xC4\x8D\xC4\x87\xC5\xBE\n";
    const std::string straddling = "a" + repeated("\xC4\x8D", 10000) + "\n";
    const std::string latin2 = "\x9F\xE7\x86\xA7 Latin 2\r\n";
    struct Row {
        const char* name;
        std::string matrix;
        std::string text;
        bool untouched;
        int exitCode = 0;
    };
    const std::vector<Row> rows = {
        {"utf8_into_utf8", "uu", utf8, true},
        {"utf8_detected_into_utf8", "u", utf8, true},
        {"utf8_sequence_across_blocks", "uu", straddling, true},
        {"latin2_into_latin2", "ll", latin2, true},
        {"ascii_into_ascii_by_latin2", "la", "plain text\r\n", true},
        {"empty_file", "la", "", true},
        {"a_letter_changes", "la", latin2, false},
        // As long as the sequence a replacement stands for: still no copy.
        {"utf8_cut_off_at_the_end", "uu", "abc\xF0\x9F\x98", false, 17},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kt::TempDir dir;
        dir.write("a.txt", row.text);
        ageFile(dir.file("a.txt"));
        const struct stat before = statOf(dir.file("a.txt"));
        kt::ProcessOptions options;
        options.workDir = dir.path();
        const kt::ProcessResult result =
            kt::runProcess(kt::programPath("kodaris"), {row.matrix, "/DA!", "a.txt"}, options);
        EXPECT_EQ(result.exitCode(), row.exitCode) << result.output;
        const struct stat after = statOf(dir.file("a.txt"));
        EXPECT_EQ(after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec, row.untouched);
        if (row.untouched) {
            EXPECT_EQ(dir.read("a.txt"), row.text);
            EXPECT_NE(result.output.find("\nBroj promjena: 0\n"), std::string::npos) << result.output;
        }
        EXPECT_EQ(dir.list(), std::vector<std::string>{"a.txt"});
    }

    // Into another file the output is written all the same.
    kt::TempDir dir;
    dir.write("a.txt", latin2);
    kt::ProcessOptions options;
    options.workDir = dir.path();
    const kt::ProcessResult result =
        kt::runProcess(kt::programPath("kodaris"), {"ll", "/DA!", "a.txt", "out.txt"}, options);
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    EXPECT_EQ(dir.read("out.txt"), latin2);
}

}  // namespace
