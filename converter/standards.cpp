#include "converter/standards.h"

namespace kodaris {

StandardId standardForLetter(char letter) {
    switch (letter) {
        case 'a':
            return ASCII;
        case 'c':
            return CROSCII;
        case 'l':
            return LATIN2;
        case 'd':
            return D_STANDARD;
        case 'w':
            return WIN_EE;
        case 'i':
            return ISO_8859_2;
        case 'u':
            return UTF8;
        default:
            return USER_DEFINED;
    }
}

const LetterTable& builtInTable(StandardId id) {
    switch (id) {
        case CROSCII:
            return CROSCII_TABLE;
        case LATIN2:
            return LATIN2_TABLE;
        case D_STANDARD:
            return D_STANDARD_TABLE;
        case WIN_EE:
            return WIN_EE_TABLE;
        default:
            return ISO_8859_2_TABLE;
    }
}

namespace {

// How each standard is named: after "iz" in the report line, after "u", and
// on its own, as --detect names a file's standard.
struct Names {
    std::string_view source;
    std::string_view destination;
    std::string_view plain;
};

constexpr Names namesOf(StandardId id) {
    switch (id) {
        case ASCII:
            return {"ASCII standarda", "ASCII", "ASCII"};  // a source only as detection finds it
        case CROSCII:
            return {"CROSCII standarda", "CROSCII", "CROSCII"};
        case LATIN2:
            return {"Latin 2 standarda", "Latin 2", "Latin 2"};
        case D_STANDARD:
            return {"D-standarda", "D-standard", "D-standard"};
        case WIN_EE:
            return {"Win 3.1 EE standarda", "Win 3.1 EE standard", "Win 3.1 EE"};
        case ISO_8859_2:
            return {"ISO 8859-2 standarda", "ISO 8859-2 standard", "ISO 8859-2"};
        case USER_DEFINED:
            return {"korisnicki definiranog standarda", "korisnicki definiran standard", "korisnicki definiran"};
        case UTF8:
            return {"UTF-8 standarda", "UTF-8", "UTF-8"};
        default:
            return {"", "", "nepoznat"};
    }
}

// In English a standard has one name in every place.
constexpr std::string_view englishName(StandardId id) {
    switch (id) {
        case USER_DEFINED:
            return "the user-defined standard";
        case UNDETECTED:
            return "unknown";
        default:
            return namesOf(id).plain;
    }
}

}  // namespace

std::string_view sourceName(StandardId source, StandardId destination, bool english) {
    if (source == CROSCII_AND_LATIN2) {
        // Named after the half of the mixed text whose bytes change.
        if (destination == CROSCII) return "Latin 2";
        if (destination == LATIN2) return "CROSCII";
        return english ? "CROSCII and Latin 2" : "CROSCII i Latin 2";
    }
    return english ? englishName(source) : namesOf(source).source;
}

std::string_view destinationName(StandardId destination, bool english) {
    return english ? englishName(destination) : namesOf(destination).destination;
}

std::string_view plainName(StandardId id, bool english) {
    if (english && id == USER_DEFINED) return "user-defined";
    return english ? englishName(id) : namesOf(id).plain;
}

namespace {
constexpr std::string_view ASCII_FORMS[12] = {"", "c", "s", "c", "z", "dj", "C", "S", "C", "Z", "Dj", "DJ"};
}

std::string_view asciiForm(LetterCode code) {
    return code <= CAPITAL_DJ_UPPER ? ASCII_FORMS[code] : "";
}

std::array<std::uint8_t, 2> utf8Form(LetterCode code) {
    // Every one of the ten lies between U+0080 and U+07FF: two bytes.
    const char32_t point = LETTER_CODE_POINTS[code == CAPITAL_DJ_UPPER ? 9 : code - 1];
    return {static_cast<std::uint8_t>(0xC0 | (point >> 6)), static_cast<std::uint8_t>(0x80 | (point & 0x3F))};
}

}  // namespace kodaris
