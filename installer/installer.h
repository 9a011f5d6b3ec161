// What the installer's four flows share: the run's context, the way out with
// an exit code, and the steps of the menus and batch files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ugradik {

struct InstallerContext {
    int startingDrive = 0;          // 0 = A, 1 = B, 2 = C, ...
    std::string startingDirectory;  // without drive and leading separator
    std::string converterPath;      // host path of kodaris beside the installer
};

// Thrown to end the installer; caught in the program's entry point.
struct InstallerExit {
    int code;
};

enum class MailReader { SLMR_OLX, BLUEWAVE };

// How a flow came back to the main menu.
enum class FlowEnd {
    RETURNED,      // normal return: the pause follows
    BACK_TO_MENU,  // key 6 of the standard submenu: no pause
};

// The standard letter (c, l, w, d or i), or none for "back to the main menu".
std::optional<char> chooseStandard(host::Host& host, MailReader reader);

// The directory entry, or none when cancelled. On an entry the current drive
// and directory are those of the entry.
std::optional<std::string> promptDirectory(host::Host& host, std::string_view prompt, std::string_view defaultText,
                                           std::string_view configA, std::string_view configB);

void pauseForKey(host::Host& host);

void backupBatchFile(host::Host& host, std::string_view batchName, std::string_view backupName);
void restoreBatchFile(host::Host& host, std::string_view batchName, std::string_view backupName);

// The converter path, a blank and the standard letter.
std::string converterCall(const InstallerContext& context, char letter);
// The same written into a batch file, no line end.
bool writeConverterCall(host::TextWriter& batch, const InstallerContext& context, char letter);

// One archiver's line of a batch file: "if "%1" == "ZIP" " and the command.
std::string archiverLine(std::string_view archiver, std::string_view command);

// The saved command without its last n characters, followed by "%2 %3\n".
std::string adaptCommand(std::string_view savedCommand, std::size_t cut);

// The four flows (SLMR/OLX and BlueWave).
FlowEnd installSlmrOlx(host::Host& host, const InstallerContext& context);
FlowEnd removeSlmrOlx(host::Host& host, const InstallerContext& context);
FlowEnd installBlueWave(host::Host& host, const InstallerContext& context);
FlowEnd removeBlueWave(host::Host& host, const InstallerContext& context);

// The whole program, from the title to the exit code.
int runInstaller(host::Host& host);

}  // namespace ugradik
