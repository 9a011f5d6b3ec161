// Source detection: which standard the first deciding byte of a block names,
// and how the scan reads a file block by block.
#include "converter/source_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/block_view.h"
#include "converter/utf8.h"
#include "tests/reference/detection_reference.h"
#include "tests/support/memory_file.h"

namespace {

using namespace std::string_literals;
using kodaris::BlockView;
using kodaris::DetectionStatus;
using kodaris::INPUT_BLOCK_SIZE;
using kodaris::StandardId;

using Bytes = std::vector<std::uint8_t>;

// Each char is converted modulo 256, so "\x9F" gives 0x9F even where char is signed. The length
// comes from the string, so NULs inside it are kept.
Bytes toBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The view only points into bytes, which must outlive the call.
StandardId detect(const Bytes& bytes) {
    return kodaris::detectInBlock(BlockView{bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())});
}

std::string hexOf(const Bytes& bytes) {
    std::ostringstream out;
    for (std::uint8_t b : bytes) out << std::hex << std::uppercase << (b < 16 ? "0" : "") << int(b) << ' ';
    return out.str();
}

// ---------------------------------------------------------------------------
// detectInBlock on small texts.

struct BlockCase {
    const char* name;
    // A std::string rather than a char pointer, so that the rows written with the s suffix keep
    // their NULs; a plain literal would end at the first one.
    std::string bytes;
    StandardId expected;
};

// Literals are split after a hex escape when the next letter is a hex digit: "\xD1b" would be read
// as one escape. The expected values follow the scan from the front. In "a~" with a NUL behind it
// the NUL cancels the tilde and then decides for ISO 8859-2 itself, because "~" is not a box
// character. After 0xCD a NUL is cancelled, and a second one too, having a NUL before it.
const BlockCase BLOCK_CASES[] = {
    // CROSCII: a signature byte decides only between two non-neighbours.
    {"tilde inside a word", "Ma~ka", kodaris::CROSCII},
    {"tilde before a blank", "Ma~ ka", kodaris::UNDETECTED},
    {"tilde after a blank", "Ma ~ka", kodaris::UNDETECTED},
    {"tilde before c, a neighbour", "Ma~cka", kodaris::UNDETECTED},
    {"tilde before j, a neighbour", "a~j", kodaris::UNDETECTED},
    {"tilde before J, not a neighbour", "a~J", kodaris::CROSCII},
    {"tilde after T, a neighbour", "T~a", kodaris::UNDETECTED},
    {"tilde after t, not a neighbour", "t~a", kodaris::CROSCII},
    {"tilde before 7, a neighbour", "a~7", kodaris::UNDETECTED},
    {"tilde before 9, not a neighbour", "a~9", kodaris::CROSCII},
    {"tilde before a CROSCII character", "a~{b", kodaris::UNDETECTED},
    {"two tildes between letters guard each other", "a~~b", kodaris::UNDETECTED},
    {"left brace decides", "a{b", kodaris::CROSCII},
    {"right brace decides", "a}b", kodaris::CROSCII},
    {"vertical bar decides", "a|b", kodaris::CROSCII},
    {"backslash decides", "a\\b", kodaris::CROSCII},
    {"grave, caret, brackets and at sign decide nothing", "a`b a^b a[b a]b a@b", kodaris::UNDETECTED},
    {"tilde at the first valid position", "~ab", kodaris::UNDETECTED},
    {"tilde at the second position", "a~b", kodaris::CROSCII},
    {"tilde at the last valid position", "ab~", kodaris::UNDETECTED},
    {"tilde alone", "~", kodaris::UNDETECTED},

    // Latin 2: only 0xD1 is checked for box drawing around it.
    {"9F alone", "\x9F", kodaris::LATIN2},
    {"9F between blanks", " \x9F ", kodaris::LATIN2},
    {"E7 after a box character", "\xCD\xE7\xCD", kodaris::LATIN2},
    {"A7 alone", "\xA7", kodaris::LATIN2},
    {"AC alone", "\xAC", kodaris::LATIN2},
    {"A6 alone", "\xA6", kodaris::LATIN2},
    {"D1 between two CD", "\xCD\xD1\xCD", kodaris::UNDETECTED},
    {"D1 between letters", "a\xD1"s + "b", kodaris::LATIN2},
    {"D1 first, letter after", "\xD1"s + "a", kodaris::LATIN2},
    {"D1 at the last valid position", "a\xD1", kodaris::UNDETECTED},
    {"D1 after C6, a before-set member only", "\xC6\xD1"s + "a", kodaris::UNDETECTED},
    {"D1 before B5, an after-set member only", "a\xD1\xB5", kodaris::UNDETECTED},
    {"D1 after B5, not in the before-set", "\xB5\xD1"s + "a", kodaris::LATIN2},
    {"D1 before C6, not in the after-set", "a\xD1\xC6", kodaris::LATIN2},
    {"D1 between C4, in neither set", "\xC4\xD1\xC4", kodaris::LATIN2},
    {"D1 D1 guard each other", "\xD1\xD1", kodaris::UNDETECTED},
    {"Latin 2 letters shared with other standards", "\x86\x8F\xD0", kodaris::UNDETECTED},

    // D-standard.
    {"81 decides", "\x81", kodaris::D_STANDARD},
    {"84 decides", "\x84", kodaris::D_STANDARD},
    {"82 decides", "\x82", kodaris::D_STANDARD},
    {"94 decides", "\x94", kodaris::D_STANDARD},
    {"90 decides", "\x90", kodaris::D_STANDARD},
    {"99 decides", "\x99", kodaris::D_STANDARD},
    {"9A alone", "a\x9A"s + "a", kodaris::UNDETECTED},
    {"8E alone", "a\x8E"s + "a", kodaris::UNDETECTED},
    {"D-standard before Latin 2", "x\x81 y \x9F", kodaris::D_STANDARD},
    {"Latin 2 before D-standard", "x\x9F y \x81", kodaris::LATIN2},

    // Win 3.1 EE and ISO 8859-2.
    {"9E decides", "\x9E", kodaris::WIN_EE},
    {"8A decides", "\x8A", kodaris::WIN_EE},
    {"letters shared by Win 3.1 EE and ISO", "\xE8\xE6\xF0\xC8\xC6\xD0", kodaris::UNDETECTED},
    {"A9 decides", "\xA9", kodaris::ISO_8859_2},
    {"AE decides", "\xAE", kodaris::ISO_8859_2},
    {"A9 after CD still decides", "\xCD\xA9", kodaris::ISO_8859_2},
    {"AE after CD still decides", "\xCD\xAE", kodaris::ISO_8859_2},
    {"B9 at the first position", "\xB9", kodaris::ISO_8859_2},
    {"BE at the first position", "\xBE", kodaris::ISO_8859_2},
    {"B9 after CD", "\xCD\xB9", kodaris::UNDETECTED},
    {"BE after CD", "\xCD\xBE", kodaris::UNDETECTED},
    {"B9 after BA", "\xBA\xB9", kodaris::ISO_8859_2},
    {"B9 after BB", "\xBB\xB9", kodaris::ISO_8859_2},
    {"B9 after C4", "\xC4\xB9", kodaris::ISO_8859_2},
    {"BE after BA", "\xBA\xBE", kodaris::ISO_8859_2},
    {"BE after BB", "\xBB\xBE", kodaris::ISO_8859_2},
    {"BE after C4", "\xC4\xBE", kodaris::ISO_8859_2},
    {"B9 before CD, only the byte before counts", "a\xB9\xCD", kodaris::ISO_8859_2},
    {"D1 and B9 of a table line", "\xD1\xB9", kodaris::UNDETECTED},

    // NUL is a member of every set.
    {"NUL after a letter", "a\0"s, kodaris::ISO_8859_2},
    {"NUL at the first position", "\0"s, kodaris::ISO_8859_2},
    {"NUL after CD", "\xCD\0"s, kodaris::UNDETECTED},
    {"NUL after NUL after CD", "\xCD\0\0"s, kodaris::UNDETECTED},
    {"NUL after a tilde that it guards", "a~\0"s, kodaris::ISO_8859_2},
    {"NUL after D1 guards it and is guarded", "\xD1\0"s, kodaris::UNDETECTED},
    {"NUL between CD and a tilde", "\xCD\0~a"s, kodaris::UNDETECTED},

    // Nothing to decide.
    {"empty", "", kodaris::UNDETECTED},
    {"plain ASCII", "Dobar dan, kako ste? [1] {x} @home c:\\dos\r\n", kodaris::UNDETECTED},
};

TEST(DetectInBlock, SmallTexts) {
    for (const BlockCase& c : BLOCK_CASES) {
        const Bytes bytes = toBytes(c.bytes);
        EXPECT_EQ(int(detect(bytes)), int(c.expected)) << c.name << ": " << hexOf(bytes);
        // The model is held to the same hand-written answers, because the larger comparisons below
        // have only the model to go by. Its 255 equals UNDETECTED.
        EXPECT_EQ(reference::detectInBlock(bytes), int(c.expected)) << "reference, " << c.name;
    }
}

// Only the first count bytes are the block; what lies behind them in the
// buffer reads as NUL.
TEST(DetectInBlock, BytesPastTheCountAreNotRead) {
    struct Row {
        const char* name;
        std::string buffer;
        std::ptrdiff_t count;
        StandardId expected;
    };
    // In "a~bbb" the tilde sits at position 1. With a count of 2 the next position is outside and
    // reads as NUL, which cancels it; with 3 the "b" is seen and CROSCII is decided.
    const Row rows[] = {
        {"tilde last before a letter in the buffer", "a~bbb", 2, kodaris::UNDETECTED},
        {"D1 last before a letter in the buffer", "a\xD1"s + "a", 2, kodaris::UNDETECTED},
        {"signature byte past the count", "ab\x9F", 2, kodaris::UNDETECTED},
        {"nothing counted", "\x9F", 0, kodaris::UNDETECTED},
        {"the same tilde inside the count", "a~bbb", 3, kodaris::CROSCII},
    };
    for (const Row& row : rows) {
        const Bytes buffer = toBytes(row.buffer);
        EXPECT_EQ(int(kodaris::detectInBlock(BlockView{buffer.data(), row.count})), int(row.expected)) << row.name;
    }
}

// The position before a block counts as a CROSCII neighbour but not as a box character, and the
// one behind it as both. So the tilde fails at either end, while 0xD1 fails only at the last
// position.
TEST(DetectInBlock, EdgesOfAFullBlock) {
    struct Row {
        const char* name;
        std::size_t position;
        std::uint8_t byte;
        StandardId expected;
    };
    const std::size_t last = INPUT_BLOCK_SIZE - 1;
    const Row rows[] = {
        {"tilde at the first position", 0, 0x7E, kodaris::UNDETECTED},
        {"tilde at the second position", 1, 0x7E, kodaris::CROSCII},
        {"tilde at the second-last position", last - 1, 0x7E, kodaris::CROSCII},
        {"tilde at the last position", last, 0x7E, kodaris::UNDETECTED},
        {"D1 at the first position", 0, 0xD1, kodaris::LATIN2},
        {"D1 at the last position", last, 0xD1, kodaris::UNDETECTED},
        {"9F at the last position", last, 0x9F, kodaris::LATIN2},
        {"B9 at the first position", 0, 0xB9, kodaris::ISO_8859_2},
    };
    for (const Row& row : rows) {
        // 'a' is in no signature, neighbour or box set, so the one changed byte alone accounts for
        // the result.
        Bytes block(INPUT_BLOCK_SIZE, 'a');
        block[row.position] = row.byte;
        EXPECT_EQ(int(detect(block)), int(row.expected)) << row.name;
    }
}

// Every text of up to five bytes over the bytes that the rules tell apart.
TEST(DetectInBlock, MatchesReferenceOnEveryShortText) {
    // The bytes differ in how the rules treat them: 'c' and the blank cancel CROSCII, 0xCD is in
    // both box sets, 0xC6 only in the one before, 0xB5 only in the one after, 0xBA in neither.
    // 0xB9 is checked for a box character before it, 0xA9 is not.
    const Bytes alphabet = {0x00, 'a', 'c', ' ', '~', '\\', 0x9F, 0xD1, 0xCD, 0xC6, 0xB5, 0xB9, 0xA9, 0x81, 0x9E, 0xBA};
    const std::size_t k = alphabet.size();
    // Sixteen bytes give 1,048,576 texts at length 5 and 1,118,481 in all. For length 0 total
    // stays 1, so the empty block is compared once too.
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t total = 1;
        for (std::size_t i = 0; i < length; ++i) total *= k;
        Bytes text(length);
        for (std::size_t index = 0; index < total; ++index) {
            std::size_t rest = index;
            // Reads index as a number in base k, lowest digit first: at length 2, index 18 has the
            // digits 2 and 1 and gives "ca".
            for (std::size_t i = 0; i < length; ++i, rest /= k) text[i] = alphabet[rest % k];
            ASSERT_EQ(int(detect(text)), reference::detectInBlock(text)) << hexOf(text);
        }
    }
}

// Every byte beside every signature byte (and NUL), so each entry of every set
// is exercised.
TEST(DetectInBlock, MatchesReferenceBesideEverySignatureByte) {
    // In a pair the first byte has the block's start before it and the second the block's end
    // behind it, so both edges meet all 256 values.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const Bytes pair = {std::uint8_t(a), std::uint8_t(b)};
            ASSERT_EQ(int(detect(pair)), reference::detectInBlock(pair)) << hexOf(pair);
        }
    }
    // NUL and the bytes of the five signature sets, 24 in all. A byte added to a signature has to
    // be added here and in the random blocks, or it is not tried between two neighbours.
    const Bytes middles =
        reference::parseHex("00 7E 7B 7D 7C 5C 9F E7 A7 AC A6 D1 81 84 82 94 90 99 9E 8A B9 BE A9 AE");
    for (std::uint8_t middle : middles) {
        for (int before = 0; before < 256; ++before) {
            for (int after = 0; after < 256; ++after) {
                // A first byte that decides by itself ends the scan before the middle is reached;
                // with the others the middle is judged against both neighbours.
                const Bytes text = {std::uint8_t(before), middle, std::uint8_t(after)};
                ASSERT_EQ(int(detect(text)), reference::detectInBlock(text)) << hexOf(text);
            }
        }
    }
}

// Long blocks of quiet text with a rare byte, of any value or a signature byte,
// so that the deciding byte lies anywhere in the block or nowhere.
TEST(DetectInBlock, MatchesReferenceOnRandomBlocks) {
    std::mt19937 rng(20240401);
    // None of these decides alone, but some cancel: 0xCD is in both box sets, the blank and the
    // full stop are CROSCII neighbours.
    const Bytes quiet = reference::parseHex("61 62 64 65 20 2E 0D 0A CD C4 BA 86 8F 9A 8E E8 D0");
    const Bytes signatures =
        reference::parseHex("00 7E 7B 7D 7C 5C 9F E7 A7 AC A6 D1 81 84 82 94 90 99 9E 8A B9 BE A9 AE");
    std::uniform_int_distribution<std::size_t> pickQuiet(0, quiet.size() - 1);
    std::uniform_int_distribution<std::size_t> pickSignature(0, signatures.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, INPUT_BLOCK_SIZE);
    int decided = 0;
    for (int round = 0; round < 300; ++round) {
        // One round in three makes special bytes much rarer, which gives the scan a better chance
        // of reaching the end of a block without a decision.
        const int rareEvery = round % 3 == 0 ? 50000 : 4000;
        std::uniform_int_distribution<int> rare(0, rareEvery - 1);
        Bytes block(length(rng));
        for (std::uint8_t& b : block) {
            if (rare(rng) != 0)
                b = quiet[pickQuiet(rng)];
            else
                b = rng() % 2 ? std::uint8_t(anyByte(rng)) : signatures[pickSignature(rng)];
        }
        const int expected = reference::detectInBlock(block);
        ASSERT_EQ(int(detect(block)), expected) << "round " << round;
        // 255 is the model's answer for no decision. If a change to the mix left nearly all of the
        // 300 blocks decided, or nearly none, the bounds below would fail even though both sides
        // agree.
        decided += expected != 255;
    }
    // Both outcomes occur, so the comparison covers both.
    EXPECT_GT(decided, 30);
    EXPECT_LT(decided, 270);
}

// ---------------------------------------------------------------------------
// scanForSourceStandard over a file held in memory.

using Reads = kt::MemoryFile::Pieces;

// The scan reads bytes; the fake holds them as a string.
kt::MemoryFile memoryFile(const Bytes& data, Reads reads, unsigned seed = 1) {
    return kt::MemoryFile(std::string(data.begin(), data.end()), reads, seed);
}

Bytes text(std::size_t count, char fill) {
    return Bytes(count, static_cast<std::uint8_t>(fill));
}

// The left side is taken by value, so a chain of + grows one vector from term to term.
// Argument-dependent lookup would search only std for a vector, so these operators must stand in
// this namespace, above their users.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A char literal reaches this overload through std::string and ends at its first NUL, which is why
// rows that need one add std::string(1, '\0').
Bytes operator+(Bytes a, const std::string& b) {
    return a + toBytes(b);
}

struct ScanCase {
    const char* name;
    Bytes data;
    DetectionStatus status;
    StandardId standard;
    std::size_t lastBlockStart = 0;  // where the last block read, left in the buffer, starts
};

const std::size_t BLOCK = INPUT_BLOCK_SIZE;

// In the row decided in the third block, 0x9F lies at 3 * BLOCK + 505. A decision does not stop
// the reading, since the file may still be valid UTF-8 to its end, but this byte does, and so the
// fourth block is the last one in the buffer.
std::vector<ScanCase> scanCases() {
    return {
        {"empty file", {}, DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED},
        {"plain ASCII over three blocks", text(3 * BLOCK - 100, 'a') + "Dobar dan.\r\n", DetectionStatus::NOT_DETECTED,
         kodaris::UNDETECTED},
        {"exactly one undecided block", text(BLOCK, 'a'), DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED},
        {"decided in the third block, read on to the first byte that is no UTF-8",
         text(2 * BLOCK + 500, 'a') + "Ma~ka" + text(BLOCK, 'b') + "\x9F" + text(BLOCK, 'c'), DetectionStatus::DECIDED,
         kodaris::CROSCII, 3 * BLOCK},
        {"pair split across a block boundary", text(BLOCK - 1, 'a') + "~b" + text(100, 'b'),
         DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED},
        {"letter first in a block after a letter", text(BLOCK, 'a') + "~b", DetectionStatus::NOT_DETECTED,
         kodaris::UNDETECTED},
        {"D1 last in a block before a letter", text(BLOCK - 1, 'a') + "\xD1" + "a", DetectionStatus::NOT_DETECTED,
         kodaris::UNDETECTED},
        {"box character of the previous block cancels nothing", text(BLOCK - 1, 'a') + "\xCD\xB9\xFF",
         DetectionStatus::DECIDED, kodaris::ISO_8859_2, BLOCK},
        {"previous block's bytes behind a short last block", text(BLOCK, 'b') + "a~", DetectionStatus::NOT_DETECTED,
         kodaris::UNDETECTED},
        {"deciding byte last in the file", text(BLOCK + 10, 'a') + "\x9F", DetectionStatus::DECIDED, kodaris::LATIN2,
         BLOCK},
        {"pair inside a block read in pieces, ASCII read to the end", text(700, 'a') + "a{b" + text(BLOCK, 'a'),
         DetectionStatus::DECIDED, kodaris::CROSCII, BLOCK},
    };
}

class ScanForSourceStandard : public ::testing::TestWithParam<Reads> {};

TEST_P(ScanForSourceStandard, DecidesPerBlock) {
    unsigned seed = 7;
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        kt::MemoryFile file = memoryFile(c.data, GetParam(), ++seed);
        // Room for just one block. The call names no buffer size, so the scan must keep to blocks
        // by itself; a larger request would write past the end.
        Bytes block(INPUT_BLOCK_SIZE);
        const kodaris::DetectionResult result =
            kodaris::scanForSourceStandard(file, static_cast<std::uint64_t>(file.length()), block.data());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(int(result.standard), int(c.standard));
        EXPECT_LE(file.largestRequest, INPUT_BLOCK_SIZE);
        // The rows with a decision are all longer than a block, so the start of the file is no
        // longer in the buffer and exactly one seek is due.
        if (c.status == DetectionStatus::DECIDED) {
            EXPECT_EQ(file.position, 0u) << "the input must be back at its start";
            EXPECT_EQ(file.seekCalls, 1);
            // The buffer holds the last block read whole, however the reads
            // came in.
            const std::size_t end = std::min(c.lastBlockStart + BLOCK, c.data.size());
            // Bytes behind end are not compared, since a short last block need not fill the
            // buffer. For the 0x9F last in the file the range is the 11 bytes from BLOCK on.
            EXPECT_TRUE(std::equal(c.data.begin() + c.lastBlockStart, c.data.begin() + end, block.begin()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, ScanForSourceStandard,
                         ::testing::Values(Reads::WHOLE, Reads::RANDOM_SHORT, Reads::ONE_BYTE),
                         [](const ::testing::TestParamInfo<Reads>& info) {
                             switch (info.param) {
                                 case Reads::WHOLE:
                                     return "WholeReads";
                                 case Reads::RANDOM_SHORT:
                                     return "RandomShortReads";
                                 case Reads::ONE_BYTE:
                                     return "OneByteReads";
                             }
                             return "Unknown";
                         });

TEST(ScanForSourceStandardFailures, ReadOrSeekFailure) {
    struct Row {
        const char* name;
        Bytes data;
        Reads reads;
        // Counts read calls from 0; -1 lets them all succeed.
        int failAtRead;
        bool failSeek;
    };
    // With single bytes, reads 0 to 2 deliver "a{b", enough to decide CROSCII, and read 5 then
    // fails before the block is full. The last row puts 0x9F in the second block, when the buffer
    // no longer holds the start, so success would need the seek.
    const Row rows[] = {
        {"first read fails", text(100, 'a') + "\x9F", Reads::WHOLE, 0, false},
        {"read of the second block fails", text(BLOCK + 100, 'a') + "\x9F", Reads::WHOLE, 1, false},
        // A decision in the bytes gathered so far does not hide the failure.
        {"read fails while a block is gathered", toBytes("a{b") + text(BLOCK, 'a'), Reads::ONE_BYTE, 5, false},
        // Decided past the first piece read, so the input has to go back.
        {"seek back to the start fails", text(BLOCK, 'a') + "\x9F", Reads::WHOLE, -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kt::MemoryFile file = memoryFile(row.data, row.reads);
        file.failAtRead = row.failAtRead;
        file.failSeek = row.failSeek;
        Bytes block(INPUT_BLOCK_SIZE);
        const kodaris::DetectionResult result =
            kodaris::scanForSourceStandard(file, static_cast<std::uint64_t>(file.length()), block.data());
        EXPECT_EQ(result.status, DetectionStatus::READ_FAILED);
        EXPECT_EQ(int(result.standard), int(kodaris::UNDETECTED));
    }
}

// ---------------------------------------------------------------------------
// The rules' decision checked against the high bytes of the blocks read.

StandardId scanned(const Bytes& data) {
    kt::MemoryFile file = memoryFile(data, Reads::WHOLE);
    Bytes block(INPUT_BLOCK_SIZE);
    const kodaris::DetectionResult result =
        kodaris::scanForSourceStandard(file, static_cast<std::uint64_t>(file.length()), block.data());
    // A read failure and an undecided file both come out as UNDETECTED here.
    return result.status == DetectionStatus::DECIDED ? result.standard : kodaris::UNDETECTED;
}

TEST(DetectionCheckedAgainstText, TextsTheFirstDecidingByteMisled) {
    // Code page 852: a price with "x" (0x9E, ž in code page 1250) before the
    // first letter.
    const Bytes times = toBytes(
        "Cijena: 3\x9E"
        "5 kn. Ku\x86"
        "a je lijepa, \x9F"
        "ovjek \xE7"
        "eta, mu\xA7 \xA7ivi.\r\n");
    EXPECT_EQ(int(detect(times)), int(kodaris::WIN_EE)) << "the first deciding byte alone";
    EXPECT_EQ(int(scanned(times)), int(kodaris::LATIN2));

    // Slovenian in code page 852: "plan\x82t" (0x82, ž in the D-standard) before
    // the first letter only code page 852 has.
    const Bytes slovenian = toBytes(
        "Planet je plan\x82t in je zmo\xA7"
        "en, zna\x9F"
        "ilnosti so \xE7tevilne: \x9F"
        "as, \xE7ola, mo\xA7, \xA7"
        "aba, ko\x9F"
        "a, ra\x9F"
        "una, \xE7iv, no\xA7, \xE6tajerska.\r\n");
    EXPECT_EQ(int(detect(slovenian)), int(kodaris::D_STANDARD)) << "the first deciding byte alone";
    EXPECT_EQ(int(scanned(slovenian)), int(kodaris::LATIN2));

    // Croatian text, where nearly every high byte is a letter, as decided.
    const Bytes croatian = toBytes(
        "\x9F"
        "ovjek \x81 \xE7uma, \x9F"
        "a\x86"
        "a, \xA7"
        "aba\r\n");
    EXPECT_EQ(int(scanned(croatian)), int(kodaris::LATIN2));
}

TEST(DetectionCheckedAgainstText, HalfOfTheHighBytesKeepTheDecision) {
    // Exactly BLOCK bytes, BLOCK - 9 of filler and 9 written out, with three 0x86, which is in no
    // signature. They are tallied although nothing is decided there, so with 0x9E in the next
    // block Win 3.1 EE reads 1 of 4 and Latin 2 reads 3.
    const Bytes undecidedBlock = text(BLOCK - 9, 'a') +
                                 "a\x86"
                                 "aa\x86"
                                 "aa\x86"
                                 "a";
    // Twice the decided standard's letters is compared with all high bytes. 0x9E and 0x9F give 2
    // against 2 and Win 3.1 EE stays; one more 0x9F gives 2 against 3, and Latin 2, with two
    // letters, takes over. 0xFF is a letter in none of the four tables, so it only adds to the
    // total.
    const struct Row {
        const char* name;
        Bytes data;
        StandardId expected;
    } rows[] = {
        {"exactly half are its letters", toBytes("x\x9Ey \x9F"), kodaris::WIN_EE},
        {"fewer than half, another reads more", toBytes("x\x9Ey \x9F\x9F"), kodaris::LATIN2},
        {"fewer than half, another reads as many", toBytes("x\x9Ey \x9Fz \xFF"), kodaris::WIN_EE},
        {"fewer than half, none reads more", toBytes("x\x9Ey \xFF\xFF"), kodaris::WIN_EE},
        {"the D-standard gives way to ISO 8859-2",
         toBytes("x\x81y a\xB9"
                 "a a\xB9"
                 "a"),
         kodaris::ISO_8859_2},
        {"two read the most alike: the first in the rules' order", toBytes("x\x81y \xE8\xE8"), kodaris::WIN_EE},
        {"Latin 2 at half keeps", toBytes("\x9F\x9E"), kodaris::LATIN2},
        {"CROSCII is not checked", toBytes("Ma~ka \x9E\x9E"), kodaris::CROSCII},
        {"blocks after the deciding one are not counted", toBytes("x\x9Ey") + text(BLOCK, 'a') + "\x9F\x9F\x9F",
         kodaris::WIN_EE},
        {"undecided blocks before it are", undecidedBlock + "x\x9Ey", kodaris::LATIN2},
    };
    for (const Row& row : rows) EXPECT_EQ(int(scanned(row.data)), int(row.expected)) << row.name;
}

// ---------------------------------------------------------------------------
// Reading in pieces of several blocks: the rules see the same blocks, so the
// outcome is that of reading block by block; what was read whole is handed on.

const std::size_t PIECE = kodaris::INPUT_PIECE_SIZE;

struct Outcome {
    DetectionStatus status;
    StandardId standard;
    bool plainAscii;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "status " << int(o.status) << ", standard " << int(o.standard) << ", plain ASCII " << o.plainAscii;
}

// size is the room in the buffer; the same data run with PIECE and with BLOCK must give the same
// outcome.
Outcome scannedIn(const Bytes& data, std::size_t size, Reads reads = Reads::WHOLE) {
    kt::MemoryFile file = memoryFile(data, reads);
    Bytes buffer(size);
    const kodaris::DetectionResult result =
        kodaris::scanForSourceStandard(file, static_cast<std::uint64_t>(data.size()), buffer.data(), size);
    return {result.status, result.standard, result.plainAscii};
}

// The scan as it is defined, block by block through the rules' own functions:
// what reading in pieces and passing over quiet blocks must not change.
Outcome referenceScan(const Bytes& data) {
    // Fed with each block read, in order and without a reset, so that a sequence begun at the end
    // of one block is completed or refused by the next.
    kodaris::Utf8Validator utf8;
    std::array<std::uint64_t, 128> counts{};
    StandardId decided = kodaris::UNDETECTED;
    bool plainAscii = true;
    // Stays true only when the data ran out. A break means the rest was not seen, and then the
    // validator cannot speak for the whole file.
    bool atEnd = true;
    for (std::size_t at = 0; at < data.size(); at += BLOCK) {
        const std::size_t n = std::min(BLOCK, data.size() - at);
        const BlockView view{data.data() + at, static_cast<std::ptrdiff_t>(n)};
        utf8.feed(view.bytes, n);
        // Once a block has decided, later ones only feed the validator: they add nothing to the
        // counts.
        if (decided == kodaris::UNDETECTED) {
            // Only the first block may name UTF-8 by its own letters. Later blocks go through the
            // rules, and UTF-8 can then win only at the end of the file.
            decided = at == 0 && kodaris::isUtf8WithLetters(view) ? kodaris::UTF8 : kodaris::detectInBlock(view);
            for (std::size_t p = 0; p < n; ++p)
                if (view.bytes[p] >= 0x80) ++counts[view.bytes[p] - 0x80];
            // isPlainAsciiBlock asks for more than bytes below 0x80: the row with "~b" across a
            // piece edge is pure ASCII and undecided, yet its expected value is false.
            plainAscii = plainAscii && decided == kodaris::UNDETECTED && kodaris::isPlainAsciiBlock(view);
        }
        // UTF-8 named by the first block is final. After another decision reading goes on until a
        // byte rules UTF-8 out.
        if (decided == kodaris::UTF8 || (decided != kodaris::UNDETECTED && !utf8.validSoFar())) {
            atEnd = false;
            break;
        }
    }
    // Valid UTF-8 to the end outranks a decision by the rules: "Ma~ka " followed much later by
    // 0xC3 0xA9 has named CROSCII, yet the file is UTF-8. Pure ASCII must not count as UTF-8 here,
    // or the plain rows would fail.
    if (atEnd && utf8.wholeFileIsUtf8()) return {DetectionStatus::DECIDED, kodaris::UTF8, false};
    if (decided == kodaris::UNDETECTED) return {DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED, plainAscii};
    // The check against the text, as a plain count of each standard's letters.
    StandardId chosen = decided;
    // The order settles ties. CROSCII and UTF-8 are not in the list and skip the check.
    const StandardId eightBit[] = {kodaris::LATIN2, kodaris::D_STANDARD, kodaris::WIN_EE, kodaris::ISO_8859_2};
    if (std::find(std::begin(eightBit), std::end(eightBit), decided) != std::end(eightBit)) {
        std::uint64_t total = 0;
        for (std::uint64_t c : counts) total += c;
        const auto letters = [&](StandardId standard) {
            std::uint64_t sum = 0;
            for (std::uint8_t b : kodaris::builtInTable(standard))
                if (b >= 0x80) sum += counts[b - 0x80];
            return sum;
        };
        std::uint64_t best = letters(decided);
        // Doubling avoids a fraction: 1 of 3 gives way if another reads more, 1 of 2 is kept. With
        // no high byte both sides are 0 and the decision stands, as for a lone NUL in ASCII text.
        if (2 * best < total) {
            for (StandardId other : eightBit) {
                // Strictly more, so the decided standard keeps a tie, and among the others the
                // earlier one does: two 0xE8 after 0x81 give Win 3.1 EE and ISO 8859-2 two each,
                // and Win 3.1 EE stays.
                if (letters(other) > best) {
                    best = letters(other);
                    chosen = other;
                }
            }
        }
    }
    return {DetectionStatus::DECIDED, chosen, false};
}

TEST(ScanInPieces, BlockAndPieceEdges) {
    // In the row with a UTF-8 sequence across a piece edge, 0xA9 comes first in a block and by the
    // rules names ISO 8859-2; the file then proves valid UTF-8 to its end, and that wins. In the
    // row left open, 'b' cannot complete 0xC3, so UTF-8 is out, and neither 0xC3 nor 0xB6 is a
    // signature.
    const struct Row {
        const char* name;
        Bytes data;
        Outcome expected;
    } rows[] = {
        {"deciding byte last in a piece",
         text(PIECE - 2, 'a') + "a\x9F",
         {DetectionStatus::DECIDED, kodaris::LATIN2, false}},
        {"deciding byte first in the second piece",
         text(PIECE, 'a') + "\x9F"
                            "a",
         {DetectionStatus::DECIDED, kodaris::LATIN2, false}},
        {"deciding byte last in the second piece",
         text(2 * PIECE - 1, 'a') + "\x9F",
         {DetectionStatus::DECIDED, kodaris::LATIN2, false}},
        {"a NUL between letters, late in plain text",
         text(PIECE + 5, 'a') + "a" + std::string(1, '\0') + "a",
         {DetectionStatus::DECIDED, kodaris::ISO_8859_2, false}},
        {"a CROSCII pair across a piece edge",
         text(PIECE - 1, 'a') + "~b" + text(10, 'b'),
         {DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED, false}},
        {"a candidate beside punctuation, late",
         text(PIECE + BLOCK + 3, 'a') + " (@) ",
         {DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED, true}},
        {"a letter's candidate, late",
         text(PIECE + 3, 'a') + " ma~ka ",
         {DetectionStatus::DECIDED, kodaris::CROSCII, false}},
        {"UTF-8 sequence across a piece edge",
         text(PIECE - 1, 'a') + "\xC3\xA9" + text(100, 'a'),
         {DetectionStatus::DECIDED, kodaris::UTF8, false}},
        {"UTF-8 sequence across a block edge",
         text(BLOCK - 2, 'a') + "\xE2\x82\xAC" + text(100, 'a'),
         {DetectionStatus::DECIDED, kodaris::UTF8, false}},
        // The second block is plain text: the sequence the first left open
        // must still be completed by it, and is not.
        {"UTF-8 sequence left open before a plain block",
         text(BLOCK - 1, 'a') + "\xC3" + text(BLOCK, 'b') + "\xB6",
         {DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED, false}},
        {"decided, then read on to a byte that is no UTF-8 past a piece",
         text(100, 'a') + "Ma~ka" + text(PIECE, 'b') + "\x9F" + text(BLOCK, 'c'),
         {DetectionStatus::DECIDED, kodaris::CROSCII, false}},
        {"decided, valid UTF-8 to its end past a piece",
         toBytes("Ma~ka ") + text(PIECE, 'b') + "\xC3\xA9",
         {DetectionStatus::DECIDED, kodaris::UTF8, false}},
        {"a piece of plain text exactly", text(PIECE, 'a'), {DetectionStatus::NOT_DETECTED, kodaris::UNDETECTED, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The model has to give the written answers first; the random files below have no others
        // to be checked against.
        EXPECT_EQ(referenceScan(row.data), row.expected);
        for (Reads reads : {Reads::WHOLE, Reads::RANDOM_SHORT}) {
            EXPECT_EQ(scannedIn(row.data, PIECE, reads), row.expected);
            EXPECT_EQ(scannedIn(row.data, BLOCK, reads), row.expected);
        }
    }
}

// Blocks of plain prose, now and then a byte that matters: a signature byte,
// a candidate, a high byte, a UTF-8 character, a NUL; in any block, at any
// place, the edges of blocks and pieces among them.
TEST(ScanInPieces, AgreesWithTheBlockByBlockScanOnRandomFiles) {
    // 0xCD 0xB9 decides nothing within a block, but ISO 8859-2 when a block edge falls between the
    // two. 0xE2 0x82 is a UTF-8 character cut short.
    const std::string special[] = {"~",       "a{b",  "@",        " \\ ",     "\x9F",     "\xD1", "\xCD\xB9",
                                   "\x86",    "\xE8", "\xC3\xA9", "\xC4\x8D", "\xE2\x82", "\xFF", std::string(1, '\0'),
                                   "\x9E\x9E"};
    std::mt19937 random(23);
    std::uniform_int_distribution<std::size_t> blocks(1, 18);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(special) - 1);
    std::uniform_int_distribution<int> sprinkle(0, 5);
    for (int round = 0; round < 150; ++round) {
        // The file ends at a block edge or one or two bytes before it.
        const std::size_t size = blocks(random) * BLOCK - random() % 3;
        Bytes data = text(size, 'a');
        for (std::size_t i = 0; i < size; i += 7) data[i] = ' ';
        for (int n = sprinkle(random); n > 0; --n) {
            const std::string& s = special[pick(random)];
            // Often right at a block's edge.
            std::size_t at = random() % 2 ? random() % size : (random() % (size / BLOCK + 1)) * BLOCK - 1;
            // Block number 0 makes the edge formula wrap to the largest std::size_t, and this
            // limit then moves it to the last place where s fits. Elsewhere a two-byte string
            // starting at k * BLOCK - 1 is split by the edge. The copy overwrites filler, so size
            // stays the same.
            at = std::min(at, size - std::min(size, s.size()));
            std::copy(s.begin(), s.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(scannedIn(data, PIECE), referenceScan(data)) << "round " << round;
    }
}

TEST(ScanInPieces, WhatWasReadWholeIsHandedOnAndTheRestReadAgain) {
    const struct Row {
        const char* name;
        Bytes data;
        // Whether the buffer still holds the input from its first byte when the scan returns. One
        // byte past a piece is enough to lose that, because the next piece is read over the first.
        // A decision in the first piece with more to follow keeps it, and the rest comes from the
        // file.
        bool held;
    } rows[] = {
        {"a short file", toBytes("Ma~ka"), true},
        {"a piece exactly", text(PIECE - 1, 'a') + "\x9F", true},
        {"decided in the first piece, read no further", text(10, 'a') + "\x9F" + text(PIECE + 10, 'a'), true},
        {"a byte more than a piece", text(PIECE, 'a') + "\x9F", false},
        {"plain ASCII in a piece", text(PIECE - 7, 'a'), true},
        {"plain ASCII, a piece exactly", text(PIECE, 'a'), true},
        {"plain ASCII past a piece", text(PIECE + 7, 'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read on into the same buffer as the pass does, a piece at a time,
        // and as a plain copy does, a block at a time.
        // A file that tells no length is read until a read gives nothing.
        for (const auto& [step, length] : {std::pair{PIECE, row.data.size()}, std::pair{BLOCK, SIZE_MAX}}) {
            auto owned = std::make_unique<kt::MemoryFile>(std::string(row.data.begin(), row.data.end()),
                                                          Reads::RANDOM_SHORT, static_cast<unsigned>(step));
            kt::MemoryFile& file = *owned;
            Bytes buffer(PIECE);
            const kodaris::DetectionResult result =
                kodaris::scanForSourceStandard(file, length, buffer.data(), buffer.size());
            ASSERT_NE(result.status, DetectionStatus::READ_FAILED);
            EXPECT_EQ(result.held > 0, row.held);
            // A decision puts the input back at its start unless the held bytes make that
            // needless. Without a decision no seek is made, even where the start has been lost.
            EXPECT_EQ(file.seekCalls, result.status == DetectionStatus::DECIDED && !row.held ? 1 : 0);
            EXPECT_LE(file.largestRequest, PIECE);
            // From here the input owns the file and serves the held bytes out of buffer before it
            // reads on, so buffer must outlive it.
            kodaris::HeldInput input(std::move(owned), buffer.data(), result.held);
            // After plain ASCII longer than a piece the file still stands where reading ended, so
            // the caller has to go back itself.
            if (result.held == 0) {
                ASSERT_TRUE(input.seekToStart());
            }
            Bytes again;
            // Fills step bytes at a time and stops at the first round that comes back short. If
            // the data is a whole number of steps, one more round of 0 bytes ends it; filled
            // starts at step only to enter the loop.
            for (std::size_t filled = step; filled == step;) {
                for (filled = 0; filled < step;) {
                    // The target is the buffer the held bytes come from, so a read must not
                    // overwrite bytes not yet handed out.
                    const long got = input.read(buffer.data() + filled, step - filled);
                    ASSERT_GE(got, 0);
                    if (got == 0) break;
                    filled += static_cast<std::size_t>(got);
                }
                again.insert(again.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(filled));
            }
            EXPECT_TRUE(again == row.data) << "read again: " << again.size() << " bytes";
        }
    }
}

// A seek drops what was held: the file is read from its start.
TEST(ScanInPieces, HeldInputStartsAgainAfterASeek) {
    const Bytes data = toBytes("Ma~ka i ~ovjek\r\n");
    Bytes buffer(PIECE);
    auto file = std::make_unique<kt::MemoryFile>(std::string(data.begin(), data.end()));
    const kodaris::DetectionResult result = kodaris::scanForSourceStandard(*file, data.size(), buffer.data(), PIECE);
    // All 16 bytes are held, so the four read below can come from the buffer.
    ASSERT_EQ(result.held, data.size());
    kodaris::HeldInput input(std::move(file), buffer.data(), result.held);
    std::uint8_t first[4];
    ASSERT_EQ(input.read(first, 4), 4);
    // Spoils the held bytes: if the input still served them after the seek, x's would come back.
    std::fill(buffer.begin(), buffer.end(), 'x');
    ASSERT_TRUE(input.seekToStart());
    Bytes again(64);
    again.resize(static_cast<std::size_t>(host::readUntilFull(input, again.data(), again.size())));
    EXPECT_TRUE(again == data);
}

// For a conversion: a file is handed on as read, a stream (which keeps what
// is read only until it goes back) read a block at a time and taken from its
// start again, so it keeps no more than its first block.
TEST(DetectForConversion, FilesAreHandedOnAndStreamsStartAgain) {
    const struct Row {
        const char* name;
        Bytes data;
        bool stream;
        DetectionStatus status;
        bool plainAscii;
        // Whether the call replaced input by a HeldInput over the buffer. The last row, undecided
        // and not plain ASCII, expects neither that nor a seek.
        bool handedOn;
        int seeks;
    } rows[] = {
        {"a file decided in its first piece", toBytes("Ma~ka ") + text(PIECE / 2, 'a'), false, DetectionStatus::DECIDED,
         false, true, 0},
        {"a stream decided in its first block", toBytes("Ma~ka ") + text(PIECE / 2, 'a'), true,
         DetectionStatus::DECIDED, false, false, 1},
        {"plain ASCII in a file", text(1000, 'a'), false, DetectionStatus::NOT_DETECTED, true, true, 0},
        {"plain ASCII on a stream", text(1000, 'a'), true, DetectionStatus::NOT_DETECTED, true, false, 1},
        {"plain ASCII past a piece", text(PIECE + 1, 'a'), false, DetectionStatus::NOT_DETECTED, true, false, 1},
        {"nothing decides", toBytes("a\x86"), false, DetectionStatus::NOT_DETECTED, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owned = std::make_unique<kt::MemoryFile>(std::string(row.data.begin(), row.data.end()));
        // Kept because the call may wrap input in a HeldInput; the file lives on as long as input
        // owns it, directly or through the wrapper.
        kt::MemoryFile* file = owned.get();
        std::unique_ptr<host::File> input = std::move(owned);
        Bytes buffer(PIECE);
        const std::optional<std::uint64_t> length =
            row.stream ? std::nullopt : std::optional<std::uint64_t>(row.data.size());
        const kodaris::DetectionResult result =
            kodaris::detectForConversion(input, length, buffer.data(), buffer.size());
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.plainAscii, row.plainAscii);
        EXPECT_EQ(dynamic_cast<kodaris::HeldInput*>(input.get()) != nullptr, row.handedOn);
        EXPECT_EQ(file->seekCalls, row.seeks);
        // The buffer has room for a piece in both cases, but a stream is asked for no more than a
        // block.
        EXPECT_LE(file->largestRequest, row.stream ? BLOCK : PIECE);
        // Only for these two outcomes must the input be ready to read from its start, whether held
        // or sought back.
        if (row.status == DetectionStatus::DECIDED || row.plainAscii) {
            // One byte more than the data, so a byte too many would make the two differ instead of
            // going unnoticed.
            Bytes again(row.data.size() + 1);
            again.resize(static_cast<std::size_t>(host::readUntilFull(*input, again.data(), again.size())));
            EXPECT_TRUE(again == row.data);
        }
    }
}

}  // namespace
