#pragma once
// The commands of the presets panel (clearing, deleting, reordering, adding,
// renewing and placing presets, opening preset groups) and of the item
// library panels (choosing, deleting and moving items, library folders,
// model items, custom tool presets, curve pens). Each handler reports
// whether it handled the event. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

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
// The quick-access page of the current room: 2 + 2 x room, plus 1 in the
// voxel room's surface mode.
int QuickSlotPageOfRoom();
// "Slot #" of a preset's menu: while the quick-access panel is open, puts
// preset index, by name, into quick-access slot key (0 .. 9, shown as slot
// key + 1) of the page the panel shows (2 + its page byte + 2 x the active
// tool's page). Does not save "Presets.xml".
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
// Gives a library panel (or list) the height of its content, at most 500,
// once it was filled: only while its fit-to-content flag (kFlag2FitToContent)
// is set, which it clears; the parent frame gets that height plus what it
// shows around the panel (at least 20). Nothing while the content has no
// height.
void FitDockPanelToContent(BaseWidget* panel);

// ---- item libraries (kinds: paint/libraries/pen_libraries.h)

// The library panel's remembered item choice goes back to none (kinds 0-2).
void ResetLibrarySelection(int kind);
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
// The "RefreshPensPreview" and "RefreshStripsPreview" rows: the pattern pens
// of the pen list (kind 0) or the strip list (1) let their preview texture
// and its cached file go, so that the previews are made again.
bool ReleasePatternTextures(int kind);

// ---- drawing of preset rows and tool-mode entries (draw callbacks)

// The look of a preset or tool-mode entry, given what it is and where the
// pointer is. A quick key of 10000 or more marks a plain filler; groups are
// counted from 1 (0: the entry has none); shownGroup is the quick-access
// group open now (-1 none).
struct PresetItemLook {
    uint32_t colour = 0;      // the entry's background
    uint32_t textColour = 0;  // its caption
    bool current = false;
    // The entry's key within the open group ("1".."9", "0", "A"..), empty
    // when it shows none, and its colour.
    std::string keyLabel;
    uint32_t keyColour = 0;
};
PresetItemLook LookOfPresetItem(bool current, bool hovered, bool pressed, int group, int quickKey, int shownGroup);
// The key label of a quick key: 0..8 "1".."9", 9 "0", 10 and on "A", "B"..
// (empty past "Z" and below 0).
std::string QuickKeyLabel(int quickKey);
// A colour dimmed channel by channel with 0x60808080 (each channel times the
// matching one, over 256).
uint32_t DimmedItemColour(uint32_t argb);
// Draw callback of a tool-mode or quick-access entry (the current widget):
// lit while the entry is the active tool's current mode (preset) or under
// the pointer, dimmed while another quick-access group is open, and marked
// with its key while its own group is open.
bool DrawPresetItem(int preset, int group, int quickKey);

// One picture of a preset row: a texture handle, or a sheet file and a cell
// of its columns x rows grid.
struct PresetRowPicture {
    int texture = -1;
    std::string sheet;
    int cell = 0, columns = 1, rows = 1;
};
// The pictures of a preset row from the left: its own icon (the icon of its
// tool-mode text) or else its tool's icon, then the pen, strip and material
// previews it stores.
std::vector<PresetRowPicture> PresetRowPictures(const OnePreset& preset);
// Draw callback of row index of the presets list (the current widget): the
// background while under the pointer, the row's pictures as squares of its
// height and its name 3 pixels after them.
bool DrawPresetRow(int index);

// For the file being opened (or the one dropped): kind 1 imports it as a
// spline profile; any other kind copies it into the library of that kind
// (0 model stamps, 2 retopology models, -4 pens, -3 strips, -2 materials,
// others masks) and adds it as an item. True.
bool AddOpenedFileToLibrary(int kind);

}  // namespace ui
