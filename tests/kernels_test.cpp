// Every kernel the processor runs gives what the plain one gives: the same
// bytes, letters counted and marker state, for every byte value at every
// place of the vector pieces and at the edges of a full block, for each kind
// of source, and through the file pass at the edges of its pieces.
// KODARIS_KERNEL is honoured by the choice made at start.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/file_pass.h"
#include "converter/kernels/kernel.h"
#include "tests/support/kernel_conversion.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace kodaris {
namespace {

PassSettings settingsFor(StandardId source, StandardId destination, MarkerOutput markers) {
    PassSettings settings{source, destination, {}, {}, markers, false};
    if (usesBuiltInTable(source)) settings.sourceTable = builtInTable(source);
    if (usesBuiltInTable(destination)) settings.destinationTable = builtInTable(destination);
    // A user table of Win 1250's letters but one below 0x80, which no
    // piece of plain ASCII may pass over.
    const LetterTable user = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, '#', 0xD0};
    if (source == USER_DEFINED) settings.sourceTable = user;
    if (destination == USER_DEFINED) settings.destinationTable = user;
    return settings;
}

// Text whose neighbours for a byte change from place to place: letters of
// every source (in UTF-8 too), box drawing, CROSCII's candidates, a marker
// pair, blanks and dots.
const std::string FILLER =
    "Ab\x9F\xE8 c{d}\xC4\xB3\xBA"
    "e@f.g\\h/~ab\x1B[m\xC5\xA1 #ij$off$k\xE7|^$on$ l[m]n`o\xD1\xD0\xC4\x8D~p:q\xAC\xE6\xB0\xDB/r\x8A\xC8 "
    "\xEF\xBF\xBD\r\n";

// The same for UTF-8: letters, other characters of two and three bytes, runs
// of them and of ASCII between.
const std::string UTF8_FILLER =
    "Ab \xC4\x8D\xC5\xA1 c{d}\xC3\xA9\xC3\x87\xC3\x87"
    "e@f.g\\h\xE2\x94\x80 ij$off$k\xC4\x90|^$on$ "
    "l[m]n\xC4\x91o\xC5\xBD\xC5\xBE\xC2\xA0~p:q\xC4\x86\xC4\x87\xC5\xA0\r\n";

std::string filled(std::size_t n, StandardId source) {
    std::string text;
    while (text.size() < n) text += source == UTF8 ? UTF8_FILLER : FILLER;
    text.resize(n);
    return text;
}

constexpr StandardId SOURCES[] = {CROSCII, CROSCII_AND_LATIN2, LATIN2,       D_STANDARD,
                                  WIN_EE,  ISO_8859_2,         USER_DEFINED, UTF8};
constexpr StandardId DESTINATIONS[] = {ASCII, WIN_EE, USER_DEFINED, UTF8};

std::string nameOf(StandardId source, StandardId destination) {
    return "source " + std::to_string(source) + " destination " + std::to_string(destination);
}

// The byte b at each place `at` of the text, the text converted by every
// kernel and by the plain one.
void expectSameAtEveryPlace(const PassSettings& settings, std::size_t length, std::size_t from, std::size_t to,
                            const std::string& name) {
    std::string text = filled(length, settings.source);
    for (int b = 0; b < 256; ++b) {
        for (std::size_t at = from; at < to; ++at) {
            const char kept = text[at];
            text[at] = static_cast<char>(b);
            const Converted plain = convertWith(kernels::SCALAR, settings, text, CONVERSION_ON);
            for (const kernels::Kernel* kernel : kernels::available()) {
                if (kernel == &kernels::SCALAR) continue;
                ASSERT_EQ(convertWith(*kernel, settings, text, CONVERSION_ON), plain)
                    << kernel->name << ", " << name << ", byte " << b << " at " << at << " of " << length;
            }
            text[at] = kept;
        }
    }
}

TEST(Kernels, AgreeWithThePlainKernelAtEveryPlaceOfAPiece) {
    // Two steps of the widest kernel and a ragged end: every place of a
    // piece and of the byte steps after the last one.
    for (StandardId source : SOURCES)
        for (StandardId destination : DESTINATIONS)
            expectSameAtEveryPlace(settingsFor(source, destination, MarkerOutput::REMOVED), 2 * 64 + 7, 0, 2 * 64 + 7,
                                   nameOf(source, destination));
}

TEST(Kernels, AgreeWithThePlainKernelAtTheEndOfAFullBlock) {
    std::size_t d = 0;
    for (StandardId source : SOURCES) {
        const StandardId destination = DESTINATIONS[d++ % std::size(DESTINATIONS)];
        expectSameAtEveryPlace(settingsFor(source, destination, MarkerOutput::COPIED), INPUT_BLOCK_SIZE,
                               INPUT_BLOCK_SIZE - 40, INPUT_BLOCK_SIZE, nameOf(source, destination));
    }
}

TEST(Kernels, AgreeOnEveryNeighbourOfACrosciiCandidateInPlainText) {
    // Plain text has no other stop nearby, so the vector decides each
    // candidate by its neighbours lane by lane: every byte before it and
    // after it, at every place of the pieces.
    const PassSettings settings = settingsFor(CROSCII, LATIN2, MarkerOutput::REMOVED);
    std::string text;
    while (text.size() < 2 * 64 + 7) text += "ab cd ef.gh ";
    text.resize(2 * 64 + 7);
    for (std::uint8_t candidate : CROSCII_TABLE) {
        for (std::size_t at = 0; at + 1 < text.size(); ++at) {
            for (int b = 0; b < 256; ++b) {
                for (const std::size_t other : {at, at + 1}) {
                    std::string sample = text;
                    sample[other == at ? at + 1 : at] = static_cast<char>(candidate);
                    sample[other] = static_cast<char>(b);
                    const Converted plain = convertWith(kernels::SCALAR, settings, sample, CONVERSION_ON);
                    for (const kernels::Kernel* kernel : kernels::available()) {
                        if (kernel == &kernels::SCALAR) continue;
                        ASSERT_EQ(convertWith(*kernel, settings, sample, CONVERSION_ON), plain)
                            << kernel->name << ", candidate " << int(candidate) << ", byte " << b << " at " << other;
                    }
                }
            }
        }
    }
}

// Plain text, where the vector kernels take pieces whole and groups of
// pieces at a time.
std::string plainText(std::size_t n) {
    std::string text;
    while (text.size() < n) text += "ab cd ef.gh ";
    text.resize(n);
    return text;
}

void expectSameAsPlain(const PassSettings& settings, const std::string& text, const std::string& what) {
    const Converted plain = convertWith(kernels::SCALAR, settings, text, CONVERSION_ON);
    for (const kernels::Kernel* kernel : kernels::available()) {
        if (kernel == &kernels::SCALAR) continue;
        ASSERT_EQ(convertWith(*kernel, settings, text, CONVERSION_ON), plain) << kernel->name << ", " << what;
    }
}

// Table sources into one-byte destinations and into ASCII, where the letters
// of two bytes are.
constexpr StandardId TABLE_PAIRS[][2] = {{LATIN2, WIN_EE},      {LATIN2, ASCII},       {WIN_EE, ASCII},
                                         {ISO_8859_2, LATIN2},  {ISO_8859_2, ASCII},   {D_STANDARD, ASCII},
                                         {USER_DEFINED, ASCII}, {WIN_EE, USER_DEFINED}};

TEST(Kernels, AgreeOnEveryByteInPlainTextAtEveryPlaceAndAtBlockEdges) {
    // Every byte alone in plain text: at every place of a group of pieces
    // and of the rest after it, and at a full block's start and end.
    std::vector<std::array<StandardId, 2>> pairs;
    for (const auto& pair : TABLE_PAIRS) pairs.push_back({pair[0], pair[1]});
    // And into and out of UTF-8, whose kernels take long steps too.
    for (const auto& pair :
         {std::array{LATIN2, UTF8}, std::array{WIN_EE, UTF8}, std::array{UTF8, LATIN2}, std::array{UTF8, ASCII}})
        pairs.push_back(pair);
    for (const auto& pair : pairs) {
        const PassSettings settings = settingsFor(pair[0], pair[1], MarkerOutput::COPIED);
        struct Stretch {
            std::size_t length, from, to;
        };
        for (const Stretch& s : {Stretch{4 * 64 + 7, 0, 4 * 64 + 7}, Stretch{INPUT_BLOCK_SIZE, 0, 40},
                                 Stretch{INPUT_BLOCK_SIZE, INPUT_BLOCK_SIZE - 140, INPUT_BLOCK_SIZE}}) {
            std::string text = plainText(s.length);
            for (std::size_t at = s.from; at < s.to; ++at) {
                for (int b = 0; b < 256; ++b) {
                    const char kept = text[at];
                    text[at] = static_cast<char>(b);
                    expectSameAsPlain(settings, text,
                                      nameOf(pair[0], pair[1]) + ", byte " + std::to_string(b) + " at " +
                                          std::to_string(at) + " of " + std::to_string(s.length));
                    text[at] = kept;
                }
            }
        }
    }
}

TEST(Kernels, AgreeOnEveryNeighbourOfALetterThatItsNeighboursDecide) {
    // A letter on a box-drawing byte is a frame beside box drawing; Đ into
    // ASCII is Dj or DJ by its neighbours' case. Every byte before it and
    // after it, at every place of the pieces, with a second letter of two
    // bytes further on moving the output.
    std::vector<std::array<StandardId, 2>> pairs;
    for (const auto& pair : TABLE_PAIRS) pairs.push_back({pair[0], pair[1]});
    // Into UTF-8 a frame and its letter have one form, and only the count
    // tells them apart.
    pairs.push_back({LATIN2, UTF8});
    pairs.push_back({ISO_8859_2, UTF8});
    for (const auto& pair : pairs) {
        const PassSettings settings = settingsFor(pair[0], pair[1], MarkerOutput::REMOVED);
        const LetterTable& table = settings.sourceTable;
        for (std::size_t k = 0; k < 10; ++k) {
            const std::uint8_t letter = table[k];
            if (k != 9 && !(letter >= 0xB0 && letter <= 0xDF)) continue;
            std::string text = plainText(2 * 64 + 7);
            text[100] = static_cast<char>(table[4]);
            for (std::size_t at = 0; at + 1 < text.size(); ++at) {
                if (at == 100 || at + 1 == 100) continue;
                for (int b = 0; b < 256; ++b) {
                    for (const std::size_t other : {at, at + 1}) {
                        std::string sample = text;
                        sample[other == at ? at + 1 : at] = static_cast<char>(letter);
                        sample[other] = static_cast<char>(b);
                        expectSameAsPlain(settings, sample,
                                          nameOf(pair[0], pair[1]) + ", letter " + std::to_string(letter) + ", byte " +
                                              std::to_string(b) + " at " + std::to_string(other));
                    }
                }
            }
        }
    }
}

TEST(Kernels, AgreeOnEveryByteOfATwoByteCharacterInPlainText) {
    // A character of two bytes at every place of the long steps and of the
    // pieces after them, each of its bytes and its neighbours in turn every
    // value: a letter, a character the destination has or lacks, a lead
    // without its second byte, a second byte without its lead; Đ, which is
    // Dj or DJ in ASCII by its neighbours' case.
    for (const StandardId destination : {LATIN2, ASCII, WIN_EE, D_STANDARD}) {
        const PassSettings settings = settingsFor(UTF8, destination, MarkerOutput::COPIED);
        const std::string text = plainText(4 * 64 + 7);
        const char second = destination == ASCII ? '\x90' : '\x8D';
        for (std::size_t at = 1; at + 2 < text.size(); ++at) {
            for (const std::size_t which : {at - 1, at, at + 1, at + 2}) {
                for (int b = 0; b < 256; ++b) {
                    std::string sample = text;
                    sample[at] = '\xC4';
                    sample[at + 1] = second;
                    sample[which] = static_cast<char>(b);
                    expectSameAsPlain(
                        settings, sample,
                        nameOf(UTF8, destination) + ", byte " + std::to_string(b) + " at " + std::to_string(which));
                }
            }
        }
    }
}

// The file pass reads 128 KiB pieces and hands the kernel 16384-byte blocks;
// a letter at a block's or a piece's edge comes out as the plain kernel puts
// it block by block. Run once for each kernel forced by KODARIS_KERNEL.
TEST(KernelsThroughThePass, LettersAtBlockAndPieceEdgesComeOutAsThePlainKernelPutsThem) {
    const StandardId pairs[][2] = {{LATIN2, WIN_EE}, {LATIN2, ASCII}, {ISO_8859_2, ASCII},
                                   {LATIN2, UTF8},   {UTF8, LATIN2},  {UTF8, ASCII}};
    for (const auto& pair : pairs) {
        const PassSettings settings = settingsFor(pair[0], pair[1], MarkerOutput::COPIED);
        std::string text = plainText(2 * INPUT_PIECE_SIZE + INPUT_BLOCK_SIZE / 2);
        // Around each block's edge: a letter on a box-drawing byte beside
        // another, Đ, đ and č; in UTF-8 a letter cut by the edge.
        const std::string legacy = pair[0] == LATIN2 ? "\xD0\xD1 \xD0\x9Fx" : "\xC8\xD0 \xF0\xE8x";
        const std::string utf8 = "\xC4\x90\xC4\x91 \xC4\x8D\xE2\x94\x80";
        const std::string& letters = pair[0] == UTF8 ? utf8 : legacy;
        for (std::size_t edge = INPUT_BLOCK_SIZE; edge < text.size(); edge += INPUT_BLOCK_SIZE) {
            const std::size_t shift = (edge / INPUT_BLOCK_SIZE) % letters.size();
            text.replace(edge - shift, letters.size(), letters);
        }
        BlockConverter plain(settings, kernels::SCALAR);
        std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
        std::string expected;
        MarkerState plainState = CONVERSION_ON;
        PassCounters plainCounters;
        for (std::size_t at = 0; at < text.size(); at += INPUT_BLOCK_SIZE) {
            const std::size_t n = std::min(INPUT_BLOCK_SIZE, text.size() - at);
            const std::size_t length = plain.convert(reinterpret_cast<const std::uint8_t*>(text.data() + at), n,
                                                     out.data(), plainState, plainCounters);
            expected.append(reinterpret_cast<const char*>(out.data()), length);
        }
        expected.append(reinterpret_cast<const char*>(out.data()), plain.finish(out.data(), plainCounters));

        kt::MemoryFile input(text);
        kt::MemoryFile output;
        kt::ScriptedHost host;
        Report report(host, {});
        MarkerState state = CONVERSION_ON;
        PassCounters counters;
        runConversionPass(report, PassFiles{input, output, text.size()}, settings, false, state, counters,
                          PassBlocks{inputBlock, outputBlock});
        ASSERT_EQ(output.written, expected) << kernels::active().name << ", " << nameOf(pair[0], pair[1]);
        EXPECT_EQ(counters.changes, plainCounters.changes) << nameOf(pair[0], pair[1]);
        EXPECT_EQ(counters.replacements, plainCounters.replacements) << nameOf(pair[0], pair[1]);
    }
}

TEST(Kernels, TheChoiceFollowsKodarisKernel) {
    const auto kernels = kernels::available();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.front()->name, "scalar");
    const char* forced = std::getenv("KODARIS_KERNEL");
    bool runnable = false;
    for (const kernels::Kernel* kernel : kernels)
        runnable = runnable || (forced && std::string_view(forced) == kernel->name);
    EXPECT_STREQ(kernels::active().name, runnable ? forced : kernels.back()->name);
}

}  // namespace
}  // namespace kodaris
