#!/bin/sh
# Prints converter/code_pages.h: the characters of bytes 0x80..0xFF of the
# four code pages, read from the character maps of Debian's locales package,
# with the tables built on them. Run from anywhere:
#
#     sh converter/make_code_pages.sh > converter/code_pages.h
#
# The header is committed; edit this script, not the header. CHARMAPS names
# another folder of maps (default /usr/share/i18n/charmaps).
set -eu

maps=${CHARMAPS:-/usr/share/i18n/charmaps}

# high_half NAME MAP: NAME as a HighHalf of the map's bytes 0x80..0xFF, eight
# to a line. The map lines read are "<Uxxxx> /xNN name" between CHARMAP and
# END CHARMAP; a byte the map leaves out has no character.
high_half() {
    [ -r "$maps/$2.gz" ] || { echo "make_code_pages.sh: cannot read $maps/$2.gz" >&2; return 1; }
    zcat "$maps/$2.gz" | awk -v name="$1" -v map="$2" '
        function fail(why) { print "make_code_pages.sh: " map ": " why > "/dev/stderr"; failed = 1; exit 1 }
        function hex(digits,   i, n) {
            digits = tolower(digits)
            n = 0
            for (i = 1; i <= length(digits); i++) n = n * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
            return n
        }
        $1 == "CHARMAP" { inside = 1; seen = 1; next }
        $1 == "END" && $2 == "CHARMAP" { inside = 0; next }
        !inside || /^%/ || NF == 0 { next }
        {
            if ($1 !~ /^<U[0-9A-Fa-f]+>$/ || $2 !~ /^\/x[0-9A-Fa-f][0-9A-Fa-f]$/) fail("unexpected line: " $0)
            byte = hex(substr($2, 3))
            if (byte < 128) next
            if (byte in point) fail("byte " $2 " twice")
            point[byte] = toupper(substr($1, 3, length($1) - 3))
            if (length(point[byte]) != 4) fail("code point " $1 " outside U+0000..U+FFFF")
        }
        END {
            if (failed) exit 1
            if (!seen) fail("no CHARMAP section")
            # Columns padded to their widest entry, as clang-format aligns them.
            for (byte = 128; byte < 256; byte++) {
                cell[byte] = ((byte in point) ? "0x" point[byte] : "NO_CODE_POINT") ","
                if (length(cell[byte]) > width[byte % 8]) width[byte % 8] = length(cell[byte])
            }
            printf "inline constexpr HighHalf %s = {\n", name
            for (row = 128; row < 256; row += 8) {
                line = "   "
                for (byte = row; byte < row + 8; byte++) {
                    line = line " " cell[byte]
                    if (byte % 8 != 7) for (pad = length(cell[byte]); pad < width[byte % 8]; pad++) line = line " "
                }
                printf "%s  // 0x%X\n", line, row
            }
            print "};"
        }'
}

# All four first, so that a map that fails prints nothing.
cp437=$(high_half CP437_CODE_POINTS IBM437)
cp852=$(high_half CP852_CODE_POINTS IBM852)
cp1250=$(high_half CP1250_CODE_POINTS CP1250)
iso_8859_2=$(high_half ISO_8859_2_CODE_POINTS ISO-8859-2)

cat <<'EOF'
// Generated from the IBM437, IBM852, CP1250 and ISO-8859-2 maps of Debian's locales by converter/make_code_pages.sh.
//
// The four code pages whose letters Kodaris reads and writes as UTF-8: the
// character of every byte above 0x7F, and the tables the conversion pass uses
// in each direction, all built at compile time. Bytes 0x00..0x7F are ASCII in
// all four and are copied unchanged, so the tables answer for them only to
// spare the caller a test.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "converter/utf8.h"

namespace kodaris {

// The D-standard is written on code page 437, Latin 2 on 852, Win 3.1 EE on
// 1250.
enum class CodePage : std::uint8_t { CP437, CP852, CP1250, ISO_8859_2 };
inline constexpr std::size_t CODE_PAGE_COUNT = 4;

// The code points of bytes 0x80..0xFF, index byte - 0x80. All four code pages
// lie within U+0000..U+FFFF.
using HighHalf = std::array<char16_t, 128>;

// A byte the code page leaves without a character. U+FFFF is a noncharacter,
// so no byte of any code page stands for it.
inline constexpr char16_t NO_CODE_POINT = 0xFFFF;

EOF

printf '%s\n\n%s\n\n%s\n\n%s\n' "$cp437" "$cp852" "$cp1250" "$iso_8859_2"

cat <<'EOF'

constexpr const HighHalf& highHalf(CodePage page) {
    switch (page) {
        case CodePage::CP437:
            return CP437_CODE_POINTS;
        case CodePage::CP852:
            return CP852_CODE_POINTS;
        case CodePage::CP1250:
            return CP1250_CODE_POINTS;
        case CodePage::ISO_8859_2:
            break;
    }
    return ISO_8859_2_CODE_POINTS;
}

// The character of any byte: itself below 0x80, NO_CODE_POINT where the code
// page has none.
constexpr char32_t codePointOf(CodePage page, std::uint8_t byte) {
    return byte < 0x80 ? byte : highHalf(page)[byte - 0x80];
}

// Into UTF-8: what to write for each byte, one table lookup per byte.

struct Utf8Form {
    std::array<std::uint8_t, 3> bytes;  // the first `length` are written; zero after them
    std::uint8_t length;                // 1 to 3
    bool replaced;                      // a byte without a character: U+FFFD stands in, for the caller to count
};

using Utf8Table = std::array<Utf8Form, 256>;

constexpr Utf8Table makeUtf8Table(const HighHalf& high) {
    Utf8Table table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        Utf8Form& form = table[byte];
        const char32_t codePoint = byte < 0x80 ? static_cast<char32_t>(byte) : high[byte - 0x80];
        form.replaced = codePoint == NO_CODE_POINT;
        form.length =
            static_cast<std::uint8_t>(encodeUtf8(form.replaced ? REPLACEMENT_CHARACTER : codePoint, form.bytes.data()));
    }
    return table;
}

// Indexed by CodePage.
inline constexpr std::array<Utf8Table, CODE_PAGE_COUNT> UTF8_TABLES = [] {
    std::array<Utf8Table, CODE_PAGE_COUNT> tables{};
    for (std::size_t page = 0; page < CODE_PAGE_COUNT; ++page)
        tables[page] = makeUtf8Table(highHalf(static_cast<CodePage>(page)));
    return tables;
}();

// Taken once per file, then indexed by byte.
constexpr const Utf8Table& utf8Table(CodePage page) {
    return UTF8_TABLES[static_cast<std::size_t>(page)];
}

// From UTF-8: the byte a code page gives a code point, in two lookups. The
// code point's upper eight bits pick one of a few blocks of 256 bytes, its
// lower eight the entry, 0 where the code page has no byte for it (no code
// point above U+007F is at byte 0). Block 0 stays empty for the many upper
// values no code page uses.

constexpr std::size_t upperByteCount(const HighHalf& high) {
    std::array<bool, 256> used{};
    std::size_t count = 0;
    for (char16_t codePoint : high) {
        if (codePoint == NO_CODE_POINT || used[codePoint >> 8]) continue;
        used[codePoint >> 8] = true;
        ++count;
    }
    return count;
}

inline constexpr std::size_t REVERSE_BLOCK_COUNT = [] {
    std::size_t most = 0;
    for (std::size_t page = 0; page < CODE_PAGE_COUNT; ++page)
        most = std::max(most, upperByteCount(highHalf(static_cast<CodePage>(page))));
    return 1 + most;
}();

struct ReverseTable {
    std::array<std::uint8_t, 256> blockOf;  // by the code point's upper eight bits
    std::array<std::array<std::uint8_t, 256>, REVERSE_BLOCK_COUNT> blocks;

    // ASCII code points are their own bytes; nothing above U+FFFF has one.
    constexpr std::optional<std::uint8_t> byteFor(char32_t codePoint) const {
        if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
        if (codePoint > 0xFFFF) return std::nullopt;
        const std::uint8_t byte = blocks[blockOf[codePoint >> 8]][codePoint & 0xFF];
        if (byte == 0) return std::nullopt;
        return byte;
    }
};

constexpr ReverseTable makeReverseTable(const HighHalf& high) {
    ReverseTable table{};
    std::uint8_t blocksUsed = 1;
    for (std::size_t i = 0; i < high.size(); ++i) {
        const char16_t codePoint = high[i];
        if (codePoint == NO_CODE_POINT) continue;
        std::uint8_t& block = table.blockOf[codePoint >> 8];
        if (block == 0) block = blocksUsed++;
        table.blocks[block][codePoint & 0xFF] = static_cast<std::uint8_t>(0x80 + i);
    }
    return table;
}

// Indexed by CodePage.
inline constexpr std::array<ReverseTable, CODE_PAGE_COUNT> REVERSE_TABLES = [] {
    std::array<ReverseTable, CODE_PAGE_COUNT> tables{};
    for (std::size_t page = 0; page < CODE_PAGE_COUNT; ++page)
        tables[page] = makeReverseTable(highHalf(static_cast<CodePage>(page)));
    return tables;
}();

// Taken once per file; then reverseTable(page).byteFor(codePoint) per character.
constexpr const ReverseTable& reverseTable(CodePage page) {
    return REVERSE_TABLES[static_cast<std::size_t>(page)];
}

constexpr std::optional<std::uint8_t> byteFor(CodePage page, char32_t codePoint) {
    return reverseTable(page).byteFor(codePoint);
}

}  // namespace kodaris
EOF
