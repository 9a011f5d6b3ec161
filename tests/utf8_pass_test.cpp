// UTF-8 as a source and a destination of the conversion pass: known cases in
// both directions, round trips through UTF-8 over every byte of each code
// page, agreement with the system's iconv and with the plain reference on
// random files across block edges, and detection of UTF-8 files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/source_detection.h"
#include "tests/reference/conversion_reference.h"
#include "tests/support/expected_texts.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace kodaris {
namespace {

using kt::PrintTo;

// Settings for one pair of standards, with the tables filled in only where the pair uses them.
// Tests that want every character converted set allCharacters on the result.
PassSettings settingsFor(StandardId source, StandardId destination, MarkerOutput markers = MarkerOutput::REMOVED) {
    PassSettings settings{source, destination, {}, {}, markers, false};
    // These sources get their letters from a built-in table. For the others the source table stays
    // empty, and the destination is decided separately on the next line.
    if (source == D_STANDARD || source == WIN_EE || source == ISO_8859_2) settings.sourceTable = builtInTable(source);
    if (usesBuiltInTable(destination)) settings.destinationTable = builtInTable(destination);
    return settings;
}

// The output and the counts of a whole file. The same counters go into each call of the converter,
// so they add up over the blocks.
struct Converted {
    std::string output;
    PassCounters counters;
};

// A whole file through the product, block by block, as the pass reads it.
Converted convertWhole(const std::string& file, const PassSettings& settings, MarkerState state = CONVERSION_ON) {
    // One converter serves the whole file. A sequence cut by a block's end is completed by the
    // next block, so a new converter for each block would lose its beginning.
    BlockConverter converter(settings);
    std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    Converted result;
    // An empty file makes no call here and goes straight to finish below.
    for (std::size_t start = 0; start < file.size(); start += INPUT_BLOCK_SIZE) {
        const std::string block = file.substr(start, INPUT_BLOCK_SIZE);
        const std::size_t length = converter.convert(reinterpret_cast<const std::uint8_t*>(block.data()), block.size(),
                                                     out.data(), state, result.counters);
        result.output.append(reinterpret_cast<const char*>(out.data()), length);
    }
    // No call of convert is told that the input has ended, so a sequence still open is settled
    // here. "ab\xF0\x9F\x98" gets its single "?" this way, since until now a fourth byte could
    // have followed.
    const std::size_t length = converter.finish(out.data(), result.counters);
    result.output.append(reinterpret_cast<const char*>(out.data()), length);
    return result;
}

struct Utf8Case {
    const char* name;
    StandardId source;
    StandardId destination;
    std::string input;
    std::string expected;
    // Counts the converted letters of the standards, not every byte that changed. The Latin 2
    // bytes 82 and B8 become two-byte sequences in UTF-8, and the count for that row is still 0.
    std::uint64_t changes;
    // Counts the characters that had to be given as something else, once each whatever the length
    // of the substitute: an e-acute written as "e" and a euro sign written as "EUR" make 2.
    std::uint64_t replacements;
};

// The byte that follows this text is the last of the first block. A sequence appended here has its
// first byte in one block and the rest in the next.
const std::string A_BLOCK_LESS_ONE(INPUT_BLOCK_SIZE - 1, 'a');

// Invalid bytes inside the text are replaced one by one. In "invalid_bytes_each_replaced" C3 gives
// 1, C0 80 gives 2, ED A0 80 gives 3 and E2 82 gives 2, which makes 8. Some literals are split
// because a hex escape takes in every hex digit after it: "\x81" followed directly by "b" would be
// read as one longer number.
const Utf8Case UTF8_CASES[] = {
    // Into UTF-8.
    {"latin2_letters", LATIN2, UTF8, "x\x9F\xE7\x86\xA7\xD0\xAC\xE6\x8F\xA6\xD1x",
     "x\xC4\x8D\xC5\xA1\xC4\x87\xC5\xBE\xC4\x91\xC4\x8C\xC5\xA0\xC4\x86\xC5\xBD\xC4\x90x", 10, 0},
    {"latin2_box_drawing_is_its_own_characters", LATIN2, UTF8, "\xC4\xD0\xC4", "\xE2\x94\x80\xC4\x91\xE2\x94\x80", 0,
     0},
    {"latin2_other_bytes_in_code_page_852", LATIN2, UTF8, "caf\x82 \xB8", "caf\xC3\xA9 \xC5\x9E", 0, 0},
    {"win_undefined_byte", WIN_EE, UTF8,
     "a\x81"
     "b\x9A",
     "a\xEF\xBF\xBD"
     "b\xC5\xA1",
     1, 1},
    {"iso_letters", ISO_8859_2, UTF8,
     "\xB9"
     "a\xBE",
     "\xC5\xA1"
     "a\xC5\xBE",
     2, 0},
    {"d_standard_letters_and_code_page_437", D_STANDARD, UTF8, "\x81\x9A\x80", "\xC4\x8D\xC4\x8C\xC3\x87", 2, 0},
    {"croscii_letters_box_and_ansi", CROSCII, UTF8, "Ma~ka \x1B[1m\xC9\xCD",
     "Ma\xC4\x8Dka \x1B[1m\xE2\x95\x94\xE2\x95\x90", 1, 0},
    {"capital_dj_in_both_cases", LATIN2, UTF8, "\xD1URO \xD1uro", "\xC4\x90URO \xC4\x90uro", 2, 0},
    {"mixed_source", CROSCII_AND_LATIN2, UTF8, "{uma \xE7ume", "\xC5\xA1uma \xC5\xA1ume", 2, 0},
    {"markers_keep_the_bytes_between", LATIN2, UTF8, "\x9F$off$\x9F$on$\x9F", "\xC4\x8D\x9F\xC4\x8D", 2, 0},
    // From UTF-8.
    {"into_latin2", UTF8, LATIN2,
     "\xC5\xBDuta ku\xC4\x87"
     "a, caf\xC3\xA9",
     "\xA6uta ku\x86"
     "a, caf\x82",
     2, 0},
    {"into_ascii_other_characters_fall_back", UTF8, ASCII, "caf\xC3\xA9 \xE2\x82\xAC", "cafe EUR", 0, 2},
    {"into_ascii_without_a_fallback_replaced", UTF8, ASCII,
     "a\xF0\x9F\x98\x80"
     "b",
     "a?b", 0, 1},
    // U+FFFF is no character of any code page, though their tables mark
    // their empty places with it.
    {"noncharacter_into_a_code_page_with_empty_places", UTF8, WIN_EE, "a\xEF\xBF\xBF", "a?", 0, 1},
    {"into_croscii_code_page_437", UTF8, CROSCII, "\xC4\x8D\xC3\xA9", "~\x82", 1, 0},
    {"capital_dj_by_its_neighbours", UTF8, ASCII, "\xC4\x90URO \xC4\x90uro \xC4\x90\xC5\xA1", "DJURO Djuro DJs", 4, 0},
    {"invalid_bytes_each_replaced", UTF8, LATIN2,
     "a\xC3(b \xC0\x80 \xED\xA0\x80 \xE2\x82"
     "A",
     "a?(b ?? ??? ??A", 0, 8},
    {"truncated_at_the_end_is_one_replacement", UTF8, LATIN2, "ab\xF0\x9F\x98", "ab?", 0, 1},
    {"byte_order_mark_dropped", UTF8, LATIN2, "\xEF\xBB\xBF\xC4\x8D", "\x9F", 1, 0},
    {"markers_keep_the_bytes_between_from_utf8", UTF8, LATIN2, "$off$\xC4\x8D\xFF$on$\xC4\x8D", "\xC4\x8D\xFF\x9F", 1,
     0},
    {"sequence_cut_at_the_block_edge", UTF8, LATIN2,
     A_BLOCK_LESS_ONE + "\xC4\x8D"
                        "b",
     A_BLOCK_LESS_ONE + "\x9F"
                        "b",
     1, 0},
    {"long_sequence_cut_at_the_block_edge", UTF8, ASCII, A_BLOCK_LESS_ONE + "\xF0\x9F\x98\x80", A_BLOCK_LESS_ONE + "?",
     0, 1},
    {"cut_sequence_that_goes_wrong", UTF8, LATIN2,
     A_BLOCK_LESS_ONE + "\xC4"
                        "b",
     A_BLOCK_LESS_ONE + "?b", 0, 1},
    // UTF-8 into itself.
    {"utf8_into_utf8_keeps_valid_text", UTF8, UTF8, "\xEF\xBB\xBF\xC4\x8D \xE2\x82\xAC",
     "\xEF\xBB\xBF\xC4\x8D \xE2\x82\xAC", 1, 0},
    {"utf8_into_utf8_replaces_invalid_bytes", UTF8, UTF8,
     "a\xFF"
     "b\xC4",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD",
     0, 2},
};

// Adds nothing to the base class; it gives the cases a suite of their own, with a Utf8Case as the
// parameter.
class Utf8Pass : public testing::TestWithParam<Utf8Case> {};

// Checks each case twice, through the product and through the plain reference. A wrong expectation
// then fails in both, while a fault in one of them shows up alone.
TEST_P(Utf8Pass, ConvertsAsExpected) {
    const Utf8Case& c = GetParam();
    const PassSettings settings = settingsFor(c.source, c.destination);
    const Converted got = convertWhole(c.input, settings);
    EXPECT_EQ(got.output, c.expected);
    EXPECT_EQ(got.counters.changes, c.changes);
    EXPECT_EQ(got.counters.replacements, c.replacements);

    // The reference gets a marker state of its own. convertWhole takes its state by value, so the
    // two runs cannot disturb each other.
    MarkerState state = CONVERSION_ON;
    const reference::ConvertedBlock plain = reference::convertFile(c.input, settings, state);
    EXPECT_EQ(plain.output, c.expected) << "reference";
    EXPECT_EQ(plain.changes, c.changes) << "reference";
    EXPECT_EQ(plain.replacements, c.replacements) << "reference";
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Pass, testing::ValuesIn(UTF8_CASES),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Every byte of a code page into UTF-8 and back gives the byte again, but for
// the bytes the code page leaves undefined; alone, and among neighbours that
// put the context rules to work.
TEST(Utf8RoundTrip, EveryByteOfEachCodePageComesBack) {
    // The 256 values in order, so each byte stands between its numeric neighbours.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The same values with an "x" before each, 512 bytes in all, so that each byte has a letter on
    // both sides, except the last, which ends the text.
    std::string spaced;
    for (int b = 0; b < 256; ++b) spaced += std::string("x") + static_cast<char>(b);
    for (const StandardId source : {LATIN2, WIN_EE, ISO_8859_2, D_STANDARD, CROSCII}) {
        for (const std::string& text : {all, spaced}) {
            SCOPED_TRACE(int(source));
            const Converted there = convertWhole(text, settingsFor(source, UTF8));
            const Converted back = convertWhole(there.output, settingsFor(UTF8, source));
            // The loop below compares by position, so the sizes must agree first. One letter that
            // came back as two bytes would shift everything after it.
            ASSERT_EQ(back.output.size(), text.size());
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto byte = static_cast<std::uint8_t>(text[i]);
                // The five places that code page 1250 leaves empty. They go out as U+FFFD, which
                // the code page cannot hold either, so they come back as "?".
                const bool undefined =
                    source == WIN_EE && (byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98);
                EXPECT_EQ(back.output[i], undefined ? '?' : text[i]) << "byte " << int(byte);
            }
            // A byte without a character is counted once on the way out, and its U+FFFD once more
            // on the way back. Equal counts mean that nothing else was replaced in either
            // direction.
            EXPECT_EQ(back.counters.replacements, there.counters.replacements);
        }
    }
}

// Runs iconv through a shell, because the output is redirected into a file in the test's
// directory. A failed run returns a text that no conversion here gives, so the comparison fails
// and shows the reason.
std::string iconvOf(const kt::TempDir& dir, const std::string& text, const char* from) {
    dir.write("in.txt", text);
    const kt::RunResult run =
        kt::runProgram("/bin/sh", {"-c", std::string("iconv -f ") + from + " -t UTF-8 in.txt > out.txt"},
                       kt::RunOptions{dir.path(), {}, {}, 30});
    return run.exitCode == 0 ? dir.read("out.txt") : "<iconv failed>";
}

// Where no context rule decides, a legacy text into UTF-8 is what iconv
// makes of it.
TEST(Utf8Iconv, LegacyTextIntoUtf8IsWhatIconvMakes) {
    if (kt::runProgram("/bin/sh", {"-c", "command -v iconv"}).exitCode != 0) GTEST_SKIP() << "no iconv here";
    kt::TempDir dir;
    struct Page {
        StandardId source;
        const char* iconvName;
    };
    for (const Page page : {Page{LATIN2, "CP852"}, Page{WIN_EE, "CP1250"}, Page{ISO_8859_2, "ISO-8859-2"}}) {
        // Every high byte between two letters, away from any box drawing.
        std::string text =
            "Kratka pri\x9F"
            "a.\r\n";
        for (int b = 0x80; b < 256; ++b) {
            // Without its option for leaving characters out, iconv stops with an error at a byte
            // that has no character, and there would be no whole text to compare with.
            if (page.source == WIN_EE && (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)) continue;
            // The letters on both sides and the space after them keep the high bytes apart, so no
            // two of them are neighbours that a context rule could take for box drawing.
            text += std::string("a") + static_cast<char>(b) + "a ";
        }
        if (page.source != LATIN2) text[11] = 'c';
        SCOPED_TRACE(page.iconvName);
        EXPECT_EQ(convertWhole(text, settingsFor(page.source, UTF8)).output, iconvOf(dir, text, page.iconvName));
    }
    // CROSCII characters that the rules keep as they are, with code page 437 art.
    const std::string croscii = "x={} y=[] 2^10 C:\\DOS ivo@fer.hr \x1B[1m\xC9\xCD\xBB\xB0\xDB\r\n";
    EXPECT_EQ(convertWhole(croscii, settingsFor(CROSCII, UTF8)).output, iconvOf(dir, croscii, "IBM437"));
}

// With every character converted, an 8-bit text into another 8-bit standard
// is what iconv makes of it, and what iconv must leave out is replaced and
// counted. One byte a line, between two letters, away from box drawing.
TEST(AllCharacters, EightBitTextIsWhatIconvMakes) {
    if (kt::runProgram("/bin/sh", {"-c", "command -v iconv"}).exitCode != 0) GTEST_SKIP() << "no iconv here";
    kt::TempDir dir;
    struct Page {
        StandardId standard;
        const char* iconvName;
    };
    // The D-standard takes part as a source only; the destinations below are the three standards
    // whose whole code page iconv can be asked for.
    const Page sources[] = {{LATIN2, "CP852"}, {WIN_EE, "CP1250"}, {ISO_8859_2, "ISO-8859-2"}, {D_STANDARD, "IBM437"}};
    const Page destinations[] = {{LATIN2, "CP852"}, {WIN_EE, "CP1250"}, {ISO_8859_2, "ISO-8859-2"}};
    for (const Page& from : sources) {
        // The D-standard's letters are not code page 437's characters.
        const LetterTable dLetters = D_STANDARD_TABLE;
        // The bytes tested, in the order of their lines in the text. The comparison below walks
        // this list again to know which byte a line belongs to.
        std::vector<int> bytes;
        for (int b = 0x80; b < 256; ++b) {
            if (from.standard == D_STANDARD && std::find(dLetters.begin(), dLetters.end(), b) != dLetters.end())
                continue;
            // Leaves out bytes without a character in the source's code page, so that a line "aa"
            // from iconv can only mean that the destination has no place for the character.
            if (codePointOf(from.standard == LATIN2       ? CodePage::CP852
                            : from.standard == WIN_EE     ? CodePage::CP1250
                            : from.standard == ISO_8859_2 ? CodePage::ISO_8859_2
                                                          : CodePage::CP437,
                            static_cast<std::uint8_t>(b)) == NO_CODE_POINT)
                continue;
            bytes.push_back(b);
        }
        std::string text;
        for (int b : bytes) text += std::string("a") + static_cast<char>(b) + "a\n";
        for (const Page& to : destinations) {
            SCOPED_TRACE(std::string(from.iconvName) + " into " + to.iconvName);
            dir.write("in.txt", text);
            // The option -c makes iconv drop what the destination cannot hold instead of stopping
            // there. It may still report failure after dropping something, so the command ends in
            // "true" and the exit code is not looked at.
            kt::runProgram("/bin/sh",
                           {"-c", std::string("iconv -c -f ") + from.iconvName + " -t " + to.iconvName +
                                      " in.txt > out.txt; true"},
                           kt::RunOptions{dir.path(), {}, {}, 30});
            const std::string theirs = dir.read("out.txt");
            PassSettings settings = settingsFor(from.standard, to.standard);
            settings.allCharacters = true;
            const Converted ours = convertWhole(text, settings);

            // Counts the characters that iconv dropped, to be compared with the product's own
            // count of replacements after the loop.
            std::size_t left = 0;
            std::size_t oursAt = 0;
            std::size_t theirsAt = 0;
            // Walks both outputs line by line in step, one line for each byte. Lines are found by
            // their line feeds, not by a fixed length, because a fallback can be longer than one
            // byte: the euro sign into Latin 2 gives "aEURa" where iconv gives "aa".
            for (int b : bytes) {
                const std::size_t ourEnd = ours.output.find('\n', oursAt);
                const std::size_t theirEnd = theirs.find('\n', theirsAt);
                // Without a line feed the positions computed below would mean nothing, so the test
                // stops here.
                ASSERT_NE(ourEnd, std::string::npos);
                ASSERT_NE(theirEnd, std::string::npos);
                const std::string ourLine = ours.output.substr(oursAt, ourEnd - oursAt);
                const std::string theirLine = theirs.substr(theirsAt, theirEnd - theirsAt);
                if (theirLine == "aa") {
                    ++left;  // no byte there: a fallback or "?", plain ASCII
                    EXPECT_TRUE(std::all_of(ourLine.begin(), ourLine.end(),
                                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                        << "byte " << b << ": " << ourLine;
                } else {
                    EXPECT_EQ(ourLine, theirLine) << "byte " << b;
                }
                // One past the line feed, which is where the next byte's line begins.
                oursAt = ourEnd + 1;
                theirsAt = theirEnd + 1;
            }
            // A fallback of several letters counts once, just as iconv drops one character, so the
            // two numbers must be equal.
            EXPECT_EQ(ours.counters.replacements, left);
        }
    }
}

// Shows the same input with allCharacters off and on, then the cases where a code page and a
// standard's letters compete for a byte. In the D-standard 81 is c-caron, so a u-umlaut from Latin
// 2 must not be written as 81: it becomes "u" and is counted as a replacement, while the real
// c-caron, 9F, becomes 81.
TEST(AllCharacters, OnlyWhenAskedAndNeverAsALetter) {
    const struct Row {
        const char* name;
        StandardId source;
        StandardId destination;
        bool all;
        std::string input;
        std::string expected;
        std::uint64_t replacements;
    } rows[] = {
        {"by default only the letters change", LATIN2, WIN_EE, false, "\x93 \xA0 \x9E \x9F", "\x93 \xA0 \x9E \xE8", 0},
        {"all: o-circumflex, a-acute, times", LATIN2, WIN_EE, true, "\x93 \xA0 \x9E \x9F", "\xF4 \xE1 \xD7 \xE8", 0},
        {"all: into ASCII by fallbacks", WIN_EE, ASCII, true, "\x84x\x93\x99 \x85 \x80", "\"x\"(TM) ... EUR", 5},
        {"all: code page 437's u-umlaut is the D-standard's c-caron", LATIN2, D_STANDARD, true, "\x81\x9F", "u\x81", 1},
        {"all: a box-drawing d in Latin 2 is still that letter", LATIN2, WIN_EE, true, "\xC4\xD0\xC4", "-\xF0-", 2},
        {"all: from the D-standard through code page 437", D_STANDARD, LATIN2, true, "\x87\x81\xE1", "\x87\x9F\xE1", 0},
        {"all: CROSCII's other bytes through code page 437", CROSCII, ISO_8859_2, true, "Ma~ka \x87", "Ma\xE8ka \xE7",
         0},
        {"all: a byte without a character", WIN_EE, LATIN2, true, "\x81", "?", 1},
    };
    for (const Row& row : rows) {
        PassSettings settings = settingsFor(row.source, row.destination);
        // settingsFor leaves this off, so each row sets it for itself.
        settings.allCharacters = row.all;
        const Converted got = convertWhole(row.input, settings);
        EXPECT_EQ(got.output, row.expected) << row.name;
        EXPECT_EQ(got.counters.replacements, row.replacements) << row.name;
    }
}

// What random files are made of: whole characters, pieces of them, bytes
// that are no UTF-8, markers and the bytes the rules look at.
const std::vector<std::string> UTF8_PIECES = {
    "a",
    " ",
    "\r\n",
    "$off$",
    "$on$",
    "$",
    "{",
    "[",
    "~",
    "@",
    "\\",
    ":",
    ".",
    "\xC4\x8D",
    "\xC5\xA1",
    "\xC4\x90",
    "\xC4\x91",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\xEF\xBB\xBF",
    "\x80",
    "\xBF",
    "\xC0",
    "\xC4",
    "\xE2\x82",
    "\xED\xA0\x80",
    "\xF5",
    "\xFF",
    "\x9F",
    "\xD1",
    "\xD0",
    "\xCD",
};

TEST(Utf8Reference, ProductAgreesWithTheReferenceAcrossBlockEdges) {
    // A fixed seed gives the same files on every run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::size_t> pick(0, UTF8_PIECES.size() - 1);
    // Up to three input blocks, so many of the files have pieces lying across a block's end.
    std::uniform_int_distribution<std::size_t> length(1, 3 * INPUT_BLOCK_SIZE);
    const StandardId sources[] = {UTF8, LATIN2, WIN_EE, CROSCII, CROSCII_AND_LATIN2, D_STANDARD, ISO_8859_2};
    const StandardId destinations[] = {UTF8, ASCII, LATIN2, CROSCII, WIN_EE, D_STANDARD, ISO_8859_2};
    for (const StandardId source : sources) {
        for (const StandardId destination : destinations) {
            // Between legacy standards only every character converted goes
            // through the code pages.
            const bool legacy = source != UTF8 && destination != UTF8;
            // A pair with UTF-8 on either side gets four files, and a legacy pair gets one. Odd
            // rounds copy the markers and even rounds remove them, so a legacy pair is tested with
            // the markers removed only.
            for (int round = 0; round < (legacy ? 1 : 4); ++round) {
                std::string file;
                // The size is a lower bound: the last piece is added whole, so the file can run
                // past it by a few bytes.
                const std::size_t size = length(random);
                while (file.size() < size) file += UTF8_PIECES[pick(random)];
                PassSettings settings =
                    settingsFor(source, destination, round % 2 ? MarkerOutput::COPIED : MarkerOutput::REMOVED);
                // Off as soon as UTF-8 is on one side, because such a pass goes through the code
                // pages anyway.
                settings.allCharacters = legacy;
                const Converted got = convertWhole(file, settings);
                MarkerState state = CONVERSION_ON;
                const reference::ConvertedBlock plain = reference::convertFile(file, settings, state);
                // ASSERT ends the test at the first difference. The message gives the pair as
                // numbers, since the files themselves are random.
                ASSERT_EQ(got.output, plain.output) << int(source) << " into " << int(destination);
                ASSERT_EQ(got.counters.changes, plain.changes) << int(source) << " into " << int(destination);
                ASSERT_EQ(got.counters.replacements, plain.replacements) << int(source) << " into " << int(destination);
            }
        }
    }
}

// Detects the standard of a text held in memory. A scan that ends in any status other than DECIDED
// is given back as UNDETECTED, so the tests have one value to compare.
StandardId detected(const std::string& file) {
    kt::MemoryFile input(file);
    // Working space for the scan, one input block long.
    std::vector<std::uint8_t> block(INPUT_BLOCK_SIZE);
    const DetectionResult result = scanForSourceStandard(input, file.size(), block.data());
    return result.status == DetectionStatus::DECIDED ? result.standard : UNDETECTED;
}

TEST(Utf8Detection, Utf8WithALetterIsUtf8AndNothingElseChanges) {
    // Each of the ten letters alone must be enough, in a text that is otherwise plain ASCII.
    for (const char* letter : {"\xC4\x8D", "\xC5\xA1", "\xC4\x87", "\xC5\xBE", "\xC4\x91", "\xC4\x8C", "\xC5\xA0",
                               "\xC4\x86", "\xC5\xBD", "\xC4\x90"}) {
        EXPECT_EQ(detected(std::string("Ovo je ") + letter + "ist tekst.\r\n"), UTF8) << letter;
    }
    // The rows place a letter and an invalid byte on either side of the first block's end. A
    // letter inside the first block decides for UTF-8 even if a later byte is invalid; a letter
    // found only after it counts if the whole file is valid. In the first row the block ends after
    // C4 8D C4, so the second letter's last byte falls into the next block.
    struct Row {
        const char* name;
        std::string file;
        StandardId expected;
    } rows[] = {
        {"a sequence cut by the block's end is no reason to doubt",
         std::string(INPUT_BLOCK_SIZE - 3, 'a') + "\xC4\x8D"
                                                  "\xC4\x8D",
         UTF8},
        {"UTF-8 without any of the letters: the old rules", "caf\xC3\xA9 x\xA9y", ISO_8859_2},
        {"not UTF-8 at all: the old rules", "\xC4\x8D x\x9Fy \xFF", LATIN2},
        {"a letter only after the first block: UTF-8 by its form",
         std::string(INPUT_BLOCK_SIZE, 'a') + "\xC5\xBE"
                                              "a",
         UTF8},
        {"a letter in the first block, a byte that is no UTF-8 later: still UTF-8",
         "\xC5\xBE" + std::string(INPUT_BLOCK_SIZE, 'a') + "\xFF", UTF8},
        {"a letter after the first block and a byte that is no UTF-8: the old rules",
         std::string(INPUT_BLOCK_SIZE, 'a') + "\xC5\xBE"
                                              "a\xFF",
         ISO_8859_2},
        {"ASCII: nothing", "plain text", UNDETECTED},
    };
    for (const Row& row : rows) EXPECT_EQ(detected(row.file), row.expected) << row.name;
}

}  // namespace
}  // namespace kodaris
