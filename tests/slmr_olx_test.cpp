// The SLMR/OLX configuration rewrite and the batch files built from it.
#include "installer/slmr_olx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ugradik::rewriteSlmrConfig;
using ugradik::SlmrConfigRewrite;
// Saved commands in table order; missing ones at the end are none.
using Saved = std::vector<std::optional<std::string>>;

struct RewriteCase {
    const char* name;
    std::string input;
    std::string expectedText;
    Saved expectedSaved;
};

// In pieces of 511 characters, this line and its end, 601 in all, come as 511 and 90. It must
// stand above REWRITE_CASES, which copies it while the program starts: objects in one source file
// are initialised in the order they are defined.
const std::string LONG_LINE = "; " + std::string(598, 'x') + "\n";  // 600 characters and its line end

// The value starts after 15 characters: the key, its padding, the equals sign and a blank. Among
// the short lines, ARC with its equals sign and line end is exactly 15 long, so an empty string is
// saved; LZH has one blank more and saves its line end. An empty string means the key was there,
// {} that no line had it.
const RewriteCase REWRITE_CASES[] = {
    {"all eight keys among other lines",
     "; SLMR setup\n"
     "EDITOR       = Q.EXE\n"
     "ZIP          = PKZIP -a !\n"
     "ARC          = PKPAK a !\n"
     "LZH          = LHA a !\n"
     "ARJ          = ARJ a -e !\n"
     "UNZIP        = PKUNZIP -o !\n"
     "UNARC        = PKUNPAK !\n"
     "UNLZH        = LHA e !\n"
     "UNARJ        = ARJ e -y !\n"
     "TAGLINES     = ON\n",
     "; SLMR setup\n"
     "EDITOR       = Q.EXE\n"
     "ZIP          = COMP ZIP !\n"
     "ARC          = COMP ARC !\n"
     "LZH          = COMP LZH !\n"
     "ARJ          = COMP ARJ !\n"
     "UNZIP        = DECOMP ZIP !\n"
     "UNARC        = DECOMP ARC !\n"
     "UNLZH        = DECOMP LZH !\n"
     "UNARJ        = DECOMP ARJ !\n"
     "TAGLINES     = ON\n",
     {"PKZIP -a !\n", "PKPAK a !\n", "LHA a !\n", "ARJ a -e !\n", "PKUNZIP -o !\n", "PKUNPAK !\n", "LHA e !\n",
      "ARJ e -y !\n"}},
    {"a longer word counts, small letters do not",
     "ZIPDIR       = C:\\ZIP\n"
     "zip          = pkzip -a !\n"
     "Unzip        = pkunzip !\n"
     " ZIP           = indented\n",
     "ZIP          = COMP ZIP !\n"
     "zip          = pkzip -a !\n"
     "Unzip        = pkunzip !\n"
     " ZIP           = indented\n",
     {"C:\\ZIP\n", {}, {}, {}, {}, {}, {}, {}}},
    {"a later line of the same key wins and is replaced too",
     "ARJ          = ARJ a !\nARJ          = ARJ32 a -jm !\n",
     "ARJ          = COMP ARJ !\nARJ          = COMP ARJ !\n",
     {{}, {}, {}, "ARJ32 a -jm !\n", {}, {}, {}, {}}},
    {"lines too short to reach the value",
     "ZIP\nARC          =\nLZH          = \nARJ          = x\n",
     "ZIP          = COMP ZIP !\nARC          = COMP ARC !\nLZH          = COMP LZH !\nARJ          = COMP ARJ !\n",
     {"", "", "\n", "x\n", {}, {}, {}, {}}},
    {"the last line without a line end",
     "UNARJ        = ARJ e !",
     "UNARJ        = DECOMP ARJ !\n",
     {{}, {}, {}, {}, {}, {}, {}, "ARJ e !"}},
    {"a 600-character line is copied in its pieces",
     LONG_LINE + "ZIP          = PKZIP !\n",
     LONG_LINE + "ZIP          = COMP ZIP !\n",
     {"PKZIP !\n", {}, {}, {}, {}, {}, {}, {}}},
    // DOS reads 511 bytes at a time; the piece that follows is judged like a
    // line of its own.
    {"a piece that begins with a key counts",
     std::string(511, 'y') + "UNLZH        = LHA x !\n",
     std::string(511, 'y') + "UNLZH        = DECOMP LZH !\n",
     {{}, {}, {}, {}, {}, {}, "LHA x !\n", {}}},
    {"a line of exactly 511 characters leaves its line end as a piece",
     std::string(511, 'z') + "\n",
     std::string(511, 'z') + "\n",
     {}},
    {"empty configuration", "", "", {}},
};

TEST(SlmrConfigRewrite, Table) {
    for (const RewriteCase& row : REWRITE_CASES) {
        SCOPED_TRACE(row.name);
        SlmrConfigRewrite result = rewriteSlmrConfig(row.input);
        EXPECT_EQ(result.text, row.expectedText);
        Saved expected = row.expectedSaved;
        // Rows may leave off the empty entries at the end, even all of them. Vectors of different
        // length compare unequal, so the list is first filled up with nullopt.
        expected.resize(ugradik::SLMR_ARCHIVER_LINES);
        EXPECT_EQ(Saved(result.saved.begin(), result.saved.end()), expected);
    }
}

// The command loses its last two characters, normally the "!" and the line end, and gains "%2 %3"
// and a new line end, so a lone "!" leaves nothing in front. No line, an empty value and a bare
// line end share one REM line.
TEST(SlmrBatchCommand, Table) {
    struct Row {
        std::optional<std::string> saved;
        std::string expected;
    };
    // 52 characters with its line end; a cut at 50 would lose the "!" and fail the comparison.
    const std::string longCommand = "C:\\UTIL\\ARCHIVERS\\PKZIP.EXE -a -ex -whs -P -rp -z !\n";
    const Row rows[] = {
        {std::nullopt, "REM Eh, tu nema nista\n"},
        {"", "REM Eh, tu nema nista\n"},
        {"\n", "REM Eh, tu nema nista\n"},
        {"!\n", "%2 %3\n"},
        {"pack -a !\n", "pack -a %2 %3\n"},
        // Without its line end the cut takes the "!" and the blank before it.
        {"pack -a !", "pack -a%2 %3\n"},
        // Longer than DOS's 50-character room: kept whole, nothing is cut off.
        {longCommand, longCommand.substr(0, longCommand.size() - 2) + "%2 %3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.saved.value_or("(no line)"));
        EXPECT_EQ(ugradik::slmrBatchCommand(row.saved), row.expected);
    }
}

// The input leaves out ARC, UNARC and UNLZH and gives ARJ an empty value, so both ways to the REM
// line occur.
TEST(SlmrBatchFiles, LinesInOrderWithTheConverterCall) {
    SlmrConfigRewrite config = rewriteSlmrConfig(
        "ZIP          = pack -a !\n"
        "LZH          = lha a !\n"
        "ARJ          =\n"
        "UNZIP        = unpack !\n"
        "UNARJ        = arj e !\n");
    // The four packers go into this file and the four unpackers into the other, under the same
    // names. The converter runs before packing; its command ends in "l", and the "c" is joined on
    // directly to give "lc".
    EXPECT_EQ(ugradik::slmrCompBat("C:\\KODARIS\\KODARIS.EXE l", config),
              "@echo off\n"
              "C:\\KODARIS\\KODARIS.EXE lc /da! /ostavi /esc %3\n"
              "if \"%1\" == \"ZIP\" pack -a %2 %3\n"
              "if \"%1\" == \"ARC\" REM Eh, tu nema nista\n"
              "if \"%1\" == \"LZH\" lha a %2 %3\n"
              "if \"%1\" == \"ARJ\" REM Eh, tu nema nista\n");
    // Here the converter runs last, after unpacking. The dot in "%3.==." keeps the comparison from
    // having an empty side when there is no third argument, the case that uses MESSAGES.DAT. The
    // last line has no line end, and the comparison is exact.
    EXPECT_EQ(ugradik::slmrDecompBat("C:\\KODARIS\\KODARIS.EXE l", config),
              "@echo off\n"
              "if \"%1\" == \"ZIP\" unpack %2 %3\n"
              "if \"%1\" == \"ARC\" REM Eh, tu nema nista\n"
              "if \"%1\" == \"LZH\" REM Eh, tu nema nista\n"
              "if \"%1\" == \"ARJ\" arj e %2 %3\n"
              "if %3.==. C:\\KODARIS\\KODARIS.EXE l /bbs /da! /ostavi /esc MESSAGES.DAT\n"
              "if not %3.==. C:\\KODARIS\\KODARIS.EXE l /bbs /da! /ostavi /esc %3*.MSG");
}

}  // namespace
