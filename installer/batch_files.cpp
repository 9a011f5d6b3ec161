// Steps on COMP.BAT and DECOMP.BAT that the mail-reader flows share.
#include "installer/installer.h"

namespace ugradik {

// An older backup is never overwritten: when the backup name is taken the
// rename fails, and the flow's new batch file then replaces the current one.
void backupBatchFile(host::Host& host, std::string_view batchName, std::string_view backupName) {
    if (host.exists(batchName)) host.rename(batchName, backupName);
}

// Without a backup the batch file is simply gone afterwards; a read-only one
// is left alone.
void restoreBatchFile(host::Host& host, std::string_view batchName, std::string_view backupName) {
    if (!host.isWritableFile(batchName)) return;
    host.remove(batchName);
    host.rename(backupName, batchName);
}

std::string converterCall(const InstallerContext& context, char letter) {
    std::string call = context.converterPath;
    call += ' ';
    call += letter;
    return call;
}

bool writeConverterCall(host::TextWriter& batch, const InstallerContext& context, char letter) {
    return batch.write(converterCall(context, letter));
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
    std::size_t kept = savedCommand.size() > cut ? savedCommand.size() - cut : 0;
    std::string adapted(savedCommand.substr(0, kept));
    adapted += "%2 %3\n";
    return adapted;
}

}  // namespace ugradik
