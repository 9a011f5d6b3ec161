/*
 * Splits the line in one pass over a single index: the program's name first, under simpler rules,
 * then the arguments, where a run of backslashes is counted before the character after it decides
 * their meaning.
 */
#include "platform/windows/command_line.h"

namespace host::windows {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

}  // namespace

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    std::size_t i = 0;

    // The program: no backslash rules, a quote only groups.
    std::wstring program;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
        if (line[i] == L'"') {
            quoted = !quoted;
        } else {
            program.push_back(line[i]);
        }
        ++i;
    }
    // Added even when empty, so the result has at least one element and the real arguments start
    // at index 1.
    arguments.push_back(program);

    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::wstring argument;
        quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // Before a quote, three backslashes give one backslash and a literal quote; two
                // give one backslash and a grouping quote.
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument.push_back(L'"');
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument.push_back(L'"');
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                // Checked again because the backslashes may have run up to the end or to an
                // unquoted blank, which ends the argument.
                if (i < line.size() && (quoted || !isBlank(line[i]))) argument.push_back(line[i++]);
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

}  // namespace host::windows
