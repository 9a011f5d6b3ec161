// Every text the installer prints, in one place: one table for each language,
// read by the same keys; the first holds the program's own texts. Where a
// text is printed as a whole line, the code that prints it adds the line end;
// a "\n" inside a text is an empty line of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_table.h"

namespace ugradik::msg {

inline constexpr std::string_view VERSION = "ugradik " KODARIS_VERSION "\n";
// What --help writes: English in every language.
inline constexpr std::string_view USAGE_TEXT =
    "Usage: ugradik [--help | --version]\n"
    "\n"
    "Hooks the kodaris converter into the offline mail readers SLMR, OLX and\n"
    "BlueWave, and takes it out again. An interactive menu: choose the mail\n"
    "reader, the standard you read and write in, and the mail reader's\n"
    "directory. The reader's configuration is kept under its .OLD name and\n"
    "rewritten to pack and unpack through COMP.BAT and DECOMP.BAT, which run\n"
    "kodaris on replies (into CROSCII) and on incoming mail (into your\n"
    "standard). Removing puts the saved files back.\n"
    "\n"
    "ugradik must stand beside kodaris, under its own name. Keys come from\n"
    "standard input; from a pipe each byte is one key (13 is Enter, 27 ESC).\n"
    "\n"
    "Exit status: 0 after the menu's last item, 1 after a failed file step.\n";

enum Id : std::uint8_t {
    USAGE,
    START_TITLE,
    START_SUBTITLE,
    RENAMED,
    CONVERTER_MISSING,
    MENU_TITLE,
    MENU_SUBTITLE,
    CHOOSE,
    MENU_PROMPT,
    GOODBYE,
    INTRO_SLMR_OLX_FIRST,
    INTRO_BLUEWAVE_FIRST,
    INTRO_SECOND,
    INTRO_THIRD,
    INTRO_FOURTH,
    INTRO_SLMR_OLX_FIFTH,
    INTRO_BLUEWAVE_FIFTH,
    INTRO_SIXTH,
    STANDARD_PROMPT,
    UNEXPECTED_BEFORE,
    UNEXPECTED_AFTER,
    PAUSE,
    SLMR_OLX_PROMPT,
    BLUEWAVE_INSTALL_PROMPT,
    BLUEWAVE_REMOVAL_PROMPT,
    SLMR_OLX_DEFAULT_DIRECTORY,
    BLUEWAVE_DEFAULT_DIRECTORY,
    ROLLED_BACK,
    CANNOT_ROLL_BACK,
    CANNOT_CREATE_JOURNAL,
    SLMR_OLX_INSTALLED,
    BLUEWAVE_INSTALLED,
    SLMR_OLX_REMOVAL_INTRO,
    BLUEWAVE_REMOVAL_INTRO,
    SLMR_OLX_REMOVED,
    BLUEWAVE_REMOVED,
    NO_BACKUP,
    CANNOT_RENAME_OLX,
    CANNOT_RENAME_MR,
    CANNOT_OPEN_CONFIG_OLD,
    CANNOT_CREATE_OLX,
    CANNOT_CREATE_MR,
    CANNOT_READ_CONFIG_OLD,
    CANNOT_WRITE_OLX,
    CANNOT_WRITE_MR,
    CANNOT_RENAME_DOS,
    CANNOT_RENAME_200,
    CANNOT_OPEN_BACKUP_DOS,
    CANNOT_OPEN_BACKUP_200,
    CANNOT_CREATE_DOS,
    CANNOT_CREATE_200,
    CANNOT_READ_DOS,
    CANNOT_READ_200,
    CANNOT_WRITE_DOS,
    CANNOT_WRITE_200,
    TOO_SHORT_DOS,
    TOO_SHORT_200,
    ENTRY_TOO_LONG_DOS,
    ENTRY_TOO_LONG_200,
    CANNOT_CREATE_COMP,
    CANNOT_CREATE_DECOMP,
    CANNOT_WRITE_COMP,
    CANNOT_WRITE_DECOMP,
    CANNOT_READ_FILE,
    JOURNAL_REFUSED,
    LINK_REFUSED,
    KEPT_CHANGED,
    MESSAGE_COUNT,
};

// A table is made by Tables::of from its entries; a key left out or given
// twice does not compile.
using Tables = host::MessageTable<Id, MESSAGE_COUNT>;
using Table = Tables::Texts;

// clang-format off
inline constexpr Table CROATIAN = Tables::of({
    {USAGE, USAGE_TEXT},
    // Start.
    {START_TITLE, "\nInstalacijski program za Kodaris inacicu 2.5"},
    {START_SUBTITLE, "Ugradnja Kodaris konverzije u SLMR, OLX i BlueWave"},
    {RENAMED, "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***"},
    {CONVERTER_MISSING, "\n*** Instalacijski program se treba nalaziti u Kodarisovom direktoriju! ***"},
    // Main menu.
    {MENU_TITLE, "Instalacijski program za Kodaris inacicu 2.00"},
    {MENU_SUBTITLE, "Kodaris u programima za citanje QWK paketa\n"},
    {CHOOSE, "Odaberite:"},
    {MENU_PROMPT, "Odabir (1-5): "},
    {GOODBYE, "\n\nKraj instalacije.\n"},
    // Standard submenu: the introduction, with one line naming the mail reader
    // and one naming it again in the note on screen drivers.
    {INTRO_SLMR_OLX_FIRST, "Ovim postupkom cete podesiti SLMR/OLX da automatski konvertira sve QWK pakete"},
    {INTRO_BLUEWAVE_FIRST, "Ovim postupkom cete podesiti BlueWave da automatski konvertira sve QWK pakete"},
    {INTRO_SECOND, "kao i vase odgovore u odgovarajuce standarde.\n"},
    {INTRO_THIRD, "Potrebno je odrediti standard u kome zelite pisati i citati poruke."},
    {INTRO_FOURTH, "(Kodaris ce konvertirati poruke u koji god standard zelite, ali da biste"},
    {INTRO_SLMR_OLX_FIFTH, " mogli pisati i citati HR slova u SLMR/OLX-u bit ce vam potreban neki driver za"},
    {INTRO_BLUEWAVE_FIFTH, " mogli pisati i citati HR slova u BW-u bit ce vam potreban neki driver za"},
    {INTRO_SIXTH, " ekran i/ili tipkovnicu. Obicno je to CP852, podrzan i od DOS-a.)\n"},
    {STANDARD_PROMPT, "Odabir (1-6): "},
    // Anything else that ends a run, around the system's own words for it.
    {UNEXPECTED_BEFORE, "\n*** "},
    {UNEXPECTED_AFTER, " ***\n"},
    // Pause after a flow.
    {PAUSE, "\nPritisnite bilo koju tipku za nastavak:"},
    // Directory prompts and the field's default texts.
    {SLMR_OLX_PROMPT, "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)"},
    {BLUEWAVE_INSTALL_PROMPT, "U kojem direktoriju se nalazi BlueWave? (ESC za prekid)"},
    {BLUEWAVE_REMOVAL_PROMPT, "U kojem direktoriju se nalazi BW? (ESC za prekid)"},
    {SLMR_OLX_DEFAULT_DIRECTORY, "C:\\OLX"},
    {BLUEWAVE_DEFAULT_DIRECTORY, "C:\\BW"},
    // An install or removal in a directory where the last one was cut off
    // first puts the directory back as it was before that one.
    {ROLLED_BACK, "*** Prethodna instalacija je prekinuta: direktorij je vracen u prijasnje stanje. ***"},
    {CANNOT_ROLL_BACK, "*** Prethodna instalacija je prekinuta, a direktorij se ne moze vratiti u prijasnje stanje! ***"},
    // The journal of an install or removal, written before it changes anything.
    {CANNOT_CREATE_JOURNAL, "*** Ne mogu kreirati datoteku UGRADIK.JNL! ***"},
    // Ends of the flows.
    {SLMR_OLX_INSTALLED, "Konfiguriranje SLMR/OLX-a za rad sa Kodarisom uspjesno zavrseno!"},
    {BLUEWAVE_INSTALLED, "Instalacija Kodarisa u BlueWave uspjesno zavrsena!"},
    {SLMR_OLX_REMOVAL_INTRO, "Ovaj postupak ce maknuti Kodaris iz SLMR-a ili OLX-a.\n"},
    {BLUEWAVE_REMOVAL_INTRO, "Ovaj postupak ce maknuti Kodaris iz BW-a.\n"},
    {SLMR_OLX_REMOVED, "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!"},
    {BLUEWAVE_REMOVED, "Deinstalacija Kodarisa iz BW-a uspjesno zavrsena!"},
    {NO_BACKUP, "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***"},
    // Failed steps of an SLMR/OLX install. A failed read or write is undone like
    // a failed create rather than left as a half-written configuration.
    {CANNOT_RENAME_OLX, "*** Ne mogu preimenovati datoteku CONFIG.OLX u CONFIG.OLD! ***"},
    {CANNOT_RENAME_MR, "*** Ne mogu preimenovati datoteku CONFIG.MR u CONFIG.OLD! ***"},
    {CANNOT_OPEN_CONFIG_OLD, "*** Ne mogu otvoriti datoteku CONFIG.OLD! ***"},
    {CANNOT_CREATE_OLX, "*** Ne mogu kreirati datoteku CONFIG.OLX! ***"},
    {CANNOT_CREATE_MR, "*** Ne mogu kreirati datoteku CONFIG.MR! ***"},
    {CANNOT_READ_CONFIG_OLD, "*** Greska pri citanju CONFIG.OLD ***"},
    {CANNOT_WRITE_OLX, "*** Greska pri pisanju u CONFIG.OLX ***"},
    {CANNOT_WRITE_MR, "*** Greska pri pisanju u CONFIG.MR ***"},
    // Failed steps of a BlueWave install, for each kind of configuration.
    {CANNOT_RENAME_DOS, "*** Ne mogu preimenovati datoteku BWAVEDOS.CFG u BWAVEDOS.OLD! ***"},
    {CANNOT_RENAME_200, "*** Ne mogu preimenovati datoteku BWAVE200.CFG u BWAVE200.OLD! ***"},
    {CANNOT_OPEN_BACKUP_DOS, "*** Ne mogu otvoriti BWAVEDOS.OLD ***"},
    {CANNOT_OPEN_BACKUP_200, "*** Ne mogu otvoriti BWAVE200.OLD ***"},
    {CANNOT_CREATE_DOS, "*** Ne mogu otvoriti BWAVEDOS.CFG ***"},
    {CANNOT_CREATE_200, "*** Ne mogu otvoriti BWAVE200.CFG ***"},
    {CANNOT_READ_DOS, "*** Greska pri citanju BWAVEDOS.OLD ***"},
    {CANNOT_READ_200, "*** Greska pri citanju BWAVE200.OLD ***"},
    {CANNOT_WRITE_DOS, "*** Greska pri pisanju u BWAVEDOS.CFG ***"},
    {CANNOT_WRITE_200, "*** Greska pri pisanju u BWAVE200.CFG ***"},
    // Refusals before anything is changed: fields the file does not have, and an
    // entry that would run into the next field.
    {TOO_SHORT_DOS, "*** Datoteka BWAVEDOS.CFG je prekratka za BlueWave konfiguraciju! ***"},
    {TOO_SHORT_200, "*** Datoteka BWAVE200.CFG je prekratka za BlueWave konfiguraciju! ***"},
    {ENTRY_TOO_LONG_DOS, "*** Ime direktorija je predugo za BWAVEDOS.CFG: najvise 28 znakova! ***"},
    {ENTRY_TOO_LONG_200, "*** Ime direktorija je predugo za BWAVE200.CFG: najvise 49 znakova! ***"},
    // Failed batch files, both mail readers.
    {CANNOT_CREATE_COMP, "*** Ne mogu kreirati datoteku COMP.BAT! ***"},
    {CANNOT_CREATE_DECOMP, "*** Ne mogu kreirati datoteku DECOMP.BAT! ***"},
    {CANNOT_WRITE_COMP, "*** Greska pri pisanju u COMP.BAT ***"},
    {CANNOT_WRITE_DECOMP, "*** Greska pri pisanju u DECOMP.BAT ***"},
    // A file an install would overwrite, or a removal delete, whose bytes cannot
    // be read, so that the journal could not give them back.
    {CANNOT_READ_FILE, "*** Greska pri citanju %s ***"},
    // A journal that this installer cannot have written (a name it never
    // touches, too long, another user's, not a plain file): it is not obeyed.
    {JOURNAL_REFUSED, "*** Dnevnik %s nije valjan; nista nije promijenjeno. ***"},
    // A symbolic link where a flow would read or write: refused before anything
    // is changed.
    {LINK_REFUSED, "*** Datoteka %s je simbolicka veza; nista nije promijenjeno. ***"},
    // A file the rolled-back flow wrote that has been changed since: kept.
    {KEPT_CHANGED, "*** Datoteka %s je u medjuvremenu promijenjena; ostavljena je kakva jest. ***"},
});

// The menus' items, line by line.
inline constexpr std::string_view MENU_ITEMS[] = {
    "1 - Instalacija Kodaris konverzije u SLMR ili OLX",
    "2 - Deinstalacija Kodaris konverzije iz SLMR-a ili OLX-a",
    "3 - Instalacija Kodaris konverzije u BlueWave",
    "4 - Deinstalacija Kodaris konverzije iz BlueWave-a",
    "5 - Izlaz\n",
};
inline constexpr std::string_view STANDARD_ITEMS[] = {
    "1 - CROSCII (bivsi YUSCII, CROASCII)",
    "2 - Latin 2 (CP852)",
    "3 - Win 3.1 EE (CP1250)",
    "4 - D-standard (svedski skup znakova)",
    "5 - ISO 8859-2",
    "6 - Povratak na glavni izbornik\n",
};
// clang-format on

// The text with its one %s filled.
inline std::string fill(std::string_view pattern, std::string_view value) {
    const std::size_t at = pattern.find("%s");
    if (at == std::string_view::npos) return std::string(pattern);
    return std::string(pattern.substr(0, at)) + std::string(value) + std::string(pattern.substr(at + 2));
}

}  // namespace ugradik::msg
