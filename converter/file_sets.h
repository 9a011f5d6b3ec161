// Many files in one run: the files of a wildcard set, or the files named in
// a list file given with "!", each converted in place.
#pragma once

#include <cstddef>
#include <iterator>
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

// The entries of a set, kept small however many there are: the directory
// once, the entries' own names in one block, and each entry made whole only
// when it is asked for.
class SetEntries {
public:
    class Iterator {
    public:
        using value_type = SetEntry;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const SetEntries* entries, std::size_t index) : entries_(entries), index_(index) {}
        SetEntry operator*() const { return (*entries_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const SetEntries* entries_ = nullptr;
        std::size_t index_ = 0;
    };

    SetEntries() = default;
    // `spelled` as the user spelled the directory, `capitals` as it is shown.
    SetEntries(std::string spelled, std::string capitals)
        : spelled_(std::move(spelled)), capitals_(std::move(capitals)) {}
    // Names are added in the order of the set, which is byte order.
    void add(std::string_view name);
    // Once all are added: which names DOS shows with a trailing dot.
    void markShownDots();
    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    SetEntry operator[](std::size_t index) const;
    // The entry's own name in its directory.
    std::string_view nameOf(std::size_t index) const;
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    std::string spelled_;
    std::string capitals_;
    std::string names_;                // each ended by a NUL
    std::vector<std::size_t> starts_;  // where each entry's name begins in names_
    std::vector<bool> dotted_;
};

struct WildcardSet {
    SetEntries entries;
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
