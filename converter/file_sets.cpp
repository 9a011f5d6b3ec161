#include "converter/file_sets.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "converter/messages.h"
#include "converter/run_exit.h"

namespace kodaris {

namespace {

// Normal, read-only, hidden and system files; no directories.
constexpr std::uint8_t FILE_ATTRIBUTES = host::ATTR_READ_ONLY | host::ATTR_HIDDEN | host::ATTR_SYSTEM;
constexpr std::uint8_t ENTRY_ATTRIBUTES = FILE_ATTRIBUTES | host::ATTR_DIRECTORY;

// A slash separates directories as a backslash does.
constexpr std::string_view DIRECTORY_ENDS = "\\/:";

[[noreturn]] void fail(host::Host& host, std::string_view message, int code) {
    host.write(msg::asLine(message));
    throw RunExit{code};
}

bool endsDirectory(std::string_view pattern) {
    return !pattern.empty() && DIRECTORY_ENDS.find(pattern.back()) != std::string_view::npos;
}

// The pattern's directory, upper case (a to z), up to its last separator.
std::string directoryPrefix(std::string_view pattern) {
    const std::size_t cut = pattern.find_last_of(DIRECTORY_ENDS);
    std::string prefix = cut == std::string_view::npos ? std::string() : std::string(pattern.substr(0, cut + 1));
    for (char& c : prefix)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return prefix;
}

// A text file drops CRs, ends at 1A and breaks lines at LF.
bool fitsOnOneLine(std::string_view name) {
    return name.find_first_of("\r\n\x1A") == std::string_view::npos;
}

// DOS writes base "." extension, so a name without an extension gets a
// trailing dot, which names the same file. A POSIX directory may also hold
// "NAME." as a file of its own; then the name is listed as it stands.
std::string listedName(host::Host& host, const std::string& prefix, const std::string& name) {
    const std::size_t dot = name.find('.');
    std::string line = prefix + name;
    if (dot != std::string::npos && dot != 0) return line;
    std::string dotted = line + ".";
    if (host.exists(line) && !host.sameFile(dotted, line)) return line;
    return dotted;
}

// The next name of the list, or nothing at its end. The temporary list
// itself is never an entry, under whatever name the list reaches it.
std::optional<std::string> nextListEntry(host::Host& host, host::TextReader& list) {
    std::string line;
    while (list.readLine(line, std::string::npos)) {
        // A line cut off by a failed read is no name.
        if (list.failed()) break;
        if (line.back() == '\n') line.pop_back();
        if (line.empty() || line == TEMPORARY_LIST_NAME) continue;
        if (host.sameFile(line, TEMPORARY_LIST_NAME)) continue;
        return line;
    }
    return std::nullopt;
}

}  // namespace

std::size_t buildWildcardList(host::Host& host, std::string_view pattern) {
    std::unique_ptr<host::TextWriter> list = host.createText(TEMPORARY_LIST_NAME);
    if (!list) fail(host, msg::TEMPORARY_LIST_NOT_CREATED, 12);

    std::string search(pattern);
    if (endsDirectory(search)) {
        search += "*.*";
    } else {
        const std::vector<host::DirEntry> first = host.findFiles(search, ENTRY_ATTRIBUTES);
        if (first.empty()) {
            list->close();
            fail(host, msg::FILES_NOT_FOUND, 5);
        }
        // A directory's name stands for every file in it; "." and ".." do not.
        if ((first.front().attributes & host::ATTR_DIRECTORY) && first.front().name[0] != '.') search += "\\*.*";
    }

    const std::string prefix = directoryPrefix(search);
    const std::vector<host::DirEntry> matches = host.findFiles(search, FILE_ATTRIBUTES);
    if (matches.empty()) {
        list->close();
        fail(host, msg::FILES_NOT_FOUND, 5);
    }

    std::size_t unlisted = 0;
    bool written = true;
    for (const host::DirEntry& entry : matches) {
        if (!fitsOnOneLine(entry.name)) {
            host.write(msg::fill(msg::CANNOT_OPEN_FILE, prefix + entry.name));
            ++unlisted;
            continue;
        }
        written = list->write(listedName(host, prefix, entry.name) + "\n") && written;
    }
    // A list cut short by a full disk would leave files out unnoticed.
    if (!list->close() || !written) fail(host, msg::TEMPORARY_LIST_NOT_CREATED, 12);
    return unlisted;
}

void walkList(host::Host& host, std::string_view listName,
              const std::function<FileOutcome(const std::string& inputName)>& convertEntry, std::size_t notConverted) {
    // Closed on every way out, also when an entry ends the run.
    std::unique_ptr<host::TextReader> list = host.openTextRead(listName);
    if (!list) fail(host, msg::LIST_NOT_OPENED, 11);

    while (const std::optional<std::string> entry = nextListEntry(host, *list)) {
        if (convertEntry(*entry) == FileOutcome::NOT_CONVERTED) ++notConverted;
    }
    // A list that cannot be read to its end has not been walked.
    if (list->failed()) fail(host, msg::READ_ERROR, 13);
    list->close();
    list.reset();

    if (listName == TEMPORARY_LIST_NAME) host.remove(TEMPORARY_LIST_NAME);
    if (notConverted != 0) {
        host.write(msg::asLine(msg::NOT_ALL_CONVERTED));
        host.write(msg::fill(msg::NOT_CONVERTED_COUNT, std::to_string(notConverted)));
        throw RunExit{2};
    }
    host.write(msg::asLine(msg::ALL_CONVERTED));
    throw RunExit{0};
}

}  // namespace kodaris
