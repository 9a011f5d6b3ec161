// Every text the installer prints, in one place. Where a text is printed as a
// whole line, the code that prints it adds the line end; a "\n" inside a text
// is an empty line of its own.
#pragma once

#include <string>
#include <string_view>

namespace ugradik::msg {

// For users of a Unix system.
inline constexpr std::string_view VERSION = "ugradik " KODARIS_VERSION "\n";
inline constexpr std::string_view USAGE =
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

// Start.
inline constexpr std::string_view START_TITLE = "\nInstalacijski program za Kodaris inacicu 2.5";
inline constexpr std::string_view START_SUBTITLE = "Ugradnja Kodaris konverzije u SLMR, OLX i BlueWave";
inline constexpr std::string_view RENAMED =
    "\n*** Tko me je preimenovao? Kako bi se ti osjecao da ti promijenim ime, ha? ***";
inline constexpr std::string_view CONVERTER_MISSING =
    "\n*** Instalacijski program se treba nalaziti u Kodarisovom direktoriju! ***";

// Main menu.
inline constexpr std::string_view MENU_TITLE = "Instalacijski program za Kodaris inacicu 2.00";
inline constexpr std::string_view MENU_SUBTITLE = "Kodaris u programima za citanje QWK paketa\n";
inline constexpr std::string_view CHOOSE = "Odaberite:";
inline constexpr std::string_view MENU_ITEMS[] = {
    "1 - Instalacija Kodaris konverzije u SLMR ili OLX",
    "2 - Deinstalacija Kodaris konverzije iz SLMR-a ili OLX-a",
    "3 - Instalacija Kodaris konverzije u BlueWave",
    "4 - Deinstalacija Kodaris konverzije iz BlueWave-a",
    "5 - Izlaz\n",
};
inline constexpr std::string_view MENU_PROMPT = "Odabir (1-5): ";
inline constexpr std::string_view GOODBYE = "\n\nKraj instalacije.\n";

// Standard submenu: the introduction, with one line naming the mail reader
// and one naming it again in the note on screen drivers.
inline constexpr std::string_view INTRO_SLMR_OLX_FIRST =
    "Ovim postupkom cete podesiti SLMR/OLX da automatski konvertira sve QWK pakete";
inline constexpr std::string_view INTRO_BLUEWAVE_FIRST =
    "Ovim postupkom cete podesiti BlueWave da automatski konvertira sve QWK pakete";
inline constexpr std::string_view INTRO_SECOND = "kao i vase odgovore u odgovarajuce standarde.\n";
inline constexpr std::string_view INTRO_THIRD = "Potrebno je odrediti standard u kome zelite pisati i citati poruke.";
inline constexpr std::string_view INTRO_FOURTH =
    "(Kodaris ce konvertirati poruke u koji god standard zelite, ali da biste";
inline constexpr std::string_view INTRO_SLMR_OLX_FIFTH =
    " mogli pisati i citati HR slova u SLMR/OLX-u bit ce vam potreban neki driver za";
inline constexpr std::string_view INTRO_BLUEWAVE_FIFTH =
    " mogli pisati i citati HR slova u BW-u bit ce vam potreban neki driver za";
inline constexpr std::string_view INTRO_SIXTH = " ekran i/ili tipkovnicu. Obicno je to CP852, podrzan i od DOS-a.)\n";
// clang-format off
inline constexpr std::string_view STANDARD_ITEMS[] = {
    "1 - CROSCII (bivsi YUSCII, CROASCII)",
    "2 - Latin 2 (CP852)",
    "3 - Win 3.1 EE (CP1250)",
    "4 - D-standard (svedski skup znakova)",
    "5 - ISO 8859-2",
    "6 - Povratak na glavni izbornik\n",
};
// clang-format on
inline constexpr std::string_view STANDARD_PROMPT = "Odabir (1-6): ";

// Anything else that ends a run, around the system's own words for it.
inline constexpr std::string_view UNEXPECTED_BEFORE = "\n*** ";
inline constexpr std::string_view UNEXPECTED_AFTER = " ***\n";

// Pause after a flow.
inline constexpr std::string_view PAUSE = "\nPritisnite bilo koju tipku za nastavak:";

// Directory prompts and the field's default texts.
inline constexpr std::string_view SLMR_OLX_PROMPT = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)";
inline constexpr std::string_view BLUEWAVE_INSTALL_PROMPT = "U kojem direktoriju se nalazi BlueWave? (ESC za prekid)";
inline constexpr std::string_view BLUEWAVE_REMOVAL_PROMPT = "U kojem direktoriju se nalazi BW? (ESC za prekid)";
inline constexpr std::string_view SLMR_OLX_DEFAULT_DIRECTORY = "C:\\OLX";
inline constexpr std::string_view BLUEWAVE_DEFAULT_DIRECTORY = "C:\\BW";

// An install or removal in a directory where the last one was cut off
// first puts the directory back as it was before that one.
inline constexpr std::string_view ROLLED_BACK =
    "*** Prethodna instalacija je prekinuta: direktorij je vracen u prijasnje stanje. ***";
inline constexpr std::string_view CANNOT_ROLL_BACK =
    "*** Prethodna instalacija je prekinuta, a direktorij se ne moze vratiti u prijasnje stanje! ***";
// The journal of an install or removal, written before it changes anything.
inline constexpr std::string_view CANNOT_CREATE_JOURNAL = "*** Ne mogu kreirati datoteku UGRADIK.JNL! ***";

// Ends of the flows.
inline constexpr std::string_view SLMR_OLX_INSTALLED =
    "Konfiguriranje SLMR/OLX-a za rad sa Kodarisom uspjesno zavrseno!";
inline constexpr std::string_view BLUEWAVE_INSTALLED = "Instalacija Kodarisa u BlueWave uspjesno zavrsena!";
inline constexpr std::string_view SLMR_OLX_REMOVAL_INTRO = "Ovaj postupak ce maknuti Kodaris iz SLMR-a ili OLX-a.\n";
inline constexpr std::string_view BLUEWAVE_REMOVAL_INTRO = "Ovaj postupak ce maknuti Kodaris iz BW-a.\n";
inline constexpr std::string_view SLMR_OLX_REMOVED = "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!";
inline constexpr std::string_view BLUEWAVE_REMOVED = "Deinstalacija Kodarisa iz BW-a uspjesno zavrsena!";
inline constexpr std::string_view NO_BACKUP = "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***";

// Failed steps of an SLMR/OLX install. A failed read or write is undone like
// a failed create rather than left as a half-written configuration.
inline constexpr std::string_view CANNOT_RENAME_OLX = "*** Ne mogu preimenovati datoteku CONFIG.OLX u CONFIG.OLD! ***";
inline constexpr std::string_view CANNOT_RENAME_MR = "*** Ne mogu preimenovati datoteku CONFIG.MR u CONFIG.OLD! ***";
inline constexpr std::string_view CANNOT_OPEN_CONFIG_OLD = "*** Ne mogu otvoriti datoteku CONFIG.OLD! ***";
inline constexpr std::string_view CANNOT_CREATE_OLX = "*** Ne mogu kreirati datoteku CONFIG.OLX! ***";
inline constexpr std::string_view CANNOT_CREATE_MR = "*** Ne mogu kreirati datoteku CONFIG.MR! ***";
inline constexpr std::string_view CANNOT_READ_CONFIG_OLD = "*** Greska pri citanju CONFIG.OLD ***";
inline constexpr std::string_view CANNOT_WRITE_OLX = "*** Greska pri pisanju u CONFIG.OLX ***";
inline constexpr std::string_view CANNOT_WRITE_MR = "*** Greska pri pisanju u CONFIG.MR ***";

// Failed steps of a BlueWave install, for each kind of configuration.
inline constexpr std::string_view CANNOT_RENAME_DOS =
    "*** Ne mogu preimenovati datoteku BWAVEDOS.CFG u BWAVEDOS.OLD! ***";
inline constexpr std::string_view CANNOT_RENAME_200 =
    "*** Ne mogu preimenovati datoteku BWAVE200.CFG u BWAVE200.OLD! ***";
inline constexpr std::string_view CANNOT_OPEN_BACKUP_DOS = "*** Ne mogu otvoriti BWAVEDOS.OLD ***";
inline constexpr std::string_view CANNOT_OPEN_BACKUP_200 = "*** Ne mogu otvoriti BWAVE200.OLD ***";
inline constexpr std::string_view CANNOT_CREATE_DOS = "*** Ne mogu otvoriti BWAVEDOS.CFG ***";
inline constexpr std::string_view CANNOT_CREATE_200 = "*** Ne mogu otvoriti BWAVE200.CFG ***";
inline constexpr std::string_view CANNOT_READ_DOS = "*** Greska pri citanju BWAVEDOS.OLD ***";
inline constexpr std::string_view CANNOT_READ_200 = "*** Greska pri citanju BWAVE200.OLD ***";
inline constexpr std::string_view CANNOT_WRITE_DOS = "*** Greska pri pisanju u BWAVEDOS.CFG ***";
inline constexpr std::string_view CANNOT_WRITE_200 = "*** Greska pri pisanju u BWAVE200.CFG ***";
// Refusals before anything is changed: fields the file does not have, and an
// entry that would run into the next field.
inline constexpr std::string_view TOO_SHORT_DOS =
    "*** Datoteka BWAVEDOS.CFG je prekratka za BlueWave konfiguraciju! ***";
inline constexpr std::string_view TOO_SHORT_200 =
    "*** Datoteka BWAVE200.CFG je prekratka za BlueWave konfiguraciju! ***";
inline constexpr std::string_view ENTRY_TOO_LONG_DOS =
    "*** Ime direktorija je predugo za BWAVEDOS.CFG: najvise 28 znakova! ***";
inline constexpr std::string_view ENTRY_TOO_LONG_200 =
    "*** Ime direktorija je predugo za BWAVE200.CFG: najvise 49 znakova! ***";

// Failed batch files, both mail readers.
inline constexpr std::string_view CANNOT_CREATE_COMP = "*** Ne mogu kreirati datoteku COMP.BAT! ***";
inline constexpr std::string_view CANNOT_CREATE_DECOMP = "*** Ne mogu kreirati datoteku DECOMP.BAT! ***";
inline constexpr std::string_view CANNOT_WRITE_COMP = "*** Greska pri pisanju u COMP.BAT ***";
inline constexpr std::string_view CANNOT_WRITE_DECOMP = "*** Greska pri pisanju u DECOMP.BAT ***";

// A journal that this installer cannot have written (a name it never
// touches, too long, another user's, not a plain file): it is not obeyed.
inline std::string journalRefused(std::string_view name) {
    return "*** Dnevnik " + std::string(name) + " nije valjan; nista nije promijenjeno. ***";
}
// A symbolic link where a flow would read or write: refused before anything
// is changed.
inline std::string linkRefused(std::string_view name) {
    return "*** Datoteka " + std::string(name) + " je simbolicka veza; nista nije promijenjeno. ***";
}
// A file the rolled-back flow wrote that has been changed since: kept.
inline std::string keptChanged(std::string_view name) {
    return "*** Datoteka " + std::string(name) + " je u medjuvremenu promijenjena; ostavljena je kakva jest. ***";
}

// A file an install would overwrite, or a removal delete, whose bytes cannot
// be read, so that the journal could not give them back.
inline std::string cannotRead(std::string_view name) {
    return "*** Greska pri citanju " + std::string(name) + " ***";
}

}  // namespace ugradik::msg
