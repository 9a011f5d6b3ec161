#include "converter/file_sets.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "converter/messages.h"
#include "converter/run_exit.h"
#include "platform/dos_names.h"

namespace kodaris {

namespace {

// Normal, read-only, hidden and system files; no directories.
constexpr std::uint8_t FILE_ATTRIBUTES = host::ATTR_READ_ONLY | host::ATTR_HIDDEN | host::ATTR_SYSTEM;
constexpr std::uint8_t ENTRY_ATTRIBUTES = FILE_ATTRIBUTES | host::ATTR_DIRECTORY;

bool endsDirectory(std::string_view pattern) {
    return !pattern.empty() && host::dos::DIRECTORY_ENDS.find(pattern.back()) != std::string_view::npos;
}

// The pattern's directory, upper case (a to z), up to its last separator.
std::string directoryPrefix(std::string_view pattern) {
    std::string prefix(host::dos::directoryPart(pattern));
    host::dos::upperAsciiInPlace(prefix);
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
    if (!list) endRun(host, msg::TEMPORARY_LIST_NOT_CREATED, ExitCode::TEMPORARY_LIST_NOT_CREATED);

    std::string search(pattern);
    if (endsDirectory(search)) {
        search += "*.*";
    } else {
        const std::vector<host::DirEntry> first = host.findFiles(search, ENTRY_ATTRIBUTES);
        if (first.empty()) {
            list->close();
            endRun(host, msg::FILES_NOT_FOUND, ExitCode::NOTHING_MATCHED);
        }
        // A directory's name stands for every file in it; "." and ".." do not.
        if ((first.front().attributes & host::ATTR_DIRECTORY) && first.front().name[0] != '.') search += "\\*.*";
    }

    const std::string prefix = directoryPrefix(search);
    const std::vector<host::DirEntry> matches = host.findFiles(search, FILE_ATTRIBUTES);
    if (matches.empty()) {
        list->close();
        endRun(host, msg::FILES_NOT_FOUND, ExitCode::NOTHING_MATCHED);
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
    if (!list->close() || !written) endRun(host, msg::TEMPORARY_LIST_NOT_CREATED, ExitCode::TEMPORARY_LIST_NOT_CREATED);
    return unlisted;
}

ListSummary walkList(host::Host& host, std::string_view listName,
                     const std::function<FileOutcome(const std::string& inputName)>& convertEntry,
                     std::size_t notConverted) {
    // Closed on every way out, also when an entry ends the run.
    std::unique_ptr<host::TextReader> list = host.openTextRead(listName);
    if (!list) endRun(host, msg::LIST_NOT_OPENED, ExitCode::LIST_NOT_OPENED);

    ListSummary summary{notConverted};
    while (const std::optional<std::string> entry = nextListEntry(host, *list)) {
        if (convertEntry(*entry) == FileOutcome::NOT_CONVERTED) ++summary.notConverted;
    }
    // A list that cannot be read to its end has not been walked.
    if (list->failed()) endRun(host, msg::READ_ERROR, ExitCode::READ_ERROR);
    list->close();
    list.reset();
    if (listName == TEMPORARY_LIST_NAME) host.remove(TEMPORARY_LIST_NAME);
    return summary;
}

ExitCode endOfList(host::Console& console, const ListSummary& summary) {
    if (summary.notConverted != 0) {
        console.write(msg::asLine(msg::NOT_ALL_CONVERTED));
        console.write(msg::fill(msg::NOT_CONVERTED_COUNT, std::to_string(summary.notConverted)));
        return ExitCode::NOT_ALL_CONVERTED;
    }
    console.write(msg::asLine(msg::ALL_CONVERTED));
    return ExitCode::CONVERTED;
}

}  // namespace kodaris
