// The context rules that tell a CROSCII letter from the same ASCII character
// used with its ASCII meaning. Each call looks only at the block around p and
// keeps nothing between calls.
#include "converter/croscii_context.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "converter/byte_scan.h"

namespace kodaris {
namespace {

// A context set as a membership table indexed by byte. NUL belongs to every
// set: the block view reads NUL past the valid bytes, and a NUL in the text
// acts as a separator.
using ContextSet = std::array<bool, 256>;

constexpr ContextSet contextSet(std::initializer_list<std::uint8_t> bytes) {
    ContextSet set{};
    set[0x00] = true;
    for (std::uint8_t b : bytes) set[b] = true;
    return set;
}

// The eighteen context sets (the line-end set lists I twice, which changes nothing).
constexpr ContextSet TILDE_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x7E, 0x40, 0x5C, 0x5D, 0x5E, 0x60, 0x7C, 0x7D, 0x59, 0x54, 0x37});
constexpr ContextSet LEFT_BRACE_BEFORE_SET =
    contextSet({0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
                0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5C, 0x60, 0x7C});
constexpr ContextSet LEFT_BRACE_AFTER_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
                0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5C, 0x60, 0x7C});
constexpr ContextSet RIGHT_BRACE_BEFORE_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x7D, 0x40, 0x5C, 0x5E, 0x60, 0x7C, 0x7E, 0x58});
constexpr ContextSet RIGHT_BRACE_AFTER_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x7D, 0x40, 0x5C, 0x5E, 0x60, 0x7C, 0x7E, 0x58, 0x7B});
constexpr ContextSet GRAVE_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D,
                0x3E, 0x5F, 0x09, 0x20, 0x60, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x7B, 0x7C, 0x7D, 0x7E, 0x38, 0x59, 0x49});
constexpr ContextSet BAR_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
                0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x7C, 0x40, 0x5B, 0x5C, 0x5D,
                0x5E, 0x60, 0x7B, 0x7D, 0x7E, 0x6C, 0x4C, 0x6A, 0x49, 0x37, 0x4F, 0x59, 0x58});
constexpr ContextSet CARET_BEFORE_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x5E, 0x40, 0x5C, 0x5D, 0x60, 0x7C, 0x7D, 0x7E, 0x59, 0x38});
constexpr ContextSet CARET_AFTER_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x5E, 0x40, 0x5C, 0x5D, 0x60, 0x7C, 0x7D, 0x7E, 0x59});
constexpr ContextSet CARET_FOLLOWER_SET =
    contextSet({0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x6E, 0x28, 0x48});
constexpr ContextSet LEFT_BRACKET_AFTER_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A,
                0x3B, 0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5C, 0x60, 0x7C, 0x58, 0x78});
constexpr ContextSet RIGHT_BRACKET_BEFORE_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x5D, 0x40, 0x5C, 0x5E, 0x60, 0x7C, 0x7D, 0x7E, 0x58, 0x78});
constexpr ContextSet RIGHT_BRACKET_AFTER_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x5D, 0x40, 0x5C, 0x5E, 0x60, 0x7C, 0x7D, 0x7E, 0x5B});
constexpr ContextSet AT_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E});
constexpr ContextSet BACKSLASH_SET =
    contextSet({0x27, 0x22, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x5C, 0x40, 0x5B, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D,
                0x7E, 0x78, 0x63, 0x56, 0x58, 0x4D, 0x76, 0x49, 0x53, 0x43, 0x4C, 0x54, 0x57, 0x59});
constexpr ContextSet LINE_END_SET =
    contextSet({0x22, 0x27, 0x21, 0x23, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D,
                0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0x59, 0x54, 0x37,
                0x58, 0x38, 0x49, 0x6C, 0x4C, 0x4A, 0x49, 0x4F, 0x78, 0x63, 0x56, 0x4D, 0x76, 0x53, 0x43, 0x57});
constexpr ContextSet PARTNER_AFTER_SET =
    contextSet({0x21, 0x22, 0x23, 0x25, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C,
                0x3D, 0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E});
constexpr ContextSet PARTNER_BEFORE_SET =
    contextSet({0x21, 0x22, 0x23, 0x25, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                0x3C, 0x3D, 0x3E, 0x5F, 0x09, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E});

constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t QWK_LINE_END = 0xE3;  // ends the lines of QWK message text
constexpr std::uint8_t BLANK = ' ';
constexpr std::uint8_t EXCLAMATION = '!';
constexpr std::uint8_t DOUBLE_QUOTE = '"';
constexpr std::uint8_t APOSTROPHE = '\'';
constexpr std::uint8_t DOT = '.';
constexpr std::uint8_t SLASH = '/';
constexpr std::uint8_t COLON = ':';
// A capital and its small letter lie this far apart in ASCII.
constexpr std::uint8_t CASE_DISTANCE = 0x20;

// The byte at p with its two neighbours, read once; the predicates below
// answer about it.
struct Site {
    const BlockView& block;
    std::ptrdiff_t p;
    std::uint8_t before;  // B(p - 1)
    std::uint8_t after;   // B(p + 1)
    bool rulesOff;        // /GLUP: every predicate answers no
};

// True when the character begins a line, or the byte before it is in the set.
// A CR alone before the character does not begin a line.
bool prevInSet(const Site& s, const ContextSet& set) {
    if (s.rulesOff) return false;
    return s.before == LF || s.before == QWK_LINE_END || set[s.before];
}

bool nextInSet(const Site& s, const ContextSet& set) {
    if (s.rulesOff) return false;
    if (s.after == CR || s.after == LF || s.after == QWK_LINE_END) return prevInSet(s, LINE_END_SET);
    // Between two like quotes the character counts as not followed by a separator.
    if (s.before == s.after && (s.after == DOUBLE_QUOTE || s.after == APOSTROPHE)) return false;
    return set[s.after];
}

// Pairs such as {} [] and \o, where the partner's capital counts as the
// partner too ('[' is the capital of '{' and 'O' of 'o').
bool besidePartner(const Site& s, std::uint8_t partner) {
    if (s.rulesOff) return false;
    const std::uint8_t capital = partner - CASE_DISTANCE;
    if ((s.before == partner || s.before == capital) && nextInSet(s, PARTNER_AFTER_SET)) return true;
    // Plain membership here: a line start does not count, nor a blank, which the set lacks.
    return (s.after == partner || s.after == capital) && PARTNER_BEFORE_SET[s.before];
}

// A dot or colon of an address, a host with a port or a time: followed by a
// byte above '/' other than 0xE3 (so "ivo@fer." at a line end does not count).
bool dotted(const BlockView& block, std::ptrdiff_t i) {
    if (block[i] != DOT && block[i] != COLON) return false;
    const std::uint8_t next = block[i + 1];
    return next > SLASH && next != QWK_LINE_END;
}

// A drive letter and its colon, such as the "C:" of C:\DOS\BIN: a colon after
// anything from 'A' to 'z' that follows a byte up to '@'. The colon read
// before the block lets a drive at its very start count.
bool driveColon(const BlockView& block, std::ptrdiff_t i) {
    if (block[i] != COLON) return false;
    const std::uint8_t drive = block[i - 1];
    return drive >= 'A' && drive <= 'z' && block[i - 2] <= '@';
}

// The three facts about the run of non-blank bytes around a character, read
// by scanning from it: plain, and what the faster reading is held to.
struct ScannedFacts {
    const BlockView& block;

    // A dotted position in the run after p. The scan ends at the latest at
    // the NUL the block view reads after the valid bytes.
    bool dottedWordAfter(std::ptrdiff_t p) const {
        for (std::ptrdiff_t i = p + 1; block[i] > EXCLAMATION; ++i)
            if (dotted(block, i)) return true;
        return false;
    }
    // A dot in the run before p. The scan ends at the latest at the blank two
    // before the block.
    bool dotBefore(std::ptrdiff_t p) const {
        for (std::ptrdiff_t i = p - 1; block[i] > BLANK; --i)
            if (block[i] == DOT) return true;
        return false;
    }
    // A drive colon in the run before p.
    bool driveBefore(std::ptrdiff_t p) const {
        for (std::ptrdiff_t i = p - 1; block[i] > BLANK; --i)
            if (driveColon(block, i)) return true;
        return false;
    }
};

// A '~' right after a '/' of a path or URL with a dot before it in the same
// non-blank run.
template <typename Facts>
bool slashPathBefore(const Site& s, Facts& facts) {
    return !s.rulesOff && s.before == SLASH && facts.dotBefore(s.p);
}

// A backslash anywhere in a path after a drive letter and colon.
template <typename Facts>
bool drivePathBefore(const Site& s, Facts& facts) {
    return !s.rulesOff && facts.driveBefore(s.p);
}

// An '@' in an address, a host with a port or a time.
template <typename Facts>
bool dottedWordAfter(const Site& s, Facts& facts) {
    return !s.rulesOff && facts.dottedWordAfter(s.p);
}

constexpr LetterCode letterUnless(bool staysAscii, LetterCode letter) {
    return staysAscii ? NOT_A_LETTER : letter;
}

template <typename Facts>
LetterCode classifyWith(const BlockView& block, std::ptrdiff_t p, bool contextRulesOff, Facts& facts) {
    const Site s{block, p, block[p - 1], block[p + 1], contextRulesOff};
    switch (block[p]) {
        case 0x7E:  // ~ č
            return letterUnless((prevInSet(s, TILDE_SET) && nextInSet(s, TILDE_SET)) || slashPathBefore(s, facts), 1);
        case 0x7B:  // { š
            return letterUnless(
                (prevInSet(s, LEFT_BRACE_BEFORE_SET) && nextInSet(s, LEFT_BRACE_AFTER_SET)) || besidePartner(s, 0x7D),
                2);
        case 0x7D:  // } ć
            return letterUnless(
                (prevInSet(s, RIGHT_BRACE_BEFORE_SET) && nextInSet(s, RIGHT_BRACE_AFTER_SET)) || besidePartner(s, 0x7B),
                3);
        case 0x60:  // ` ž
            return letterUnless(prevInSet(s, GRAVE_SET) && nextInSet(s, GRAVE_SET), 4);
        case 0x7C:  // | đ
            return letterUnless((prevInSet(s, BAR_SET) && nextInSet(s, BAR_SET)) || besidePartner(s, 0x6F), 5);
        case 0x5E:  // ^ Č; stays in exponents and control-key names such as 2^10, x^n, ^H
            return letterUnless(
                (prevInSet(s, CARET_BEFORE_SET) && nextInSet(s, CARET_AFTER_SET)) || nextInSet(s, CARET_FOLLOWER_SET),
                6);
        case 0x5B:  // [ Š; after ESC it opens an ANSI sequence, with the rules off too
            return letterUnless((prevInSet(s, LEFT_BRACE_BEFORE_SET) && nextInSet(s, LEFT_BRACKET_AFTER_SET)) ||
                                    besidePartner(s, 0x7D) || s.before == ESC,
                                7);
        case 0x5D:  // ] Ć
            return letterUnless((prevInSet(s, RIGHT_BRACKET_BEFORE_SET) && nextInSet(s, RIGHT_BRACKET_AFTER_SET)) ||
                                    besidePartner(s, 0x7B),
                                8);
        case 0x40:  // @ Ž
            return letterUnless((prevInSet(s, AT_SET) && nextInSet(s, AT_SET)) || dottedWordAfter(s, facts), 9);
        case 0x5C:  // backslash Đ
            if ((prevInSet(s, BACKSLASH_SET) && nextInSet(s, BACKSLASH_SET)) || besidePartner(s, 0x6F) ||
                drivePathBefore(s, facts))
                return NOT_A_LETTER;
            // Dj beside lower case (or any byte above 0x5F), DJ inside upper-case text.
            return (s.before > '_' || s.after > '_') ? 10 : CAPITAL_DJ_UPPER;
        default:
            return NOT_A_LETTER;
    }
}

// The scans along a run, a vector register at a time: to the byte that ends
// a run ahead (up to '!'), to a dot or colon, to a colon or the blank that
// ends a run behind, to any of those.
ByteScanner::ByteSet bytesUpTo(std::uint8_t last, std::initializer_list<std::uint8_t> more) {
    ByteScanner::ByteSet set{};
    for (int b = 0; b <= last; ++b) set[b] = true;
    for (std::uint8_t b : more) set[b] = true;
    return set;
}

const ByteScanner& runEndScanner() {
    static const ByteScanner scanner(bytesUpTo(EXCLAMATION, {}));
    return scanner;
}

const ByteScanner& dotScanner() {
    static const ByteScanner scanner(bytesUpTo(0, {DOT, COLON}));
    return scanner;
}

const ByteScanner& colonScanner() {
    static const ByteScanner scanner(bytesUpTo(BLANK, {COLON}));
    return scanner;
}

const ByteScanner& boundaryScanner() {
    static const ByteScanner scanner(bytesUpTo(BLANK, {DOT, COLON}));
    return scanner;
}

// The first position from `from` on whose byte is in the scanner's set, the
// NUL after the block counting as one.
std::ptrdiff_t scanFrom(const ByteScanner& scanner, const BlockView& block, std::ptrdiff_t from, std::ptrdiff_t end) {
    // Most runs are words: their end is near, and found sooner a byte at a time.
    constexpr std::ptrdiff_t NEAR = 16;
    for (const std::ptrdiff_t near = end - from > NEAR ? from + NEAR : end; from < near; ++from)
        if (scanner.stopsAt(block.bytes[from])) return from;
    if (from >= end) return from;
    return static_cast<std::ptrdiff_t>(
        scanner.next(block.bytes, static_cast<std::size_t>(from), static_cast<std::size_t>(end)));
}

}  // namespace

LetterCode classifyCroscii(const BlockView& block, std::ptrdiff_t p, bool contextRulesOff) {
    ScannedFacts facts{block};
    return classifyWith(block, p, contextRulesOff, facts);
}

CrosciiClassifier::CrosciiClassifier(const BlockView& block, bool contextRulesOff)
    : block_(block), rulesOff_(contextRulesOff) {}

LetterCode CrosciiClassifier::classify(std::ptrdiff_t p) {
    return classifyWith(block_, p, rulesOff_, *this);
}

namespace {

// The facts a caller gives, and the classifier's own reading for the rest;
// what is skipped of a run is read later if asked for, as the reading only
// goes forward.
struct GivenFacts {
    CrosciiClassifier& classifier;
    std::uint8_t known;

    bool dottedWordAfter(std::ptrdiff_t p) const {
        using F = CrosciiClassifier::Facts;
        return (known & F::DOTTED_KNOWN) != 0 ? (known & F::DOTTED_AFTER) != 0 : classifier.dottedWordAfter(p);
    }
    bool dotBefore(std::ptrdiff_t p) const {
        using F = CrosciiClassifier::Facts;
        return (known & F::DOT_KNOWN) != 0 ? (known & F::DOT_BEFORE) != 0 : classifier.dotBefore(p);
    }
    bool driveBefore(std::ptrdiff_t p) const {
        using F = CrosciiClassifier::Facts;
        return (known & F::DRIVE_KNOWN) != 0 ? (known & F::DRIVE_BEFORE) != 0 : classifier.driveBefore(p);
    }
};

}  // namespace

LetterCode CrosciiClassifier::classify(std::ptrdiff_t p, std::uint8_t known) {
    GivenFacts facts{*this, known};
    return classifyWith(block_, p, rulesOff_, facts);
}

// What lies behind is read back from the character to what is known already,
// and no further than the start of the run it stands in: the last blank (or
// control byte), dot and drive colon before it.
void CrosciiClassifier::readUpTo(std::ptrdiff_t last) {
    if (last <= known_) return;
    constexpr std::ptrdiff_t NONE = -3;
    // Back from `last` a byte at a time as far as this: past it, the rest of
    // a long run is read forwards, a vector register at a time.
    constexpr std::ptrdiff_t NEAR = 64;
    const std::ptrdiff_t limit = last - known_ > NEAR ? last - NEAR : known_;
    std::ptrdiff_t dot = NONE;
    std::ptrdiff_t drive = NONE;
    std::ptrdiff_t i = last;
    for (; i > limit; --i) {
        const std::uint8_t byte = block_[i];
        if (byte <= BLANK) break;
        if (dot == NONE && byte == DOT) dot = i;
        if (drive == NONE && byte == COLON && driveColon(block_, i)) drive = i;
    }
    if (i > limit) {
        // A new run: what stood before its blank no longer counts.
        lastBlank_ = i;
        lastDot_ = dot;
        lastDrive_ = drive;
        known_ = last;
        return;
    }
    if (i > known_) {
        // The last blank, dot and drive colon up to i, found forwards; the
        // colon read before the block is none of them.
        for (std::ptrdiff_t j = scanFrom(boundaryScanner(), block_, known_ + 1 > 0 ? known_ + 1 : 0, i + 1); j <= i;
             j = scanFrom(boundaryScanner(), block_, j + 1, i + 1)) {
            const std::uint8_t byte = block_[j];
            if (byte <= BLANK)
                lastBlank_ = j;
            else if (byte == DOT)
                lastDot_ = j;
            else if (driveColon(block_, j))
                lastDrive_ = j;
        }
    }
    if (dot != NONE) lastDot_ = dot;
    if (drive != NONE) lastDrive_ = drive;
    known_ = last;
}

bool CrosciiClassifier::dotBefore(std::ptrdiff_t p) {
    readUpTo(p - 1);
    return lastDot_ > lastBlank_;
}

bool CrosciiClassifier::driveBefore(std::ptrdiff_t p) {
    readUpTo(p - 1);
    return lastDrive_ > lastBlank_;
}

// What lies ahead is looked for once as well, within the run: the byte that
// ends it, and its next dotted position, both of which only move forward as
// p does.
bool CrosciiClassifier::dottedWordAfter(std::ptrdiff_t p) {
    const std::ptrdiff_t from = p + 1;
    if (runEnd_ < from) runEnd_ = scanFrom(runEndScanner(), block_, from, block_.count);
    if (nextDotted_ < from) {
        nextDotted_ = scanFrom(dotScanner(), block_, from, runEnd_);
        while (nextDotted_ < runEnd_ && !dotted(block_, nextDotted_))
            nextDotted_ = scanFrom(dotScanner(), block_, nextDotted_ + 1, runEnd_);
    }
    return nextDotted_ < runEnd_;
}

// Within the run after `first` no dotted position lies, so none lies after
// any later position of it either.
std::ptrdiff_t CrosciiClassifier::undottedThrough(std::ptrdiff_t first) {
    if (rulesOff_) return block_.count;
    if (dottedWordAfter(first)) return first - 1;
    return runEnd_ - 1;
}

// No drive colon before `first` in its run: none before any later position
// of the run either, up to the next drive colon. The scan ends there or at
// the run's end, and the next question starts past it.
std::ptrdiff_t CrosciiClassifier::undrivenThrough(std::ptrdiff_t first) {
    if (rulesOff_) return block_.count;
    // Asked again from within the stretch found last (the next piece of a
    // long run): the same answer.
    if (first <= undrivenLast_) return undrivenLast_;
    if (driveBefore(first)) return first - 1;
    std::ptrdiff_t i = scanFrom(colonScanner(), block_, first, block_.count);
    while (block_[i] > BLANK && !driveColon(block_, i)) i = scanFrom(colonScanner(), block_, i + 1, block_.count);
    undrivenLast_ = i;
    return i;
}

}  // namespace kodaris
