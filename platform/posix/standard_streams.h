// Standard input and output as the files of a conversion (a lone "-" on the
// command line).
#pragma once

#include <memory>

#include "platform/host.h"

namespace host::posix {

// Standard input, read as a file: going back to its start works once, so that
// detection can read ahead of the conversion. A pipe's bytes are kept as they
// are read, in memory for the first block and in an unnamed temporary file
// after it, so memory stays bounded whatever comes.
std::unique_ptr<File> openStandardInput();

// Standard output, written directly; committing it leaves it open.
std::unique_ptr<Replacement> standardOutput();

}  // namespace host::posix
