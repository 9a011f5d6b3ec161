// The byte steps of the conversion pass and the block loop around them.
#include "converter/conversion_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "converter/file_pass.h"
#include "converter/kernels/detection_steps.h"
#include "converter/run_exit.h"
#include "tests/reference/conversion_reference.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace {

using namespace kodaris;

// The table ranges rest on the order of the StandardId values. A standard outside them,
// USER_DEFINED for one, is left with a table of zeros, so a test that converts from or into it
// fills the table itself before calling convert. All-characters conversion starts out off.
PassSettings settingsFor(StandardId source, StandardId destination, MarkerOutput markers = MarkerOutput::REMOVED) {
    PassSettings settings{source, destination, {}, {}, markers, false};
    if (source >= D_STANDARD && source <= ISO_8859_2) settings.sourceTable = builtInTable(source);
    if (destination >= CROSCII && destination <= ISO_8859_2) settings.destinationTable = builtInTable(destination);
    return settings;
}

// Puts one block through a converter made for this call alone. The output buffer holds one
// OUTPUT_BLOCK_SIZE, so `in` may be at most INPUT_BLOCK_SIZE bytes long. `state` goes in as the
// marker state at the start of the block and comes back as the state at its end.
std::string convert(const std::string& in, const PassSettings& settings, MarkerState& state, std::uint64_t& changes) {
    PassCounters counters;
    std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    BlockConverter converter(settings);
    const std::size_t length =
        converter.convert(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out.data(), state, counters);
    // The counters are new in each call, so this overwrites the caller's figure with the count for
    // this block and does not add to it.
    changes = counters.changes;
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// One block and all that its conversion must yield: bytes, count and marker state. Both states are
// part of a row because a block can begin with conversion off and can leave it switched for the
// next block.
struct ByteCase {
    const char* name;
    StandardId source;
    StandardId destination;
    MarkerOutput markers;
    MarkerState startState;
    std::string input;
    std::string expected;
    // Counts letters converted, not bytes written: one đ that becomes "dj" is 1, and so is a
    // letter whose byte stays the same.
    std::uint64_t changes;
    MarkerState endState;
};

// The same letter stands before, between and after the markers, so the count tells how they were
// taken: 2 when $off$ and $on$ are honoured, 3 when they are ignored, and 1 when the block starts
// with conversion off, where $off$ itself stays as text.
const std::string LATIN2_MARKED = "\x9F$off$\x9F$on$\x9F";

// Long enough for the sixteen- and thirty-two-byte pieces of the fast paths.
const std::string PAD_31(31, 'a');
// With 31 bytes in front, a box byte falls at offset 31 and the letter after it at offset 32, on
// the two sides of a piece edge. These forty bytes behind leave room for further whole pieces
// after the place under test.
const std::string PAD_40(40, 'a');

// Each row is a block of its own. With BLANKS a marker gives way to as many spaces as it has
// bytes, five for $off$ and four for $on$. In "$off$$on$\x9F" the byte right after the first
// marker is not tested for another, so $on$ stays as text, conversion stays off and the letter is
// left alone. In "\xD0\xD0" each byte is a box drawing neighbour to the other, so neither is
// converted.
const ByteCase BYTE_CASES[] = {
    // Markers, removed, copied, as blanks, not honoured, and with conversion off at the start.
    {"markers_removed", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, LATIN2_MARKED,
     "c\x9F"
     "c",
     2, CONVERSION_ON},
    {"markers_copied", LATIN2, ASCII, MarkerOutput::COPIED, CONVERSION_ON, LATIN2_MARKED, "c$off$\x9F$on$c", 2,
     CONVERSION_ON},
    {"markers_blanks", LATIN2, ASCII, MarkerOutput::BLANKS, CONVERSION_ON, LATIN2_MARKED, "c     \x9F    c", 2,
     CONVERSION_ON},
    {"markers_ignored", LATIN2, ASCII, MarkerOutput::REMOVED, MARKERS_IGNORED, LATIN2_MARKED, "c$off$c$on$c", 3,
     MARKERS_IGNORED},
    {"starts_off", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_OFF, LATIN2_MARKED,
     "\x9F$off$\x9F"
     "c",
     1, CONVERSION_ON},
    {"marker_right_after_marker_is_text", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "$off$$on$\x9F",
     "$on$\x9F", 0, CONVERSION_OFF},
    {"upper_case_markers_are_text", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "$OFF$\x9F$On$", "$OFF$c$On$",
     1, CONVERSION_ON},
    {"block_of_only_a_removed_marker", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_OFF, "$on$", "", 0,
     CONVERSION_ON},
    {"marker_ending_the_block", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\x9F$off$", "c", 1,
     CONVERSION_OFF},
    {"marker_cut_by_block_end", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\x9F$of", "c$of", 1,
     CONVERSION_ON},
    // Capital Đ by its neighbours, and the guard against box drawing.
    {"dj_before_lower", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xD1"
     "a",
     "Dja", 1, CONVERSION_ON},
    {"dj_before_upper", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xD1"
     "A",
     "DJA", 1, CONVERSION_ON},
    {"dj_after_lower", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "a\xD1", "aDj", 1, CONVERSION_ON},
    {"dj_between_blanks", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, " \xD1 ", " DJ ", 1, CONVERSION_ON},
    {"dj_before_latin2_s", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xD1\xE7", "DJs", 2, CONVERSION_ON},
    {"dj_upper_into_win", LATIN2, WIN_EE, MarkerOutput::REMOVED, CONVERSION_ON, " \xD1 ", " \xD0 ", 1, CONVERSION_ON},
    {"box_frame_kept", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xC4\xD0\xC4", "\xC4\xD0\xC4", 0,
     CONVERSION_ON},
    {"two_dj_guard_each_other", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xD0\xD0", "\xD0\xD0", 0,
     CONVERSION_ON},
    {"dj_small_into_win", LATIN2, WIN_EE, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xD0"
     "a",
     "\xF0"
     "a",
     1, CONVERSION_ON},
    {"first_byte_box_after", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xD0\xC4", "\xD0\xC4", 0,
     CONVERSION_ON},
    {"first_byte_letter_after", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xD0"
     "a",
     "dja", 1, CONVERSION_ON},
    {"iso_s_z_side_by_side", ISO_8859_2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xB9\xBE", "\xB9\xBE", 0,
     CONVERSION_ON},
    {"iso_s_before_letter", ISO_8859_2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xB9"
     "a",
     "sa", 1, CONVERSION_ON},
    {"d_standard_has_no_guard", D_STANDARD, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "\xC4\x94\xC4",
     "\xC4"
     "dj\xC4",
     1, CONVERSION_ON},
    // The same across the edges of the pieces the fast paths take at once.
    {"box_frame_across_a_piece_edge", LATIN2, WIN_EE, MarkerOutput::REMOVED, CONVERSION_ON,
     PAD_31 + "\xC4\xD0\xC4 \xD0x" + PAD_40, PAD_31 + "\xC4\xD0\xC4 \xF0x" + PAD_40, 1, CONVERSION_ON},
    {"letter_at_the_block_start_before_a_frame", LATIN2, WIN_EE, MarkerOutput::REMOVED, CONVERSION_ON,
     "\xD0\xC4" + PAD_40, "\xD0\xC4" + PAD_40, 0, CONVERSION_ON},
    // "dj" moves the output on by one more than the input: the copy that
    // went ahead of it, at the old offset, is not taken as it stands.
    {"output_moved_on_by_a_longer_letter", CROSCII, ASCII, MarkerOutput::REMOVED, CONVERSION_ON, "ka|a" + PAD_40,
     "kadja" + PAD_40, 1, CONVERSION_ON},
    // Letters on shared bytes, and a standard into itself, count as changes.
    {"latin2_into_d_shares_c_acute", LATIN2, D_STANDARD, MarkerOutput::REMOVED, CONVERSION_ON, "\x86\x8F", "\x86\x8F",
     2, CONVERSION_ON},
    {"same_standard_counts", WIN_EE, WIN_EE, MarkerOutput::REMOVED, CONVERSION_ON,
     "\x9A"
     "a",
     "\x9A"
     "a",
     1, CONVERSION_ON},
    // Every letter, small ones between small letters, into each destination.
    {"latin2_into_croscii", LATIN2, CROSCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\x9F\xE7\x86\xA7\xD0 \xAC\xE6\x8F\xA6\xD1.", "~{}`| ^[]@\\.", 10, CONVERSION_ON},
    {"latin2_into_ascii", LATIN2, ASCII, MarkerOutput::REMOVED, CONVERSION_ON,
     "\x9F\xE7\x86\xA7\xD0 \xAC\xE6\x8F\xA6\xD1.", "csczdj CSCZDJ.", 10, CONVERSION_ON},
    {"d_into_latin2", D_STANDARD, LATIN2, MarkerOutput::REMOVED, CONVERSION_ON,
     "\x81\x84\x86\x82\x94 \x9A\x8E\x8F\x90\x99", "\x9F\xE7\x86\xA7\xD0 \xAC\xE6\x8F\xA6\xD1", 10, CONVERSION_ON},
    {"win_into_iso", WIN_EE, ISO_8859_2, MarkerOutput::REMOVED, CONVERSION_ON,
     "a\xE8\x9A\xE6\x9E\xF0\xC8\x8A\xC6\x8E\xD0"
     "a",
     "a\xE8\xB9\xE6\xBE\xF0\xC8\xA9\xC6\xAE\xD0"
     "a",
     10, CONVERSION_ON},
    {"iso_into_d", ISO_8859_2, D_STANDARD, MarkerOutput::REMOVED, CONVERSION_ON,
     "a\xE8\xB9\xE6\xBE\xF0\xC8\xA9\xC6\xAE\xD0"
     "a",
     "a\x81\x84\x86\x82\x94\x9A\x8E\x8F\x90\x99"
     "a",
     10, CONVERSION_ON},
};

TEST(ConversionBytes, FollowTheRulesOfEachStandard) {
    for (const ByteCase& c : BYTE_CASES) {
        SCOPED_TRACE(c.name);
        // The converter writes the end state back, so it works on a copy and the row keeps its
        // start state.
        MarkerState state = c.startState;
        std::uint64_t changes = 0;
        EXPECT_EQ(convert(c.input, settingsFor(c.source, c.destination, c.markers), state, changes), c.expected);
        // The bytes alone would not do: in same_standard_counts the output equals the input, yet
        // one letter must be counted.
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(state, c.endState);
    }
}

TEST(ConversionBytes, ShortUserTableMakesLineFeedsAndNulsLetters) {
    PassSettings settings = settingsFor(USER_DEFINED, ASCII);
    // The first entry, č, is the line feed and the other nine are all NUL. In "a\nb\0c" the line
    // feed gives c and the NUL gives s, which makes "acbsc".
    settings.sourceTable = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MarkerState state = CONVERSION_ON;
    std::uint64_t changes = 0;
    // The first entry of a repeated byte wins: NUL is š, not any later letter.
    EXPECT_EQ(convert(std::string("a\nb\0c", 5), settings, state, changes), "acbsc");
    // The line feed and the NUL are one change each; the letters a, b and c are plain text.
    EXPECT_EQ(changes, 2u);
}

// The largest growth a block has here: 0x94 is đ in the D-standard and becomes two bytes in ASCII.
// An output block must therefore hold at least twice an input block.
TEST(ConversionBytes, FullBlockIntoAsciiDoublesInSize) {
    MarkerState state = CONVERSION_ON;
    std::uint64_t changes = 0;
    const std::string out =
        convert(std::string(INPUT_BLOCK_SIZE, '\x94'), settingsFor(D_STANDARD, ASCII), state, changes);
    ASSERT_EQ(out.size(), 2 * INPUT_BLOCK_SIZE);
    EXPECT_EQ(out.substr(0, 4), "djdj");
    // Together with the length and the first four bytes this shows that nothing but d and j was
    // written, up to the last byte of the block.
    EXPECT_EQ(out.find_first_not_of("dj"), std::string::npos);
    EXPECT_EQ(changes, INPUT_BLOCK_SIZE);
}

// Random blocks of the bytes that matter, compared with the plain reference.
TEST(ConversionBytes, AgreeWithReferenceOnRandomBlocks) {
    // Holds '$', o, f and n so that whole and broken markers turn up by chance, then plain
    // letters, line ends, letter bytes of the several standards and box drawing bytes. NUL is
    // added separately because it would end the literal.
    const std::string alphabet = std::string(
                                     "$offn$ aAz\n\r\x9F\xE7\x86\xA7\xD0\xAC\xE6\x8F\xA6\xD1\xC4\xCD\xB0\xDF"
                                     "\x81\x84\x82\x94\x9A\x8E\x90\x99\xE8\x9E\xF0\xC8\x8A\xC6\xB9\xBE\xA9\xAE"
                                     "\x7E\x7B\x7D\x60\x7C\x5E\x5B\x5D\x40\x5C") +
                                 std::string(1, '\0');
    const StandardId sources[] = {LATIN2, D_STANDARD, WIN_EE, ISO_8859_2, USER_DEFINED};
    const StandardId destinations[] = {ASCII, CROSCII, LATIN2, D_STANDARD, WIN_EE, ISO_8859_2};
    const MarkerOutput outputs[] = {MarkerOutput::REMOVED, MarkerOutput::COPIED, MarkerOutput::BLANKS};
    // The fixed seed gives the same sequence of numbers in each run, so a round that fails can be
    // run again.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        const StandardId source = sources[random() % 5];
        PassSettings settings = settingsFor(source, destinations[random() % 6], outputs[random() % 3]);
        // The letters of the user table come from the same alphabet as the text, so they do occur
        // in it. Two of them may get the same byte, which also puts the rule for repeated bytes to
        // the test.
        if (source == USER_DEFINED)
            for (auto& b : settings.sourceTable) b = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        // Every tenth round may be as long as a full block; the others have 1 to 40 bytes, where
        // starts, ends and piece edges weigh most. The 1 added keeps a block from being empty.
        std::string block(1 + random() % (round % 10 == 0 ? INPUT_BLOCK_SIZE : 40), ' ');
        for (char& c : block) c = alphabet[random() % alphabet.size()];
        // The cast relies on the marker states having the values 0, 1 and 2.
        const MarkerState start = static_cast<MarkerState>(random() % 3);
        // Both conversions write their end state back, so each needs its own copy of the start.
        MarkerState fast = start, plain = start;
        std::uint64_t changes = 0;
        const std::string out = convert(block, settings, fast, changes);
        const reference::ConvertedBlock expected = reference::convertBlock(block, settings, plain);
        ASSERT_EQ(out, expected.output) << "round " << round;
        ASSERT_EQ(changes, expected.changes) << "round " << round;
        ASSERT_EQ(fast, plain) << "round " << round;
    }
}

// Detection writes the blocks at a file's start that hold none of the bytes
// its rules look at, and no '$', straight to the output: every conversion
// from a standard it can find must copy such a block as it is.
TEST(ConversionBytes, BlocksDetectionPassesOverAreCopiedAsTheyAre) {
    std::string quiet;
    // Starts at 1 and stops before 0x80, so NUL and the high bytes are left out along with the
    // stirring bytes and '$'.
    for (int b = 1; b < 0x80; ++b)
        if (!kernels::STIRRING_BYTES[b] && b != '$') quiet.push_back(static_cast<char>(b));
    std::mt19937 random(5);
    std::string block(INPUT_BLOCK_SIZE, ' ');
    for (char& c : block) c = quiet[random() % quiet.size()];
    // A user table whose letters stand on such bytes.
    const LetterTable onQuietBytes = {'#', '%', '&', '*', '+', '<', '=', '>', '?', '_'};
    // Runs over each pair, including a standard into itself, with both settings of allCharacters
    // and the three marker states, since the block must come through unchanged whichever of them
    // is in force.
    for (StandardId source : {CROSCII_AND_LATIN2, CROSCII, LATIN2, D_STANDARD, WIN_EE, ISO_8859_2, UTF8}) {
        for (StandardId destination : {CROSCII, LATIN2, D_STANDARD, WIN_EE, ISO_8859_2, ASCII, UTF8, USER_DEFINED}) {
            for (bool allCharacters : {false, true}) {
                for (MarkerState state : {CONVERSION_ON, CONVERSION_OFF, MARKERS_IGNORED}) {
                    PassSettings settings = settingsFor(source, destination);
                    // settingsFor is not relied on for the mixed standard: its table is set here
                    // to the Latin 2 one.
                    if (source == CROSCII_AND_LATIN2) settings.sourceTable = LATIN2_TABLE;
                    // The destination's letters stand on bytes that the block is full of. They are
                    // still plain text on the way in, because only the source decides what is a
                    // letter.
                    if (destination == USER_DEFINED) settings.destinationTable = onQuietBytes;
                    settings.allCharacters = allCharacters;
                    std::uint64_t changes = 0;
                    MarkerState after = state;
                    // Compared inside ASSERT_TRUE, so a failure prints the pair of standards and
                    // not two whole blocks.
                    ASSERT_TRUE(convert(block, settings, after, changes) == block)
                        << int(source) << " into " << int(destination) << (allCharacters ? ", all characters" : "");
                    ASSERT_EQ(changes, 0u);
                    // Without a '$' there can be no marker, so the state has nothing to change it.
                    ASSERT_EQ(after, state);
                }
            }
        }
    }
}

// ---- The block loop -------------------------------------------------------

using kt::MemoryFile;

// What one run of the pass leaves behind, whether it returned or ended the run early.
struct PassRun {
    int exitCode = -1;  // -1: the pass returned
    // The text shown on the screen: progress figures and messages.
    std::string output;
    // The bytes the output file took, which after a failure may be just the beginning.
    std::string written;
    std::uint64_t changes = 0;
};

// Runs the whole pass from Latin 2 into ASCII on files in memory, with `keys` as the keys pressed.
// A RunExit is caught and turned into an exit code, so a test can look at a failed run like any
// other. Without `output` the bytes go to a file that lives as long as the call; a test that needs
// a full disk or the sizes of the writes passes its own.
PassRun runPass(MemoryFile& input, const std::string& keys = {}, bool escIgnored = false,
                MemoryFile* output = nullptr) {
    kt::ScriptedHost host(keys);
    Report report(host, {});
    MemoryFile sink;
    MemoryFile& out = output ? *output : sink;
    PassRun run;
    MarkerState state = CONVERSION_ON;
    PassCounters counters;
    try {
        // The input's length is handed over as the total that the percentages are reckoned from.
        runConversionPass(report, PassFiles{input, out, static_cast<std::uint64_t>(input.length())},
                          settingsFor(LATIN2, ASCII), escIgnored, state, counters, PassBlocks{inputBlock, outputBlock});
    } catch (const RunExit& exit) {
        run.exitCode = static_cast<int>(exit.code);
    }
    // Gathered after the try block, so a run that ended early still reports the changes, the
    // screen and the bytes it got to.
    run.changes = counters.changes;
    run.output = host.output;
    run.written = out.written;
    return run;
}

TEST(ConversionLoop, ShowsTheShareReadBeforeEachRead) {
    struct Case {
        std::size_t length;
        const char* figures;
    };
    // A figure is shown before each read that has something left to get. For two and a half blocks
    // the reads start at 0, 1 and 2 blocks, which is 0%, 40% and 80%, and 100% closes the row. The
    // four backspaces take the cursor back over the figure before, up to the width of "100%".
    const Case cases[] = {
        {INPUT_BLOCK_SIZE * 5 / 2, "\b\b\b\b0%\b\b\b\b40%\b\b\b\b80%\b\b\b\b100%"},
        {INPUT_BLOCK_SIZE, "\b\b\b\b0%\b\b\b\b100%"},
        {0, "\b\b\b\b100%"},  // nothing to read: shown as complete, no division by zero
    };
    for (const Case& c : cases) {
        MemoryFile input(std::string(c.length, 'a'));
        input.readPiece = 1000;  // short reads still fill whole blocks
        const PassRun run = runPass(input);
        EXPECT_EQ(run.exitCode, -1);
        EXPECT_EQ(run.output, c.figures) << c.length;
        // The text holds no letters to convert, so the output is as long as the input.
        EXPECT_EQ(run.written.size(), c.length);
    }
}

TEST(ConversionLoop, WritesWholePiecesAndTheRestAtTheEnd) {
    // Into ASCII a đ takes two bytes, so the output's length differs from
    // the input's; it still goes to the file a piece at a time, each write
    // ending where a piece of the file ends.
    std::string text;
    // Whole groups of five bytes are added, so the length is a multiple of five, which the sum for
    // the total further down depends on.
    while (text.size() < INPUT_BLOCK_SIZE * 41 / 2)
        text +=
            "\xD0"
            "abc ";
    MemoryFile input(text);
    MemoryFile output;
    const PassRun run = runPass(input, {}, false, &output);
    ASSERT_EQ(run.exitCode, -1);
    // With two writes or more, at least one is not the last and so has to be a whole piece.
    ASSERT_GE(output.writes.size(), 2u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < output.writes.size(); ++i) {
        if (i + 1 < output.writes.size()) {
            EXPECT_EQ(output.writes[i], OUTPUT_PIECE) << i;
        }
        total += output.writes[i];
    }
    // Each group of five bytes comes out as the six of "djabc ", one more byte for every five
    // read.
    EXPECT_EQ(total, text.size() + text.size() / 5);
    EXPECT_EQ(output.written.substr(0, 10), "djabc djab");
}

TEST(ConversionLoop, FilesOfSeveralPiecesComeOutAsTheReferenceMakesThem) {
    // Files longer than a read piece, read in short pieces or whole, in the
    // standards whose kernels differ: the blocks the rules see, and so the
    // output, are those of a block-by-block pass.
    const std::string alphabet = "aZ ~{}`|^[]@\\$:./\r\n\x9F\xE7\xD0\xD1\xB3\xC4\xE8\x9A\xC5\xA1\xC4\x8Dofn";
    const StandardId pairs[][2] = {{LATIN2, WIN_EE}, {LATIN2, ASCII}, {LATIN2, UTF8}, {CROSCII, LATIN2},
                                   {UTF8, LATIN2},   {UTF8, ASCII},   {WIN_EE, UTF8}};
    std::mt19937 random(77);
    for (const auto& pair : pairs) {
        // Round 0 reads in whole pieces and round 1 in random short ones; the output must not
        // depend on which.
        for (int round = 0; round < 2; ++round) {
            // From just over two pieces up to two and a half, so the input takes at least three
            // pieces and the last is not full.
            std::string text(2 * INPUT_PIECE_SIZE + 1 + random() % (INPUT_PIECE_SIZE / 2), ' ');
            // Bytes are drawn singly, so a UTF-8 letter such as C5 A1 forms by chance among many
            // broken sequences, and letters and markers get cut at block ends.
            for (char& c : text) c = alphabet[random() % alphabet.size()];
            const PassSettings settings = settingsFor(pair[0], pair[1], MarkerOutput::COPIED);
            MemoryFile input(text, round ? MemoryFile::Pieces::RANDOM_SHORT : MemoryFile::Pieces::WHOLE, round);
            MemoryFile output;
            kt::ScriptedHost host;
            Report report(host, {});
            MarkerState state = CONVERSION_ON;
            PassCounters counters;
            runConversionPass(report, PassFiles{input, output, text.size()}, settings, false, state, counters,
                              PassBlocks{inputBlock, outputBlock});
            MarkerState plainState = CONVERSION_ON;
            // The reference takes the whole text at once and carries its own marker state, so the
            // state left after the last block can be compared too.
            const reference::ConvertedBlock expected = reference::convertFile(text, settings, plainState);
            ASSERT_EQ(output.written, expected.output) << int(pair[0]) << " into " << int(pair[1]);
            ASSERT_EQ(counters.changes, expected.changes) << int(pair[0]) << " into " << int(pair[1]);
            ASSERT_EQ(state, plainState);
        }
    }
}

TEST(ConversionLoop, AFullDiskShowsTheProgressOfTheBlocksWhoseOutputFitted) {
    // Pieces are written after several blocks; the screen still shows what a
    // block-by-block pass shows: the figures up to the block whose output did
    // not fit, then the failure.
    struct Case {
        // How many bytes the output file takes before it is full.
        std::size_t room;
        const char* figures;
    };
    // Each input block is a tenth of the file, and \x9F becomes the single byte c. With room for
    // five blocks and 100 bytes, the figures 0% to 40% belong to blocks that fitted and 50% to the
    // sixth, which did not. The newline at the end of each row is the start of the failure
    // message.
    const Case cases[] = {
        {0, "\b\b\b\b0%\n"},
        {OUTPUT_PAGE, "\b\b\b\b0%\n"},
        {INPUT_BLOCK_SIZE, "\b\b\b\b0%\b\b\b\b10%\n"},
        {5 * INPUT_BLOCK_SIZE + 100, "\b\b\b\b0%\b\b\b\b10%\b\b\b\b20%\b\b\b\b30%\b\b\b\b40%\b\b\b\b50%\n"},
    };
    for (const Case& c : cases) {
        MemoryFile input(std::string(10 * INPUT_BLOCK_SIZE, '\x9F'));
        MemoryFile output;
        output.room = c.room;
        const PassRun run = runPass(input, {}, false, &output);
        EXPECT_EQ(run.exitCode, 14) << c.room;
        // The message begins its text with asterisks, so cutting at the first one leaves the
        // figures and the newline.
        EXPECT_EQ(run.output.substr(0, run.output.find('*')), c.figures) << c.room;
        // The file is filled to its last free byte, even though the block as a whole did not fit.
        EXPECT_EQ(run.written, std::string(c.room, 'c')) << c.room;
    }
    // Output longer than its input (each block's 24576 bytes), whose pieces
    // end where no block's output does.
    std::string doubled;
    while (doubled.size() < 10 * INPUT_BLOCK_SIZE)
        doubled +=
            "\xD0"
            "a";
    // Here "\xD0a" becomes "dja", so a block gives 24576 bytes. Five blocks make 122880 and six
    // 147456; a room between the two fails in the sixth block, at 50%. The last case has one byte
    // more than six blocks need, so the seventh fails, at 60%.
    for (const Case& c :
         {Case{OUTPUT_PIECE - 1, "\b\b\b\b0%\b\b\b\b10%\b\b\b\b20%\b\b\b\b30%\b\b\b\b40%\b\b\b\b50%\n"},
          Case{OUTPUT_PIECE + 100, "\b\b\b\b0%\b\b\b\b10%\b\b\b\b20%\b\b\b\b30%\b\b\b\b40%\b\b\b\b50%\n"},
          Case{6 * 24576 + 1, "\b\b\b\b0%\b\b\b\b10%\b\b\b\b20%\b\b\b\b30%\b\b\b\b40%\b\b\b\b50%\b\b\b\b60%\n"}}) {
        MemoryFile input(doubled);
        MemoryFile output;
        output.room = c.room;
        const PassRun run = runPass(input, {}, false, &output);
        EXPECT_EQ(run.exitCode, 14) << c.room;
        EXPECT_EQ(run.output.substr(0, run.output.find('*')), c.figures) << c.room;
        std::string expected;
        while (expected.size() < c.room) expected += "dja";
        // The room may run out in the middle of a "dja", so the expected text is built past it and
        // then cut.
        EXPECT_EQ(run.written, expected.substr(0, c.room)) << c.room;
    }
}

TEST(ConversionLoop, BlocksStartAfresh) {
    // Five bytes short of a block, so the five that each case puts next fill the first block
    // exactly: "xx$of", "xxxx\xC4" or "$off$". What follows them opens the second block.
    const std::string head(INPUT_BLOCK_SIZE - 5, 'x');
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        // A marker cut by the boundary is text on both sides.
        {"cut_marker", head + "xx$of" + "f$\x9F", head + "xx$off$c"},
        // The byte before a block reads as a colon, whatever ended the last one.
        {"box_byte_before_boundary",
         head + "xxxx\xC4" +
             "\xD0"
             "a",
         head + "xxxx\xC4"
                "dja"},
        // A marker ending one block leaves the first byte of the next one tested.
        {"marker_then_marker_across_boundary", head + "$off$" + "$on$\x9F", head + "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.input);
        const PassRun run = runPass(file);
        EXPECT_EQ(run.written, c.expected);
        // Each input has one letter that must be converted, the one after the boundary.
        EXPECT_EQ(run.changes, 1u);
    }
}

TEST(ConversionLoop, EndsTheRunOnEscapeAndFailures) {
    struct Case {
        const char* name;
        std::string keys;
        bool escIgnored;
        // The read that fails, counted from 0, or -1 for none.
        int failReadAt;
        // How many bytes a write falls short of what it was asked for; 0 lets writes through
        // whole.
        long shortWriteBy;
        // -1 when the pass must return and convert the whole file.
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"escape", "\x1B", false, -1, 0, 1, "\n*** Konverzija prekinuta. ***\n\n"},
        {"other_key_swallowed", "x", false, -1, 0, -1, "\nBroj"},
        {"escape_ignored", "\x1B", true, -1, 0, -1, "\nBroj"},
        {"read_failure", "", false, 1, 0, 13, "\b\b\b\b50%\n*** Greska pri citanju datoteke!!! ***\n\n"},
        {"short_write", "", false, -1, 1, 14, "\n*** Greska pri zapisivanju datoteke! (disk pun?) ***\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two blocks, so a failure at the second read comes after the figure 50% has been shown.
        MemoryFile input(std::string(2 * INPUT_BLOCK_SIZE, '\x9F'));
        input.failAtRead = c.failReadAt;
        // A read that fails on the second block: the first still goes through.
        input.readPiece = INPUT_BLOCK_SIZE;
        MemoryFile output;
        output.shortWriteBy = c.shortWriteBy;
        const PassRun run = runPass(input, c.keys, c.escIgnored, &output);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.exitCode == -1) {
            EXPECT_EQ(run.written, std::string(2 * INPUT_BLOCK_SIZE, 'c'));
        } else {
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        }
        if (c.exitCode == 1) {
            EXPECT_EQ(run.written, "") << "the block read before ESC is not converted";
        }
    }
}

}  // namespace
