#include "installer/mail_reader.h"

#include "installer/batch_files.h"
#include "installer/directory_prompt.h"
#include "installer/messages.h"

namespace ugradik {

std::optional<std::string> promptReaderDirectory(host::Host& host, const MailReader& reader, std::string_view prompt) {
    return promptDirectory(host, prompt, reader.defaultDirectory, reader.configA, reader.configB);
}

FlowEnd removeFromMailReader(host::Host& host, const MailReader& reader) {
    host.clearScreen();
    writeLine(host, reader.removalIntro);
    if (!promptReaderDirectory(host, reader, reader.removalPrompt)) return FlowEnd::RETURNED;

    const std::optional<ConfigRestore> restore = reader.findBackup(host);
    if (!restore) {
        writeLine(host, msg::NO_BACKUP);
        return FlowEnd::RETURNED;
    }
    // Neither result is looked at: whatever could not be given back stays.
    host.remove(restore->target);
    host.rename(restore->backup, restore->target);
    restoreBatchFile(host, COMP_BAT);
    restoreBatchFile(host, DECOMP_BAT);

    writeLine(host, reader.removed);
    return FlowEnd::RETURNED;
}

FlowEnd finishInstall(host::Host& host, UndoJournal& journal, std::string_view compText, std::string_view decompText,
                      std::string_view installed) {
    installBatchFile(host, journal, COMP_BAT, compText);
    installBatchFile(host, journal, DECOMP_BAT, decompText);
    writeLine(host, installed);
    return FlowEnd::RETURNED;
}

}  // namespace ugradik
