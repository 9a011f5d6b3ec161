// One file: the input opened, the overwrite question, the replacement of the
// output (or of the input itself, in place) made, the report lines,
// detection, the pass, and the replacement put in place when complete.
#pragma once

#include <string>

#include "converter/report.h"
#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

enum class FileOutcome { CONVERTED, NOT_CONVERTED };

struct FileJob {
    std::string inputName;   // the name the input is opened by
    std::string inputShown;  // the name messages show it by
    std::string outputName;  // two-name mode only
    RunMode mode;
    bool inputIsStream = false;   // standard input
    bool outputIsStream = false;  // standard output
};

// The message for an input that could not be opened, naming its cause.
std::string inputNotOpened(host::Host& host, const Report& report, const std::string& name, const std::string& shown);

// Converts the job's input in place (SINGLE_FILE, LIST) or into its output
// (TWO_NAMES). NOT_CONVERTED only in list mode; every other failure ends the
// run with RunExit.
FileOutcome convertFile(host::Host& host, Report& report, const FileJob& job, const RunSettings& settings,
                        RunState& state);

}  // namespace kodaris
