#pragma once
// One line of text typed into a box of our own (the input box, the file
// dialog's name box): the whole text may stand selected, as it does when the
// box opens with a proposed text or after Ctrl+A, and then typing or
// Backspace replaces it.

#include <cstddef>
#include <string>

namespace win32 {

struct TypedLine {
    std::string text;
    bool selected = false;

    // Text typed at the end (in place of the selection), kept to `limit` bytes.
    void Type(const char* typed, size_t limit = 4096);
    // The selection, else the last character (UTF-8 aware).
    void Backspace();
    // Ctrl+A: the whole text, when there is any.
    void SelectAll() { selected = !text.empty(); }
    // Back to the caret at the end (a click in the box, a cursor key).
    void Deselect() { selected = false; }
    // An SDL key press with its modifier bits: true when it edited the line
    // (Ctrl+A, Backspace).
    bool Key(int sym, unsigned mod);
};

}  // namespace win32
