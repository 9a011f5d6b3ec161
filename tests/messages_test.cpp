// The message tables: every key has a text in every language, and the texts
// of one key take the same values in the same order; the language is the
// locale's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "converter/messages_english.h"
#include "installer/messages_english.h"
#include "platform/host.h"

namespace {

// The %s and %d of a text, in order.
std::string placeholders(std::string_view text) {
    // One letter for each placeholder, so "%s: %d%%" gives "sd".
    std::string found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == 's' || text[i + 1] == 'd') found += text[i + 1];
        // Steps over the character after the %, so that in "%%s" the second % does not start a
        // placeholder.
        ++i;
    }
    return found;
}

// Works on any two tables that are indexed by key and hold string views or strings.
template <typename Table>
void expectComplete(const Table& croatian, const Table& english) {
    // Must stop the check here, because the loop uses the size of one table to index both.
    ASSERT_EQ(croatian.size(), english.size());
    for (std::size_t key = 0; key < croatian.size(); ++key) {
        SCOPED_TRACE(testing::Message() << "key " << key << ": " << croatian[key]);
        EXPECT_FALSE(croatian[key].empty());
        EXPECT_FALSE(english[key].empty());
        // The letters are compared in order, not just counted: a translation that swaps %s and %d
        // would receive its values in the wrong places.
        EXPECT_EQ(placeholders(croatian[key]), placeholders(english[key]));
        // A text written as it stands ends as its counterpart does.
        EXPECT_EQ(croatian[key].ends_with('\n'), english[key].ends_with('\n'));
        EXPECT_EQ(croatian[key].starts_with('\n'), english[key].starts_with('\n'));
    }
}

TEST(Messages, EveryConverterTextHasBothLanguages) {
    expectComplete(kodaris::msg::CROATIAN, kodaris::msg::ENGLISH);
    // The limit counts bytes, which equals columns for plain ASCII text.
    for (std::string_view line : kodaris::msg::ENGLISH_HELP_LINES) EXPECT_LE(line.size(), 79u) << line;
}

TEST(Messages, EveryInstallerTextHasBothLanguages) {
    expectComplete(ugradik::msg::CROATIAN, ugradik::msg::ENGLISH);
    // The item lists are compared by length only; their wording is not checked here.
    EXPECT_EQ(std::size(ugradik::msg::MENU_ITEMS), std::size(ugradik::msg::ENGLISH_MENU_ITEMS));
    EXPECT_EQ(std::size(ugradik::msg::STANDARD_ITEMS), std::size(ugradik::msg::ENGLISH_STANDARD_ITEMS));
}

// Each row gives the three locale settings from the strongest to the weakest, with null for one
// that is unset.
TEST(Messages, TheLocaleChoosesTheLanguage) {
    using host::Language;
    struct Row {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    // The first setting that is neither null nor empty decides alone. In {"", "en_GB.UTF-8",
    // "hr_HR"} the empty first value is passed over and the second gives English, while "C" or
    // "POSIX" in front gives Croatian even if a later setting is English.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, Language::CROATIAN},   {nullptr, nullptr, "en_US.UTF-8", Language::ENGLISH},
        {nullptr, nullptr, "en", Language::ENGLISH},       {nullptr, nullptr, "hr_HR.UTF-8", Language::CROATIAN},
        {"C", nullptr, "en_US.UTF-8", Language::CROATIAN}, {"POSIX", "en_GB", "en_US", Language::CROATIAN},
        {"", "en_GB.UTF-8", "hr_HR", Language::ENGLISH},   {"", "", "en_US", Language::ENGLISH},
        {"en_US.UTF-8", "hr_HR", "C", Language::ENGLISH},  {nullptr, "C.UTF-8", "en_US", Language::CROATIAN},
    };
    for (const Row& row : rows) {
        // A dash marks a null setting in the trace, which tells it apart from an empty one.
        SCOPED_TRACE(testing::Message() << (row.lcAll ? row.lcAll : "-") << " "
                                        << (row.lcMessages ? row.lcMessages : "-") << " "
                                        << (row.lang ? row.lang : "-"));
        EXPECT_EQ(host::languageOfLocale(row.lcAll, row.lcMessages, row.lang), row.expected);
    }
}

}  // namespace
