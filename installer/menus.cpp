#include "installer/menus.h"

#include <array>

#include "installer/bluewave.h"
#include "installer/installer_exit.h"
#include "installer/mail_reader.h"
#include "installer/messages_english.h"
#include "installer/slmr_olx.h"
#include "platform/program_files.h"

namespace ugradik {
namespace {

// Reads key codes until one of first..last comes, ignoring every other code
// without echo; the two codes of an extended key are judged one by one. When
// no key will come any more, the choice is `atEndOfInput`.
char readChoice(host::Console& console, char first, char last, char atEndOfInput) {
    for (;;) {
        const int key = console.readKey();
        if (key == host::NO_KEY) return atEndOfInput;
        if (key >= first && key <= last) return static_cast<char>(key);
    }
}

InstallerContext startInstaller(host::Host& host) {
    writeLine(host, msg::START_TITLE);
    writeLine(host, msg::START_SUBTITLE);

    // A copy of the installer under any other name refuses to start, and the
    // converter is looked for beside it.
    const std::string ownPath = host.ownPath();
    if (!host::isProgramFile(ownPath, host::Program::INSTALLER)) failRun(host, msg::RENAMED);

    InstallerContext context;
    context.startingDrive = host.currentDrive();
    context.startingDirectory = host.currentDirectory(context.startingDrive);
    context.converterPath = host::programBeside(ownPath, host::Program::CONVERTER);
    // A host path beside the installer, whatever the drive mapping.
    if (!host.hostPathExists(context.converterPath)) failRun(host, msg::CONVERTER_MISSING);
    return context;
}

void showMainMenu(host::Host& host) {
    host.clearScreen();
    writeLine(host, msg::MENU_TITLE);
    writeLine(host, msg::MENU_SUBTITLE);
    writeLine(host, msg::CHOOSE);
    for (const std::string_view item : msg::menuItemsIn(host.language())) writeLine(host, item);
    host.write(text(host, msg::MENU_PROMPT));
}

// Key 5: the drive and directory that were current at start become current
// again, the directory as an absolute path on that drive.
void restoreStartingPlace(host::Host& host, const InstallerContext& context) {
    writeLine(host, msg::GOODBYE);
    host.setCurrentDrive(context.startingDrive);
    const std::string root{static_cast<char>('A' + context.startingDrive), ':', '\\'};
    host.changeDirectory(root + context.startingDirectory);
}

FlowEnd runFlow(host::Host& host, const InstallerContext& context, char choice, UndoJournal& journal) {
    switch (choice) {
        case '1':
            return installSlmrOlx(host, context, journal);
        case '2':
            return removeFromMailReader(host, SLMR_OLX, journal);
        case '3':
            return installBlueWave(host, context, journal);
        default:
            return removeFromMailReader(host, BLUEWAVE, journal);
    }
}

// The one place a failed flow is undone: by now every file the flow opened
// has been closed by its owner.
FlowEnd runFlowOrUndo(host::Host& host, const InstallerContext& context, char choice) {
    UndoJournal journal(host);
    try {
        return runFlow(host, context, choice, journal);
    } catch (const FlowFailure& failure) {
        const RollBack undone = journal.undo();
        writeLine(host, failure.message);
        for (const std::string& name : undone.kept) writeLine(host, msg::fill(text(host, msg::KEPT_CHANGED), name));
        throw InstallerExit{1};
    }
}

void runMainMenu(host::Host& host, const InstallerContext& context) {
    for (;;) {
        showMainMenu(host);
        const char choice = readChoice(host, '1', '5', '5');
        host.write(choice);
        if (choice == '5') {
            restoreStartingPlace(host, context);
            return;
        }
        if (runFlowOrUndo(host, context, choice) == FlowEnd::RETURNED) pauseForKey(host);
    }
}

}  // namespace

std::string_view text(host::Host& host, msg::Id id) {
    return msg::textsIn(host.language())[id];
}

void writeLine(host::Host& host, msg::Id id) {
    writeLine(host, text(host, id));
}

void failRun(host::Host& host, msg::Id message) {
    failRun(host, text(host, message));
}

void failStep(host::Host& host, msg::Id message) {
    failStep(text(host, message));
}

std::optional<char> chooseStandard(host::Host& host, const MailReader& reader) {
    host::Console& console = host;
    console.clearScreen();
    writeLine(host, reader.introFirst);
    writeLine(host, msg::INTRO_SECOND);
    writeLine(host, msg::INTRO_THIRD);
    writeLine(host, msg::INTRO_FOURTH);
    writeLine(host, reader.introFifth);
    writeLine(host, msg::INTRO_SIXTH);
    writeLine(host, msg::CHOOSE);
    for (const std::string_view item : msg::standardItemsIn(host.language())) writeLine(console, item);
    console.write(text(host, msg::STANDARD_PROMPT));

    // Keys 1 to 5 name the converter's letters for these standards.
    constexpr std::array<char, 5> STANDARD_LETTERS = {'c', 'l', 'w', 'd', 'i'};
    const char choice = readChoice(console, '1', '6', '6');
    console.write(choice);
    if (choice == '6') return std::nullopt;
    writeLine(console, "\n");
    return STANDARD_LETTERS[choice - '1'];
}

void pauseForKey(host::Host& host) {
    host.write(text(host, msg::PAUSE));
    host.readKey();
}

int runInstaller(host::Host& host, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            host.write(text(host, msg::USAGE));
            return 0;
        }
        if (argument == "--version") {
            host.write(msg::VERSION);
            return 0;
        }
    }
    try {
        const InstallerContext context = startInstaller(host);
        runMainMenu(host, context);
        return 0;
    } catch (const InstallerExit& exit) {
        return exit.code;
    }
}

}  // namespace ugradik
