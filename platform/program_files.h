// What a host calls the two programs, and how its command line tells an
// option from a file name. Each host back-end has its own answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class Program { CONVERTER, INSTALLER };

// The file name of `program` on this host.
std::string_view programFileName(Program program);

// Does the host path `path` end in the file name of `program`, compared as
// this host compares file names?
bool isProgramFile(std::string_view path, Program program);

// The host path of `program` in the directory of the host path `path`.
std::string programBeside(std::string_view path, Program program);

// An argument that is an option. DOS options start with '/' or '-'.
bool isOptionArgument(std::string_view argument);

// The program's arguments after its own name, as `main` received them or,
// on a host that hands `main` its arguments in other bytes than those of
// DOS names, from the host's own command line.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace host
