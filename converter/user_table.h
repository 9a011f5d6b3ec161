// The letter table of a user-defined standard, taken from the bytes of its
// ".std" text: comment lines starting with '#', then the table line, whose
// first ten bytes are the letters. Read as DOS text: every CR dropped, a byte
// 1A ends the text. Every line up to the table line must be shorter than 500
// bytes, its line feed counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/standards.h"

namespace kodaris {

// Takes the text in pieces of any size, so a file is read only as far as the
// table line and a caller with the whole text in memory gives it at once.
class UserTableReader {
public:
    enum class State { READING, DONE, FAILED };

    // Takes the next bytes of the text; DONE once the table line is in (the
    // rest is never looked at), FAILED for a line too long.
    State take(const std::uint8_t* bytes, std::size_t count);
    // The text has ended: DONE when it held a table line.
    State end();
    // The table, once DONE: the line as read, line feed included; a short
    // line (or one cut by a zero byte) leaves zero bytes in the rest.
    const LetterTable& table() const { return table_; }

private:
    State takeLine();

    // The longest line: 499 bytes, its line feed counted.
    static constexpr std::size_t LINE_LIMIT = 499;

    State state_ = State::READING;
    bool ended_ = false;  // a 1A was read
    std::string line_;
    LetterTable table_{};
};

}  // namespace kodaris
