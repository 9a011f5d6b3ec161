#include "converter/detection_report.h"

#include <algorithm>

#include "converter/croscii_context.h"
#include "converter/file_pass.h"
#include "converter/file_sets.h"
#include "converter/messages.h"
#include "converter/source_detection.h"
#include "platform/dos_names.h"

namespace kodaris {

namespace {

// A file nothing decided: plain ASCII when no byte lies above 0x7F and no
// CROSCII character is a letter by the context rules; none on a read failure.
std::optional<bool> isPlainAscii(host::File& input) {
    if (!input.seekToStart()) return std::nullopt;
    for (;;) {
        const long n = host::readUntilFull(input, inputBlock, INPUT_BLOCK_SIZE);
        if (n < 0) return std::nullopt;
        if (n == 0) return true;
        const BlockView view{inputBlock, n};
        for (std::ptrdiff_t p = 0; p < n; ++p) {
            if (inputBlock[p] > 0x7F) return false;
            if (isCrosciiCandidate(inputBlock[p]) && classifyCroscii(view, p, false) != NOT_A_LETTER) return false;
        }
    }
}

enum class Found { DETECTED, NOT_DETECTED, MISSING };

Found reportOne(host::Host& host, Report& report, const std::string& name, const std::string& shown) {
    std::unique_ptr<host::File> input = name == "-" ? host.openStandardInput() : host.openRead(name);
    if (!input) {
        report.warn(msg::fill(msg::FILE_NOT_FOUND, shown));
        return Found::MISSING;
    }
    const long long length = input->length();
    const DetectionResult detected =
        scanForSourceStandard(*input, length < 0 ? UINT64_MAX : static_cast<std::uint64_t>(length), inputBlock);
    std::string_view standard;
    if (detected.status == DetectionStatus::DECIDED) {
        standard = plainName(detected.standard);
    } else if (detected.status == DetectionStatus::NOT_DETECTED) {
        const std::optional<bool> ascii = isPlainAscii(*input);
        if (!ascii) {
            report.warn(msg::asLine(msg::READ_ERROR));
            return Found::NOT_DETECTED;
        }
        standard = *ascii ? "ASCII" : "nepoznat";
    } else {
        report.warn(msg::asLine(msg::READ_ERROR));
        return Found::NOT_DETECTED;
    }
    host.write(shown + ": " + std::string(standard) + "\n");
    return standard == "nepoznat" ? Found::NOT_DETECTED : Found::DETECTED;
}

}  // namespace

ExitCode reportStandards(host::Host& host, Report& report, const std::vector<std::string>& names) {
    bool missing = false;
    bool undetected = false;
    const auto note = [&](Found found) {
        missing = missing || found == Found::MISSING;
        undetected = undetected || found == Found::NOT_DETECTED;
    };
    for (const std::string& name : names) {
        if (name == "-" || !host::dos::hasWildcard(name)) {
            note(reportOne(host, report, name, name));
            continue;
        }
        const std::optional<WildcardSet> set = findWildcardSet(host, report, name);
        if (!set) {
            report.warn(msg::asLine(msg::FILES_NOT_FOUND));
            missing = true;
            continue;
        }
        if (set->leftOut > 0) undetected = true;
        for (const SetEntry& entry : set->entries) note(reportOne(host, report, entry.name, entry.shown));
    }
    if (missing) return ExitCode::INPUT_NOT_FOUND;
    return undetected ? ExitCode::NOT_DETECTED : ExitCode::CONVERTED;
}

}  // namespace kodaris
