// Files held in memory, for the in-process tests that do not test names or
// drives: one flat directory whose names compare as DOS compares them (a to z
// in either case, either separator), plus host paths for the program's own
// directory. Nothing touches the disk, so such tests run anywhere and fast.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace kt {

class MemoryFiles : public host::Files, public host::Directories {
public:
    // A file under `name`, replacing any file that name reaches.
    void put(const std::string& name, std::string bytes, bool readOnly = false);
    // The bytes of the file the name reaches.
    std::optional<std::string> bytes(std::string_view name) const;
    // Every name, as created, in byte order.
    std::vector<std::string> names() const;
    // A file at a host path (the program's own directory).
    void putHostPath(const std::string& path, std::string bytes);
    // Reads of the file the name reaches fail once they get to `bytes`, as
    // on a disk that goes bad there.
    void failReadsAfter(std::string_view name, std::size_t bytes);
    // The files of the replacements made from now on take at most `bytes`,
    // as on a full disk: a write past them puts what fits and fails; with
    // `freedOnFailure`, another program then makes room, and later writes go in.
    void limitReplacements(std::size_t bytes, bool freedOnFailure = false) {
        replacementRoom_ = bytes;
        roomFreed_ = freedOnFailure;
    }

    std::unique_ptr<host::File> openReadHostPath(std::string_view path) override;
    bool hostPathExists(std::string_view path) override;
    std::unique_ptr<host::File> openRead(std::string_view name) override;
    std::unique_ptr<host::File> createReadWrite(std::string_view name) override;
    std::optional<std::uint8_t> attributes(std::string_view name) override;
    bool isWritableFile(std::string_view name) override;
    bool rename(std::string_view from, std::string_view to) override;
    bool remove(std::string_view name) override;
    bool sameFile(std::string_view a, std::string_view b) override;
    std::optional<host::FileId> fileId(std::string_view name) override;
    // One flat directory: a name is there or not, read-only or not.
    host::OpenFailure whyNotReadable(std::string_view) override { return host::OpenFailure::NOT_FOUND; }
    host::OpenFailure whyNotWritable(std::string_view target) override {
        const Entry* entry = find(target);
        return entry && entry->readOnly ? host::OpenFailure::READ_ONLY : host::OpenFailure::OTHER;
    }
    bool syncDirectory(std::string_view name) override;
    std::unique_ptr<host::Replacement> createReplacement(std::string_view target,
                                                         std::optional<host::FileState> opened) override;
    // Memory holds no links and no owners.
    bool isLink(std::string_view) override { return false; }
    bool ownedByUser(std::string_view) override { return true; }
    std::unique_ptr<host::Replacement> createReplacementLike(std::string_view target, std::string_view) override {
        return createReplacement(target, std::nullopt);
    }
    // The scripted host gives its own standard streams.
    std::unique_ptr<host::File> openStandardInput() override { return nullptr; }
    std::unique_ptr<host::Replacement> standardOutput() override { return nullptr; }

    std::vector<host::DirEntry> findFiles(std::string_view pattern, std::uint8_t attributeMask) override;
    int currentDrive() override { return 2; }
    void setCurrentDrive(int) override {}
    std::string currentDirectory(int) override { return {}; }
    bool changeDirectory(std::string_view) override { return false; }

    // What the open files of an entry share.
    struct Content {
        std::string bytes;
        std::size_t readLimit = SIZE_MAX;
        std::size_t room = SIZE_MAX;
        bool roomFreed = false;  // on the first write that does not fit
    };
    struct Entry {
        std::string name;  // as created
        std::shared_ptr<Content> content;
        bool readOnly = false;
        std::uint64_t id = 0;
    };
    // Puts new bytes under the name, as a rename over it would: a new file.
    void commitReplacement(const std::string& name, std::string bytes);

private:
    // The key a name is filed under: upper case, backslashes, no "./".
    static std::string keyOf(std::string_view name);
    Entry* find(std::string_view name);
    const Entry* find(std::string_view name) const;

    std::map<std::string, Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::map<std::string, std::string> hostPaths_;
    std::size_t replacementRoom_ = SIZE_MAX;
    bool roomFreed_ = false;
};

}  // namespace kt
