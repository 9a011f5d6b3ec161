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

// Per file.
inline constexpr std::string_view FILE_NOT_FOUND = "*** Datoteka %s nije nadjena! ***\n\n";
inline constexpr std::string_view OVERWRITE_FILE = "Datoteka %s ";
inline constexpr std::string_view OVERWRITE_QUESTION = "vec postoji. Zelite li ju prepisati? ";
inline constexpr std::string_view ANSWER_YES = "Da";
inline constexpr std::string_view ANSWER_NO = "Ne";
inline constexpr std::string_view PROGRAM_STOPPED = "*** Program prekinut. ***\n";
inline constexpr std::string_view CANNOT_OPEN_FILE = "*** Nije moguce otvoriti datoteku %s! ***\n";
inline constexpr std::string_view ALREADY_CONVERTED = "*** Datoteka %s je u ovom pokretanju vec konvertirana! ***\n";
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
inline constexpr std::string_view CHANGE_AND_REPLACEMENT_COUNT = "\nBroj promjena: %s\nZamijenjenih znakova: %s\n\n";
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
