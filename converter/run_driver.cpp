#include "converter/run_driver.h"

#include <array>
#include <exception>

#include "converter/command_line.h"
#include "converter/file_sets.h"
#include "converter/messages.h"
#include "converter/per_file.h"
#include "converter/run_exit.h"
#include "converter/user_standard.h"
#include "platform/dos_names.h"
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
void appendRaised(std::string& text, const LoweredText<N>& line) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        text.push_back(static_cast<char>(static_cast<unsigned char>(line.bytes[i]) + line.amount));
}

void writeBanner(host::Console& console) {
    std::string banner = "\n";
    appendRaised(banner, BANNER_TITLE);
    banner += "\n";
    appendRaised(banner, BANNER_AUTHORS);
    banner += "\n\n";
    console.write(banner);
}

void showHelp(host::Host& host) {
    std::string help;
    for (std::string_view line : msg::HELP_LINES) help += msg::asLine(line);
    host.write(help);
    host.pauseSeconds(4);
    host.pauseSeconds(6);
}

void waitForKey(host::Console& console) {
    console.write(msg::PRESS_ANY_KEY);
    console.discardWaitingKeys();
    console.readKey();
}

// The matrix and the user-defined standards it names, in the order their
// failures are reported: the source's file, the destination's, then ASCII
// as a source.
// 'u' names UTF-8, unless a "u.std" stands where user-defined standards are
// looked up: set-ups made before UTF-8 was built in keep their standard.
StandardId standardNamed(host::Host& host, char letter, const std::string& ownPath) {
    const StandardId id = standardForLetter(letter);
    if (id == UTF8 && userStandardExists(host, letter, ownPath)) return USER_DEFINED;
    return id;
}

RunSettings readStandards(host::Host& host, std::string matrix) {
    host::dos::lowerAsciiInPlace(matrix);
    const std::string ownPath = host.ownPath();
    RunSettings settings;
    const StandardId first = standardNamed(host, matrix[0], ownPath);
    LetterTable firstTable{};
    if (first == USER_DEFINED) firstTable = loadUserStandard(host, matrix[0], ownPath, StandardRole::SOURCE);
    if (matrix.size() == 1) {
        // One letter names the destination; each file's source is detected.
        settings.destination = first;
        settings.destinationTable = firstTable;
        return settings;
    }
    settings.source = first;
    settings.userSourceTable = firstTable;
    settings.destination = standardNamed(host, matrix[1], ownPath);
    if (settings.destination == USER_DEFINED)
        settings.destinationTable = loadUserStandard(host, matrix[1], ownPath, StandardRole::DESTINATION);
    if (settings.source == ASCII) endRun(host, msg::ASCII_SOURCE_REFUSED, ExitCode::ASCII_SOURCE);
    return settings;
}

RunSettings readSettings(host::Host& host, const std::vector<std::string>& arguments) {
    const std::string& matrix = arguments[0];
    if (arguments.size() < 2 || matrix.empty() || matrix.size() > 2)
        endRun(host, msg::PARAMETER_ERROR, ExitCode::PARAMETER_ERROR);
    RunSettings settings = readStandards(host, matrix);
    if (usesBuiltInTable(settings.destination)) settings.destinationTable = builtInTable(settings.destination);
    settings.options = scanOptions(arguments);
    if (settings.options.bbsSource) settings.source = CROSCII_AND_LATIN2;
    return settings;
}

// Converted, unless characters stood replaced: a caller must know.
ExitCode converted(const RunState& state) {
    return state.replacements == 0 ? ExitCode::CONVERTED : ExitCode::CONVERTED_WITH_REPLACEMENTS;
}

ExitCode endOfRunList(host::Console& console, const ListSummary& summary, const RunState& state) {
    const ExitCode code = endOfList(console, summary);
    return code == ExitCode::CONVERTED ? converted(state) : code;
}

ExitCode run(host::Host& host, const std::vector<std::string>& arguments) {
    writeBanner(host);
    if (asksForHelp(arguments)) {
        showHelp(host);
        return ExitCode::PARAMETER_ERROR;
    }
    const RunSettings settings = readSettings(host, arguments);
    RunState state;
    state.markers = settings.options.markerState;
    const ConvertEntry convertEntry = [&](const SetEntry& entry) {
        return convertFile(host, FileJob{entry.name, entry.shown, {}, RunMode::LIST}, settings, state);
    };

    if (settings.options.listFileName)
        return endOfRunList(host, walkList(host, *settings.options.listFileName, convertEntry), state);

    // Where the shell has put the matching names in place of a wildcard, the
    // last of them would be overwritten by the one before it.
    if (host::shellExpandsWildcards() && countFileNames(arguments) > 2)
        endRun(host, msg::TOO_MANY_NAMES, ExitCode::PARAMETER_ERROR);
    const std::optional<FileArguments> files = chooseFiles(arguments);
    if (!files) endRun(host, msg::NO_FILE_NAME_ERROR, ExitCode::PARAMETER_ERROR);
    switch (files->mode) {
        case RunMode::LIST:
            return endOfRunList(host, convertSet(buildWildcardSet(host, files->outputName), convertEntry), state);
        case RunMode::TWO_NAMES:
            convertFile(host, FileJob{files->inputName, files->inputName, files->outputName, files->mode}, settings,
                        state);
            break;
        case RunMode::SINGLE_FILE:
            convertFile(host, FileJob{files->outputName, files->outputName, {}, files->mode}, settings, state);
            break;
    }
    return converted(state);
}

}  // namespace

int runKodaris(host::Host& host, const std::vector<std::string>& arguments) {
    ExitCode code = ExitCode::CONVERTED;
    try {
        code = run(host, arguments);
    } catch (const RunExit& exit) {
        code = exit.code;
    } catch (const std::exception& failure) {
        // Out of memory and the like: the files are cleaned up on the way
        // here, and the run still ends through the key wait.
        host.write(std::string("\n*** ") + failure.what() + " ***\n");
        code = ExitCode::STOPPED;
    }
    waitForKey(host);
    return static_cast<int>(code);
}

}  // namespace kodaris
