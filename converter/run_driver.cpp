#include "converter/run_driver.h"

#include <array>
#include <exception>

#include "converter/command_line.h"
#include "converter/detection_report.h"
#include "converter/file_sets.h"
#include "converter/jobs.h"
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

constexpr LoweredText BANNER_TITLE("Kodaris " KODARIS_VERSION " - konverzija HR znakova u tekstu", 3);
constexpr LoweredText BANNER_AUTHORS("Autor: razvojni tim Kodaris", 2);
constexpr LoweredText ENGLISH_BANNER_TITLE("Kodaris " KODARIS_VERSION " - Croatian letters in plain text", 3);
constexpr LoweredText ENGLISH_BANNER_AUTHORS("By the Kodaris developers", 2);

template <std::size_t N>
void appendRaised(std::string& text, const LoweredText<N>& line) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        text.push_back(static_cast<char>(static_cast<unsigned char>(line.bytes[i]) + line.amount));
}

template <std::size_t T, std::size_t A>
std::string bannerOf(const LoweredText<T>& title, const LoweredText<A>& authors) {
    std::string banner = "\n";
    appendRaised(banner, title);
    banner += "\n";
    appendRaised(banner, authors);
    banner += "\n\n";
    return banner;
}

void writeBanner(Report& report) {
    report.write(report.language() == host::Language::ENGLISH ? bannerOf(ENGLISH_BANNER_TITLE, ENGLISH_BANNER_AUTHORS)
                                                              : bannerOf(BANNER_TITLE, BANNER_AUTHORS));
}

void showHelp(host::Clock& clock, Report& report) {
    std::string help;
    for (std::string_view line : msg::helpLinesIn(report.language())) help += msg::asLine(line);
    report.write(help);
    // Time to read it, where someone is there to read it.
    if (report.batch()) return;
    clock.pauseSeconds(4);
    clock.pauseSeconds(6);
}

void waitForKey(Report& report) {
    if (report.batch()) return;
    report.write(report.text(msg::PRESS_ANY_KEY));
    report.discardWaitingKeys();
    report.readKey();
}

// 'u' names UTF-8, unless a "u.std" stands where user-defined standards are
// looked up: set-ups made before UTF-8 was built in keep their standard.
StandardId standardNamed(host::Host& host, char letter) {
    const StandardId id = standardForLetter(letter);
    if (id == UTF8 && userStandardExists(host, letter, host.ownPath())) return USER_DEFINED;
    return id;
}

// The matrix and the user-defined standards it names, in the order their
// failures are reported: the source's file, the destination's, then ASCII
// as a source.
RunSettings readStandards(host::Host& host, Report& report, std::string matrix) {
    host::dos::lowerAsciiInPlace(matrix);
    // The program's own place only where a user table is looked for.
    RunSettings settings;
    const StandardId first = standardNamed(host, matrix[0]);
    LetterTable firstTable{};
    if (first == USER_DEFINED)
        firstTable = loadUserStandard(host, report, matrix[0], host.ownPath(), StandardRole::SOURCE);
    if (matrix.size() == 1) {
        // One letter names the destination; each file's source is detected.
        settings.destination = first;
        settings.destinationTable = firstTable;
        return settings;
    }
    settings.source = first;
    settings.userSourceTable = firstTable;
    settings.destination = standardNamed(host, matrix[1]);
    if (settings.destination == USER_DEFINED)
        settings.destinationTable =
            loadUserStandard(host, report, matrix[1], host.ownPath(), StandardRole::DESTINATION);
    if (settings.source == ASCII) endRun(report, msg::ASCII_SOURCE_REFUSED, ExitCode::ASCII_SOURCE);
    return settings;
}

RunSettings readSettings(host::Host& host, Report& report, const CommandLine& line) {
    const std::string& matrix = line.arguments[0];
    if (line.arguments.size() < 2 || matrix.empty() || matrix.size() > 2)
        endRun(report, msg::PARAMETER_ERROR, ExitCode::PARAMETER_ERROR);
    RunSettings settings = readStandards(host, report, matrix);
    if (usesBuiltInTable(settings.destination)) settings.destinationTable = builtInTable(settings.destination);
    settings.options = scanOptions(line);
    settings.options.allCharacters = line.longOptions.allCharacters;
    if (settings.options.bbsSource) settings.source = CROSCII_AND_LATIN2;
    return settings;
}

// The entries of a set converted as they come.
class OneAtATime final : public EntryConverter {
public:
    OneAtATime(host::Host& host, Report& report, const RunSettings& settings, RunState& state)
        : host_(host), report_(report), settings_(settings), state_(state) {}
    FileOutcome convert(const SetEntry& entry) override {
        return convertFile(host_, report_, FileJob{entry.name, entry.shown, {}, RunMode::LIST}, settings_, state_);
    }

private:
    host::Host& host_;
    Report& report_;
    const RunSettings& settings_;
    RunState& state_;
};

// Converted, unless characters stood replaced: a caller must know.
ExitCode converted(const RunState& state) {
    return state.replacements == 0 ? ExitCode::CONVERTED : ExitCode::CONVERTED_WITH_REPLACEMENTS;
}

ExitCode endOfRunList(Report& report, const ListSummary& summary, const RunState& state) {
    const ExitCode code = endOfList(report, summary);
    return code == ExitCode::CONVERTED ? converted(state) : code;
}

ExitCode convert(host::Host& host, Report& report, const CommandLine& line) {
    writeBanner(report);
    if (asksForHelp(line)) {
        showHelp(host, report);
        return ExitCode::PARAMETER_ERROR;
    }
    const RunSettings settings = readSettings(host, report, line);
    RunState state;
    state.markers = settings.options.markerState;
    // Many files at once only where a set or a list has many, and only where
    // no question waits for an answer.
    const unsigned workers = line.longOptions.jobs ? workerCount(*line.longOptions.jobs) : 1;
    const std::optional<FileArguments> files = chooseFiles(line);
    const bool manyFiles = settings.options.listFileName || (files && files->mode == RunMode::LIST);
    if (manyFiles && line.longOptions.jobs && *line.longOptions.jobs != 1 && !settings.options.overwriteWithoutAsking &&
        !report.batch())
        endRun(report, msg::JOBS_NEED_ANSWERS, ExitCode::PARAMETER_ERROR);
    OneAtATime oneAtATime(host, report, settings, state);
    std::optional<JobPool> pool;
    if (manyFiles && workers > 1) pool.emplace(host, report, settings, state, workers);
    EntryConverter& converter = pool ? static_cast<EntryConverter&>(*pool) : oneAtATime;
    Report& setReport = pool ? pool->report() : report;

    if (settings.options.listFileName)
        return endOfRunList(report, walkList(host, setReport, *settings.options.listFileName, converter), state);

    // Where the shell has put the matching names in place of a wildcard, the
    // last of them would be overwritten by the one before it.
    if (host::shellExpandsWildcards() && countFileNames(line) > 2)
        endRun(report, msg::TOO_MANY_NAMES, ExitCode::PARAMETER_ERROR);
    if (!files) endRun(report, msg::NO_FILE_NAME_ERROR, ExitCode::PARAMETER_ERROR);
    if (files->mode == RunMode::LIST)
        return endOfRunList(report, convertSet(buildWildcardSet(host, report, files->outputName), converter), state);
    FileJob job{files->outputName, files->outputName, {}, RunMode::SINGLE_FILE};
    if (files->mode == RunMode::TWO_NAMES || files->inputIsStream) {
        // A single "-" is a filter: standard input into standard output.
        const std::string& input = files->mode == RunMode::TWO_NAMES ? files->inputName : files->outputName;
        job = FileJob{input, input, files->outputName, RunMode::TWO_NAMES, files->inputIsStream, files->outputIsStream};
    }
    convertFile(host, report, job, settings, state);
    return converted(state);
}

// The user-defined standards a run can find, by their letters.
void listStandards(host::Host& host, const Report& report) {
    std::string text(report.text(msg::BUILT_IN_STANDARDS));
    const std::string ownPath = host.ownPath();
    for (int byte = 1; byte < 256; ++byte) {
        const char letter = static_cast<char>(byte);
        // A to Z are lowered before they name a standard; a slash names no file.
        if ((letter >= 'A' && letter <= 'Z') || letter == '/') continue;
        const StandardId id = standardForLetter(letter);
        if (id != USER_DEFINED && id != UTF8) continue;
        if (!userStandardExists(host, letter, ownPath)) continue;
        text += msg::fill(report.text(msg::LISTED_USER_STANDARD), std::string(1, letter),
                          userStandardFile(host, letter, ownPath));
        if (id == UTF8) text += report.text(msg::IN_PLACE_OF_UTF8);
        text += '\n';
    }
    host.write(text);
}

int run(host::Host& host, const CommandLine& line, Report& report) {
    const LongOptions& options = line.longOptions;
    if (options.help) {
        host.write(report.text(msg::USAGE));
        return 0;
    }
    if (options.version) {
        host.write(msg::VERSION);
        return 0;
    }
    if (options.unknown) {
        endRun(report, msg::fill(report.text(msg::UNKNOWN_OPTION), *options.unknown), ExitCode::PARAMETER_ERROR);
    }
    if (options.badJobs) endRun(report, msg::JOBS_VALUE, ExitCode::PARAMETER_ERROR);
    if (options.list) {
        listStandards(host, report);
        return 0;
    }
    if (options.detect) return static_cast<int>(reportStandards(host, report, namesToDetect(line)));
    return static_cast<int>(convert(host, report, line));
}

}  // namespace

int runKodaris(host::Host& host, const std::vector<std::string>& words) {
    const CommandLine line = readCommandLine(words);
    const LongOptions& options = line.longOptions;
    // Standard streams that carry data, a detection report and --quiet keep
    // standard input away from keys and the screen text off standard output.
    const bool streams = usesStandardStreams(line);
    // A filter says nothing on success, as other filters do.
    const std::optional<FileArguments> files = line.arguments.empty() ? std::nullopt : chooseFiles(line);
    const bool filter = !options.detect && files && files->outputIsStream;
    Report report(host, Report::Mode{.toErrors = streams || options.detect,
                                     .quiet = options.quiet || filter,
                                     .batch = options.batch || options.quiet || streams || options.detect,
                                     .language = host.language()});
    int code = 0;
    try {
        code = run(host, line, report);
    } catch (const RunExit& exit) {
        code = static_cast<int>(exit.code);
    } catch (const std::exception& failure) {
        // Out of memory and the like: the files are cleaned up on the way
        // here, and the run still ends through the key wait.
        report.warn(std::string("\n*** ") + failure.what() + " ***\n");
        code = static_cast<int>(ExitCode::STOPPED);
    }
    if (!options.help && !options.version && !options.list) waitForKey(report);
    return code;
}

}  // namespace kodaris
