#include "installer/mail_reader.h"

#include "installer/batch_files.h"
#include "installer/directory_prompt.h"
#include "installer/messages.h"

namespace ugradik {

std::optional<std::string> promptReaderDirectory(host::Host& host, const MailReader& reader, msg::Id prompt) {
    return promptDirectory(host, text(host, prompt), text(host, reader.defaultDirectory), reader.configA,
                           reader.configB);
}

namespace {

// The configuration there now goes, and its backup takes its name; false when
// the configuration's bytes cannot be read.
bool planConfigRestore(host::Host& host, UndoJournal& journal, const ConfigRestore& restore) {
    const std::optional<std::uint8_t> attributes = host.attributes(restore.target);
    if (attributes && !(*attributes & host::ATTR_DIRECTORY) && !journal.deletes(restore.target)) return false;
    journal.renames(storedName(host, restore.backup), restore.target);
    return true;
}

}  // namespace

FlowEnd removeFromMailReader(host::Host& host, const MailReader& reader) {
    host.clearScreen();
    writeLine(host, reader.removalIntro);
    if (!promptReaderDirectory(host, reader, reader.removalPrompt)) return FlowEnd::RETURNED;

    const std::optional<ConfigRestore> restore = reader.findBackup(host);
    if (!restore) {
        writeLine(host, msg::NO_BACKUP);
        return FlowEnd::RETURNED;
    }
    UndoJournal journal(host);
    if (!planConfigRestore(host, journal, *restore)) {
        writeLine(host, msg::fill(text(host, msg::CANNOT_READ_FILE), restore->target));
        return FlowEnd::RETURNED;
    }
    const std::optional<BatchRestore> comp = planBatchRestore(host, journal, COMP_BAT);
    const std::optional<BatchRestore> decomp = comp ? planBatchRestore(host, journal, DECOMP_BAT) : std::nullopt;
    if (!comp || !decomp) {
        writeLine(host, msg::fill(text(host, msg::CANNOT_READ_FILE), comp ? DECOMP_BAT.name : COMP_BAT.name));
        return FlowEnd::RETURNED;
    }
    if (!journal.begin()) {
        writeLine(host, msg::CANNOT_CREATE_JOURNAL);
        return FlowEnd::RETURNED;
    }
    // Neither result is looked at: whatever could not be given back stays.
    host.remove(restore->target);
    host.rename(restore->backup, restore->target);
    restoreBatchFile(host, COMP_BAT, *comp);
    restoreBatchFile(host, DECOMP_BAT, *decomp);
    journal.finish();

    writeLine(host, reader.removed);
    return FlowEnd::RETURNED;
}

InstallPlan beginInstall(host::Host& host, UndoJournal& journal, const std::string& configName,
                         std::string_view backupName, msg::Id cannotRename) {
    // The rename would fail; and the journal could not tell that backup
    // from the configuration it is about to become.
    if (host.exists(backupName)) failRun(host, cannotRename);
    journal.renames(configName, std::string(backupName));
    journal.creates(configName);
    InstallPlan plan{planBatchInstall(host, journal, COMP_BAT), {}};
    plan.decomp = planBatchInstall(host, journal, DECOMP_BAT);
    if (!journal.begin()) failRun(host, msg::CANNOT_CREATE_JOURNAL);
    if (!host.rename(configName, backupName)) journal.fail(host, text(host, cannotRename));
    return plan;
}

FlowEnd finishInstall(host::Host& host, UndoJournal& journal, const InstallPlan& plan, std::string_view compText,
                      std::string_view decompText, msg::Id installed) {
    installBatchFile(host, journal, COMP_BAT, plan.comp, compText);
    installBatchFile(host, journal, DECOMP_BAT, plan.decomp, decompText);
    journal.finish();
    writeLine(host, installed);
    return FlowEnd::RETURNED;
}

}  // namespace ugradik
