#pragma once
// Remembered placements of named interface windows, kept in the options
// ("WPos"): one record per widget name. Names beginning with "$" (command
// buttons) get none, and a name beginning with "!" is never found.

#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

class BaseWidget;

struct PlacementRecord {
    int x = 0, y = 0, floatX = 0, floatY = 0;
    bool expanded = false, floating = false, keepSize = false;
    int width = 0, height = 0;
};

// The stored form of a placement: the window's name, whether it is open
// ("EnableTopmost"), shown as a pop-up ("EnablePopup") at (tpX, tpY), and
// whether its size ("EnableSize") is restored with it.
class WindowPos : public BaseClass, public PlacementRecord {
    QUIL_REFLECTED(WindowPos)
    // Clears only the size and its switch; the name and positions stay.
    void ResetMembers(void* obj) override;
    _str WndName;
};

// The option "WPos" (section 4).
ClonesArray<WindowPos>& WindowPositions();

// The record of a window name; null when none.
PlacementRecord* FindPlacement(const std::string& name);
WindowPos* FindWindowPos(const char* name);
// Creates the record of a named widget from the widget (nothing for "$"
// names).
void StorePlacementOf(BaseWidget* widget);
// Stores the placement of the widget and of every widget below it; the
// widget.
BaseWidget* StoreWindowPositions(BaseWidget* widget);

}  // namespace ui
