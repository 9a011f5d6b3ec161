// The converter's main line: banner, help, matrix, options, mode, files, and
// the key wait before every exit.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace kodaris {

// The whole run, from the banner to the exit code; `words` are the words
// after the program name.
int runKodaris(host::Host& host, const std::vector<std::string>& words);

}  // namespace kodaris
