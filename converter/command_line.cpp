/*
 * Sorts the words of the command line and answers questions about them. readCommandLine must run
 * first: it takes out the words beginning with "--" and keeps the rest, in order, as arguments;
 * the other functions look at that list by index and change nothing in it. They lean on namesFrom,
 * the index from which a word is a name whatever it begins with. Index 0 is the matrix, so the
 * scans for options and file names start at 1, while the help test and --detect look at index 0
 * too.
 */
#include "converter/command_line.h"

#include "platform/dos_names.h"
#include "platform/program_files.h"

namespace kodaris {

namespace {

constexpr std::string_view STANDARD_STREAM = "-";

}  // namespace

// The test of namesFrom comes first, so "-x" after "--" is a name. Without a "--" namesFrom is
// SIZE_MAX and no index reaches it.
bool CommandLine::isOption(std::size_t index) const {
    if (index >= namesFrom) return false;
    const std::string& word = arguments[index];
    return word != STANDARD_STREAM && host::isOptionArgument(word);
}

bool CommandLine::isListFile(std::size_t index) const {
    return index < namesFrom && !arguments[index].empty() && arguments[index][0] == '!';
}

// After "--" a lone "-" is no stream but a file of that name.
bool CommandLine::isStandardStream(std::size_t index) const {
    return index < namesFrom && arguments[index] == STANDARD_STREAM;
}

// A number of jobs from 0 to MAX_JOBS, in decimal digits alone.
std::optional<unsigned> jobCount(std::string_view text) {
    // At most four digits, so the sum stays within 9999 and cannot overflow before it is compared
    // with MAX_JOBS. "0064" is 64, "00064" is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned count = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    if (count > MAX_JOBS) return std::nullopt;
    return count;
}

CommandLine readCommandLine(const std::vector<std::string>& words) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (optionsEnded || !word.starts_with("--")) {
            line.arguments.push_back(word);
            continue;
        }
        LongOptions& options = line.longOptions;
        if (word == "--") {
            optionsEnded = true;
            // The "--" itself is dropped, and the count of words kept so far is where the names
            // begin: "m a -- -b" gives the arguments m, a, -b and namesFrom 2. A second "--" is
            // kept as a name.
            line.namesFrom = line.arguments.size();
        } else if (word == "--help") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word == "--batch") {
            options.batch = true;
        } else if (word == "--quiet") {
            options.quiet = true;
        } else if (word == "--detect") {
            options.detect = true;
        } else if (word == "--list") {
            options.list = true;
        } else if (word == "--all-characters") {
            options.allCharacters = true;
        } else if (word == "--jobs" || word.starts_with("--jobs=")) {
            // The count is the next word, or follows the '='.
            std::string count;
            // "--jobs" has six characters, so a longer word has its '=' at index 6 and the count
            // from index 7 on. "--jobs=" gives an empty count, which jobCount refuses.
            if (word.size() > 6) {
                count = word.substr(7);
            } else if (at + 1 < words.size()) {
                // The next word is used up whatever it is: in "--jobs --quiet" the second word
                // becomes the bad count and does not set quiet. With no word left the count stays
                // empty and is refused too.
                count = words[++at];
            }
            options.jobs = jobCount(count);
            // The first bad count is kept, even when a later --jobs gives a good one.
            if (!options.jobs && !options.badJobs) options.badJobs = count;
        } else if (!options.unknown) {
            options.unknown = word;
        }
    }
    return line;
}

bool asksForHelp(const CommandLine& line) {
    if (line.arguments.empty()) return true;
    const std::string& first = line.arguments[0];
    if (!first.empty() && first[0] == '?') return true;
    return first.size() >= 2 && (first[1] == 'H' || first[1] == 'h' || first[1] == '?');
}

// Options that write the same field override each other in order: P then N leaves MARKERS_IGNORED,
// and O then R leaves BLANKS. Words of a single character are passed over, since the option is
// read at index 1.
RunOptions scanOptions(const CommandLine& line) {
    RunOptions options;
    for (std::size_t i = 1; i < line.arguments.size(); ++i) {
        const std::string& argument = line.arguments[i];
        if (line.isListFile(i)) {
            options.listFileName = argument.substr(1);
            continue;
        }
        if (!line.isOption(i) || argument.size() < 2) continue;
        switch (host::dos::upperAscii(argument[1])) {
            case 'G':
                options.contextRulesOff = true;
                break;
            case 'P':
                options.markerState = CONVERSION_OFF;
                break;
            case 'N':
                options.markerState = MARKERS_IGNORED;
                break;
            case 'O':
                options.markerOutput = MarkerOutput::COPIED;
                break;
            case 'R':
                options.markerOutput = MarkerOutput::BLANKS;
                break;
            case 'B':
                options.bbsSource = true;
                break;
            case 'D':
                options.overwriteWithoutAsking = true;
                break;
            case 'E':
                options.escIgnored = true;
                break;
            default:
                break;  // an unknown option is ignored
        }
    }
    return options;
}

std::size_t countFileNames(const CommandLine& line) {
    std::size_t names = 0;
    for (std::size_t i = 1; i < line.arguments.size(); ++i)
        if (!line.isOption(i) && !line.isListFile(i)) ++names;
    return names;
}

bool usesStandardStreams(const CommandLine& line) {
    for (std::size_t i = 1; i < line.arguments.size(); ++i)
        if (line.isStandardStream(i)) return true;
    return false;
}

// Works with `end`, one past the last name. When it comes down to 1 only the matrix is left.
std::optional<FileArguments> chooseFiles(const CommandLine& line) {
    std::size_t end = line.arguments.size();
    while (end > 1 && line.isOption(end - 1)) --end;
    if (end <= 1) return std::nullopt;
    // Until a second name turns up, the one name stands in outputName, also when the file is the
    // input.
    FileArguments files{RunMode::SINGLE_FILE, {}, line.arguments[end - 1]};
    files.outputIsStream = line.isStandardStream(end - 1);
    // Looks at index i - 1 and so stops at index 1, never taking the matrix for the input. Names
    // further left are ignored: "m a b c" reads b and writes c.
    for (std::size_t i = end - 1; i > 1; --i) {
        if (!line.isOption(i - 1)) {
            files.mode = RunMode::TWO_NAMES;
            files.inputName = line.arguments[i - 1];
            files.inputIsStream = line.isStandardStream(i - 1);
            break;
        }
    }
    // A single "-" converts standard input into standard output.
    if (files.mode == RunMode::SINGLE_FILE && files.outputIsStream) files.inputIsStream = true;
    // A stream is never searched for a wildcard. In single-file mode inputName is empty, so it is
    // looked at only when there are two names.
    const bool wildcard =
        (!files.outputIsStream && host::dos::hasWildcard(files.outputName)) ||
        (files.mode == RunMode::TWO_NAMES && !files.inputIsStream && host::dos::hasWildcard(files.inputName));
    if (wildcard) files.mode = RunMode::LIST;
    return files;
}

std::vector<std::string> namesToDetect(const CommandLine& line) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < line.arguments.size(); ++i)
        if (!line.isOption(i)) names.push_back(line.arguments[i]);
    return names;
}

}  // namespace kodaris
