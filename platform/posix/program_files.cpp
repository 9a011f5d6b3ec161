// The programs are "kodaris" and "ugradik" here, and a '/' that is followed
// by another '/' starts a path: without that rule a path such as
// /data/out.txt would silently switch on /DA!.
#include "platform/program_files.h"

#include <climits>

namespace host {

std::string_view programFileName(Program program) {
    return program == Program::CONVERTER ? "kodaris" : "ugradik";
}

bool isProgramFile(std::string_view path, Program program) {
    const std::size_t slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == programFileName(program);
}

std::string programBeside(std::string_view path, Program program) {
    const std::size_t slash = path.rfind('/');
    std::string beside(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
    beside += programFileName(program);
    return beside;
}

bool isOptionArgument(std::string_view argument) {
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos;
}

bool backslashSeparatesHostPaths() {
    return false;
}

bool shellExpandsWildcards() {
    return true;
}

bool renameKeepsOpenFiles() {
    return true;
}

std::size_t longestNameLength() {
    return PATH_MAX;
}

std::vector<std::string> programArguments(int argc, char** argv) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace host
