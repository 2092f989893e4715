// The Commands, View, Symmetry, Freeze and Hide menus of the menu bar.
#include <cstdio>

#include "app/frame/paint_room_state.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/commands.h"
#include "ui/commands/grid2d.h"
#include "ui/options/hot_keys.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/menus/page_layouts.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"

namespace ui {

namespace {

// Fills five titles of the menu bar with items that run commands or flip option flags in place.
// Each builder asks AddMenuBarTitle for a drop-down and adds nothing when it gets null. Commands
// are bound to the pen interface through Command, while check and value items hold the address of
// the variable they show, so those variables must outlive the menu. Conditions such as the current
// room or scene content are tested while the bar is built, so a change in them shows after the
// next build.
constexpr int kGridDensityGroup = 7;
constexpr int kProgramGroup = 255;
constexpr int kVkReturn = 13;
constexpr int kVkQuote = 222;
constexpr int kVkNumpad5 = 101;

// Binds the function and its fixed arguments into a callback on the pen interface. The item is
// returned so that the caller can hang a default hot key on it.
template <class F, class... V>
TextWidget* Command(TextMenu* menu, const char* key, const char* hint, F function, V... values) {
    return AddCommandItem(menu, key, hint, NewCallback(GetPenInterface(), function, values...));
}

// A check of the grid: the volumes are drawn again under the new grid.
TextWidget* RedrawingCheck(TextMenu* menu, const char* key, bool* target, int group) {
    // The four grid densities pass one shared nonzero group, while the three axis checks pass 0.
    TextWidget* item = AddCheckItem(menu, key, "", target, group);
    if (item) item->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &GridChanged));
    return item;
}

// Gives ToggleCustomizeUi, which returns nothing, a bool result so that it can be bound through
// Command.
bool ToggleCustomizeCommand() {
    ToggleCustomizeUi();
    return true;
}

// Kept at file level because its address goes to WatchWidgetPointer and has to stay valid after
// AddSymmetryMenu returns. Each build of the bar overwrites it with the new list.
BaseWidget* g_symmetryList = nullptr;

}  // namespace

// With an empty scene the menu still gets its hot key, customizing and options items; undo, redo,
// the tool commands and the projection settings need content.
void AddCommandsMenu() {
    TextMenu* menu = AddMenuBarTitle("COMMANDS", "COMMANDSMENU");
    if (!menu) return;
    if (SceneHasContent()) {
        // Undo and redo are the same command and differ in the first number, 0 for undo and 1 for
        // redo.
        SetDefaultHotKeyForWidget(Command(menu, "UNDO", "", &RunToolMenuCommand, 0, 0, kProgramGroup), 'Z', false,
                                  true, false);
        SetDefaultHotKeyForWidget(Command(menu, "REDO", "", &RunToolMenuCommand, 1, 0, kProgramGroup), 'Y', false,
                                  true, false);
        menu->AddSeparator();
        AddToolMenuCommands(17, menu);
        menu->AddSeparator();
        AddToolMenuCommands(0, menu);
        AddCheckItem(menu, "ProjectThrough", "ProjectThrough_HINT", &opt::ProjectionThrough);
        TextWidget* scale = menu->AddTextItem("Project_scale", "Project_scale_HINT", nullptr, true);
        if (TextMenu* sub = scale ? menu->AttachSubMenu(scale, "Project_scale") : nullptr) {
            // All eight choices write the same ProjScaleFactor, where 100 stands for no scaling.
            // The value also forms the text key, so 150 looks up "ProjScale_150", and a new value
            // needs a text of that name.
            AddValueItem(sub, "NoProjScale", "", &opt::ProjScaleFactor, 100);
            for (int value : {150, 200, 300, 400, 500, 800, 1000}) {
                char key[32];
                std::snprintf(key, sizeof key, "ProjScale_%d", value);
                AddValueItem(sub, key, "", &opt::ProjScaleFactor, value);
            }
        }
        menu->AddSeparator();
    }
    Command(menu, "LoadHotkeys", "LoadHotkeys_HINT", &LayoutCommand, kLayoutLoadHotKeys);
    Command(menu, "SaveHotkeys", "SaveHotkeys_HINT", &LayoutCommand, kLayoutSaveHotKeys);
    // The way out of the customizing mode: never hidden, never checked.
    const bool customizing = CustomizingUi();
    // CustomizingUi gives a reference, so the mode can be switched off for the building of this
    // one item. It has to be put back right after, or the OPTIONS item and the menus built later
    // would come out as if customizing were off.
    CustomizingUi() = false;
    Command(menu, "CustomizeUI", "CustomizeUI_HINT", &ToggleCustomizeCommand);
    CustomizingUi() = customizing;
    Command(menu, "OPTIONS", "OPTIONS_HINT", &ShowOptions);
}

// The shading items are commands that pass a mode number to SetViewMode, the others mostly checks
// on flags. The digit keys are not the mode numbers: '1' sets mode 8, '2' mode 6, '3' mode 7, '5'
// mode 3 and '7' mode 5, while '6' flips the low-poly flag.
void AddViewMenu() {
    TextMenu* menu = AddMenuBarTitle("VIEW", "VIEWMENU");
    if (!menu) return;
    SetDefaultHotKeyForWidget(Command(menu, "VIEW_RELIEF_ONLY", "VIEW_RELIEF_ONLY", &SetViewMode, 8), '1', false,
                              false, false);
    SetDefaultHotKeyForWidget(Command(menu, "VIEW_NON_SHADED", "VIEW_NON_SHADED", &SetViewMode, 6), '2', false,
                              false, false);
    SetDefaultHotKeyForWidget(Command(menu, "VIEW_SPECULAR_ONLY", "VIEW_SPECULAR_ONLY", &SetViewMode, 7), '3',
                              false, false, false);
    menu->AddSeparator();
    AddCheckItem(menu, "BackfaceCulling", "BackfaceCulling_HINT", &opt::BackfaceCulling);
    AddCheckItem(menu, "VIEW_TEXTURE_FILTERING", "VIEW_TEXTURE_FILTERING_HINT", &ViewTextureFiltering);
    // Left out of the menu altogether when no UV set is marked at build time.
    if (AnyUVSetMarked()) AddCheckItem(menu, "VIEW_DISP", "VIEW_DISP_HINT", &ViewDisplacement);
    SetDefaultHotKeyForWidget(AddCheckItem(menu, "VIEW_WIREFRAME", "VIEW_WIREFRAME", &opt::ViewWireframe), 'W',
                              false, false, false);
    SetDefaultHotKeyForWidget(AddCheckItem(menu, "VIEW_LOWPOLY", "VIEW_LOPOLY_HINT", &ViewLowPoly), '6', false,
                              false, false);
    SetDefaultHotKeyForWidget(Command(menu, "VIEW_SHADED", "VIEW_SHADED", &SetViewMode, 3), '5', false, false,
                              false);
    SetDefaultHotKeyForWidget(Command(menu, "VIEW_LOW_SHADED", "VIEW_LOW_SHADED", &SetViewMode, 5), '7', false,
                              false, false);
    Command(menu, "VIEW_SKY_SHADED", "VIEW_SKY_SHADED", &SetViewMode, 4);
    menu->AddSeparator();
    AddCheckItem(menu, "SHOW_GRID_3D", "", &opt::ShowGrid);
    TextWidget* density = menu->AddTextItem("GRID_DENSITY", "", nullptr, true);
    if (TextMenu* sub = density ? menu->AttachSubMenu(density, "GRID_DENSITY") : nullptr) {
        // Four separate flags stand for one choice of density, tied together by their common
        // group; a click also runs GridChanged.
        RedrawingCheck(sub, "RARE_GRID", &opt::RareGrid, kGridDensityGroup);
        RedrawingCheck(sub, "NORMAL_GRID", &opt::NormalGrid, kGridDensityGroup);
        RedrawingCheck(sub, "DENSE_GRID", &opt::DenseGrid, kGridDensityGroup);
        RedrawingCheck(sub, "CUSTOM_GRID", &opt::CustomGrid, kGridDensityGroup);
        Command(sub, "CUSTOMIZE_GRID", "CUSTOMIZE_GRID_HINT", &CustomizeGrid);
    }
    menu->AddSeparator();
    AddCheckItem(menu, "SHOW_AXIS", "SHOW_AXIS_HINT", &opt::ShowAxis);
    TextWidget* axes = menu->AddTextItem("Separate_axis", "", nullptr, true);
    if (TextMenu* sub = axes ? menu->AttachSubMenu(axes, "Separate_axis") : nullptr) {
        RedrawingCheck(sub, "X", &opt::ShowAxisX, 0);
        RedrawingCheck(sub, "Y", &opt::ShowAxisY, 0);
        RedrawingCheck(sub, "Z", &opt::ShowAxisZ, 0);
    }
    menu->AddSeparator();
    // This is the flat grid held by Grid2D, not the one of "SHOW_GRID_3D" above, which is bound to
    // opt::ShowGrid. The two snap checks below belong to the same Grid2D object.
    SetDefaultHotKeyForWidget(AddCheckItem(menu, "SHOW_GRID", "SHOW_GRID_HINT", &Grid2D().shown), kVkQuote, false,
                              true, false);
    AddCheckItem(menu, "SNAP_TO_GRID", "SNAP_TO_GRID_HINT", &Grid2D().snap);
    AddCheckItem(menu, "SNAP_TO_ORIG_VERTS", "SNAP_TO_ORIG_VERTS_HINT", &Grid2D().vertexSnap);
    menu->AddSeparator();
    // The separator is added inside the condition, so that two separators do not meet when the
    // item is absent.
    if (CurrentRoom() == 0 && opt::ShowBetaTools) {
        AddCheckItem(menu, "ShowVoxelsInPaintRoom", "ShowVoxelsInPaintRoom_HINT", &ShowVoxelsInPaintRoom);
        menu->AddSeparator();
    }
    SetDefaultHotKeyForWidget(AddCheckItem(menu, "VIEW_ORTHO", "VIEW_ORTHO_HINT", &OrthographicView), kVkNumpad5,
                              false, false, false);
    SetDefaultHotKeyForWidget(Command(menu, "ToggleFullscreen", "ToggleFullscreen_HINT", &ToggleFullscreen),
                              kVkReturn, false, false, true);
    menu->AddSeparator();
    Command(menu, "AdjustSubpatching", "AdjustSubpatching_HINT", &AdjustSubpatching);
}

void AddSymmetryMenu() {
    TextMenu* menu = AddMenuBarTitle("SYMMETRY", "SYMMETRYMENU", "PEN_SYMMETRY_HINT");
    if (!menu) return;
    // The axis items are radio marks on the stroke engine's mode, so the menu
    // shows which mirror painting and sculpting use (plain commands left the
    // user no way to see which was on); the click also runs the command (the
    // mirror mask and the plane's box follow at once).
    static const char* const kAxisItems[4][2] = {{"SYMMETRY_NONE", "PEN_SYMM_NONE"},
                                                 {"SYMMETRY_X", "PEN_SYMM_X"},
                                                 {"SYMMETRY_Y", "PEN_SYMM_Y"},
                                                 {"SYMMETRY_Z", "PEN_SYMM_Z"}};
    // The row index is at once the value the mark compares with and the argument of SetSymmetry: 0
    // none, 1 X, 2 Y, 3 Z. A click on Y runs SetSymmetry with 2 before the mark's own handling of
    // 2, so the rows must stay in this order.
    for (int axis = 0; axis < 4; ++axis) {
        TextWidget* item = AddValueItem(menu, kAxisItems[axis][0], kAxisItems[axis][1], &paint::SymmetryMode, axis);
        // Ahead of the item's own mark: the command sets the mode and the
        // mask together, whatever the mark's change sets going.
        if (item) item->PrependCallback(kEventLeftDown, NewCallback(GetPenInterface(), &SetSymmetry, axis));
    }
    menu->AddSeparator();
    // The number 4 lies outside the mirror values 0 to 3, so the reset is a plain command and
    // carries no mark.
    Command(menu, "SYMMETRY_RESET", "PEN_SYMM_RESET", &SetSymmetry, 4);
    // The voxel view draws again only when asked: the plane shows or goes at once.
    if (TextWidget* plane = AddCheckItem(menu, "SHOW_SYMM_PLANE", "SHOW_SYMM_PLANE", &app::PaintRoom().showSymmetryPlane))
        plane->PrependCallback(kEventLeftDown, NewCallback(GetPenInterface(), &GridChanged));
    AddCheckItem(menu, "LockSymmetryPlane", "LockSymmetryPlane_PLANE", &opt::LockSymmetry);
    // The Windows menu's "SYMMETRY" pops the list up by its panel number.
    g_symmetryList = menu->DropDown;
    // A rebuild throws the bar away together with this list, so the pointer is watched and the
    // panel number set again on each build.
    WatchWidgetPointer(&g_symmetryList);
    SetPanelByNumber(22, g_symmetryList);
}

// Shares ActivateFreezeOrCutTool with the Hide menu: 0 is passed here and 1 there.
void AddFreezeMenu() {
    TextMenu* menu = AddMenuBarTitle("Freeze", "FREEZEMENU");
    if (!menu) return;
    Command(menu, "SWITCH_FREEZE_TOOL", "SWITCH_FREEZE_TOOL_HINT", &ActivateFreezeOrCutTool, 0);
    SetDefaultHotKeyUnlessExcluded(Command(menu, "TOGGLE_FREEZE_PATTERN", "TOGGLE_FREEZE_PATTERN_HINT",
                                           &CycleFreezeView),
                                   'F', false, false, true);
    AddToolMenuCommands(4, menu);
}

// Built like the Freeze menu, but with tool command set 5 in place of 4. The number given to the
// activation command and the set number have to be changed together.
void AddHideMenu() {
    TextMenu* menu = AddMenuBarTitle("Hide", "HIDEMENU");
    if (!menu) return;
    Command(menu, "SWITCH_HIDE_TOOL", "SWITCH_HIDE_TOOL_HINT", &ActivateFreezeOrCutTool, 1);
    AddToolMenuCommands(5, menu);
}

}  // namespace ui
