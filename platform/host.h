// The host layer: the DOS services that kodaris and ugradik need, on whatever
// system they run. Program logic talks to the operating system only through a
// Host, so a test can hand a program a scripted console and clock while the
// files stay real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An open file, raw bytes. Closed by close() or when destroyed.
class File {
public:
    virtual ~File() = default;
    // Bytes read (0 at the end), or -1 on a failure.
    virtual long read(void* buffer, std::size_t size) = 0;
    // Bytes written, or -1 on a failure; never buffered.
    virtual long write(const void* buffer, std::size_t size) = 0;
    virtual bool seekToStart() = 0;
    // Length in bytes, or -1 when it cannot be taken.
    virtual long long length() = 0;
    // False when closing reports a failure (counts as a failed write).
    virtual bool close() = 0;
};

// A text file opened for reading: every CR is dropped and a byte 1A ends it.
class TextReader {
public:
    explicit TextReader(std::unique_ptr<File> file);
    // The next byte, or -1 at the end of the text (or on a read failure).
    int nextByte();
    // Reads like C's fgets with a buffer of `capacity` bytes: up to
    // capacity - 1 bytes, stopping after a line feed. False when nothing was
    // read because the text had ended.
    bool readLine(std::string& line, std::size_t capacity);
    bool failed() const { return failed_; }
    void close();

private:
    std::unique_ptr<File> file_;
    unsigned char buffer_[4096];
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// A text file opened for writing: every line feed is written as CR LF.
class TextWriter {
public:
    explicit TextWriter(std::unique_ptr<File> file);
    ~TextWriter();
    bool write(std::string_view text);
    // False when any write or the close failed.
    bool close();

private:
    std::unique_ptr<File> file_;
    bool ok_ = true;
};

class Host {
public:
    virtual ~Host() = default;

    // ---- Console -------------------------------------------------------
    // Standard output, in order; flushed before any key is read.
    virtual void write(std::string_view text) = 0;
    void write(char c) { write(std::string_view(&c, 1)); }
    // One DOS key code (0 to 255; an extended key is 0 and then its scan
    // code), without echo; NO_KEY at the end of input.
    virtual int readKey() = 0;
    // Does not block.
    virtual bool keyWaiting() = 0;
    // Reads away every key available at this moment, without blocking.
    virtual void discardWaitingKeys() = 0;
    virtual void clearScreen() = 0;

    // ---- Clock ---------------------------------------------------------
    virtual std::uint32_t seconds() = 0;
    // Sleeps until the second count has moved on by `count`.
    virtual void pauseSeconds(unsigned count) = 0;

    // ---- The program itself --------------------------------------------
    // Full host path of the running program file.
    virtual std::string ownPath() = 0;

    // ---- Host paths: the own path and the names built from it -----------
    // Used on the host as they are, with no drive mapping and no case rules.
    virtual std::unique_ptr<File> openReadHostPath(std::string_view path) = 0;
    virtual bool hostPathExists(std::string_view path) = 0;
    std::unique_ptr<TextReader> openTextReadHostPath(std::string_view path);

    // ---- Files (DOS names, resolved by the drive and case rules) ---------
    // Regular files only; nullptr when the name reaches none.
    virtual std::unique_ptr<File> openRead(std::string_view name) = 0;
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
    // Both names reach one and the same existing file.
    virtual bool sameFile(std::string_view a, std::string_view b) = 0;
    // Puts `replacement` in the place of the existing file `target` in one
    // step, keeping the target's permission bits. The target is never lost:
    // on a failure both files stay as they were. Fails on a read-only target.
    virtual bool replaceFile(std::string_view target, std::string_view replacement) = 0;
    virtual std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) = 0;

    // Text files on top of the raw services.
    std::unique_ptr<TextReader> openTextRead(std::string_view name);
    std::unique_ptr<TextWriter> createText(std::string_view name);

    // ---- Drives and directories ----------------------------------------
    // 0 = A, 1 = B, 2 = C, ...
    virtual int currentDrive() = 0;
    // An unmapped drive leaves the current drive as it was.
    virtual void setCurrentDrive(int drive) = 0;
    // Without drive and leading separator; empty for the root.
    virtual std::string currentDirectory(int drive) = 0;
    virtual bool changeDirectory(std::string_view name) = 0;
};

// The host of this machine: real terminal or pipe, real clock, real files,
// drives mapped by KODARIS_DRIVES (or `driveMapping` when given).
std::unique_ptr<Host> makeSystemHost(std::optional<std::string> driveMapping = std::nullopt);

}  // namespace host
