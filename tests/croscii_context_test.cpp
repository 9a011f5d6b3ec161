// The CROSCII context rules: the known cases as one table, then the
// product against a plain reference model, exhaustively over short texts of
// tricky bytes and on random blocks.
#include "converter/croscii_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference/croscii_reference.h"
#include "tests/support/test_support.h"

namespace kodaris {
namespace {

using namespace std::string_literals;

// The bytes of `text` as a block.
BlockView viewOf(const std::string& text) {
    return BlockView{reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::ptrdiff_t>(text.size())};
}

// From 1 to `longest` bytes drawn from `alphabet`.
std::string randomText(std::mt19937& random, const std::string& alphabet, std::size_t longest) {
    std::string text(1 + random() % longest, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
}

// Where a row's text goes in a 16384-byte block of blanks: in the middle, at
// offset 0, or ending at the last valid byte.
enum class Place { INSIDE, BLOCK_START, BLOCK_END };

struct Row {
    const char* what;
    std::string text;
    std::size_t at;  // index of the character within text
    LetterCode rulesOn;
    LetterCode glup;  // with the context rules off (/GLUP)
    Place place = Place::INSIDE;
};

// clang-format off
const Row ROWS[] = {
    // what, text, the index of the character in it, its code with the rules on, with /GLUP
    // Letters and separators around '~'.
    {"a~b",                       "a~b",           1,  1,   1},
    {"Ma~ka",                     "Ma~ka",         2,  1,   1},
    {"x ~ y",                     "x ~ y",         2,  0,   1},
    // Line ends and line starts.
    {"abc~ CR LF",                "abc~\r\n",      3,  1,   1},
    {"abc ~ CR LF",               "abc ~\r\n",     4,  0,   1},
    {"abc ~ CR",                  "abc ~\rx",      4,  0,   1},
    {"abc ~ E3",                  "abc ~\xE3x",    4,  0,   1},
    {"LF ~ blank",                "x\n~ ",         2,  0,   1},
    {"E3 ~ blank",                "x\xE3~ ",       2,  0,   1},
    {"CR alone ~ blank",          "x\r~ ",         2,  1,   1},
    // Quotes.
    {"'~'",                       "'~'",           1,  1,   1},
    {"\"~\"",                     "\"~\"",         1,  1,   1},
    {"'~\"",                      "'~\"",          1,  0,   1},
    // Paths and addresses.
    {"a.b/~c",                    "a.b/~c",        4,  0,   1},
    {"a/~c",                      "a/~c",          2,  1,   1},
    {"e-mail address",            "ivo@fer.hr",    3,  0,   9},
    {"host with port",            "ivo@bbs:23",    3,  0,   9},
    {"time",                      "u @12:30",      2,  0,   9},
    {"dot last before blank",     "ru@ak. x",      2,  9,   9},
    {"dot beyond !",              "mu@ak!a.b",     2,  9,   9},
    {"dot before E3",             "mu@ak.\xE3",    2,  9,   9},
    {"C:\\DOS\\BIN first",        "C:\\DOS\\BIN",  2,  0,   11},
    {"C:\\DOS\\BIN second",       "C:\\DOS\\BIN",  6,  0,   11},
    {" c:\\dos",                  " c:\\dos",      3,  0,   10},
    {"1:\\a",                     "1:\\a",         2,  10,  10},
    // ANSI escape sequence.
    {"ESC [0m",                   "\x1B[0m",       1,  0,   0},
    // Exponents and control keys.
    {"2^10",                      "2^10",          1,  0,   6},
    {"x^n",                       "x^n",           1,  0,   6},
    {"e^(x)",                     "e^(x)",         1,  0,   6},
    {"^H",                        "^H",            0,  0,   6},
    // Partners.
    {"x={} left",                 "x={}",          2,  0,   2},
    {"x={} right",                "x={}",          3,  0,   3},
    {"x=[] left",                 "x=[]",          2,  0,   7},
    {"x=[] right",                "x=[]",          3,  0,   8},
    {"a{}b left",                 "a{}b",          1,  2,   2},
    {"a{}b right",                "a{}b",          2,  3,   3},
    {"a {} b left",               "a {} b",        2,  2,   2},
    {"a {} b right",              "a {} b",        3,  0,   3},
    {" [] left",                  " []",           1,  7,   7},
    {" [] right",                 " []",           2,  0,   8},
    {"[1] left",                  "[1]",           0,  7,   7},
    {"[1] right",                 "[1]",           2,  8,   8},
    {" \\o/",                     " \\o/",         1,  10,  10},
    {"\\o/ at block start",       "\\o/",          0,  0,   10, Place::BLOCK_START},
    // Smileys and runs.
    {":-}",                       ":-}",           2,  0,   3},
    {":-{",                       ":-{",           2,  0,   2},
    {"~~ alone first",            "~~",            0,  0,   1},
    {"~~ alone second",           "~~",            1,  0,   1},
    {"a~~b first",                "a~~b",          1,  1,   1},
    {"a~~b second",               "a~~b",          2,  1,   1},
    // Case of the capital Dj.
    {"\\URO",                     "\\URO",         0,  11,  11},
    {"\\uro",                     "\\uro",         0,  10,  10},
    {"D\\A",                      "D\\A",          1,  11,  11},
    {"d\\a",                      "d\\a",          1,  10,  10},
    {"C8 \\ A",                   "\xC8\\A",       1,  10,  10},
    {"_\\_ stays upper",          "_\\_",          1,  0,   11},
    // Block edges.
    {"~ at block start",          "~ ",            0,  0,   1,  Place::BLOCK_START},
    {"blank ~ at block end",      " ~",            1,  0,   1,  Place::BLOCK_END},
    {"a~ at block end",           "a~",            1,  1,   1,  Place::BLOCK_END},
    {"C:\\a at block start",      "C:\\a",         2,  0,   10, Place::BLOCK_START},
    {"aC:\\a at block start",     "aC:\\a",        3,  10,  10, Place::BLOCK_START},
    {"aC:\\a inside",             "aC:\\a",        3,  10,  10},
    {"aC:\\a at block end",       "aC:\\a",        3,  10,  10, Place::BLOCK_END},
    {"a^ at block end",           "a^",            1,  0,   6,  Place::BLOCK_END},
    {"ivo@fer. at block end",     "ivo@fer.",      3,  9,   9,  Place::BLOCK_END},
    {"x.y/~ at block start",      "x.y/~",         4,  0,   1,  Place::BLOCK_START},
    // NUL neighbours act as separators.
    {"NUL ~ NUL",                 "x\0~\0y"s,      2,  0,   1},
    {"a ~ NUL",                   "a~\0"s,         1,  1,   1},
    {"NUL @ NUL",                 "\0@\0"s,        1,  0,   9},
    {"NUL \\ NUL",                "\0\\\0"s,       1,  0,   11},
    {"NUL []",                    "\0[]"s,         1,  0,   7},
    {"NUL \\o",                   "\0\\o"s,        1,  0,   10},
    {"^ NUL",                     "a^\0b"s,        1,  0,   6},
    {"' ~ NUL is no quote pair",  "'~\0"s,         1,  0,   1},
    // Bytes that are never letters.
    {"letter a",                  "a",             0,  0,   0},
    {"0xE3",                      "\xE3",          0,  0,   0},
};
// clang-format on

std::vector<std::uint8_t> placeInBlock(const Row& row, std::size_t& offset) {
    std::vector<std::uint8_t> block(INPUT_BLOCK_SIZE, ' ');
    switch (row.place) {
        case Place::INSIDE:
            offset = INPUT_BLOCK_SIZE / 2;
            break;
        case Place::BLOCK_START:
            offset = 0;
            break;
        case Place::BLOCK_END:
            offset = INPUT_BLOCK_SIZE - row.text.size();
            break;
    }
    std::copy(row.text.begin(), row.text.end(), block.begin() + offset);
    return block;
}

TEST(CrosciiContext, KnownCases) {
    for (const Row& row : ROWS) {
        std::size_t offset = 0;
        std::vector<std::uint8_t> block = placeInBlock(row, offset);
        const BlockView view{block.data(), static_cast<std::ptrdiff_t>(block.size())};
        const auto p = static_cast<std::ptrdiff_t>(offset + row.at);
        const std::string asText(block.begin(), block.end());
        for (const bool glup : {false, true}) {
            const LetterCode expected = glup ? row.glup : row.rulesOn;
            EXPECT_EQ(classifyCroscii(view, p, glup), expected)
                << row.what << (glup ? " /GLUP" : "") << "  [" << kt::hexOf(row.text) << "]";
            EXPECT_EQ(reference::classifyCroscii(asText, static_cast<long>(p), glup), expected)
                << "reference: " << row.what << (glup ? " /GLUP" : "");
        }
    }
}

TEST(CrosciiContext, CandidatesAreTheTenCrosciiCharacters) {
    const std::string_view ten = "~{}`|^[]@\\";
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(isCrosciiCandidate(static_cast<std::uint8_t>(b)), ten.find(static_cast<char>(b)) != ten.npos) << b;
}

// Compares the product with the reference at every position of `text`, taken
// as a whole block, in both modes. Returns false after reporting a mismatch.
// Both readings of the product: each position on its own, and the whole
// block in order, as the conversion pass reads it.
bool agreesWithReference(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const BlockView view{bytes, static_cast<std::ptrdiff_t>(text.size())};
    CrosciiClassifier inOrder(view, false);
    CrosciiClassifier inOrderGlup(view, true);
    for (std::size_t p = 0; p < text.size(); ++p) {
        for (bool glup : {false, true}) {
            const LetterCode got = classifyCroscii(view, static_cast<std::ptrdiff_t>(p), glup);
            const LetterCode fast = (glup ? inOrderGlup : inOrder).classify(static_cast<std::ptrdiff_t>(p));
            const std::uint8_t want = reference::classifyCroscii(text, static_cast<long>(p), glup);
            if (got != want || fast != want) {
                ADD_FAILURE() << "at " << p << (glup ? " /GLUP" : "") << " of [" << kt::hexOf(text.substr(0, 64))
                              << (text.size() > 64 ? " ..." : "") << "]: got " << int(got) << ", in order " << int(fast)
                              << ", reference " << int(want);
                return false;
            }
        }
    }
    return true;
}

// The candidates and the bytes the rules test for: separators, line ends,
// quotes, the path and address punctuation, the partner letters, range
// boundaries (0x2F/0x30, 0x40/0x41, 0x5F/0x60, 0x7A/0x7B) and NUL.
const std::string TRICKY = "~{}`|^[]@\\ \n\r\xE3\"'.:/oOxC1\x1B"s + '\0' + "aA\xC8!(_zH";

TEST(CrosciiContext, AgreesWithReferenceOnAllShortTexts) {
    const std::size_t k = TRICKY.size();
    for (std::size_t length = 1; length <= 4; ++length) {
        std::vector<std::size_t> digit(length, 0);
        std::string text(length, ' ');
        for (;;) {
            for (std::size_t i = 0; i < length; ++i) text[i] = TRICKY[digit[i]];
            if (!agreesWithReference(text)) return;
            std::size_t i = 0;
            while (i < length && ++digit[i] == k) digit[i++] = 0;
            if (i == length) break;
        }
    }
}

// Every byte before and after every candidate: each context set's membership,
// byte for byte, for all 256 values.
TEST(CrosciiContext, AgreesWithReferenceForEveryNeighbourPair) {
    const std::string_view ten = "~{}`|^[]@\\";
    std::string text(3, ' ');
    for (char middle : ten) {
        text[1] = middle;
        for (int before = 0; before < 256; ++before)
            for (int after = 0; after < 256; ++after) {
                text[0] = static_cast<char>(before);
                text[2] = static_cast<char>(after);
                const BlockView view{reinterpret_cast<const std::uint8_t*>(text.data()), 3};
                for (bool glup : {false, true}) {
                    const LetterCode got = classifyCroscii(view, 1, glup);
                    const std::uint8_t want = reference::classifyCroscii(text, 1, glup);
                    if (got != want) {
                        ADD_FAILURE() << "[" << kt::hexOf(text) << "]" << (glup ? " /GLUP" : "") << ": got " << int(got)
                                      << ", reference " << int(want);
                        return;
                    }
                }
            }
    }
}

// Five-byte texts with a candidate in the middle: two bytes of context on
// each side, every neighbour combination.
TEST(CrosciiContext, AgreesWithReferenceAroundEveryCandidate) {
    const std::string_view ten = "~{}`|^[]@\\";
    const std::size_t k = TRICKY.size();
    std::string text(5, ' ');
    for (char middle : ten) {
        text[2] = middle;
        for (std::size_t a = 0; a < k; ++a)
            for (std::size_t b = 0; b < k; ++b)
                for (std::size_t c = 0; c < k; ++c)
                    for (std::size_t d = 0; d < k; ++d) {
                        text[0] = TRICKY[a];
                        text[1] = TRICKY[b];
                        text[3] = TRICKY[c];
                        text[4] = TRICKY[d];
                        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                        const BlockView view{bytes, 5};
                        for (bool glup : {false, true}) {
                            const LetterCode got = classifyCroscii(view, 2, glup);
                            const std::uint8_t want = reference::classifyCroscii(text, 2, glup);
                            if (got != want) {
                                ADD_FAILURE() << "[" << kt::hexOf(text) << "]" << (glup ? " /GLUP" : "") << ": got "
                                              << int(got) << ", reference " << int(want);
                                return;
                            }
                        }
                    }
    }
}

TEST(CrosciiContext, AgreesWithReferenceOnRandomBlocks) {
    std::mt19937 random(1994);
    std::uniform_int_distribution<std::size_t> pick(0, TRICKY.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, INPUT_BLOCK_SIZE);
    for (int round = 0; round < 24; ++round) {
        // Full blocks and short last blocks; tricky bytes, and now and then any byte.
        const std::size_t n = round % 3 == 0 ? INPUT_BLOCK_SIZE : length(random);
        std::string block(n, ' ');
        for (char& c : block) c = static_cast<char>(round % 4 == 3 ? anyByte(random) : TRICKY[pick(random)]);
        if (!agreesWithReference(block)) return;
    }
}

// Long non-blank runs make the scans walk far; they must stop at the block's
// edges as the view defines them.
TEST(CrosciiContext, ScansStopAtTheBlockEdges) {
    const std::string runs[] = {
        std::string(INPUT_BLOCK_SIZE, '@'),
        std::string(INPUT_BLOCK_SIZE, '\\'),
        "C:" + std::string(INPUT_BLOCK_SIZE - 2, '\\'),
        "x." + std::string(INPUT_BLOCK_SIZE / 2 - 1, '/') + std::string(INPUT_BLOCK_SIZE / 2 - 1, '~'),
        std::string(INPUT_BLOCK_SIZE - 2, '@') + ".1",
        [] {  // every '@' scans the rest of the block: none stays by its neighbours
            std::string s;
            while (s.size() < INPUT_BLOCK_SIZE) s += "a@";
            return s;
        }(),
        [] {  // every backslash scans back to the block's start
            std::string s;
            while (s.size() < INPUT_BLOCK_SIZE) s += "a\\";
            return s;
        }(),
    };
    for (const std::string& run : runs) agreesWithReference(run);
}

// The stretches a run is asked for at a time: every position in one has
// the fact as a classifier asked about that position alone reads it, and the
// position asked from is left out when it has not.
TEST(CrosciiContext, StretchesHoldForEveryPositionInThem) {
    const std::string alphabet = "aaaaC:\\@.. /\n\x1B";
    std::mt19937 random(87);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, alphabet, 400);
        const BlockView view = viewOf(text);
        for (bool rulesOff : {false, true}) {
            CrosciiClassifier dotted(view, rulesOff);
            CrosciiClassifier driven(view, rulesOff);
            // Asked in order, from within a stretch now and then, as the kernels ask.
            for (std::ptrdiff_t p = 1; p < view.count; p += 1 + static_cast<std::ptrdiff_t>(random() % 3)) {
                const std::ptrdiff_t undotted = dotted.undottedThrough(p);
                const std::ptrdiff_t undriven = driven.undrivenThrough(p);
                ASSERT_GE(undotted, p - 1);
                ASSERT_GE(undriven, p - 1);
                for (std::ptrdiff_t k = p; k <= std::min(undotted, view.count - 1); ++k)
                    ASSERT_FALSE(!rulesOff && CrosciiClassifier(view, false).dottedWordAfter(k)) << text << " at " << k;
                for (std::ptrdiff_t k = p; k <= std::min(undriven, view.count - 1); ++k)
                    ASSERT_FALSE(!rulesOff && CrosciiClassifier(view, false).driveBefore(k)) << text << " at " << k;
                if (undotted < p) {
                    ASSERT_TRUE(CrosciiClassifier(view, false).dottedWordAfter(p)) << text << " at " << p;
                }
                if (undriven < p) {
                    ASSERT_TRUE(CrosciiClassifier(view, false).driveBefore(p)) << text << " at " << p;
                }
            }
        }
    }
}

// Facts a caller gives are taken as they are: the true ones give the rules'
// answer, asked in order with some positions told and some not; a false one
// is believed, so the classifier did not read the run again.
TEST(CrosciiContext, TakesTheFactsItIsGiven) {
    using Facts = CrosciiClassifier::Facts;
    const std::string alphabet = "aaaaC:\\@..~~/ \n";
    std::mt19937 random(231);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, alphabet, 200);
        const BlockView view = viewOf(text);
        CrosciiClassifier told(view, false);
        for (std::ptrdiff_t p = 0; p < view.count; ++p) {
            if (!isCrosciiCandidate(view.bytes[p])) continue;
            CrosciiClassifier reader(view, false);
            std::uint8_t known = 0;
            if (random() % 2 != 0) known |= Facts::DRIVE_KNOWN | (reader.driveBefore(p) ? Facts::DRIVE_BEFORE : 0);
            if (random() % 2 != 0) known |= Facts::DOT_KNOWN | (reader.dotBefore(p) ? Facts::DOT_BEFORE : 0);
            if (random() % 2 != 0) known |= Facts::DOTTED_KNOWN | (reader.dottedWordAfter(p) ? Facts::DOTTED_AFTER : 0);
            ASSERT_EQ(told.classify(p, known), reference::classifyCroscii(text, static_cast<long>(p), false))
                << text << " at " << p << ", told " << int(known);
        }
    }
    const std::string path = "C:\\DOS", address = "ivo@fer.hr", url = "x.hr/~ivo";
    const BlockView pathView = viewOf(path), addressView = viewOf(address), urlView = viewOf(url);
    EXPECT_EQ(CrosciiClassifier(pathView, false).classify(2, 0), NOT_A_LETTER);
    EXPECT_EQ(CrosciiClassifier(pathView, false).classify(2, Facts::DRIVE_KNOWN), CAPITAL_DJ_UPPER);
    EXPECT_EQ(CrosciiClassifier(addressView, false).classify(3, 0), NOT_A_LETTER);
    EXPECT_EQ(CrosciiClassifier(addressView, false).classify(3, Facts::DOTTED_KNOWN), 9);
    EXPECT_EQ(CrosciiClassifier(urlView, false).classify(5, 0), NOT_A_LETTER);
    EXPECT_EQ(CrosciiClassifier(urlView, false).classify(5, Facts::DOT_KNOWN), 1);
}

TEST(CrosciiLetterBeside, AgreesWithTheRulesForEveryPairOfNeighbours) {
    // Whatever else stands in the run, before or after: the rules the
    // shortcut takes for granted look no further than the two neighbours.
    const std::string contexts[][2] = {{"", ""}, {"x ", " y"}, {"C:\\a.b/", ".hr"}, {"ivo.", ":80"}};
    for (std::uint8_t byte : CROSCII_TABLE) {
        for (int before = 0; before < 256; ++before) {
            for (int after = 0; after < 256; ++after) {
                const LetterCode code =
                    crosciiLetterBeside(static_cast<std::uint8_t>(before), byte, static_cast<std::uint8_t>(after));
                if (code == NOT_A_LETTER) continue;
                for (const auto& context : contexts) {
                    const std::string text = context[0] + static_cast<char>(before) + static_cast<char>(byte) +
                                             static_cast<char>(after) + context[1];
                    const BlockView view = viewOf(text);
                    const auto at = static_cast<std::ptrdiff_t>(context[0].size() + 1);
                    for (bool rulesOff : {false, true})
                        ASSERT_EQ(classifyCroscii(view, at, rulesOff), code) << text << " rules off " << rulesOff;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kodaris
