// What a host calls the two programs, how its command line tells an option
// from a file name, and the limits of its names. Each host back-end has its
// own answers.
#pragma once

#include <cstddef>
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

// Does this host's shell put the matching names in place of a wildcard
// before a program sees it?
bool shellExpandsWildcards();

// Can a file that is open be replaced by a rename, the open descriptor
// keeping the old file until it is closed?
bool renameKeepsOpenFiles();

// Is a backslash a separator in this host's own paths, rather than a
// character a file's name can hold?
bool backslashSeparatesHostPaths();

// The longest name a file can be reached by on this host.
std::size_t longestNameLength();

// The program's arguments after its own name, as `main` received them or,
// on a host that hands `main` its arguments in other bytes than those of
// DOS names, from the host's own command line.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace host
