// The tool parameters panel: one dock panel per room ("TOOL_PARAM" + the
// room number) that shows the reflected members of the active tool, or of a
// record the tool hands over, as a class panel. The content is rebuilt when
// the panel's size changes and thrown away when the active tool or its mode
// changes. Main thread only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "ClassEngine/baseclass.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/docking.h"
#include "ui/kit/scroller.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/tool_params_panel.h"
#include "ui/menus/room_commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/hot_keys.h"

namespace ui {

namespace {

constexpr float kDefaultWidth = 210;
constexpr float kTopBelowDock = 34;

// The active tool's identity for its panel: the wrap-around sum of its
// address, its mode and its layout count; a new tool, another mode or a
// counted change gives another key.
uint32_t ToolLayoutKey() {
    paint::BasicTool* tool = paint::AnyToolActive() ? paint::GetActiveTool() : nullptr;
    if (!tool) return 0;
    return uint32_t(uintptr_t(tool)) + uint32_t(tool->GetModeIndex()) + uint32_t(ToolParamsLayoutCount(tool));
}

// A floating panel is fitted to the height of its rows when it is built.
// Its rows may come out otherwise once the content is rebuilt (a panel built
// in the frame that undo switched the mode in holds only its first rows,
// its rebuild all of them): the frame follows them, or the rows below it
// are drawn over the view without the panel behind them.
struct FittedPanel {
    const BaseWidget* content = nullptr;
    float rows = 0, cap = 0;
} Fitted;

void FitFloatingPanel(BaseWidget* content, BaseWidget* panel, float cap) {
    BaseWidget* header = FindDockableHeader(panel->GetParentWidget());
    if (!header) return;
    const float rows = std::max(content->GetContentBounds().height, 0.0f);
    header->Height = std::min(rows + 42, cap);
    Fitted = {content, rows, cap};
}

// The content widget's per-frame step: gone when the tool changed, rebuilt
// when its panel changed size.
bool UpdateToolParamsPanel(BaseClass* record, int layoutKey) {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    if (ToolLayoutKey() != uint32_t(layoutKey)) w->MarkDead();
    BaseWidget* p = w->GetParentWidget();
    if (!p) return false;
    if (w == Fitted.content && !w->Dead && !p->IsInDockSpace()) {
        const float rows = w->GetContentBounds().height;
        if (rows > 0 && rows != Fitted.rows) FitFloatingPanel(w, p, Fitted.cap);
    }
    if (p->Width == w->Width + 3 && p->Height == w->Height + 6) return false;
    w->MarkChildrenDead();
    w->X = 3;
    w->Y = 3;
    w->Width = p->Width - 3;
    w->Height = p->Height - 6;
    const float scroller = float(PanelScrollerWidth);
    PanelRect rect{1, 0, w->Width - (PanelScrollerWidth < 0 ? scroller + 6 : scroller + 1), w->Height};
    BuildClassPanel(w, rect, "", nullptr, record, nullptr, nullptr, nullptr);
    w->AddVScroller(record ? record->GetClassName() : "", false);
    // As in the other dock panels of class rows: drawn without the
    // scroller's clip rectangle, which inside a dock panel hides them.
    w->State &= uint8_t(~kStateClips);
    ApplyHotKeysToWidgets(w);
    return false;
}

}  // namespace

int& ToolParamsLayoutCount(paint::BasicTool* tool) {
    static std::unordered_map<const paint::BasicTool*, int> counts;
    return counts[tool];
}

namespace {
// The room's tool parameters panel, live or dead; null when none was made.
BaseWidget* FindToolParamsPanel() {
    char name[32];
    std::snprintf(name, sizeof name, "TOOL_PARAM%d", CurrentRoom());
    BaseWidget* panel = nullptr;
    for (BaseWidget* root : TopLevelWidgets())
        if (root && !panel) panel = root->Name == name ? root : root->FindChild(name, true);
    return panel;
}
}  // namespace

BaseWidget* ToolParamsContent() {
    BaseWidget* panel = FindToolParamsPanel();
    if (!panel || panel->Dead) return nullptr;
    for (auto it = panel->Children.rbegin(); it != panel->Children.rend(); ++it)
        if (*it && !(*it)->Dead) return *it;
    return nullptr;
}

void HideFloatingToolParamsPanel() {
    BaseWidget* panel = FindToolParamsPanel();
    if (!panel || panel->Dead || panel->IsInDockSpace()) return;
    BaseWidget* header = FindDockableHeader(panel->GetParentWidget());
    // A window that holds other tabs keeps them shown.
    if (header && TabPanels(header).size() > 1) return;
    (header ? header : panel)->State &= uint8_t(~kStateVisible);
}

namespace {
struct DefaultPlacement {
    float x, y, height;
};
// Beside the room's tool strip, at the top of the view's dock space.
DefaultPlacement ToolParamsPlacement() {
    ComputeToolPanelLayout(false);
    const float strip = float(ToolPanel().width);
    DefaultPlacement p{strip, kTopBelowDock, 400};
    if (BaseWidget* central = CentralDockSpace()) {
        p.x = central->ScreenX + strip;
        p.y = central->ScreenY + kTopBelowDock;
        p.height = central->Height - 20;
    }
    return p;
}
}  // namespace

float ToolParamsDefaultRight() { return ToolParamsPlacement().x + kDefaultWidth; }

bool BuildToolParamsPanel(BaseWidget*, const char* captionKey, BaseClass* record) {
    if (!record) return false;
    const DefaultPlacement place = ToolParamsPlacement();
    const float x = place.x, y = place.y, height = place.height;
    char name[32];
    std::snprintf(name, sizeof name, "TOOL_PARAM%d", CurrentRoom());
    FrameWidget* panel =
        CreateDockPanel(name, captionKey, x, y, kDefaultWidth, height, true, 64, 2000, 64, 2000, true, false, true);
    if (!panel) return false;
    // The tab shows the caller's caption; the name stays the room's.
    panel->AuxText = captionKey ? captionKey : "";
    panel->MarkChildrenDead();
    auto* header = static_cast<DockableHeader*>(FindDockableHeader(panel->GetParentWidget()));
    if (header && header->ActiveTab != "PRESETS") header->ActiveTab = name;

    auto* content = new BaseWidget;
    content->State |= kStateVisible | kStateEnabled;
    panel->AddChild(content);
    const uint32_t key = ToolLayoutKey();
    content->SetCallback(kEventPaint, NewCallback(content, &UpdateToolParamsPanel, record, int(key)));
    SetCurrentWidget(content);
    UpdateToolParamsPanel(record, int(key));
    RestoreCurrentWidget();
    ApplyHotKeysToWidgets(panel);
    if (panel->IsInDockSpace()) return true;

    // A floating panel is as tall as its rows, up to the default height.
    FitFloatingPanel(content, panel, height);
    OpenDockPanel(panel);
    return true;
}

}  // namespace ui
