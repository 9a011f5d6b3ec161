#include "platform/posix/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/dos_names.h"
#include "platform/posix/replacement.h"

namespace host::posix {

namespace {

// DOS shows hidden, system and directory entries only when the mask asks for them.
bool maskAdmits(std::uint8_t attributes, std::uint8_t mask) {
    constexpr std::uint8_t SELECTED = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    return (attributes & SELECTED & ~mask) == 0;
}

}  // namespace

std::uint8_t attributesOf(const std::string& path, std::string_view name) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return 0;
    std::uint8_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= ATTR_DIRECTORY;
    if ((st.st_mode & 0222) == 0) attributes |= ATTR_READ_ONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= ATTR_HIDDEN;
    return attributes;
}

std::vector<DirEntry> findFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask) {
    const std::string_view dirPart = dos::directoryPart(pattern);
    const std::string_view namePart = dos::lastPart(pattern);
    if (namePart.empty()) return {};
    const auto dir = drives.resolve(dirPart.empty() ? std::string_view(".") : dirPart);
    if (!dir || !dir->exists) return {};
    struct stat st;
    if (stat(dir->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // A root has no "." and "..", as on DOS.
    const bool root = drives.isDriveRoot(dir->path);

    std::vector<std::string> names;
    if (!dos::hasWildcard(namePart)) {
        if (namePart == "." || namePart == "..") {
            if (!root) names.emplace_back(namePart);
        } else if (auto entry = drives.findEntry(dir->path, namePart)) {
            names.push_back(*entry);
        }
    } else {
        std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir->path.c_str()), closedir);
        if (!stream) return {};
        while (dirent* entry = readdir(stream.get())) {
            const std::string_view name = entry->d_name;
            if (root && (name == "." || name == "..")) continue;
            // Files being written to replace others are no one's to find.
            if (isReplacementName(name)) continue;
            if (dos::matchesWildcard(namePart, name)) names.emplace_back(name);
        }
        std::sort(names.begin(), names.end());
    }

    std::vector<DirEntry> entries;
    for (const std::string& name : names) {
        std::uint8_t attributes = attributesOf(joinPath(dir->path, name), name);
        if (maskAdmits(attributes, attributeMask)) entries.push_back({name, attributes});
    }
    return entries;
}

}  // namespace host::posix
