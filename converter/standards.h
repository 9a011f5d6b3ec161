// The character standards, the one order of the ten Croatian letters, the
// built-in letter tables and how each letter is written into a destination.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kodaris {

enum StandardId : std::uint8_t {
    CROSCII_AND_LATIN2 = 0,  // source only, through /BBS
    ASCII = 1,               // destination only
    CROSCII = 2,
    LATIN2 = 3,
    D_STANDARD = 4,
    WIN_EE = 5,
    ISO_8859_2 = 6,
    USER_DEFINED = 7,
    UTF8 = 8,          // UTF-8 (Unicode)
    UNDETECTED = 255,  // detected anew for each file
};

// Codes of č š ć ž đ Č Š Ć Ž Đ, in that order.
using LetterTable = std::array<std::uint8_t, 10>;

// 0 not a letter, 1..10 the letter at that position, 11 a capital Đ inside
// upper-case text (DJ rather than Dj in ASCII).
using LetterCode = std::uint8_t;
inline constexpr LetterCode NOT_A_LETTER = 0;
inline constexpr LetterCode CAPITAL_DJ_UPPER = 11;

inline constexpr LetterTable CROSCII_TABLE = {0x7E, 0x7B, 0x7D, 0x60, 0x7C, 0x5E, 0x5B, 0x5D, 0x40, 0x5C};
inline constexpr LetterTable LATIN2_TABLE = {0x9F, 0xE7, 0x86, 0xA7, 0xD0, 0xAC, 0xE6, 0x8F, 0xA6, 0xD1};
inline constexpr LetterTable D_STANDARD_TABLE = {0x81, 0x84, 0x86, 0x82, 0x94, 0x9A, 0x8E, 0x8F, 0x90, 0x99};
inline constexpr LetterTable WIN_EE_TABLE = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, 0x8E, 0xD0};
inline constexpr LetterTable ISO_8859_2_TABLE = {0xE8, 0xB9, 0xE6, 0xBE, 0xF0, 0xC8, 0xA9, 0xC6, 0xAE, 0xD0};

// The ten letters as Unicode code points, in letter order.
inline constexpr std::array<char32_t, 10> LETTER_CODE_POINTS = {0x010D, 0x0161, 0x0107, 0x017E, 0x0111,
                                                                0x010C, 0x0160, 0x0106, 0x017D, 0x0110};

// A matrix letter, already lower-cased, to its standard (1 to 8). The caller
// gives 'u' to a user-defined standard where a "u.std" stands.
StandardId standardForLetter(char letter);

// For CROSCII to ISO_8859_2.
const LetterTable& builtInTable(StandardId id);

constexpr bool usesBuiltInTable(StandardId id) {
    return id >= CROSCII && id <= ISO_8859_2;
}

// As the report line names them, in the program's own words or in English.
std::string_view sourceName(StandardId source, StandardId destination, bool english = false);
std::string_view destinationName(StandardId destination, bool english = false);
// The standard on its own ("Latin 2"); "nepoznat" ("unknown") for an undetected one.
std::string_view plainName(StandardId id, bool english = false);

// The one or two ASCII characters of codes 1 to 11.
std::string_view asciiForm(LetterCode code);

// The two bytes of a letter's UTF-8 form, for codes 1 to 11.
std::array<std::uint8_t, 2> utf8Form(LetterCode code);

// The bytes written for a letter of code 1 to 11: one byte, or two for the
// ASCII forms of đ and Đ and for every UTF-8 form. Returns how many were put
// at `out`.
inline int outputFor(LetterCode code, StandardId destination, const LetterTable& destinationTable, std::uint8_t* out) {
    if (destination == UTF8) {
        const std::array<std::uint8_t, 2> form = utf8Form(code);
        out[0] = form[0];
        out[1] = form[1];
        return 2;
    }
    if (destination == ASCII) {
        std::string_view form = asciiForm(code);
        out[0] = static_cast<std::uint8_t>(form[0]);
        if (form.size() == 2) {
            out[1] = static_cast<std::uint8_t>(form[1]);
            return 2;
        }
        return 1;
    }
    out[0] = destinationTable[code == CAPITAL_DJ_UPPER ? 9 : code - 1];
    return 1;
}

}  // namespace kodaris
