// The DOS directory search over a host directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/posix/drives.h"

namespace host::posix {

// DOS attributes of the entry at `path`, whose name in its directory is `name`.
std::uint8_t attributesOf(const std::string& path, std::string_view name);

std::vector<DirEntry> findFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask);

}  // namespace host::posix
