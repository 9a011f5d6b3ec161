#include "installer/mail_reader.h"

#include "installer/batch_files.h"
#include "installer/directory_prompt.h"
#include "installer/installer_exit.h"
#include "installer/messages.h"

namespace ugradik {

std::optional<std::string> promptReaderDirectory(host::Host& host, const MailReader& reader, msg::Id prompt) {
    return promptDirectory(host, text(host, prompt), text(host, reader.defaultDirectory), reader.configA,
                           reader.configB, reader.backups);
}

namespace {

// A text file as DOS reads it: no CRs, and a byte 1A ends it.
std::string dosTextOf(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    return text;
}

std::optional<std::string> readFile(host::Files& files, std::string_view name) {
    auto file = files.openRead(name);
    if (!file) return std::nullopt;
    return host::readWhole(*file);
}

// A link in the directory is never followed: a flow that would touch one
// changes nothing.
void refuseLinks(host::Host& host, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (host.isLink(name)) failStep(msg::fill(text(host, msg::LINK_REFUSED), name));
    }
}

void refuseBatchLinks(host::Host& host) {
    refuseLinks(host, {COMP_BAT.name, COMP_BAT.backup, DECOMP_BAT.name, DECOMP_BAT.backup});
}

// The configuration there now goes, and its backup takes its name; false when
// the configuration's bytes cannot be read.
bool planConfigRestore(host::Host& host, UndoJournal& journal, const ConfigRestore& restore) {
    const std::optional<std::uint8_t> attributes = host.attributes(restore.target);
    // A copy put back takes the permissions of the backup, as the install
    // gave them to the configuration.
    if (attributes && !(*attributes & host::ATTR_DIRECTORY) &&
        !journal.deletes(restore.target, std::string(restore.backup))) {
        return false;
    }
    journal.renames(storedName(host, restore.backup), restore.target);
    return true;
}

}  // namespace

FlowEnd removeFromMailReader(host::Host& host, const MailReader& reader, UndoJournal& journal) {
    host.clearScreen();
    writeLine(host, reader.removalIntro);
    if (!promptReaderDirectory(host, reader, reader.removalPrompt)) return FlowEnd::RETURNED;

    const std::optional<ConfigRestore> restore = reader.findBackup(host);
    if (!restore) {
        writeLine(host, msg::NO_BACKUP);
        return FlowEnd::RETURNED;
    }
    refuseLinks(host, {restore->backup, restore->target});
    refuseBatchLinks(host);
    if (!planConfigRestore(host, journal, *restore)) {
        writeLine(host, msg::fill(text(host, msg::CANNOT_READ_FILE), restore->target));
        return FlowEnd::RETURNED;
    }
    const std::optional<BatchRestore> comp = planBatchRestore(host, journal, COMP_BAT, restore->backup);
    const std::optional<BatchRestore> decomp =
        comp ? planBatchRestore(host, journal, DECOMP_BAT, restore->backup) : std::nullopt;
    if (!comp || !decomp) {
        writeLine(host, msg::fill(text(host, msg::CANNOT_READ_FILE), comp ? DECOMP_BAT.name : COMP_BAT.name));
        return FlowEnd::RETURNED;
    }
    if (!journal.begin()) failStep(host, msg::CANNOT_CREATE_JOURNAL);
    // Neither result is looked at: whatever could not be given back stays.
    host.remove(restore->target);
    host.rename(restore->backup, restore->target);
    restoreBatchFile(host, COMP_BAT, *comp);
    restoreBatchFile(host, DECOMP_BAT, *decomp);
    journal.finish();

    writeLine(host, reader.removed);
    return FlowEnd::RETURNED;
}

FlowEnd installIntoMailReader(host::Host& host, UndoJournal& journal, const ConfigInstall& config,
                              const ConfigRewrite& rewrite, msg::Id installed) {
    const std::string configName = storedName(host, config.configName);
    refuseLinks(host, {configName, config.backupName});
    refuseBatchLinks(host);
    // The rename would fail; and the journal could not tell that backup
    // from the configuration it is about to become.
    if (host.exists(config.backupName)) failStep(host, config.cannotRename);
    // Once the configuration is aside, its name must reach nothing else.
    if (nameIsShared(host, configName)) failStep(host, config.cannotCreate);

    // Everything the install writes is known before it changes anything.
    const std::optional<std::string> old = readFile(host, configName);
    if (!old) failStep(msg::fill(text(host, msg::CANNOT_READ_FILE), configName));
    InstallTexts texts = rewrite(config.text ? dosTextOf(*old) : *old);
    const std::string configBytes = config.text ? dosTextBytes(texts.config) : std::move(texts.config);
    const std::string compBytes = dosTextBytes(texts.comp);
    const std::string decompBytes = dosTextBytes(texts.decomp);

    journal.renames(configName, std::string(config.backupName));
    journal.creates(configName, configBytes);
    const BatchInstall comp = planBatchInstall(host, journal, COMP_BAT, compBytes);
    const BatchInstall decomp = planBatchInstall(host, journal, DECOMP_BAT, decompBytes);
    if (!journal.begin()) failStep(host, msg::CANNOT_CREATE_JOURNAL);

    if (!host.rename(configName, config.backupName)) failStep(host, config.cannotRename);
    {
        // The backup is read again as the configuration's source: it must
        // still be what the new one was made from.
        auto in = host.openRead(config.backupName);
        if (!in) failStep(host, config.cannotOpenBackup);
        const std::optional<std::string> again = host::readWhole(*in);
        if (!again || *again != *old) failStep(host, config.cannotRead);
    }
    auto out = host.createReplacementLike(configName, config.backupName);
    if (!out) failStep(host, config.cannotCreate);
    if (!commitBytes(std::move(out), configBytes)) failStep(host, config.cannotWrite);

    installBatchFile(host, COMP_BAT, comp, compBytes, config.backupName);
    installBatchFile(host, DECOMP_BAT, decomp, decompBytes, config.backupName);
    journal.finish();
    writeLine(host, installed);
    return FlowEnd::RETURNED;
}

}  // namespace ugradik
