#pragma once
// The tool registry: every tool singleton in one array sorted by ascending
// order key (equal keys keep their registration order). It answers which
// tool is current, switches tools by name, hands viewport input to the tools
// that stay active in the view, rebuilds the tool's two panels and gives the
// invert state and the tool icon sheet. Tools are never unregistered.

#include <cstdint>

#include "paint/tools/basic_tool.h"

namespace ui {
class BasicFileDialog;
}

namespace paint {

// One widget of the pen panel as the pen panel layout sees it.
struct PenPanelItem {
    bool visible = true;
    bool stretchable = false;  // a combo box or a slider of the widget kit
    bool selfSizing = false;   // a slider that sizes itself
    float x = 0;               // left edge
    float width = 0;
    float sizeChange = 0;      // a self-sizing slider's own width change
};

constexpr const char* kVoxelToolName = "VOX_SCULPT_TOOL";

// The registered tools, in registry order.
int ToolCount();
BasicTool* ToolAt(int i);  // null outside the registry

// Every tool reset at once (a new or loaded scene puts the pen first and
// resets each tool): while a pass lives, ToolResetPassId is its number, else
// 0, so that what a tool rebuilds in its reset is rebuilt once per pass
// even when the tool is reset twice in it (on being put away, then in turn).
class ToolResetPass {
public:
    ToolResetPass();
    ~ToolResetPass();
    ToolResetPass(const ToolResetPass&) = delete;
    ToolResetPass& operator=(const ToolResetPass&) = delete;

private:
    int outer_;
};
int ToolResetPassId();

// Adds a tool once (a tool already registered is left alone, name included),
// sets its name and inserts it before the first tool with a larger order key.
void RegisterTool(BasicTool* tool, const char* name);
// Appends a tool without sorting and without a name (preset copies).
void AppendTool(BasicTool* tool);

// The current tool: the first registered tool that is active, scanning from
// the position found last time and wrapping around. Never null: a plain
// BasicTool that is never registered stands in while no tool is active.
BasicTool* GetActiveTool();
BasicTool* GetDefaultTool();
// Clears the tool layer's pointer-down flag (and the frame's pen-down flag).
void ClearToolPointerDown();
// The faces for the view grid's vertex snap: those the stroke engine gathered
// under the pen; count gets their number (null and 0 when none).
const int* VertexSnapFaces(int* count);
bool AnyToolActive();
// Non-zero while another tool's interaction holds the pointer: bit 1 the
// picture frame of the rectangle transform (pressed, not yet released),
// bit 2 the clone tool's source pick, bit 4 a point pick waiting for its
// click.
int InteractionLock();
// Frozen areas are marked in the view: on at start; the freeze tool's
// command toggles it and choosing a view mode switches it on.
extern bool FreezeVisible;
// Non-zero while a paint tool that edits hiding runs its voxel action (set
// around each such action): voxel surface masks are then stored as hidden or
// free only.
extern int HideMaskMode;
// Case-insensitive; null for a null name or no match.
BasicTool* FindToolByName(const char* name);
// The n-th (from 0) listed tool of a category in the current room.
BasicTool* GetListedTool(int category, int n);
// The position of the current tool among the listed tools (room 0).
int SelectedListPosition();
void SetSelectedListPosition(int position);

// Makes the named tool current; returns the registry count.
int ActivateToolByName(const char* name);
void DeactivateAllTools();
// The tool the frame step switches to: the listed tool at the selected
// position in room 0, the first listed tool in every other room; null when
// there is none or it is the current tool.
BasicTool* RequestedTool();
// The frame step's switch to a tool: counts the activation, calls the enter
// hook and takes the tool's focus box.
void EnterTool(BasicTool* tool);

// Makes the tool's focus bounds the scene focus box.
void TakeFocusBox(BasicTool* tool);
// The box of the last tool switch (minimum x, y, z, maximum x, y, z); false
// before the first.
bool SceneFocusBox(float out[6]);

// Panels.
bool RebuildToolPanel();
void RebuildPenPanel();
void LayoutPenPanel();
void RefreshMenusAndPenPanel();

// Lays the pen panel's widgets out over the free width: stretchable widgets
// share it (at most 100, at least -50 each), self-sizing sliders push the
// widgets after them by their own change, and the last widget takes the
// space left when less than 80 would remain.
void LayoutPenPanelItems(PenPanelItem* items, int count, float freeWidth);

// The invert key (Ctrl) as it applies to the current tool.
bool IsInvertActive();
// The invert state for a tool given the invert key's state.
bool InvertStateFor(BasicTool& tool, bool invertKey);

// Icons and file dialogs. The icon sheet is the light one when the low byte
// of the theme's text colour (the option FontColor1) is above 128.
const char* GetIconSheetName();
int GetIconSheetTexture();
ToolIcon GetDefaultToolIcon();
// Gives a file dialog the image file filter: the caption and the pattern of
// the eight extensions.
void SetTextureFileFilter(ui::BasicFileDialog& dialog);
constexpr const char* kTextureFilterCaption = "tga,bmp,png,jpg,dds,tif,tiff,exr - files";
constexpr const char* kTextureFilterPattern = "*.tga;*.bmp;*.png;*.jpg;*.dds,*.tif,*.tiff,*.exr";

// Tools that stay active in the view, in registry order.
// True at the first one that takes the event.
bool StaysActiveLeftButtonDown();
bool StaysActiveLeftButtonUp();
bool StaysActiveRightButtonDown();
bool StaysActiveRightButtonUp();
bool StaysActiveMiddleButtonDown();
bool StaysActiveMiddleButtonUp();
bool StaysActiveMouseMove();
bool StaysActivePointerOverHandle();
// Run on every one of them.
void StaysActiveProcessInput();
void StaysActiveDrawOverlay();
void StaysActiveDrawWorldOverlay();
// OnSceneMeshesCreated on every registered tool.
void NotifySceneMeshesCreated();
// RunOperation on every registered tool that is active.
void RunActiveToolOperations();

// Keys: the stroke shapes' keys, the current tool's OnKeyDown, then its
// OnShortcutKey, then OnShortcutKey of every other registered tool; true
// when one took it.
bool DispatchToolKey(int key);

// A pending point pick: the next left press in the viewport stores the 3D
// point under the pointer into it.
struct PendingPointPick {
    float point[3] = {0, 0, 0};
    bool done = false;
    void (*onDone)(PendingPointPick* pick) = nullptr;
};
void SetPendingPointPick(PendingPointPick* pick);
PendingPointPick* GetPendingPointPick();
// Takes a left press when a pick waits: stores point, sets the done flag,
// calls the completion callback and clears the pick. False when none waits.
bool TakePendingPointPick(const float point[3]);

// What the navigation asks before a binding of the left button alone starts.
// The current tool uses the left button itself: its pointer is over one of
// its handles.
bool ActiveToolUsesLeftButton();
// Another registered tool in the view (one that stays active, or another
// active one) has a handle under the pointer, or a point pick waits for the
// next left press.
bool OtherToolClaimsLeftPress();
// The frame step is about to switch the current tool (RequestedTool).
bool ToolChangePending();

// Tools whose activity lets the current tool include hidden faces in picks.
void AddOverlayTool(BasicTool* tool);
bool AnyOverlayToolActive();

// Forgets every registered tool, the last position, the selected list
// position, the focus box, the pending pick and the overlay tools. Tests only;
// the program never unregisters.
void ResetToolRegistryForTests();

// The active tool takes a press on the texture editor's view as a stroke
// there (the painting tools do; the others leave the press to the view's
// navigation); its drag step on that view keeps that stroke going while the
// left button is held (paint/tools/texture_view_input.cpp).
bool ToolTakesTextureViewPress();
void ToolTextureViewDrag();

}  // namespace paint
