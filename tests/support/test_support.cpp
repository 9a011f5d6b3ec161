/*
 * Gives the tests temporary folders, whole-file reading and writing, program runs with captured
 * output, and a host whose keys, pauses and standard streams are scripted. runProgram chooses
 * between a direct run and one through Wine; the Wine path rewrites arguments and environment and
 * then uses the same fork, pipe and poll loop. execInChild is the last step in the child for these
 * runs: it sets directory, signals and environment in that order before exec. ScriptedHost keeps
 * its standard input and output as strings, which the stream objects it hands out refer to.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/program_files.h"
#include "tests/support/wine_host.h"

namespace fs = std::filesystem;

namespace kt {

TempDir::TempDir() : TempDir(fs::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = (fs::path(parent) / "kodaris-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only fixtures must not keep their directory alive.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Removing an entry needs write permission on its folder. The rights are added before the
        // iterator moves on, so that a folder closed to its owner can be entered by the next
        // increment.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    writeFile(file(name), bytes);
}
std::string TempDir::read(const std::string& name) const {
    return readFile(file(name));
}
bool TempDir::exists(const std::string& name) const {
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(file(name)));
}

std::vector<std::string> TempDir::list() const {
    return listOf(path_);
}

std::vector<std::string> TempDir::listOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The high four bits come first: bytes 0x0A and 0xFF give "0A FF", and a count of 0 gives an empty
// string.
std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (!out.empty()) out += ' ';
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool underWine() {
    return wine::enabled();
}

std::string programFileName(const std::string& name) {
    return underWine() ? name + ".exe" : name;
}

std::string programPath(const std::string& name) {
    const std::string directory = underWine() ? wine::programDirectory() : std::string(KODARIS_BIN_DIR);
    return directory + "/" + programFileName(name);
}

std::string hostPath(const std::string& path) {
    return underWine() ? wine::windowsPath(path) : path;
}

namespace {

bool named(const std::vector<std::pair<std::string, std::string>>& env, std::string_view name) {
    return std::any_of(env.begin(), env.end(), [&](const auto& variable) { return variable.first == name; });
}

bool isLocaleVariable(std::string_view name) {
    return name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_");
}

// What a program reads from its environment is the test's, not the tester's:
// the locale (which chooses the language of the texts) is C unless the test
// names one, the drives are the default ones unless the test gives its own,
// and the user's own configuration folder, where user tables are also looked
// for, is one that does not exist unless the test gives a home or a folder.
void settleEnvironment(const std::vector<std::pair<std::string, std::string>>& env) {
    // Names are copied first and unset afterwards, because unsetenv changes the environ array this
    // loop walks through.
    std::vector<std::string> locale;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view name = std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
        if (isLocaleVariable(name)) locale.emplace_back(name);
    }
    // LC_ALL outranks LANG and the other LC_ variables, so a test that names just LANG must not
    // get LC_ALL=C as well.
    const bool ownLocale =
        std::any_of(env.begin(), env.end(), [](const auto& variable) { return isLocaleVariable(variable.first); });
    for (const std::string& name : locale) unsetenv(name.c_str());
    if (!ownLocale) setenv("LC_ALL", "C", 1);
    // Wine keeps its own settings in its prefix, and the drives of a Wine
    // run are made by the runner.
    if (underWine()) return;
    // The tester's values go here; a value the test gives comes back when execInChild applies env
    // afterwards.
    unsetenv("KODARIS_DRIVES");
    unsetenv("XDG_CONFIG_HOME");
    if (!named(env, "HOME") && !named(env, "XDG_CONFIG_HOME"))
        setenv("XDG_CONFIG_HOME", "/nonexistent/kodaris-test-config", 1);
}

}  // namespace

// Runs in the forked child and does not return: it ends in exec, or in exit code 126 for a folder
// that cannot be entered or 127 for a program that cannot be started. A relative program path is
// taken from workDir, since chdir comes first.
void execInChild(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                 const std::vector<std::pair<std::string, std::string>>& env) {
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    // The program starts as from a shell: every signal at its default, none blocked.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
    // A signal mask survives exec, so a signal blocked in the test would stay blocked in the
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    settleEnvironment(env);
    // Comes after settleEnvironment so that the test's values win; of two entries with one name
    // the later stays.
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

namespace {

// Feeds the input and collects the output in one poll loop. Writing all the input first could lock
// up: the program stops on a full output pipe, no longer reads, and the test stops on a full input
// pipe.
RunResult runOnThisMachine(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(outPipe[1], 2);
        close(inPipe[0]);
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        execInChild(program, args, options.workDir, options.env);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    // A program that ends without reading its input then makes write fail with EPIPE and does not
    // kill the test.
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    std::size_t written = 0;
    bool inputOpen = true;
    if (options.input.empty()) {
        close(inPipe[1]);
        inputOpen = false;
    } else {
        // A blocking write of more than the pipe has room for would stop the loop; non-blocking,
        // it takes part and the rest waits for the next POLLOUT.
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int status = 0;
    bool reaped = false;
    for (;;) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {inputOpen ? inPipe[1] : -1, POLLOUT, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A process the program started may hold the output open after the
        // program has ended (Wine's background services do): once the
        // program is gone and nothing is left to read, the run is over.
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 100))) == 0 &&
            waitpid(pid, &status, WNOHANG) == pid) {
            // The status is collected here, so the waitpid after the loop must be skipped.
            reaped = true;
            // Another process may still hold the writing end, so a blocking read would wait for
            // it; now read fails when the pipe is empty and the loop ends.
            fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
            char buffer[65536];
            for (ssize_t n; (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;) {
                result.output.append(buffer, static_cast<std::size_t>(n));
            }
            break;
        }
        if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(inPipe[1], options.input.data() + written, options.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Any error but EAGAIN, such as EPIPE, counts as all written, which closes the pipe
            // just below.
            if (n < 0 && errno != EAGAIN) written = options.input.size();
            if (written == options.input.size()) {
                close(inPipe[1]);
                inputOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (inputOpen) close(inPipe[1]);
    close(outPipe[0]);
    if (!reaped) waitpid(pid, &status, 0);
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// The program and every argument that this machine's programs take for a
// path get their Windows names; the drives become Wine's for the run.
RunResult runUnderWine(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> wineArgs{wine::windowsPath(program)};
    for (const std::string& arg : args) {
        // An absolute path is converted; an argument with a leading slash that isOptionArgument
        // recognises goes through unchanged.
        const bool path = arg.starts_with('/') && !host::isOptionArgument(arg);
        wineArgs.push_back(path ? wine::windowsPath(arg) : arg);
    }
    RunOptions wineOptions = options;
    // Wine's own messages would mix with the program's output.
    const char* debug = std::getenv("WINEDEBUG");
    // Put at the front, because execInChild sets variables in order: the test's own WINEPREFIX or
    // WINEDEBUG comes later and wins.
    wineOptions.env.insert(wineOptions.env.begin(),
                           {{"WINEPREFIX", wine::prefix()}, {"WINEDEBUG", debug ? debug : "-all"}});
    std::optional<std::string> drives;
    // Takes the drives out of the environment for the DriveMapping below, which lives until the
    // run is over; of several entries the last counts.
    std::erase_if(wineOptions.env, [&](const auto& variable) {
        if (variable.first != "KODARIS_DRIVES") return false;
        drives = variable.second;
        return true;
    });
    const wine::DriveMapping mapping(drives);
    RunResult result = runOnThisMachine(wine::loader(), wineArgs, wineOptions);
    result.output = wine::withLineFeeds(result.output);
    return result;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    return underWine() ? runUnderWine(program, args, options) : runOnThisMachine(program, args, options);
}

ScriptedHost::ScriptedHost(std::string script, std::optional<std::string> driveMapping)
    : real_(host::makeSystemHost(std::move(driveMapping))), files_(real_.get()), directories_(real_.get()) {
    // Going through unsigned char keeps bytes above 127 positive: 0xE6 is queued as 230, not -26.
    for (unsigned char c : script) keys.push_back(c);
}

ScriptedHost::ScriptedHost(std::string script, InMemory)
    : memory_(std::make_unique<MemoryFiles>()), files_(memory_.get()), directories_(memory_.get()) {
    for (unsigned char c : script) keys.push_back(c);
}

namespace {

// The scripted standard input: a pipe's bytes, no length, one way back to
// its start (as the host's own standard input gives).
class ScriptedInput final : public host::File {
public:
    explicit ScriptedInput(const std::string& bytes) : bytes_(bytes) {}
    long read(void* buffer, std::size_t size) override {
        // position_ never passes the end, so the subtraction cannot wrap; at the end give is 0 and
        // read returns 0.
        const std::size_t give = std::min(size, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, give);
        position_ += give;
        return static_cast<long>(give);
    }
    long write(const void*, std::size_t) override { return -1; }
    bool seekToStart() override {
        // The first call goes back to the start; later ones fail, even when nothing was read in
        // between.
        if (rewound_) return false;
        rewound_ = true;
        position_ = 0;
        return true;
    }
    long long length() override { return -1; }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
    bool rewound_ = false;
};

// Is both the replacement and its file, so file() hands out itself. Bytes reach the string at each
// write, and commit has nothing left to do.
class ScriptedOutput final : public host::Replacement, public host::File {
public:
    explicit ScriptedOutput(std::string& bytes) : bytes_(bytes) {}
    host::File& file() override { return *this; }
    bool commit() override { return true; }
    long read(void*, std::size_t) override { return -1; }
    long write(const void* buffer, std::size_t size) override {
        bytes_.append(static_cast<const char*>(buffer), size);
        return static_cast<long>(size);
    }
    bool seekToStart() override { return false; }
    long long length() override { return -1; }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    std::string& bytes_;
};

}  // namespace

std::unique_ptr<host::File> ScriptedHost::openStandardInput() {
    return std::make_unique<ScriptedInput>(standardInputBytes);
}

std::unique_ptr<host::Replacement> ScriptedHost::standardOutput() {
    return std::make_unique<ScriptedOutput>(standardOutputBytes);
}

std::unique_ptr<ScriptedHost> ScriptedHost::inMemory(std::string keys) {
    return std::unique_ptr<ScriptedHost>(new ScriptedHost(std::move(keys), InMemory{}));
}

int ScriptedHost::readKey() {
    if (keys.empty()) return host::NO_KEY;
    int key = keys.front();
    keys.pop_front();
    return key;
}

// Does not sleep: pauses of 2 and 3 seconds are recorded as two entries and move clock on by 5.
void ScriptedHost::pauseSeconds(unsigned count) {
    pauses.push_back(count);
    clock += count;
}

// The old folder is noted before the change. The working directory belongs to the whole process,
// so nested objects must end in reverse order.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) : previous_(fs::current_path().string()) {
    fs::current_path(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

}  // namespace kt
