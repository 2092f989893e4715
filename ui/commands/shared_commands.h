#pragma once
// Commands of the material and symmetry menus and routines several commands
// share: the pattern transform buttons, the symmetry choice, the option-bar
// placement, and the voxel extensions behind mode-list entries. Main thread
// only.

#include <cstdint>

namespace ui {

class BaseWidget;

// While the material panel's extra options ("More") are open the buttons
// work on the second pattern transform.
extern bool MaterialExtraOptionsOpen;
bool ResetPatternTransform();
bool FlipPatternX();
bool FlipPatternY();

// 0 none, 1-3 the X, Y, Z planes, 4 the plane back to its default point, 5
// the custom transform; the active tool's focus box becomes the symmetry
// box in every case.
bool SetSymmetry(int choice);

// Where the next item of an option bar goes: the summed widths of the
// visible live items, and the largest right edge of them.
float GetToolBarNextX(const BaseWidget* bar);
float GetBarNextX(const BaseWidget* bar);

}  // namespace ui

namespace voxel {
class VoxelExtension;
}

namespace ui {

// The voxel extension whose display name is entry `entry` of the mode list
// (the second list with `second`) of tool `tool`; null for none.
voxel::VoxelExtension* FindExtensionForModeEntry(int tool, bool second, int entry);
// 0 for no extension, 3 for a custom-named one, 1 for another.
int ModeEntryKind(int tool, bool second, int entry);

}  // namespace ui

namespace paint {
class BasicPenShape;
}

namespace ui {


}  // namespace ui
