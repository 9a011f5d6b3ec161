#include "converter/user_standard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "converter/messages.h"
#include "converter/run_exit.h"
#include "converter/user_table.h"
#include "platform/dos_names.h"

namespace kodaris {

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
    const std::string name = userStandardFile(host, letter, ownPath);
    std::unique_ptr<host::File> file = host.openReadHostPath(name);
    if (!file && !host.hostPathExists(name)) {
        // Not there at all: the user is told which file and where it was looked for.
        std::string places = userStandardPath(ownPath, letter);
        if (const std::optional<std::string> config = host.configDirectory())
            places += ", " + *config + letter + ".std";
        endRun(report,
               msg::fill(report.text(source ? msg::SOURCE_STANDARD_NOT_FOUND : msg::DESTINATION_STANDARD_NOT_FOUND),
                         std::string(1, letter) + ".std", places),
               source ? ExitCode::SOURCE_STANDARD_NOT_OPENED : ExitCode::DESTINATION_STANDARD_NOT_OPENED);
    }
    if (!file) {
        endRun(report, source ? msg::SOURCE_STANDARD_NOT_OPENED : msg::DESTINATION_STANDARD_NOT_OPENED,
               source ? ExitCode::SOURCE_STANDARD_NOT_OPENED : ExitCode::DESTINATION_STANDARD_NOT_OPENED);
    }

    // Read only as far as the table line.
    UserTableReader reader;
    UserTableReader::State state = UserTableReader::State::READING;
    std::uint8_t piece[4096];
    while (state == UserTableReader::State::READING) {
        const long n = file->read(piece, sizeof piece);
        if (n < 0) break;
        state = n == 0 ? reader.end() : reader.take(piece, static_cast<std::size_t>(n));
    }
    file->close();
    if (state != UserTableReader::State::DONE) {
        endRun(report, msg::USER_STANDARD_NOT_READ,
               source ? ExitCode::SOURCE_STANDARD_NOT_READ : ExitCode::DESTINATION_STANDARD_NOT_READ);
    }
    return reader.table();
}

}  // namespace kodaris
