// What the flows of every mail reader share: a small description of the
// reader, the removal that gives its backups back, and the end of an install.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/batch_files.h"
#include "installer/menus.h"
#include "installer/undo_journal.h"
#include "platform/host.h"

namespace ugradik {

// The configuration a removal gives back: the backup and the name it goes
// back under, as that name stands in the directory.
struct ConfigRestore {
    std::string_view backup;
    std::string target;
};

struct MailReader {
    // The two lines of the standard submenu's introduction that name it.
    msg::Id introFirst;
    msg::Id introFifth;
    msg::Id installPrompt;
    msg::Id removalPrompt;
    msg::Id defaultDirectory;
    // The directory prompt takes a directory that holds either of them as a
    // writable file.
    std::string_view configA;
    std::string_view configB;
    msg::Id removalIntro;
    msg::Id removed;
    // The backup in the current directory that a removal gives back, or none.
    std::optional<ConfigRestore> (*findBackup)(host::Host& host);
};

// The mail reader's directory, asked for with `prompt`, or none when cancelled.
std::optional<std::string> promptReaderDirectory(host::Host& host, const MailReader& reader, msg::Id prompt);

// Gives back the configuration and the batch files that an install kept.
FlowEnd removeFromMailReader(host::Host& host, const MailReader& reader);

// The batch files' part of an install.
struct InstallPlan {
    BatchInstall comp;
    BatchInstall decomp;
};

// The start of both installs: the configuration `configName` is to go by
// `backupName` and be written anew, and both batch files are to be written.
// All of it is journalled, and then the configuration renamed. A backup name
// already taken ends the installer with `cannotRename`, changing nothing.
InstallPlan beginInstall(host::Host& host, UndoJournal& journal, const std::string& configName,
                         std::string_view backupName, msg::Id cannotRename);

// The end of both installs: the batch files, the journal removed, then the
// success text.
FlowEnd finishInstall(host::Host& host, UndoJournal& journal, const InstallPlan& plan, std::string_view compText,
                      std::string_view decompText, msg::Id installed);

}  // namespace ugradik
