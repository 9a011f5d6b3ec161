#include "converter/user_table.h"

namespace kodaris {

namespace {
constexpr std::uint8_t CARRIAGE_RETURN = 0x0D;
constexpr std::uint8_t END_OF_TEXT = 0x1A;
}  // namespace

UserTableReader::State UserTableReader::take(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count && state_ == State::READING && !ended_; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == CARRIAGE_RETURN) continue;
        if (byte == END_OF_TEXT) {
            ended_ = true;
            break;
        }
        // A full line without its line feed is too long, unless the text
        // ends right after it: that is only known at the next byte.
        if (line_.size() == LINE_LIMIT) {
            state_ = State::FAILED;
            break;
        }
        line_.push_back(static_cast<char>(byte));
        if (byte == '\n') state_ = takeLine();
    }
    return state_;
}

UserTableReader::State UserTableReader::end() {
    // The last line of the text, without a line feed.
    if (state_ == State::READING) state_ = line_.empty() ? State::FAILED : takeLine();
    if (state_ == State::READING) state_ = State::FAILED;
    return state_;
}

UserTableReader::State UserTableReader::takeLine() {
    if (line_[0] == '#') {
        line_.clear();
        return State::READING;
    }
    table_ = {};
    for (std::size_t i = 0; i < table_.size() && i < line_.size() && line_[i] != '\0'; ++i)
        table_[i] = static_cast<std::uint8_t>(line_[i]);
    return State::DONE;
}

}  // namespace kodaris
