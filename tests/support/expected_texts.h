// What the tests expect the programs to print and the keys they type, written
// once from the programs' documented texts (not taken from the programs' own
// message headers, so a changed message shows up as a failing test).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace kt {

// kodaris: the banner that starts every run and the key wait that ends it.
inline const std::string BANNER = "\nKodaris 2.5 - konverzija HR znakova u tekstu\nAutor: razvojni tim Kodaris\n\n";
inline const std::string KEY_PROMPT = "Bilo koja tipka za nastavak:";
// ugradik: the pause after a flow.
inline const std::string INSTALLER_PAUSE = "\nPritisnite bilo koju tipku za nastavak:";

// Keys as a pipe delivers them: one byte a key, an extended key as a zero and
// its DOS scan code.
namespace key {
inline const std::string ENTER = "\r";
inline const std::string ESC = "\x1b";
inline const std::string BACKSPACE = "\b";
inline std::string extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}
inline const std::string LEFT = extended(75), RIGHT = extended(77), HOME = extended(71), END = extended(79);
inline const std::string INS = extended(82), DEL = extended(83);
inline const std::string CTRL_LEFT = extended(115), CTRL_RIGHT = extended(116);
inline const std::string CTRL_END = extended(117), CTRL_HOME = extended(119);
}  // namespace key

// Table rows with a `name` show by that name in test listings and failure
// messages. A test file takes it with `using kt::PrintTo;` in the namespace
// of its rows, where the test framework's lookup finds it.
template <typename Row>
requires requires(const Row& row) {
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace kt
