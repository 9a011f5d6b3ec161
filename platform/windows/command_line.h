// The Windows command line: one string, which every program splits into its
// arguments by itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::windows {

// Split as the C runtime splits it: blanks and tabs between arguments;
// double quotes group and are dropped ("" inside quotes is one quote);
// backslashes are literal unless they come before a quote, where each pair
// is one backslash and an odd one makes the quote literal. The first
// argument, the program, ends at the next blank or at its closing quote.
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

}  // namespace host::windows
