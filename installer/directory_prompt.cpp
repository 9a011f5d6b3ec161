#include "installer/directory_prompt.h"

#include "installer/installer_exit.h"
#include "installer/line_editor.h"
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

bool holdsAny(host::Files& files, std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
        if (files.isWritableFile(name)) return true;
    }
    return false;
}

// A directory left half-changed by a flow that was cut off is put back
// first; one that cannot be, or whose journal this installer did not
// write, is not worked on at all.
void recover(host::Host& host) {
    const Recovery recovery = recoverInterruptedFlow(host);
    if (recovery.state == Recovery::REFUSED) failRun(host, msg::fill(text(host, msg::JOURNAL_REFUSED), JOURNAL_NAME));
    if (recovery.state == Recovery::ROLLED_BACK) writeLine(host, msg::ROLLED_BACK);
    for (const std::string& name : recovery.kept) writeLine(host, msg::fill(text(host, msg::KEPT_CHANGED), name));
    if (recovery.state == Recovery::FAILED) failRun(host, msg::CANNOT_ROLL_BACK);
}

}  // namespace

std::optional<std::string> promptDirectory(host::Host& host, std::string_view prompt, std::string_view defaultText,
                                           std::string_view configA, std::string_view configB,
                                           std::span<const std::string_view> backups) {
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
        const std::string_view configs[] = {configA, configB};
        // Only a directory of this mail reader's: a journal anywhere else is
        // none of the installer's business.
        if (!holdsAny(host, configs) && !holdsAny(host, backups)) continue;
        recover(host);
        if (!holdsAny(host, configs)) continue;
        return entry;
    }
}

}  // namespace ugradik
