// One file: the input opened, the overwrite question, the output or the
// in-place temporary file created, the report lines, detection, the pass,
// and the input replaced when converting in place.
#pragma once

#include <string>

#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

enum class FileOutcome { CONVERTED, NOT_CONVERTED };

inline constexpr std::string_view TEMPORARY_FILE_NAME = "Kodaris.$$$";

// "Kodaris.$$$" in the directory of `inputName`.
std::string temporaryNameFor(std::string_view inputName);

struct FileJob {
    std::string inputName;
    std::string outputName;  // two-name mode only
    RunMode mode;
};

// Converts the job's input in place (SINGLE_FILE, LIST) or into its output
// (TWO_NAMES). NOT_CONVERTED only in list mode; every other failure ends the
// run with RunExit. `markers` is the run's marker state, carried on.
FileOutcome convertFile(host::Host& host, const FileJob& job, const RunSettings& settings, MarkerState& markers);

}  // namespace kodaris
