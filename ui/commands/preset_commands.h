#pragma once
// The commands of the presets panel (clearing, deleting, reordering, adding,
// renewing and placing presets, opening preset groups) and of the item
// library panels (choosing, deleting and moving items, library folders,
// model items, custom tool presets, curve pens). Each handler reports
// whether it handled the event. Main thread only.

namespace ui {

class BaseWidget;
class OnePreset;

// Goes up whenever the preset list changes; the presets panel rebuilds when
// it differs from the count it was built with.
extern int PresetsChangeCount;

// ---- preset list

// Asks, then deletes every preset and saves "Presets.xml".
bool ClearPresets();
// Asks, then deletes preset index (nothing out of range) and saves.
bool DeletePreset(int index);
// The drop of a "$preset_item_" row (the dragged widget) on another row (the
// current widget) at the pointer.
bool DropPreset();
// Moves preset `dragged` before the row `target`, or after it when the
// pointer lay in its lower half; true when the list changed (and was saved).
bool MovePreset(int dragged, int target, bool lowerHalf);
// The group of a preset in the presets panel: its tool's room (room 4 with
// the surface flag on is 5); 6 when its tool is unknown.
int PresetRoomKind(const OnePreset& preset);
// "ADD_PRESET": a new preset from the live state, first in the list.
bool AddPresetCommand();
// "RENEW_PRESET": captures the live state into preset index, then saves.
bool RenewPreset(int index);
// Puts preset index into slot key of the quick-access panel (not saved).
bool PlacePresetInQuickAccess(int index, int key);
// Flips the open state of a preset group header, kept per page; the compact
// list keeps it by name alone and scrolls back to the top.
bool TogglePresetGroup(const char* header);
bool TogglePresetGroupInPlace(const char* header, BaseWidget* list);

// ---- strips and pens

// Makes strip index current (0: the no-strip entry).
bool SelectStrip(int index);
// Strip index 0 and the no-strip entry current, without activating it.
void SelectNoStrip();
// Asks (unless index is negative: -index without asking), then deletes the
// entry; its files go too. The no-strip entry is never deleted.
bool DeleteStrip(int index);
bool DeletePen(int index);
// Gives a library list the height of its content (at most 500) once it was
// filled: only while remeasure is set, which it clears; the parent gets the
// list's height + 20.
void FitLibraryListHeight(BaseWidget* list, bool& remeasure);

// ---- item libraries (kinds: paint/pens/pen_libraries.h)

// The library panel's remembered item choice goes back to none (kinds 0-2).
void ResetLibrarySelection(int kind);
// The panel's remembered item choice of a kind, -1 for none.
int LibrarySelection(int kind);
void SetLibrarySelection(int kind, int item);
bool SelectLibraryFolder(int kind, int folder);
bool MoveLibraryItem(int kind, BaseWidget* item, int folder);
bool DeleteLibraryFolder(int kind, int folder);
// Renames a folder through a text box at the widget; refused for a folder
// that exists in the installation folder.
bool RenameLibraryFolder(int kind, BaseWidget* widget, int folder);
// A new folder named through a text box ("NewFolder" proposed) becomes the
// library's current folder.
bool NewLibraryFolder(int kind, BaseWidget* widget);
// Renames a model item (kinds 4-6) with its preview; refused when another
// item of the new name exists or the name holds a path.
bool RenameModelItem(int index, int kind);
// Renames the custom tool preset `entry` of the voxel tool's list.
bool RenameCustomToolPreset(int tool, bool secondList, int entry);
bool ChoosePen(int index);
// Edits a curve pen in a dialog; cancelling puts the pen back as it was.
bool EditCurvePen(int index);
// Deletes the picture files and textures of the pattern pens of the pen list.
bool ReleasePatternTextures();

}  // namespace ui
