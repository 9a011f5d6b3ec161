// The rules of DOS file names that hold on every host: both separators, the
// directory part, case folding of a to z, the trailing dot, drive letters and
// wildcard matching. Pure functions; the host back-ends resolve names with them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host::dos {

// A slash separates directories as a backslash does.
inline constexpr std::string_view SEPARATORS = "\\/";
// Where DOS looks for "the last backslash or colon" of a name.
inline constexpr std::string_view DIRECTORY_ENDS = "\\/:";

constexpr bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

constexpr bool isDriveLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only a to z have a case; every other byte stays as it is.
void upperAsciiInPlace(std::string& text);
void lowerAsciiInPlace(std::string& text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Everything up to and including the last backslash, slash or colon; empty
// when the name has none.
std::string_view directoryPart(std::string_view name);
// What follows the directory part.
std::string_view lastPart(std::string_view name);

// The drive a name begins with ("c:..." is 2), if any.
std::optional<int> driveOf(std::string_view name);

// DOS drops one trailing dot of a name part ("README." is README); "." and
// ".." keep theirs.
std::string_view withoutTrailingDot(std::string_view part);

bool hasWildcard(std::string_view name);

// '*' any run of characters (dots too), '?' exactly one; a to z match in
// either case. A final ".*" also matches a name without any dot, so "*.*"
// matches every name, as on DOS.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace host::dos
