/*
 * Keeps the list of tools the program works with and passes activation, input, keys, drawing and
 * panel building on to them. Whether a tool is active is asked of the tool itself through
 * IsActive; the registry stores only positions. ActivateToolByName switches by name, with presets
 * and panels, while RequestedTool compares the chosen list position with the active tool and
 * EnterTool activates a given tool. Tools marked staysActive get their calls whether or not they
 * are current.
 */
#include "paint/tools/tool_registry.h"

#include "paint/tools/stroke_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/render.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/clone_tool.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/tools/tool_presets.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/option_values.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/menus/interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/menu_bar.h"
#include "ui/options/presets.h"

namespace paint {

namespace {

struct Registry {
    std::vector<BasicTool*> tools;  // not owned
    // Index into tools where the last search found an active tool; only a starting hint for
    // GetActiveTool.
    int lastPosition = 0;
    // Counts listed tools of room 0, not entries of tools, so the two positions are not
    // interchangeable.
    int selectedPosition = 0;
    bool haveFocusBox = false;
    float focusBox[6] = {0, 0, 0, 0, 0, 0};
    PendingPointPick* pendingPick = nullptr;
    std::vector<BasicTool*> overlayTools;
};

// Built on first use, so tools can register during static initialisation, whatever the order in
// which the source files are initialised.
Registry& R() {
    static Registry registry;
    return registry;
}

bool NameIs(BasicTool* tool, const char* name) { return strcasecmp(tool->name.c_str(), name) == 0; }

int CurrentRoom() { return ui::CurrentRoom(); }

void SavePreset(const char* name) { ui::SaveToolPreset(name ? name : ""); }

void LoadPreset(const char* name) { ui::ApplyToolPreset(name ? name : ""); }

// Clears the pen panel when it exists.
void ClearPenPanel() {
    if (ui::BaseWidget* panel = ui::PenPanel) ui::ClearPanel(panel);
}

// Clears the pen panel and lets the current tool fill it, then lays it out.
void RefillPenPanel() {
    ClearPenPanel();
    GetActiveTool()->BuildPenPanel();
    LayoutPenPanel();
}

// Offers the event in registry order and stops at the first tool that returns true; the tools
// after it do not see it.
template <class Hook>
bool FirstStaysActive(Hook hook) {
    // By index: a handler may register a tool while the walk runs.
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (tool->staysActive && (tool->*hook)()) return true;
    }
    return false;
}

template <class Hook>
void EveryStaysActive(Hook hook) {
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (tool->staysActive) (tool->*hook)();
    }
}

}  // namespace

namespace {
// The current pass, 0 outside any, and the number handed out last, which only grows so that a
// later pass does not reuse an id.
int g_resetPass = 0, g_resetPasses = 0;
}  // namespace

// Passes may nest: the first gets 1, one inside it 2, then the id is 1 again until the outer one
// ends; the next pass gets 3.
ToolResetPass::ToolResetPass() : outer_(g_resetPass) { g_resetPass = ++g_resetPasses; }
ToolResetPass::~ToolResetPass() { g_resetPass = outer_; }
int ToolResetPassId() { return g_resetPass; }

int ToolCount() { return static_cast<int>(R().tools.size()); }

BasicTool* ToolAt(int i) { return i >= 0 && i < ToolCount() ? R().tools[i] : nullptr; }

void RegisterTool(BasicTool* tool, const char* name) {
    if (!tool) return;
    std::vector<BasicTool*>& tools = R().tools;
    if (std::find(tools.begin(), tools.end(), tool) != tools.end()) return;
    tool->name.Set(name);
    const float key = tool->GetOrderKey();
    // Inserts before the first larger key, so equal keys keep their order of registration: 2 added
    // to 1, 2, 2, 3 goes in front of the 3.
    auto at = std::find_if(tools.begin(), tools.end(), [key](BasicTool* t) { return t->GetOrderKey() > key; });
    tools.insert(at, tool);
}

void AppendTool(BasicTool* tool) {
    if (!tool) return;
    std::vector<BasicTool*>& tools = R().tools;
    if (std::find(tools.begin(), tools.end(), tool) == tools.end()) tools.push_back(tool);
}

BasicTool* GetDefaultTool() {
    static BasicTool* tool = new BasicTool();  // lives until exit, never registered
    return tool;
}

// Never null: with no tool active the default one answers, and AnyToolActive tells the two cases
// apart. The search starts at the last hit and wraps round: with five tools and a last hit at 3 it
// goes 3, 4, 0, 1, 2. If several tools are active, the one found last stays current while it
// remains active.
BasicTool* GetActiveTool() {
    std::vector<BasicTool*>& tools = R().tools;
    const int n = static_cast<int>(tools.size());
    if (n == 0) return GetDefaultTool();
    int start = R().lastPosition;
    if (start < 0 || start >= n) start = 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (tools[i]->IsActive()) {
            R().lastPosition = i;
            return tools[i];
        }
    }
    return GetDefaultTool();
}

bool FreezeVisible = true;
int HideMaskMode = 0;

// The bits can combine: a held left button in RectState and a pending point pick give 1 | 4 = 5. 0
// means no lock.
int InteractionLock() {
    return (RectState().leftHeld ? 1 : 0) | (CloneTool::Picking ? 2 : 0) | (GetPendingPointPick() ? 4 : 0);
}

bool AnyToolActive() {
    for (size_t i = 0; i < R().tools.size(); ++i)
        if (R().tools[i]->IsActive()) return true;
    return false;
}

BasicTool* FindToolByName(const char* name) {
    if (!name) return nullptr;
    for (BasicTool* tool : R().tools)
        if (NameIs(tool, name)) return tool;
    return nullptr;
}

// Counts n down over the matching tools only, so n = 1 gives the second match. Null when there are
// too few matches or n is negative.
BasicTool* GetListedTool(int category, int n) {
    const int room = CurrentRoom();
    for (BasicTool* tool : R().tools) {
        if (tool->GetCategory() != category || !tool->IsListed() || tool->roomIndex != room) continue;
        if (n-- == 0) return tool;
    }
    return nullptr;
}

int SelectedListPosition() { return R().selectedPosition; }
void SetSelectedListPosition(int position) { R().selectedPosition = position; }

void DeactivateAllTools() {
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (!tool->IsActive()) continue;
        // The preset is saved after OnDeactivate, so it includes what the tool changes there.
        tool->OnDeactivate();
        SavePreset(tool->name.c_str());
    }
    ui::RefreshPenPreview();
}

// The return value is the tool count on every path and does not tell whether a tool matched. With
// a name no tool has, the old tools are deactivated all the same.
int ActivateToolByName(const char* name) {
    if (name && NameIs(GetActiveTool(), name)) return ToolCount();
    // Every switch takes the old tool's parameters panel away, whoever asks
    // for it (the tools panel, the quick menu, a hot key, a script); the new
    // tool builds its own below when it has parameters to show.
    if (ui::HasMainDockSpace()) ui::RemoveToolParamPanels();
    DeactivateAllTools();
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (name && NameIs(tool, name)) {
            // Loaded before OnActivate, so that the tool starts with its stored settings; the room
            // switch comes first too.
            LoadPreset(tool->name.c_str());
            const int room = tool->roomIndex;
            if (room != CurrentRoom()) ui::SwitchRoom(room);
            tool->OnActivate();
            float box[6];
            tool->GetFocusBounds(box);
            // The position is the one the frame step looks up in room 0: among
            // the listed tools of that room and category. A tool of another
            // room leaves the paint room's choice alone, so that coming back
            // there switches to its tool again.
            if (room == 0) {
                int listed = 0;
                for (size_t j = 0; j < i; ++j) {
                    BasicTool* before = R().tools[j];
                    if (before->IsListed() && before->roomIndex == 0 && before->GetCategory() == tool->GetCategory())
                        ++listed;
                }
                R().selectedPosition = listed;
            }
            if (ui::BaseWidget* panel = ui::OptionsPanel) {
                ui::MarkTopBarToolWidgets();
                ui::ClearPanel(panel);
                tool->BuildOptionsPanel(panel);
                RefillPenPanel();
            }
        }
    }
    return ToolCount();
}

// Outside room 0 the first listed tool of the room is meant. Null stands both for an empty
// position and for a tool that is already current: either way there is nothing to switch.
BasicTool* RequestedTool() {
    const int n = CurrentRoom() == 0 ? R().selectedPosition : 0;
    BasicTool* target = GetListedTool(0, n);
    if (!target || target == GetActiveTool()) return nullptr;
    return target;
}

void EnterTool(BasicTool* tool) {
    if (!tool) return;
    // Counted before OnActivate, so the handler already sees the new number. Other active tools
    // are not deactivated here.
    ++tool->activationCount;
    tool->OnActivate();
    TakeFocusBox(tool);
}

void TakeFocusBox(BasicTool* tool) {
    if (!tool) return;
    tool->GetFocusBounds(R().focusBox);
    R().haveFocusBox = true;
}

bool SceneFocusBox(float out[6]) {
    if (!R().haveFocusBox) return false;
    std::copy(R().focusBox, R().focusBox + 6, out);
    return true;
}

bool RebuildToolPanel() {
    ui::RefreshPenPreview();
    ui::BaseWidget* panel = ui::OptionsPanel;
    if (!panel) return false;
    ui::ClearPanel(panel);
    return GetActiveTool()->BuildOptionsPanel(panel);
}

void RebuildPenPanel() {
    ClearPenPanel();
    BasicTool* tool = GetActiveTool();
    const char* mode = tool->GetCurrentModeName();
    if (mode && mode[0]) ui::ShowPresetsOf(mode);
    ui::MarkTopBarToolWidgets();
    tool->BuildPenPanel();
    LayoutPenPanel();
}

void RefreshMenusAndPenPanel() {
    ui::RebuildTopMenu();
    RebuildPenPanel();
}

// Spreads the free width over the stretchable items and moves each item by what those before it
// gained. With 100 free and three stretchable items each gains floor(33.3) = 33, the second and
// third move by 33 and 66, and the remaining 1 widens the last. A negative free width shrinks
// them.
void LayoutPenPanelItems(PenPanelItem* items, int count, float freeWidth) {
    int stretchable = 0, selfSizing = 0;
    for (int k = 0; k < count; ++k) {
        if (!items[k].visible) continue;
        if (items[k].stretchable) ++stretchable;
        if (items[k].selfSizing) ++selfSizing;
    }
    if (stretchable == 0 && selfSizing == 0) return;
    float share = stretchable > 0 ? std::floor(freeWidth / stretchable) : 0.0f;
    // The limits can leave a gap: 300 free over two items gives 150, cut to 100, and the remaining
    // 100 is not under 80, so it stays empty.
    share = std::clamp(share, -50.0f, 100.0f);
    float shift = 0;
    for (int k = 0; k < count; ++k) {
        PenPanelItem& item = items[k];
        if (!item.visible) continue;
        item.x += shift;
        if (item.selfSizing) shift += item.sizeChange;
        if (item.stretchable) {
            item.width += share;
            shift += share;
        }
    }
    if (count > 0) {
        const float left = freeWidth - shift;
        // Only a gap is filled: an overflow would give the last widget a
        // negative width.
        if (left > 0.0f && left < 80.0f) items[count - 1].width += left;
    }
}

// The colour options are added before the items are collected, so that they take part in the
// layout. The item array is shared by all calls, so one must not start inside another.
void LayoutPenPanel() {
    constexpr int kCapacity = 512;
    static PenPanelItem items[kCapacity];
    int count = 0;
    float viewportWidth = 0, usedWidth = 0;
    // The paint room's upper row ends with the pressure-by-colour options.
    if (CurrentRoom() == 0) ui::AddPressureByColourMenu();
    if (!ui::PenPanelItems(items, kCapacity, &count, &viewportWidth, &usedWidth)) return;
    count = std::clamp(count, 0, kCapacity);
    LayoutPenPanelItems(items, count, viewportWidth - usedWidth);
    ui::ApplyPenPanelItems(items, count);
    if (CurrentRoom() == 0) ui::StoreRoomPenPanelLayout();
}

bool IsInvertActive() { return InvertStateFor(*GetActiveTool(), app::IsCtrlPressed()); }

bool InvertStateFor(BasicTool& tool, bool invertKey) {
    if (!tool.AllowsInvert()) return invertKey;
    // The key and the tool's own setting cancel each other out: with invertAction on, pressing the
    // key gives the normal action.
    return invertKey != tool.invertAction;
}

// ---- icons ----

const char* GetIconSheetName() {
    const uint32_t colour = ui::opt::FontColor1;  // the theme's text colour
    // Only the low byte of the colour decides: 0xFF picks the light sheet, 0x80 (128) still the
    // dark one.
    return (colour & 0xFF) > 128 ? "textures\\light\\baseicons.tga" : "textures\\dark\\baseicons.tga";
}

namespace {

struct IconSheet {
    bool loaded = false;
    int texture = -1;
    int columns = 0;
    int rows = 0;
};

IconSheet& SheetFor(const char* name) {
    static IconSheet light, dark;
    IconSheet& sheet = std::strstr(name, "light") ? light : dark;
    if (!sheet.loaded) {
        comms::cRender::Stub* renderer = comms::cRender::GetRenderer();
        if (!renderer) return sheet;  // tried again once a renderer exists
        // Set before the texture is asked for, so a failed load is not tried again; the sheet then
        // keeps 0 columns and rows.
        sheet.loaded = true;
        sheet.texture = renderer->GetTexture(name);
        if (sheet.texture >= 0) {
            // One column per 32 pixels, rounded down: a width of 256 gives 8.
            sheet.columns = std::max(0, comms::cRender::GetTextureWidth(sheet.texture)) / 32;
            sheet.rows = std::max(0, comms::cRender::GetTextureHeight(sheet.texture)) / 32;
        }
    }
    return sheet;
}

}  // namespace

int GetIconSheetTexture() { return SheetFor(GetIconSheetName()).texture; }

ToolIcon GetDefaultToolIcon() {
    ToolIcon icon;
    icon.sheet = GetIconSheetName();
    const IconSheet& sheet = SheetFor(icon.sheet);
    icon.columns = sheet.columns;
    icon.rows = sheet.rows;
    icon.index = 0;
    return icon;
}

void SetTextureFileFilter(ui::BasicFileDialog& dialog) {
    dialog.SetFilter(kTextureFilterCaption, kTextureFilterPattern);
}

// ---- tools that stay active ----

bool StaysActiveLeftButtonDown() { return FirstStaysActive(&BasicTool::OnLeftButtonDown); }
bool StaysActiveLeftButtonUp() { return FirstStaysActive(&BasicTool::OnLeftButtonUp); }
bool StaysActiveRightButtonDown() { return FirstStaysActive(&BasicTool::OnRightButtonDown); }
bool StaysActiveRightButtonUp() { return FirstStaysActive(&BasicTool::OnRightButtonUp); }
bool StaysActiveMiddleButtonDown() { return FirstStaysActive(&BasicTool::OnMiddleButtonDown); }
bool StaysActiveMiddleButtonUp() { return FirstStaysActive(&BasicTool::OnMiddleButtonUp); }
bool StaysActiveMouseMove() { return FirstStaysActive(&BasicTool::OnMouseMove); }
bool StaysActivePointerOverHandle() { return FirstStaysActive(&BasicTool::IsPointerOverHandle); }
bool ActiveToolUsesLeftButton() { return AnyToolActive() && GetActiveTool()->IsPointerOverHandle(); }

// A pending point pick claims every press. Otherwise the current tool is left out, since
// ActiveToolUsesLeftButton answers for it.
bool OtherToolClaimsLeftPress() {
    if (GetPendingPointPick()) return true;
    BasicTool* current = AnyToolActive() ? GetActiveTool() : nullptr;
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (tool != current && (tool->staysActive || tool->IsActive()) && tool->IsPointerOverHandle()) return true;
    }
    return false;
}

bool ToolChangePending() { return RequestedTool() != nullptr; }

void StaysActiveProcessInput() { EveryStaysActive(&BasicTool::ProcessInput); }
void StaysActiveDrawOverlay() { EveryStaysActive(&BasicTool::DrawOverlay); }
void StaysActiveDrawWorldOverlay() { EveryStaysActive(&BasicTool::DrawWorldOverlay); }

void NotifySceneMeshesCreated() {
    for (size_t i = 0; i < R().tools.size(); ++i) R().tools[i]->OnSceneMeshesCreated();
}

// Runs every active tool, not just the one GetActiveTool returns.
void RunActiveToolOperations() {
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (tool->IsActive()) tool->RunOperation();
    }
}

// Stroke shapes come first, then the current tool with both its key handlers. The other tools,
// active or not, are asked only for shortcuts, and the first to return true ends the search.
bool DispatchToolKey(int key) {
    if (StrokeShapeKey(key)) return true;
    BasicTool* current = GetActiveTool();
    if (current->OnKeyDown(key) || current->OnShortcutKey(key)) return true;
    for (size_t i = 0; i < R().tools.size(); ++i) {
        BasicTool* tool = R().tools[i];
        if (tool != current && tool->OnShortcutKey(key)) return true;
    }
    return false;
}

// ---- pending point pick ----

void SetPendingPointPick(PendingPointPick* pick) { R().pendingPick = pick; }
PendingPointPick* GetPendingPointPick() { return R().pendingPick; }

bool TakePendingPointPick(const float point[3]) {
    PendingPointPick* pick = R().pendingPick;
    if (!pick) return false;
    R().pendingPick = nullptr;  // cleared first: the callback may set a new one
    std::copy(point, point + 3, pick->point);
    // Point and done are both set before the callback, which can rely on them. The held button is
    // cleared so that the click does not go on as a press.
    pick->done = true;
    app::SetHeldLeftButton(false);
    if (pick->onDone) pick->onDone(pick);
    return true;
}

// ---- overlay tools ----

void AddOverlayTool(BasicTool* tool) {
    if (tool && std::find(R().overlayTools.begin(), R().overlayTools.end(), tool) == R().overlayTools.end())
        R().overlayTools.push_back(tool);
}

bool AnyOverlayToolActive() {
    for (BasicTool* tool : R().overlayTools)
        if (tool->IsActive()) return true;
    return false;
}

// Forgets the tools without deleting them; the reset pass ids and the default tool are kept.
void ResetToolRegistryForTests() { R() = Registry(); }

void ClearToolPointerDown() {
    // A widget took the click: the pen is up for the tools and the frame.
    PenDown = false;
    app::Frame().penDown = false;
}

const int* VertexSnapFaces(int* count) {
    // The faces gathered under the pen: the vertices the pointer can snap to
    // lie on them.
    const DynArray<int>& faces = DabFaceSet.Faces;
    // The returned pointer leads into DabFaceSet itself and holds only until that set changes.
    // With no faces it is null and the count 0.
    if (count) *count = faces.NValues;
    return faces.NValues > 0 ? faces.Values : nullptr;
}

}  // namespace paint
