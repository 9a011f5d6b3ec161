// The host layer: the DOS services that kodaris and ugradik need, on whatever
// system they run. Program logic talks to the operating system only through a
// Host, so a test can hand a program a scripted console and clock, or files
// held in memory. The services come in four concerns, each an interface of
// its own, so a part of a program can ask for just the one it uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/text_file.h"

namespace host {

// Returned by readKey when no key will ever come (end of input).
inline constexpr int NO_KEY = -1;

// DOS directory-entry attributes, as the directory search reports them.
inline constexpr std::uint8_t ATTR_READ_ONLY = 0x01;
inline constexpr std::uint8_t ATTR_HIDDEN = 0x02;
inline constexpr std::uint8_t ATTR_SYSTEM = 0x04;
inline constexpr std::uint8_t ATTR_DIRECTORY = 0x10;

struct DirEntry {
    std::string name;
    std::uint8_t attributes = 0;
};

// Which file a name reaches, whatever name reached it (a hard link, another
// spelling, another path).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// A new file written to take the place of another one, the target, only when
// it is complete. It is created beside the target (beside the file a link
// leads to), under a name of its own that no other run shares, never opening
// anything that stands there already. Until committed, dropping it removes it,
// and so does a signal that ends the program; the target stays as it was.
class Replacement {
public:
    virtual ~Replacement() = default;
    virtual File& file() = 0;
    // Puts the bytes written so far on disk, where a file's text depends on
    // them: a replacement that takes an existing file's place. A file made
    // under a new name (createReplacement on a name where nothing stood)
    // holds only what its run can make again, and is left to the system's
    // own writing, as a plain copy is.
    virtual bool sync() { return file().sync(); }
    // Puts the file's bytes on disk (as sync does), closes it and puts it in
    // the target's place in one step, with the target's permissions (and
    // owner and group, where the host lets it); then the directory's entries
    // on disk too (but for a new name): at once, or for a file converted in
    // place (`opened` given), with the other files of its directory, before
    // the program works in another directory, waits for a key or ends.
    // False when that fails, the close reports a failure, or the target is no
    // longer what the replacement was made for (targetChanged): the target is
    // as it was and the new file is gone.
    virtual bool commit() = 0;
    // After a failed commit: another program had changed, swapped or removed
    // the target, or made a file where none stood.
    virtual bool targetChanged() const { return false; }
    // The new file, which stands under the target's name once committed,
    // where the host knows it from making it, without another look.
    virtual std::optional<FileId> madeFile() const { return std::nullopt; }
    // Does commit() look at the target's file just before putting the new
    // one in its place, and refuse (targetChanged) when it no longer stands
    // exactly as `opened` (the same file, length and time of change)? The
    // caller then need not look at the input itself once it is read.
    virtual bool checksOpened() const { return false; }
    // Do the bytes go to a file the replacement made, which nobody sees
    // before the commit (not straight to a device or a pipe)?
    virtual bool intoNewFile() const { return false; }
};

enum class Stream { OUTPUT, ERRORS };

// Standard output and the keyboard.
class Console {
public:
    virtual ~Console() = default;
    // Standard output, in order; flushed before any key is read.
    virtual void write(std::string_view text) = 0;
    void write(char c) { write(std::string_view(&c, 1)); }
    // Standard error, for messages while standard output carries data.
    virtual void writeErrors(std::string_view text) = 0;
    // One DOS key code (0 to 255; an extended key is 0 and then its scan
    // code), without echo; NO_KEY at the end of input.
    virtual int readKey() = 0;
    // Does not block.
    virtual bool keyWaiting() = 0;
    // Reads away every key available at this moment, without blocking.
    virtual void discardWaitingKeys() = 0;
    virtual void clearScreen() = 0;
    // Is the stream a terminal (a console), where someone may be watching?
    virtual bool isTerminal(Stream stream) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Sleeps until the host's count of whole seconds has moved on by `count`.
    virtual void pauseSeconds(unsigned count) = 0;
};

// Why a name cannot be opened for reading, or a file cannot be written in its
// place: as the host sees it when asked, right after the failure.
enum class OpenFailure {
    NOT_FOUND,            // no file of that name
    NO_PERMISSION,        // there, but this user may not read it
    IS_DIRECTORY,         // the name reaches a directory
    NO_SUCH_FOLDER,       // the folder it would stand in is not there
    READ_ONLY,            // the file is read-only
    FOLDER_NOT_WRITABLE,  // no new file can be made in its folder
    OTHER,                // none of these (a device, a full name table, ...)
};

// Files by DOS name (resolved by the drive and case rules), and by host path
// for the program's own file and the names built from it.
class Files {
public:
    virtual ~Files() = default;

    // Host paths, used as they are, with no drive mapping and no case rules.
    virtual std::unique_ptr<File> openReadHostPath(std::string_view path) = 0;
    virtual bool hostPathExists(std::string_view path) = 0;

    // Regular files only; nullptr when the name reaches none.
    virtual std::unique_ptr<File> openRead(std::string_view name) = 0;
    // The name leads through a symbolic link that is never followed: another
    // user's, in a directory that is sticky and anyone may write (as /tmp).
    // No file is opened, created or replaced through one.
    virtual bool refusedLink(std::string_view) { return false; }
    // Creates or truncates, read and write. Fails on a read-only file.
    virtual std::unique_ptr<File> createReadWrite(std::string_view name) = 0;
    // Attributes of whatever the name reaches (file or directory).
    virtual std::optional<std::uint8_t> attributes(std::string_view name) = 0;
    bool exists(std::string_view name) { return attributes(name).has_value(); }
    // A regular file that is not read-only.
    virtual bool isWritableFile(std::string_view name) = 0;
    // Never replaces an existing file.
    virtual bool rename(std::string_view from, std::string_view to) = 0;
    // Regular files only.
    virtual bool remove(std::string_view name) = 0;
    // Puts a directory's entries (a rename, a new file) on disk; false on a failure.
    virtual bool syncDirectory(std::string_view name) = 0;
    // Both names reach one and the same existing file.
    virtual bool sameFile(std::string_view a, std::string_view b) = 0;
    // The file an existing name reaches.
    virtual std::optional<FileId> fileId(std::string_view name) = 0;
    // A replacement for the file the name reaches, or for a file of that name
    // to be made. None when the target cannot be replaced: it is read-only or
    // not writable by this user, or no new file can be made beside it. A
    // target that is a device or a pipe is written directly. `opened` is how
    // the target stood when it was opened to be read (a file converted in
    // place): the new file is made only beside that very file. The commit
    // puts it in place only while the name still reaches the file the
    // replacement was made for (`opened`, else the one there now), unchanged,
    // or, where none stood, while none does.
    virtual std::unique_ptr<Replacement> createReplacement(std::string_view target,
                                                           std::optional<FileState> opened = std::nullopt) = 0;

    // For the installer, which never follows a link in a mail reader's
    // directory: the name reaches a symbolic link (a reparse point) itself.
    virtual bool isLink(std::string_view name) = 0;
    // The entry the name reaches (never through a link) belongs to the user
    // running, or to the administrator; true where the host has no owners.
    virtual bool ownedByUser(std::string_view name) = 0;
    // A replacement like createReplacement's, but for a target that is not a
    // link (none otherwise), whose new file takes the permissions (and owner
    // and group, where the host lets it) of `model`, an existing regular
    // file that is not a link, or is private to this user when `model` is
    // empty.
    virtual std::unique_ptr<Replacement> createReplacementLike(std::string_view target, std::string_view model) = 0;

    // After openRead failed: why.
    virtual OpenFailure whyNotReadable(std::string_view name) = 0;
    // After createReplacement or createReadWrite failed: why.
    virtual OpenFailure whyNotWritable(std::string_view target) = 0;

    // The program's standard input as a file to convert: its length is that
    // of a regular file, -1 for a pipe; going back to its start works once,
    // whatever the input is (what was read is kept, on disk past a block).
    virtual std::unique_ptr<File> openStandardInput() = 0;
    // Standard output as the output of a conversion: written directly.
    virtual std::unique_ptr<Replacement> standardOutput() = 0;

    // Text files on top of the raw services.
    std::unique_ptr<TextReader> openTextRead(std::string_view name);
    std::unique_ptr<TextReader> openTextReadHostPath(std::string_view path);
    std::unique_ptr<TextWriter> createText(std::string_view name);
};

// The directory search and the current drive and directories.
class Directories {
public:
    virtual ~Directories() = default;
    // The entries of one directory matching the last part of `pattern`, in
    // byte order of their names; hidden, system and directory entries only
    // when the mask asks for them.
    virtual std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) = 0;
    // The same search, each match handed to `found` in that order as it is
    // made, with no list of them all held (a set of many files stays small);
    // `found` returns false to end the search early. Of the attributes, those
    // the mask selects by (hidden, system, directory) are always right; the
    // read-only one may be left out.
    virtual void searchFiles(std::string_view pattern, std::uint8_t attributeMask,
                             const std::function<bool(std::string_view name, std::uint8_t attributes)>& found) {
        for (const DirEntry& entry : findFiles(pattern, attributeMask)) {
            if (!found(entry.name, entry.attributes)) return;
        }
    }
    // 0 = A, 1 = B, 2 = C, ...
    virtual int currentDrive() = 0;
    // An unmapped drive leaves the current drive as it was.
    virtual void setCurrentDrive(int drive) = 0;
    // Without drive and leading separator; empty for the root.
    virtual std::string currentDirectory(int drive) = 0;
    virtual bool changeDirectory(std::string_view name) = 0;
};

// The language the programs write their texts in.
enum class Language { CROATIAN, ENGLISH };

// English when the locale's language is: the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty begins with "en"; else the programs'
// own texts (C and POSIX included).
Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

class Host : public Console, public Clock, public Files, public Directories {
public:
    // Read once, when the host is made.
    virtual Language language() = 0;
    // Full host path of the running program file.
    virtual std::string ownPath() = 0;
    // Where this user keeps the programs' own files (the user-defined
    // standards), as a host path ending in its separator; none where the
    // host has no such place.
    virtual std::optional<std::string> configDirectory() = 0;
    // The host lasts until the program ends: what it still holds open when
    // it goes (after putting on disk what it owes) is left to the end of
    // the program to close.
    virtual void endsWithProgram() {}
};

// The host of this machine: real terminal or pipe, real clock, real files,
// drives mapped by KODARIS_DRIVES (or `driveMapping` when given).
std::unique_ptr<Host> makeSystemHost(std::optional<std::string> driveMapping = std::nullopt);

}  // namespace host
