// The DOS directory search over a Windows directory. Windows' own matching
// is not used: it also matches the short 8.3 names, and its rules for dots
// differ from DOS's, so the entries are matched by the DOS rules on their
// OEM names.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace host::windows {

// DOS attributes of Windows file attributes: read-only, hidden, system and
// directory; nothing else.
std::uint8_t dosAttributes(unsigned long windowsAttributes);

std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask);

}  // namespace host::windows
