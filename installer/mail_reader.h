// What the flows of every mail reader share: a small description of the
// reader, the removal that gives its backups back, and the install that
// rewrites its configuration and writes the batch files.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "installer/messages.h"
#include "installer/undo_journal.h"
#include "platform/host.h"

namespace ugradik {

struct InstallerContext {
    int startingDrive = 0;          // 0 = A, 1 = B, 2 = C, ...
    std::string startingDirectory;  // without drive and leading separator
    std::string converterPath;      // host path of kodaris beside the installer
};

// How a flow came back to the main menu.
enum class FlowEnd {
    RETURNED,      // normal return: the pause follows
    BACK_TO_MENU,  // key 6 of the standard submenu: no pause
};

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
    // Their backups: a directory holding one of these, or a configuration,
    // is the reader's, and only then is a journal there looked at.
    std::span<const std::string_view> backups;
    msg::Id removalIntro;
    msg::Id removed;
    // The backup in the current directory that a removal gives back, or none.
    std::optional<ConfigRestore> (*findBackup)(host::Host& host);
};

// The mail reader's directory, asked for with `prompt`, or none when cancelled.
std::optional<std::string> promptReaderDirectory(host::Host& host, const MailReader& reader, msg::Id prompt);

// Gives back the configuration and the batch files that an install kept.
FlowEnd removeFromMailReader(host::Host& host, const MailReader& reader, UndoJournal& journal);

// What one mail reader's install gives the step both installs share.
struct ConfigInstall {
    std::string_view configName;
    std::string_view backupName;
    // SLMR and OLX keep a text: read without its CRs up to a byte 1A, the
    // new one written with CR LF line ends. BlueWave's is bytes.
    bool text;
    msg::Id cannotRename;
    msg::Id cannotOpenBackup;
    msg::Id cannotRead;
    msg::Id cannotCreate;
    msg::Id cannotWrite;
};

// The new configuration and the two batch files (line ends as '\n'), made
// from the old configuration; a reader's refusal fails the flow.
struct InstallTexts {
    std::string config;
    std::string comp;
    std::string decomp;
};
using ConfigRewrite = std::function<InstallTexts(std::string_view oldConfig)>;

// The install in the current directory: the configuration goes by its
// backup name and is written anew, with its permissions; both batch files
// are written; all of it journalled first. A backup name already taken fails
// the flow with `cannotRename`, changing nothing.
FlowEnd installIntoMailReader(host::Host& host, UndoJournal& journal, const ConfigInstall& config,
                              const ConfigRewrite& rewrite, msg::Id installed);

}  // namespace ugradik
