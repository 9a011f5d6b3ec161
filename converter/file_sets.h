// Many files in one run: a wildcard set written into the temporary list
// "KODARISL.$$$", or a list file named with "!", each entry converted in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "converter/per_file.h"
#include "platform/host.h"

namespace kodaris {

inline constexpr std::string_view TEMPORARY_LIST_NAME = "KODARISL.$$$";

// Writes the files matching `pattern` into the temporary list. Ends the run
// (RunExit 12 or 5) when the list cannot be created or nothing matches.
// Returns how many matching names could not be listed (a name holding a line
// end or the end-of-text byte cannot stand as one line of a text file).
std::size_t buildWildcardList(host::Host& host, std::string_view pattern);

// Walks the list file, hands each entry to `convertEntry`, then closes the
// list, deletes it when it is the temporary list, writes the summary and ends
// the run with RunExit 0 or 2. RunExit 11 when the list cannot be opened.
// `notConverted` starts the count of files not converted.
[[noreturn]] void walkList(host::Host& host, std::string_view listName,
                           const std::function<FileOutcome(const std::string& inputName)>& convertEntry,
                           std::size_t notConverted = 0);

}  // namespace kodaris
