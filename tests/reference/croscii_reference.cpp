/*
 * Decides whether a symbol byte such as a brace or backslash stands for itself or for a letter,
 * judging by the bytes around it. classify picks the rules for the byte at p: as a rule the
 * neighbours on both sides must belong to that symbol's sets, with further exceptions for paired
 * symbols, paths and dotted words. A result of 0 keeps the symbol, while 1 to 11 is a letter code.
 * The model keeps no results between calls, so each position can be asked about in any order.
 */
#include "tests/reference/croscii_reference.h"

#include <sstream>

namespace reference {
namespace {

// The sets as documented, one string of hex bytes each.
std::string bytesOf(const char* hex) {
    // Reading stops at the first token that is not hex, so a mistyped entry would silently drop
    // the rest of its set.
    std::istringstream in(hex);
    std::string bytes;
    unsigned value;
    while (in >> std::hex >> value) bytes += static_cast<char>(value);
    return bytes;
}

const std::string TILDE =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 7E 40 5C 5D 5E 60 7C 7D 59 54 37");
const std::string LEFT_BRACE_BEFORE =
    bytesOf("22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5C 60 7C");
const std::string LEFT_BRACE_AFTER =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5C 60 7C");
const std::string RIGHT_BRACE_BEFORE =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 7D 40 5C 5E 60 7C 7E 58");
const std::string RIGHT_BRACE_AFTER =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 7D 40 5C 5E 60 7C 7E 58 7B");
const std::string GRAVE =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 60 40 5B 5C 5D 5E 7B 7C 7D 7E 38 59 49");
const std::string BAR = bytesOf(
    "27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 7C 40 5B 5C 5D 5E 60 7B 7D 7E 6C 4C 6A 49 37 4F "
    "59 58");
const std::string CARET_BEFORE =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 5E 40 5C 5D 60 7C 7D 7E 59 38");
const std::string CARET_AFTER =
    bytesOf("27 22 21 23 25 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 5E 40 5C 5D 60 7C 7D 7E 59");
// Enough on its own, whatever stands before the caret: the digits, "n", "(" and "H". CARET_AFTER
// leaves "(" out.
const std::string CARET_FOLLOWER = bytesOf("30 31 32 33 34 35 36 37 38 39 6E 28 48");
const std::string LEFT_BRACKET_AFTER =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5C 60 7C 58 78");
const std::string RIGHT_BRACKET_BEFORE =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 5D 40 5C 5E 60 7C 7D 7E 58 78");
const std::string RIGHT_BRACKET_AFTER =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 5D 40 5C 5E 60 7C 7D 7E 5B");
const std::string AT =
    bytesOf("27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5B 5C 5D 5E 60 7B 7C 7D 7E");
const std::string BACKSLASH = bytesOf(
    "27 22 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 5C 40 5B 5D 5E 60 7B 7C 7D 7E 78 63 56 58 4D 76 "
    "49 53 43 4C 54 57 59");
// Tested against the byte before the symbol, in place of the symbol's own following set, when a
// line ends right after it.
const std::string LINE_END = bytesOf(
    "22 27 21 23 25 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5B 5C 5D 5E 60 7B 7C 7D 7E 59 54 37 58 38 49 "
    "6C 4C 4A 49 4F 78 63 56 4D 76 53 43 57");
const std::string PARTNER_AFTER =
    bytesOf("21 22 23 25 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5B 5C 5D 5E 60 7B 7C 7D 7E");
// Unlike PARTNER_AFTER, this leaves out the space.
const std::string PARTNER_BEFORE =
    bytesOf("21 22 23 25 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 40 5B 5C 5D 5E 60 7B 7C 7D 7E");

// Holds a reference to the block, so it must not outlive it; classifyCroscii uses it within one
// expression.
struct Model {
    const std::string& block;
    long p;
    bool rulesOff;

    // The block view.
    int B(long i) const {
        long n = static_cast<long>(block.size());
        if (i >= 0 && i < n) return static_cast<unsigned char>(block[i]);
        if (i == -1) return 0x3A;
        if (i <= -2) return 0x20;
        return 0x00;
    }

    static bool member(const std::string& set, int byte) {
        // Zero belongs to every set. B gives 0 past the end, so the end of the block counts as a
        // fitting neighbour.
        if (byte == 0) return true;
        for (char c : set)
            if (static_cast<unsigned char>(c) == byte) return true;
        return false;
    }

    bool prevInSet(const std::string& set) const {
        // With the rules off each helper answers no, which makes the symbol a letter.
        if (rulesOff) return false;
        if (B(p - 1) == 0x0A || B(p - 1) == 0xE3) return true;
        return member(set, B(p - 1));
    }

    bool nextInSet(const std::string& set) const {
        if (rulesOff) return false;
        // At a line's end the set passed in is ignored and the byte before decides. This must come
        // ahead of the set lookup, since 0x0D, 0x0A and 0xE3 are in none of the sets.
        if (B(p + 1) == 0x0D || B(p + 1) == 0x0A || B(p + 1) == 0xE3) return prevInSet(LINE_END);
        // A symbol between two equal quotes fails here although both quotes are in the sets, so it
        // becomes a letter unless another exception applies.
        if (B(p - 1) == 0x22 && B(p + 1) == 0x22) return false;
        if (B(p - 1) == 0x27 && B(p + 1) == 0x27) return false;
        return member(set, B(p + 1));
    }

    // The partner q also matches 0x20 lower, so 0x7D stands for "}" and "]", and 0x6F for "o" and
    // "O". For "[]" at the start of a block, "[" has "]" after it and the colon from B before it,
    // so it stays a symbol.
    bool besidePartner(int q) const {
        if (rulesOff) return false;
        if ((B(p - 1) == q || B(p - 1) == q - 0x20) && nextInSet(PARTNER_AFTER)) return true;
        if ((B(p + 1) == q || B(p + 1) == q - 0x20) && member(PARTNER_BEFORE, B(p - 1))) return true;
        return false;
    }

    bool dottedWordAfter() const {
        if (rulesOff) return false;
        long i = p + 1;
        while (B(i) > 0x21) {
            if ((B(i) == 0x2E || B(i) == 0x3A) && B(i + 1) > 0x2F && B(i + 1) != 0xE3) return true;
            i++;
        }
        return false;
    }

    bool slashPathBefore() const {
        if (rulesOff) return false;
        if (B(p - 1) != 0x2F) return false;
        long i = p - 1;
        // In "a.b/~" the scan goes back from the slash over "b" to the dot, and the tilde stays.
        // It ends at the latest at position -2, which reads as a space.
        while (B(i) > 0x20) {
            if (B(i) == 0x2E) return true;
            i--;
        }
        return false;
    }

    bool drivePathBefore() const {
        if (rulesOff) return false;
        long i = p - 1;
        while (B(i) > 0x20) {
            // A drive is one byte from 0x41 to 0x7A before a colon, with nothing above 0x40 before
            // that. In "C:\dir" the byte before "C" is the block's edge, read as 0x3A, so it
            // qualifies.
            if (B(i) == 0x3A && B(i - 1) >= 0x41 && B(i - 1) <= 0x7A && B(i - 2) <= 0x40) return true;
            i--;
        }
        return false;
    }

    std::uint8_t classify() const {
        switch (B(p)) {
            case 0x7E:
                if ((prevInSet(TILDE) && nextInSet(TILDE)) || slashPathBefore()) return 0;
                return 1;
            case 0x7B:
                if ((prevInSet(LEFT_BRACE_BEFORE) && nextInSet(LEFT_BRACE_AFTER)) || besidePartner(0x7D)) return 0;
                return 2;
            case 0x7D:
                if ((prevInSet(RIGHT_BRACE_BEFORE) && nextInSet(RIGHT_BRACE_AFTER)) || besidePartner(0x7B)) return 0;
                return 3;
            case 0x60:
                if (prevInSet(GRAVE) && nextInSet(GRAVE)) return 0;
                return 4;
            case 0x7C:
                if ((prevInSet(BAR) && nextInSet(BAR)) || besidePartner(0x6F)) return 0;
                return 5;
            case 0x5E:
                // The second test also holds when the caret is the block's last byte, because the
                // 0 after it is in every set.
                if ((prevInSet(CARET_BEFORE) && nextInSet(CARET_AFTER)) || nextInSet(CARET_FOLLOWER)) return 0;
                return 6;
            case 0x5B:
                // The check for 0x1B, the escape that opens terminal sequences, does not look at
                // rulesOff, so this bracket stays even with the rules off.
                if ((prevInSet(LEFT_BRACE_BEFORE) && nextInSet(LEFT_BRACKET_AFTER)) || besidePartner(0x7D) ||
                    B(p - 1) == 0x1B)
                    return 0;
                return 7;
            case 0x5D:
                if ((prevInSet(RIGHT_BRACKET_BEFORE) && nextInSet(RIGHT_BRACKET_AFTER)) || besidePartner(0x7B))
                    return 0;
                return 8;
            case 0x40:
                if ((prevInSet(AT) && nextInSet(AT)) || dottedWordAfter()) return 0;
                return 9;
            case 0x5C:
                if ((prevInSet(BACKSLASH) && nextInSet(BACKSLASH)) || besidePartner(0x6F) || drivePathBefore())
                    return 0;
                // Any byte above 0x5F on either side selects code 10, including those from 0x80
                // up, which lie outside the range a to z.
                if (B(p - 1) > 0x5F || B(p + 1) > 0x5F) return 10;
                return 11;
            default:
                return 0;
        }
    }
};

}  // namespace

std::uint8_t classifyCroscii(const std::string& block, long p, bool contextRulesOff) {
    return Model{block, p, contextRulesOff}.classify();
}

}  // namespace reference
