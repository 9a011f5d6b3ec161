// DOS names on the host: drive letters, separators, case, trailing dots, and
// the current drive and directories.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/host.h"
#include "tests/support/test_support.h"

namespace {

// Checks how DOS names reach host files, judged by which file is opened or made and which drive
// and directory the host reports. The fixture builds two trees and a mapping string that makes
// them drives D and E beside C, the root. A test first sets the working directory and then builds
// its host, because the starting drive and directory come from there. The fixture's files differ
// in content, so what readAll returns tells which one a name reached. Drives are numbered from A
// as 0, which makes C 2.
constexpr int DRIVE_C = 2, DRIVE_D = 3, DRIVE_E = 4, DRIVE_F = 5;

std::string readAll(host::Host& h, std::string_view name) {
    auto file = h.openRead(name);
    // A name that cannot be opened must look different from an empty file, which gives an empty
    // string.
    if (!file) return "<none>";
    std::string content(256, '\0');
    long n = file->read(content.data(), content.size());
    // A failed read returns -1, which turned into a size would be enormous, so it gives an empty
    // string instead.
    content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return content;
}

class NamesTest : public ::testing::Test {
protected:
    NamesTest() {
        mkdir(root.file("d").c_str(), 0777);
        mkdir(root.file("d/Sub").c_str(), 0777);
        mkdir(root.file("d/Sub/Deep").c_str(), 0777);
        mkdir(root.file("e").c_str(), 0777);
        mkdir(root.file("e/Sub2").c_str(), 0777);
        root.write("d/README", "readme");
        root.write("d/both", "both");
        root.write("d/both.", "both-dot");
        // Three names that differ in case alone, each holding its own spelling, so the content
        // says which was chosen. They can stand side by side only where the file system tells case
        // apart.
        root.write("d/CASE.TXT", "CASE.TXT");
        root.write("d/Case.txt", "Case.txt");
        root.write("d/case.TXT", "case.TXT");
        // C4 8C is the capital C with caron in UTF-8. The literal is split because the a after it
        // would be read as one more hex digit.
        root.write(
            "d/\xC4\x8C"
            "aj.txt",
            "caj");
        root.write("d/Sub/Inner.txt", "inner");
        root.write("e/only.txt", "e-only");
        root.write("e/Sub2/inner2.txt", "inner2");
        // Lower-case letters and a trailing separator are accepted in the mapping.
        mapping = "C=/;d=" + root.file("d") + "/;E=" + root.file("e");
    }

    kt::TempDir root;
    std::string mapping;
};

TEST_F(NamesTest, NamesReachTheFilesDosWouldOpen) {
    kt::ScopedWorkingDirectory cwd(root.file("d"));
    auto h = host::makeSystemHost(mapping);
    // Where no spelling is exact, byte order decides: for case.txt the candidates are CASE.TXT,
    // Case.txt and case.TXT, and since A is 65 and a is 97, the first is taken.
    struct Row {
        std::string name;
        std::string content;  // "<none>": cannot be opened
    } rows[] = {
        {"D:\\README", "readme"},
        {"d:/readme", "readme"},
        {"D:\\README.", "readme"},  // one trailing dot ignored
        {"D:\\both.", "both-dot"},  // ... but not when the name with the dot exists
        {"D:\\both", "both"},
        {"D:\\Case.txt", "Case.txt"},  // exact wins
        {"D:\\case.txt", "CASE.TXT"},  // else the first in byte order
        {"D:\\SUB\\inner.TXT", "inner"},
        {"D:/sub\\./Inner.txt", "inner"},
        {"D:\\sub\\..\\README", "readme"},
        {"D:\\..\\d\\README", "<none>"},  // nothing above a drive's root
        {"D:\\\xC4\x8C"
         "AJ.TXT",
         "caj"},  // only a to z are case-blind
        {"D:\\\xC4\x8D"
         "aj.txt",
         "<none>"},
        {"D:\\README\\x", "<none>"},
        {"D:\\nothing", "<none>"},
        {"E:only.txt", "e-only"},  // another drive's current directory is its root
        {"e:\\ONLY.TXT", "e-only"},
        {"F:\\README", "<none>"},  // unmapped drive
        {"\\README", "readme"},    // root of the current drive
        {"/Sub/Inner.txt", "inner"},
        {"README", "readme"},
        {"sub\\inner.txt", "inner"},
        {"D:README", "readme"},
        {"D:\\", "<none>"},  // a directory is not opened for reading
        {"", "<none>"},
        {std::string("READ\0ME", 7), "<none>"},
    };
    for (const auto& row : rows) EXPECT_EQ(readAll(*h, row.name), row.content) << row.name;
}

TEST_F(NamesTest, CreationSpellsTheNameAsGivenAfterTheDirectory) {
    kt::ScopedWorkingDirectory cwd(root.file("d"));
    auto h = host::makeSystemHost(mapping);
    // A name that finds an existing file writes to that file and keeps its spelling, so CASE.txt
    // goes to CASE.TXT and readme. to README. Only a name that finds nothing is spelled as given,
    // without the trailing dot.
    struct Row {
        std::string name;
        std::string hostFile;  // the file that gets the content; empty: creation fails
    } rows[] = {
        {"D:\\sub\\New.Txt", "d/Sub/New.Txt"},
        {"D:\\fresh.", "d/fresh"},
        {"D:\\readme.", "d/README"},
        {"D:\\CASE.txt", "d/CASE.TXT"},
        {"sub\\deep\\x.dat", "d/Sub/Deep/x.dat"},
        {"E:\\Sub2\\made", "e/Sub2/made"},
        {"D:\\nodir\\x.txt", ""},
        {"F:\\x.txt", ""},
        {"D:\\Sub", ""},                       // a directory
        {"D:\\" + std::string(300, 'n'), ""},  // longer than the host takes
    };
    for (const auto& row : rows) {
        auto file = h->createReadWrite(row.name);
        ASSERT_EQ(file != nullptr, !row.hostFile.empty()) << row.name;
        if (!file) continue;
        ASSERT_EQ(file->write("new", 3), 3);
        ASSERT_TRUE(file->close());
        // Read back by the host path and not through h, so that a name resolved wrongly in the
        // same way twice would still be noticed.
        EXPECT_EQ(root.read(row.hostFile), "new") << row.name;
    }
    EXPECT_FALSE(root.exists("d/fresh."));
    EXPECT_FALSE(root.exists("d/readme"));
    EXPECT_FALSE(root.exists("nodir"));
}

TEST_F(NamesTest, StartingDriveIsTheLongestMappingHoldingTheWorkingDirectory) {
    // The order of the entries does not matter when one of them holds the working directory. In
    // the third row e/Sub2 lies under C, D and E alike, and the longest path, that of E, wins. The
    // last row has no entry of a usable form and gives the same as an empty mapping.
    struct Row {
        std::string mapping;
        std::string cwd;
        int drive;
        std::string directory;
    } rows[] = {
        {"C=/;D=" + root.file("d"), "d/Sub/Deep", DRIVE_D, "Sub\\Deep"},
        {"D=" + root.file("d") + ";C=/", "d", DRIVE_D, ""},
        {"C=/;D=" + root.path() + ";E=" + root.file("e"), "e/Sub2", DRIVE_E, "Sub2"},
        {"E=" + root.file("e") + ";D=" + root.file("d"), "", DRIVE_E, ""},  // held by none: the first listed
        {"C=/", "d/Sub", DRIVE_C, root.file("d/Sub").substr(1)},
        {"", "d/Sub", DRIVE_C, root.file("d/Sub").substr(1)},  // nothing usable: C is the root
        {"x;1=/tmp;D", "d", DRIVE_C, root.file("d").substr(1)},
    };
    for (auto& row : rows) {
        // The expected directories are built from host paths. The host reports them with
        // backslashes and without a leading one, so substr(1) takes off the first slash and this
        // loop turns the rest.
        for (char& c : row.directory) {
            if (c == '/') c = '\\';
        }
        kt::ScopedWorkingDirectory cwd(row.cwd.empty() ? root.path() : root.file(row.cwd));
        auto h = host::makeSystemHost(row.mapping);
        EXPECT_EQ(h->currentDrive(), row.drive) << row.mapping << " in " << row.cwd;
        EXPECT_EQ(h->currentDirectory(row.drive), row.directory) << row.mapping << " in " << row.cwd;
    }
}

TEST_F(NamesTest, MappingComesFromTheEnvironmentWhenNotGiven) {
    kt::ScopedWorkingDirectory cwd(root.file("d/Sub"));
    const char* old = getenv("KODARIS_DRIVES");
    // Copied at once, because setenv may make the pointer from getenv invalid.
    std::string saved = old ? old : "";
    setenv("KODARIS_DRIVES", mapping.c_str(), 1);
    auto mapped = host::makeSystemHost();
    unsetenv("KODARIS_DRIVES");
    auto plain = host::makeSystemHost();
    // Put back before the first check. If the variable was not set before, unsetenv has already
    // restored that state.
    if (old) setenv("KODARIS_DRIVES", saved.c_str(), 1);

    EXPECT_EQ(mapped->currentDrive(), DRIVE_D);
    // The variable is gone by now, so the mapping must have been taken when the host was built.
    EXPECT_EQ(readAll(*mapped, "E:\\only.txt"), "e-only");
    EXPECT_EQ(plain->currentDrive(), DRIVE_C);
    EXPECT_EQ(readAll(*plain, "E:\\only.txt"), "<none>");
    EXPECT_EQ(readAll(*plain, root.file("e/only.txt")), "e-only");  // host paths work as they are
}

TEST_F(NamesTest, EachDriveKeepsItsCurrentDirectory) {
    kt::ScopedWorkingDirectory cwd(root.file("d"));
    auto h = host::makeSystemHost(mapping);
    ASSERT_EQ(h->currentDrive(), DRIVE_D);

    EXPECT_TRUE(h->changeDirectory("sub"));
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "Sub");
    EXPECT_EQ(readAll(*h, "Inner.txt"), "inner");

    // Naming another drive sets that drive's directory and nothing else.
    EXPECT_TRUE(h->changeDirectory("e:\\SUB2"));
    EXPECT_EQ(h->currentDrive(), DRIVE_D);
    EXPECT_EQ(h->currentDirectory(DRIVE_E), "Sub2");
    // With no separator after the colon the name starts from E's own directory, Sub2, although D
    // is the current drive.
    EXPECT_EQ(readAll(*h, "E:inner2.txt"), "inner2");
    EXPECT_EQ(readAll(*h, "Inner.txt"), "inner");

    h->setCurrentDrive(DRIVE_E);
    EXPECT_EQ(h->currentDrive(), DRIVE_E);
    EXPECT_EQ(readAll(*h, "inner2.txt"), "inner2");
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "Sub");
    EXPECT_EQ(readAll(*h, "D:Inner.txt"), "inner");

    h->setCurrentDrive(DRIVE_F);  // unmapped: nothing changes
    EXPECT_EQ(h->currentDrive(), DRIVE_E);
    EXPECT_EQ(h->currentDirectory(DRIVE_F), "");

    h->setCurrentDrive(DRIVE_D);
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "Sub");
    EXPECT_EQ(readAll(*h, "Inner.txt"), "inner");

    EXPECT_TRUE(h->changeDirectory("\\Sub\\Deep"));
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "Sub\\Deep");
    // Two steps up from Sub\Deep end at the root. One more is refused below.
    EXPECT_TRUE(h->changeDirectory("..\\.."));
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "");

    // In turn a step above the root, a file, a name that does not exist, an unmapped drive and an
    // empty name. The checks after the loop show that a refusal leaves the drive and its directory
    // as they were.
    struct Row {
        const char* name;
    } refused[] = {{".."}, {"README"}, {"nowhere"}, {"F:\\"}, {""}};
    for (const auto& row : refused) EXPECT_FALSE(h->changeDirectory(row.name)) << row.name;
    EXPECT_EQ(h->currentDrive(), DRIVE_D);
    EXPECT_EQ(h->currentDirectory(DRIVE_D), "");
}

}  // namespace
