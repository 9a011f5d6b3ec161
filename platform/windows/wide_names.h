// DOS names on Windows: the programs hold names as bytes of the OEM code
// page, as DOS had them, and the Win32 API takes UTF-16. A name with a byte
// above 127 means the character that byte meant on DOS.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::windows {

// Nothing when the bytes are no name: a zero byte, or a byte sequence the
// code page has no character for.
std::optional<std::wstring> toWide(std::string_view oem);

// Nothing when a character has no OEM byte (no best-fit look-alikes: "č"
// must not quietly become the name "c").
std::optional<std::string> toOem(std::wstring_view wide);

// A name the host gives the programs. When a character has no OEM byte, the
// short name stands in (when there is one and it has), else each such
// character becomes '|', which no Windows name holds and no wildcard
// matches, so the name fails like a missing file wherever it is used.
std::string oemName(std::wstring_view wide, std::wstring_view alternate = {});

// The same for a full path, with its short form as the stand-in.
std::string oemPath(const std::wstring& path);

}  // namespace host::windows
