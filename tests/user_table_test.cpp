// A user table taken from the bytes of its ".std" text: the same table, or
// the same failure, whatever the pieces the text comes in, at the edges of
// the line limit above all.
#include "converter/user_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using kodaris::LetterTable;
using kodaris::UserTableReader;

// The table, or none for a failure; the text given in pieces of `piece` bytes.
std::optional<LetterTable> read(const std::string& text, std::size_t piece) {
    // Each call starts with a new reader, so nothing is carried over from one text or piece size
    // to another.
    UserTableReader reader;
    UserTableReader::State state = UserTableReader::State::READING;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // Stops as soon as the reader has decided, so what follows the table line is not handed over
    // in later pieces. The last piece is cut to what is left, and an empty text skips the loop
    // altogether.
    for (std::size_t at = 0; at < text.size() && state == UserTableReader::State::READING; at += piece)
        state = reader.take(bytes + at, std::min(piece, text.size() - at));
    // Only a reader still waiting is told that the text is over. This is how "# c\n0123" gets its
    // table, and how a text of comments alone becomes a failure.
    if (state == UserTableReader::State::READING) state = reader.end();
    if (state != UserTableReader::State::DONE) return std::nullopt;
    return reader.table();
}

// Pads with zeros and ignores what goes beyond the table. The rows with 498 and 499 bytes
// therefore expect the same ten letters, and what they test is whether the line is accepted.
LetterTable tableOf(const std::string& bytes) {
    LetterTable table{};
    for (std::size_t i = 0; i < bytes.size() && i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(bytes[i]);
    return table;
}

TEST(UserTable, SameWhateverThePieces) {
    const std::string line498(498, 'x');
    const std::string line499(499, 'x');
    const struct {
        const char* what;
        std::string text;
        std::optional<LetterTable> table;
    } cases[] = {
        {"comments, then the table", "# a\r\n#b\n0123456789\nnot read", tableOf("0123456789")},
        {"CR dropped inside the line", "01\r23456789\r\n", tableOf("0123456789")},
        {"a short line keeps its line feed", "abc\n", tableOf("abc\n")},
        {"a zero byte ends the table", std::string("ab\0cd\n", 6), tableOf("ab")},
        {"the last line without a line feed", "# c\n0123", tableOf("0123")},
        {"1A ends the text",
         "# c\n\x1a"
         "0123456789\n",
         std::nullopt},
        {"1A right after the table line",
         "0123\x1a"
         "9",
         tableOf("0123")},
        {"only comments", "# one\n# two\n", std::nullopt},
        {"a comment without a line feed", "# one", std::nullopt},
        {"empty", "", std::nullopt},
        {"498 bytes and a line feed", line498 + "\n", tableOf(line498)},
        {"499 bytes and a line feed is too long", line499 + "\n", std::nullopt},
        {"499 bytes ending the text", line499, tableOf(line499)},
        {"499 bytes ending at 1A", line499 + "\x1a", tableOf(line499)},
        {"a comment too long", "#" + line499 + "\n0123456789\n", std::nullopt},
        {"CRs do not count", line498 + "\r\r\n", tableOf(line498)},
    };
    for (const auto& c : cases) {
        // Pieces of 1 put every line end in a call of its own. Pieces of 499 end just at the
        // limit: in the row that is one byte too long, the line feed comes alone in the second
        // call. Pieces of 4096 hold each of these texts whole.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{499}, std::size_t{4096}}) {
            EXPECT_EQ(read(c.text, piece), c.table) << c.what << ", pieces of " << piece;
        }
    }
}

}  // namespace
