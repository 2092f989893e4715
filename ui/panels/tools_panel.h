#pragma once
// The tools panel at the left of the work area: the pen operation selector,
// the colour swatches and the tool icons of a room with several tools, or
// the grouped list of the room tool's modes; folded to a narrow strip while
// "NarrowLeftPanel" is on. Rebuilt from scratch with the top bar. Main
// thread only.

#include <string>

class Enumerator;

namespace paint {
class BasicTool;
}

namespace ui {

class BaseWidget;

// Builds the whole panel into `panel` (its old children go to the sweep).
void BuildToolsPanel(BaseWidget* panel);
// True when something the panel shows changed since its last build: the
// layout counter, or the active room tool's mode list.
bool ToolsPanelOutdated();

// The command name of a mode entry, "$[Page<room>]<text>": hot keys and
// scripts reach a mode by it, shown or folded away.
std::string ModeEntryName(int room, const char* text);

// The colour swatches' callbacks: paint the current widget with the primary
// (0) or secondary (1) paint colour; edit it in the modal picker.
bool ShowPaintColor(int which);
bool EditPaintColor(int which);

// List 0 of a tool is its mode list, list 1 its command list (null when the
// tool answers its mode list again); null past them.
Enumerator* ToolModeList(paint::BasicTool* tool, int list);

// Activates the current room's tool at the selected index (the first tool
// outside the first room) when it is not the active tool.
void ActivateSelectedRoomTool();

// Commands of the panel's widgets.
// Code below 1024: the entry of that index in the active tool's mode list;
// 1024 and above: entry code - 1024 of its command list.
bool SelectToolMode(int code);
// Flips the group of the header the current widget belongs to.
bool ToggleToolsGroup();
// "IconicUI" to its next value (0..4); the panel is rebuilt.
bool CycleToolsView();
bool CollapseToolsPanel();
bool ExpandToolsPanel();
bool SelectToolIcon(int index);

}  // namespace ui
