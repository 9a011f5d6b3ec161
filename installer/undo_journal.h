// The journal of an install or a removal: before a flow changes anything in
// the mail reader's directory, it writes there, in the file UGRADIK.JNL,
// every rename, create, overwrite and delete it is about to make, with the
// bytes of every file it overwrites or deletes and the length and checksum of
// every file it writes. Finished, the flow removes the journal. A journal
// still there means the flow was cut off, by a failure or by the process
// being killed; rolling it back puts every name it lists back as it was
// before the flow, and running the roll-back again from the same journal,
// after it was cut off itself, ends in the same state.
//
// Someone else may have left a file of that name: a journal is obeyed only
// when it is a plain file of this user's (or the administrator's), no longer
// than JOURNAL_LIMIT, and names nothing but the files a flow of this
// installer touches, by their bare names. A roll-back takes away or puts back
// only what its own flow wrote: a file changed since is kept and named, and
// no symbolic link is followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ugradik {

// An 8.3 name, as DOS could keep it beside the configuration.
inline constexpr std::string_view JOURNAL_NAME = "UGRADIK.JNL";
// Room for the configurations and batch files a journal keeps.
inline constexpr std::size_t JOURNAL_LIMIT = 4 * 1024 * 1024;

// The bytes a flow writes, as the journal knows them.
struct Fingerprint {
    std::uint64_t length = 0;
    std::uint64_t checksum = 0;
    bool operator==(const Fingerprint&) const = default;
};
Fingerprint fingerprintOf(std::string_view bytes);

enum class StepKind {
    RENAME,   // `name` goes by `other`, a name free when the rename is made
    CREATE,   // `name` is written anew as `written`; it was free, or moved aside by an earlier RENAME
    REPLACE,  // the file `name` is overwritten with `written`; `other` holds its bytes
    DELETE,   // the file `name` is deleted; `other` holds its bytes, `model` names the file
              // whose permissions a copy put back takes (none: a plain new file)
};

struct JournalStep {
    StepKind kind;
    std::string name;
    std::string other;
    Fingerprint written;
    std::string model;
    bool operator==(const JournalStep&) const = default;
};

using JournalSteps = std::vector<JournalStep>;

// The journal's bytes: a first line naming the format, one line per step
// with every name and every file's bytes written as its length, a colon and
// the bytes, and a last line with the number of steps. A journal cut off at
// any point lacks that last line and is refused.
std::string encodeJournal(const JournalSteps& steps);
std::optional<JournalSteps> decodeJournal(std::string_view bytes);

// Every name the steps give is one a flow of this installer touches, bare.
bool namesOnlyOwnFiles(const JournalSteps& steps);

struct RollBack {
    bool done = true;               // false: a step could not be undone
    std::vector<std::string> kept;  // files changed since the flow wrote them
};

// Undoes the steps, the last first, each only as far as the directory shows
// it was done; a step that cannot be undone ends it (the steps before it are
// then left as they are). Touches no name the steps do not list.
RollBack rollBack(host::Files& files, const JournalSteps& steps);

// The changes one flow makes in the current directory.
class UndoJournal {
public:
    explicit UndoJournal(host::Files& files) : files_(files) {}

    // Planning, before anything is changed. Names as they stand in the
    // directory (or as they will be created); `bytes` as they go on disk.
    void renames(std::string from, std::string to);
    void creates(std::string name, std::string_view bytes);
    // Keep the file's bytes; false when they cannot be read.
    bool overwrites(std::string name, std::string_view bytes);
    bool deletes(std::string name, std::string model);

    // Writes the journal, complete and on disk, before the first change;
    // false when it cannot (nothing is changed then).
    bool begin();
    // The flow is done: once every change is on disk, the journal goes.
    bool finish();
    // Undoes a flow that has begun; a journal that could not be rolled back
    // stays, so that the next install or removal there tries again.
    RollBack undo();

    const JournalSteps& steps() const { return steps_; }

private:
    host::Files& files_;
    JournalSteps steps_;
    bool begun_ = false;
};

struct Recovery {
    enum State {
        NONE,         // no journal
        ROLLED_BACK,  // the interrupted flow is undone and the journal removed
        FAILED,       // the journal stays; the directory is as the roll-back left it
        REFUSED,      // not a journal of this installer: nothing is changed
    };
    State state = NONE;
    std::vector<std::string> kept;
};

// Looks for a journal in the current directory and rolls its flow back.
Recovery recoverInterruptedFlow(host::Files& files);

// The name under which the file `name` stands in its directory (DOS names are
// case-blind, the host's may not be), so that a file renamed and later named
// back keeps its spelling; `name` itself when no file answers to it.
std::string storedName(host::Directories& directories, std::string_view name);

// More than one entry of the directory answers to `name` (a file and a
// directory differing in case): once the one is renamed, the name reaches
// the other.
bool nameIsShared(host::Directories& directories, std::string_view name);

}  // namespace ugradik
