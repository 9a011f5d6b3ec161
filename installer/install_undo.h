// What the two mail-reader installs share: a journal of the changes an install
// makes in the mail reader's directory, so that a failure part-way can put the
// directory back as it was, and the writing of COMP.BAT and DECOMP.BAT.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ugradik {

class InstallUndo {
public:
    explicit InstallUndo(host::Host& host) : host_(host) {}

    // `from` now goes by the name `to`; undone by renaming it back.
    void renamed(std::string from, std::string to);
    // A file that did not exist before; undone by deleting it.
    void created(std::string name);
    // An existing file about to be truncated; undone by writing `bytes` back.
    void overwritten(std::string name, std::string bytes);

    // Undoes every recorded change, the last first.
    void undo();
    // Undoes everything, prints the message as a line and ends the installer
    // with exit code 1.
    [[noreturn]] void fail(std::string_view message);

private:
    enum class Kind { RENAMED, CREATED, OVERWRITTEN };
    struct Change {
        Kind kind;
        std::string name;   // the name the file had before the change
        std::string other;  // RENAMED: the new name; OVERWRITTEN: the old bytes
    };
    host::Host& host_;
    std::vector<Change> changes_;
};

// Prints the message as a line and ends the installer with exit code 1, for a
// refusal before anything was changed.
[[noreturn]] void refuseInstall(host::Host& host, std::string_view message);

// The name under which the file `name` stands in its directory (DOS names are
// case-blind, the host's may not be), so that a file renamed and later named
// back keeps its spelling; `name` itself when no file answers to it.
std::string storedName(host::Host& host, std::string_view name);

// Every byte of a regular file, or none when it cannot be read.
std::optional<std::string> readWholeFile(host::Host& host, std::string_view name);

// Keeps existing COMP.BAT and DECOMP.BAT under their backup names (where those
// names are free), then writes the new batch files, every line end as CR LF.
// Every change is recorded in `undo`; a failure undoes the install and ends
// the installer with its message.
void installBatchFiles(host::Host& host, InstallUndo& undo, std::string_view compText, std::string_view decompText);

}  // namespace ugradik
