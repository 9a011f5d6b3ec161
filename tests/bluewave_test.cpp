// The BlueWave command fields: what is taken from them, what is written into
// them, and the batch files built from the taken commands.
#include "installer/bluewave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ugradik::BLUEWAVE_200;
using ugradik::BLUEWAVE_DOS;
using ugradik::BlueWaveCommands;
using ugradik::BlueWaveLayout;

// The field offsets as BlueWave keeps them: ZIP, ARC, LZH, PAK, ARJ, EXT.
struct KnownOffsets {
    // The layout under test, beside offsets entered by hand, so that a wrong offset in the layout
    // shows up instead of being compared with itself.
    const BlueWaveLayout* layout;
    std::size_t packer[6];
    std::size_t unpacker[6];
    std::size_t fieldSize;
};
// Within each group the fields lie end to end: 288 + 50 = 338 and 205 + 71 = 276. One field's
// width lies between the groups: 538 + 50 = 588, while the first unpacker starts at 638.
const KnownOffsets KINDS[] = {
    {&BLUEWAVE_DOS, {288, 338, 388, 438, 488, 538}, {638, 688, 738, 788, 838, 888}, 50},
    {&BLUEWAVE_200, {205, 276, 347, 418, 489, 560}, {702, 773, 844, 915, 986, 1057}, 71},
};

// In the same order as the offsets, so one index picks both. The entry directory is put directly
// in front, hence the leading backslash.
const char* const PACKER_TEMPLATES[] = {"\\COMP.BAT ZIP @F @I", "\\COMP.BAT ARC @F @I", "\\COMP.BAT LZH @F @I",
                                        "\\COMP.BAT PAK @F @I", "\\COMP.BAT ARJ @F @I", "\\COMP.BAT EXT @F @I"};
const char* const UNPACKER_TEMPLATES[] = {"\\DECOMP.BAT ZIP @F @I", "\\DECOMP.BAT ARC @F @I", "\\DECOMP.BAT LZH @F @I",
                                          "\\DECOMP.BAT PAK @F @I", "\\DECOMP.BAT ARJ @F @I", "\\DECOMP.BAT EXT @F @I"};

// A configuration of `size` bytes of a busy pattern (no zero bytes, so a
// field without its own zero runs into the next bytes) with `commands` put
// into the twelve fields, each with its zero byte.
std::string configImage(const KnownOffsets& kind, std::size_t size, const std::vector<std::string>& commands) {
    std::string bytes(size, '\0');
    // The values run from 1 to 254: byte 0 is 1, and byte 7 is 1 + 259 % 254 = 6.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 37) % 254);
    for (std::size_t i = 0; i < 12 && i < commands.size(); ++i) {
        // Commands 0 to 5 are packers and 6 to 11 unpackers, so command 7 goes to unpacker[1].
        std::size_t at = i < 6 ? kind.packer[i] : kind.unpacker[i - 6];
        bytes.replace(at, commands[i].size(), commands[i]);
        bytes[at + commands[i].size()] = '\0';
    }
    return bytes;
}

// The field as it must read after the install, written out by hand.
void expectField(const std::string& before, const std::string& after, std::size_t at, std::size_t fieldSize,
                 const std::string& text) {
    std::size_t length = text.size();
    EXPECT_EQ(after.substr(at, length), text) << "at " << at;
    EXPECT_EQ(after[at + length], '\0') << "at " << at;
    for (std::size_t i = length + 1; i < fieldSize; ++i) {
        // For a text of 24 characters, bytes 25 to 45 are blank and the rest of the field keeps
        // its old bytes. The first condition also guards the unsigned subtraction, which would
        // wrap for a text of 70.
        bool blank = 2 * length < 69 && i <= 69 - length;
        EXPECT_EQ(after[at + i], blank ? ' ' : before[at + i]) << "field at " << at << ", byte " << i;
    }
}

TEST(MakeCommandField, ZeroByteAndBlankFillEndingAt69MinusL) {
    struct Row {
        std::string entry;
        const char* fieldTemplate;
        std::size_t zeroAt;
        std::size_t lastBlank;  // 0: no blank
    };
    const Row rows[] = {
        {"C:\\BW", "\\COMP.BAT ZIP @F @I", 24, 45},
        {"C:\\BW", "\\DECOMP.BAT ZIP @F @I", 26, 43},
        {std::string(15, 'D'), "\\COMP.BAT ZIP @F @I", 34, 35},   // L = 34: one blank
        {std::string(16, 'D'), "\\COMP.BAT ZIP @F @I", 35, 0},    // L = 35: none
        {std::string(49, 'D'), "\\DECOMP.BAT ZIP @F @I", 70, 0},  // the longest the 200 kind takes
        {"X", "\\COMP.BAT ZIP @F @I", 20, 49},                    // the shortest entry
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry + row.fieldTemplate);
        // The filler is neither zero nor a blank, so a byte that was written by mistake stands
        // out.
        std::vector<unsigned char> field(71, 0xEE);
        ugradik::makeCommandField(field, row.entry, row.fieldTemplate);
        std::string text = row.entry + row.fieldTemplate;
        // Checks the row itself before its zeroAt is used as an index into the field.
        ASSERT_EQ(text.size(), row.zeroAt);
        EXPECT_EQ(std::string(field.begin(), field.begin() + row.zeroAt), text);
        EXPECT_EQ(field[row.zeroAt], 0);
        for (std::size_t i = row.zeroAt + 1; i < field.size(); ++i) {
            EXPECT_EQ(field[i], row.lastBlank && i <= row.lastBlank ? ' ' : 0xEE) << "byte " << i;
        }
    }
}

// The text is 40 + 21 = 61 characters, longer than the 50-byte span and even than the whole
// buffer. The ten bytes behind the span must stay untouched; what lands inside it is left open.
TEST(MakeCommandField, NeverWritesPastTheField) {
    std::vector<unsigned char> buffer(60, 0xEE);
    ugradik::makeCommandField(std::span(buffer).first(50), std::string(40, 'D'), "\\DECOMP.BAT ZIP @F @I");
    for (std::size_t i = 50; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
}

// The longest entry is the field less the zero byte and the 21 characters of a DECOMP template: 50
// - 1 - 21 = 28 and 71 - 1 - 21 = 49. The shortest file ends with the last field: 888 + 50 = 938
// and 1057 + 71 = 1128.
TEST(BlueWaveLayout, LimitsOfEachKind) {
    EXPECT_EQ(BLUEWAVE_DOS.longestEntry(), 28u);
    EXPECT_EQ(BLUEWAVE_200.longestEntry(), 49u);
    EXPECT_EQ(BLUEWAVE_DOS.shortestFile(), 938u);
    EXPECT_EQ(BLUEWAVE_200.shortestFile(), 1128u);
}

TEST(PatchBlueWaveConfig, TwelveFieldsAtTheirOffsetsEveryOtherByteKept) {
    // Packers first, then unpackers, the order in which patch.saved must return them. The empty
    // and one-letter commands must be saved as they are; replacing them with a REM line belongs to
    // the batch file builder.
    const std::vector<std::string> commands = {
        "PKZIP -a @F @I",
        "PKPAK a @F @I",
        "",
        "P",
        "ARJ a -e @F @I",
        "EXT2 @F @I",
        "PKUNZIP -o @F @I",
        "PKUNPAK @F @I",
        "LHA e @F @I",
        "PAK e @F @I",
        "ARJ e -y @F @I",
        "ab",
    };
    for (const KnownOffsets& kind : KINDS) {
        // At the shortest size the last field ends exactly at the end of the file, so a write or
        // read beyond it would leave the image.
        for (std::size_t size : {kind.layout->shortestFile(), std::size_t{2420}, std::size_t{3000}}) {
            SCOPED_TRACE(std::string(kind.layout->configName) + " of " + std::to_string(size) + " bytes");
            std::string before = configImage(kind, size, commands);
            ugradik::BlueWavePatch patch = ugradik::patchBlueWaveConfig(before, *kind.layout, "C:\\BW");
            ASSERT_EQ(patch.bytes.size(), before.size());
            EXPECT_EQ(std::vector<std::string>(patch.saved.begin(), patch.saved.end()), commands);

            // Marks the bytes that expectField has already judged; each remaining byte, in the gap
            // between the groups and around them, must equal the original.
            std::vector<bool> inField(size, false);
            for (std::size_t i = 0; i < 6; ++i) {
                expectField(before, patch.bytes, kind.packer[i], kind.fieldSize,
                            std::string("C:\\BW") + PACKER_TEMPLATES[i]);
                expectField(before, patch.bytes, kind.unpacker[i], kind.fieldSize,
                            std::string("C:\\BW") + UNPACKER_TEMPLATES[i]);
                for (std::size_t b = 0; b < kind.fieldSize; ++b) {
                    inField[kind.packer[i] + b] = true;
                    inField[kind.unpacker[i] + b] = true;
                }
            }
            for (std::size_t b = 0; b < size; ++b) {
                if (!inField[b]) {
                    ASSERT_EQ(patch.bytes[b], before[b]) << "byte " << b;
                }
            }
        }
    }
}

TEST(PatchBlueWaveConfig, SavedCommandsStopAtTheLongestOfTheKind) {
    // Fields without a zero byte of their own: the text runs on into the
    // pattern and is cut at 44 (DOS) or 70 (200) characters.
    for (const KnownOffsets& kind : KINDS) {
        SCOPED_TRACE(kind.layout->configName);
        std::string before = configImage(kind, 2420, {});
        for (std::size_t i = 0; i < 6; ++i) {
            // Fills the whole field, leaving no place for a zero byte. Different letters for the
            // two groups show a packer saved as an unpacker.
            before.replace(kind.packer[i], kind.fieldSize, std::string(kind.fieldSize, 'p'));
            before.replace(kind.unpacker[i], kind.fieldSize, std::string(kind.fieldSize, 'u'));
        }
        ugradik::BlueWavePatch patch = ugradik::patchBlueWaveConfig(before, *kind.layout, "D:\\BW");
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(patch.saved[i], std::string(kind.layout->longestCommand, 'p'));
            EXPECT_EQ(patch.saved[6 + i], std::string(kind.layout->longestCommand, 'u'));
        }
    }
}

// Saved commands of 0 or 1 characters become the REM line, those of 2 to 4 stay whole, and from 5
// on the last five characters give way to "%2 %3". The cut goes by count, not by content: "pack -a
// @F" loses "-a @F" and keeps "pack ".
TEST(BlueWaveBatchCommand, Table) {
    const std::string seventy = std::string(65, 'x') + "@F @I";
    const std::pair<std::string, std::string> rows[] = {
        {"", "REM Eh, tu nema nista\n"},
        {"a", "REM Eh, tu nema nista\n"},
        // Too short to end in "@F @I": run as BlueWave would have run it.
        {"ab", "ab\n"},
        {"arj", "arj\n"},
        {"lha1", "lha1\n"},
        {"@F @I", "%2 %3\n"},
        {"pack -a @F @I", "pack -a %2 %3\n"},
        {"pack -a @F", "pack %2 %3\n"},
        // 70 characters, 71 when adapted: kept whole.
        {seventy, std::string(65, 'x') + "%2 %3\n"},
    };
    for (const auto& [saved, expected] : rows) EXPECT_EQ(ugradik::blueWaveBatchCommand(saved), expected) << saved;
}

TEST(BlueWaveBatchFiles, LinesInOrderForBothKinds) {
    // Entries 0 to 5 feed the packing batch file and 6 to 11 the unpacking one. The empty and
    // one-letter entries must still give a line for their archive type, with the REM text.
    BlueWaveCommands saved = {"pack -a @F @I", "",  "lha a @F @I", "pak a @F @I", "arj a @F @I", "x",
                              "unpack @F @I",  "a", "lha e @F @I", "pak e @F @I", "arj e @F @I", "ext @F @I"};
    // The converter runs before the packer lines here, and its call "d" is extended to "dc"; in
    // the unpacking file it runs after the unpacker lines, once there are files to convert.
    const std::string comp =
        "@echo off\n"
        "/opt/kodaris/kodaris dc /da! /ostavi /esc %3\n"
        "if \"%1\" == \"ZIP\" pack -a %2 %3\n"
        "if \"%1\" == \"ARC\" REM Eh, tu nema nista\n"
        "if \"%1\" == \"LZH\" lha a %2 %3\n"
        "if \"%1\" == \"PAK\" pak a %2 %3\n"
        "if \"%1\" == \"ARJ\" arj a %2 %3\n"
        "if \"%1\" == \"EXT\" REM Eh, tu nema nista\n";
    // Stops before the last file mask, the one place where the two kinds differ: "%3*.MSG" for DOS
    // and "%3*.*" for 200. No line end follows that mask.
    const std::string decompStart =
        "@echo off\n"
        "if \"%1\" == \"ZIP\" unpack %2 %3\n"
        "if \"%1\" == \"ARC\" REM Eh, tu nema nista\n"
        "if \"%1\" == \"LZH\" lha e %2 %3\n"
        "if \"%1\" == \"PAK\" pak e %2 %3\n"
        "if \"%1\" == \"ARJ\" arj e %2 %3\n"
        "if \"%1\" == \"EXT\" ext %2 %3\n"
        "if exist %3*.DAT /opt/kodaris/kodaris d /bbs /da! /ostavi /esc %3*.DAT\n"
        "if not exist %3*.DAT /opt/kodaris/kodaris d /bbs /da! /ostavi /esc ";
    EXPECT_EQ(ugradik::blueWaveCompBat("/opt/kodaris/kodaris d", saved), comp);
    EXPECT_EQ(ugradik::blueWaveDecompBat("/opt/kodaris/kodaris d", saved, BLUEWAVE_DOS), decompStart + "%3*.MSG");
    EXPECT_EQ(ugradik::blueWaveDecompBat("/opt/kodaris/kodaris d", saved, BLUEWAVE_200), decompStart + "%3*.*");
}

}  // namespace
