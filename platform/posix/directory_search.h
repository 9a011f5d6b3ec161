// The DOS directory search over a host directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/posix/dos_names.h"

namespace host::posix {

// '*' any run of characters (dots too), '?' exactly one; a to z match in
// either case. A final ".*" also matches a name without any dot, so "*.*"
// matches every name, as on DOS.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// DOS attributes of the entry at `path`, whose name in its directory is `name`.
std::uint8_t attributesOf(const std::string& path, std::string_view name);

std::vector<DirEntry> findFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask);

}  // namespace host::posix
