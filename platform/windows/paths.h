// Full paths of the Win32 API: the calls that fill a buffer of a size they
// tell, and what a full path says about drives and roots.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::windows {

std::wstring workingDirectory();
// Relative to the working directory, or to a drive's own directory for
// "D:name"; nothing when Windows takes it for no path.
std::optional<std::wstring> fullPathName(const std::wstring& name);
std::optional<std::wstring> shortPathName(const std::wstring& path);
std::wstring moduleFileName();

// "D:..." is drive 3; a network path has no drive.
std::optional<int> driveOfPath(std::wstring_view path);
// "D:\" or "\\server\share\".
bool isRoot(std::wstring_view fullPath);
// Without the separator at its end, but a drive's root keeps it ("D:\").
std::wstring withoutTrailingSeparator(std::wstring path);

}  // namespace host::windows
