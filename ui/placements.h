#pragma once
// Remembered placements of named interface windows, kept with the dock
// layout: one record per widget name (names beginning with "$" get none).
// The records and their files are not built yet; ui/pending.cpp answers.

#include <string>

namespace ui {

class BaseWidget;

struct PlacementRecord {
    int x = 0, y = 0, floatX = 0, floatY = 0;
    bool expanded = false, floating = false, keepSize = false;
    int width = 0, height = 0;
};

// The record of a window name; null when none. Absent: null.
PlacementRecord* FindPlacement(const std::string& name);
// Creates the record of a named widget from the widget. Absent: nothing.
void StorePlacementOf(BaseWidget* widget);

}  // namespace ui
