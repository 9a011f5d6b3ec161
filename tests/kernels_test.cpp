// Every kernel the processor runs gives what the plain one gives: the same
// bytes, letters counted and marker state, for every byte value at every
// place of the vector pieces and at the end of a full block, for each kind of
// source. KODARIS_KERNEL is honoured by the choice made at start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/kernels/kernel.h"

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

struct Converted {
    std::string bytes;
    std::uint64_t changes;
    std::uint64_t replacements;
    MarkerState state;

    bool operator==(const Converted&) const = default;
};

Converted convertWith(const kernels::Kernel& kernel, const PassSettings& settings, const std::string& in,
                      MarkerState start) {
    static std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    BlockConverter converter(settings, kernel);
    PassCounters counters;
    Converted result{{}, 0, 0, start};
    const std::size_t length = converter.convert(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                                 out.data(), result.state, counters);
    result.bytes.assign(reinterpret_cast<const char*>(out.data()), length);
    const std::size_t rest = converter.finish(out.data(), counters);
    result.bytes.append(reinterpret_cast<const char*>(out.data()), rest);
    result.changes = counters.changes;
    result.replacements = counters.replacements;
    return result;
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
