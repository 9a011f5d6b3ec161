/*
 * Keeps a set of files in a map from normalised name to entry, so that lookups, opens, renames and
 * wildcard searches work without a disk. Each entry holds its bytes through a shared pointer, and
 * the handles opened on it read and write those same bytes, so a change through one handle shows
 * at once in the others. A replacement collects its bytes apart from the map and enters it only on
 * commit, as a new entry. Names go through one key function before the map is searched, while the
 * entry keeps the spelling it was created with.
 */
#include "tests/support/memory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"

namespace kt {

namespace {

// Reads and writes the shared bytes of one entry; a write lands at once, as
// the host's files do.
class MemoryFile final : public host::File {
public:
    explicit MemoryFile(std::shared_ptr<MemoryFiles::Content> content) : content_(std::move(content)) {}

    long read(void* buffer, std::size_t size) override {
        // Checked before the end of the bytes, so a limit turns into an error and not an end of
        // file. With 16 bytes, a limit of 10 and reads of 8, the reads return 8, 2 and then -1.
        if (position_ >= content_->readLimit) return -1;
        const std::string& bytes = content_->bytes;
        const std::size_t end = std::min({bytes.size(), content_->readLimit, position_ + size});
        // Another handle may have emptied the shared bytes, leaving this position past the end;
        // the test keeps the unsigned subtraction from wrapping and the read returns 0.
        const std::size_t give = end > position_ ? end - position_ : 0;
        std::memcpy(buffer, bytes.data() + position_, give);
        position_ += give;
        return static_cast<long>(give);
    }
    long write(const void* buffer, std::size_t size) override {
        // The inner min keeps the subtraction from going below zero once the position has passed
        // the room. With room 10, position 8 and 5 bytes to write, 2 are stored, the position
        // becomes 10 and the call returns -1.
        const std::size_t fits = std::min(size, content_->room - std::min(position_, content_->room));
        // Overwrites what lies at the position and grows the string for the rest; replace throws
        // if the position is beyond the end.
        content_->bytes.replace(position_, fits, static_cast<const char*>(buffer), fits);
        position_ += fits;
        if (fits == size) return static_cast<long>(size);
        // Lifted only after this write has failed, so the caller sees one failure and the next
        // write fits.
        if (content_->roomFreed) content_->room = SIZE_MAX;
        return -1;
    }
    bool seekToStart() override {
        position_ = 0;
        return true;
    }
    bool seekTo(std::uint64_t offset) override {
        // The end itself is a valid offset, from which a write appends.
        if (offset > content_->bytes.size()) return false;
        position_ = static_cast<std::size_t>(offset);
        return true;
    }
    long long length() override { return static_cast<long long>(content_->bytes.size()); }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    std::shared_ptr<MemoryFiles::Content> content_;
    std::size_t position_ = 0;
};

// The new bytes of a replacement, put under the target's name on commit.
class MemoryReplacement final : public host::Replacement {
public:
    // The room is copied in here, so a later change of the limits leaves this replacement as it
    // is.
    MemoryReplacement(MemoryFiles& files, std::string target, std::size_t room, bool roomFreed)
        : files_(files),
          target_(std::move(target)),
          content_(std::make_shared<MemoryFiles::Content>(MemoryFiles::Content{{}, SIZE_MAX, room, roomFreed})),
          file_(content_) {}
    host::File& file() override { return file_; }
    bool commit() override {
        // Passes a copy of the bytes, so writes made through the file after the commit do not
        // reach the committed entry.
        files_.commitReplacement(target_, content_->bytes);
        return true;
    }
    bool intoNewFile() const override { return true; }

private:
    MemoryFiles& files_;
    std::string target_;
    std::shared_ptr<MemoryFiles::Content> content_;
    // Declared after content_, because members are initialised in that order and this one shares
    // it.
    MemoryFile file_;
};

}  // namespace

std::string MemoryFiles::keyOf(std::string_view name) {
    std::string key;
    for (char c : name) key.push_back(host::dos::isSeparator(c) ? '\\' : host::dos::upperAscii(c));
    while (key.starts_with(".\\")) key.erase(0, 2);
    // One trailing dot is dropped, so "readme." and "README" meet under one key, while "." and
    // ".." stay whole.
    if (key.size() > 1 && key.back() == '.' && key[key.size() - 2] != '.') key.pop_back();
    return key;
}

MemoryFiles::Entry* MemoryFiles::find(std::string_view name) {
    const auto it = entries_.find(keyOf(name));
    return it == entries_.end() ? nullptr : &it->second;
}

const MemoryFiles::Entry* MemoryFiles::find(std::string_view name) const {
    const auto it = entries_.find(keyOf(name));
    return it == entries_.end() ? nullptr : &it->second;
}

void MemoryFiles::put(const std::string& name, std::string bytes, bool readOnly) {
    // A fresh Content and id even for a name already there: handles opened earlier keep the old
    // bytes, and a read limit set on the old entry is gone.
    entries_[keyOf(name)] = Entry{name, std::make_shared<Content>(Content{std::move(bytes)}), readOnly, nextId_++};
}

std::optional<std::string> MemoryFiles::bytes(std::string_view name) const {
    const Entry* entry = find(name);
    if (!entry) return std::nullopt;
    return entry->content->bytes;
}

std::vector<std::string> MemoryFiles::names() const {
    std::vector<std::string> names;
    for (const auto& [key, entry] : entries_) names.push_back(entry.name);
    // The map runs in order of upper-case keys, which would put "a" before "B"; byte order puts
    // "B" first.
    std::sort(names.begin(), names.end());
    return names;
}

void MemoryFiles::putHostPath(const std::string& path, std::string bytes) {
    hostPaths_[path] = std::move(bytes);
}

void MemoryFiles::failReadsAfter(std::string_view name, std::size_t bytes) {
    if (Entry* entry = find(name)) entry->content->readLimit = bytes;
}

std::unique_ptr<host::File> MemoryFiles::openReadHostPath(std::string_view path) {
    const auto it = hostPaths_.find(std::string(path));
    if (it == hostPaths_.end()) return nullptr;
    // Opens a copy, so the stored host path bytes stay unchanged. Host paths are matched exactly,
    // without keyOf.
    return std::make_unique<MemoryFile>(std::make_shared<Content>(Content{it->second}));
}

bool MemoryFiles::hostPathExists(std::string_view path) {
    return hostPaths_.contains(std::string(path));
}

std::unique_ptr<host::File> MemoryFiles::openRead(std::string_view name) {
    Entry* entry = find(name);
    if (!entry) return nullptr;
    return std::make_unique<MemoryFile>(entry->content);
}

std::unique_ptr<host::File> MemoryFiles::createReadWrite(std::string_view name) {
    if (name.empty()) return nullptr;
    Entry* entry = find(name);
    if (entry && entry->readOnly) return nullptr;
    if (!entry) {
        put(std::string(name), {});
        entry = find(name);
    }
    // An existing entry is emptied in place: it keeps its id, its spelling and its limits, and
    // handles already open on it see the bytes vanish.
    entry->content->bytes.clear();
    return std::make_unique<MemoryFile>(entry->content);
}

std::optional<std::uint8_t> MemoryFiles::attributes(std::string_view name) {
    const Entry* entry = find(name);
    if (!entry) return std::nullopt;
    return entry->readOnly ? host::ATTR_READ_ONLY : 0;
}

bool MemoryFiles::isWritableFile(std::string_view name) {
    const Entry* entry = find(name);
    return entry && !entry->readOnly;
}

bool MemoryFiles::rename(std::string_view from, std::string_view to) {
    const Entry* entry = find(from);
    // A rename that changes only the case is refused too, since the new name finds the entry
    // itself.
    if (!entry || find(to)) return false;
    // Copied before the erase, which ends the life of what `entry` points to. The copy shares the
    // content and keeps the id, so open handles follow the file to its new name.
    Entry moved = *entry;
    moved.name = std::string(to);
    entries_.erase(keyOf(from));
    entries_[keyOf(to)] = std::move(moved);
    return true;
}

bool MemoryFiles::remove(std::string_view name) {
    // Handles still open keep the content alive through their shared pointer.
    return entries_.erase(keyOf(name)) == 1;
}

bool MemoryFiles::sameFile(std::string_view a, std::string_view b) {
    // The lookup makes two equal names of a missing file compare as not the same.
    return find(a) && keyOf(a) == keyOf(b);
}

std::optional<host::FileId> MemoryFiles::fileId(std::string_view name) {
    const Entry* entry = find(name);
    if (!entry) return std::nullopt;
    return host::FileId{0, entry->id};
}

bool MemoryFiles::syncDirectory(std::string_view) {
    return true;
}

std::unique_ptr<host::Replacement> MemoryFiles::createReplacement(std::string_view target,
                                                                  std::optional<host::FileState>) {
    const Entry* entry = find(target);
    if (target.empty() || (entry && entry->readOnly)) return nullptr;
    // An existing file's own spelling wins over the one asked for, so replacing "Readme.txt" as
    // "README.TXT" leaves the listed name unchanged.
    return std::make_unique<MemoryReplacement>(*this, entry ? entry->name : std::string(target), replacementRoom_,
                                               roomFreed_);
}

void MemoryFiles::commitReplacement(const std::string& name, std::string bytes) {
    put(name, std::move(bytes));
}

std::vector<host::DirEntry> MemoryFiles::findFiles(std::string_view pattern, std::uint8_t attributeMask) {
    const std::string directory = keyOf(host::dos::directoryPart(pattern));
    const std::string_view namePattern = host::dos::lastPart(pattern);
    std::vector<host::DirEntry> found;
    for (const auto& [key, entry] : entries_) {
        if (keyOf(host::dos::directoryPart(entry.name)) != directory) continue;
        const std::string_view name = host::dos::lastPart(entry.name);
        if (!host::dos::matchesWildcard(namePattern, name)) continue;
        std::uint8_t attributes = entry.readOnly ? host::ATTR_READ_ONLY : 0;
        // A leading dot hides a name, as on the POSIX host.
        if (name.starts_with('.')) attributes |= host::ATTR_HIDDEN;
        // Only the hidden bit filters; a read-only file is listed whatever the mask says.
        if ((attributes & host::ATTR_HIDDEN) && !(attributeMask & host::ATTR_HIDDEN)) continue;
        found.push_back({std::string(name), attributes});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return found;
}

}  // namespace kt
