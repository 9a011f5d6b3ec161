#include "converter/run_driver.h"

#include <array>
#include <optional>

#include "converter/file_sets.h"
#include "converter/messages.h"
#include "converter/per_file.h"
#include "converter/run_exit.h"
#include "converter/user_standard.h"
#include "platform/program_files.h"

namespace kodaris {

namespace {

// The banner is kept in the program lowered by a fixed amount and raised
// again while it is written, so it does not stand in the file as plain text.
template <std::size_t N>
struct LoweredText {
    std::array<char, N> bytes{};
    unsigned char amount;
    consteval LoweredText(const char (&text)[N], unsigned char by) : amount(by) {
        for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]) - by);
        bytes[N - 1] = 0;
    }
};

constexpr LoweredText BANNER_TITLE("Kodaris 2.5 - konverzija HR znakova u tekstu", 3);
constexpr LoweredText BANNER_AUTHORS("Autor: razvojni tim Kodaris", 2);

template <std::size_t N>
void writeRaised(host::Host& host, const LoweredText<N>& line) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        host.write(static_cast<char>(static_cast<unsigned char>(line.bytes[i]) + line.amount));
}

void writeBanner(host::Host& host) {
    host.write("\n");
    writeRaised(host, BANNER_TITLE);
    host.write("\n");
    writeRaised(host, BANNER_AUTHORS);
    host.write("\n\n");
}

bool asksForHelp(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    const std::string& first = arguments[0];
    if (!first.empty() && first[0] == '?') return true;
    return first.size() >= 2 && (first[1] == 'H' || first[1] == 'h' || first[1] == '?');
}

void showHelp(host::Host& host) {
    for (std::string_view line : msg::HELP_LINES) host.write(msg::asLine(line));
    host.pauseSeconds(4);
    host.pauseSeconds(6);
}

void waitForKey(host::Host& host) {
    host.write(msg::PRESS_ANY_KEY);
    host.discardWaitingKeys();
    host.readKey();
}

[[noreturn]] void fail(host::Host& host, std::string_view message, int code) {
    host.write(msg::asLine(message));
    throw RunExit{code};
}

bool isWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

void toLowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

struct FileArguments {
    RunMode mode;
    std::string inputName;   // two-name mode only
    std::string outputName;  // the one file, the output, or the wildcard pattern
};

// Options are set aside from the end; the last name left is the output and
// the nearest name before it the input.
FileArguments chooseMode(host::Host& host, const std::vector<std::string>& arguments) {
    std::size_t end = arguments.size();
    while (end > 1 && host::isOptionArgument(arguments[end - 1])) --end;
    if (end <= 1) fail(host, msg::NO_FILE_NAME_ERROR, 3);
    FileArguments files{RunMode::SINGLE_FILE, {}, arguments[end - 1]};
    for (std::size_t i = end - 1; i > 1; --i) {
        if (!host::isOptionArgument(arguments[i - 1])) {
            files.mode = RunMode::TWO_NAMES;
            files.inputName = arguments[i - 1];
            break;
        }
    }
    if (isWildcard(files.outputName) || (files.mode == RunMode::TWO_NAMES && isWildcard(files.inputName)))
        files.mode = RunMode::LIST;
    return files;
}

int run(host::Host& host, const std::vector<std::string>& arguments) {
    writeBanner(host);
    if (asksForHelp(arguments)) {
        showHelp(host);
        throw RunExit{3};
    }
    std::string matrix = arguments[0];
    if (arguments.size() < 2 || matrix.empty() || matrix.size() > 2) fail(host, msg::PARAMETER_ERROR, 3);
    toLowerAscii(matrix);

    RunState state;
    const std::string ownPath = host.ownPath();
    state.source = standardForLetter(matrix[0]);
    if (state.source == USER_DEFINED)
        state.sourceTable = loadUserStandard(host, matrix[0], ownPath, StandardRole::SOURCE);
    if (matrix.size() == 1) {
        state.singleLetterMatrix = true;
        state.destination = state.source;
        state.destinationTable = state.sourceTable;
        state.source = UNDETECTED;
    } else {
        state.destination = standardForLetter(matrix[1]);
        if (state.destination == USER_DEFINED)
            state.destinationTable = loadUserStandard(host, matrix[1], ownPath, StandardRole::DESTINATION);
    }
    if (state.source == ASCII) fail(host, msg::ASCII_SOURCE_REFUSED, 4);

    bool listNamed = false;
    const RunOptions options = scanOptions(arguments, state.source, listNamed);
    state.currentMarkerState = options.markerState;

    auto convertEntry = [&](const std::string& name) {
        const FileOutcome outcome = convertFile(host, name, {}, RunMode::LIST, options, state);
        // Every file of a list is detected on its own.
        if (state.singleLetterMatrix && !options.bbsSource) state.source = UNDETECTED;
        return outcome;
    };
    if (listNamed) walkList(host, options.listFileName, convertEntry);

    const FileArguments files = chooseMode(host, arguments);
    if (files.mode == RunMode::LIST) {
        const std::size_t unlisted = buildWildcardList(host, files.outputName);
        walkList(host, TEMPORARY_LIST_NAME, convertEntry, unlisted);
    }
    if (files.mode == RunMode::TWO_NAMES)
        convertFile(host, files.inputName, files.outputName, files.mode, options, state);
    else
        convertFile(host, files.outputName, {}, files.mode, options, state);
    return 0;
}

}  // namespace

RunOptions scanOptions(const std::vector<std::string>& arguments, StandardId& source, bool& listNamed) {
    RunOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '!') {
            listNamed = true;
            options.listFileName = argument.substr(1);
            continue;
        }
        if (!host::isOptionArgument(argument) || argument.size() < 2) continue;
        switch (argument[1]) {
            case 'G':
            case 'g':
                options.contextRulesOff = true;
                break;
            case 'P':
            case 'p':
                options.markerState = CONVERSION_OFF;
                break;
            case 'N':
            case 'n':
                options.markerState = MARKERS_IGNORED;
                break;
            case 'O':
            case 'o':
                options.markerOutput = MarkerOutput::COPIED;
                break;
            case 'R':
            case 'r':
                options.markerOutput = MarkerOutput::BLANKS;
                break;
            case 'B':
            case 'b':
                options.bbsSource = true;
                source = CROSCII_AND_LATIN2;
                break;
            case 'D':
            case 'd':
                options.overwriteWithoutAsking = true;
                break;
            case 'E':
            case 'e':
                options.escIgnored = true;
                break;
            default:
                break;
        }
    }
    return options;
}

int runKodaris(host::Host& host, const std::vector<std::string>& arguments) {
    int code = 0;
    try {
        code = run(host, arguments);
    } catch (const RunExit& exit) {
        code = exit.code;
    }
    waitForKey(host);
    return code;
}

}  // namespace kodaris
