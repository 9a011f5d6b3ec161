// The host-neutral DOS name rules, as each host back-end resolves names by them.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace host::dos;

TEST(DosNamesTest, DirectoryPartEndsAtTheLastSeparatorOrColon) {
    struct Row {
        std::string_view name, directory, last;
    } rows[] = {
        {"NAME.TXT", "", "NAME.TXT"},
        {"C:NAME.TXT", "C:", "NAME.TXT"},
        {"C:\\TXT\\NAME.TXT", "C:\\TXT\\", "NAME.TXT"},
        {"sub/dir/name", "sub/dir/", "name"},
        {"a\\b/c:d", "a\\b/c:", "d"},
        {"dir\\", "dir\\", ""},
    };
    // The two parts split the name without loss: a\b/c:d gives a\b/c: and d, because the last of
    // backslash, slash and colon decides, whichever it is.
    for (const Row& row : rows) {
        EXPECT_EQ(directoryPart(row.name), row.directory) << row.name;
        EXPECT_EQ(lastPart(row.name), row.last) << row.name;
    }
}

TEST(DosNamesTest, DrivesTrailingDotsAndCase) {
    // Drives count from A as 0, and a letter names a drive just when a colon follows it.
    EXPECT_EQ(driveOf("c:\\x"), std::optional<int>(2));
    EXPECT_EQ(driveOf("Z:"), std::optional<int>(25));
    EXPECT_EQ(driveOf("1:\\x"), std::nullopt);
    EXPECT_EQ(driveOf("c"), std::nullopt);

    // One final dot is dropped, but names made of dots alone stay whole, since . and .. stand for
    // directories.
    EXPECT_EQ(withoutTrailingDot("README."), "README");
    EXPECT_EQ(withoutTrailingDot("README"), "README");
    EXPECT_EQ(withoutTrailingDot("."), ".");
    EXPECT_EQ(withoutTrailingDot(".."), "..");
    EXPECT_EQ(withoutTrailingDot("..."), "...");

    // The bracket comes directly after Z in ASCII, so it would show a letter range that is one too
    // long.
    std::string text = "Abc\xC8z[";
    upperAsciiInPlace(text);
    EXPECT_EQ(text, "ABC\xC8Z[");  // only a to z have a case
    lowerAsciiInPlace(text);
    EXPECT_EQ(text, "abc\xC8z[");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Case.TXT", "cASE.txt"));
    // These are the UTF-8 forms of one letter in its two cases; they stay different because just
    // ASCII letters are folded.
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xC4\x8C", "\xC4\x8D"));
}

// README.* takes README but not READMEX: the final .* may match nothing, yet it does not act as a
// bare *.
TEST(DosNamesTest, WildcardsMatchAsOnDos) {
    struct Row {
        std::string_view pattern, name;
        bool matches;
    } rows[] = {
        {"*.*", "README", true},  // a final ".*" also takes a name without a dot
        {"*.*", "a.b.c", true},       {"*.TXT", "pismo.txt", true},   {"*.txt", "pismo.txt.bak", false},
        {"?.c", "a.c", true},         {"?.c", "ab.c", false},         {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},     {"*", ".hidden", true},         {"KODARIS.$$$", "kodaris.$$$", true},
        {"README.*", "README", true}, {"README.*", "READMEX", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.matches) << row.pattern << " " << row.name;
    }
    EXPECT_TRUE(hasWildcard("a*"));
    EXPECT_TRUE(hasWildcard("a?"));
    EXPECT_FALSE(hasWildcard("a.txt"));
}

}  // namespace
