#include "installer/batch_files.h"

#include <optional>

#include "installer/installer_exit.h"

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

std::string dosTextBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

BatchInstall planBatchInstall(host::Host& host, UndoJournal& journal, const BatchFile& batch, std::string_view bytes) {
    BatchInstall plan{storedName(host, batch.name)};
    if (!host.exists(batch.name)) {
        journal.creates(std::string(batch.name), bytes);
    } else if (!host.exists(batch.backup)) {
        // Once it is aside, its name must reach nothing else.
        if (nameIsShared(host, batch.name)) failStep(host, batch.cannotCreate);
        plan.keepAsBackup = true;
        journal.renames(plan.name, std::string(batch.backup));
        journal.creates(std::string(batch.name), bytes);
    } else if (host.isWritableFile(batch.name)) {
        plan.overwrite = true;
        if (!journal.overwrites(plan.name, bytes)) failStep(msg::fill(text(host, msg::CANNOT_READ_FILE), batch.name));
    }
    // One that cannot be written is left as it is: creating it fails.
    return plan;
}

bool commitBytes(std::unique_ptr<host::Replacement> replacement, std::string_view bytes) {
    return host::writeAll(replacement->file(), bytes) && replacement->file().sync() && replacement->commit();
}

void installBatchFile(host::Host& host, const BatchFile& batch, const BatchInstall& plan, std::string_view bytes,
                      std::string_view model) {
    // The journal has no bytes of a batch file it expected to move aside,
    // so one that stays where it is must not be overwritten.
    if (plan.keepAsBackup && !host.rename(plan.name, batch.backup)) failStep(host, batch.cannotCreate);
    std::unique_ptr<host::Replacement> replacement;
    if (plan.overwrite) {
        replacement = host.createReplacementLike(plan.name, plan.name);
    } else if (!host.exists(batch.name)) {
        replacement =
            host.exists(model) ? host.createReplacementLike(batch.name, model) : host.createReplacement(batch.name);
    }
    if (!replacement) failStep(host, batch.cannotCreate);
    if (!commitBytes(std::move(replacement), bytes)) failStep(host, batch.cannotWrite);
}

std::optional<BatchRestore> planBatchRestore(host::Host& host, UndoJournal& journal, const BatchFile& batch,
                                             std::string_view model) {
    BatchRestore plan{storedName(host, batch.name)};
    if (!host.isWritableFile(batch.name)) return plan;
    plan.restore = true;
    if (!journal.deletes(plan.name, std::string(model))) return std::nullopt;
    if (host.exists(batch.backup)) journal.renames(storedName(host, batch.backup), std::string(batch.name));
    return plan;
}

void restoreBatchFile(host::Files& files, const BatchFile& batch, const BatchRestore& plan) {
    if (!plan.restore) return;
    files.remove(plan.name);
    files.rename(batch.backup, batch.name);
}

}  // namespace ugradik
