// The converter's main line: banner, help, matrix, options, mode, files.
#pragma once

#include <string>
#include <vector>

#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

// Reads every option of the arguments after the matrix; later ones win.
// `source` is replaced by the mixed source when /BBS is named.
RunOptions scanOptions(const std::vector<std::string>& arguments, StandardId& source, bool& listNamed);

// The whole run, from the banner to the exit code; `arguments` are the words
// after the program name.
int runKodaris(host::Host& host, const std::vector<std::string>& arguments);

}  // namespace kodaris
