// The journal of an install or a removal: before a flow changes anything in
// the mail reader's directory, it writes there, in the file UGRADIK.JNL,
// every rename, create, overwrite and delete it is about to make, with the
// bytes of every file it overwrites or deletes. Finished, the flow removes
// the journal. A journal still there means the flow was cut off, by a
// failure or by the process being killed; rolling it back puts every name it
// lists back as it was before the flow, and running the roll-back again from
// the same journal, after it was cut off itself, ends in the same state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ugradik {

// An 8.3 name, as DOS could keep it beside the configuration.
inline constexpr std::string_view JOURNAL_NAME = "UGRADIK.JNL";

enum class StepKind {
    RENAME,   // `name` goes by `other`, a name free when the rename is made
    CREATE,   // `name` is written anew; it was free, or moved aside by an earlier RENAME
    REPLACE,  // the file `name` is overwritten; `other` holds its bytes
    DELETE,   // the file `name` is deleted; `other` holds its bytes
};

struct JournalStep {
    StepKind kind;
    std::string name;
    std::string other;
    bool operator==(const JournalStep&) const = default;
};

using JournalSteps = std::vector<JournalStep>;

// The journal's bytes: a first line naming the format, one line per step
// with every name and every file's bytes written as its length, a colon and
// the bytes, and a last line with the number of steps. A journal cut off at
// any point lacks that last line and is refused.
std::string encodeJournal(const JournalSteps& steps);
std::optional<JournalSteps> decodeJournal(std::string_view bytes);

// Undoes the steps, the last first, each only as far as the directory shows
// it was done; false when a step could not be undone (the steps before it are
// then left as they are). Touches no name the steps do not list.
bool rollBack(host::Files& files, const JournalSteps& steps);

// The changes one flow makes in the current directory.
class UndoJournal {
public:
    explicit UndoJournal(host::Files& files) : files_(files) {}

    // Planning, before anything is changed. Names as they stand in the
    // directory (or as they will be created).
    void renames(std::string from, std::string to);
    void creates(std::string name);
    // Keep the file's bytes; false when they cannot be read.
    bool overwrites(std::string name);
    bool deletes(std::string name);

    // Writes the journal, completely, before the first change; false when it
    // cannot (nothing is changed then).
    bool begin();
    // The flow is done: the journal goes.
    void finish();
    // Rolls the flow back, prints the message and a line end, and ends the
    // installer with exit code 1. A journal that could not be rolled back
    // stays, so that the next install or removal there tries again.
    [[noreturn]] void fail(host::Console& console, std::string_view message);

    const JournalSteps& steps() const { return steps_; }

private:
    std::optional<std::string> bytesOf(std::string_view name);

    host::Files& files_;
    JournalSteps steps_;
    bool begun_ = false;
};

enum class Recovery {
    NONE,         // no journal, or one cut off while it was written: removed
    ROLLED_BACK,  // the interrupted flow is undone and the journal removed
    FAILED,       // the journal stays; the directory is as the roll-back left it
};

// Looks for a journal in the current directory and rolls its flow back.
Recovery recoverInterruptedFlow(host::Files& files);

// The name under which the file `name` stands in its directory (DOS names are
// case-blind, the host's may not be), so that a file renamed and later named
// back keeps its spelling; `name` itself when no file answers to it.
std::string storedName(host::Directories& directories, std::string_view name);

}  // namespace ugradik
