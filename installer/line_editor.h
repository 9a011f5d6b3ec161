// The installer's one-line field editor: a row of cells on the console, a
// default text to start from, and the DOS editing keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ugradik {

// DOS key codes the editor acts on. An extended key arrives as a 0 and then
// its scan code.
namespace keys {
inline constexpr int EXTENDED = 0;
inline constexpr int BACKSPACE = 8;
inline constexpr int ENTER = 13;
inline constexpr int ESC = 27;
// Scan codes of extended keys.
inline constexpr int HOME = 71;
inline constexpr int LEFT = 75;
inline constexpr int RIGHT = 77;
inline constexpr int END = 79;
inline constexpr int INS = 82;
inline constexpr int DEL = 83;
inline constexpr int CTRL_LEFT = 115;
inline constexpr int CTRL_RIGHT = 116;
inline constexpr int CTRL_END = 117;
inline constexpr int CTRL_HOME = 119;
}  // namespace keys

// Lets the user edit one line in a field of `maxLength` cells drawn from the
// current console position, starting from `defaultText` (cut to the field's
// width). Returns the text after Enter, or an empty text after ESC or at the
// end of input. Writes no line end of its own.
std::string editLine(host::Console& console, std::size_t maxLength, std::string_view defaultText = {});

}  // namespace ugradik
