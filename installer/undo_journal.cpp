#include "installer/undo_journal.h"

#include <utility>

#include "installer/menus.h"
#include "platform/dos_names.h"

namespace ugradik {

void UndoJournal::renamed(std::string from, std::string to) {
    changes_.push_back({Kind::RENAMED, std::move(from), std::move(to)});
}

void UndoJournal::created(std::string name) {
    changes_.push_back({Kind::CREATED, std::move(name), {}});
}

void UndoJournal::overwritten(std::string name, std::string bytes) {
    changes_.push_back({Kind::OVERWRITTEN, std::move(name), std::move(bytes)});
}

void UndoJournal::undo() {
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        switch (it->kind) {
            case Kind::RENAMED:
                files_.rename(it->other, it->name);
                break;
            case Kind::CREATED:
                files_.remove(it->name);
                break;
            case Kind::OVERWRITTEN:
                if (auto file = files_.createReadWrite(it->name)) {
                    host::writeAll(*file, it->other);
                    file->close();
                }
                break;
        }
    }
    changes_.clear();
}

void UndoJournal::fail(host::Console& console, std::string_view message) {
    undo();
    failRun(console, message);
}

std::string storedName(host::Directories& directories, std::string_view name) {
    std::string found;
    for (const host::DirEntry& entry : directories.findFiles(name, host::ATTR_READ_ONLY | host::ATTR_HIDDEN)) {
        if (entry.attributes & host::ATTR_DIRECTORY) continue;
        if (entry.name == name) return entry.name;
        if (found.empty()) found = entry.name;
    }
    if (found.empty()) return std::string(name);
    // Only the last part was searched; the directory part stays as given.
    return std::string(host::dos::directoryPart(name)) + found;
}

}  // namespace ugradik
