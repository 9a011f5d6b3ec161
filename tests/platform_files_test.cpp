// File services on the host: what may be opened, written, renamed, deleted and
// replaced, and text files with DOS line ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/support/test_support.h"

namespace {

// Runs the host's file calls on a real temporary directory and checks the outcome from the side,
// with TempDir and plain POSIX calls. The fixture puts in ordinary files, a read-only one, a
// directory and a named pipe, makes that the working directory and builds a host whose drive C is
// the root, so that bare names work. The replacement tests follow a new file from creation to
// commit or destruction and look for stray names to see when it is there and when it is gone. The
// text tests make their own directory, pass full paths and check line ends in both directions.
mode_t modeOf(const std::string& path) {
    struct stat st;
    // A file that cannot be looked up gives 0, which no test here expects, so it fails the
    // comparison. The mask takes off the file type and leaves the permission bits.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class FilesTest : public ::testing::Test {
protected:
    FilesTest() : cwd(dir.path()), h(host::makeSystemHost("C=/")) {
        dir.write("plain.txt", "plain");
        dir.write("other.txt", "other");
        dir.write("locked.txt", "locked");
        chmod(dir.file("locked.txt").c_str(), 0444);
        mkdir(dir.file("folder").c_str(), 0777);
        mkfifo(dir.file("fifo").c_str(), 0666);
    }

    // The order of these members matters: the directory must exist before the process changes into
    // it, and the host is built last because it takes its current directory from there.
    // Destruction runs the other way, so the working directory is given up before the directory
    // goes.
    kt::TempDir dir;
    kt::ScopedWorkingDirectory cwd;
    std::unique_ptr<host::Host> h;
};

TEST_F(FilesTest, OnlyRegularFilesAreOpenedForReading) {
    // A pipe without a writer would block an open for reading forever.
    for (const char* name : {"folder", "fifo", "/dev/null", "missing"}) EXPECT_EQ(h->openRead(name), nullptr) << name;
    auto file = h->openRead("PLAIN.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->length(), 5);
    char buffer[16];
    EXPECT_EQ(file->read(buffer, sizeof buffer), 5);
    // 0 means the end of the file and -1 an error. After the end, seekToStart must make the same
    // bytes readable again.
    EXPECT_EQ(file->read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file->seekToStart());
    EXPECT_EQ(file->read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "pl");
    EXPECT_EQ(file->write("x", 1), -1);  // opened for reading only
    EXPECT_TRUE(file->close());
}

TEST_F(FilesTest, ReadOnlyHoldsForEveryoneIncludingRoot) {
    // For root the system ignores the permission bits on opening, so the host has to look at them
    // itself. The content is checked too, since an open that truncates would have emptied the
    // file.
    EXPECT_EQ(h->createReadWrite("locked.txt"), nullptr);
    EXPECT_EQ(dir.read("locked.txt"), "locked");
    EXPECT_FALSE(h->isWritableFile("locked.txt"));
    EXPECT_EQ(h->attributes("locked.txt"), host::ATTR_READ_ONLY);
    EXPECT_NE(h->openRead("locked.txt"), nullptr);

    // No attributes and attributes of 0 are different answers: the name missing reaches nothing,
    // while fifo exists with no bit set. Writable means an ordinary file that is not read-only, so
    // a pipe and a directory both give false.
    struct Row {
        const char* name;
        bool writable;
        std::optional<std::uint8_t> attributes;
    } rows[] = {
        {"plain.txt", true, 0},
        {"folder", false, host::ATTR_DIRECTORY},
        {"fifo", false, 0},
        {"missing", false, std::nullopt},
    };
    dir.write(".hidden", "h");
    for (const auto& row : rows) {
        EXPECT_EQ(h->isWritableFile(row.name), row.writable) << row.name;
        EXPECT_EQ(h->attributes(row.name), row.attributes) << row.name;
    }
    EXPECT_EQ(h->attributes(".HIDDEN"), host::ATTR_HIDDEN);
}

TEST_F(FilesTest, CreateTruncatesAndRefusesDirectories) {
    auto file = h->createReadWrite("plain.txt");
    ASSERT_NE(file, nullptr);
    // Opening alone empties the file, before anything is written or closed.
    EXPECT_EQ(dir.read("plain.txt"), "");
    EXPECT_EQ(file->write("abc", 3), 3);
    EXPECT_TRUE(file->seekToStart());
    char buffer[4];
    // Asking for 4 bytes and getting 3 shows that nothing of the five old bytes is left behind the
    // three new ones.
    EXPECT_EQ(file->read(buffer, 4), 3);
    EXPECT_TRUE(file->close());
    EXPECT_EQ(h->createReadWrite("folder"), nullptr);

    // Pins the mask, so that the mode below does not depend on who runs the tests: 0666 with 022
    // taken away is 0644.
    umask(022);
    ASSERT_NE(h->createReadWrite("made.bin"), nullptr);
    EXPECT_EQ(modeOf(dir.file("made.bin")), 0644u);
}

TEST_F(FilesTest, DevicesTakeWritesAndAFullDeviceFailsThemAtOnce) {
    // The same device that openRead refuses is accepted for writing.
    auto null = h->createReadWrite("/dev/null");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->write("abc", 3), 3);
    EXPECT_TRUE(null->close());

    // On Linux a write to this device fails for lack of space. Other systems may not have it, and
    // then only the part above counts.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto full = h->createReadWrite("/dev/full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->write("abc", 3), -1);
    host::TextWriter text(h->createReadWrite("/dev/full"));
    // The failure is reported with the line that caused it, not held back until the end. Closing
    // fails as well, so a caller that checks only the close still learns of it.
    EXPECT_FALSE(text.write("line\n"));
    EXPECT_FALSE(text.close());
}

TEST_F(FilesTest, RenameNeverReplaces) {
    // The system's own rename would silently replace the target. OTHER.TXT reaches other.txt, so a
    // look for the exact spelling alone would miss the clash.
    EXPECT_FALSE(h->rename("plain.txt", "OTHER.TXT"));
    EXPECT_EQ(dir.read("plain.txt"), "plain");
    EXPECT_EQ(dir.read("other.txt"), "other");
    EXPECT_FALSE(h->rename("plain.txt", "folder"));
    EXPECT_FALSE(h->rename("missing", "new.txt"));
    EXPECT_FALSE(h->rename("plain.txt", "F:\\new.txt"));

    EXPECT_TRUE(h->rename("PLAIN.TXT", "renamed.txt"));
    EXPECT_FALSE(dir.exists("plain.txt"));
    EXPECT_EQ(dir.read("renamed.txt"), "plain");
    // The name is resolved like any DOS name: the backslash separates, and the trailing dot is
    // dropped, which gives folder/Inside.
    EXPECT_TRUE(h->rename("renamed.txt", "folder\\Inside."));
    EXPECT_EQ(dir.read("folder/Inside"), "plain");
}

TEST_F(FilesTest, RemoveTakesOnlyRegularFiles) {
    // The link leads to a directory and is refused like one, although unlink would take the link
    // itself.
    symlink(dir.file("folder").c_str(), dir.file("link").c_str());
    for (const char* name : {"folder", "fifo", "link", "missing"}) {
        EXPECT_FALSE(h->remove(name)) << name;
    }
    EXPECT_TRUE(dir.exists("folder"));
    EXPECT_TRUE(dir.exists("fifo"));
    EXPECT_TRUE(dir.exists("link"));
    EXPECT_TRUE(h->remove("Plain.Txt"));
    EXPECT_FALSE(dir.exists("plain.txt"));
}

TEST_F(FilesTest, SameFileComparesTheFilesNotTheNames) {
    // A hard link is a second name with no path in common to follow, so comparing resolved names
    // could not show that both are one file.
    link(dir.file("plain.txt").c_str(), dir.file("hard.txt").c_str());
    EXPECT_TRUE(h->sameFile("plain.txt", "PLAIN.TXT"));
    EXPECT_TRUE(h->sameFile("plain.txt", "hard.txt"));
    EXPECT_TRUE(h->sameFile("plain.txt", dir.file("folder/../plain.txt")));
    EXPECT_FALSE(h->sameFile("plain.txt", "other.txt"));
    EXPECT_FALSE(h->sameFile("missing", "missing"));
}

// Files of the directory other than the fixture's own.
std::vector<std::string> strays(const kt::TempDir& dir) {
    // The names link.txt and new.txt are made by the replacement test itself and count as known.
    // What remains is a file the host made.
    std::vector<std::string> names;
    for (const std::string& name : dir.list())
        if (name != "plain.txt" && name != "other.txt" && name != "locked.txt" && name != "folder" && name != "fifo" &&
            name != "link.txt" && name != "new.txt")
            names.push_back(name);
    return names;
}

bool writeText(host::File& file, std::string_view text) {
    return host::writeAll(file, text);
}

TEST_F(FilesTest, ReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
    // 0640 differs from the 0644 that a new file gets under the usual mask, so finding it after
    // the commit shows that the mode was taken over from the old file.
    chmod(dir.file("plain.txt").c_str(), 0640);
    auto replacement = h->createReplacement("PLAIN.TXT");
    ASSERT_NE(replacement, nullptr);
    ASSERT_TRUE(writeText(replacement->file(), "converted"));
    // Until then the target stays, and the new file is hidden from searches.
    EXPECT_EQ(dir.read("plain.txt"), "plain");
    // Exactly one extra file lies beside the target. Being in the same directory, it can take the
    // target's place by a rename within one file system.
    ASSERT_EQ(strays(dir).size(), 1u);
    EXPECT_EQ(strays(dir)[0][0], '.');
    // The mask lets hidden names and directories through, so the new file is left out for being a
    // replacement and not for its leading dot.
    for (const host::DirEntry& entry : h->findFiles("*.*", host::ATTR_HIDDEN | host::ATTR_DIRECTORY))
        EXPECT_NE(entry.name, strays(dir)[0]);
    EXPECT_TRUE(replacement->commit());
    EXPECT_EQ(dir.read("plain.txt"), "converted");
    EXPECT_EQ(modeOf(dir.file("plain.txt")), 0640u);
    EXPECT_TRUE(strays(dir).empty());

    // Dropped unfinished, it goes and the target stays.
    replacement = h->createReplacement("plain.txt");
    ASSERT_NE(replacement, nullptr);
    writeText(replacement->file(), "half");
    replacement.reset();
    EXPECT_EQ(dir.read("plain.txt"), "converted");
    EXPECT_TRUE(strays(dir).empty());

    // Through a link the file it leads to is replaced, and the link stays.
    symlink(dir.file("other.txt").c_str(), dir.file("link.txt").c_str());
    replacement = h->createReplacement("link.txt");
    ASSERT_NE(replacement, nullptr);
    writeText(replacement->file(), "through");
    EXPECT_TRUE(replacement->commit());
    EXPECT_EQ(dir.read("other.txt"), "through");
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report an ordinary file.
    ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A name that reaches nothing yet becomes the file.
    replacement = h->createReplacement("new.txt");
    ASSERT_NE(replacement, nullptr);
    writeText(replacement->file(), "new");
    EXPECT_FALSE(dir.exists("new.txt"));
    EXPECT_TRUE(replacement->commit());
    EXPECT_EQ(dir.read("new.txt"), "new");

    // A device is written straight away.
    replacement = h->createReplacement("/dev/null");
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(writeText(replacement->file(), "gone"));
    // A device has nothing to be put in place, yet commit succeeds, so callers need not treat it
    // apart.
    EXPECT_TRUE(replacement->commit());
    EXPECT_TRUE(strays(dir).empty());
}

TEST_F(FilesTest, ReplacementKeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    // A user namespace may map no other user.
    if (chown(dir.file("plain.txt").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "root cannot give a file to user 65534 here";
    auto replacement = h->createReplacement("plain.txt");
    ASSERT_NE(replacement, nullptr);
    // A file newly made by root would belong to root, so the owner and group found below must have
    // been copied from the old file.
    EXPECT_TRUE(replacement->commit());
    struct stat st;
    ASSERT_EQ(stat(dir.file("plain.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(FilesTest, RefusedReplacementsTouchNothing) {
    // In turn a read-only file, a directory, a path through a directory that does not exist, and
    // an unmapped drive. The refusal comes at creation, before the caller has produced any output.
    for (const char* target : {"locked.txt", "folder", "nodir/x.txt", "e:x.txt"}) {
        EXPECT_EQ(h->createReplacement(target), nullptr) << target;
        EXPECT_EQ(dir.read("locked.txt"), "locked");
        EXPECT_TRUE(strays(dir).empty()) << target;
    }
}

TEST(TextFilesTest, ReadingDropsCarriageReturnsAndStopsAtEndOfText) {
    // The capacity counts the closing zero of a C buffer, so 4 allows three bytes at a time, and a
    // line of exactly three leaves its line feed for the next read. Carriage returns go wherever
    // they stand. Byte 1A ends the text even with more behind it; that literal is split because
    // the a of after would be read as a hex digit.
    struct Row {
        std::string bytes;
        std::size_t capacity;
        std::vector<std::string> lines;
    } rows[] = {
        {"one\r\ntwo\r\n", 68, {"one\n", "two\n"}},
        {"one\r\ntwo", 68, {"one\n", "two"}},
        {"a\rb\r\r\n", 68, {"ab\n"}},
        {"kept\x1A"
         "after\r\n",
         68,
         {"kept"}},
        {"\x1A", 68, {}},
        {"", 68, {}},
        {"abcdefg\n", 4, {"abc", "def", "g\n"}},  // as fgets with a 4-byte buffer
        {"abc\n", 4, {"abc", "\n"}},
        {std::string("a\0b\n", 4), 68, {std::string("a\0b\n", 4)}},
        {std::string(5000, 'x') + "\r\nz", 8000, {std::string(5000, 'x') + "\n", "z"}},
    };
    kt::TempDir dir;
    auto h = host::makeSystemHost("C=/");
    for (const auto& row : rows) {
        dir.write("t.txt", row.bytes);
        auto reader = h->openTextRead(dir.file("t.txt"));
        ASSERT_NE(reader, nullptr);
        std::vector<std::string> lines;
        std::string line;
        while (reader->readLine(line, row.capacity)) lines.push_back(line);
        EXPECT_EQ(lines, row.lines) << row.bytes;
        // The end holds for single bytes too: in the row with kept, nextByte must not go on to
        // what follows 1A. Reaching the end is no failure.
        EXPECT_EQ(reader->nextByte(), -1);
        EXPECT_FALSE(reader->failed());
    }
    EXPECT_EQ(h->openTextRead(dir.file("missing")), nullptr);
}

TEST(TextFilesTest, WritingPutsCarriageReturnBeforeEveryLineFeed) {
    kt::TempDir dir;
    auto h = host::makeSystemHost("C=/");
    auto writer = h->createText(dir.file("out.txt"));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->write("one\ntwo"));
    // The line feeds come in a second call and right after one another, and each still gets its
    // own carriage return.
    EXPECT_TRUE(writer->write("\n\nend"));
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n\r\nend");
    // After the close a write is refused, so late text is not lost in silence.
    EXPECT_FALSE(writer->write("late"));
}

}  // namespace
