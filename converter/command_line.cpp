#include "converter/command_line.h"

#include "platform/dos_names.h"
#include "platform/program_files.h"

namespace kodaris {

bool asksForHelp(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    const std::string& first = arguments[0];
    if (!first.empty() && first[0] == '?') return true;
    return first.size() >= 2 && (first[1] == 'H' || first[1] == 'h' || first[1] == '?');
}

RunOptions scanOptions(const std::vector<std::string>& arguments) {
    RunOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '!') {
            options.listFileName = argument.substr(1);
            continue;
        }
        if (!host::isOptionArgument(argument) || argument.size() < 2) continue;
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

std::size_t countFileNames(const std::vector<std::string>& arguments) {
    std::size_t names = 0;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!host::isOptionArgument(argument) && !(!argument.empty() && argument[0] == '!')) ++names;
    }
    return names;
}

std::optional<FileArguments> chooseFiles(const std::vector<std::string>& arguments) {
    std::size_t end = arguments.size();
    while (end > 1 && host::isOptionArgument(arguments[end - 1])) --end;
    if (end <= 1) return std::nullopt;
    FileArguments files{RunMode::SINGLE_FILE, {}, arguments[end - 1]};
    for (std::size_t i = end - 1; i > 1; --i) {
        if (!host::isOptionArgument(arguments[i - 1])) {
            files.mode = RunMode::TWO_NAMES;
            files.inputName = arguments[i - 1];
            break;
        }
    }
    if (host::dos::hasWildcard(files.outputName) ||
        (files.mode == RunMode::TWO_NAMES && host::dos::hasWildcard(files.inputName)))
        files.mode = RunMode::LIST;
    return files;
}

}  // namespace kodaris
