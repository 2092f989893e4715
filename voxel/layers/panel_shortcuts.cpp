// The voxel tool's shortcuts to the "Models", "Splines" and "RtpModels" dock
// panels.
#include <cstring>

#include "ui/kit/menus.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Creates the three dock panels on demand and opens or toggles them. Each index selects a slot in
// Panel, a name in kDockNames and the kind passed to CreateModelsPanel, so these orders must
// agree. EnsurePanel fills a slot once, and the show, toggle and docking functions go through it.
constexpr int kModels = 0, kSplines = 1, kRtpModels = 2;
constexpr const char* kDockNames[3] = {"Models", "Splines", "RtpModels"};

// The panels, null until made (and again once the interface drops them).
ui::BaseWidget*& Panel(int index) {
    static ui::BaseWidget* panels[3] = {nullptr, nullptr, nullptr};
    return panels[index];
}

ui::BaseWidget* EnsurePanel(int index, bool shown) {
    // Must be a reference: the new panel is stored in the slot, and the slot's lasting address is
    // what gets watched.
    ui::BaseWidget*& p = Panel(index);
    if (!p && (p = ui::CreateModelsPanel(index, shown))) ui::WatchWidgetPointer(&p);
    return p;
}

// Gives the menu callbacks a receiver, as their target is a free function; being static, it
// outlives the menu items.
ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

bool ToggleCommand(int index) {
    ToggleShortcutPanel(index);
    return true;
}

void ShowShortcutPanel(int index) {
    if (ui::BaseWidget* p = EnsurePanel(index, true)) ui::OpenDockPanel(p);
}

}  // namespace

void EnsureDockedPanels() {
    // Makes just the panels the dock layout names and that do not exist yet.
    for (const int i : {kModels, kRtpModels, kSplines})
        if (!Panel(i) && ui::DockLayoutHas(kDockNames[i])) EnsurePanel(i, true);
}

void ShowModelsPanel() { ShowShortcutPanel(kModels); }
void ShowSplinesPanel() { ShowShortcutPanel(kSplines); }

void ToggleShortcutPanel(int index) {
    // Guards the array access in Panel.
    if (index < kModels || index > kRtpModels) return;
    if (ui::BaseWidget* p = EnsurePanel(index, false)) ui::DockHeaderClicked(p);
}

void VoxelSculptTool::AddActiveMenuItems(ui::BaseWidget* widget, const char* menuName) {
    auto* menu = dynamic_cast<ui::TextMenu*>(widget);
    if (!menu || !menuName || std::strcmp(menuName, "Popups") != 0) return;
    ui::AddCommandItem(menu, kDockNames[kModels], "", ui::NewCallback(Gate(), &ToggleCommand, kModels));
    ui::AddCommandItem(menu, kDockNames[kSplines], "", ui::NewCallback(Gate(), &ToggleCommand, kSplines));
}

}  // namespace voxel
