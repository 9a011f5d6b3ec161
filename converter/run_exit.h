// One way out of a converter run: the exit code travels up as an exception,
// so every open file is closed and every half-written output deleted on the
// way, and the key wait runs once, at the top.
#pragma once

#include <string>
#include <string_view>

#include "converter/report.h"

namespace kodaris {

// What a run's exit code tells its caller (a user, a batch file, a script).
enum class ExitCode : int {
    CONVERTED = 0,                        // the file, or every file of a list
    STOPPED = 1,                          // overwrite refused, or ESC during the conversion
    NOT_ALL_CONVERTED = 2,                // some entries of a list were not converted
    PARAMETER_ERROR = 3,                  // a wrong command line, or the help shown
    ASCII_SOURCE = 4,                     // ASCII named as the source
    NOTHING_MATCHED = 5,                  // a wildcard matched no file
    NOT_DETECTED = 6,                     // the source standard could not be detected
    SOURCE_STANDARD_NOT_OPENED = 7,       // the source's ".std" file cannot be opened
    SOURCE_STANDARD_NOT_READ = 8,         // ... cannot be read, or has too long a line
    DESTINATION_STANDARD_NOT_OPENED = 9,  // the destination's ".std" file cannot be opened
    DESTINATION_STANDARD_NOT_READ = 10,   // ... cannot be read, or has too long a line
    LIST_NOT_OPENED = 11,                 // a "!" list file cannot be opened
    // 12 was a temporary list that could not be written; sets are held in memory now.
    READ_ERROR = 13,         // reading an input failed
    WRITE_ERROR = 14,        // writing an output failed (disk full?)
    INPUT_NOT_FOUND = 15,    // the input file cannot be opened
    OUTPUT_NOT_OPENED = 16,  // the output cannot be opened or the input replaced
    // Every file converted, but some characters could not be written in the
    // destination (or were no UTF-8) and stand replaced.
    CONVERTED_WITH_REPLACEMENTS = 17,
};

// Thrown after the exit's message has been written.
struct RunExit {
    ExitCode code;
};

// Writes the message as a line, even when quiet, and ends the run with the code.
[[noreturn]] inline void endRun(Report& report, std::string_view message, ExitCode code) {
    report.warn(std::string(message) + "\n");
    throw RunExit{code};
}

[[noreturn]] inline void endRun(Report& report, msg::Id message, ExitCode code) {
    endRun(report, report.text(message), code);
}

}  // namespace kodaris
