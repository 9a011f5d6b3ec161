// Tells a CROSCII letter from the same ASCII character used as punctuation,
// in addresses, paths, exponents, smileys or escape sequences, by the bytes
// around it in its block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "converter/block_view.h"
#include "converter/standards.h"

namespace kodaris {

// The letter code of the byte at p (0 <= p < block.count). With
// contextRulesOff (/GLUP) every context test answers no; the ESC test before
// '[' and the case choice for '\' still apply.
LetterCode classifyCroscii(const BlockView& block, std::ptrdiff_t p, bool contextRulesOff);

// The same for the bytes of one block taken in order (p never goes back), in
// constant time for each: what the rules read of the run of non-blank bytes
// around a character (the dots, drive colons and blanks before it, the end
// of the run and the next dotted position after it) is read once for the
// whole block, so a long run full of '@' or '\\' costs no more than any text.
class CrosciiClassifier {
public:
    // What a caller read of a character's run from the bytes around it, so
    // that the classifier need not: each fact beside the bit that says it is
    // known.
    struct Facts {
        static constexpr std::uint8_t DRIVE_KNOWN = 0x01;
        static constexpr std::uint8_t DRIVE_BEFORE = 0x02;
        static constexpr std::uint8_t DOT_KNOWN = 0x04;
        static constexpr std::uint8_t DOT_BEFORE = 0x08;
        static constexpr std::uint8_t DOTTED_KNOWN = 0x10;
        static constexpr std::uint8_t DOTTED_AFTER = 0x20;
    };

    CrosciiClassifier(const BlockView& block, bool contextRulesOff);
    LetterCode classify(std::ptrdiff_t p);
    // The same, with the facts known (Facts bits) taken as they are given.
    LetterCode classify(std::ptrdiff_t p, std::uint8_t known);

    // The facts the rules ask for, as the rules' own reading gives them.
    bool dottedWordAfter(std::ptrdiff_t p);
    bool dotBefore(std::ptrdiff_t p);
    bool driveBefore(std::ptrdiff_t p);
    // The last position up to which, from `first` on, every position has no
    // dotted word after it (dottedWordAfter answers no), or no drive colon
    // before it; first - 1 when `first` itself has. With the rules off the
    // facts count for nothing: the block's end.
    std::ptrdiff_t undottedThrough(std::ptrdiff_t first);
    std::ptrdiff_t undrivenThrough(std::ptrdiff_t first);

private:
    void readUpTo(std::ptrdiff_t last);

    const BlockView& block_;
    bool rulesOff_;
    // Behind, as far as `known_`: the view reads a blank at -2.
    std::ptrdiff_t known_ = -2;
    std::ptrdiff_t lastBlank_ = -2;
    std::ptrdiff_t lastDot_ = -3;
    std::ptrdiff_t lastDrive_ = -3;
    // Ahead: valid for every position up to the one they were found from.
    std::ptrdiff_t runEnd_ = -1;
    std::ptrdiff_t nextDotted_ = -1;
    // The end of the last stretch undrivenThrough found.
    std::ptrdiff_t undrivenLast_ = -1;
};

// The common cases decided by the neighbours alone. A candidate other than
// '@' and '\\' (whose rules look further along the run) beside a small letter
// is always a letter, with the rules on or off, unless the rules name that
// letter or the byte on the other side: before a small letter, unless '/' (a
// path) or ESC (an ANSI sequence) stands before it, or it is '|' before j, l
// or o, '^' before n or '[' before x; after a small letter, unless it is '^',
// '|' after j, l or o, or ']' after x. Its code then; NOT_A_LETTER when the
// case is not one of these and the classifier must decide.
inline constexpr std::array<LetterCode, 256> CROSCII_LETTER_BESIDE = [] {
    std::array<LetterCode, 256> codes{};
    for (std::size_t k = 0; k < 8; ++k) codes[CROSCII_TABLE[k]] = static_cast<LetterCode>(k + 1);
    return codes;
}();

inline constexpr bool smallLetter(std::uint8_t byte) {
    return byte >= 'a' && byte <= 'z';
}

inline constexpr bool oneOfJlo(std::uint8_t byte) {
    return byte == 'j' || byte == 'l' || byte == 'o';
}

inline constexpr LetterCode crosciiLetterBeside(std::uint8_t before, std::uint8_t byte, std::uint8_t after) {
    const bool byAfter = smallLetter(after) && before != '/' && before != 0x1B && !(byte == '|' && oneOfJlo(after)) &&
                         !(byte == '^' && after == 'n') && !(byte == '[' && after == 'x');
    const bool byBefore =
        smallLetter(before) && byte != '^' && !(byte == '|' && oneOfJlo(before)) && !(byte == ']' && before == 'x');
    return byAfter || byBefore ? CROSCII_LETTER_BESIDE[byte] : NOT_A_LETTER;
}

// The ten bytes that classifyCroscii can turn into letters, as a table indexed
// by byte; every other byte is never a CROSCII letter.
inline constexpr std::array<bool, 256> CROSCII_CANDIDATES = [] {
    std::array<bool, 256> candidates{};
    for (std::uint8_t c : CROSCII_TABLE) candidates[c] = true;
    return candidates;
}();

inline constexpr bool isCrosciiCandidate(std::uint8_t byte) {
    return CROSCII_CANDIDATES[byte];
}

}  // namespace kodaris
