// The installer's start, its main menu loop and exit, the standard submenu and
// the pause that follows a flow.
#include <array>

#include "installer/installer.h"
#include "installer/messages.h"
#include "platform/program_files.h"

namespace ugradik {
namespace {

void writeLine(host::Host& host, std::string_view text) {
    host.write(text);
    host.write('\n');
}

// Reads key codes until one of first..last comes, ignoring every other code
// without echo; the two codes of an extended key are judged one by one. When
// no key will come any more, the choice is `atEndOfInput`.
char readChoice(host::Host& host, char first, char last, char atEndOfInput) {
    for (;;) {
        int key = host.readKey();
        if (key == host::NO_KEY) return atEndOfInput;
        if (key >= first && key <= last) return static_cast<char>(key);
    }
}

[[noreturn]] void failStart(host::Host& host, std::string_view message) {
    writeLine(host, message);
    throw InstallerExit{1};
}

InstallerContext startInstaller(host::Host& host) {
    writeLine(host, msg::START_TITLE);
    writeLine(host, msg::START_SUBTITLE);

    // A copy of the installer under any other name refuses to start, and the
    // converter is looked for beside it.
    const std::string ownPath = host.ownPath();
    if (!host::isProgramFile(ownPath, host::Program::INSTALLER)) failStart(host, msg::RENAMED);

    InstallerContext context;
    context.startingDrive = host.currentDrive();
    context.startingDirectory = host.currentDirectory(context.startingDrive);
    context.converterPath = host::programBeside(ownPath, host::Program::CONVERTER);
    // A host path beside the installer, whatever the drive mapping.
    if (!host.hostPathExists(context.converterPath)) failStart(host, msg::CONVERTER_MISSING);
    return context;
}

void showMainMenu(host::Host& host) {
    host.clearScreen();
    writeLine(host, msg::MENU_TITLE);
    writeLine(host, msg::MENU_SUBTITLE);
    writeLine(host, msg::CHOOSE);
    for (std::string_view item : msg::MENU_ITEMS) writeLine(host, item);
    host.write(msg::MENU_PROMPT);
}

// Key 5: the drive and directory that were current at start become current
// again, the directory as an absolute path on that drive.
void restoreStartingPlace(host::Host& host, const InstallerContext& context) {
    writeLine(host, msg::GOODBYE);
    host.setCurrentDrive(context.startingDrive);
    std::string root{static_cast<char>('A' + context.startingDrive), ':', '\\'};
    host.changeDirectory(root + context.startingDirectory);
}

void runMainMenu(host::Host& host, const InstallerContext& context) {
    for (;;) {
        showMainMenu(host);
        char choice = readChoice(host, '1', '5', '5');
        host.write(choice);
        FlowEnd end;
        switch (choice) {
            case '1':
                end = installSlmrOlx(host, context);
                break;
            case '2':
                end = removeSlmrOlx(host, context);
                break;
            case '3':
                end = installBlueWave(host, context);
                break;
            case '4':
                end = removeBlueWave(host, context);
                break;
            default:
                restoreStartingPlace(host, context);
                return;
        }
        if (end == FlowEnd::RETURNED) pauseForKey(host);
    }
}

}  // namespace

std::optional<char> chooseStandard(host::Host& host, MailReader reader) {
    bool blueWave = reader == MailReader::BLUEWAVE;
    host.clearScreen();
    writeLine(host, blueWave ? msg::INTRO_BLUEWAVE_FIRST : msg::INTRO_SLMR_OLX_FIRST);
    writeLine(host, msg::INTRO_SECOND);
    writeLine(host, msg::INTRO_THIRD);
    writeLine(host, msg::INTRO_FOURTH);
    writeLine(host, blueWave ? msg::INTRO_BLUEWAVE_FIFTH : msg::INTRO_SLMR_OLX_FIFTH);
    writeLine(host, msg::INTRO_SIXTH);
    writeLine(host, msg::CHOOSE);
    for (std::string_view item : msg::STANDARD_ITEMS) writeLine(host, item);
    host.write(msg::STANDARD_PROMPT);

    // Keys 1 to 5 name the converter's letters for these standards.
    constexpr std::array<char, 5> STANDARD_LETTERS = {'c', 'l', 'w', 'd', 'i'};
    char choice = readChoice(host, '1', '6', '6');
    host.write(choice);
    if (choice == '6') return std::nullopt;
    writeLine(host, "\n");
    return STANDARD_LETTERS[choice - '1'];
}

void pauseForKey(host::Host& host) {
    host.write(msg::PAUSE);
    host.readKey();
}

int runInstaller(host::Host& host) {
    try {
        InstallerContext context = startInstaller(host);
        runMainMenu(host, context);
        return 0;
    } catch (const InstallerExit& exit) {
        return exit.code;
    }
}

}  // namespace ugradik
