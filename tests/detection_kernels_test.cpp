// Every detection kernel the processor runs: the UTF-8 validity check stops
// where the definition of UTF-8 says the whole sequences end, and says
// whether they hold one beyond ASCII (every byte value at every place of two
// vector pieces, every pair of bytes across a piece's edge, random texts; the
// validator gives the same verdict with each, cut into blocks anywhere); the
// scan for the bytes the rules look at finds the first of them, wherever
// it stands.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "converter/kernels/kernel.h"
#include "converter/utf8.h"
#include "tests/support/test_support.h"

namespace kodaris {
namespace {

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

struct Verdict {
    std::size_t whole;
    bool multibyte;
    bool operator==(const Verdict&) const = default;
};

// Straight from the definition: each sequence in turn, until one is not a
// whole well-formed one.
Verdict reference(std::string_view text) {
    Verdict verdict{0, false};
    while (verdict.whole < text.size()) {
        const std::uint8_t lead = static_cast<std::uint8_t>(text[verdict.whole]);
        const int length = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        if (length == 0 || verdict.whole + length > text.size()) break;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        bool ok = true;
        for (int i = 1; i < length; ++i) {
            const std::uint8_t next = static_cast<std::uint8_t>(text[verdict.whole + i]);
            ok = ok && (next & 0xC0) == 0x80;
            value = value << 6 | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && value >= least[length] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (!ok) break;
        verdict.multibyte = verdict.multibyte || length > 1;
        verdict.whole += length;
    }
    return verdict;
}

std::vector<const kernels::DetectionKernel*> checks() {
    std::vector<const kernels::DetectionKernel*> all;
    for (const kernels::Kernel* kernel : kernels::available()) all.push_back(&kernels::detectionKernelFor(*kernel));
    return all;
}

Verdict checked(const kernels::DetectionKernel& check, std::string_view text) {
    // The text alone in its own allocation, so a read past its end shows.
    const std::vector<std::uint8_t> copy(text.begin(), text.end());
    bool multibyte = false;
    const std::size_t whole = check.wellFormed(copy.data(), copy.size(), multibyte);
    return {whole, multibyte};
}

// Two pieces of 32 bytes and some: ASCII, characters of two, three and four
// bytes, and a mix of them.
const std::string_view BASES[] = {
    "Plain ASCII text that runs on past the second piece of 32 bytes.",
    "\xC4\x8D\xC5\xA1\xC4\x87\xC5\xBE\xC4\x91\xC4\x8C\xC5\xA0\xC4\x86\xC5\xBD\xC4\x90\xC3\xA9\xC3\xB6\xC3\xBC\xC3"
    "\xA4\xC3\x9F\xC2\xA0\xC4\x8D\xC5\xA1\xC4\x87\xC5\xBE\xC4\x91\xC4\x8C\xC5\xA0\xC4\x86\xC5\xBD\xC4\x90\xC3\xA9",
    "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xEF\xBB\xBF\xE2\x94\x80\xED\x9F\xBF\xEE\x80\x80\xE2\x82\xAC\xE2\x80\x9E"
    "\xE2\x80\x9C\xEF\xBB\xBF\xE2\x94\x80\xED\x9F\xBF\xEE\x80\x80\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xEF\xBB\xBF",
    "a\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80 b\xF4\x8F\xBF\xBF\xC3\xA9xyz\xF0\x90\x80\x80\xE0\xA0\x80\xC2\x80q"
    "a\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80 b\xF4\x8F\xBF\xBF\xC3\xA9xyz\xF0\x90\x80\x80\xE0\xA0\x80\xC2\x80q",
};

TEST(DetectionKernel, EveryByteValueAtEveryPlaceOfTwoPieces) {
    for (const kernels::DetectionKernel* check : checks()) {
        SCOPED_TRACE(check->name);
        for (std::string_view base : BASES) {
            for (std::size_t at = 0; at < 70 && at < base.size(); ++at) {
                for (int value = 0; value < 256; ++value) {
                    std::string text(base);
                    text[at] = static_cast<char>(value);
                    ASSERT_EQ(checked(*check, text), reference(text))
                        << "byte " << value << " at " << at << " of [" << kt::hexOf(bytesOf(text), text.size()) << "]";
                }
            }
        }
    }
}

// A first byte and the next, then the continuation bytes it asks for, at and around the
// edge of a piece and at the very end: every range of a second byte, every
// first byte.
TEST(DetectionKernel, EveryPairOfBytesAcrossAPieceEdge) {
    const std::string ascii(100, 'a');
    for (const kernels::DetectionKernel* check : checks()) {
        SCOPED_TRACE(check->name);
        for (std::size_t at : {0u, 29u, 30u, 31u, 32u, 62u, 63u, 64u}) {
            for (int first = 0x80; first < 256; ++first) {
                for (int second = 0; second < 256; ++second) {
                    std::string text = ascii.substr(0, at);
                    text += static_cast<char>(first);
                    text += static_cast<char>(second);
                    // The continuation bytes a first byte of three or four asks for
                    // after the second, so nothing but the pair can be wrong.
                    const std::size_t more = first >= 0xF0 ? 2 : first >= 0xE0 ? 1 : 0;
                    const std::string longer = text + std::string(more, '\x80') + ascii.substr(0, 40);
                    ASSERT_EQ(checked(*check, longer), reference(longer))
                        << std::hex << first << " " << second << " at " << std::dec << at;
                    ASSERT_EQ(checked(*check, text), reference(text))
                        << std::hex << first << " " << second << " at the end, " << std::dec << at;
                }
            }
        }
    }
}

TEST(DetectionKernel, RandomTextsOfWholeAndBrokenSequences) {
    const std::string_view pieces[] = {"a",
                                       " ",
                                       "\xC4\x8D",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       "\x80",
                                       "\xC4",
                                       "\xE2\x82",
                                       "\xED",
                                       "\xA0",
                                       "\xF4\x90",
                                       "\xC3\xA9",
                                       "\xFF",
                                       "\xC0\xAF",
                                       "\xE0\x9F",
                                       "\xF0\x8F",
                                       "\xED\xBF\xBF",
                                       "\xBF",
                                       "\xF5",
                                       std::string_view("\0", 1),
                                       "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    std::mt19937 random(1250);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Mostly whole sequences, so the checks run far before they stop.
    std::uniform_int_distribution<int> broken(0, 30);
    std::uniform_int_distribution<int> count(1, 120);
    const auto allChecks = checks();
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n) {
            std::string_view piece = pieces[pick(random)];
            while (broken(random) != 0 && (piece.size() < 2 || piece == "\xF4\x90" || piece == "\xC0\xAF" ||
                                           piece == "\xE0\x9F" || piece == "\xF0\x8F" || piece == "\xED\xBF\xBF"))
                piece = pieces[pick(random)];
            text += piece;
        }
        const Verdict expected = reference(text);
        for (const kernels::DetectionKernel* check : allChecks)
            ASSERT_EQ(checked(*check, text), expected)
                << check->name << " [" << kt::hexOf(bytesOf(text), text.size()) << "]";
    }
}

// Detection's question, a file fed in two blocks cut anywhere, with each check.
TEST(DetectionKernel, ValidatorGivesTheSameVerdictWithEveryCheck) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += std::string(BASES[3]) + std::string(40, 'x') + std::string(BASES[2]);
    for (const kernels::DetectionKernel* check : checks()) {
        SCOPED_TRACE(check->name);
        for (std::size_t wrongAt : {std::string::npos, std::size_t{0}, std::size_t{33}, text.size() - 1}) {
            std::string file = text;
            if (wrongAt != std::string::npos) file[wrongAt] = '\xFE';
            for (std::size_t cut = 0; cut <= file.size(); ++cut) {
                Utf8Validator validator(*check);
                validator.feed(bytesOf(file), cut);
                validator.feed(bytesOf(file) + cut, file.size() - cut);
                ASSERT_EQ(validator.wholeFileIsUtf8(), wrongAt == std::string::npos) << "cut at " << cut;
            }
        }
    }
}

// NUL, CROSCII's ten characters and every byte from 0x80 up; nothing else.
bool stirs(int byte) {
    return byte == 0 || byte >= 0x80 ||
           std::string_view("@[\\]^`{|}~").find(static_cast<char>(byte)) != std::string_view::npos;
}

TEST(DetectionKernel, FindsTheFirstByteTheRulesLookAtWhereverItStands) {
    // Prose of every other ASCII byte, past four registers of 64 twice.
    std::string base;
    for (int i = 0; base.size() < 600; ++i)
        if (!stirs(i % 128)) base += static_cast<char>(i % 128);
    for (const kernels::DetectionKernel* kernel : checks()) {
        SCOPED_TRACE(kernel->name);
        ASSERT_EQ(kernel->firstStirring(bytesOf(base), base.size()), base.size());
        for (std::size_t at = 0; at < 580; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::string text = base;
                text[at] = static_cast<char>(value);
                // A second one later must not hide the first.
                text[at + 20] = '~';
                const std::vector<std::uint8_t> copy(text.begin(), text.end());
                ASSERT_EQ(kernel->firstStirring(copy.data(), copy.size()), stirs(value) ? at : at + 20)
                    << "byte " << value << " at " << at;
                // And cut short right after it.
                ASSERT_EQ(kernel->firstStirring(copy.data(), at + 1), stirs(value) ? at : at + 1)
                    << "byte " << value << " last, at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace kodaris
