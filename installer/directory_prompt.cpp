// The directory prompt of all four flows: the mail reader's directory, edited
// in a field, made current together with its drive.
#include "installer/installer.h"
#include "installer/line_editor.h"

namespace ugradik {
namespace {

// DOS keeps a directory of up to 64 characters.
constexpr std::size_t DIRECTORY_FIELD_WIDTH = 64;

bool namesDrive(std::string_view entry) {
    return entry.size() >= 2 && entry[1] == ':';
}

void upperCaseAsciiLetters(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

}  // namespace

std::optional<std::string> promptDirectory(host::Host& host, std::string_view prompt, std::string_view defaultText,
                                           std::string_view configA, std::string_view configB) {
    // A wrong directory, or one without the mail reader's configuration, just
    // asks again; a drive or directory changed on the way stays current.
    for (;;) {
        host.write(prompt);
        host.write('\n');
        std::string entry = editLine(host, DIRECTORY_FIELD_WIDTH, defaultText);
        host.write('\n');
        if (entry.empty()) return std::nullopt;

        if (namesDrive(entry)) {
            upperCaseAsciiLetters(entry);
            int drive = entry[0] - 'A';
            // Anything but a letter names no drive at all.
            if (drive >= 0 && drive < 26) host.setCurrentDrive(drive);
        }
        host.write('\n');

        if (!host.changeDirectory(entry)) continue;
        if (!host.isWritableFile(configA) && !host.isWritableFile(configB)) continue;
        return entry;
    }
}

}  // namespace ugradik
