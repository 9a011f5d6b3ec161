// The field editor, key by key: every row gives the keys as DOS codes, the
// text that comes back, and the exact bytes the field's drawing and the keys
// put on the console. A small console model replays those bytes to check the
// cells and where the console cursor ends.
#include "installer/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

using namespace kt::key;
using kt::PrintTo;

std::string ext(int scanCode) {
    return extended(scanCode);
}
std::string bs(std::size_t n) {
    return std::string(n, '\b');
}
std::string cells(std::size_t n) {
    return std::string(n, '_');
}

// What the field looks like right after the call starts.
std::string drawing(const std::string& text, std::size_t width) {
    return text + cells(width - text.size()) + bs(width - text.size());
}

struct ConsoleRow {
    std::string cells;
    std::size_t cursor = 0;
};

// Writing a character fills the cell under the cursor and moves right; the
// backspace code only moves left, never past the start of the row.
ConsoleRow replay(const std::string& bytes) {
    ConsoleRow row;
    for (char c : bytes) {
        if (c == '\b') {
            if (row.cursor > 0) --row.cursor;
            continue;
        }
        if (row.cursor >= row.cells.size()) row.cells.resize(row.cursor + 1, ' ');
        row.cells[row.cursor++] = c;
    }
    return row;
}

struct EditCase {
    const char* name;
    std::size_t width;
    std::string defaultText;
    std::string keys;
    std::string result;
    std::string screenAfterDrawing;                   // everything the keys wrote
    std::size_t cursor;                               // console cursor at the end, a cell of the field
    std::optional<std::string> shown = std::nullopt;  // the field's text on screen, when not the result
};

const std::string OLX = "C:\\OLX";

const std::vector<EditCase> CASES = {
    {"EnterKeepsDefault", 64, OLX, ENTER, OLX, "", 6},
    {"TypingAppendsToDefault", 64, OLX, "\\A" + ENTER, OLX + "\\A", "\\A", 8},
    {"EmptyDefault", 8, "", "ab" + ENTER, "ab", "ab", 2},
    {"DefaultLongerThanFieldIsCut", 4, "ABCDEFGH", ENTER, "ABCD", "", 4},
    {"FillingTheFieldStopsAtItsWidth", 3, "", "abcd" + ENTER, "abc", "abc", 3},

    {"EscAfterChangesGivesEmpty", 8, "AB", "X" + ESC, "", "X", 3, "ABX"},
    {"ExtendedEscActsAsEsc", 8, "AB", "X" + ext(27), "", "X", 3, "ABX"},
    {"ExtendedEnterActsAsEnter", 8, "AB", "X" + ext(13), "ABX", "X", 3},
    {"EnterOnClearedFieldGivesEmpty", 8, "AB", CTRL_HOME + ENTER, "", "\b_\b\b_\b", 0},

    {"BackspaceAtEnd", 8, "ABCD", BACKSPACE + ENTER, "ABC", "\b_\b", 3},
    {"BackspaceInside", 8, "ABCD", LEFT + LEFT + BACKSPACE + ENTER, "ACD",
     "\b\b"
     "\bCD_\b\b\b",
     1},
    {"ExtendedBackspaceActsAsBackspace", 8, "ABCD", ext(8) + ENTER, "ABC", "\b_\b", 3},
    {"BackspaceAtStartDoesNothing", 8, "ABCD", HOME + BACKSPACE + ENTER, "ABCD", bs(4), 0},

    {"LeftMovesOneCell", 8, "ABCD", LEFT + ENTER, "ABCD", "\b", 3},
    {"LeftAtStartDoesNothing", 8, "AB", HOME + LEFT + ENTER, "AB", bs(2), 0},
    {"RightRewritesCharacter", 8, "ABCD", HOME + RIGHT + RIGHT + ENTER, "ABCD", bs(4) + "AB", 2},
    {"RightAtEndDoesNothing", 8, "AB", RIGHT + ENTER, "AB", "", 2},
    {"HomeFromEnd", 8, "ABCD", HOME + ENTER, "ABCD", bs(4), 0},
    {"EndRewritesRest", 8, "ABCD", HOME + RIGHT + END + ENTER, "ABCD", bs(4) + "A" + "BCD", 4},

    {"InsertInsideShiftsRest", 8, "ABCD", LEFT + LEFT + "x" + ENTER, "ABxCD",
     "\b\b"
     "xCD\b\b",
     3},
    {"InsThenTypingOverwritesInside", 8, "ABCD", HOME + INS + "xy" + ENTER, "xyCD", bs(4) + "xy", 2},
    {"InsThenTypingAtEndAppends", 8, "ABCD", HOME + INS + "xy" + END + "Z" + ENTER, "xyCDZ", bs(4) + "xy" + "CD" + "Z",
     5},
    {"InsTwiceBackToInsert", 8, "ABCD", HOME + INS + INS + "x" + ENTER, "xABCD", bs(4) + "xABCD" + bs(4), 1},
    {"InsertInsideFullFieldIgnored", 4, "ABCD", LEFT + "x" + ENTER, "ABCD", "\b", 3},
    {"TypingAtEndOfFullFieldIgnored", 4, "ABCD", "x" + ENTER, "ABCD", "", 4},
    {"OverwriteAtEndOfFullFieldIgnored", 4, "ABCD", INS + "x" + ENTER, "ABCD", "", 4},
    {"OverwriteInsideFullField", 4, "ABCD", HOME + INS + "x" + ENTER, "xBCD", bs(4) + "x", 1},

    {"DelInside", 8, "ABCD", HOME + DEL + ENTER, "BCD", bs(4) + "BCD_" + bs(4), 0},
    {"DelBeforeLast", 8, "ABCD", LEFT + DEL + ENTER, "ABC",
     "\b"
     "_\b",
     3},
    {"DelAtEndDoesNothing", 8, "ABCD", DEL + ENTER, "ABCD", "", 4},

    {"CtrlEndAtStartEmptiesField", 8, "ABCD", HOME + CTRL_END + ENTER, "", bs(4) + cells(4) + bs(4), 0},
    {"CtrlEndInsideCuts", 8, "ABCD", LEFT + LEFT + CTRL_END + ENTER, "AB",
     "\b\b"
     "__\b\b",
     2},
    {"CtrlEndAtEndDoesNothing", 8, "ABCD", CTRL_END + ENTER, "ABCD", "", 4},
    {"CtrlHomeInsideRemovesStart", 8, "ABCD", LEFT + LEFT + CTRL_HOME + ENTER, "CD",
     "\b\b"
     "\bCD_\b\b\b"
     "\bCD_\b\b\b",
     0},
    {"CtrlHomeAtStartDoesNothing", 8, "ABCD", HOME + CTRL_HOME + ENTER, "ABCD", bs(4), 0},
    {"CtrlHomeOnDefaultClearsWholeField", 64, OLX, CTRL_HOME + ENTER, "", "\b_\b\b_\b\b_\b\b_\b\b_\b\b_\b", 0},

    // Word movement over AB CD: left from the end to the blank, then to 0;
    // right from 0 to the blank, then to the end.
    {"CtrlLeftToBlank", 8, "AB CD", CTRL_LEFT + ENTER, "AB CD", bs(3), 2},
    {"CtrlLeftTwiceToStart", 8, "AB CD", CTRL_LEFT + CTRL_LEFT + ENTER, "AB CD", bs(3) + bs(2), 0},
    {"CtrlRightToBlank", 8, "AB CD", HOME + CTRL_RIGHT + ENTER, "AB CD", bs(5) + "AB", 2},
    {"CtrlRightTwiceToEnd", 8, "AB CD", HOME + CTRL_RIGHT + CTRL_RIGHT + ENTER, "AB CD", bs(5) + "AB" + " CD", 5},
    {"CtrlRightAtEndDoesNothing", 8, "AB CD", CTRL_RIGHT + ENTER, "AB CD", "", 5},
    {"CtrlLeftAtStartDoesNothing", 8, "AB CD", HOME + CTRL_LEFT + ENTER, "AB CD", bs(5), 0},
    {"CtrlLeftSkipsRunOfSeparators", 10, "AB \t\nCD", LEFT + LEFT + CTRL_LEFT + ENTER, "AB \t\nCD", "\b\b" + bs(5), 0},
    {"CtrlRightSkipsRunOfSeparators", 10, "AB \t\nCD", HOME + RIGHT + RIGHT + CTRL_RIGHT + ENTER, "AB \t\nCD",
     bs(7) + "AB" + " \t\nCD", 7},
    {"HighBytesAreWordCharacters", 8, "A\x80\xe8", CTRL_LEFT + ENTER, "A\x80\xe8", bs(3), 0},

    // Without the extended mark the scan codes are plain letters.
    {"UnmarkedScanCodesAreTyped", 16, "", "KMGORSuwts" + ENTER, "KMGORSuwts", "KMGORSuwts", 10},
    {"ControlCodesAreTyped", 8, "A", "\t\x01" + ENTER, "A\t\x01", "\t\x01", 3},
    {"OtherExtendedKeysDoNothing", 8, "AB", ext(59) + ext(72) + ext(80) + ext(0) + ENTER, "AB", "", 2},

    // No key will come: the editor leaves as on ESC.
    {"EndOfInputActsAsEsc", 8, "AB", "X", "", "X", 3, "ABX"},
    {"EndOfInputAfterExtendedMark", 8, "AB", "X" + std::string(1, '\0'), "", "X", 3, "ABX"},
};

class EditLineTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, TextAndScreen) {
    const EditCase& c = GetParam();
    kt::ScriptedHost host(c.keys);
    std::string result = ugradik::editLine(host, c.width, c.defaultText);

    std::string shownDefault = c.defaultText.substr(0, c.width);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(host.output, drawing(shownDefault, c.width) + c.screenAfterDrawing);
    EXPECT_TRUE(host.keys.empty()) << "keys left unread";

    ConsoleRow row = replay(host.output);
    std::string shown = c.shown.value_or(c.result);
    EXPECT_EQ(row.cells, shown + cells(c.width - shown.size()));
    EXPECT_EQ(row.cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditLineTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditLine, EveryKeyLeavesConsoleCursorOnTextCursor) {
    // After each key the console cursor is where the next character would go:
    // typing a marker character after any key must land in the expected cell.
    const std::vector<std::pair<const char*, std::string>> keys = {
        {"Left", LEFT},
        {"Right", RIGHT},
        {"Home", HOME},
        {"End", END},
        {"Del", DEL},
        {"Ins", INS},
        {"Backspace", BACKSPACE},
        {"CtrlLeft", CTRL_LEFT},
        {"CtrlRight", CTRL_RIGHT},
        {"CtrlEnd", CTRL_END},
    };
    for (const auto& [firstName, first] : keys) {
        for (const auto& [secondName, second] : keys) {
            kt::ScriptedHost host("AB CD" + HOME + RIGHT + RIGHT + RIGHT + first + second + "#" + ENTER);
            std::string result = ugradik::editLine(host, 12, "");
            ConsoleRow row = replay(host.output);
            std::string shown = row.cells.substr(0, result.size());
            EXPECT_EQ(shown, result) << "after " << firstName << ", " << secondName;
            EXPECT_EQ(row.cells.substr(result.size()), cells(12 - result.size()));
        }
    }
}

}  // namespace
