#pragma once
// The skeleton of the interface outside the viewport: the main panel root
// and the main dock space (both made once), the quick panel, the message
// box, the "CONDITIONS" panel, the tool options column, the pen bar and the
// menu bar; the room tabs of the top bar, rebuilt when their layout hash
// changes. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class BaseWidget;
class FrameWidget;

// Builds the interface (first frame, size change, rebuild request, compact
// layout change).
void BuildMainInterface();
// The same, the active tool made current again by its name afterwards.
void RebuildInterface();
// Rebuilds the room tabs and the menu bar when the layout hash changed.
void CreateTopMenu();

// The dock panel factory of the panel builders: CreatePanel with the id as
// its dock group.
FrameWidget* CreateDockPanel(const char* id, const char* captionKey, float x, float y, float width, float height,
                             bool resizable, int minWidth, int maxWidth, int minHeight, int maxHeight,
                             bool relativeToMainRoot, bool noPinButton, bool joinGroup);

BaseWidget*& MainPanelRoot();
BaseWidget*& MainDockSpace();
FrameWidget*& MenuBarWidget();
FrameWidget*& PenBarWidget();
BaseWidget*& ToolOptionsColumn();
// The hash of the last room-tab build; -1 forces the next one.
int& TopBarHash();
// The hash of the top bar's layout over the dock space it sits on.
int TopBarLayoutHash(const BaseWidget* dock);
// The tick of the message the message box shows (2000 ms full, then a fade
// until 3000 ms).
uint32_t& MessageTime();
// The compact layout of the strip (40-pixel buttons): a switch of the build.
extern bool CompactLayout;

// Rooms in registry order (distinct room keys of the tools).
struct RoomEntry {
    std::string key;
    std::string caption;
};
const std::vector<RoomEntry>& Rooms();
// Rebuilds the room list from the tool registry, telling every tool its room.
void CollectRooms();
// Sets the current room without the layout and option work of SwitchRoom.
void SetCurrentRoomIndex(int room);
// The index of a room key; -1 when no tool names it.
int FindRoomIndex(const char* key);

}  // namespace ui
