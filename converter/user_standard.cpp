#include "converter/user_standard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "converter/messages.h"
#include "converter/run_exit.h"
#include "platform/dos_names.h"

namespace kodaris {

namespace {

// The line buffer of a ".std" file: a line, its line feed included, must be
// shorter than this.
constexpr std::size_t LINE_CAPACITY = 500;

// A line that filled the whole buffer without its line feed is too long,
// unless the text ends right there (a last line of 499 characters).
bool lineTooLong(host::TextReader& reader, const std::string& line) {
    if (line.size() < LINE_CAPACITY - 1 || line.back() == '\n') return false;
    return reader.nextByte() != -1 || reader.failed();
}

}  // namespace

std::string userStandardPath(std::string_view ownPath, char letter) {
    // The directory up to the last backslash or the drive's colon; a slash
    // separates directories just as well.
    std::string path(host::dos::directoryPart(ownPath));
    path += letter;
    path += ".std";
    return path;
}

std::string userStandardFile(host::Host& host, char letter, std::string_view ownPath) {
    std::string beside = userStandardPath(ownPath, letter);
    if (host.hostPathExists(beside)) return beside;
    // An installed program's own directory is no place for a user's files.
    if (const std::optional<std::string> config = host.configDirectory()) {
        std::string inConfig = *config + letter + ".std";
        if (host.hostPathExists(inConfig)) return inConfig;
    }
    return beside;
}

bool userStandardExists(host::Host& host, char letter, std::string_view ownPath) {
    return host.hostPathExists(userStandardFile(host, letter, ownPath));
}

LetterTable loadUserStandard(host::Host& host, Report& report, char letter, std::string_view ownPath,
                             StandardRole role) {
    const bool source = role == StandardRole::SOURCE;
    const std::string file = userStandardFile(host, letter, ownPath);
    std::unique_ptr<host::TextReader> reader = host.openTextReadHostPath(file);
    if (!reader && !host.hostPathExists(file)) {
        // Not there at all: the user is told which file and where it was looked for.
        std::string places = userStandardPath(ownPath, letter);
        if (const std::optional<std::string> config = host.configDirectory())
            places += ", " + *config + letter + ".std";
        endRun(report,
               msg::fill(report.text(source ? msg::SOURCE_STANDARD_NOT_FOUND : msg::DESTINATION_STANDARD_NOT_FOUND),
                         std::string(1, letter) + ".std", places),
               source ? ExitCode::SOURCE_STANDARD_NOT_OPENED : ExitCode::DESTINATION_STANDARD_NOT_OPENED);
    }
    if (!reader) {
        endRun(report, source ? msg::SOURCE_STANDARD_NOT_OPENED : msg::DESTINATION_STANDARD_NOT_OPENED,
               source ? ExitCode::SOURCE_STANDARD_NOT_OPENED : ExitCode::DESTINATION_STANDARD_NOT_OPENED);
    }

    std::string line;
    do {
        if (!reader->readLine(line, LINE_CAPACITY) || reader->failed() || line.empty() || lineTooLong(*reader, line)) {
            endRun(report, msg::USER_STANDARD_NOT_READ,
                   source ? ExitCode::SOURCE_STANDARD_NOT_READ : ExitCode::DESTINATION_STANDARD_NOT_READ);
        }
    } while (line[0] == '#');
    reader->close();

    // The line as read, line feed included; a short line (or one cut by a
    // zero byte) leaves zero bytes in the rest of the table.
    LetterTable table{};
    for (std::size_t i = 0; i < table.size() && i < line.size() && line[i] != '\0'; ++i) {
        table[i] = static_cast<std::uint8_t>(line[i]);
    }
    return table;
}

}  // namespace kodaris
