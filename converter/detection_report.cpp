/*
 * Runs detection over a list of names, prints one line per file read and folds the outcomes into
 * one exit code. reportStandards expands wildcards and passes each file on to reportOne, which
 * opens it, scans it and writes the line. Two spellings travel together: the name used for opening
 * and the name shown, which goes through quotedName so that the ": " before the standard stays
 * unambiguous. Files are handled one after another, since every scan is given the same inputBlock
 * buffer.
 */
#include "converter/detection_report.h"

#include <cstdio>
#include <vector>

#include "converter/croscii_context.h"
#include "converter/file_pass.h"
#include "converter/file_sets.h"
#include "converter/messages.h"
#include "converter/per_file.h"
#include "converter/source_detection.h"
#include "platform/dos_names.h"
#include "platform/program_files.h"

namespace kodaris {

namespace {

constexpr std::string_view STANDARD_INPUT = "-";

enum class Found { DETECTED, NOT_DETECTED, MISSING };

// The name as it stands on disk: the directory as the user spelled it and
// the entry's own name, so another program can open it as written.
std::string nameOnDisk(host::Host& host, const std::string& name) {
    const std::vector<host::DirEntry> found =
        host.findFiles(name, host::ATTR_READ_ONLY | host::ATTR_HIDDEN | host::ATTR_SYSTEM);
    // Without exactly one match the typed name stands, so a missing file is reported as the user
    // wrote it.
    if (found.size() != 1) return name;
    return std::string(host::dos::directoryPart(name)) + found.front().name;
}

bool needsQuoting(std::string_view name) {
    // A leading quote would look like the quoted form, and ": " like the separator before the
    // standard. A quote further in, as in a"b, needs no quoting by itself.
    if (name.starts_with('"') || name.find(": ") != std::string_view::npos) return true;
    for (const char c : name) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as below
        // 0x20 and be taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (c == '\\' && !host::backslashSeparatesHostPaths()) return true;
    }
    return false;
}

}  // namespace

std::string quotedName(std::string_view name) {
    if (!needsQuoting(name)) return std::string(name);
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Once a name is quoted, every backslash is doubled, even where it separates directories,
        // so the escapes can be undone without knowing the host.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Room for backslash, x, two hex digits and the terminating null: byte 0x1B becomes
            // \x1B.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

namespace {

// Opens `name` but prints `shown`. An input that cannot be opened is MISSING; a failed read gives
// a warning, no result line, and NOT_DETECTED.
Found reportOne(host::Host& host, Report& report, const std::string& name, const std::string& shown) {
    std::unique_ptr<host::File> input = name == STANDARD_INPUT ? host.openStandardInput() : host.openRead(name);
    if (!input) {
        report.warn(name == STANDARD_INPUT ? msg::fill(report.text(msg::FILE_NOT_FOUND), shown)
                                           : inputNotOpened(host, report, name, shown));
        return Found::MISSING;
    }
    // A length of zero or less sets no limit on the scan; only a negative one also selects the
    // smaller block.
    const long long length = input->length();
    // A stream keeps what is read to be read again: it is read a block at a time.
    const DetectionResult detected =
        scanForSourceStandard(*input, length <= 0 ? UINT64_MAX : static_cast<std::uint64_t>(length), inputBlock,
                              length < 0 ? INPUT_BLOCK_SIZE : sizeof inputBlock);
    if (detected.status == DetectionStatus::READ_FAILED) {
        report.warn(msg::asLine(report.text(msg::READ_ERROR)));
        return Found::NOT_DETECTED;
    }
    // Plain ASCII is tested first, so such a file counts as detected whatever `standard` holds.
    const StandardId standard = detected.plainAscii ? ASCII : detected.standard;
    const std::string line(plainName(standard, report.language() == host::Language::ENGLISH));
    host.write((report.quiet() ? line : quotedName(shown) + ": " + line) + "\n");
    return standard == UNDETECTED ? Found::NOT_DETECTED : Found::DETECTED;
}

}  // namespace

ExitCode reportStandards(host::Host& host, Report& report, const std::vector<std::string>& names) {
    bool missing = false;
    bool undetected = false;
    const auto note = [&](Found found) {
        missing = missing || found == Found::MISSING;
        undetected = undetected || found == Found::NOT_DETECTED;
    };
    // With no name, standard input, as other detectors read it.
    const std::vector<std::string> toDetect =
        names.empty() ? std::vector<std::string>{std::string(STANDARD_INPUT)} : names;
    for (const std::string& name : toDetect) {
        // "-" goes through as it stands, with no lookup on disk.
        if (name == STANDARD_INPUT || !host::dos::hasWildcard(name)) {
            note(reportOne(host, report, name, name == STANDARD_INPUT ? name : nameOnDisk(host, name)));
            continue;
        }
        const std::optional<WildcardSet> set = findWildcardSet(host, report, name, false);
        if (!set) {
            report.warn(msg::asLine(report.text(msg::FILES_NOT_FOUND)));
            missing = true;
            continue;
        }
        // Files the set left out get no line here, yet still keep the exit code from being
        // CONVERTED.
        if (set->leftOut > 0) undetected = true;
        for (const SetEntry& entry : set->entries) {
            // "a: b.txt" in the current directory would read as a name on drive A.
            const bool readsAsDrive =
                entry.name.size() > 1 && entry.name[1] == ':' && host::dos::directoryPart(name).empty();
            note(reportOne(host, report, readsAsDrive ? "./" + entry.name : entry.name, entry.name));
        }
    }
    // A missing input outranks an undetected one: with one of each, the result is INPUT_NOT_FOUND.
    if (missing) return ExitCode::INPUT_NOT_FOUND;
    return undetected ? ExitCode::NOT_DETECTED : ExitCode::CONVERTED;
}

}  // namespace kodaris
