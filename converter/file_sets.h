// Many files in one run: the files of a wildcard set, or the files named in
// a list file given with "!", each converted in place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/per_file.h"
#include "converter/run_exit.h"
#include "platform/host.h"

namespace kodaris {

// A list file by this name is never an entry of itself, and is deleted when
// its list is done.
inline constexpr std::string_view TEMPORARY_LIST_NAME = "KODARISL.$$$";

struct SetEntry {
    std::string name;   // opened by, and as on disk: the directory as the user spelled it, the entry's own name
    std::string shown;  // shown as: the directory in capitals, DOS's base.extension
};

struct WildcardSet {
    std::vector<SetEntry> entries;
    std::size_t leftOut = 0;  // matches that no DOS name can reach
};

// The files matching `pattern`, in the order the directory search gives them.
// Ends the run (RunExit 5) when nothing matches.
WildcardSet buildWildcardSet(host::Host& host, Report& report, std::string_view pattern);
// The same, none when nothing matches. `onlyDosNames` leaves out, with a
// warning, the names a list or a DOS program could not name; a reader that
// only reads keeps them, but for a name holding a backslash.
std::optional<WildcardSet> findWildcardSet(host::Host& host, Report& report, std::string_view pattern,
                                           bool onlyDosNames = true);

struct ListSummary {
    std::size_t notConverted = 0;
};

// Where the entries of a set or a list go, in order: converted one at a
// time, or handed on to be converted several at once.
class EntryConverter {
public:
    // NOT_CONVERTED when the entry is known not to be converted now; an
    // entry handed on is counted by `finish`.
    virtual FileOutcome convert(const SetEntry& entry) = 0;
    // Waits for every entry handed on; how many of them were not converted.
    virtual std::size_t finish() { return 0; }

protected:
    ~EntryConverter() = default;
};

// Hands every entry of the set to `converter`.
ListSummary convertSet(const WildcardSet& set, EntryConverter& converter);

// Walks the list file, hands each entry to `converter`, then closes the
// list and deletes it when it is named as the temporary list. Ends the run
// (RunExit 11) when the list cannot be opened, 13 when it cannot be read to
// its end.
ListSummary walkList(host::Host& host, Report& report, std::string_view listName, EntryConverter& converter);

// Writes the summary of a list; the run's exit code.
ExitCode endOfList(Report& report, const ListSummary& summary);

}  // namespace kodaris
