// --detect: the standard of each named file, one line each, and nothing
// converted. The same detection as a run with a one-letter matrix.
#pragma once

#include <string>
#include <vector>

#include "converter/report.h"
#include "converter/run_exit.h"
#include "platform/host.h"

namespace kodaris {

// Writes "name: standard" for every name, or only the standard when quiet (a
// quoted wildcard stands for its files, named as on disk; "-", or no name at
// all, is standard input). CONVERTED when every file was detected
// (plain ASCII counts), NOT_DETECTED when some were not, INPUT_NOT_FOUND
// when some file was not there.
// The name as a line of the report prints it: as it is, or, where it holds
// ": ", a control character, a backslash that is no separator, or begins
// with '"', in double quotes with \\, \", \n, \r, \t and \xHH escapes.
std::string quotedName(std::string_view name);

ExitCode reportStandards(host::Host& host, Report& report, const std::vector<std::string>& names);

}  // namespace kodaris
