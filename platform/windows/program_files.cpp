// The programs are KODARIS.EXE and UGRADIK.EXE here, compared as Windows
// compares names, and every argument that begins with '/' or '-' is an
// option, as on DOS: Windows paths begin with a drive or a backslash.
#include "platform/program_files.h"

#include <optional>

#include "platform/dos_names.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/win32.h"

namespace host {

std::string_view programFileName(Program program) {
    return program == Program::CONVERTER ? "KODARIS.EXE" : "UGRADIK.EXE";
}

bool isProgramFile(std::string_view path, Program program) {
    return dos::equalsIgnoringAsciiCase(dos::lastPart(path), programFileName(program));
}

std::string programBeside(std::string_view path, Program program) {
    const std::string directory(dos::directoryPart(path));
    std::string fileName(programFileName(program));
    // The name as the directory spells it, so that the batch files show the
    // file as a directory listing does.
    if (const std::optional<std::wstring> wide = windows::toWide(directory + fileName)) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(wide->c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            if (std::optional<std::string> onDisk = windows::toOem(found.cFileName)) {
                if (dos::equalsIgnoringAsciiCase(*onDisk, fileName)) fileName = *onDisk;
            }
        }
    }
    return directory + fileName;
}

bool isOptionArgument(std::string_view argument) {
    return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

// The command line of Windows reaches a program as it was typed, a wildcard
// as it is: the arguments are taken from that line (programArguments).
bool backslashSeparatesHostPaths() {
    return true;
}

bool shellExpandsWildcards() {
    return false;
}

// A file open without FILE_SHARE_DELETE cannot be replaced.
bool renameKeepsOpenFiles() {
    return false;
}

// Names as long as the Win32 calls take without a long-path prefix, which
// would bypass Windows' own name rules.
std::size_t longestNameLength() {
    return MAX_PATH;
}

// The C runtime's arguments are in the ANSI code page, where DOS names are
// OEM bytes: the arguments come from the command line itself.
std::vector<std::string> programArguments(int, char**) {
    const std::vector<std::wstring> split = windows::splitCommandLine(GetCommandLineW());
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < split.size(); ++i) arguments.push_back(windows::oemPath(split[i]));
    return arguments;
}

}  // namespace host
