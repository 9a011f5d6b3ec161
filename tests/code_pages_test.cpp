// The code page tables: rows checked by hand, the ten letters where the
// built-in standards put them, every byte through UTF-8 and back, the reverse
// lookup against a plain search of the data, and the data itself against the
// system's iconv and the script that generated it.
#include "converter/code_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/fallbacks.h"
#include "converter/standards.h"
#include "tests/support/test_support.h"

namespace kodaris {
namespace {

std::string hexOf(const Utf8Form& form) {
    return kt::hexOf(form.bytes.data(), form.length);
}

struct Page {
    CodePage page;
    const char* name;  // as iconv knows it
    std::vector<std::uint8_t> undefined;
};

const Page PAGES[] = {
    {CodePage::CP437, "IBM437", {}},
    {CodePage::CP852, "CP852", {}},
    {CodePage::CP1250, "CP1250", {0x81, 0x83, 0x88, 0x90, 0x98}},
    {CodePage::ISO_8859_2, "ISO-8859-2", {}},
};

struct Row {
    CodePage page;
    std::uint8_t byte;
    char32_t codePoint;
    const char* utf8;
};

// clang-format off
const Row ROWS[] = {
    {CodePage::CP437,      0x81, 0x00FC, "C3 BC"},     // u with diaeresis, the D-standard's c with caron
    {CodePage::CP437,      0xC4, 0x2500, "E2 94 80"},  // box drawing, light horizontal
    {CodePage::CP437,      0xCD, 0x2550, "E2 95 90"},  // box drawing, double horizontal
    {CodePage::CP437,      0xE1, 0x00DF, "C3 9F"},     // sharp s, not beta
    {CodePage::CP437,      0xFF, 0x00A0, "C2 A0"},
    {CodePage::CP852,      0x9F, 0x010D, "C4 8D"},     // c with caron
    {CodePage::CP852,      0xE7, 0x0161, "C5 A1"},     // s with caron
    {CodePage::CP852,      0xD0, 0x0111, "C4 91"},     // d with stroke
    {CodePage::CP852,      0xD1, 0x0110, "C4 90"},     // D with stroke
    {CodePage::CP852,      0xC4, 0x2500, "E2 94 80"},
    {CodePage::CP1250,     0x9A, 0x0161, "C5 A1"},
    {CodePage::CP1250,     0x8A, 0x0160, "C5 A0"},
    {CodePage::CP1250,     0x9E, 0x017E, "C5 BE"},
    {CodePage::CP1250,     0x8E, 0x017D, "C5 BD"},
    {CodePage::CP1250,     0x80, 0x20AC, "E2 82 AC"},  // euro sign
    {CodePage::ISO_8859_2, 0xB9, 0x0161, "C5 A1"},
    {CodePage::ISO_8859_2, 0xBE, 0x017E, "C5 BE"},
    {CodePage::ISO_8859_2, 0xA9, 0x0160, "C5 A0"},
    {CodePage::ISO_8859_2, 0xAE, 0x017D, "C5 BD"},
    {CodePage::ISO_8859_2, 0x80, 0x0080, "C2 80"},     // a C1 control, not undefined
};
// clang-format on

TEST(CodePages, HandCheckedRows) {
    for (const Row& row : ROWS) {
        const std::string where =
            PAGES[static_cast<int>(row.page)].name + std::string(" byte ") + kt::hexOf(&row.byte, 1);
        EXPECT_EQ(codePointOf(row.page, row.byte), row.codePoint) << where;
        const Utf8Form& form = utf8Table(row.page)[row.byte];
        EXPECT_EQ(hexOf(form), row.utf8) << where;
        EXPECT_FALSE(form.replaced) << where;
        EXPECT_EQ(byteFor(row.page, row.codePoint), row.byte) << where;
    }
}

// č š ć ž đ Č Š Ć Ž Đ, in the order of the letter tables.
constexpr char32_t LETTERS[10] = {0x010D, 0x0161, 0x0107, 0x017E, 0x0111, 0x010C, 0x0160, 0x0106, 0x017D, 0x0110};

TEST(CodePages, TheTenLettersAreWhereTheBuiltInTablesPutThem) {
    const std::pair<CodePage, const LetterTable&> pages[] = {
        {CodePage::CP852, LATIN2_TABLE},
        {CodePage::CP1250, WIN_EE_TABLE},
        {CodePage::ISO_8859_2, ISO_8859_2_TABLE},
    };
    for (const auto& [page, table] : pages) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(codePointOf(page, table[i]), LETTERS[i]) << PAGES[static_cast<int>(page)].name << " letter " << i;
            EXPECT_EQ(byteFor(page, LETTERS[i]), table[i]) << PAGES[static_cast<int>(page)].name << " letter " << i;
        }
    }
    // The D-standard borrows bytes of other letters: code page 437 itself has none of the ten.
    for (char32_t letter : LETTERS) EXPECT_EQ(byteFor(CodePage::CP437, letter), std::nullopt) << int(letter);
}

TEST(CodePages, EveryByteRoundTripsThroughUtf8) {
    for (const Page& p : PAGES) {
        std::vector<std::uint8_t> undefined;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const Utf8Form& form = utf8Table(p.page)[byte];
            const std::string where = p.name + std::string(" byte ") + kt::hexOf(&byte, 1);
            ASSERT_GE(form.length, 1) << where;
            ASSERT_LE(form.length, 3) << where;
            for (int i = form.length; i < 3; ++i) EXPECT_EQ(form.bytes[i], 0) << where;
            const Utf8Step step = decodeUtf8(form.bytes.data(), form.length);
            EXPECT_EQ(step.status, Utf8Status::VALID) << where;
            EXPECT_EQ(step.length, form.length) << where;
            if (form.replaced) {
                undefined.push_back(byte);
                EXPECT_EQ(codePointOf(p.page, byte), NO_CODE_POINT) << where;
                EXPECT_EQ(step.codePoint, REPLACEMENT_CHARACTER) << where;
                continue;
            }
            EXPECT_EQ(step.codePoint, codePointOf(p.page, byte)) << where;
            EXPECT_EQ(byteFor(p.page, step.codePoint), byte) << where;
            if (byte < 0x80) {
                EXPECT_EQ(hexOf(form), kt::hexOf(&byte, 1)) << where;
            }
        }
        EXPECT_EQ(undefined, p.undefined) << p.name;
    }
}

// Every code point of the Basic Multilingual Plane, and some beyond it,
// against a search through the code page's 128 entries.
TEST(CodePages, ReverseLookupAgreesWithASearchOfTheData) {
    for (const Page& p : PAGES) {
        const HighHalf& high = highHalf(p.page);
        for (char32_t codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
            std::optional<std::uint8_t> want;
            if (codePoint < 0x80) want = static_cast<std::uint8_t>(codePoint);
            for (std::size_t i = 0; i < high.size() && codePoint != NO_CODE_POINT; ++i)
                if (high[i] == codePoint) want = static_cast<std::uint8_t>(0x80 + i);
            if (byteFor(p.page, codePoint) != want) {
                ADD_FAILURE() << p.name << " U+" << std::hex << static_cast<unsigned>(codePoint);
                return;
            }
        }
        for (unsigned codePoint : {0x10000u, 0x1010Du, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu})
            EXPECT_EQ(byteFor(p.page, codePoint), std::nullopt) << p.name << " " << std::hex << codePoint;
    }
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == rest.npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// iconv reads each defined byte, one to a line, and its UTF-8 must be the
// table's; each byte the table leaves undefined iconv must refuse.
TEST(CodePages, AgreeWithTheSystemsIconv) {
    const std::string iconv = findProgram("iconv");
    if (iconv.empty()) GTEST_SKIP() << "no iconv on PATH";
    const kt::TempDir dir;
    for (const Page& p : PAGES) {
        std::string input;
        std::vector<std::uint8_t> bytes;
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (utf8Table(p.page)[b].replaced) continue;
            bytes.push_back(static_cast<std::uint8_t>(b));
            input += static_cast<char>(b);
            input += '\n';
        }
        dir.write("in", input);
        const kt::RunResult run =
            kt::runProgram(iconv, {"-f", p.name, "-t", "UTF-8", "-o", dir.file("out"), dir.file("in")});
        ASSERT_EQ(run.exitCode, 0) << p.name << ": " << run.output;
        const std::string out = dir.read("out");
        std::size_t at = 0;
        for (std::uint8_t byte : bytes) {
            const std::size_t end = out.find('\n', at);
            ASSERT_NE(end, out.npos) << p.name << ": iconv wrote less than a line for byte " << kt::hexOf(&byte, 1);
            EXPECT_EQ(kt::hexOf(out.substr(at, end - at)), hexOf(utf8Table(p.page)[byte]))
                << p.name << " byte " << kt::hexOf(&byte, 1);
            at = end + 1;
        }
        EXPECT_EQ(at, out.size()) << p.name;
        for (std::uint8_t byte : p.undefined) {
            dir.write("in", std::string(1, static_cast<char>(byte)));
            const kt::RunResult refused =
                kt::runProgram(iconv, {"-f", p.name, "-t", "UTF-8", "-o", dir.file("out"), dir.file("in")});
            EXPECT_NE(refused.exitCode, 0) << p.name << " byte " << kt::hexOf(&byte, 1);
        }
    }
}

// The committed header is what the script makes of the system's maps today.
TEST(CodePages, HeaderIsWhatTheScriptGenerates) {
    if (!std::filesystem::exists("/usr/share/i18n/charmaps/IBM437.gz")) GTEST_SKIP() << "no character maps";
    const std::string source = KODARIS_SOURCE_DIR;
    const kt::RunResult run = kt::runProgram("/bin/sh", {source + "/converter/make_code_pages.sh"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output == kt::readFile(source + "/converter/code_pages.h"))
        << "converter/code_pages.h differs from what converter/make_code_pages.sh prints";
}

// The fallbacks: the rows a reader of plain text expects, checked by hand,
// the table's form, and the header against its script.
TEST(Fallbacks, HandCheckedRows) {
    const struct Row {
        char32_t point;
        std::string_view text;
    } rows[] = {
        {0x201E, "\""},  {0x201C, "\""},  {0x201D, "\""},   {0x00AB, "\""},  {0x00BB, "\""},  {0x2018, "'"},
        {0x2019, "'"},   {0x201A, "'"},   {0x2013, "-"},    {0x2014, "-"},   {0x2012, "-"},   {0x2212, "-"},
        {0x2026, "..."}, {0x00A0, " "},   {0x2002, " "},    {0x2009, " "},   {0x202F, " "},   {0x3000, " "},
        {0x2022, "*"},   {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x00A9, "(C)"}, {0x00F6, "o"},   {0x00E9, "e"},
        {0x00D6, "O"},   {0x00C6, "AE"},  {0x00DF, "ss"},   {0x0151, "o"},   {0x00BD, "1/2"}, {0x0301, ""},
        {0x010D, "c"},   {0xFB01, "fi"},
    };
    for (const Row& row : rows) {
        const Fallback* fallback = fallbackFor(row.point);
        ASSERT_NE(fallback, nullptr) << std::hex << std::uint32_t(row.point);
        EXPECT_EQ(fallback->text, row.text) << std::hex << std::uint32_t(row.point);
    }
    for (char32_t none : {char32_t(0x41), char32_t(0x2603), char32_t(0x1F600), char32_t(0x4E00), char32_t(0x10FFFF)})
        EXPECT_EQ(fallbackFor(none), nullptr) << std::hex << std::uint32_t(none);
}

TEST(Fallbacks, SortedPlainAndShort) {
    for (std::size_t i = 0; i < FALLBACKS.size(); ++i) {
        const Fallback& row = FALLBACKS[i];
        EXPECT_GE(row.codePoint, 0x80u) << i;
        if (i > 0) {
            EXPECT_LT(FALLBACKS[i - 1].codePoint, row.codePoint) << i;
        }
        EXPECT_LE(row.text.size(), MAX_FALLBACK_LENGTH) << i;
        for (char c : row.text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << std::uint32_t(row.codePoint);
    }
}

TEST(Fallbacks, HeaderIsWhatTheScriptGenerates) {
    if (!std::filesystem::exists("/usr/share/i18n/locales/translit_combining")) GTEST_SKIP() << "no locale sources";
    const std::string source = KODARIS_SOURCE_DIR;
    const kt::RunResult run = kt::runProgram("/bin/sh", {source + "/converter/make_fallbacks.sh"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output == kt::readFile(source + "/converter/fallbacks.h"))
        << "converter/fallbacks.h differs from what converter/make_fallbacks.sh prints";
}

}  // namespace
}  // namespace kodaris
