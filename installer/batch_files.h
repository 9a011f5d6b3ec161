// COMP.BAT and DECOMP.BAT, which a mail reader runs in place of its
// archivers: the lines both mail readers' batch files are made of, keeping
// the user's own batch files under their backup names, and giving them back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "installer/messages.h"
#include "installer/undo_journal.h"
#include "platform/host.h"

namespace ugradik {

struct BatchFile {
    std::string_view name;
    std::string_view backup;
    msg::Id cannotCreate;
    msg::Id cannotWrite;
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

// A text with '\n' line ends as a DOS text file holds it: CR LF.
std::string dosTextBytes(std::string_view text);

// What installing one batch file will do, decided before anything changes.
struct BatchInstall {
    std::string name;           // the batch file there now, as it stands
    bool keepAsBackup = false;  // it goes by its backup name first
    bool overwrite = false;     // it stays where it is and gets the new bytes
};

// Plans the install of one batch file, to hold `bytes`, and records it in
// `journal`: an existing batch file is kept under its backup name, unless
// that name is taken (an older backup is never overwritten); then the batch
// file there is overwritten, its bytes kept in the journal. A batch file
// whose bytes cannot be read, or whose name another entry shares, fails the
// flow before anything is changed.
BatchInstall planBatchInstall(host::Host& host, UndoJournal& journal, const BatchFile& batch, std::string_view bytes);

// Carries the plan out: the old batch file aside, then `bytes` in its place,
// complete or not at all. A batch file overwritten keeps its permissions; a
// new one takes those of `model`, the configuration its commands come from
// (which may hold a password), or is made as any new file when there is none.
// A failure fails the flow with its message.
void installBatchFile(host::Host& host, const BatchFile& batch, const BatchInstall& plan, std::string_view bytes,
                      std::string_view model);

// What giving a batch file's backup back will do: a batch file there as a
// writable file goes, and its backup, if any, takes its name; a missing or
// read-only one is left alone.
struct BatchRestore {
    std::string name;  // the batch file there now, as it stands
    bool restore = false;
};

// None when the batch file's bytes cannot be read, so that the journal could
// not give it back. A copy a roll-back puts back takes the permissions of
// `model`, as the install gave them.
std::optional<BatchRestore> planBatchRestore(host::Host& host, UndoJournal& journal, const BatchFile& batch,
                                             std::string_view model);

// Without a backup the batch file is simply gone afterwards.
void restoreBatchFile(host::Files& files, const BatchFile& batch, const BatchRestore& plan);

// Writes `bytes` as the replacement's file, on disk before it takes its
// place; false when any of it fails (the target is then as it was).
bool commitBytes(std::unique_ptr<host::Replacement> replacement, std::string_view bytes);

}  // namespace ugradik
