// The CROSCII kernels against the plain reference rendering of the byte
// steps: every kernel the processor runs, on random blocks made of what the
// context rules look at, and with every byte value at every place of a vector
// piece inside the texts that send the most bytes to the rules (long runs of
// '@' and '\\', addresses, paths, ANSI sequences), at a block's start and end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/kernels/kernel.h"
#include "tests/reference/conversion_reference.h"
#include "tests/support/kernel_conversion.h"

namespace kodaris {
namespace {

PassSettings settingsFor(StandardId source, StandardId destination, MarkerOutput markers, bool rulesOff,
                         bool allCharacters = false) {
    PassSettings settings{source, destination, {}, {}, markers, rulesOff, allCharacters};
    if (usesBuiltInTable(destination)) settings.destinationTable = builtInTable(destination);
    return settings;
}

Converted convertPlainly(const PassSettings& settings, const std::string& in, MarkerState start) {
    Converted result;
    result.state = start;
    const reference::ConvertedBlock block = reference::convertBlock(in, settings, result.state);
    result.bytes = block.output;
    result.changes = block.changes;
    result.replacements = block.replacements;
    return result;
}

// Every kernel gives what the reference gives.
void expectAsReference(const PassSettings& settings, const std::string& in, MarkerState start,
                       const std::string& what) {
    const Converted want = convertPlainly(settings, in, start);
    for (const kernels::Kernel* kernel : kernels::available())
        ASSERT_EQ(convertWith(*kernel, settings, in, start), want) << kernel->name << ", " << what;
}

constexpr StandardId DESTINATIONS[] = {LATIN2, ASCII, WIN_EE, UTF8};

// Pieces the rules look at: letters beside the candidates, the bytes the
// context sets name, blanks and line ends, dots and colons of addresses and
// drives, slashes, ESC, quotes, markers, Latin 2 letters (for /BBS) and box
// drawing.
const std::vector<std::string> PIECES = {"a",
                                         "e",
                                         "o",
                                         "j",
                                         "l",
                                         "n",
                                         "x",
                                         "c",
                                         "v",
                                         "A",
                                         "O",
                                         "X",
                                         "Y",
                                         "T",
                                         "S",
                                         "C",
                                         "7",
                                         "8",
                                         "1",
                                         " ",
                                         " ",
                                         "\t",
                                         "\r\n",
                                         "\n",
                                         "\xE3",
                                         ".",
                                         ":",
                                         "/",
                                         "\x1B",
                                         "\"",
                                         "'",
                                         "(",
                                         ")",
                                         "-",
                                         "_",
                                         "!",
                                         ",",
                                         "$",
                                         "$off$",
                                         "$on$",
                                         "~",
                                         "{",
                                         "}",
                                         "`",
                                         "|",
                                         "^",
                                         "[",
                                         "]",
                                         "@",
                                         "\\",
                                         "a@a@a@",
                                         "a\\a\\a\\",
                                         "C:\\DOS\\",
                                         "ivo@fer.hr",
                                         "http://www.x.hr/~ivo",
                                         "\x1B[1;33m",
                                         "\x9F",
                                         "\xE7",
                                         "\xD0",
                                         "\xD1",
                                         "\xA6",
                                         "\xB3",
                                         "\xC4",
                                         std::string(1, '\0')};

std::string randomText(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) text += PIECES[random() % PIECES.size()];
    text.resize(length);
    return text;
}

TEST(CrosciiKernels, AgreeWithTheReferenceOnRandomBlocks) {
    std::mt19937 random(2316);
    const MarkerOutput outputs[] = {MarkerOutput::REMOVED, MarkerOutput::COPIED, MarkerOutput::BLANKS};
    for (int round = 0; round < 10000; ++round) {
        const StandardId source = round % 3 == 0 ? CROSCII_AND_LATIN2 : CROSCII;
        const StandardId destination = DESTINATIONS[random() % std::size(DESTINATIONS)];
        const PassSettings settings = settingsFor(source, destination, outputs[random() % 3], random() % 4 == 0,
                                                  destination != UTF8 && random() % 5 == 0);
        const std::size_t length = 1 + random() % (round % 20 == 0 ? INPUT_BLOCK_SIZE : 300);
        const auto start = static_cast<MarkerState>(random() % 3);
        expectAsReference(settings, randomText(random, length), start, "round " + std::to_string(round));
    }
}

// Texts where the rules read the run: a long one with no blank, drive paths,
// addresses and URLs, ANSI colours.
const std::string TEXTS[] = {
    "a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@a@",
    "a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\",
    "From: @eljko Kova~i} <marko.kovac@bbs.hr> ku}a C:\\OLX\\REPLY ~ujemo \x1B[1;33m@minj\x1B[0m ho}u",
    "ve{ no} ~a|a }uk [to `ena ^ovjek ]iri} |ak xy@ab.cd http://a.hr/~ivo c:\\a\\b a\\b:c\\d s\\o",
    // Dots and colons, some ending a dotted word and some not, between the
    // '@'s of one run.
    "a@b.c@d:e@f.\xE3g@h..i@j:/k@l.-m@n:o@p.q@r.s@t.u@v.w@x.y@z.a@b.c@d.e@f",
};

std::string repeated(const std::string& text, std::size_t length) {
    std::string out;
    while (out.size() < length) out += text;
    out.resize(length);
    return out;
}

TEST(CrosciiKernels, AgreeWithTheReferenceForEveryByteAtEveryPlaceOfAPiece) {
    // Three steps of the widest kernel and its pieces' neighbours (the
    // third sees the whole step before it, the first two the step after
    // them), and a ragged end taken byte by byte.
    constexpr std::size_t LENGTH = 3 * 64 + 7;
    const PassSettings settings[] = {settingsFor(CROSCII, LATIN2, MarkerOutput::REMOVED, false),
                                     settingsFor(CROSCII, ASCII, MarkerOutput::COPIED, false),
                                     settingsFor(CROSCII_AND_LATIN2, UTF8, MarkerOutput::REMOVED, false),
                                     settingsFor(CROSCII, WIN_EE, MarkerOutput::REMOVED, true)};
    std::size_t s = 0;
    for (const std::string& base : TEXTS) {
        std::string text = repeated(base, LENGTH);
        const PassSettings& setting = settings[s++ % std::size(settings)];
        for (std::size_t at = 0; at < LENGTH; ++at) {
            const char kept = text[at];
            for (int b = 0; b < 256; ++b) {
                text[at] = static_cast<char>(b);
                expectAsReference(
                    setting, text, CONVERSION_ON,
                    "byte " + std::to_string(b) + " at " + std::to_string(at) + " of " + base.substr(0, 12));
            }
            text[at] = kept;
        }
    }
}

TEST(CrosciiKernels, AgreeWithTheReferenceAtTheEndOfAFullBlock) {
    // Prose, then the text up to the end: a shorter run keeps the
    // reference's scans along it short.
    constexpr std::size_t TAIL = 300;
    for (const std::string& base : TEXTS) {
        std::string text = repeated(TEXTS[3], INPUT_BLOCK_SIZE - TAIL) + repeated(base, TAIL);
        for (std::size_t at = INPUT_BLOCK_SIZE - 70; at < INPUT_BLOCK_SIZE; ++at) {
            const char kept = text[at];
            for (const char b : {' ', '.', ':', '@', '\\', 'o', '$', '\0'}) {
                text[at] = b;
                for (const StandardId destination : DESTINATIONS)
                    expectAsReference(settingsFor(CROSCII, destination, MarkerOutput::REMOVED, false), text,
                                      CONVERSION_ON, "byte " + std::to_string(b) + " at " + std::to_string(at));
            }
            text[at] = kept;
        }
    }
}

TEST(CrosciiKernels, AgreeWithTheReferenceWhereRunsAndProseTakeTurns) {
    // Stretches of a run where nearly every piece has more to decide, and
    // prose where few have, over a whole block: the kernels take the pieces
    // one at a time in the first and in two passes in the second. A marker
    // stops them in either, with letters already decided after it.
    std::string text;
    while (text.size() < INPUT_BLOCK_SIZE) text += repeated(TEXTS[0], 2500) + repeated(TEXTS[3], 3500);
    text.resize(INPUT_BLOCK_SIZE);
    for (const std::size_t at : {std::size_t{0}, std::size_t{1200}, std::size_t{2499}, std::size_t{2501},
                                 std::size_t{3333}, std::size_t{5990}, std::size_t{9001}, std::size_t{16000}}) {
        std::string marked = text;
        marked.replace(at, 5, "$off$");
        for (const StandardId destination : DESTINATIONS)
            expectAsReference(settingsFor(CROSCII, destination, MarkerOutput::REMOVED, false), marked, CONVERSION_ON,
                              "marker at " + std::to_string(at));
    }
    expectAsReference(settingsFor(CROSCII, LATIN2, MarkerOutput::REMOVED, false), text, CONVERSION_ON, "no marker");
}

}  // namespace
}  // namespace kodaris
