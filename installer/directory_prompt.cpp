#include "installer/directory_prompt.h"

#include "installer/line_editor.h"
#include "installer/menus.h"
#include "installer/messages.h"
#include "installer/undo_journal.h"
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
        // A directory left half-changed by a flow that was cut off is put
        // back first; one that cannot be is not worked on at all.
        switch (recoverInterruptedFlow(host)) {
            case Recovery::NONE:
                break;
            case Recovery::ROLLED_BACK:
                writeLine(host, msg::ROLLED_BACK);
                break;
            case Recovery::FAILED:
                failRun(host, msg::CANNOT_ROLL_BACK);
        }
        if (!host.isWritableFile(configA) && !host.isWritableFile(configB)) continue;
        return entry;
    }
}

}  // namespace ugradik
