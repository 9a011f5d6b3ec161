// The converter's command line: the long options a Unix user expects, read
// anywhere; then the DOS words: the help test, the options, and the file
// arguments that choose the mode. Pure functions of the words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "converter/run_options.h"

namespace kodaris {

// More threads than this buy nothing on files that come from one disk, and
// each holds a few descriptors open.
inline constexpr unsigned MAX_JOBS = 64;

struct LongOptions {
    bool help = false;           // --help
    bool version = false;        // --version
    bool batch = false;          // --batch: no key is read
    bool quiet = false;          // --quiet: only failures and warnings; batch too
    bool detect = false;         // --detect: the standard of each named file, nothing converted
    bool list = false;           // --list: the standards there are
    bool allCharacters = false;  // --all-characters: every character through the code pages
    // --jobs N: the files of a set or a list converted by N at once; 0 is
    // one per processor. None: one at a time.
    std::optional<unsigned> jobs;
    std::optional<std::string> badJobs;  // what followed --jobs, when it was no number of jobs
    std::optional<std::string> unknown;  // the first word beginning with "--" that is none of these
};

struct CommandLine {
    LongOptions longOptions;
    // Every other word, in order; the first is the matrix.
    std::vector<std::string> arguments;
    // From this index on every word is a file name, whatever it begins with
    // (a "--" stood before it).
    std::size_t namesFrom = SIZE_MAX;

    // Is the word at `index` an option, by the host's rule? A lone "-" is a
    // name: standard input or output.
    bool isOption(std::size_t index) const;
    // Does the word at `index` name a list file ("!name")?
    bool isListFile(std::size_t index) const;
    // Is the word at `index` a lone "-" standing for a standard stream?
    bool isStandardStream(std::size_t index) const;
};

// Takes the long options out of the words; "--" ends them.
CommandLine readCommandLine(const std::vector<std::string>& words);

// No argument, a first argument beginning with '?', or one whose second
// character is H, h or ?.
bool asksForHelp(const CommandLine& line);

// Every option of the arguments after the matrix; later ones win. Options
// are told by their second character alone.
RunOptions scanOptions(const CommandLine& line);

// The file names among the arguments after the matrix: neither options nor
// list files.
std::size_t countFileNames(const CommandLine& line);

// Does a standard stream stand among the file names (input or output "-")?
bool usesStandardStreams(const CommandLine& line);

struct FileArguments {
    RunMode mode;
    std::string inputName;        // two-name mode only
    std::string outputName;       // the one file, the output, or the wildcard pattern
    bool inputIsStream = false;   // the input is standard input
    bool outputIsStream = false;  // the output (or the one file) is standard output
};

// Options are set aside from the end; the last name left is the output and
// the nearest name before it the input. A wildcard in either makes a set of
// the last name alone. None when no name is left after the matrix.
std::optional<FileArguments> chooseFiles(const CommandLine& line);

// Every name of the command line, the matrix's place included, for --detect.
std::vector<std::string> namesToDetect(const CommandLine& line);

}  // namespace kodaris
