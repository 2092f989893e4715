// The class dock panels of the paint model's materials and sub-objects and
// the mask list panel.
#include "ui/panels/scene_list_panels.h"

#include <algorithm>
#include <string>

#include "ClassEngine/baseclass.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/docking.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/options/app_options.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// Only a starting height for the content: RebuildClassDockPanel sets the final one from the
// panel's height once the rows are built.
constexpr float kRowHeight = 16;
constexpr float kScrollerWidth = 16;
constexpr float kTopArea = 48;
// The first build and each rebuild register a panel under the same number, so the number follows a
// panel that was replaced.
constexpr int kMaterialsPanelNumber = 4;
constexpr int kSubObjectsPanelNumber = 5;

// Null while there is no such panel; the rebuild functions then only save the options. Each
// assignment is followed by WatchWidgetPointer.
BaseWidget* g_materials = nullptr;
BaseWidget* g_subObjects = nullptr;

// Looks at direct children only and compares addresses without reading through child, so a pointer
// kept in a callback can be tested before it is used.
bool IsChildOf(const BaseWidget* child, const BaseWidget* parent) {
    if (!child || !parent) return false;
    for (const BaseWidget* c : parent->Children)
        if (c == child) return true;
    return false;
}

// A panel that the saved layout does not show stays closed: its dock window
// (or the panel itself when it floats) is hidden.
void HideUnlessLaidOut(BaseWidget* panel, const char* name) {
    if (!panel || DockLayoutHas(name)) return;
    if (BaseWidget* header = FindDockableHeader(panel->GetParentWidget())) {
        bool othersShown = false;
        for (const BaseWidget* c : header->Children)
            if (c && c != panel && !c->Dead && c->IsVisible() && c->Name == name) othersShown = true;
        if (!othersShown) header->State &= uint8_t(~kStateVisible);
        return;
    }
    // A floating panel has no dock header, so its own visible bit is cleared.
    panel->State &= uint8_t(~kStateVisible);
}

// The panel rebuilt at its place: a docked one keeps its place in the dock
// (its children go), a floating one is replaced whole.
BaseWidget* RebuildListPanel(BaseWidget* panel, BaseClass* record, const char* name) {
    // The options are saved while the old panel still stands, before any of its widgets is marked
    // dead.
    Options().SaveAllOptions(false, false, false);
    if (!panel) return nullptr;
    // The rectangle is read first because the panel may be marked dead below, and the new one
    // takes the same place and size.
    const float x = panel->ScreenX, y = panel->ScreenY, w = panel->Width, h = panel->Height;
    if (panel->IsInDockSpace() && FindDockableHeader(panel->GetParentWidget()))
        panel->MarkChildrenDead();
    else
        panel->MarkDead();
    // The size limits and zero margins repeat those of BuildSceneListPanels; change them together,
    // or a panel gets other limits after its first rebuild.
    return BuildClassDockPanel(record, name, name, x, y, w, h, 80, 640, 80, 2500, 0, 0);
}

}  // namespace

FrameWidget* BuildClassDockPanel(BaseClass* record, const char* name, const char* captionKey, float x, float y,
                                 float width, float height, int minWidth, int maxWidth, int minHeight, int maxHeight,
                                 int topMargin, int bottomMargin) {
    if (!record) return nullptr;
    FrameWidget* panel = CreateDockPanel(name, captionKey, x, y, width, height, true, minWidth, maxWidth, minHeight,
                                         maxHeight, false, false, true);
    if (!panel) return nullptr;
    auto* content = new FrameWidget;
    content->Name = std::string(name ? name : "") + "_CONTENT";
    content->State |= kStateVisible | kStateEnabled;
    panel->AddChild(content);
    // The panel may be one that already existed, whose resize handler is bound to an earlier
    // content widget; that binding has to go before the new one is set.
    panel->RemoveCallbacks(kEventResized);
    panel->SetCallback(kEventResized,
                       NewCallback(GetPenInterface(), &RebuildClassDockPanel, record, static_cast<BaseWidget*>(content),
                                   topMargin, bottomMargin));
    // The content is still empty here: sending the event runs RebuildClassDockPanel with the panel
    // as the current widget, so the first fill and later resizes share one path.
    panel->SendEvent(kEventResized);
    panel->UpdateScreenPositionChain();
    return panel;
}

bool RebuildClassDockPanel(BaseClass* record, BaseWidget* content, int topMargin, int bottomMargin) {
    BaseWidget* panel = GetCurrentWidget();
    // The content was bound when the panel was built and may have been replaced since, so it is
    // checked against the panel's children before its first use.
    if (!record || !panel || !IsChildOf(content, panel)) return false;
    content->MarkChildrenDead();
    content->X = 0;
    content->Y = 0;
    content->Width = panel->Width;
    content->Height = kRowHeight;
    // Leaves a strip for the scroller: a panel 134 wide gives rows 118 wide. The lower bound of 1
    // keeps a very narrow panel from giving a zero or negative width.
    PanelRect rect{0, float(topMargin), std::max(content->Width - kScrollerWidth, 1.0f), 0};
    BuildClassPanel(content, rect, "", nullptr, record, record, nullptr, panel->Name.c_str());
    // The content now becomes the visible window over the rows, set before the scroller is added:
    // a panel 164 high with zero margins leaves 162.
    content->Height = std::max(panel->Height - 2 - float(topMargin) - float(bottomMargin), 1.0f);
    content->MarginLeft = 0;
    content->AddVScroller(record->GetClassName(), false);
    // The rows draw without the scroller's clip rectangle: inside a dock
    // panel it would hide them.
    content->State &= uint8_t(~kStateClips);
    panel->ArrangeChildren();
    ApplyHotKeysToWidgets(panel);
    return false;
}

void BuildSceneListPanels(float freeY) {
    scene::PaintScene& s = scene::AppScene;
    const float top = kTopArea + 201, height = 164;
    g_subObjects = BuildClassDockPanel(&s.SubObjects, "SUBOBJECTS", "SUBOBJECTS", -134, top, 134, height, 80, 640,
                                       80, 2500, 0, 0);
    WatchWidgetPointer(&g_subObjects);
    // The sub-objects span 249 to 413, so the materials start at 429. With freeY 900 they are 471
    // high; with freeY 450 only 21 would remain and the minimum of 64 applies.
    const float materialsTop = top + height + 16;
    g_materials = BuildClassDockPanel(&s.Materials, "MATERIALS", "MATERIALS", -134, materialsTop, 134,
                                      std::max(freeY - materialsTop, 64.0f), 80, 640, 80, 2500, 0, 0);
    WatchWidgetPointer(&g_materials);
    HideUnlessLaidOut(g_subObjects, "SUBOBJECTS");
    HideUnlessLaidOut(g_materials, "MATERIALS");
    SetPanelByNumber(kSubObjectsPanelNumber, g_subObjects);
    SetPanelByNumber(kMaterialsPanelNumber, g_materials);
}

void RebuildMaterialsPanel() {
    if (!g_materials) {
        Options().SaveAllOptions(false, false, false);
        return;
    }
    // A floating panel comes back as a different widget, so the pointer, its watch and the panel
    // number are all renewed.
    g_materials = RebuildListPanel(g_materials, &scene::AppScene.Materials, "MATERIALS");
    WatchWidgetPointer(&g_materials);
    SetPanelByNumber(kMaterialsPanelNumber, g_materials);
}

void RebuildSubObjectsPanel() {
    if (!g_subObjects) {
        Options().SaveAllOptions(false, false, false);
        return;
    }
    g_subObjects = RebuildListPanel(g_subObjects, &scene::AppScene.SubObjects, "SUBOBJECTS");
    WatchWidgetPointer(&g_subObjects);
    SetPanelByNumber(kSubObjectsPanelNumber, g_subObjects);
}


}  // namespace ui
