// User-defined standards: a letter table read from "<letter>.std" beside the
// converter.
#pragma once

#include <string>
#include <string_view>

#include "converter/report.h"
#include "converter/standards.h"
#include "platform/host.h"

namespace kodaris {

enum class StandardRole { SOURCE, DESTINATION };

// The ".std" file for `letter`, in the directory of the program's own path
// (the current directory when the path has none).
std::string userStandardPath(std::string_view ownPath, char letter);

// Where the standard for `letter` is read from: beside the program, else in
// the user's config directory; the place beside the program when neither
// holds one.
std::string userStandardFile(host::Host& host, char letter, std::string_view ownPath);

// Is there a file for `letter` where its standard would be read from?
bool userStandardExists(host::Host& host, char letter, std::string_view ownPath);

// The table, or, after its message, RunExit with 7 or 8 (source) or 9 or 10
// (destination).
LetterTable loadUserStandard(host::Host& host, Report& report, char letter, std::string_view ownPath,
                             StandardRole role);

}  // namespace kodaris
