// Standard input and output as the files of a conversion (a lone "-").
#pragma once

#include <memory>

#include "platform/host.h"

namespace host::windows {

// Standard input, read as a file: going back to its start works once. A
// pipe's bytes are kept as they are read, in memory for the first block and
// in a temporary file after it, deleted when it is closed.
std::unique_ptr<File> openStandardInput();

// Standard output, written directly, raw bytes.
std::unique_ptr<Replacement> standardOutput();

}  // namespace host::windows
