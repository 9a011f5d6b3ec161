/*
 * Walks a block from its first byte and returns the standard named at the first position whose
 * candidate survives the neighbour checks, or 255. The sets are parsed from hex text when the
 * program starts; membership goes through member() and bytes through at(), which also answers for
 * positions outside the block. At one position a later rule overwrites the candidate of an earlier
 * one, so the order of the ifs is part of the result.
 */
#include "tests/reference/detection_reference.h"

#include <sstream>

namespace reference {

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes CROSCII_SIGNATURE = parseHex("7E 7B 7D 7C 5C");
const Bytes CROSCII_NEIGHBOURS = parseHex(
    "21 22 23 25 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 5F 09 20 40 5C 60 7C 7E 5B 5D 7B 7D 5E 60 59 54 58 49 4C "
    "4F 56 4D 53 43 57 37 38 6C 6A 78 63 76");
const Bytes LATIN2_SIGNATURE = parseHex("9F E7 A7 AC A6 D1");
const Bytes BOX_BEFORE = parseHex("C6 C8 C9 CA CB CC CD CE CF D1 D8");
const Bytes BOX_AFTER = parseHex("B5 B8 B9 BB BC BE CA CB CD CE CF D1 D8");
const Bytes D_STANDARD_SIGNATURE = parseHex("81 84 82 94 90 99");
const Bytes WIN_EE_SIGNATURE = parseHex("9E 8A");
const Bytes ISO_SIGNATURE = parseHex("B9 BE A9 AE");
const Bytes ISO_BOX_CHECK = parseHex("B9 BE");

// NUL passes as a member of each set: beside 0x7E it cancels, and on its own it runs through the
// rules to 6 unless a BOX_BEFORE byte precedes it.
bool member(const Bytes& set, std::uint8_t byte) {
    if (byte == 0x00) return true;
    for (std::uint8_t b : set)
        if (b == byte) return true;
    return false;
}

std::uint8_t at(const Bytes& block, long i) {
    if (i >= 0 && i < static_cast<long>(block.size())) return block[i];
    // 0x3A is in CROSCII_NEIGHBOURS but not in BOX_BEFORE: 0x7E at position 0 is cancelled, 0xD1
    // there is not.
    if (i == -1) return 0x3A;
    if (i <= -2) return 0x20;
    return 0x00;
}

}  // namespace

Bytes parseHex(const char* text) {
    Bytes bytes;
    std::istringstream in(text);
    unsigned value;
    while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

int detectInBlock(const Bytes& block) {
    for (long p = 0; p < static_cast<long>(block.size()); ++p) {
        int candidate = 255;
        if (member(CROSCII_SIGNATURE, at(block, p))) {
            candidate = 2;
            if (member(CROSCII_NEIGHBOURS, at(block, p - 1))) candidate = 255;
            if (member(CROSCII_NEIGHBOURS, at(block, p + 1))) candidate = 255;
        }
        if (member(LATIN2_SIGNATURE, at(block, p))) {
            candidate = 3;
            if (at(block, p) == 0xD1) {
                if (member(BOX_BEFORE, at(block, p - 1))) candidate = 255;
                if (member(BOX_AFTER, at(block, p + 1))) candidate = 255;
            }
        }
        if (member(D_STANDARD_SIGNATURE, at(block, p))) candidate = 4;
        if (member(WIN_EE_SIGNATURE, at(block, p))) candidate = 5;
        if (member(ISO_SIGNATURE, at(block, p))) {
            candidate = 6;
            if (member(ISO_BOX_CHECK, at(block, p)) && member(BOX_BEFORE, at(block, p - 1))) candidate = 255;
        }
        if (candidate != 255) return candidate;
    }
    return 255;
}

}  // namespace reference
