// COMP.BAT and DECOMP.BAT, which a mail reader runs in place of its
// archivers: the lines both mail readers' batch files are made of, keeping
// the user's own batch files under their backup names, and giving them back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "installer/messages.h"
#include "installer/undo_journal.h"
#include "platform/host.h"

namespace ugradik {

struct BatchFile {
    std::string_view name;
    std::string_view backup;
    std::string_view cannotCreate;
    std::string_view cannotWrite;
};

inline constexpr BatchFile COMP_BAT = {"COMP.BAT", "COMP.OLD", msg::CANNOT_CREATE_COMP, msg::CANNOT_WRITE_COMP};
inline constexpr BatchFile DECOMP_BAT = {"DECOMP.BAT", "DECOMP.OLD", msg::CANNOT_CREATE_DECOMP,
                                         msg::CANNOT_WRITE_DECOMP};

// The if-line of an archiver that has no command to run.
inline constexpr std::string_view NOTHING_TO_RUN = "REM Eh, tu nema nista\n";

// The converter path, a blank and the standard letter.
std::string converterCall(std::string_view converterPath, char letter);

// One archiver's line of a batch file: "if "%1" == "ZIP" " and the command.
std::string archiverLine(std::string_view archiver, std::string_view command);

// The saved command without its last `cut` characters, followed by "%2 %3"
// and a line end.
std::string adaptCommand(std::string_view savedCommand, std::size_t cut);

// Keeps an existing batch file under its backup name, unless that name is
// taken: an older backup is never overwritten.
void backupBatchFile(host::Files& files, const BatchFile& batch);

// Puts the backup back in place of the batch file. Without a backup the batch
// file is simply gone afterwards; a read-only one is left alone.
void restoreBatchFile(host::Files& files, const BatchFile& batch);

// Keeps the batch file there now (see backupBatchFile), then writes `text`
// in its place, every line end as CR LF. Every change is recorded in
// `journal`; a failure undoes the install and ends the installer with its
// message.
void installBatchFile(host::Host& host, UndoJournal& journal, const BatchFile& batch, std::string_view text);

}  // namespace ugradik
