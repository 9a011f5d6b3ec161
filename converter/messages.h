// Everything kodaris says, in one place. Texts that end in "\n" are written
// as they stand; `asLine` adds the one line end of a message written as a line.
#pragma once

#include <string>
#include <string_view>

namespace kodaris::msg {

inline std::string asLine(std::string_view text) {
    return std::string(text) + "\n";
}

inline constexpr std::string_view PRESS_ANY_KEY = "Bilo koja tipka za nastavak:";

inline constexpr std::string_view PARAMETER_ERROR = "*** Greska u parametrima. Kodaris /? za spisak opcija. ***\n";
inline constexpr std::string_view NO_FILE_NAME_ERROR = "*** Greska u parametrima! Kodaris /? za spisak opcija. ***\n";
// A shell that expands wildcards itself would turn `kodaris l *.txt` into a
// conversion of the next-to-last file over the last one.
inline constexpr std::string_view TOO_MANY_NAMES =
    "*** Greska u parametrima: navedite jednu ili dvije datoteke; zamjenske znakove * i ? stavite u navodnike. "
    "***\n";
inline constexpr std::string_view ASCII_SOURCE_REFUSED = "*** Konverzija iz ASCII standarda nije moguca! ***\n";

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

// The long options, for users of a Unix system.
inline constexpr std::string_view UNKNOWN_OPTION = "*** Nepoznata opcija %s. Kodaris --help za spisak opcija. ***\n";
inline constexpr std::string_view VERSION = "kodaris " KODARIS_VERSION "\n";
inline constexpr std::string_view BUILT_IN_STANDARDS =
    "a  ASCII, letters without diacritics (only as a destination)\n"
    "c  CROSCII (CROASCII, formerly YUSCII)\n"
    "l  Latin 2, code page 852\n"
    "w  Win 3.1 EE, code page 1250\n"
    "i  ISO 8859-2\n"
    "d  D-standard, the Swedish letters of code page 437\n"
    "u  UTF-8 (Unicode)\n";
inline constexpr std::string_view LISTED_USER_STANDARD = "%s  user-defined: %s";
inline constexpr std::string_view IN_PLACE_OF_UTF8 = " (in place of UTF-8)";
inline constexpr std::string_view USAGE =
    "Usage: kodaris MATRIX [OPTION]... [INPUT] OUTPUT\n"
    "       kodaris MATRIX [OPTION]... FILE | 'PATTERN' | !LIST\n"
    "       kodaris --detect NAME...\n"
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
    "(kodaris cl - - is a filter); then every message goes to standard error.\n"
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
    "             whether to overwrite is answered no, unless /DA! is given\n"
    "  --quiet    write only failures and warnings; implies --batch\n"
    "  --detect   write the standard of each NAME; convert nothing\n"
    "  --all-characters  convert every character through the code pages, not\n"
    "             only the ten letters; what has no place falls back (exit 17)\n"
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
    "  14 a write error (disk full?)      15 the input file was not found\n"
    "  16 the output cannot be opened, or the input replaced\n"
    "  17 converted, but characters the destination cannot hold were replaced\n"
    "With --detect: 0 every file detected, 6 some not, 15 a file not found.\n";

// Per file.
inline constexpr std::string_view FILE_NOT_FOUND = "*** Datoteka %s nije nadjena! ***\n\n";
inline constexpr std::string_view OVERWRITE_FILE = "Datoteka %s ";
inline constexpr std::string_view OVERWRITE_QUESTION = "vec postoji. Zelite li ju prepisati? ";
inline constexpr std::string_view ANSWER_YES = "Da";
inline constexpr std::string_view ANSWER_NO = "Ne";
inline constexpr std::string_view PROGRAM_STOPPED = "*** Program prekinut. ***\n";
inline constexpr std::string_view CANNOT_OPEN_FILE = "*** Nije moguce otvoriti datoteku %s! ***\n";
inline constexpr std::string_view ALREADY_CONVERTED = "*** Datoteka %s je u ovom pokretanju vec konvertirana! ***\n";
inline constexpr std::string_view CHANGED_MEANWHILE =
    "\n*** Datoteka %s je promijenjena tijekom konverzije i nije zamijenjena! ***\n";
inline constexpr std::string_view CONVERTING_NAMES = "%s => ";
inline constexpr std::string_view CONVERSION_REPORT = "Konverzija iz %s u %s\n";
inline constexpr std::string_view SAME_STANDARD = "* Koji je smisao konverzije iz i u isti standard? *";
inline constexpr std::string_view DETECTING = "Autodetekcija standarda...";
inline constexpr std::string_view NOT_DETECTED = "*** Nemoguce detektirati standard u kojem je datoteka napisana! ***";
inline constexpr std::string_view SPECIFY_STANDARD = "*** Specificirajte tocan standard! ***\n";

// The conversion pass.
inline constexpr std::string_view PROGRESS = "\b\b\b\b%d%%";
inline constexpr std::string_view CHANGE_COUNT = "\nBroj promjena: %d\n\n";
// Characters that could not be written are never passed over in silence.
inline constexpr std::string_view CHANGE_LINE = "\nBroj promjena: %d\n";
inline constexpr std::string_view REPLACEMENT_LINE = "Zamijenjenih znakova: %d\n";
inline constexpr std::string_view READ_ERROR = "\n*** Greska pri citanju datoteke!!! ***\n";
inline constexpr std::string_view WRITE_ERROR = "\n*** Greska pri zapisivanju datoteke! (disk pun?) ***\n";
inline constexpr std::string_view INTERRUPTED = "\n*** Konverzija prekinuta. ***\n";

// User-defined standards.
inline constexpr std::string_view SOURCE_STANDARD_NOT_OPENED =
    "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi ulazni standard! ***\n";
inline constexpr std::string_view DESTINATION_STANDARD_NOT_OPENED =
    "\n*** Nije moguce otvoriti datoteku u kojoj se nalazi izlazni standard! ***\n";
inline constexpr std::string_view USER_STANDARD_NOT_READ =
    "*** Nije moguce ucitati korisnicki definirani standard! ***\n";

// File sets and list files.
inline constexpr std::string_view NAME_TOO_LONG = "*** Predugo ime datoteke u listi: %s... ***\n";
inline constexpr std::string_view FILES_NOT_FOUND = "*** Specificirane datoteke nisu nadjene! ***\n";
inline constexpr std::string_view LIST_NOT_OPENED = "*** Nije moguce otvoriti datoteku u kojoj se nalazi lista! ***\n";
inline constexpr std::string_view ALL_CONVERTED = "Sve specificirane datoteke uspjesno konvertirane.\n";
inline constexpr std::string_view NOT_ALL_CONVERTED = "*** Sve specificirane datoteke NISU uspjesno konvertirane! ***";
inline constexpr std::string_view NOT_CONVERTED_COUNT = "Broj nekonvertiranih datoteka: %d\n\n";

// Fills the one %s or %d of a message template.
inline std::string fill(std::string_view pattern, std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            char kind = pattern[i + 1];
            if (kind == 's' || kind == 'd') {
                out.append(value);
                ++i;
                continue;
            }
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
    std::size_t at = pattern.find("%s");
    return std::string(pattern.substr(0, at)) + std::string(first) + fill(pattern.substr(at + 2), second);
}

}  // namespace kodaris::msg
