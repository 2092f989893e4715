#pragma once
// The "PRESETS" dock: the presets of the current room in collapsible
// sections, applied by a click, with the commands that add, renew, delete,
// rename, reorder, store and restore presets; the drop on a quick-access
// slot and its release; the right-click menu of a tool mode entry. Main
// thread only.

#include <string>

namespace ui {

class BaseWidget;

// Sections: 0 Paint, 1 Tweak, 2 Retopo, 3 UV, 4 Voxels, 5 Surface, 6 Other.
// The order the list shows them in for the current section.
const int* PresetSectionOrder(int currentSection);
// The list key: presets + section + show-all + 1.
int PresetListKey(int presetCount, int section, bool showAll);
// The switch of the "Show_all_presets" items (on at start).
extern bool ShowAllPresets;

// Creates or finds the dock and its list (its builder is BuildPresetList).
BaseWidget* BuildPresetsPanel();
bool BuildPresetList();

// Released after a drag the slot and the item do nothing: they work only
// while the current widget still stands at (x, y). A code below 65536 is a
// tool mode (below 1024) or sub-mode (code - 1024); otherwise the slot runs
// the preset named by its command name. False when that preset is gone.
bool RunQuickSlot(int code, int x, int y);
bool ApplyPresetIfUnmoved(int index, int x, int y);
// A mode code split: true for a sub-mode, index into *index.
bool SplitQuickSlotCode(int code, int* index);
// The drop of a dragged item (or the slot itself, which empties it) on a
// quick-access slot of a page.
bool DropOnQuickSlot(int page, int slot);
// Fills the right-click menu of a tool mode entry with the tool-copy
// commands when the mode has a copy record.
bool ToolButtonMenu(int tool, int list, int mode);

}  // namespace ui
