#include "converter/user_standard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "converter/run_exit.h"

namespace kodaris {

namespace {

constexpr std::string_view SOURCE_STANDARD_NOT_OPENED =
    "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi ulazni standard! ***\n";
constexpr std::string_view DESTINATION_STANDARD_NOT_OPENED =
    "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi izlazni standard! ***\n";
constexpr std::string_view USER_STANDARD_NOT_READ = "*** Nije moguce ucitati korisnicki definirani standard! ***\n";

constexpr int SOURCE_OPEN_FAILED = 7;
constexpr int SOURCE_READ_FAILED = 8;
constexpr int DESTINATION_OPEN_FAILED = 9;
constexpr int DESTINATION_READ_FAILED = 10;

// The line buffer of a ".std" file: a line, its line feed included, must be
// shorter than this.
constexpr std::size_t LINE_CAPACITY = 500;

[[noreturn]] void failWith(host::Host& host, std::string_view message, int code) {
    host.write(message);
    host.write('\n');
    throw RunExit{code};
}

// A line that filled the whole buffer without its line feed is too long,
// unless the text ends right there (a last line of 499 characters).
bool lineTooLong(host::TextReader& reader, const std::string& line) {
    if (line.size() < LINE_CAPACITY - 1 || line.back() == '\n') return false;
    return reader.nextByte() != -1 || reader.failed();
}

}  // namespace

std::string userStandardPath(std::string_view ownPath, char letter) {
    // DOS keeps the directory up to the last backslash or the drive's colon;
    // on POSIX a slash separates directories just as well.
    std::size_t cut = ownPath.find_last_of("\\/:");
    std::string path = cut == std::string_view::npos ? std::string() : std::string(ownPath.substr(0, cut + 1));
    path += letter;
    path += ".std";
    return path;
}

LetterTable loadUserStandard(host::Host& host, char letter, std::string_view ownPath, StandardRole role) {
    const bool source = role == StandardRole::SOURCE;
    std::unique_ptr<host::TextReader> reader = host.openTextReadHostPath(userStandardPath(ownPath, letter));
    if (!reader) {
        failWith(host, source ? SOURCE_STANDARD_NOT_OPENED : DESTINATION_STANDARD_NOT_OPENED,
                 source ? SOURCE_OPEN_FAILED : DESTINATION_OPEN_FAILED);
    }

    std::string line;
    do {
        if (!reader->readLine(line, LINE_CAPACITY) || reader->failed() || line.empty() || lineTooLong(*reader, line)) {
            failWith(host, USER_STANDARD_NOT_READ, source ? SOURCE_READ_FAILED : DESTINATION_READ_FAILED);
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
