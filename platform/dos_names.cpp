/*
 * Splits, folds and matches names byte by byte, keeping no state and never touching the disk. The
 * parts returned are views into the caller's text and last only as long as it does. lastPart
 * starts where directoryPart ends, so the two joined give the name back.
 */
#include "platform/dos_names.h"

namespace host::dos {

namespace {

bool globMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Only the latest star is retried, taking one more byte each time: "*ab" on "aab"
            // fails at the second a, then the star takes the first a and the rest matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

void upperAsciiInPlace(std::string& text) {
    for (char& c : text) c = upperAscii(c);
}

void lowerAsciiInPlace(std::string& text) {
    for (char& c : text) c = lowerAscii(c);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

std::string_view directoryPart(std::string_view name) {
    const std::size_t cut = name.find_last_of(DIRECTORY_ENDS);
    return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

std::string_view lastPart(std::string_view name) {
    return name.substr(directoryPart(name).size());
}

std::optional<int> driveOf(std::string_view name) {
    if (name.size() < 2 || !isDriveLetter(name[0]) || name[1] != ':') return std::nullopt;
    return upperAscii(name[0]) - 'A';
}

std::string_view withoutTrailingDot(std::string_view part) {
    if (part.size() < 2 || part.back() != '.') return part;
    const std::string_view shorter = part.substr(0, part.size() - 1);
    // "..." keeps its dot too, or it would turn into ".." and mean the parent.
    if (shorter == "." || shorter == "..") return part;
    return shorter;
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    if (globMatch(pattern, name)) return true;
    // "READ*.*" fails on "README" for want of a dot, so it is tried again as "READ*", which
    // matches.
    if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
        return globMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

}  // namespace host::dos
