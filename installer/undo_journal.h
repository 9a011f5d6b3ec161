// The journal of the changes an install makes in the mail reader's
// directory, so that a failure part-way can put the directory back as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ugradik {

class UndoJournal {
public:
    explicit UndoJournal(host::Files& files) : files_(files) {}

    // `from` now goes by the name `to`; undone by renaming it back.
    void renamed(std::string from, std::string to);
    // A file that did not exist before; undone by deleting it.
    void created(std::string name);
    // An existing file about to be truncated; undone by writing `bytes` back.
    void overwritten(std::string name, std::string bytes);

    // Undoes every recorded change, the last first.
    void undo();
    // Undoes everything, prints the message and a line end, and ends the
    // installer with exit code 1.
    [[noreturn]] void fail(host::Console& console, std::string_view message);

private:
    enum class Kind { RENAMED, CREATED, OVERWRITTEN };
    struct Change {
        Kind kind;
        std::string name;   // the name the file had before the change
        std::string other;  // RENAMED: the new name; OVERWRITTEN: the old bytes
    };
    host::Files& files_;
    std::vector<Change> changes_;
};

// The name under which the file `name` stands in its directory (DOS names are
// case-blind, the host's may not be), so that a file renamed and later named
// back keeps its spelling; `name` itself when no file answers to it.
std::string storedName(host::Directories& directories, std::string_view name);

}  // namespace ugradik
