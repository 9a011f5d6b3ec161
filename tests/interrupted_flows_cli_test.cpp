// The real ugradik killed by strace before each rename, open, write, sync,
// close and delete that an install or a removal makes, one point at a time; then the
// next install or removal in that directory runs normally. Whatever point the
// kill came at, the directory must end byte for byte as that next flow leaves
// it when run on the directory as it was before the killed flow, or as it was
// after it. A second pass kills the roll-back itself: the killed flow is
// first cut off just before it removes its journal, so that the next start
// has the whole flow to undo, and that start is killed at each of its points.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "installer/undo_journal.h"
#include "tests/mail_reader_fixtures.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using kt::PrintTo;
using namespace mail_fixtures;

// The calls a flow changes files with, and those around them.
const std::vector<std::string> KILL_POINTS = {"rename", "renameat",  "renameat2", "openat", "write",
                                              "fsync",  "fdatasync", "close",     "unlink", "unlinkat"};
const std::string ROLLED_BACK =
    "*** Prethodna instalacija je prekinuta: direktorij je vracen u prijasnje stanje. ***\n";

std::optional<std::string> findStrace() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/strace";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// One call of a program: the k-th call of this name.
struct Point {
    std::string call;
    int nth;
};

// The calls of KILL_POINTS in the order a traced run made them.
std::vector<Point> pointsIn(const std::string& trace) {
    std::vector<Point> points;
    std::map<std::string, int> seen;
    std::stringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find_first_not_of("0123456789 ");
        const std::size_t open = line.find('(', at);
        if (at == std::string::npos || open == std::string::npos) continue;
        const std::string call = line.substr(at, open - at);
        if (std::find(KILL_POINTS.begin(), KILL_POINTS.end(), call) != KILL_POINTS.end()) {
            points.push_back({call, ++seen[call]});
        }
    }
    return points;
}

std::string describe(const Snapshot& files) {
    std::string text;
    for (const auto& [name, file] : files) text += " " + name + "(" + std::to_string(file.first.size()) + ")";
    return text;
}

// A file is written under a hidden name of its own and renamed into place
// when complete; a kill before the rename leaves that hidden scrap behind,
// which no flow and no directory search ever takes for a mail reader's file.
Snapshot withoutScraps(Snapshot files) {
    std::erase_if(files, [](const auto& file) { return file.first.starts_with(".kodaris-"); });
    return files;
}

Snapshot mailFiles(const std::string& dir) {
    return withoutScraps(snapshot(dir));
}

struct Outcome {
    int exitCode;
    Snapshot files;
    bool operator==(const Outcome&) const = default;
};

// The installer's own directory, and a run of it on a mail directory D:\MAIL.
class Installer {
public:
    explicit Installer(std::string strace) : strace_(std::move(strace)) {
        fs::copy_file(kt::programPath("ugradik"), programs_.file("ugradik"));
        programs_.write("kodaris", "converter");
    }

    // Runs `keys` on the mail directory `root`/MAIL, under strace when
    // `straceArgs` are given.
    kt::RunResult run(const std::string& root, const std::string& keys,
                      const std::vector<std::string>& straceArgs = {}) const {
        kt::RunOptions options;
        options.workDir = "/";
        options.input = keys;
        // A leak check cannot run under a tracer; a killed run has none anyway.
        options.env = {{"KODARIS_DRIVES", "C=" + programs_.path() + ";D=" + root}, {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (straceArgs.empty()) return kt::runProgram(programs_.file("ugradik"), {}, options);
        std::vector<std::string> args = straceArgs;
        args.push_back(programs_.file("ugradik"));
        return kt::runProgram(strace_, args, options);
    }

    Outcome outcome(const std::string& root, const std::string& keys) const {
        const kt::RunResult result = run(root, keys);
        return {result.exitCode, mailFiles(root + "/MAIL")};
    }

private:
    kt::TempDir programs_;
    std::string strace_;
};

// Lays `files` out as the mail directory `root`/MAIL, and nothing else.
void lay(const std::string& root, const Snapshot& files) {
    fs::remove_all(root);
    fs::create_directories(root + "/MAIL");
    for (const auto& [name, file] : files) {
        kt::writeFile(root + "/MAIL/" + name, file.first);
        if (file.second) makeReadOnly(root + "/MAIL/" + name);
    }
}

bool holdsJournal(const Snapshot& files) {
    const auto journal = files.find("UGRADIK.JNL");
    return journal != files.end() && ugradik::decodeJournal(journal->second.first).has_value();
}

// Kills `killedKeys` at `point`, starting from `start`, then runs each
// follow-up normally on a copy of what the kill left. Returns what went wrong.
struct Job {
    const Snapshot* start;
    const std::string* killedKeys;
    Point point;
};

struct FollowUp {
    std::string name;
    std::string keys;
    std::vector<Outcome> allowed;  // on the directory before, and after, the killed flow
};

std::string runJob(const Installer& installer, const std::string& work, const Job& job,
                   const std::vector<FollowUp>& followUps) {
    const std::string where = " killed before " + job.point.call + " #" + std::to_string(job.point.nth);
    const std::string killed = work + "/killed";
    lay(killed, *job.start);
    const kt::RunResult result =
        installer.run(killed, *job.killedKeys,
                      {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + job.point.call, "-e",
                       "inject=" + job.point.call + ":signal=KILL:when=" + std::to_string(job.point.nth)});
    if (result.exitCode != -1 || result.timedOut) return where + ": not killed there\n" + result.output + "\n";
    const Snapshot left = mailFiles(killed + "/MAIL");

    std::string failures;
    for (const FollowUp& next : followUps) {
        const std::string root = work + "/next";
        lay(root, left);
        const kt::RunResult run = installer.run(root, next.keys);
        const Outcome outcome{run.exitCode, mailFiles(root + "/MAIL")};
        if (std::find(next.allowed.begin(), next.allowed.end(), outcome) == next.allowed.end()) {
            failures += where + ", then " + next.name + ": exit " + std::to_string(outcome.exitCode) + "," +
                        describe(outcome.files) + "; left by the kill:" + describe(left) + "\n";
        }
        const bool told = run.output.find(ROLLED_BACK) != std::string::npos;
        if (told != holdsJournal(left)) failures += where + ", then " + next.name + ": roll-back message wrong\n";
    }
    return failures;
}

// Runs the jobs in worker processes, as many as the machine has cores for.
std::string runJobs(const Installer& installer, const std::string& scratch, const std::vector<Job>& jobs,
                    const std::vector<FollowUp>& followUps) {
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<pid_t> pids;
    for (unsigned w = 0; w < workers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::string failures;
            const std::string work = scratch + "/worker" + std::to_string(w);
            for (std::size_t i = w; i < jobs.size(); i += workers)
                failures += runJob(installer, work, jobs[i], followUps);
            std::ofstream(work + ".txt") << failures;
            _exit(0);
        }
        pids.push_back(pid);
    }
    std::string failures;
    for (unsigned w = 0; w < workers; ++w) {
        int status = 0;
        waitpid(pids[w], &status, 0);
        const std::string report = scratch + "/worker" + std::to_string(w) + ".txt";
        if (!WIFEXITED(status) || !fs::exists(report)) failures += "worker " + std::to_string(w) + " died\n";
        if (fs::exists(report)) failures += kt::readFile(report);
    }
    // The first few are enough to see what went wrong.
    std::size_t cut = 0;
    for (int line = 0; line < 12 && cut != std::string::npos; ++line) cut = failures.find('\n', cut + 1);
    if (cut != std::string::npos) failures.resize(cut + 1);
    return failures;
}

struct FlowCase {
    const char* name;
    std::map<std::string, std::string> userFiles;  // the mail reader's directory before any install
    std::string install;
    std::string removal;
    bool removalKilled;  // the removal of an install is killed, else the install
};

std::string keysFor(char item, bool asksStandard) {
    std::string keys(1, item);
    if (asksStandard) keys += '2';
    return keys + CTRL_HOME + "D:\\MAIL" + ENTER + " 5";
}

const std::string COMP = "@echo off\r\nmy own packer %1 %2 %3\r\n";
const std::string DECOMP = "@echo off\r\nmy own unpacker %1 %2 %3";
const std::string SLMR_INSTALL = keysFor('1', true), SLMR_REMOVAL = keysFor('2', false);
const std::string BW_INSTALL = keysFor('3', true), BW_REMOVAL = keysFor('4', false);

const FlowCase FLOW_CASES[] = {
    {"SlmrInstall",
     {{"CONFIG.MR", CONFIG_MR}, {"COMP.BAT", COMP}, {"DECOMP.BAT", DECOMP}},
     SLMR_INSTALL,
     SLMR_REMOVAL,
     false},
    {"SlmrRemoval",
     {{"CONFIG.MR", CONFIG_MR}, {"COMP.BAT", COMP}, {"DECOMP.BAT", DECOMP}},
     SLMR_INSTALL,
     SLMR_REMOVAL,
     true},
    // COMP.OLD taken: the install overwrites COMP.BAT in place.
    {"OlxInstallOverAnOlderBackup",
     {{"CONFIG.OLX", CONFIG_OLX}, {"COMP.BAT", COMP}, {"COMP.OLD", "older\r\n"}, {"DECOMP.BAT", DECOMP}},
     SLMR_INSTALL,
     SLMR_REMOVAL,
     false},
    {"BlueWaveInstall",
     {{"BWAVEDOS.CFG", blueWaveConfig(BW_DOS, 2420)}, {"COMP.BAT", COMP}, {"DECOMP.BAT", DECOMP}},
     BW_INSTALL,
     BW_REMOVAL,
     false},
    {"BlueWaveRemoval",
     {{"BWAVE200.CFG", blueWaveConfig(BW_200, 3000)}, {"COMP.BAT", COMP}, {"DECOMP.BAT", DECOMP}},
     BW_INSTALL,
     BW_REMOVAL,
     true},
};

class InterruptedFlowTest : public testing::TestWithParam<FlowCase> {};

TEST_P(InterruptedFlowTest, KilledAtEveryPointLosesNoFile) {
    const std::optional<std::string> strace = findStrace();
    if (!strace) {
        GTEST_SKIP() << "strace is not installed: the kill points cannot be reached";
    }
    const FlowCase& c = GetParam();
    const Installer installer(*strace);
    kt::TempDir scratch;
    const std::string root = scratch.file("setup");

    Snapshot user;
    for (const auto& [name, bytes] : c.userFiles) user[name] = {bytes, false};
    lay(root, user);
    if (c.removalKilled) {
        ASSERT_EQ(installer.run(root, c.install).exitCode, 0);
    }
    const Snapshot before = mailFiles(root + "/MAIL");
    const std::string& killedKeys = c.removalKilled ? c.removal : c.install;
    const Outcome done = installer.outcome(root, killedKeys);
    ASSERT_EQ(done.exitCode, 0);
    const Snapshot after = done.files;
    ASSERT_NE(before, after);

    // What each next flow leaves, on the directory before and after the
    // killed one.
    std::vector<FollowUp> followUps = {{"install", c.install, {}}, {"removal", c.removal, {}}};
    for (FollowUp& next : followUps) {
        for (const Snapshot* start : {&before, &after}) {
            lay(root, *start);
            next.allowed.push_back(installer.outcome(root, next.keys));
        }
    }

    // Every point of the killed flow, counted on one traced run.
    lay(root, before);
    const std::string trace = scratch.file("trace");
    const kt::RunResult traced = installer.run(root, killedKeys, {"-f", "-qq", "-o", trace, "-e", "trace=all"});
    if (traced.exitCode != 0 && traced.output.find("ptrace") != std::string::npos) {
        GTEST_SKIP() << "strace cannot trace here: " << traced.output;
    }
    ASSERT_EQ(traced.exitCode, 0) << traced.output;
    ASSERT_EQ(mailFiles(root + "/MAIL"), after);
    const std::vector<Point> points = pointsIn(kt::readFile(trace));
    ASSERT_GT(points.size(), 20u);

    std::vector<Job> jobs;
    for (const Point& point : points) jobs.push_back({&before, &killedKeys, point});
    EXPECT_EQ(runJobs(installer, scratch.path(), jobs, followUps), "");

    // The whole flow to roll back: cut off just before its journal goes,
    // which is its last delete.
    const auto last = std::find_if(points.rbegin(), points.rend(),
                                   [](const Point& p) { return p.call == "unlink" || p.call == "unlinkat"; });
    ASSERT_NE(last, points.rend());
    lay(root, before);
    const kt::RunResult cut =
        installer.run(root, killedKeys,
                      {"-f", "-qq", "-o", "/dev/null", "-e",
                       "inject=" + last->call + ":signal=KILL:when=" + std::to_string(last->nth)});
    ASSERT_EQ(cut.exitCode, -1);
    const Snapshot unfinished = mailFiles(root + "/MAIL");
    ASSERT_TRUE(holdsJournal(unfinished)) << describe(unfinished);

    // The next start of the same flow, killed at each of its points.
    lay(root, unfinished);
    const kt::RunResult recovering = installer.run(root, killedKeys, {"-f", "-qq", "-o", trace, "-e", "trace=all"});
    ASSERT_NE(recovering.output.find(ROLLED_BACK), std::string::npos) << recovering.output;
    std::vector<Job> rollBackJobs;
    for (const Point& point : pointsIn(kt::readFile(trace))) rollBackJobs.push_back({&unfinished, &killedKeys, point});
    const std::vector<FollowUp> sameFlow = {c.removalKilled ? followUps[1] : followUps[0]};
    EXPECT_EQ(runJobs(installer, scratch.path(), rollBackJobs, sameFlow), "");
}

INSTANTIATE_TEST_SUITE_P(Installer, InterruptedFlowTest, testing::ValuesIn(FLOW_CASES),
                         [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
