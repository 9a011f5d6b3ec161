// The DOS directory search over a host directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/posix/drives.h"

namespace host::posix {

// DOS attributes of the entry at `path`, whose name in its directory is `name`.
std::uint8_t attributesOf(const std::string& path, std::string_view name);

// Host::searchFiles and Host::findFiles on this host; `readOnlyToo` looks at
// every entry for its read-only attribute.
void searchFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask,
                 const std::function<bool(std::string_view, std::uint8_t)>& found, bool readOnlyToo = false);
std::vector<DirEntry> findFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask);

}  // namespace host::posix
