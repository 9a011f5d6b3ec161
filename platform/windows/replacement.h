// Replacements on Windows: the new file created beside the target under a
// hidden name of its own, moved over the target in one step when complete.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/windows/win32.h"

namespace host::windows {

inline constexpr std::wstring_view REPLACEMENT_PREFIX = L".kodaris-";

// `target` is the target's full path; `opened` how it stood when it was
// opened to be read. None when it cannot be replaced, or is no longer the
// file that was opened.
std::unique_ptr<Replacement> makeReplacement(const std::wstring& target, const std::optional<FileState>& opened);

// A replacement for `target`, a file or a free name, whose new file takes
// the hidden, system and archive attributes of `attributes`.
std::unique_ptr<Replacement> makeReplacementWithAttributes(const std::wstring& target, DWORD attributes);

// Is `name` the file of a replacement in flight (this run's or another's)?
bool isReplacementName(std::wstring_view name);

}  // namespace host::windows
