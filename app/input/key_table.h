#pragma once
// The application's key table: the engine's 93 keyboard keys in the engine's
// order, then the left, right and middle mouse buttons (key indices 93 to 95),
// with the map back from the 256 virtual-key codes; the live key query; the
// "KEYCODES" enumerator; and hot-key texts for menus and hints.

#include "comms/core/list.h"

namespace ui {
class BaseWidget;
}

namespace app {

constexpr int kAppKeyCount = 96;

// Fills the key list and the index map (once; later calls keep them).
void BuildKeyTable();
const comms::cList<int32_t>& GetKeyList();
// Virtual-key code of a key index; -1 outside the list.
int GetKeyCodeAt(int index);
// Key index of a virtual-key code; -1 when it has none or is outside 0..254.
int GetKeyIndex(int code);

// Whether the key is down at this moment (not the frame's snapshot). Mouse
// buttons only through the program-held flags.
bool IsKeyDownNow(int code);

// Fills the enumerator "KEYCODES" with the names of the codes 0..254 (once).
void RegisterKeyCodeNames();

// 'CTRL+SHIFT+S' and [CTRL+SHIFT+S]; the empty text for hot key 0. Each form
// has its own buffer, overwritten by the next call of that form.
const char* FormatHotKeyQuoted(int code, bool ctrl, bool alt, bool shift);
const char* FormatHotKeyBracketed(int code, bool ctrl, bool alt, bool shift);
// The same, reading the hot key of an in-viewport widget (the empty text when
// it has none).
const char* FormatHotKeyQuoted(const ui::BaseWidget* widget);
const char* FormatHotKeyBracketed(const ui::BaseWidget* widget);

}  // namespace app
