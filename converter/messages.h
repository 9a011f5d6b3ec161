// Everything kodaris says, in one place: one table for each language the
// program speaks, read by the same keys. The first table holds the program's
// own texts; English is written where the user's locale asks for it. Texts
// that end in "\n" are written as they stand; `asLine` adds the one line end
// of a message written as a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_table.h"

namespace kodaris::msg {

// For texts without a line end of their own, such as SAME_STANDARD or NOT_DETECTED. After a text
// that already ends in "\n" this would leave an empty line.
inline std::string asLine(std::string_view text) {
    return std::string(text) + "\n";
}

// The macro must be a string literal, since the compiler joins it with the texts on either side.
inline constexpr std::string_view VERSION = "kodaris " KODARIS_VERSION "\n";
// The same in every language: four backspaces and the percentage.
inline constexpr std::string_view PROGRESS = "\b\b\b\b%d%%";

// What --help and --list write: English in every language.
inline constexpr std::string_view BUILT_IN_STANDARDS_TEXT =
    "a  ASCII, letters without diacritics (only as a destination)\n"
    "c  CROSCII (CROASCII, formerly YUSCII)\n"
    "l  Latin 2, code page 852\n"
    "w  Win 3.1 EE, code page 1250\n"
    "i  ISO 8859-2\n"
    "d  D-standard, the Swedish letters of code page 437\n"
    "u  UTF-8 (Unicode)\n";
// Its list of standards says in another layout what BUILT_IN_STANDARDS_TEXT and HELP_LINES say, so
// a standard added to one belongs in all three.
inline constexpr std::string_view USAGE_TEXT =
    "Usage: kodaris MATRIX [OPTION]... [INPUT] OUTPUT\n"
    "       kodaris MATRIX [OPTION]... FILE | 'PATTERN' | !LIST\n"
    "       kodaris --detect [--quiet] [NAME]...\n"
    "       kodaris --list | --help | --version\n"
    "\n"
    "Converts the Croatian letters of plain-text files between the character\n"
    "standards they were written in; only the bytes of the ten letters change.\n"
    "\n"
    "MATRIX is two letters, the standard a text is in and the one to convert it\n"
    "into; one letter names the destination, and each file's source is detected.\n"
    "  a  ASCII, letters without diacritics (only as a destination)\n"
    "  c  CROSCII (CROASCII, formerly YUSCII), 7-bit\n"
    "  l  Latin 2, code page 852          w  Win 3.1 EE, code page 1250\n"
    "  i  ISO 8859-2                      d  D-standard (code page 437 letters)\n"
    "  u  UTF-8; where a u.std file stands, u names that standard instead\n"
    "  x  any other character: the user-defined standard in x.std, beside the\n"
    "     program or in $XDG_CONFIG_HOME/kodaris (~/.config/kodaris)\n"
    "\n"
    "One FILE is converted in place; INPUT is converted into OUTPUT; a quoted\n"
    "wildcard PATTERN converts every matching file in place; !LIST converts every\n"
    "file the list file names. A lone - is standard input or standard output\n"
    "(kodaris cl - - is a filter, which writes only failures and warnings, to\n"
    "standard error). With no NAME, --detect reads standard input.\n"
    "\n"
    "Messages are in English where the locale's language is English (LC_ALL,\n"
    "LC_MESSAGES or LANG begins with en), and in Croatian everywhere else.\n"
    "\n"
    "Options of the DOS program (the first letter counts, / or - alike):\n"
    "  /GLUP    every CROSCII character is a letter (no context rules)\n"
    "  /PRICEK  convert nothing until the first $on$\n"
    "  /OSTAVI  keep the markers $off$ and $on$ in the output\n"
    "  /RAZMAK  write blanks in place of the markers\n"
    "  /NEMOJ   the markers are ordinary text\n"
    "  /BBS     convert from CROSCII and Latin 2 mixed in one text\n"
    "  /DA!     overwrite without asking\n"
    "  /ESC     ESC does not stop the conversion\n"
    "  /?       the help of the DOS program, with its pauses\n"
    "Long options, anywhere on the command line:\n"
    "  --batch    read no key: no final key wait, no ESC, no pauses; a question\n"
    "             whether to overwrite is answered no, unless /DA! is given;\n"
    "             the progress figure only on a terminal\n"
    "  --quiet    write only failures and warnings; implies --batch\n"
    "  --detect   write the standard of each NAME as NAME: STANDARD, or with\n"
    "             --quiet the standard alone; convert nothing\n"
    "  --all-characters  convert every character through the code pages, not\n"
    "             only the ten letters; what has no place falls back (exit 17)\n"
    "  --jobs N   convert the files of a pattern or a list N at a time (0: one\n"
    "             per processor, at most 64); needs /DA! or --batch; each file's\n"
    "             report is written whole, in the order of the set\n"
    "  --list     list the standards, the user-defined ones found included\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "  --         every later argument is a file name\n"
    "\n"
    "Exit status:\n"
    "  0  converted                       1  stopped (an answer no, or ESC)\n"
    "  2  some files of a list were not converted\n"
    "  3  a wrong command line, or the help of the DOS program shown\n"
    "  4  ASCII named as the source       5  a wildcard matched no file\n"
    "  6  the source standard could not be detected\n"
    "  7  the source's .std file cannot be opened    8  ... or read\n"
    "  9  the destination's .std file cannot be opened   10  ... or read\n"
    "  11 a list file cannot be opened    13 a read error\n"
    "  14 a write error (disk full?)      15 the input file cannot be opened\n"
    "  16 the output cannot be opened, or the input replaced\n"
    "  17 converted, but characters the destination cannot hold were replaced\n"
    "With --detect: 0 every file detected, 6 some not, 15 a file not found.\n";

// Each table entry names its own key, so the order here carries no meaning for the texts. The
// one-byte type limits MESSAGE_COUNT to 255.
enum Id : std::uint8_t {
    // Has no line end, so whatever is written next stays on the line of the prompt.
    PRESS_ANY_KEY,
    PARAMETER_ERROR,
    // In CROATIAN it differs from PARAMETER_ERROR by one character, an exclamation mark in place
    // of a full stop.
    NO_FILE_NAME_ERROR,
    TOO_MANY_NAMES,
    ASCII_SOURCE_REFUSED,
    // Takes the option as its %s and points to --help, while the two parameter errors above point
    // to /?.
    UNKNOWN_OPTION,
    BUILT_IN_STANDARDS,
    // Has two %s, so it needs the fill with two values; the fill with one would put the same value
    // in both places. It has no line end, which leaves room for IN_PLACE_OF_UTF8.
    LISTED_USER_STANDARD,
    // Begins with a blank because it continues a line already begun.
    IN_PLACE_OF_UTF8,
    USAGE,
    // Ends in two line ends, so an empty line follows it, as with INPUT_NOT_READABLE.
    FILE_NOT_FOUND,
    // The question is split in two: this half holds the name, OVERWRITE_QUESTION the rest. Only
    // this half has a %s, and both end in a blank, so that the next part, up to ANSWER_YES or
    // ANSWER_NO, can follow on the same line.
    OVERWRITE_FILE,
    OVERWRITE_QUESTION,
    ANSWER_YES,
    ANSWER_NO,
    PROGRAM_STOPPED,
    CANNOT_OPEN_FILE,
    ALREADY_CONVERTED,
    // Starts with a line end, as do READ_ERROR, WRITE_ERROR and INTERRUPTED, so it begins on a
    // fresh line even after a text without one, such as DETECTING.
    CHANGED_MEANWHILE,
    // Holds one name only and stops after the arrow; the second name is not part of the text.
    CONVERTING_NAMES,
    CONVERSION_REPORT,
    // Marked with single stars where the error texts have three, and without a line end of its
    // own.
    SAME_STANDARD,
    DETECTING,
    // Has no line end, while SPECIFY_STANDARD, which asks the user to name the right standard, has
    // one.
    NOT_DETECTED,
    SPECIFY_STANDARD,
    // Closes with an empty line. CHANGE_LINE has the same words but a single line end, so that
    // REPLACEMENT_LINE can stand right below it. Filled with 12, this one is "\nBroj promjena:
    // 12\n\n" and the other "\nBroj promjena: 12\n".
    CHANGE_COUNT,
    CHANGE_LINE,
    REPLACEMENT_LINE,
    READ_ERROR,
    WRITE_ERROR,
    INTERRUPTED,
    // Has no placeholder. SOURCE_STANDARD_NOT_FOUND is the fuller text, with the file's name and
    // where it was looked for; the destination has the same pair.
    SOURCE_STANDARD_NOT_OPENED,
    DESTINATION_STANDARD_NOT_OPENED,
    // Serves source and destination alike: the text does not say which of the two could not be
    // read.
    USER_STANDARD_NOT_READ,
    // The text sets three dots after its %s, so a name cut short reads as such.
    NAME_TOO_LONG,
    FILES_NOT_FOUND,
    LIST_NOT_OPENED,
    ALL_CONVERTED,
    // Has no line end, unlike ALL_CONVERTED; NOT_CONVERTED_COUNT gives the number and ends with an
    // empty line.
    NOT_ALL_CONVERTED,
    NOT_CONVERTED_COUNT,
    INPUT_NOT_READABLE,
    IS_DIRECTORY,
    // The %s here and in FOLDER_NOT_WRITABLE takes the file, not the folder: both texts speak of
    // the folder of that file.
    FOLDER_MISSING,
    FOLDER_NOT_WRITABLE,
    // Says that the file is write-protected; FILE_NOT_PERMITTED says that changing it is not
    // allowed.
    FILE_READ_ONLY,
    FILE_NOT_PERMITTED,
    // The two %s have a fixed order: the file's name first, then where it was looked for. Swapped
    // values would still compile, as both are string views.
    SOURCE_STANDARD_NOT_FOUND,
    DESTINATION_STANDARD_NOT_FOUND,
    // Spells out the limits 0 to 64, which USAGE_TEXT states as well, so the two must change
    // together.
    JOBS_VALUE,
    JOBS_NEED_ANSWERS,
    // Must stay last: its value is the number of keys before it, which MessageTable is given. A
    // key placed after it would not be counted.
    MESSAGE_COUNT,
};

// A table is made by Tables::of from its entries; a key left out or given
// twice does not compile.
using Tables = host::MessageTable<Id, MESSAGE_COUNT>;
using Table = Tables::Texts;

// clang-format off
inline constexpr Table CROATIAN = Tables::of({
    {PRESS_ANY_KEY, "Bilo koja tipka za nastavak:"},
    {PARAMETER_ERROR, "*** Greska u parametrima. Kodaris /? za spisak opcija. ***\n"},
    {NO_FILE_NAME_ERROR, "*** Greska u parametrima! Kodaris /? za spisak opcija. ***\n"},
    // A shell that expands wildcards itself would turn `kodaris l *.txt` into a
    // conversion of the next-to-last file over the last one.
    {TOO_MANY_NAMES, "*** Greska u parametrima: navedite jednu ili dvije datoteke; zamjenske znakove * i ? stavite u navodnike. "
        "***\n"},
    {ASCII_SOURCE_REFUSED, "*** Konverzija iz ASCII standarda nije moguca! ***\n"},
    // The long options, for users of a Unix system.
    {UNKNOWN_OPTION, "*** Nepoznata opcija %s. Kodaris --help za spisak opcija. ***\n"},
    {BUILT_IN_STANDARDS, BUILT_IN_STANDARDS_TEXT},
    {LISTED_USER_STANDARD, "%s  user-defined: %s"},
    {IN_PLACE_OF_UTF8, " (in place of UTF-8)"},
    {USAGE, USAGE_TEXT},
    // Per file.
    {FILE_NOT_FOUND, "*** Datoteka %s nije nadjena! ***\n\n"},
    {OVERWRITE_FILE, "Datoteka %s "},
    {OVERWRITE_QUESTION, "vec postoji. Zelite li ju prepisati? "},
    {ANSWER_YES, "Da"},
    {ANSWER_NO, "Ne"},
    {PROGRAM_STOPPED, "*** Program prekinut. ***\n"},
    {CANNOT_OPEN_FILE, "*** Nije moguce otvoriti datoteku %s! ***\n"},
    {ALREADY_CONVERTED, "*** Datoteka %s je u ovom pokretanju vec konvertirana! ***\n"},
    {CHANGED_MEANWHILE, "\n*** Datoteka %s je promijenjena tijekom konverzije i nije zamijenjena! ***\n"},
    {CONVERTING_NAMES, "%s => "},
    {CONVERSION_REPORT, "Konverzija iz %s u %s\n"},
    {SAME_STANDARD, "* Koji je smisao konverzije iz i u isti standard? *"},
    {DETECTING, "Autodetekcija standarda..."},
    {NOT_DETECTED, "*** Nemoguce detektirati standard u kojem je datoteka napisana! ***"},
    {SPECIFY_STANDARD, "*** Specificirajte tocan standard! ***\n"},
    {CHANGE_COUNT, "\nBroj promjena: %d\n\n"},
    // Characters that could not be written are never passed over in silence.
    {CHANGE_LINE, "\nBroj promjena: %d\n"},
    {REPLACEMENT_LINE, "Zamijenjenih znakova: %d\n"},
    {READ_ERROR, "\n*** Greska pri citanju datoteke!!! ***\n"},
    {WRITE_ERROR, "\n*** Greska pri zapisivanju datoteke! (disk pun?) ***\n"},
    {INTERRUPTED, "\n*** Konverzija prekinuta. ***\n"},
    // User-defined standards.
    {SOURCE_STANDARD_NOT_OPENED, "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi ulazni standard! ***\n"},
    {DESTINATION_STANDARD_NOT_OPENED, "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi izlazni standard! ***\n"},
    {USER_STANDARD_NOT_READ, "*** Nije moguce ucitati korisnicki definirani standard! ***\n"},
    // File sets and list files.
    {NAME_TOO_LONG, "*** Predugo ime datoteke u listi: %s... ***\n"},
    {FILES_NOT_FOUND, "*** Specificirane datoteke nisu nadjene! ***\n"},
    {LIST_NOT_OPENED, "*** Nije moguce otvoriti datoteku u kojoj se nalazi lista! ***\n"},
    {ALL_CONVERTED, "Sve specificirane datoteke uspjesno konvertirane.\n"},
    {NOT_ALL_CONVERTED, "*** Sve specificirane datoteke NISU uspjesno konvertirane! ***"},
    {NOT_CONVERTED_COUNT, "Broj nekonvertiranih datoteka: %d\n\n"},
    // Causes of failures the texts above would not name.
    {INPUT_NOT_READABLE, "*** Datoteku %s nije dozvoljeno citati! ***\n\n"},
    {IS_DIRECTORY, "*** %s je direktorij, a ne datoteka! ***\n"},
    {FOLDER_MISSING, "*** Direktorij u kojem bi bila datoteka %s ne postoji! ***\n"},
    {FOLDER_NOT_WRITABLE, "*** U direktorij datoteke %s nije dozvoljeno pisati! ***\n"},
    {FILE_READ_ONLY, "*** Datoteka %s je zasticena od pisanja! ***\n"},
    {FILE_NOT_PERMITTED, "*** Datoteku %s nije dozvoljeno mijenjati! ***\n"},
    {SOURCE_STANDARD_NOT_FOUND, "\n*** Nije nadjena datoteka %s u kojoj bi bio ulazni standard (trazena je: %s)! ***\n"},
    {DESTINATION_STANDARD_NOT_FOUND,
        "\n*** Nije nadjena datoteka %s u kojoj bi bio izlazni standard (trazena je: %s)! ***\n"},
    // Many files at once.
    {JOBS_VALUE, "*** Greska u parametrima: --jobs trazi broj od 0 do 64 (0: po jedan posao na procesor). ***\n"},
    {JOBS_NEED_ANSWERS, "*** Uz --jobs nitko ne odgovara na pitanja: navedite /DA! ili --batch. ***\n"},
});
// clang-format on

// The help of the DOS program, line by line.
inline constexpr std::string_view HELP_LINES[] = {
    "Primjer sintakse: Kodaris ca /GLUP /NEMOJ ulaz.txt izlaz.txt",
    "Prvo se mora specificirati matrica (gore 'ca')  koja odredjuje standarde koji",
    "sudjeluju u konverziji. Prvo slovo odredjuje standard IZ kojeg se konvertira,",
    "a drugo standard U koji se konvertira.   Ukoliko je navedeno samo jedno slovo",
    "Kodaris ce pokusati detektirati ulazni standard. Ukoliko se ne navede nijedan",
    "od dolje navedenih standarda,  onda se trazi datoteka x.std  (ako je navedeno",
    "slovo 'x' kao oznaka standarda). Interno podrzani standardi:",
    "a - ASCII (bez HR znakova)             w - Win 3.1 EE (CP1250)",
    "c - CROSCII (CROASCII)                 d - D-standard (svedski skup znakova)",
    "l - Latin II (CP852)                   i - ISO 8859-2",
    "u - UTF-8 (Unicode)",
    "",
    " /GLUP      iskljucuje inteligentno prevodjenje CROSCII-ja",
    " /PRICEK    program ne konvertira znakove do prvog znaka '$on$'",
    " /OSTAVI    ostavlja znakove '$on$' i '$off$' u izlaznoj datoteci",
    " /RAZMAK    ostavlja razmak (space) umjesto '$on$' i '$off$'",
    " /NEMOJ     iskljucuje ukljucivanje/iskljucivanje konverzije",
    " /BBS       konvertira istovremeno iz CROSCII i CP852 standarda",
    " /DA!       bez kompleksa prepisuje izlaznu datoteku ako postoji",
    " /ESC       onemogucuje prekid konverzije pritiskom na tipku ESC",
    " !LISTA.LST odredjuje datoteku u kojoj se nalazi spisak datoteka za konverziju",
};

// Fills the one %s or %d of a message template.
inline std::string fill(std::string_view pattern, std::string_view value) {
    std::string out;
    // The pattern is read once and the value not at all, so a file name that contains %s or %%
    // comes out unchanged.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The length test keeps pattern[i + 1] inside the view. A percent sign at the very end, or
        // before anything but s, d or another percent sign, is no placeholder and is copied as it
        // stands.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            char kind = pattern[i + 1];
            if (kind == 's' || kind == 'd') {
                // Each %s or %d gets the same value, already turned into text: "Broj promjena: %d"
                // with "3" gives "Broj promjena: 3". The extra ++i steps over the letter.
                out.append(value);
                ++i;
                continue;
            }
            // With PROGRESS and "42", the %d becomes 42 and this branch turns the %% into one
            // sign, so the four backspaces are followed by "42%".
            if (kind == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(pattern[i]);
    }
    return out;
}

// The same for a message with two %s.
inline std::string fill(std::string_view pattern, std::string_view first, std::string_view second) {
    // The pattern must hold at least one %s, as the split below rests on its position.
    std::size_t at = pattern.find("%s");
    // The first value is joined outside the inner fill, so a %s in it is not taken for the second
    // place. CONVERSION_REPORT with "CROSCII" and "Latin 2" becomes "Konverzija iz " + "CROSCII" +
    // " u Latin 2\n". A %% before the first %s would stay doubled.
    return std::string(pattern.substr(0, at)) + std::string(first) + fill(pattern.substr(at + 2), second);
}

}  // namespace kodaris::msg
