#include "installer/directory_prompt.h"

#include "installer/line_editor.h"
#include "installer/menus.h"
#include "platform/dos_names.h"

namespace ugradik {
namespace {

// DOS keeps a directory of up to 64 characters.
constexpr std::size_t DIRECTORY_FIELD_WIDTH = 64;
constexpr char COLON = ':';

bool namesDrive(std::string_view entry) {
    return entry.size() >= 2 && entry[1] == COLON;
}

}  // namespace

std::optional<std::string> promptDirectory(host::Host& host, std::string_view prompt, std::string_view defaultText,
                                           std::string_view configA, std::string_view configB) {
    // A wrong directory, or one without the mail reader's configuration, just
    // asks again; a drive or directory changed on the way stays current.
    for (;;) {
        writeLine(host, prompt);
        std::string entry = editLine(host, DIRECTORY_FIELD_WIDTH, defaultText);
        host.write('\n');
        if (entry.empty()) return std::nullopt;

        if (namesDrive(entry)) {
            host::dos::upperAsciiInPlace(entry);
            // Anything but a letter names no drive at all.
            if (const std::optional<int> drive = host::dos::driveOf(entry)) host.setCurrentDrive(*drive);
        }
        host.write('\n');

        if (!host.changeDirectory(entry)) continue;
        if (!host.isWritableFile(configA) && !host.isWritableFile(configB)) continue;
        return entry;
    }
}

}  // namespace ugradik
