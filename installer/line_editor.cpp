/*
 * Edits one line in a fixed row of cells, using only printed characters and backspaces to move and
 * redraw. editLine reads the keys and hands each to a helper, which changes the EditState and
 * appends the matching output to `screen`; the loop then writes that out. Every helper must leave
 * the console cursor on the cell of `cursor`, because the next one draws from there. The cursor
 * never passes the end of the text, nor the text `maxLength`.
 */
#include "installer/line_editor.h"

namespace ugradik {
namespace {

constexpr char BACKSPACE_CODE = '\b';
constexpr char EMPTY_CELL = '_';

// One call's state. `screen` collects what one key writes to the console, so
// each key reaches the console in one write.
struct EditState {
    std::string text;
    std::size_t cursor = 0;
    std::size_t maxLength = 0;
    bool insertMode = true;
    std::string screen;
};

// Word movement stops at whitespace: tab, line feed, vertical tab, form feed,
// carriage return and blank. Everything else, bytes above 127 included, is
// part of a word.
bool isSeparator(char c) {
    return (c >= '\t' && c <= '\r') || c == ' ';
}

void backspaces(EditState& s, std::size_t count) {
    s.screen.append(count, BACKSPACE_CODE);
}

void deleteBeforeCursor(EditState& s) {
    if (s.cursor == 0) return;
    if (s.cursor == s.text.size()) {
        s.text.pop_back();
        --s.cursor;
        s.screen += "\b_\b";
        return;
    }
    // Inside the text the rest moves one cell left and a blank cell covers its old end. With
    // "abcd" and the cursor at 2, the output is a backspace, "cd", "_" and three backspaces, which
    // leaves the cursor at 1.
    --s.cursor;
    s.text.erase(s.cursor, 1);
    s.screen += BACKSPACE_CODE;
    s.screen.append(s.text, s.cursor);
    s.screen += EMPTY_CELL;
    backspaces(s, s.text.size() - s.cursor + 1);
}

void deleteAtCursor(EditState& s) {
    if (s.cursor >= s.text.size()) return;
    s.text.erase(s.cursor, 1);
    s.screen.append(s.text, s.cursor);
    s.screen += EMPTY_CELL;
    // One step more than the characters redrawn, for the empty cell printed behind them.
    backspaces(s, s.text.size() - s.cursor + 1);
}

void cutAtCursor(EditState& s) {
    const std::size_t removed = s.text.size() - s.cursor;
    s.text.resize(s.cursor);
    s.screen.append(removed, EMPTY_CELL);
    backspaces(s, removed);
}

void moveRightOne(EditState& s) {
    // Printing the character already in the cell is what moves the console cursor right; the text
    // on screen stays the same.
    s.screen += s.text[s.cursor];
    ++s.cursor;
}

void moveLeftOne(EditState& s) {
    --s.cursor;
    s.screen += BACKSPACE_CODE;
}

// Goes to the end of a word. Each loop moves at least once, so the first one leaves a word's end
// before it skips separators. In "ab cd" the cursor goes from 0 to 2, then to 5.
void wordRight(EditState& s) {
    if (s.cursor == s.text.size()) return;
    do moveRightOne(s);
    while (s.cursor < s.text.size() && isSeparator(s.text[s.cursor]));
    if (s.cursor == s.text.size()) return;
    do moveRightOne(s);
    while (s.cursor < s.text.size() && !isSeparator(s.text[s.cursor]));
}

// Mirror of wordRight, but it stops on the separator before the word, or at 0: in "ab cd" from 5
// to 2, then to 0. The character is read after the move, so the index is always inside the text.
void wordLeft(EditState& s) {
    if (s.cursor > 0) {
        do moveLeftOne(s);
        while (isSeparator(s.text[s.cursor]) && s.cursor > 0);
    }
    if (s.cursor == 0) return;
    do moveLeftOne(s);
    while (!isSeparator(s.text[s.cursor]) && s.cursor > 0);
}

void typeCharacter(EditState& s, char c) {
    if (s.cursor >= s.maxLength) return;
    if (s.insertMode && s.cursor < s.text.size()) {
        // An insertion lengthens the text, so a full field refuses it; overwriting a character is
        // still possible then.
        if (s.text.size() >= s.maxLength) return;
        s.text.insert(s.cursor, 1, c);
        ++s.cursor;
        s.screen += c;
        s.screen.append(s.text, s.cursor);
        // Back over the shifted rest only: X typed at 1 in "abc" prints "Xbc" and two backspaces,
        // leaving the cursor at 2.
        backspaces(s, s.text.size() - s.cursor);
        return;
    }
    // Reached in overwrite mode, or at the end of the text, where both modes append.
    if (s.cursor < s.text.size()) {
        s.text[s.cursor] = c;
    } else {
        s.text += c;
    }
    ++s.cursor;
    s.screen += c;
}

void handleExtendedKey(EditState& s, int scanCode) {
    switch (scanCode) {
        case keys::LEFT:
            if (s.cursor > 0) moveLeftOne(s);
            break;
        case keys::RIGHT:
            if (s.cursor < s.text.size() && s.cursor < s.maxLength) moveRightOne(s);
            break;
        case keys::HOME:
            backspaces(s, s.cursor);
            s.cursor = 0;
            break;
        case keys::END:
            s.screen.append(s.text, s.cursor);
            s.cursor = s.text.size();
            break;
        case keys::INS:
            s.insertMode = !s.insertMode;
            break;
        case keys::DEL:
            deleteAtCursor(s);
            break;
        case keys::CTRL_END:
            cutAtCursor(s);
            break;
        case keys::CTRL_HOME:
            while (s.cursor > 0) deleteBeforeCursor(s);
            break;
        case keys::CTRL_RIGHT:
            wordRight(s);
            break;
        case keys::CTRL_LEFT:
            wordLeft(s);
            break;
        default:
            break;
    }
}

}  // namespace

std::string editLine(host::Console& console, std::size_t maxLength, std::string_view defaultText) {
    EditState s;
    s.maxLength = maxLength;
    s.text = std::string(defaultText.substr(0, maxLength));
    s.cursor = s.text.size();

    const std::size_t emptyCells = maxLength - s.text.size();
    std::string field = s.text;
    // Draws the unused cells and steps back over them: "C:\BW" in a field of 64 gets 59 of each,
    // so the cursor stands behind the default text.
    field.append(emptyCells, EMPTY_CELL);
    field.append(emptyCells, BACKSPACE_CODE);
    console.write(field);

    for (;;) {
        int key = console.readKey();
        // Tells scan codes from characters with the same number: 75 is the left arrow after a 0,
        // but a typed "K" without it.
        bool extended = false;
        if (key == keys::EXTENDED) {
            key = console.readKey();
            extended = true;
        }
        // No key will come any more: leave as ESC does.
        if (key == host::NO_KEY || key == keys::ESC) return {};
        // Enter on an emptied field returns the same empty text as ESC, so callers cannot tell
        // them apart.
        if (key == keys::ENTER) return s.text;
        if (key < 0 || key > 255) continue;

        s.screen.clear();
        if (key == keys::BACKSPACE) {
            deleteBeforeCursor(s);
        } else if (extended) {
            handleExtendedKey(s, key);
        } else {
            typeCharacter(s, static_cast<char>(key));
        }
        // Keys that change nothing visible, such as the insert toggle or an arrow at the edge,
        // write nothing.
        if (!s.screen.empty()) console.write(s.screen);
    }
}

}  // namespace ugradik
