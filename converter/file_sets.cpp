#include "converter/file_sets.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "converter/messages.h"
#include "platform/dos_names.h"
#include "platform/program_files.h"

namespace kodaris {

namespace {

// Normal, read-only, hidden and system files; no directories.
constexpr std::uint8_t FILE_ATTRIBUTES = host::ATTR_READ_ONLY | host::ATTR_HIDDEN | host::ATTR_SYSTEM;
constexpr std::uint8_t ENTRY_ATTRIBUTES = FILE_ATTRIBUTES | host::ATTR_DIRECTORY;

constexpr std::size_t SHOWN_OF_A_LONG_NAME = 40;

bool endsDirectory(std::string_view pattern) {
    return !pattern.empty() && host::dos::DIRECTORY_ENDS.find(pattern.back()) != std::string_view::npos;
}

// A name that holds a separator, a drive colon or what cannot stand on one
// line of a list would reach another file, or none, by DOS's rules.
bool dosCanName(std::string_view name) {
    return name.find_first_of("\\:\r\n\x1A") == std::string_view::npos;
}

// DOS shows base "." extension, so a name without an extension gets a
// trailing dot, which names the same file; a host that holds "NAME." as a
// file of its own beside "NAME" shows that one so.
std::string shownName(const std::string& name, const std::set<std::string>& names) {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot != 0) return name;
    if (names.contains(name + ".")) return name;
    return name + ".";
}

// The pattern, made to stand for every file of a directory it names.
std::optional<std::string> searchPattern(host::Host& host, std::string_view pattern) {
    std::string search(pattern);
    if (endsDirectory(search)) return search + "*.*";
    const std::vector<host::DirEntry> first = host.findFiles(search, ENTRY_ATTRIBUTES);
    if (first.empty()) return std::nullopt;
    // A directory's name stands for every file in it; "." and ".." do not.
    if ((first.front().attributes & host::ATTR_DIRECTORY) && first.front().name[0] != '.') search += "\\*.*";
    return search;
}

// Reads a line of the list no longer than a name can be; a longer one is
// read to its end in bounded memory, reported and counted. None at the end.
std::optional<std::string> nextLine(Report& report, host::TextReader& list, std::size_t& tooLong) {
    // Room for the longest name, its line feed, and one byte more.
    const std::size_t capacity = host::longestNameLength() + 2;
    std::string line;
    while (list.readLine(line, capacity)) {
        // A line cut off by a failed read is no name.
        if (list.failed()) return std::nullopt;
        if (line.back() == '\n') {
            line.pop_back();
            return line;
        }
        if (line.size() < capacity - 1) return line;  // the last line, without its line feed
        for (int byte = list.nextByte(); byte >= 0 && byte != '\n';) byte = list.nextByte();
        if (list.failed()) return std::nullopt;
        report.warn(msg::fill(report.text(msg::NAME_TOO_LONG), line.substr(0, SHOWN_OF_A_LONG_NAME)));
        ++tooLong;
    }
    return std::nullopt;
}

}  // namespace

WildcardSet buildWildcardSet(host::Host& host, Report& report, std::string_view pattern) {
    std::optional<WildcardSet> set = findWildcardSet(host, report, pattern);
    if (!set) endRun(report, msg::FILES_NOT_FOUND, ExitCode::NOTHING_MATCHED);
    return std::move(*set);
}

std::optional<WildcardSet> findWildcardSet(host::Host& host, Report& report, std::string_view pattern,
                                           bool onlyDosNames) {
    const std::optional<std::string> search = searchPattern(host, pattern);
    const std::vector<host::DirEntry> matches =
        search ? host.findFiles(*search, FILE_ATTRIBUTES) : std::vector<host::DirEntry>{};
    if (matches.empty()) return std::nullopt;

    // Shown with the directory in capitals, as DOS lists it; opened through
    // the directory the user's own spelling names, which wins where a host
    // holds two that differ only in case.
    const std::string spelled(host::dos::directoryPart(*search));
    std::string capitals = spelled;
    host::dos::upperAsciiInPlace(capitals);
    std::set<std::string> names;
    for (const host::DirEntry& entry : matches) names.insert(entry.name);

    WildcardSet set;
    for (const host::DirEntry& entry : matches) {
        const SetEntry listed{spelled + entry.name, capitals + shownName(entry.name, names)};
        // A backslash inside a name reads as a separator on every host.
        const bool reachable = !onlyDosNames && entry.name.find('\\') == std::string::npos;
        if (!reachable && !dosCanName(entry.name)) {
            report.warn(
                msg::fill(report.text(msg::CANNOT_OPEN_FILE), (onlyDosNames ? capitals : spelled) + entry.name));
            ++set.leftOut;
            continue;
        }
        set.entries.push_back(listed);
    }
    return set;
}

ListSummary convertSet(const WildcardSet& set, EntryConverter& converter) {
    ListSummary summary{set.leftOut};
    for (const SetEntry& entry : set.entries) {
        if (converter.convert(entry) == FileOutcome::NOT_CONVERTED) ++summary.notConverted;
    }
    summary.notConverted += converter.finish();
    return summary;
}

ListSummary walkList(host::Host& host, Report& report, std::string_view listName, EntryConverter& converter) {
    // Closed on every way out, also when an entry ends the run.
    std::unique_ptr<host::TextReader> list = host.openTextRead(listName);
    if (!list) endRun(report, msg::LIST_NOT_OPENED, ExitCode::LIST_NOT_OPENED);

    ListSummary summary;
    while (const std::optional<std::string> line = nextLine(report, *list, summary.notConverted)) {
        if (line->empty() || *line == TEMPORARY_LIST_NAME) continue;
        if (converter.convert(SetEntry{*line, *line}) == FileOutcome::NOT_CONVERTED) ++summary.notConverted;
    }
    summary.notConverted += converter.finish();
    // A list that cannot be read to its end has not been walked.
    if (list->failed()) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
    list->close();
    list.reset();
    if (listName == TEMPORARY_LIST_NAME) host.remove(TEMPORARY_LIST_NAME);
    return summary;
}

ExitCode endOfList(Report& report, const ListSummary& summary) {
    if (summary.notConverted != 0) {
        report.warn(msg::asLine(report.text(msg::NOT_ALL_CONVERTED)) +
                    msg::fill(report.text(msg::NOT_CONVERTED_COUNT), std::to_string(summary.notConverted)));
        return ExitCode::NOT_ALL_CONVERTED;
    }
    report.write(msg::asLine(report.text(msg::ALL_CONVERTED)));
    return ExitCode::CONVERTED;
}

}  // namespace kodaris
