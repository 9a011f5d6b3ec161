// The UTF-8 codec: the edge cases as one table, then the decoder against a
// plain reference built from the definition of UTF-8, exhaustively up to
// three bytes and on a wide sample of four, and the encoder on every value.
#include "converter/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace kodaris {
namespace {

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The encoding of a scalar value as UTF-8 defines it: the fewest bytes whose
// layout holds the value, six bits in each continuation byte 10xxxxxx.
std::string referenceEncode(char32_t value) {
    const int length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    static const std::uint8_t leadMarks[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    std::string form(length, '\0');
    for (int i = length - 1; i > 0; --i) {
        form[i] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    form[0] = static_cast<char>(leadMarks[length] | value);
    return form;
}

// A decoder that knows nothing but the list of well-formed sequences, the
// encodings of all scalar values, and every start of one. At the read
// position it takes the whole character found there; else the longest start
// of one: invalid, or truncated when it reaches the end of the bytes.
class ReferenceDecoder {
public:
    ReferenceDecoder() {
        for (int k = 1; k <= 3; ++k) {
            whole_[k].assign(std::size_t{1} << (8 * k), false);
            start_[k].assign(std::size_t{1} << (8 * k), false);
        }
        for (char32_t value = 0; value <= 0x10FFFF; ++value) {
            if (value >= 0xD800 && value <= 0xDFFF) continue;
            const std::string form = referenceEncode(value);
            const auto* bytes = bytesOf(form);
            for (std::size_t k = 1; k < form.size(); ++k) start_[k][key(bytes, k)] = true;
            if (form.size() == 4) {
                wholeFour_.push_back(key(bytes, 4));  // ascending, as UTF-8 keeps the order of values
            } else {
                whole_[form.size()][key(bytes, form.size())] = true;
            }
        }
    }

    Utf8Step decode(const std::uint8_t* p, std::size_t available) const {
        for (std::size_t k = 1; k <= std::min<std::size_t>(available, 4); ++k)
            if (isWhole(p, k)) return {valueOf(p, k), static_cast<std::uint8_t>(k), Utf8Status::VALID};
        std::size_t k = 0;
        while (k < std::min<std::size_t>(available, 3) && start_[k + 1][key(p, k + 1)]) ++k;
        if (k == 0) return {REPLACEMENT_CHARACTER, 1, Utf8Status::INVALID};
        return {REPLACEMENT_CHARACTER, static_cast<std::uint8_t>(k),
                k == available ? Utf8Status::TRUNCATED : Utf8Status::INVALID};
    }

private:
    static std::uint32_t key(const std::uint8_t* p, std::size_t k) {
        std::uint32_t key = 0;
        for (std::size_t i = 0; i < k; ++i) key = key << 8 | p[i];
        return key;
    }
    bool isWhole(const std::uint8_t* p, std::size_t k) const {
        if (k == 4) return std::binary_search(wholeFour_.begin(), wholeFour_.end(), key(p, 4));
        return whole_[k][key(p, k)];
    }
    // The value bits of a whole sequence: all but the lead's length marks
    // and each continuation byte's 10.
    static char32_t valueOf(const std::uint8_t* p, std::size_t k) {
        char32_t value = k == 1 ? p[0] : p[0] & (0xFF >> (k + 1));
        for (std::size_t i = 1; i < k; ++i) value = value << 6 | (p[i] & 0x3F);
        return value;
    }

    std::array<std::vector<bool>, 4> whole_;  // by length 1 to 3, indexed by the bytes
    std::array<std::vector<bool>, 4> start_;  // proper starts of a whole sequence, the same way
    std::vector<std::uint32_t> wholeFour_;
};

const ReferenceDecoder& reference() {
    static const ReferenceDecoder decoder;
    return decoder;
}

bool operator==(const Utf8Step& a, const Utf8Step& b) {
    return a.codePoint == b.codePoint && a.length == b.length && a.status == b.status;
}

std::string describe(const Utf8Step& step) {
    static const char* statuses[] = {"VALID", "INVALID", "TRUNCATED"};
    char text[48];
    std::snprintf(text, sizeof text, "%s U+%04X length %d", statuses[static_cast<int>(step.status)],
                  static_cast<unsigned>(step.codePoint), step.length);
    return text;
}

struct Row {
    const char* what;
    std::string_view bytes;  // all available
    Utf8Status status;
    int length;
    char32_t codePoint;  // for VALID
};

constexpr Utf8Status V = Utf8Status::VALID;
constexpr Utf8Status I = Utf8Status::INVALID;
constexpr Utf8Status T = Utf8Status::TRUNCATED;

// clang-format off
const Row ROWS[] = {
    // Each length at both ends of its range.
    {"U+0000",                     {"\0", 1},            V, 1, 0x0000},
    {"U+007F",                     "\x7F",               V, 1, 0x007F},
    {"U+0080",                     "\xC2\x80",           V, 2, 0x0080},
    {"U+07FF",                     "\xDF\xBF",           V, 2, 0x07FF},
    {"U+0800",                     "\xE0\xA0\x80",       V, 3, 0x0800},
    {"U+FFFF",                     "\xEF\xBF\xBF",       V, 3, 0xFFFF},
    {"U+10000",                    "\xF0\x90\x80\x80",   V, 4, 0x10000},
    {"U+10FFFF",                   "\xF4\x8F\xBF\xBF",   V, 4, 0x10FFFF},
    // Around the surrogates, and letters.
    {"U+D7FF",                     "\xED\x9F\xBF",       V, 3, 0xD7FF},
    {"U+E000",                     "\xEE\x80\x80",       V, 3, 0xE000},
    {"c with caron",               "\xC4\x8D",           V, 2, 0x010D},
    {"D with stroke",              "\xC4\x90",           V, 2, 0x0110},
    {"euro sign",                  "\xE2\x82\xAC",       V, 3, 0x20AC},
    {"only the first character",   "\xC5\xA1\xC5\xBE",   V, 2, 0x0161},
    // Overlong forms.
    {"C0 80, NUL in two",          "\xC0\x80",           I, 1, 0},
    {"C1 BF, U+007F in two",       "\xC1\xBF",           I, 1, 0},
    {"E0 80 80, NUL in three",     "\xE0\x80\x80",       I, 1, 0},
    {"E0 9F BF, U+07FF in three",  "\xE0\x9F\xBF",       I, 1, 0},
    {"F0 80 80 80, NUL in four",   "\xF0\x80\x80\x80",   I, 1, 0},
    {"F0 8F BF BF, U+FFFF in four", "\xF0\x8F\xBF\xBF",  I, 1, 0},
    // Surrogates and values above U+10FFFF.
    {"ED A0 80, U+D800",           "\xED\xA0\x80",       I, 1, 0},
    {"ED BF BF, U+DFFF",           "\xED\xBF\xBF",       I, 1, 0},
    {"F4 90 80 80, U+110000",      "\xF4\x90\x80\x80",   I, 1, 0},
    {"F5 lead",                    "\xF5\x80\x80\x80",   I, 1, 0},
    {"F8, a five-byte lead",       "\xF8\x88\x80\x80\x80", I, 1, 0},
    {"FF",                         "\xFF",               I, 1, 0},
    // Stray continuation bytes.
    {"stray 80",                   "\x80",               I, 1, 0},
    {"stray BF before a letter",   "\xBF" "a",           I, 1, 0},
    // Sequences broken off: the start that is there counts as one.
    {"C3 then A",                  "\xC3" "A",           I, 1, 0},
    {"E2 82 then A",               "\xE2\x82" "A",       I, 2, 0},
    {"F0 9F 98 then A",            "\xF0\x9F\x98" "A",   I, 3, 0},
    {"E2 then a new lead",         "\xE2\xC4\x8D",       I, 1, 0},
    {"E2 28 A1",                   "\xE2\x28\xA1",       I, 1, 0},
    // Cut off by the end of the bytes.
    {"C3 at the end",              "\xC3",               T, 1, 0},
    {"E2 82 at the end",           "\xE2\x82",           T, 2, 0},
    {"F0 9F 98 at the end",        "\xF0\x9F\x98",       T, 3, 0},
    {"E0 at the end",              "\xE0",               T, 1, 0},
    {"ED 9F at the end",           "\xED\x9F",           T, 2, 0},
    {"F4 8F at the end",           "\xF4\x8F",           T, 2, 0},
    {"E0 80 at the end",           "\xE0\x80",           I, 1, 0},
    {"ED A0 at the end",           "\xED\xA0",           I, 1, 0},
    {"F4 90 at the end",           "\xF4\x90",           I, 1, 0},
};
// clang-format on

TEST(Utf8Decoder, EdgeCases) {
    for (const Row& row : ROWS) {
        const Utf8Step want{row.status == V ? row.codePoint : REPLACEMENT_CHARACTER,
                            static_cast<std::uint8_t>(row.length), row.status};
        const Utf8Step got = decodeUtf8(bytesOf(row.bytes), row.bytes.size());
        EXPECT_EQ(describe(got), describe(want)) << row.what;
        EXPECT_EQ(describe(reference().decode(bytesOf(row.bytes), row.bytes.size())), describe(want))
            << "reference: " << row.what;
        if (row.status == V) {
            std::uint8_t out[MAX_UTF8_LENGTH];
            const int length = encodeUtf8(row.codePoint, out);
            EXPECT_EQ(kt::hexOf(out, length), kt::hexOf(bytesOf(row.bytes), row.length)) << "encoded: " << row.what;
        }
    }
}

// Every sequence of one, two and three bytes, with exactly those bytes
// available. The byte after them is a continuation byte, so a decoder that
// read past the end would answer differently.
TEST(Utf8Decoder, AgreesWithReferenceOnEverySequenceUpToThreeBytes) {
    std::array<std::uint8_t, 4> buffer{};
    for (std::size_t n = 1; n <= 3; ++n) {
        const std::uint32_t count = std::uint32_t{1} << (8 * n);
        for (std::uint32_t value = 0; value < count; ++value) {
            buffer.fill(0x80);
            for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - i)));
            const Utf8Step got = decodeUtf8(buffer.data(), n);
            const Utf8Step want = reference().decode(buffer.data(), n);
            if (!(got == want)) {
                ADD_FAILURE() << "[" << kt::hexOf(buffer.data(), n) << "]: " << describe(got) << ", reference "
                              << describe(want);
                return;
            }
        }
    }
}

// Four bytes: every lead from F0 up with every second byte and the boundary
// bytes after it, and random sequences of any bytes.
TEST(Utf8Decoder, AgreesWithReferenceOnFourByteSamples) {
    const std::uint8_t edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC4, 0xF4, 0xFF};
    std::vector<std::array<std::uint8_t, 4>> samples;
    for (int lead = 0xF0; lead <= 0xFF; ++lead)
        for (int second = 0; second < 256; ++second)
            for (std::uint8_t third : edges)
                for (std::uint8_t fourth : edges)
                    samples.push_back(
                        {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(second), third, fourth});
    std::mt19937 random(1991);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> highByte(0x80, 0xFF);
    for (int i = 0; i < 1 << 20; ++i) {
        // Half of them from bytes above 0x7F only, where the sequences are.
        auto pick = [&] { return static_cast<std::uint8_t>(i % 2 ? highByte(random) : anyByte(random)); };
        samples.push_back({pick(), pick(), pick(), pick()});
    }
    for (const auto& sample : samples) {
        const Utf8Step got = decodeUtf8(sample.data(), 4);
        const Utf8Step want = reference().decode(sample.data(), 4);
        if (!(got == want)) {
            ADD_FAILURE() << "[" << kt::hexOf(sample.data(), 4) << "]: " << describe(got) << ", reference "
                          << describe(want);
            return;
        }
    }
}

// Every scalar value is written as the definition has it and read back; what
// is no scalar value is written as U+FFFD.
TEST(Utf8Encoder, EveryValueRoundTrips) {
    std::uint8_t out[MAX_UTF8_LENGTH];
    for (char32_t value = 0; value <= MAX_CODE_POINT; ++value) {
        const bool scalar = value < 0xD800 || value > 0xDFFF;
        const std::string want = referenceEncode(scalar ? value : REPLACEMENT_CHARACTER);
        const int length = encodeUtf8(value, out);
        const Utf8Step back = decodeUtf8(out, static_cast<std::size_t>(length));
        if (std::string_view(reinterpret_cast<const char*>(out), length) != want || back.status != Utf8Status::VALID ||
            back.length != length || back.codePoint != (scalar ? value : REPLACEMENT_CHARACTER)) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(value) << ": [" << kt::hexOf(out, length) << "]";
            return;
        }
    }
    for (char32_t value : {char32_t{0x110000}, char32_t{0x7FFFFFFF}, char32_t{0xFFFFFFFF}}) {
        const int length = encodeUtf8(value, out);
        EXPECT_EQ(kt::hexOf(out, length), "EF BF BD") << std::hex << static_cast<unsigned>(value);
    }
}

// Decodes the text in pieces of the given lengths, as the conversion pass
// reads blocks: a sequence cut at a piece's end is carried into the next,
// and at the end of the text it becomes one U+FFFD.
std::u32string decodeInPieces(std::string_view text, const std::vector<std::size_t>& pieces) {
    std::u32string out;
    std::string carried;
    std::size_t at = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::string block = carried + std::string(text.substr(at, pieces[p]));
        at += pieces[p];
        carried.clear();
        const bool last = p + 1 == pieces.size();
        for (std::size_t i = 0; i < block.size();) {
            const Utf8Step step = decodeUtf8(bytesOf(block) + i, block.size() - i);
            if (step.status == Utf8Status::TRUNCATED && !last) {
                carried = block.substr(i);
                break;
            }
            out += step.codePoint;
            i += step.length;
        }
    }
    return out;
}

TEST(Utf8Decoder, BlocksGiveWhatTheWholeTextGives) {
    std::string text = "Ko\xC5\xA1ta \xE2\x82\xAC \xF0\x9F\x98\x80";
    for (const Row& row : ROWS) text += std::string(row.bytes) + "|";
    text += "\xF0\x9F\x98";  // cut off by the end of the text
    const std::u32string whole = decodeInPieces(text, {text.size()});
    EXPECT_EQ(whole.substr(0, 8), U"Ko\u0161ta \u20AC ");
    EXPECT_EQ(whole.back(), REPLACEMENT_CHARACTER);
    for (std::size_t cut = 1; cut < text.size(); ++cut)
        EXPECT_EQ(decodeInPieces(text, {cut, text.size() - cut}), whole) << "cut at " << cut;
    EXPECT_EQ(decodeInPieces(text, std::vector<std::size_t>(text.size(), 1)), whole) << "one byte at a time";
}

bool referenceIsValidPrefix(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = reference().decode(bytesOf(text) + i, text.size() - i);
        if (step.status == Utf8Status::INVALID) return false;
        i += step.length;
    }
    return true;
}

TEST(Utf8Validity, CutAtTheEndCountsAsValid) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII\r\n", true},
        {"\xC4\x8Dk\xC5\xA1k\xC4\x87", true},
        {"ab\xE2\x82", true},
        {"ab\xF0\x9F\x98", true},
        {"ab\xE2\x82x", false},
        {"ab\xE0\x80", false},
        {"\x80xyz", false},
        {"abc\xC0\x80", false},
        {"abc\xED\xA0\x80", false},
        {"Latin 2 \x9Fk", false},
        {"Win EE \xE8k", false},
        {"ends in Win EE \xE8", true},  // could be the start of a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8Prefix(bytesOf(c.bytes), c.bytes.size()), c.valid)
            << kt::hexOf(bytesOf(c.bytes), c.bytes.size());
}

// A byte above 0x7F at every position of a run of ASCII, across the
// eight-byte steps of the ASCII skip.
TEST(Utf8Validity, HighByteAtEveryPosition) {
    // Past the vector steps of 32 and 16 bytes, the word step and the tail.
    for (std::size_t at = 0; at < 70; ++at) {
        std::string text(70, 'x');
        text[at] = '\x80';
        EXPECT_EQ(asciiPrefixLength(bytesOf(text), text.size()), at);
        EXPECT_FALSE(isValidUtf8Prefix(bytesOf(text), text.size())) << "stray 80 at " << at;
        text[at] = '\xC4';
        EXPECT_EQ(isValidUtf8Prefix(bytesOf(text), text.size()), at == 69) << "C4 alone at " << at;
        text.insert(at + 1, 1, '\x8D');
        EXPECT_TRUE(isValidUtf8Prefix(bytesOf(text), text.size())) << "C4 8D at " << at;
    }
    const std::string ascii(70, 'x');
    EXPECT_EQ(asciiPrefixLength(bytesOf(ascii), ascii.size()), ascii.size());
}

TEST(Utf8Validity, AgreesWithReferenceOnRandomTexts) {
    const std::string_view pieces[] = {"a",    " ",    "\xC4\x8D", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                       "\x80", "\xC4", "\xE2\x82", "\xED",         "\xA0",
                                       "\xF4", "\x90", "\xC0",     "\xFF",         "aaaaaaaaaaaa"};
    std::mt19937 random(1250);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(1, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
        if (isValidUtf8Prefix(bytesOf(text), text.size()) != referenceIsValidPrefix(text)) {
            ADD_FAILURE() << "[" << kt::hexOf(bytesOf(text), text.size()) << "]";
            return;
        }
    }
}

// A whole file fed in blocks, cut anywhere: UTF-8 only when well-formed to its
// last byte, with a character beyond ASCII.
TEST(Utf8Validator, WholeFileInBlocksCutAnywhere) {
    const struct Row {
        const char* name;
        std::string text;
        bool utf8;
    } rows[] = {
        {"accented letters", "J\xC3\xB6rg caf\xC3\xA9", true},
        {"a byte-order mark alone", "\xEF\xBB\xBF", true},
        {"ASCII alone", "plain text", false},
        {"empty", "", false},
        {"no UTF-8 at the start",
         "\xFF"
         "caf\xC3\xA9",
         false},
        {"no UTF-8 in the middle", "caf\xC3\xA9 \x9F caf\xC3\xA9", false},
        {"cut off at the very end", "caf\xC3\xA9 \xE2\x82", false},
        {"four bytes", "a\xF0\x9F\x98\x80z", true},
        {"a surrogate", "a\xED\xA0\x80z", false},
    };
    for (const Row& row : rows) {
        for (std::size_t cut = 0; cut <= row.text.size(); ++cut) {
            Utf8Validator validator;
            validator.feed(bytesOf(row.text), cut);
            validator.feed(bytesOf(row.text) + cut, row.text.size() - cut);
            EXPECT_EQ(validator.wholeFileIsUtf8(), row.utf8) << row.name << ", cut at " << cut;
        }
    }
}

TEST(Utf8Validator, AgreesWithReferenceOnRandomTextsInRandomBlocks) {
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
                                       "\xF4",
                                       "\xC3\xA9",
                                       "\xFF",
                                       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    std::mt19937 random(852);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(1, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
        // Well-formed to the end: nothing is left open for a next byte.
        const bool whole = referenceIsValidPrefix(text + "a");
        const bool beyondAscii = std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
        Utf8Validator validator;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = std::min(text.size() - at, std::size_t(1) + random() % 40);
            validator.feed(bytesOf(text) + at, length);
            at += length;
        }
        if (validator.wholeFileIsUtf8() != (whole && beyondAscii)) {
            ADD_FAILURE() << "[" << kt::hexOf(bytesOf(text), text.size()) << "]";
            return;
        }
    }
}

}  // namespace
}  // namespace kodaris
