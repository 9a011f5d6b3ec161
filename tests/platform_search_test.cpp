// The directory search: wildcards, attributes, the attribute mask and order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/host.h"
#include "tests/support/test_support.h"

namespace {

using host::ATTR_DIRECTORY;
using host::ATTR_HIDDEN;
using host::ATTR_READ_ONLY;
using host::ATTR_SYSTEM;

// "name:attributes name:attributes ..." (attributes in hex).
std::string listing(const std::vector<host::DirEntry>& entries) {
    // One line of text lets a whole search be compared at once, order included. A hidden directory
    // shows 12, which is 2 for hidden and 10 for directory.
    std::string text;
    for (const auto& entry : entries) {
        char attributes[8];
        snprintf(attributes, sizeof attributes, "%x", entry.attributes);
        if (!text.empty()) text += ' ';
        text += entry.name + ":" + attributes;
    }
    return text;
}

TEST(DirectorySearchTest, PatternsAndMasks) {
    kt::TempDir root;
    mkdir(root.file("d").c_str(), 0777);
    // Created in mixed order, so the order expected below has to come from the search: by byte
    // value, with capitals before small letters.
    for (const char* name : {"ALPHA.TXT", "beta.txt", "Gamma.Doc", "noext", "a.b.c", "README", ".hidden", "ro.txt"}) {
        root.write(std::string("d/") + name, name);
    }
    chmod(root.file("d/ro.txt").c_str(), 0444);
    mkdir(root.file("d/Sub").c_str(), 0777);
    mkdir(root.file("d/.git").c_str(), 0777);
    root.write("d/Sub/in.txt", "in");
    // Makes D the current drive at its root, so the patterns without a drive letter search the
    // same directory.
    kt::ScopedWorkingDirectory cwd(root.file("d"));
    auto h = host::makeSystemHost("C=/;D=" + root.file("d"));

    const std::uint8_t ALL = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    // The mask adds kinds of entries and does not filter: with the directory bit the files still
    // come, joined by Sub. Read-only needs no bit, as ro.txt comes with mask 0. A question mark
    // takes exactly one character, so five of them before .* leave out beta.txt, which has four
    // letters before its dot. An expected empty text covers both a search without a match and a
    // directory that cannot be searched.
    struct Row {
        const char* pattern;
        std::uint8_t mask;
        const char* expected;
    } rows[] = {
        {"D:\\*.*", 0, "ALPHA.TXT:0 Gamma.Doc:0 README:0 a.b.c:0 beta.txt:0 noext:0 ro.txt:1"},
        {"D:\\*", 0, "ALPHA.TXT:0 Gamma.Doc:0 README:0 a.b.c:0 beta.txt:0 noext:0 ro.txt:1"},
        {"D:\\*.*", ATTR_DIRECTORY, "ALPHA.TXT:0 Gamma.Doc:0 README:0 Sub:10 a.b.c:0 beta.txt:0 noext:0 ro.txt:1"},
        {"D:\\*.*", ATTR_HIDDEN, ".hidden:2 ALPHA.TXT:0 Gamma.Doc:0 README:0 a.b.c:0 beta.txt:0 noext:0 ro.txt:1"},
        {"D:\\.*", ALL, ".git:12 .hidden:2"},  // no "." and ".." in a drive's root
        {"D:\\.*", ATTR_HIDDEN, ".hidden:2"},  // a hidden directory needs both bits
        {"D:\\.*", ATTR_DIRECTORY, ""},
        {"D:\\*.txt", 0, "ALPHA.TXT:0 beta.txt:0 ro.txt:1"},
        {"d:/*.TXT", 0, "ALPHA.TXT:0 beta.txt:0 ro.txt:1"},
        {"D:\\b?ta.*", 0, "beta.txt:0"},
        {"D:\\?????.*", 0, "ALPHA.TXT:0 Gamma.Doc:0 noext:0"},  // ".*" also takes a name without a dot
        {"D:\\????", 0, ""},
        {"D:\\*.?", 0, "a.b.c:0"},
        {"D:\\a*", 0, "ALPHA.TXT:0 a.b.c:0"},
        {"D:\\*e*", 0, "README:0 beta.txt:0 noext:0"},
        {"D:\\readme", 0, "README:0"},  // no wildcard: the name as a name
        {"D:\\README.", 0, "README:0"},
        {"D:\\sub", 0, ""},
        {"D:\\SUB", ATTR_DIRECTORY, "Sub:10"},
        {"D:\\Sub\\*.*", 0, "in.txt:0"},
        {"D:\\sub\\*.*", ATTR_DIRECTORY, ".:10 ..:10 in.txt:0"},
        {"sub\\*.*", ALL, ".:10 ..:10 in.txt:0"},
        {"*.txt", 0, "ALPHA.TXT:0 beta.txt:0 ro.txt:1"},
        {"\\*.doc", 0, "Gamma.Doc:0"},
        {"D:*.doc", 0, "Gamma.Doc:0"},
        {"D:\\Sub\\", ALL, ""},
        {"D:\\nodir\\*.*", ALL, ""},
        {"D:\\README\\*.*", ALL, ""},
        {"F:\\*.*", ALL, ""},
    };
    for (const auto& row : rows) {
        // The mask is a byte type, which a stream would print as a character, hence the int.
        EXPECT_EQ(listing(h->findFiles(row.pattern, row.mask)), row.expected)
            << row.pattern << " mask " << int(row.mask);
    }
}

}  // namespace
