/*
 * Lists the directory entries that match a DOS pattern, with their attributes as DOS bits.
 * findFiles splits the pattern and checks that its directory exists, then goes one of two ways: a
 * plain name is looked up directly, while a wildcard makes Search walk the directory. Both ways
 * end in the same attribute filter. A pattern that cannot be converted and a directory that does
 * not exist give an empty list, not an error.
 */
#include "platform/windows/directory_search.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/dos_names.h"
#include "platform/windows/paths.h"
#include "platform/windows/replacement.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

// DOS shows hidden, system and directory entries only when the mask asks for them.
bool maskAdmits(std::uint8_t attributes, std::uint8_t mask) {
    // Read-only is left out, so it hides nothing. Each selected bit must be in the mask:
    // ATTR_HIDDEN alone does not admit a hidden directory.
    constexpr std::uint8_t SELECTED = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    return (attributes & SELECTED & ~mask) == 0;
}

// Owns one find handle. The constructor already loads the first entry, so found() is asked before
// entry(), and again after each next().
class Search {
public:
    explicit Search(const std::wstring& pattern) : handle_(FindFirstFileW(pattern.c_str(), &data_)) {}
    ~Search() {
        if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
    }
    // A copy would close the same handle a second time.
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool found() const { return handle_ != INVALID_HANDLE_VALUE && !ended_; }
    const WIN32_FIND_DATAW& entry() const { return data_; }
    void next() { ended_ = !FindNextFileW(handle_, &data_); }

private:
    // Must stay declared before handle_: members are initialised in this order, and FindFirstFileW
    // fills data_ while handle_ is being initialised.
    WIN32_FIND_DATAW data_{};
    HANDLE handle_;
    bool ended_ = false;
};

DirEntry entryOf(const WIN32_FIND_DATAW& data) {
    return {oemName(data.cFileName, data.cAlternateFileName), dosAttributes(data.dwFileAttributes)};
}

}  // namespace

// Other Windows attributes, such as archive, have no part in the result.
std::uint8_t dosAttributes(unsigned long windowsAttributes) {
    std::uint8_t attributes = 0;
    if (windowsAttributes & FILE_ATTRIBUTE_READONLY) attributes |= ATTR_READ_ONLY;
    if (windowsAttributes & FILE_ATTRIBUTE_HIDDEN) attributes |= ATTR_HIDDEN;
    if (windowsAttributes & FILE_ATTRIBUTE_SYSTEM) attributes |= ATTR_SYSTEM;
    if (windowsAttributes & FILE_ATTRIBUTE_DIRECTORY) attributes |= ATTR_DIRECTORY;
    return attributes;
}

std::vector<DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) {
    const std::string_view namePart = dos::lastPart(pattern);
    const std::optional<std::wstring> directory = toWide(dos::directoryPart(pattern));
    if (namePart.empty() || !directory) return {};
    // "D:" alone is that drive's current directory.
    std::wstring directoryName = *directory;
    // An empty directory part becomes "." too, the current directory.
    if (directoryName.empty() || directoryName.back() == L':') directoryName += L'.';
    const std::optional<std::wstring> fullDirectory = fullPathName(directoryName);
    if (!fullDirectory) return {};
    const DWORD directoryAttributes = GetFileAttributesW(fullDirectory->c_str());
    if (directoryAttributes == INVALID_FILE_ATTRIBUTES || !(directoryAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    // A root has no "." and "..", as on DOS.
    const bool root = isRoot(*fullDirectory);

    std::vector<DirEntry> entries;
    if (!dos::hasWildcard(namePart)) {
        if (namePart == "." || namePart == "..") {
            if (!root) entries.push_back({std::string(namePart), ATTR_DIRECTORY});
        } else if (const std::optional<std::wstring> name = toWide(namePart)) {
            // The entry the name reaches when it is opened (Windows drops a
            // trailing dot), under the name it has in the directory.
            const std::optional<std::wstring> full = fullPathName(*directory + *name);
            // A root is an entry of no directory, so there is nothing to find for it.
            if (full && !isRoot(*full)) {
                Search search(*full);
                if (search.found()) entries.push_back(entryOf(search.entry()));
            }
        }
    } else {
        // Asks Windows for every entry and applies the wildcard below, so that the pattern is
        // tested against the name the caller will get.
        for (Search search(*directory + L"*"); search.found(); search.next()) {
            const std::wstring_view name = search.entry().cFileName;
            const bool dots = name == L"." || name == L"..";
            if (root && dots) continue;
            // Files being written to replace others are no one's to find.
            if (isReplacementName(name)) continue;
            DirEntry entry = entryOf(search.entry());
            if (dos::matchesWildcard(namePart, entry.name)) entries.push_back(std::move(entry));
        }
        // Windows promises no order of its own; sorting by name makes the result repeatable.
        std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    }
    // This holds for plain names and the dot entries as well: "." is found only with
    // ATTR_DIRECTORY in the mask.
    std::erase_if(entries, [&](const DirEntry& entry) { return !maskAdmits(entry.attributes, attributeMask); });
    return entries;
}

}  // namespace host::windows
