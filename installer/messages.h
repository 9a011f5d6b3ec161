// Every text the installer's menus, prompts and start checks print, in one
// place. Texts shown "as a line" get their line end where they are printed.
#pragma once

#include <string_view>

namespace ugradik::msg {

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

// Pause after a flow.
inline constexpr std::string_view PAUSE = "\nPritisnite bilo koju tipku za nastavak:";

}  // namespace ugradik::msg
