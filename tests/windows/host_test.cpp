// The Windows host layer on the real Win32 API: DOS names as OEM bytes, the
// DOS rules that Windows gives and those the layer adds, the drives and
// their directories, the directory search, the program files and the
// command line, and the console's keys from key events, pipes and files.
// Each case runs in a fresh folder; the last line counts the cases.
#include "platform/host.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_files.h"
#include "platform/windows/command_line.h"
#include "platform/windows/console.h"
#include "platform/windows/paths.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/win32.h"

namespace {

// ---- A small test runner --------------------------------------------------

struct Case {
    const char* name;
    void (*run)();
};

// The list is a local static so that it is built on first use: the registrations at namespace
// scope fill it before main starts, when a plain global vector defined elsewhere might not exist
// yet. Within this file the cases stand in the order of their definitions, which is the order main
// runs them in.
std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

// A running total over all cases. main compares it before and after a case, so one case may fail
// several checks and still count as one failed case.
int failedChecks = 0;

// Its constructor does the work: defining a constant of this type at namespace scope adds a case
// before main runs. The name is kept as a bare pointer, so it must outlive the run, as the string
// literal from HOST_TEST does.
struct Registration {
    Registration(const char* name, void (*run)()) { cases().push_back({name, run}); }
};

// Declares the function, registers it, and ends in an open function head, so that the braces
// written after HOST_TEST(x) become the body of x. The name must be a unique identifier, since it
// also forms the name of the registration constant.
#define HOST_TEST(name)                                 \
    void name();                                        \
    const Registration name##Registration(#name, name); \
    void name()

// Prints bytes so that OEM letters and control characters can be told apart in any console. The
// backslash is escaped too, to keep it distinct from the escapes: a:\b is shown as a:\x5Cb. The
// loop variable is unsigned so that byte 82 hex prints as \x82; a negative char would widen to
// FFFFFF82.
std::string shown(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}
std::string shown(const std::vector<std::string>& list) {
    std::string out = "{";
    // The size is 1 while only the opening brace stands there, so the comma goes before every item
    // but the first.
    for (const std::string& item : list) out += (out.size() > 1 ? ", " : "") + shown(item);
    return out + "}";
}
std::string shown(const std::vector<int>& list) {
    std::string out = "{";
    for (int item : list) out += (out.size() > 1 ? ", " : "") + std::to_string(item);
    return out + "}";
}
// Serves the types that have a stream operator; strings and the two kinds of list prefer the
// overloads above. A value with neither, such as an optional wide string, does not compile in
// CHECK_EQ, so the cases compare those with CHECK.
template <typename T>
std::string shown(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Counts and prints, then returns: a failed check does not end its case. Code that goes on to use
// a pointer therefore has to test it again after the CHECK.
void fail(const char* file, int line, const std::string& what) {
    ++failedChecks;
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
}

// The do-while makes the macro a single statement, so it can follow an if without braces. The
// preprocessor does not see braces as grouping, so a condition with a comma inside braces needs a
// second pair of parentheses around it.
#define CHECK(condition)                                                     \
    do {                                                                     \
        if (!(condition)) fail(__FILE__, __LINE__, "not true: " #condition); \
    } while (false)

// Each argument is evaluated once and held by reference, so a call with side effects such as
// readKey runs a single time even when the failure message prints its value.
#define CHECK_EQ(actual, expected)                                                                           \
    do {                                                                                                     \
        const auto& actualValue = (actual);                                                                  \
        const auto& expectedValue = (expected);                                                              \
        if (!(actualValue == expectedValue)) {                                                               \
            fail(__FILE__, __LINE__, #actual " is " + shown(actualValue) + ", not " + shown(expectedValue)); \
        }                                                                                                    \
    } while (false)

// ---- Folders and files through the Win32 API, not through the host ---------

std::wstring wide(const std::string& oem) {
    // A name that has no wide form makes value() throw; main catches that and counts the case as
    // failed.
    return host::windows::toWide(oem).value();
}

// A fresh folder under the temporary folder, removed with its files (one
// level of folders below it) when the case ends.
class Folder {
public:
    // Starts at a number taken from the tick count and goes up until a folder can be created.
    // CreateDirectoryW refuses a name that exists, so a folder left by an earlier run is passed
    // over: with 34567 taken, the case gets kodaris-34568. No backslash is added after the
    // temporary path because GetTempPathW ends it with one.
    Folder() {
        wchar_t temporary[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temporary);
        for (unsigned n = GetTickCount() % 100000;; ++n) {
            path_ = std::wstring(temporary) + L"kodaris-" + std::to_wstring(n);
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
        // The cases reach the folder by this OEM name while the raw Win32 helpers use the wide
        // path. If the temporary path has no OEM form, value() throws and the case fails.
        name_ = host::windows::toOem(path_).value();
    }
    ~Folder() { removeAll(path_); }

    // The folder's DOS name, and a name in it.
    const std::string& name() const { return name_; }
    // Joins with a backslash and changes nothing else, so a case can pass odd spellings such as a
    // trailing dot or another letter case to the host as they are.
    std::string operator/(const std::string& entry) const { return name_ + "\\" + entry; }
    std::wstring wideIn(const std::string& entry) const { return path_ + L"\\" + wide(entry); }

    void write(const std::string& entry, const std::string& bytes) const {
        // CREATE_ALWAYS empties an existing file before writing. Sharing is 0, so no other handle
        // can open the file until this one is closed.
        HANDLE file = CreateFileW(wideIn(entry).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(file);
    }
    // Gives nothing for a file that cannot be opened and an empty string for an empty one, so a
    // case can check that a file is gone by testing the optional itself.
    std::optional<std::string> read(const std::string& entry) const {
        HANDLE file =
            CreateFileW(wideIn(entry).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string bytes;
        char buffer[4096];
        for (DWORD got = 0; ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0;) bytes.append(buffer, got);
        CloseHandle(file);
        return bytes;
    }
    void makeFolder(const std::string& entry) const { CreateDirectoryW(wideIn(entry).c_str(), nullptr); }
    void setAttributes(const std::string& entry, DWORD attributes) const {
        SetFileAttributesW(wideIn(entry).c_str(), attributes);
    }
    DWORD attributes(const std::string& entry) const { return GetFileAttributesW(wideIn(entry).c_str()); }

private:
    // Works depth first, since RemoveDirectoryW takes only an empty folder. The search handle is
    // closed before the folder is removed, because an open search can keep it in use.
    static void removeAll(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring entry = found.cFileName;
                // Without this the recursion would enter the same folder again through the dot
                // entry and leave it for its parent through the other.
                if (entry == L"." || entry == L"..") continue;
                const std::wstring full = path + L"\\" + entry;
                // DeleteFileW refuses a read-only file, and some cases leave such files behind.
                // Whether the entry is a folder is decided below from the attributes the search
                // returned, which this call does not alter.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeAll(full);
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    std::wstring path_;
    std::string name_;
};

// The working directory is the process's: each case that changes it gets it back.
class KeptWorkingDirectory {
public:
    KeptWorkingDirectory() : saved_(host::windows::workingDirectory()) {}
    ~KeptWorkingDirectory() { SetCurrentDirectoryW(saved_.c_str()); }

private:
    std::wstring saved_;
};

// Keeps the order of the search, so comparing the result with a list also checks how the host
// sorts.
std::vector<std::string> names(const std::vector<host::DirEntry>& entries) {
    std::vector<std::string> list;
    for (const host::DirEntry& entry : entries) list.push_back(entry.name);
    return list;
}

// An OEM byte above 127 whose character is a letter of this code page, and
// that character.
struct OemLetter {
    char byte;
    wchar_t character;
};
// What an OEM byte means depends on the machine's code page, so the letter is looked up at run
// time. Any code page but these two gives nothing, and each caller must then skip its check or use
// plain ASCII.
std::optional<OemLetter> letterOfThisCodePage() {
    switch (GetOEMCP()) {
        case 437:
            return OemLetter{'\x82', L'\u00E9'};  // é
        case 852:
            return OemLetter{'\x9F', L'\u010D'};  // č
        default:
            return std::nullopt;
    }
}

// ---- DOS names as OEM bytes ------------------------------------------------

HOST_TEST(OemBytesMeanWhatTheyMeantOnDos) {
    using host::windows::toOem;
    using host::windows::toWide;
    CHECK(toWide("README.TXT") == std::wstring(L"README.TXT"));
    // The length 3 is given so that the zero byte becomes part of the string; built from the bare
    // literal it would end after the a. A name with a zero inside has to be refused, because the
    // Win32 calls would read it as the shorter name.
    CHECK(!toWide(std::string("a\0b", 3)));
    if (const std::optional<OemLetter> letter = letterOfThisCodePage()) {
        CHECK((toWide(std::string("x") + letter->byte) == std::wstring{L'x', letter->character}));
        CHECK_EQ(toOem(std::wstring{letter->character}).value_or("none"), std::string(1, letter->byte));
    } else {
        std::printf("  (OEM code page %u: no letter known to check)\n", GetOEMCP());
    }
    // No look-alikes: a character without an OEM byte has no name of its own.
    CHECK(!toOem(L"\u4E2D"));
    // A character without an OEM byte is shown as a vertical bar, which no Windows file name can
    // contain, so the result cannot be mistaken for another file. Given a short name as well, as
    // in the next check, oemName returns that instead.
    CHECK_EQ(host::windows::oemName(L"x\u4E2D.txt"), std::string("x|.txt"));
    CHECK_EQ(host::windows::oemName(L"x\u4E2D.txt", L"X7F3~1.TXT"), std::string("X7F3~1.TXT"));
}

HOST_TEST(FileNamesWithOemBytesAreTheCharactersOnDisk) {
    const std::optional<OemLetter> letter = letterOfThisCodePage();
    if (!letter) return;
    Folder folder;
    auto host = host::makeSystemHost();
    const std::string name = std::string("caf") + letter->byte + ".txt";
    auto file = host->createReadWrite(folder / name);
    CHECK(file && host::writeAll(*file, "x") && file->close());
    // The file was created through its OEM name and is looked for here by its wide one, past the
    // host. This catches a wrong conversion that the host would apply both ways and so hide from
    // the two checks that follow.
    CHECK(GetFileAttributesW((folder.wideIn("caf") + letter->character + L".txt").c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK_EQ(names(host->findFiles(folder / "*.*", 0)), std::vector<std::string>{name});
    CHECK(host->openRead(folder / name) != nullptr);
}

// ---- Files ---------------------------------------------------------------

HOST_TEST(NamesReachFilesAsOnDos) {
    Folder folder;
    auto host = host::makeSystemHost();
    folder.write("README", "text");
    folder.makeFolder("sub");
    // Case-blind, and a trailing dot is dropped.
    for (const std::string name : {"README", "readme", "README.", "ReadMe."}) {
        auto file = host->openRead(folder / name);
        CHECK(file != nullptr);
        if (file) CHECK_EQ(host::readWhole(*file).value_or("?"), std::string("text"));
        CHECK(host->sameFile(folder / name, folder / "README"));
    }
    // Only regular files are opened for reading.
    CHECK(host->openRead(folder / "sub") == nullptr);
    CHECK(host->openRead("NUL") == nullptr);
    CHECK(host->openRead(folder / "missing") == nullptr);
    CHECK(host->openReadHostPath(folder / "README") != nullptr);
    CHECK(host->hostPathExists(folder / "sub"));
    CHECK(!host->hostPathExists(folder / "missing"));
    // A name created with a trailing dot loses it, as on DOS.
    auto created = host->createReadWrite(folder / "NEW.");
    CHECK(created && created->close());
    CHECK(folder.attributes("NEW") != INVALID_FILE_ATTRIBUTES);
    // NUL can be written to, yet it is not a regular file, and so the answer is no.
    // createReplacement does accept it, as a later case checks.
    CHECK(!host->isWritableFile("NUL"));
    CHECK(!host->isWritableFile(folder / "sub"));
    CHECK(host->isWritableFile(folder / "readme"));
}

HOST_TEST(AttributesAreWindowsOwn) {
    Folder folder;
    auto host = host::makeSystemHost();
    folder.write("ro.txt", "old");
    // SetFileAttributesW replaces the whole set, so the archive bit that Windows gives a new file
    // goes away. The comparisons below are with a single attribute and rely on that.
    folder.setAttributes("ro.txt", FILE_ATTRIBUTE_READONLY);
    folder.write("hidden.txt", "h");
    folder.setAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    folder.makeFolder("sub");
    // A missing entry turns into 0xFF, which equals none of the expected values, so it fails the
    // check instead of throwing. The casts make a mismatch print as numbers.
    CHECK_EQ(int(host->attributes(folder / "ro.txt").value_or(0xFF)), int(host::ATTR_READ_ONLY));
    CHECK_EQ(int(host->attributes(folder / "hidden.txt").value_or(0xFF)), int(host::ATTR_HIDDEN));
    CHECK_EQ(int(host->attributes(folder / "sub").value_or(0xFF)), int(host::ATTR_DIRECTORY));
    CHECK(!host->attributes(folder / "missing"));
    // A read-only file is neither written nor truncated nor deleted.
    CHECK(!host->isWritableFile(folder / "ro.txt"));
    CHECK(host->createReadWrite(folder / "ro.txt") == nullptr);
    CHECK(!host->remove(folder / "ro.txt"));
    // Read back past the host: a refused createReadWrite must not have emptied the file on its way
    // to failing.
    CHECK_EQ(folder.read("ro.txt").value_or("?"), std::string("old"));
    // Truncating an existing file keeps its attributes.
    auto file = host->createReadWrite(folder / "hidden.txt");
    CHECK(file && host::writeAll(*file, "new") && file->close());
    CHECK_EQ(folder.read("hidden.txt").value_or("?"), std::string("new"));
    // Tested by its bit and not by equality, because writing to a file can set the archive bit
    // beside it.
    CHECK(folder.attributes("hidden.txt") & FILE_ATTRIBUTE_HIDDEN);
}

HOST_TEST(RenameNeverReplacesAndRemoveTakesOnlyFiles) {
    Folder folder;
    auto host = host::makeSystemHost();
    folder.write("a.txt", "a");
    folder.write("b.txt", "b");
    folder.makeFolder("sub");
    CHECK(!host->rename(folder / "a.txt", folder / "b.txt"));
    // The same file in another case is a name that exists.
    CHECK(!host->rename(folder / "a.txt", folder / "A.TXT"));
    CHECK(!host->rename(folder / "missing", folder / "c.txt"));
    // Both contents are checked after the refusals, so a rename that reported failure but had
    // already moved or overwritten something would show.
    CHECK_EQ(folder.read("a.txt").value_or("?"), std::string("a"));
    CHECK_EQ(folder.read("b.txt").value_or("?"), std::string("b"));
    CHECK(host->rename(folder / "a.txt", folder / "c.txt"));
    CHECK_EQ(folder.read("c.txt").value_or("?"), std::string("a"));
    CHECK(!folder.read("a.txt"));
    CHECK(!host->remove(folder / "sub"));
    CHECK(!host->remove("NUL"));
    // The file on disk is c.txt; removing it by the upper-case name shows that remove finds names
    // without regard to case.
    CHECK(host->remove(folder / "C.TXT"));
    CHECK(!folder.read("c.txt"));
}

bool writeText(host::File& file, std::string_view text) {
    return host::writeAll(file, text);
}

HOST_TEST(ReplacementTakesTheTargetsPlaceAndAttributes) {
    Folder folder;
    auto host = host::makeSystemHost();
    folder.write("target", "old");
    folder.setAttributes("target", FILE_ATTRIBUTE_HIDDEN);
    auto replacement = host->createReplacement(folder / "TARGET");
    CHECK(replacement != nullptr);
    if (!replacement) return;
    CHECK(writeText(replacement->file(), "new"));
    // Until committed the target stays, and the new file hides from searches.
    CHECK_EQ(folder.read("target").value_or("?"), std::string("old"));
    // The search asks for hidden entries as well, so the hidden attribute alone would not keep the
    // pending file out of this list. The target appears because it is hidden itself, and under its
    // own spelling although the replacement was made for TARGET.
    CHECK(names(host->findFiles(folder.name() + "\\*.*", host::ATTR_HIDDEN)) == std::vector<std::string>{"target"});
    CHECK(replacement->commit());
    CHECK_EQ(folder.read("target").value_or("?"), std::string("new"));
    CHECK(folder.attributes("target") & FILE_ATTRIBUTE_HIDDEN);
    CHECK(names(host->findFiles(folder.name() + "\\*.*", host::ATTR_HIDDEN)) == std::vector<std::string>{"target"});

    // Dropped unfinished, it goes and the target stays.
    replacement = host->createReplacement(folder / "target");
    CHECK(replacement != nullptr);
    if (replacement) writeText(replacement->file(), "half");
    // Destroying a replacement that was not committed has to drop its unfinished file; the target
    // still holds the text of the earlier commit.
    replacement.reset();
    CHECK_EQ(folder.read("target").value_or("?"), std::string("new"));

    // A new name becomes the file, not hidden.
    replacement = host->createReplacement(folder / "fresh");
    CHECK(replacement != nullptr);
    if (replacement) {
        writeText(replacement->file(), "fresh");
        CHECK(replacement->commit());
    }
    CHECK_EQ(folder.read("fresh").value_or("?"), std::string("fresh"));
    CHECK(!(folder.attributes("fresh") & FILE_ATTRIBUTE_HIDDEN));

    // Refused: a read-only target, a folder; nothing is left behind.
    folder.write("locked", "old");
    folder.setAttributes("locked", FILE_ATTRIBUTE_READONLY);
    folder.makeFolder("sub");
    // The refusal comes when the replacement is created, before a caller has written any output,
    // and not at the commit.
    CHECK(host->createReplacement(folder / "locked") == nullptr);
    CHECK(host->createReplacement(folder / "sub") == nullptr);
    CHECK_EQ(folder.read("locked").value_or("?"), std::string("old"));

    // A device takes the bytes straight away.
    replacement = host->createReplacement("NUL");
    CHECK(replacement != nullptr);
    if (replacement) {
        CHECK(writeText(replacement->file(), "gone"));
        CHECK(replacement->commit());
    }
}

// A replacement takes its target's place only while the target is the file it
// was made for, unchanged; where none stood, none may stand.
HOST_TEST(ReplacementRefusesATargetChangedMeanwhile) {
    Folder folder;
    auto host = host::makeSystemHost();
    folder.write("read.txt", "old");
    auto input = host->openRead(folder / "read.txt");
    CHECK(input != nullptr);
    // The state is taken from the open file itself, so it describes the file that was read,
    // whatever its name leads to later.
    const std::optional<host::FileState> opened = input ? input->state() : std::nullopt;
    CHECK(opened.has_value());
    // Closes the handle, so that the file can be removed below and its name used again.
    input.reset();

    // The file read is swapped for another one under its name.
    auto replacement = host->createReplacement(folder / "read.txt", opened);
    CHECK(replacement != nullptr);
    if (replacement) {
        CHECK(writeText(replacement->file(), "new"));
        CHECK(host->remove(folder / "read.txt"));
        // A new file under the old name, with other content and another length: 6 bytes instead of
        // 3. The commit has to notice that the name now leads to a different file.
        folder.write("read.txt", "theirs");
        CHECK(!replacement->commit());
        // Tells a commit refused because of the target apart from one that failed for another
        // reason.
        CHECK(replacement->targetChanged());
    }
    CHECK_EQ(folder.read("read.txt").value_or("?"), std::string("theirs"));
    // Once swapped, the file that was read is not replaced: no replacement is
    // made for it, or (where the new file got the old one's number, as under
    // Wine it may) its commit is refused.
    replacement = host->createReplacement(folder / "read.txt", opened);
    if (replacement) {
        CHECK(writeText(replacement->file(), "new"));
        CHECK(!replacement->commit());
    }
    CHECK_EQ(folder.read("read.txt").value_or("?"), std::string("theirs"));

    // A file made where none stood.
    replacement = host->createReplacement(folder / "fresh.txt");
    CHECK(replacement != nullptr);
    if (replacement) {
        CHECK(writeText(replacement->file(), "new"));
        // No file stood here when the replacement was made, so any file under the name now is a
        // change and must survive.
        folder.write("fresh.txt", "made meanwhile");
        CHECK(!replacement->commit());
        CHECK(replacement->targetChanged());
    }
    CHECK_EQ(folder.read("fresh.txt").value_or("?"), std::string("made meanwhile"));

    // An existing target written to meanwhile.
    replacement = host->createReplacement(folder / "fresh.txt");
    CHECK(replacement != nullptr);
    if (replacement) {
        CHECK(writeText(replacement->file(), "new"));
        // The name leads to the same file as before, but its length goes from 14 to 18 bytes. The
        // length differs, so noticing the change need not depend on how finely the clock stamps
        // two writes in a row.
        folder.write("fresh.txt", "longer than it was");
        CHECK(!replacement->commit());
        CHECK(replacement->targetChanged());
    }
    CHECK_EQ(folder.read("fresh.txt").value_or("?"), std::string("longer than it was"));
    CHECK(names(host->findFiles(folder.name() + "\\*.*", host::ATTR_HIDDEN)) ==
          (std::vector<std::string>{"fresh.txt", "read.txt"}));
    CHECK(host->syncDirectory(folder.name()));
}

// ---- The directory search --------------------------------------------------

HOST_TEST(SearchMatchesByDosRulesInByteOrder) {
    Folder folder;
    auto host = host::makeSystemHost();
    for (const char* name : {"b", "a.txt", "C.TXT", "README", "longername.txt"}) folder.write(name, "");
    folder.write("h.txt", "");
    folder.setAttributes("h.txt", FILE_ATTRIBUTE_HIDDEN);
    folder.makeFolder("sub");
    const std::string dir = folder.name();
    // Byte order puts capitals (41 to 5A hex) before small letters (61 to 7A hex), so README comes
    // before a.txt. The hidden file and the folder are left out because a search with attributes 0
    // does not ask for them.
    const std::vector<std::string> files{"C.TXT", "README", "a.txt", "b", "longername.txt"};
    // The pattern with a dot also matches README and b, which have none, as it does on DOS.
    CHECK_EQ(names(host->findFiles(dir + "\\*.*", 0)), files);
    CHECK_EQ(names(host->findFiles(dir + "/*", 0)), files);
    CHECK_EQ(names(host->findFiles(dir + "\\*.TXT", 0)),
             (std::vector<std::string>{"C.TXT", "a.txt", "longername.txt"}));
    CHECK_EQ(names(host->findFiles(dir + "\\?.txt", host::ATTR_HIDDEN)),
             (std::vector<std::string>{"C.TXT", "a.txt", "h.txt"}));
    // The attribute adds folders to the ordinary files and does not limit the search to them. The
    // hidden h.txt stays out, since hidden entries were not asked for. The dot entries come first
    // because the dot, 2E hex, sorts before letters.
    CHECK_EQ(names(host->findFiles(dir + "\\*", host::ATTR_DIRECTORY)),
             (std::vector<std::string>{".", "..", "C.TXT", "README", "a.txt", "b", "longername.txt", "sub"}));
    // One name: the entry it reaches, under its own name.
    CHECK_EQ(names(host->findFiles(dir + "\\c.txt", 0)), std::vector<std::string>{"C.TXT"});
    CHECK_EQ(names(host->findFiles(dir + "\\readme.", 0)), std::vector<std::string>{"README"});
    CHECK_EQ(names(host->findFiles(dir + "\\sub", 0)), std::vector<std::string>{});
    CHECK_EQ(names(host->findFiles(dir + "\\missing\\*.*", 0)), std::vector<std::string>{});
    // Short names are not matched by a pattern.
    const std::optional<std::wstring> alias = host::windows::shortPathName(folder.wideIn("longername.txt"));
    // A volume may keep no short names, and a short path may have no OEM form; in both cases there
    // is nothing to test.
    if (alias && host::windows::toOem(*alias)) {
        std::string shortName(host::windows::toOem(*alias).value());
        shortName = shortName.substr(shortName.find_last_of('\\') + 1);
        if (shortName != "longername.txt") {
            // Turns the short name into a pattern: LONGER~1.TXT becomes LONGER~1.TX?, which fits
            // the short name but no long name in the folder. When the short name equals the long
            // one the test is skipped, as the pattern would rightly match.
            shortName.back() = '?';
            CHECK_EQ(names(host->findFiles(dir + "\\" + shortName, 0)), std::vector<std::string>{});
        }
    }
}

HOST_TEST(RootsHaveNoDotEntries) {
    auto host = host::makeSystemHost();
    const std::wstring cwd = host::windows::workingDirectory();
    const std::string root = std::string(1, static_cast<char>(cwd[0])) + ":\\";
    for (const host::DirEntry& entry : host->findFiles(root + "*.*", host::ATTR_DIRECTORY | host::ATTR_HIDDEN)) {
        CHECK(entry.name != "." && entry.name != "..");
    }
    CHECK_EQ(names(host->findFiles(root + "..", host::ATTR_DIRECTORY)), std::vector<std::string>{});
    CHECK_EQ(int(host->attributes(root).value_or(0xFF)), int(host::ATTR_DIRECTORY));
}

// ---- Drives ----------------------------------------------------------------

// A drive other than the current one, and one that does not exist.
std::optional<int> otherDrive(int current) {
    // Bit n stands for drive n, with A as 0. The loop runs from 25 (Z) down to 2 (C), leaving out
    // A and B. The attribute query on the root drops drives that have a letter but cannot be read,
    // such as an empty card reader.
    const DWORD drives = GetLogicalDrives();
    for (int drive = 25; drive >= 2; --drive) {
        if (drive != current && (drives & (1u << drive)) &&
            GetFileAttributesW((std::wstring{static_cast<wchar_t>(L'A' + drive)} + L":\\").c_str()) !=
                INVALID_FILE_ATTRIBUTES) {
            return drive;
        }
    }
    return std::nullopt;
}
// Takes the highest letter not in use, A and B included, and gives -1 when all 26 are taken.
int missingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (int drive = 25; drive >= 0; --drive) {
        if (!(drives & (1u << drive))) return drive;
    }
    return -1;
}

HOST_TEST(EachDriveKeepsItsDirectory) {
    const KeptWorkingDirectory kept;
    Folder folder;
    folder.makeFolder("sub");
    auto host = host::makeSystemHost();
    // Turns the drive letter into the host's number, so C is 2. The cast is needed because toupper
    // is undefined for negative values.
    const int home = std::toupper(static_cast<unsigned char>(folder.name()[0])) - 'A';
    host->setCurrentDrive(home);
    CHECK(host->changeDirectory(folder / "sub"));
    CHECK_EQ(host->currentDrive(), home);
    // Drops the drive, colon and first backslash, since currentDirectory returns the directory
    // without them: C:\x\sub becomes x\sub, and a root becomes an empty string.
    const std::string below = (folder / "sub").substr(3);
    CHECK_EQ(host->currentDirectory(home), below);
    // A failed change has to leave the drive's directory as it was, which the next check confirms.
    CHECK(!host->changeDirectory(folder / "missing"));
    CHECK_EQ(host->currentDirectory(home), below);

    // A drive that does not exist changes nothing.
    const int missing = missingDrive();
    host->setCurrentDrive(missing);
    CHECK_EQ(host->currentDrive(), home);
    CHECK_EQ(host->currentDirectory(missing), std::string());

    const std::optional<int> other = otherDrive(home);
    if (!other) {
        std::printf("  (one drive only: no drive to change to)\n");
        return;
    }
    const std::string otherRoot = std::string(1, static_cast<char>('A' + *other)) + ":\\";
    // A directory on another drive is that drive's, and stays current there.
    const std::vector<host::DirEntry> dirs = host->findFiles(otherRoot + "*.*", host::ATTR_DIRECTORY);
    std::string otherDirectory;
    for (const host::DirEntry& entry : dirs) {
        // The search returns ordinary files too, so the attribute is tested for each entry. A
        // vertical bar in the name stands for a character without an OEM byte, and such a name
        // could not be used to enter the folder.
        if ((entry.attributes & host::ATTR_DIRECTORY) && entry.name.find('|') == std::string::npos) {
            otherDirectory = entry.name;
            break;
        }
    }
    CHECK(!otherDirectory.empty());
    CHECK(host->changeDirectory(otherRoot + otherDirectory));
    // Changing the directory on another drive does not make that drive current, just as CD D:\X
    // does not on DOS.
    CHECK_EQ(host->currentDrive(), home);
    CHECK_EQ(host->currentDirectory(home), below);
    CHECK_EQ(host->currentDirectory(*other), otherDirectory);

    host->setCurrentDrive(*other);
    CHECK_EQ(host->currentDrive(), *other);
    // Goes up from the current directory and down again by name, which works only if relative
    // names now start in that directory of the other drive.
    CHECK(host->exists(".." + std::string("\\") + otherDirectory));
    CHECK_EQ(host->currentDirectory(*other), otherDirectory);
    CHECK_EQ(host->currentDirectory(home), below);
    // A relative name on the other drive starts from that drive's directory.
    CHECK(host->changeDirectory(std::string(1, static_cast<char>('A' + home)) + ":.."));
    CHECK_EQ(host->currentDirectory(home), (folder.name()).substr(3));

    host->setCurrentDrive(home);
    CHECK_EQ(host->currentDrive(), home);
    CHECK_EQ(host->currentDirectory(home), folder.name().substr(3));
    // The folder sub is found by its bare name only if returning to the home drive also brought
    // back the directory last set on it.
    CHECK(host->exists("sub"));
    CHECK(host->changeDirectory("\\"));
    CHECK_EQ(host->currentDirectory(home), std::string());
}

// ---- Program files and the command line ------------------------------------

HOST_TEST(ProgramFilesAreComparedAsWindowsDoes) {
    using host::Program;
    struct Row {
        const char* path;
        bool installer;
    };
    // The last part of the path decides, without regard to case, and a backslash, a slash or the
    // colon of a drive may stand before it. The name has to match whole: an added letter, a
    // missing extension, a further extension or a folder of that name gives false.
    const Row rows[] = {
        {"C:\\KODARIS\\UGRADIK.EXE", true},
        {"c:\\kodaris\\ugradik.exe", true},
        {"D:UgRaDiK.eXe", true},
        {"Z:\\tmp/ugradik.exe", true},
        {"C:\\KODARIS\\ugradik2.exe", false},
        {"C:\\xugradik.exe", false},
        {"C:\\ugradik", false},
        {"C:\\ugradik.exe.old", false},
        {"C:\\UGRADIK.EXE\\x", false},
    };
    for (const Row& row : rows) {
        // Calls fail directly so that the message names the path of the row and not just the
        // loop's condition.
        if (host::isProgramFile(row.path, Program::INSTALLER) != row.installer) fail(__FILE__, __LINE__, row.path);
    }
    CHECK(host::isProgramFile("C:\\KODARIS\\Kodaris.Exe", Program::CONVERTER));
    CHECK_EQ(std::string(host::programFileName(Program::CONVERTER)), std::string("KODARIS.EXE"));
    // Beside the installer, as the directory spells it when it is there.
    Folder folder;
    // With no such file in the folder the name comes back in its standard capitals. Once a file
    // exists, as in the check after the write, the spelling on disk is returned.
    CHECK_EQ(host::programBeside(folder / "UGRADIK.EXE", Program::CONVERTER), folder / "KODARIS.EXE");
    folder.write("kodaris.exe", "");
    CHECK_EQ(host::programBeside(folder / "UGRADIK.EXE", Program::CONVERTER), folder / "kodaris.exe");
    CHECK_EQ(host::programBeside("ugradik.exe", Program::CONVERTER), std::string("KODARIS.EXE"));
}

HOST_TEST(OptionsBeginWithSlashOrDashAsOnDos) {
    // The first character alone decides, so a path that begins with a slash counts as an option
    // and so does a single dash. The names in the next loop include an empty one, which must be
    // answered without relying on a first character.
    for (const char* option : {"/DA!", "-g", "/?", "/home/ana/a.txt", "-"}) CHECK(host::isOptionArgument(option));
    for (const char* name : {"C:\\a.txt", "a.txt", "\\a.txt", "", "!names.lst"}) CHECK(!host::isOptionArgument(name));
}

HOST_TEST(CommandLinesSplitAsTheCRuntimeSplitsThem) {
    struct Row {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    };
    // Backslashes are plain characters except before a quote. There \" gives a literal quote,
    // while two backslashes and a quote give one backslash and a quote that opens or closes.
    // Inside quotes a doubled quote gives one quote. Quotes may begin in mid-argument without
    // splitting it: c"d e"f becomes cd ef.
    const Row rows[] = {
        {L"kodaris.exe la a.txt", {L"kodaris.exe", L"la", L"a.txt"}},
        {L"\"C:\\Program Files\\k.exe\" x", {L"C:\\Program Files\\k.exe", L"x"}},
        {L"k  \t a   b ", {L"k", L"a", L"b"}},
        {L"k \"a b\" c\"d e\"f", {L"k", L"a b", L"cd ef"}},
        {L"k \"\" x", {L"k", L"", L"x"}},
        {L"k C:\\dir\\ a\\\\b", {L"k", L"C:\\dir\\", L"a\\\\b"}},
        {L"k a\\\"b \"c\\\\\" d", {L"k", L"a\"b", L"c\\", L"d"}},
        {L"k \"a\"\"b\" c", {L"k", L"a\"b", L"c"}},
        {L"C:\\k\\prog.exe", {L"C:\\k\\prog.exe"}},
    };
    for (const Row& row : rows) {
        if (host::windows::splitCommandLine(row.line) != row.arguments) {
            fail(__FILE__, __LINE__, "split differs for " + host::windows::oemName(row.line));
        }
    }
}

// This program again, as a child that prints the arguments it was given.
constexpr const char* PRINT_ARGUMENTS = "--print-arguments";

// Starts this program with the given raw argument text and returns everything it prints. Standard
// output and error share one pipe, so an error message from the child ends up in the compared text
// as well.
std::string runSelf(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader, writer;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) return "no pipe";
    // The pipe was created with both ends inheritable, but the child needs only the writing end;
    // the reading end stays with this process.
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = writer;
    const std::wstring self = host::windows::moduleFileName();
    // Kept in a string that can be changed, because CreateProcessW may write into the command line
    // it is given. The program's path is quoted so that spaces in it do not split it.
    std::wstring line = L"\"" + self + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child holds its own copy of the writing end. While this process kept one open too, the
    // read loop below would never reach the end of the pipe.
    CloseHandle(writer);
    std::string output;
    char buffer[4096];
    for (DWORD got = 0; ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got > 0;) output.append(buffer, got);
    CloseHandle(reader);
    if (!started) return "not started";
    // Waits only after reading to the end: a child that filled the pipe would block in its output,
    // and waiting for it first would then never finish.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return output;
}

HOST_TEST(ArgumentsArriveAsOemBytes) {
    const std::optional<OemLetter> letter = letterOfThisCodePage();
    const std::wstring special = letter ? std::wstring{L'x', letter->character} : L"x";
    const std::string expected = letter ? std::string{'x', letter->byte} : "x";
    const std::string output = runSelf(std::wstring(L"--print-arguments \"a b\" ") + special + L" /DA! \u4E2D");
    // The program's own name is not among the printed arguments. The last one is a character
    // without an OEM byte and arrives as a vertical bar; quotes are gone and the space inside them
    // is kept.
    CHECK_EQ(output, "[--print-arguments][a b][" + expected + "][/DA!][|]");
}

// ---- The console -----------------------------------------------------------

KEY_EVENT_RECORD key(WORD virtualKey, wchar_t character, DWORD state = 0, bool down = true, WORD repeat = 1) {
    KEY_EVENT_RECORD event{};
    event.bKeyDown = down;
    event.wRepeatCount = repeat;
    event.wVirtualKeyCode = virtualKey;
    event.uChar.UnicodeChar = character;
    event.dwControlKeyState = state;
    return event;
}

HOST_TEST(KeyEventsBecomeDosCodes) {
    struct Row {
        const char* name;
        KEY_EVENT_RECORD event;
        std::vector<int> codes;
    };
    constexpr DWORD CTRL = LEFT_CTRL_PRESSED, ALT = LEFT_ALT_PRESSED, SHIFT = SHIFT_PRESSED;
    // A key without a character gives two codes, 0 and then its number, so Left gives 0 75 and
    // Ctrl-Left 0 115. A repeat count repeats the pair whole: 0 75 0 75. Alt with a letter gives
    // nothing, but right Alt with left Ctrl is how AltGr arrives, and its character must pass. Key
    // releases give nothing, except for Alt, whose release carries the character typed on the
    // keypad.
    const Row rows[] = {
        {"Left", key(VK_LEFT, 0), {0, 75}},
        {"Right", key(VK_RIGHT, 0, ENHANCED_KEY), {0, 77}},
        {"Home", key(VK_HOME, 0), {0, 71}},
        {"End", key(VK_END, 0), {0, 79}},
        {"Ins", key(VK_INSERT, 0), {0, 82}},
        {"Del", key(VK_DELETE, 0), {0, 83}},
        {"Up", key(VK_UP, 0), {0, 72}},
        {"Down", key(VK_DOWN, 0), {0, 80}},
        {"Ctrl-Left", key(VK_LEFT, 0, CTRL), {0, 115}},
        {"Ctrl-Right", key(VK_RIGHT, 0, RIGHT_CTRL_PRESSED), {0, 116}},
        {"Ctrl-End", key(VK_END, 0, CTRL), {0, 117}},
        {"Ctrl-Home", key(VK_HOME, 0, CTRL), {0, 119}},
        {"Shift-Left", key(VK_LEFT, 0, SHIFT), {0, 75}},
        {"Alt-Left", key(VK_LEFT, 0, ALT), {}},
        {"Ctrl-Shift-Left", key(VK_LEFT, 0, CTRL | SHIFT), {}},
        {"Backspace", key(VK_BACK, 8), {8}},
        {"Ctrl-Backspace", key(VK_BACK, 127, CTRL), {8}},
        {"Enter", key(VK_RETURN, 13), {13}},
        {"Ctrl-Enter", key(VK_RETURN, 10, CTRL), {13}},
        {"Esc", key(VK_ESCAPE, 27), {27}},
        {"a", key('A', L'a'), {'a'}},
        {"Shift-a", key('A', L'A', SHIFT), {'A'}},
        {"Ctrl-a", key('A', 1, CTRL), {1}},
        {"Alt-a", key('A', L'a', ALT), {}},
        {"AltGr-q", key('Q', L'\\', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {'\\'}},
        {"three a held", key('A', L'a', 0, true, 3), {'a', 'a', 'a'}},
        {"two Left held", key(VK_LEFT, 0, 0, true, 2), {0, 75, 0, 75}},
        {"a let go", key('A', L'a', 0, false), {}},
        {"F1", key(VK_F1, 0), {}},
        {"Shift alone", key(VK_SHIFT, 0, SHIFT), {}},
        {"Ctrl-Space", key(VK_SPACE, 0, CTRL), {}},
        {"no OEM byte", key('X', L'\u4E2D'), {}},
        {"Alt and 130 on the keypad", key(VK_MENU, L'\u00E9', 0, false), {}},
    };
    for (const Row& row : rows) {
        std::deque<int> codes;
        host::windows::decodeKeyEvent(row.event, codes);
        std::vector<int> expected = row.codes;
        // The character typed with Alt arrives as its OEM byte, where it has one.
        if (std::string(row.name).starts_with("Alt and")) {
            // The expected code depends on the code page, so it is worked out here; without an OEM
            // byte for the letter the row keeps its empty list. The cast gives 130 for byte 82 hex
            // where a signed char would give -126.
            if (std::optional<std::string> byte = host::windows::toOem(L"\u00E9")) {
                expected = {static_cast<unsigned char>((*byte)[0])};
            }
        }
        if (std::vector<int>(codes.begin(), codes.end()) != expected) {
            fail(__FILE__, __LINE__,
                 std::string(row.name) + ": " + shown(std::vector<int>(codes.begin(), codes.end())) + ", not " +
                     shown(expected));
        }
    }
}

struct Pipe {
    Pipe() { CreatePipe(&reader, &writer, nullptr, 0); }
    ~Pipe() {
        closeWriter();
        CloseHandle(reader);
    }
    void send(const std::string& bytes) {
        DWORD put = 0;
        WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    }
    // Clears the handle so that a case can close the writing end early to mark the end of input
    // and the destructor does not close it a second time.
    void closeWriter() {
        if (writer) CloseHandle(writer);
        writer = nullptr;
    }
    std::string drain() {
        std::string text;
        char buffer[256];
        DWORD available = 0;
        // Looks before reading, because ReadFile on an empty pipe waits while the writing end is
        // open, and here it still is.
        while (PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            DWORD got = 0;
            if (!ReadFile(reader, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            text.append(buffer, got);
        }
        return text;
    }
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
};

// Reads until NO_KEY, so the source must have an end: the pipe case closes its writing end before
// calling this.
std::vector<int> keysUntilEnd(host::windows::WinConsole& console) {
    std::vector<int> keys;
    for (int key; (key = console.readKey()) != host::NO_KEY;) keys.push_back(key);
    return keys;
}

HOST_TEST(PipeKeysAreBytesTestedWithoutBlocking) {
    Pipe input, output;
    // The pipes are declared before the console and so outlive it; they, and not the console,
    // close the handles.
    host::windows::WinConsole console(input.reader, output.writer);
    CHECK(!console.keyWaiting());  // an open, empty pipe
    input.send("xy");
    CHECK(console.keyWaiting());
    CHECK_EQ(console.readKey(), int('x'));
    // The x has been read, so this discards the y. The pipe is still open, and an empty open pipe
    // must then report no key waiting without blocking.
    console.discardWaitingKeys();
    CHECK(!console.keyWaiting());
    // Bytes that a console would decode arrive as they are.
    input.send(std::string("a\0H\x1b[A\r\xE8", 8));
    // Bytes already sent stay readable after the writing end is closed, and the end of input comes
    // after them.
    input.closeWriter();
    // The zero and H are not joined into one key, and the escape sequence is not read as an arrow.
    // The last byte has to arrive as 232 and not as a negative number.
    CHECK_EQ(keysUntilEnd(console), (std::vector<int>{'a', 0, 'H', 27, '[', 'A', 13, 0xE8}));
    CHECK(!console.keyWaiting());
    console.discardWaitingKeys();
    CHECK_EQ(console.readKey(), host::NO_KEY);
}

HOST_TEST(FileKeysAreAllWaiting) {
    Folder folder;
    folder.write("keys", "ab");
    HANDLE file =
        CreateFileW(folder.wideIn("keys").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Pipe output;
    {
        host::windows::WinConsole console(file, output.writer);
        CHECK(console.keyWaiting());
        CHECK_EQ(console.readKey(), int('a'));
        // On a file, unlike an open pipe, everything up to the end counts as waiting, so this
        // skips the b and leaves the console at the end of the file.
        console.discardWaitingKeys();
        CHECK(!console.keyWaiting());
        CHECK_EQ(console.readKey(), host::NO_KEY);
    }
    // Closed after the console's block has ended, so the console does not outlive the handle it
    // was given.
    CloseHandle(file);
}

HOST_TEST(DeviceKeysEndAtOnce) {
    HANDLE device =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    Pipe output;
    {
        host::windows::WinConsole console(device, output.writer);
        // NUL reports its end on the first read, so there is no key and no waiting. An invalid
        // handle has to give the same answer.
        CHECK_EQ(console.readKey(), host::NO_KEY);
        CHECK(!console.keyWaiting());
    }
    CloseHandle(device);
    host::windows::WinConsole none(INVALID_HANDLE_VALUE, output.writer);
    CHECK_EQ(none.readKey(), host::NO_KEY);
}

HOST_TEST(OutputEndsLinesWithCrLfAndClearsOnlyAConsole) {
    Pipe input, output;
    host::windows::WinConsole console(input.reader, output.writer);
    console.write("one\ntwo\r\n");
    console.clearScreen();
    console.write("\b\b100%");
    // Every line feed gets a carriage return, even one that already has it, so two\r\n ends in
    // \r\r\n. Clearing the screen leaves no bytes in a pipe, and the percent sign passes through
    // as text.
    CHECK_EQ(output.drain(), std::string("one\r\ntwo\r\r\n\b\b100%"));
}

HOST_TEST(OwnPathIsThisProgram) {
    auto host = host::makeSystemHost();
    const std::string own = host->ownPath();
    CHECK(host::isProgramFile(own, host::Program::INSTALLER) == false);
    // The file name with its backslash is 22 characters long, so a longer path shows that a folder
    // or drive stands before it.
    CHECK(own.size() > 22);
    CHECK_EQ(host::windows::toWide(own).value_or(L"").size() > 0, true);
    CHECK(host->hostPathExists(own));
    std::string lower = own;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Ties the case to the name of the built program: renaming the executable makes it fail. The
    // path is lowered first because its case depends on how the program was started.
    CHECK(lower.ends_with("\\windows_host_test.exe"));
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the cases are run: the child started by runSelf must print its arguments and
    // stop, or it would run all cases itself and start yet another child.
    if (argc > 1 && std::string(argv[1]) == PRINT_ARGUMENTS) {
        for (const std::string& argument : host::programArguments(argc, argv)) std::printf("[%s]", argument.c_str());
        return 0;
    }
    int passed = 0;
    int failed = 0;
    for (const Case& test : cases()) {
        const int before = failedChecks;
        // An exception, such as one from value() on an empty optional, fails its own case, and the
        // cases after it still run. The folders of the case are removed while the exception
        // unwinds.
        try {
            test.run();
        } catch (const std::exception& error) {
            fail(__FILE__, __LINE__, std::string("exception: ") + error.what());
        }
        const bool ok = failedChecks == before;
        std::printf("%s %s\n", ok ? "[  OK  ]" : "[FAILED]", test.name);
        // The conditional picks the variable itself, so one increment serves both counters.
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code is what a build or script sees: 0 when every case passed, otherwise 1 however
    // many failed.
    return failed == 0 ? 0 : 1;
}
