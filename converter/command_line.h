// The converter's command line: the help test, the options and the file
// arguments that choose the mode. Pure functions of the arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/run_options.h"

namespace kodaris {

// No argument, a first argument beginning with '?', or one whose second
// character is H, h or ?.
bool asksForHelp(const std::vector<std::string>& arguments);

// Every option of the arguments after the matrix (the first argument);
// later ones win. Options are told by their second character alone.
RunOptions scanOptions(const std::vector<std::string>& arguments);

struct FileArguments {
    RunMode mode;
    std::string inputName;   // two-name mode only
    std::string outputName;  // the one file, the output, or the wildcard pattern
};

// The file names among the arguments after the matrix: neither options nor
// list files.
std::size_t countFileNames(const std::vector<std::string>& arguments);

// Options are set aside from the end; the last name left is the output and
// the nearest name before it the input. A wildcard in either makes a set of
// the last name alone. None when no name is left after the matrix.
std::optional<FileArguments> chooseFiles(const std::vector<std::string>& arguments);

}  // namespace kodaris
