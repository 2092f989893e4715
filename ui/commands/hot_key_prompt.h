#pragma once
// The hot-key prompt over command widgets and the timed message line at the
// top of the viewport.

namespace ui {

class BaseWidget;

// Key-down handler of the top container: End over a command widget opens a
// prompt ("ENTER_HOTKEY") whose next key becomes the command's hot key;
// Backspace (or remove) takes every key of the command away. False (the key
// left to others) for other keys or without a command widget under the
// pointer.
bool StartHotKeyPrompt(bool remove);
// A command widget ("$" name) that the prompt can give a hot key: one of the
// main panels, the docks or the hint layer. The widgets of a modal dialog
// (a top-level frame of its own) take none.
bool CanTakeHotKey(const BaseWidget* widget);

}  // namespace ui
