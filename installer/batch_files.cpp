#include "installer/batch_files.h"

#include <optional>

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

void backupBatchFile(host::Files& files, const BatchFile& batch) {
    if (files.exists(batch.name)) files.rename(batch.name, batch.backup);
}

void restoreBatchFile(host::Files& files, const BatchFile& batch) {
    if (!files.isWritableFile(batch.name)) return;
    files.remove(batch.name);
    files.rename(batch.backup, batch.name);
}

void installBatchFile(host::Host& host, UndoJournal& journal, const BatchFile& batch, std::string_view text) {
    const std::string oldName = storedName(host, batch.name);
    const bool batchExisted = host.exists(batch.name);
    const bool backupExisted = host.exists(batch.backup);
    backupBatchFile(host, batch);
    if (batchExisted && !backupExisted && !host.exists(batch.name) && host.exists(batch.backup)) {
        journal.renamed(oldName, std::string(batch.backup));
    }

    // With the backup name taken, the batch file that is there now gets
    // overwritten: keep its bytes so that a failure can give them back.
    std::optional<std::string> previous;
    const bool overwriting = host.exists(batch.name);
    if (overwriting) {
        if (auto file = host.openRead(batch.name)) previous = host::readWhole(*file);
    }

    auto writer = host.createText(batch.name);
    if (!writer) journal.fail(host, batch.cannotCreate);
    if (!overwriting) {
        journal.created(std::string(batch.name));
    } else if (previous) {
        journal.overwritten(storedName(host, batch.name), std::move(*previous));
    }
    bool written = writer->write(text);
    written = writer->close() && written;
    if (!written) journal.fail(host, batch.cannotWrite);
}

}  // namespace ugradik
