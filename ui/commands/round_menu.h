#pragma once
// The round colour menu: a disc of the 64-colour table around the pointer
// (a centre split in two halves and four rings of 16 segments), its
// per-frame life and its keyboard (key groups, sub-mode keys, digits,
// Space). The menu widget itself is built by the quick menu; these are the
// callbacks bound to it, each run with the menu (or one of its items) as
// the current widget. Main thread only.

#include <cstdint>
#include <string>

namespace ui {

class BaseWidget;

struct RoundMenuState {
    // -1: none; else the 1-based place in `keys` of the key pressed first.
    int keyGroup = -1;
    // The letters of the key groups, in the order the menu lists them.
    std::string keys;
    // The room the menu opened in; a change of room closes it.
    int room = -1;
    bool closeRequest = false;
    // Tick of the last draw and where the menu was opened.
    uint32_t timeStamp = 0;
    float openedX = 0, openedY = 0;
    // The active tool's mode-list key when the menu was built.
    int modeListKey = 0;
};
RoundMenuState& RoundMenu();
// A fresh state for a menu opened now in the current room at (x, y), for
// the active tool's mode lists as they are.
void OpenRoundMenuState(const char* groupKeys, float x, float y);

// The menu closes: hidden at once, swept with the dead widgets.
void CloseRoundMenu(BaseWidget* menu);
// The key index of a key code: "1".."9" 0..8, "0" 9, "A".."Z" 10..35;
// -1 for any other key.
int RoundMenuKeyIndex(int key);

// ---- callbacks (the current widget is the menu unless said)
// Draws the disc in the table's colours; closes the menu once the pointer
// is farther than half its width from the centre or the close request is
// set (paint).
bool RoundMenuDraw();
// Left press: the menu closes; the swatch under the pointer becomes the pen
// colour. False off the disc.
bool RoundMenuPickAtPointer();
// Right press: the pen colour goes into the ring swatch under the pointer;
// the centre halves keep theirs.
bool RoundMenuStoreAtPointer();
// The kit asks whether a drag of the menu must be refused: over a ring
// swatch.
bool RoundMenuOverSwatch();
// Every frame: a change of room, the close request or the pointer outside
// the menu's rectangle closes it. A menu still open whose active tool's mode
// list changed is built again where it was opened, pinned when it was.
bool RoundMenuKeepAlive();
// Key down: Space closes the menu.
bool RoundMenuSpaceKey();
// Key down: a listed key opens its group while none is open; Esc closes
// the open group.
bool RoundMenuKeyGroup();
// The key-group caption (current widget): shown while no group is open.
bool RoundMenuKeyGroupText();
// Key down of a sub-mode item (current widget): the item's key within its
// open group selects the item's sub-mode, the hot keys are written onto the
// interface again and the menu closes (kept open when its parent is
// pinned). True when the key selected it.
bool RoundMenuItemKey(int itemValue, int group, int keyIndex);
// Key down of a numbered item (current widget): its digit (number modulo
// 10) lets the item go as a button release, and the menu closes.
bool RoundMenuDigitKey(int itemNumber);
// Takes the event (double clicks on the menu).
bool SwallowEvent();

}  // namespace ui
