// One file: names, the input opened, the overwrite question, the output or the
// in-place temporary file created, the report lines, detection, the pass, and
// the input replaced when converting in place.
#pragma once

#include <string>

#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

enum class FileOutcome { CONVERTED, NOT_CONVERTED };

inline constexpr std::string_view TEMPORARY_FILE_NAME = "Kodaris.$$$";

// "Kodaris.$$$" in the directory of `inputName`.
std::string temporaryNameFor(std::string_view inputName);

// Converts `inputName` in place (mode SINGLE_FILE or LIST) or into
// `outputName` (TWO_NAMES). NOT_CONVERTED only in list mode; every other
// failure ends the run with RunExit.
FileOutcome convertFile(host::Host& host, const std::string& inputName, const std::string& outputName, RunMode mode,
                        const RunOptions& options, RunState& state);

}  // namespace kodaris
