// Shared by the tests: temporary directories, the real programs run with keys
// on standard input, and a host with a scripted console and clock over real
// files.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "tests/support/memory_files.h"

namespace kt {

// A fresh directory under the system's temporary directory (or under
// `parent`), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names in the directory, sorted.
    std::vector<std::string> list() const;
    static std::vector<std::string> listOf(const std::string& directory);

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Bytes as "9F 61 0D": how tests show what they compare.
std::string hexOf(const std::uint8_t* bytes, std::size_t count);
inline std::string hexOf(std::string_view bytes) {
    return hexOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// How often `part` stands in `text`.
std::size_t occurrences(std::string_view text, std::string_view part);

// The real programs run on this machine, or, with KODARIS_TEST_HOST=wine,
// they are the Windows programs in KODARIS_WINDOWS_BIN_DIR run under Wine
// (the loader in KODARIS_WINE, the prefix in WINEPREFIX).
bool underWine();

// The file name of a built program on the host under test: NAME, or
// NAME.exe under Wine.
std::string programFileName(const std::string& name);

// Full path of a built program (build/bin/NAME, or NAME.exe among the
// Windows programs).
std::string programPath(const std::string& name);

// A path of this machine as the program under test names it: as it is, or
// under Wine on drive Z:, which is the root "/" (Z:\tmp\a for /tmp/a).
std::string hostPath(const std::string& path);

struct RunResult {
    int exitCode = -1;  // -1 when killed by a signal or the time ran out
    std::string output;
    bool timedOut = false;
};

struct RunOptions {
    std::string workDir;                                   // empty: the test's own working directory
    std::string input;                                     // the bytes on standard input (then end of input)
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    int timeoutSeconds = 30;
};

// In a forked child: goes to `workDir` (when given), sets `env` and runs the
// program; exits with 126 or 127 when it cannot. Whatever starts it, the
// program finds the same environment on every machine: the locale C (the
// default texts) unless `env` names a locale variable (LANG, LANGUAGE,
// LC_*), no KODARIS_DRIVES but the one in `env`, and no configuration folder
// of the tester's unless `env` gives HOME or XDG_CONFIG_HOME.
[[noreturn]] void execInChild(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workDir, const std::vector<std::pair<std::string, std::string>>& env);

// Runs the program with the arguments, standard input from a pipe holding
// `input`, and standard output and error captured together. Under Wine the
// arguments that are paths of this machine become host paths, the drives of
// KODARIS_DRIVES become Wine's drives for the run, and the CR LF line ends of
// the output become LF again.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A host with keys from a script, output into a string and a clock that moves
// only when paused. Files, drives and directories are the real ones, or held
// in memory (`inMemory`).
class ScriptedHost : public host::Host {
public:
    explicit ScriptedHost(std::string keys = {}, std::optional<std::string> driveMapping = std::nullopt);
    // Files in memory, reached through `memory()`.
    static std::unique_ptr<ScriptedHost> inMemory(std::string keys = {});

    std::string output;
    std::string errors;  // standard error
    std::deque<int> keys;
    // The keys are seen waiting only after this many looks for one.
    int keysUnseenFor = 0;
    std::uint32_t clock = 1000;
    std::vector<unsigned> pauses;
    std::string programPath = "/usr/local/bin/kodaris";
    std::optional<std::string> config;  // the user's config directory
    int clearScreens = 0;
    // Standard output, and standard error, as a terminal.
    bool outputTerminal = false;
    bool errorsTerminal = false;
    host::Language messagesLanguage = host::Language::CROATIAN;
    // The standard streams as files: the bytes on standard input (a pipe:
    // no length), and what was written to standard output as data.
    std::string standardInputBytes;
    std::string standardOutputBytes;

    MemoryFiles& memory() { return *memory_; }

    void write(std::string_view text) override { output.append(text); }
    void writeErrors(std::string_view text) override { errors.append(text); }
    int readKey() override;
    bool keyWaiting() override {
        if (keysUnseenFor > 0) {
            --keysUnseenFor;
            return false;
        }
        return !keys.empty();
    }
    void discardWaitingKeys() override { keys.clear(); }
    void clearScreen() override { ++clearScreens; }
    bool isTerminal(host::Stream stream) override {
        return stream == host::Stream::ERRORS ? errorsTerminal : outputTerminal;
    }
    host::Language language() override { return messagesLanguage; }
    void pauseSeconds(unsigned count) override;
    std::string ownPath() override { return programPath; }
    std::optional<std::string> configDirectory() override { return config; }
    std::unique_ptr<host::File> openStandardInput() override;
    std::unique_ptr<host::Replacement> standardOutput() override;

    std::unique_ptr<host::File> openReadHostPath(std::string_view path) override {
        return files_->openReadHostPath(path);
    }
    bool hostPathExists(std::string_view path) override { return files_->hostPathExists(path); }
    std::unique_ptr<host::File> openRead(std::string_view name) override { return files_->openRead(name); }
    std::unique_ptr<host::File> createReadWrite(std::string_view name) override {
        return files_->createReadWrite(name);
    }
    std::optional<std::uint8_t> attributes(std::string_view name) override { return files_->attributes(name); }
    bool isWritableFile(std::string_view name) override { return files_->isWritableFile(name); }
    bool rename(std::string_view from, std::string_view to) override { return files_->rename(from, to); }
    bool remove(std::string_view name) override { return files_->remove(name); }
    bool sameFile(std::string_view a, std::string_view b) override { return files_->sameFile(a, b); }
    std::optional<host::FileId> fileId(std::string_view name) override { return files_->fileId(name); }
    bool syncDirectory(std::string_view name) override { return files_->syncDirectory(name); }
    bool refusedLink(std::string_view name) override { return files_->refusedLink(name); }
    std::unique_ptr<host::Replacement> createReplacement(std::string_view target,
                                                         std::optional<host::FileState> opened) override {
        return files_->createReplacement(target, opened);
    }
    bool isLink(std::string_view name) override { return files_->isLink(name); }
    bool ownedByUser(std::string_view name) override { return files_->ownedByUser(name); }
    std::unique_ptr<host::Replacement> createReplacementLike(std::string_view target, std::string_view model) override {
        return files_->createReplacementLike(target, model);
    }
    host::OpenFailure whyNotReadable(std::string_view name) override { return files_->whyNotReadable(name); }
    host::OpenFailure whyNotWritable(std::string_view target) override { return files_->whyNotWritable(target); }
    std::vector<host::DirEntry> findFiles(std::string_view pattern, std::uint8_t mask) override {
        return directories_->findFiles(pattern, mask);
    }
    int currentDrive() override { return directories_->currentDrive(); }
    void setCurrentDrive(int drive) override { directories_->setCurrentDrive(drive); }
    std::string currentDirectory(int drive) override { return directories_->currentDirectory(drive); }
    bool changeDirectory(std::string_view name) override { return directories_->changeDirectory(name); }

private:
    struct InMemory {};
    ScriptedHost(std::string keys, InMemory);

    std::unique_ptr<host::Host> real_;
    std::unique_ptr<MemoryFiles> memory_;
    host::Files* files_;
    host::Directories* directories_;
};

// Changes the process's working directory for one scope.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& path);
    ~ScopedWorkingDirectory();

private:
    std::string previous_;
};

}  // namespace kt
