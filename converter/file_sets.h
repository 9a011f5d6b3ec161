// Many files in one run: a wildcard set written into the temporary list
// "KODARISL.$$$", or a list file named with "!", each entry converted in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "converter/per_file.h"
#include "converter/run_exit.h"
#include "platform/host.h"

namespace kodaris {

inline constexpr std::string_view TEMPORARY_LIST_NAME = "KODARISL.$$$";

// Writes the files matching `pattern` into the temporary list. Ends the run
// (RunExit 12 or 5) when the list cannot be created or nothing matches.
// Returns how many matching names could not be listed (a name holding a line
// end or the end-of-text byte cannot stand as one line of a text file).
std::size_t buildWildcardList(host::Host& host, std::string_view pattern);

struct ListSummary {
    std::size_t notConverted = 0;
};

// Walks the list file, hands each entry to `convertEntry`, then closes the
// list and deletes it when it is the temporary list. Ends the run (RunExit
// 11) when the list cannot be opened, 13 when it cannot be read to its end.
// `notConverted` starts the count of files not converted.
ListSummary walkList(host::Host& host, std::string_view listName,
                     const std::function<FileOutcome(const std::string& inputName)>& convertEntry,
                     std::size_t notConverted = 0);

// Writes the summary of a walked list; the run's exit code.
ExitCode endOfList(host::Console& console, const ListSummary& summary);

}  // namespace kodaris
