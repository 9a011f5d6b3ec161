#include "installer/batch_files.h"

#include <optional>

#include "installer/menus.h"

namespace ugradik {

std::string converterCall(std::string_view converterPath, char letter) {
    std::string call(converterPath);
    call += ' ';
    call += letter;
    return call;
}

std::string archiverLine(std::string_view archiver, std::string_view command) {
    std::string line = "if \"%1\" == \"";
    line += archiver;
    line += "\" ";
    line += command;
    return line;
}

// A command shorter than the cut loses all of itself and keeps only the
// arguments, so nothing outside it is ever read.
std::string adaptCommand(std::string_view savedCommand, std::size_t cut) {
    const std::size_t kept = savedCommand.size() > cut ? savedCommand.size() - cut : 0;
    std::string adapted(savedCommand.substr(0, kept));
    adapted += "%2 %3\n";
    return adapted;
}

BatchInstall planBatchInstall(host::Host& host, UndoJournal& journal, const BatchFile& batch) {
    BatchInstall plan{storedName(host, batch.name)};
    if (!host.exists(batch.name)) {
        journal.creates(std::string(batch.name));
    } else if (!host.exists(batch.backup)) {
        plan.keepAsBackup = true;
        journal.renames(plan.name, std::string(batch.backup));
        journal.creates(std::string(batch.name));
    } else if (host.isWritableFile(batch.name) && !journal.overwrites(plan.name)) {
        // One that cannot be written is left as it is: creating it fails.
        failRun(host, msg::fill(text(host, msg::CANNOT_READ_FILE), batch.name));
    }
    return plan;
}

void installBatchFile(host::Host& host, UndoJournal& journal, const BatchFile& batch, const BatchInstall& plan,
                      std::string_view contents) {
    // The journal has no bytes of a batch file it expected to move aside,
    // so one that stays where it is must not be overwritten.
    if (plan.keepAsBackup && !host.rename(plan.name, batch.backup)) journal.fail(host, text(host, batch.cannotCreate));
    auto writer = host.createText(batch.name);
    if (!writer) journal.fail(host, text(host, batch.cannotCreate));
    bool written = writer->write(contents);
    written = writer->close() && written;
    if (!written) journal.fail(host, text(host, batch.cannotWrite));
}

std::optional<BatchRestore> planBatchRestore(host::Host& host, UndoJournal& journal, const BatchFile& batch) {
    BatchRestore plan{storedName(host, batch.name)};
    if (!host.isWritableFile(batch.name)) return plan;
    plan.restore = true;
    if (!journal.deletes(plan.name)) return std::nullopt;
    if (host.exists(batch.backup)) journal.renames(storedName(host, batch.backup), std::string(batch.name));
    return plan;
}

void restoreBatchFile(host::Files& files, const BatchFile& batch, const BatchRestore& plan) {
    if (!plan.restore) return;
    files.remove(plan.name);
    files.rename(batch.backup, batch.name);
}

}  // namespace ugradik
