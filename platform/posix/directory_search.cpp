#include "platform/posix/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

namespace {

std::uint8_t attributesOfStatus(const struct stat& st, std::string_view name) {
    std::uint8_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= ATTR_DIRECTORY;
    if ((st.st_mode & 0222) == 0) attributes |= ATTR_READ_ONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= ATTR_HIDDEN;
    return attributes;
}

}  // namespace

std::uint8_t attributesOf(const std::string& path, std::string_view name) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return 0;
    return attributesOfStatus(st, name);
}

void searchFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask,
                 const std::function<bool(std::string_view, std::uint8_t)>& found, bool readOnlyToo) {
    const std::string_view dirPart = dos::directoryPart(pattern);
    const std::string_view namePart = dos::lastPart(pattern);
    if (namePart.empty()) return;
    const auto dir = drives.resolve(dirPart.empty() ? std::string_view(".") : dirPart);
    if (!dir || !dir->exists) return;
    struct stat st;
    if (stat(dir->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // A root has no "." and "..", as on DOS.
    const bool root = drives.isDriveRoot(dir->path);

    // The names in one block, each ended by a NUL, and where each starts: a
    // directory of many thousand names takes little more than their bytes.
    // A byte before each name says whether the directory read knows it for
    // a regular file, which then needs no look of its own.
    std::string names;
    std::vector<std::uint32_t> starts;
    const auto add = [&](std::string_view name, bool regular = false) {
        names.push_back(regular ? 'r' : '?');
        starts.push_back(static_cast<std::uint32_t>(names.size()));
        names.append(name);
        names.push_back('\0');
    };
    // The directory read stays open: each entry is looked at through it.
    std::unique_ptr<DIR, int (*)(DIR*)> stream(nullptr, closedir);
    if (!dos::hasWildcard(namePart)) {
        if (namePart == "." || namePart == "..") {
            if (!root) add(namePart);
        } else if (auto entry = drives.findEntry(dir->path, namePart)) {
            add(*entry);
        }
    } else {
        stream.reset(opendir(dir->path.c_str()));
        if (!stream) return;
        while (dirent* entry = readdir(stream.get())) {
            const std::string_view name = entry->d_name;
            if (root && (name == "." || name == "..")) continue;
            // Files being written to replace others are no one's to find.
            if (isReplacementName(name)) continue;
            if (!dos::matchesWildcard(namePart, name)) continue;
            // Past what the offsets can reach, the names are not taken in.
            if (names.size() + name.size() + 2 >= UINT32_MAX) break;
            add(name, !readOnlyToo && entry->d_type == DT_REG);
        }
        const char* base = names.data();
        std::sort(starts.begin(), starts.end(),
                  [base](std::uint32_t a, std::uint32_t b) { return std::strcmp(base + a, base + b) < 0; });
    }

    const int listed = stream ? dirfd(stream.get()) : -1;
    std::string path = joinPath(dir->path, "");
    const std::size_t directoryLength = path.size();
    for (const std::uint32_t start : starts) {
        const char* name = names.data() + start;
        std::uint8_t attributes = 0;
        if (names[start - 1] == 'r') {
            attributes = name[0] == '.' ? ATTR_HIDDEN : 0;
        } else if (listed >= 0) {
            if (fstatat(listed, name, &st, 0) == 0 || fstatat(listed, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                attributes = attributesOfStatus(st, name);
        } else {
            path.resize(directoryLength);
            path.append(name);
            attributes = attributesOf(path, name);
        }
        if (maskAdmits(attributes, attributeMask) && !found(name, attributes)) return;
    }
}

std::vector<DirEntry> findFiles(Drives& drives, std::string_view pattern, std::uint8_t attributeMask) {
    std::vector<DirEntry> entries;
    searchFiles(
        drives, pattern, attributeMask,
        [&entries](std::string_view name, std::uint8_t attributes) {
            entries.push_back({std::string(name), attributes});
            return true;
        },
        true);
    return entries;
}

}  // namespace host::posix
