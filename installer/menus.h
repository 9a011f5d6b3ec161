// The installer's run: its start checks, the main menu that calls the four
// flows, the standard submenu and the pause, and the one way out of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/messages.h"
#include "platform/host.h"

namespace ugradik {

struct InstallerContext {
    int startingDrive = 0;          // 0 = A, 1 = B, 2 = C, ...
    std::string startingDirectory;  // without drive and leading separator
    std::string converterPath;      // host path of kodaris beside the installer
};

// Thrown to end the installer; caught in runInstaller.
struct InstallerExit {
    int code;
};

// How a flow came back to the main menu.
enum class FlowEnd {
    RETURNED,      // normal return: the pause follows
    BACK_TO_MENU,  // key 6 of the standard submenu: no pause
};

struct MailReader;

// A text in the language the host's locale asks for.
std::string_view text(host::Host& host, msg::Id id);

void writeLine(host::Console& console, std::string_view text);
void writeLine(host::Host& host, msg::Id id);

// Prints the message and a line end, and ends the installer with exit code 1.
[[noreturn]] void failRun(host::Console& console, std::string_view message);
[[noreturn]] void failRun(host::Host& host, msg::Id message);

// The standard letter (c, l, w, d or i), or none for "back to the main menu".
std::optional<char> chooseStandard(host::Host& host, const MailReader& reader);

void pauseForKey(host::Host& host);

// The whole program, from the title to the exit code.
// `arguments` are the words after the program name: only --help and
// --version mean anything; every other word is ignored, as on DOS.
int runInstaller(host::Host& host, const std::vector<std::string>& arguments = {});

}  // namespace ugradik
