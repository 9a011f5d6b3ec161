// The English table of the installer's texts, by the keys of messages.h, and
// the choice between the tables.
#pragma once

#include <span>
#include <string_view>

#include "installer/messages.h"
#include "platform/host.h"

namespace ugradik::msg {

// clang-format off
inline constexpr Table ENGLISH = Tables::of({
    {USAGE, USAGE_TEXT},
    {START_TITLE, "\nInstaller for Kodaris version 2.5"},
    {START_SUBTITLE, "Building Kodaris conversion into SLMR, OLX and BlueWave"},
    {RENAMED, "\n*** Who renamed me? How would you feel if I changed your name, huh? ***"},
    {CONVERTER_MISSING, "\n*** The installer must be in Kodaris's directory! ***"},
    {MENU_TITLE, "Installer for Kodaris version 2.00"},
    {MENU_SUBTITLE, "Kodaris in the programs that read QWK packets\n"},
    {CHOOSE, "Choose:"},
    {MENU_PROMPT, "Choice (1-5): "},
    {GOODBYE, "\n\nEnd of the installation.\n"},
    {INTRO_SLMR_OLX_FIRST, "This sets SLMR/OLX up to convert every QWK packet automatically,"},
    {INTRO_BLUEWAVE_FIRST, "This sets BlueWave up to convert every QWK packet automatically,"},
    {INTRO_SECOND, "and your replies, into the right standards.\n"},
    {INTRO_THIRD, "Choose the standard in which you want to write and read messages."},
    {INTRO_FOURTH, "(Kodaris will convert messages into whatever standard you want, but to"},
    {INTRO_SLMR_OLX_FIFTH, " write and read Croatian letters in SLMR/OLX you will need a driver for"},
    {INTRO_BLUEWAVE_FIFTH, " write and read Croatian letters in BW you will need a driver for"},
    {INTRO_SIXTH, " the screen and/or keyboard. Usually that is CP852, which DOS supports.)\n"},
    {STANDARD_PROMPT, "Choice (1-6): "},
    {UNEXPECTED_BEFORE, "\n*** "},
    {UNEXPECTED_AFTER, " ***\n"},
    {PAUSE, "\nPress any key to continue:"},
    {SLMR_OLX_PROMPT, "In which directory is SLMR/OLX? (ESC to stop)"},
    {BLUEWAVE_INSTALL_PROMPT, "In which directory is BlueWave? (ESC to stop)"},
    {BLUEWAVE_REMOVAL_PROMPT, "In which directory is BW? (ESC to stop)"},
    {SLMR_OLX_DEFAULT_DIRECTORY, "C:\\OLX"},
    {BLUEWAVE_DEFAULT_DIRECTORY, "C:\\BW"},
    {ROLLED_BACK, "*** The previous installation was cut off: the directory has been put back as it was. ***"},
    {CANNOT_ROLL_BACK, "*** The previous installation was cut off, and the directory cannot be put back as it was! ***"},
    {CANNOT_CREATE_JOURNAL, "*** Cannot create the file UGRADIK.JNL! ***"},
    {SLMR_OLX_INSTALLED, "Setting SLMR/OLX up to work with Kodaris has been completed successfully!"},
    {BLUEWAVE_INSTALLED, "Installing Kodaris into BlueWave has been completed successfully!"},
    {SLMR_OLX_REMOVAL_INTRO, "This will take Kodaris out of SLMR or OLX.\n"},
    {BLUEWAVE_REMOVAL_INTRO, "This will take Kodaris out of BW.\n"},
    {SLMR_OLX_REMOVED, "Removing Kodaris from SLMR/OLX has been completed successfully!"},
    {BLUEWAVE_REMOVED, "Removing Kodaris from BW has been completed successfully!"},
    {NO_BACKUP, "*** Kodaris cannot be removed. ***"},
    {CANNOT_RENAME_OLX, "*** Cannot rename the file CONFIG.OLX to CONFIG.OLD! ***"},
    {CANNOT_RENAME_MR, "*** Cannot rename the file CONFIG.MR to CONFIG.OLD! ***"},
    {CANNOT_OPEN_CONFIG_OLD, "*** Cannot open the file CONFIG.OLD! ***"},
    {CANNOT_CREATE_OLX, "*** Cannot create the file CONFIG.OLX! ***"},
    {CANNOT_CREATE_MR, "*** Cannot create the file CONFIG.MR! ***"},
    {CANNOT_READ_CONFIG_OLD, "*** Error reading CONFIG.OLD ***"},
    {CANNOT_WRITE_OLX, "*** Error writing to CONFIG.OLX ***"},
    {CANNOT_WRITE_MR, "*** Error writing to CONFIG.MR ***"},
    {CANNOT_RENAME_DOS, "*** Cannot rename the file BWAVEDOS.CFG to BWAVEDOS.OLD! ***"},
    {CANNOT_RENAME_200, "*** Cannot rename the file BWAVE200.CFG to BWAVE200.OLD! ***"},
    {CANNOT_OPEN_BACKUP_DOS, "*** Cannot open BWAVEDOS.OLD ***"},
    {CANNOT_OPEN_BACKUP_200, "*** Cannot open BWAVE200.OLD ***"},
    {CANNOT_CREATE_DOS, "*** Cannot open BWAVEDOS.CFG ***"},
    {CANNOT_CREATE_200, "*** Cannot open BWAVE200.CFG ***"},
    {CANNOT_READ_DOS, "*** Error reading BWAVEDOS.OLD ***"},
    {CANNOT_READ_200, "*** Error reading BWAVE200.OLD ***"},
    {CANNOT_WRITE_DOS, "*** Error writing to BWAVEDOS.CFG ***"},
    {CANNOT_WRITE_200, "*** Error writing to BWAVE200.CFG ***"},
    {TOO_SHORT_DOS, "*** The file BWAVEDOS.CFG is too short for a BlueWave configuration! ***"},
    {TOO_SHORT_200, "*** The file BWAVE200.CFG is too short for a BlueWave configuration! ***"},
    {ENTRY_TOO_LONG_DOS, "*** The directory name is too long for BWAVEDOS.CFG: 28 characters at most! ***"},
    {ENTRY_TOO_LONG_200, "*** The directory name is too long for BWAVE200.CFG: 49 characters at most! ***"},
    {CANNOT_CREATE_COMP, "*** Cannot create the file COMP.BAT! ***"},
    {CANNOT_CREATE_DECOMP, "*** Cannot create the file DECOMP.BAT! ***"},
    {CANNOT_WRITE_COMP, "*** Error writing to COMP.BAT ***"},
    {CANNOT_WRITE_DECOMP, "*** Error writing to DECOMP.BAT ***"},
    {CANNOT_READ_FILE, "*** Error reading %s ***"},
    {JOURNAL_REFUSED, "*** The journal %s is not valid; nothing has been changed. ***"},
    {LINK_REFUSED, "*** The file %s is a symbolic link; nothing has been changed. ***"},
    {KEPT_CHANGED, "*** The file %s has been changed meanwhile; it has been left as it is. ***"},
});

// Shown one by one by showMainMenu, in this order. The digit in each text is only what the user
// sees: readChoice accepts '1' to '5' and runFlow picks the flow by that key, so moving or
// renumbering a line here changes no behaviour and would only mislabel a flow. Keep the lines in
// step with MENU_ITEMS. The "\n" that ends the last item leaves an empty line before the prompt,
// as the line end is added when it is printed.
inline constexpr std::string_view ENGLISH_MENU_ITEMS[] = {
    "1 - Install Kodaris conversion into SLMR or OLX",
    "2 - Remove Kodaris conversion from SLMR or OLX",
    "3 - Install Kodaris conversion into BlueWave",
    "4 - Remove Kodaris conversion from BlueWave",
    "5 - Exit\n",
};
// The position of a line must agree with STANDARD_LETTERS in chooseStandard, which turns a key
// into an index: key '3' gives '3' - '1' = 2, the letter 'w', so the third line has to be the
// CP1250 one. Key '6' has no letter and returns none before the array is indexed. A new standard
// therefore needs a line in both languages, a letter, and a wider key range.
inline constexpr std::string_view ENGLISH_STANDARD_ITEMS[] = {
    "1 - CROSCII (formerly YUSCII, CROASCII)",
    "2 - Latin 2 (CP852)",
    "3 - Win 3.1 EE (CP1250)",
    "4 - D-standard (Swedish letters)",
    "5 - ISO 8859-2",
    "6 - Back to the main menu\n",
};
// clang-format on

inline const Table& textsIn(host::Language language) {
    // Croatian is the answer for every language but English, so a value added to host::Language
    // shows Croatian texts until it gets a branch here. Both tables are constants that live as
    // long as the program, so the reference, and the views text() takes out of it, stay valid.
    return language == host::Language::ENGLISH ? ENGLISH : CROATIAN;
}

// The language test has to match the one in textsIn, or the items would appear in another language
// than the title and the prompt around them.
inline std::span<const std::string_view> menuItemsIn(host::Language language) {
    // Each return makes a span from its own array, with that array's length. Unlike the keyed
    // tables, a line missing from one language still compiles here, and the menu is just printed
    // shorter.
    if (language == host::Language::ENGLISH) return ENGLISH_MENU_ITEMS;
    return MENU_ITEMS;
}

// The span only feeds the printing loop of chooseStandard. Its size does not limit the keys, which
// are fixed there as '1' to '6'.
inline std::span<const std::string_view> standardItemsIn(host::Language language) {
    // No strings are copied: the span points into the constant array, so a caller may keep it.
    if (language == host::Language::ENGLISH) return ENGLISH_STANDARD_ITEMS;
    // The same fallback as for the other texts: whatever is not English gets the Croatian items.
    return STANDARD_ITEMS;
}

}  // namespace ugradik::msg
