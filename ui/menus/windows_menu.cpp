// The Windows menu: the "Popups" sub-menu that opens every panel and the
// one-value popup sliders, the "Sliders" sub-menu of held-value commands, the
// page-layout commands, and the "Shaders" panel it creates once.
#include <string>

#include "paint/tools/basic_tool.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_cursor.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/tools/tool_registry.h"
#include "script/script_engine.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/menus/page_layouts.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/start_window.h"
#include "ui/commands/pen_modes.h"
#include "ui/menus/room_commands.h"
#include "ui/commands/widget_state.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

// Upper end of the pen rotation slider, in radians; its factor of 57.295776 turns this into 360
// degrees on display.
constexpr float kTwoPi = 6.2831855f;
constexpr int kVkSpace = 32;

bool StartMenuCommand() {
    script::ShowStartMenu();
    return false;
}

bool StartSamplesCommand() {
    ShowStartWindow();
    return false;
}

bool VoxTreeCommand() {
    DockHeaderClicked(voxel::VoxTreePanel());
    return false;
}

bool ShadersMenuCommand() {
    DockHeaderClicked(ShadersPanel());
    return false;
}

// A command item; `customizable` false keeps it out of the hidden items.
template <class F, class... V>
TextWidget* Item(TextMenu* menu, bool customizable, const char* key, const char* hint, F function, V... values) {
    // The values are bound when the menu is built and passed to the function at each left press. A
    // null item is returned as it is.
    TextWidget* item = menu->AddTextItem(key, hint, nullptr, customizable);
    if (item) item->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), function, values...));
    return item;
}

// Defaults that yield to "ToolsPresets/undef.txt", and plain ones.
void ListedDefault(TextWidget* item, int key, bool shift = false) {
    // Shift is part of the key, so the start menu's Shift+M and the plain M of ID_MTLSLIST remain
    // two different defaults.
    SetDefaultHotKeyUnlessExcluded(item, key, shift, false, false);
}
void PlainDefault(TextWidget* item, int key) { SetDefaultHotKeyForWidget(item, key, false, false, false); }

// Asks the active tool alone and is called ahead of a menu's fixed items, whereas ToolItemsAfter
// goes through all registered tools at the end. The menu name tells a tool which menu is being
// filled.
void ToolItemsBefore(BaseWidget* menu, const char* name) {
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->AddActiveMenuItems(menu, name);
}
void ToolItemsAfter(BaseWidget* menu, const char* name) {
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* tool = paint::ToolAt(i)) tool->AddMenuItems(menu, name);
}

// The code is the panel number under which the slider is registered, the value points at the live
// setting, and the factor turns the stored value into the displayed one.
struct PopupSlider {
    const char* key;
    int code;
    float* value;
    float minimum, maximum, factor;
};

// The size must match the rows in AddPopupSliders and the names in AddPopupsMenu; an eighth row
// would write past the end. The slots live outside the function because their addresses are handed
// to WatchWidgetPointer.
BaseWidget* g_popupSliders[7] = {};

void AddPopupSliders() {
    opt::GeneralPenOptions& pen = opt::GeneralPen;
    // Built anew at each call, since the radius factor is asked for at run time.
    const PopupSlider sliders[] = {
        {"PEN_DEPTH", 14, &pen.DeepDegree, 0, 1, 1},
        {"PEN_RADIUS", 15, &pen.PenRadius, 0, 50, paint::PenRadiusDisplayScale()},
        {"PEN_ROTSN", 16, &pen.PenRotation, 0, kTwoPi, 57.295776f},
        {"SMOOTH_DEG", 17, &paint::SmoothDegree, 0, 1, 1},
        {"PEN_MASK", 18, &pen.ColorOpacity, 0, 2, 1},
        {"PEN_SPEC", 19, &pen.SpecularDegree, 0, 1, 1},
        {"PEN_SPEC_OPC", 20, &paint::SpecularOpacity, 0, 1, 1},
    };
    int i = 0;
    for (const PopupSlider& s : sliders) {
        g_popupSliders[i] = AddFloatingSlider(s.key, s.value, s.minimum, s.maximum, s.factor);
        if (g_popupSliders[i]) WatchWidgetPointer(&g_popupSliders[i]);
        // Registers the slider under its number, which is how ShowPanelByNumber finds it when the
        // menu item is pressed.
        SetPanelByNumber(s.code, g_popupSliders[i]);
        ++i;
    }
}

void AddPopupsMenu(TextMenu* menu) {
    TextWidget* title = menu->AddTextItem("Popups", "", nullptr, true);
    TextMenu* sub = title ? menu->AttachSubMenu(title, "Popups") : nullptr;
    // Without the sub-menu nothing below runs, so neither the popup sliders nor the Shaders panel
    // is created from here.
    if (!sub) return;
    ToolItemsBefore(sub, "Popups");
    ListedDefault(Item(sub, true, "StartMenu", "StartMenu_HINT", &StartMenuCommand), 'M', true);
    // The start menu's samples tile runs this command ("cmd:$StartSamples;"),
    // so it has its item beside the start menu's own.
    Item(sub, true, "StartSamples", "StartSamples_HINT", &StartSamplesCommand);
    Item(sub, true, "VoxTree", "", &VoxTreeCommand);
    Item(sub, true, "ShadersMenu", "ShadersMenu_HINT", &ShadersMenuCommand);
    // Creates the panel while the menu is being built, so that the ShadersMenu command has
    // something to act on once it can be clicked.
    CreateShadersPanel();
    ListedDefault(Item(sub, true, "PICKER", "PICKER_HINT", &ShowPickerPanel), 'B');
    Item(sub, true, "SHOW_PALETTE", "SHOW_PALETTE_HINT", &ShowPaletteCommand);
    struct Panel {
        const char* key;
        const char* hint;
        int code;
        bool customizable;
        int key2;     // default key, 0 for none
        bool listed;  // the default yields to the exclusion list
    };
    // The row order is the menu order; the codes are the panel numbers and need not ascend. Codes
    // 14 to 20 are absent because the popup sliders use them.
    static const Panel kPanels[] = {
        {"SHOW_NAVY", "SHOW_NAVY_HINT", 0, true, 0, false},
        {"SHOW_PRESETS", "SHOW_PRESETS_HINT", 1, true, 0, false},
        {"SHOW_LAYERS_LIST", "SHOW_LAYERS_LIST_HINT", 2, true, 'L', false},
        {"SHOW_LAYER_BLENDING_LIST", "SHOW_LAYER_BLENDING_LIST_HINT", 24, true, 0, false},
        {"SHOW_TOOLS_PALETTE", "SHOW_TOOLS_PALETTE_HINT", 3, false, kVkSpace, false},
        {"SHOW_SUBOBJ", "SHOW_SUBOBJ_HINT", 5, true, 0, false},
        {"SHOW_MATERIALS", "SHOW_MATERIALS_HINT", 4, true, 0, false},
        {"ID_BUMP_HDR", "", 6, true, 'D', true},
        {"ID_COLOR_HDR", "", 7, true, 'C', true},
        {"ID_SPECULAR_HDR", "", 8, true, 'R', true},
        {"ID_PENSLIST", "", 9, true, 'T', true},
        {"ID_PENOPTLIST", "", 25, true, 0, false},
        {"ID_STRIPSLIST", "", 10, true, 0, false},
        {"ID_MASKSLIST", "", 11, true, 0, false},
        {"ID_MTLSLIST", "", 12, true, 'M', true},
        {"ID_PENOPS", "", 13, false, 'E', true},
        {"QuickPanel", "", 21, false, 'T', true},
        {"SYMMETRY", "PEN_SYMMETRY_HINT", 22, false, 'S', true},
    };
    for (const Panel& p : kPanels) {
        TextWidget* item = Item(sub, p.customizable, p.key, p.hint, &ShowPanelByNumber, p.code);
        // Of the rows with a key, only L for the layers list and Space for the tools palette take
        // the plain default; the others yield to the exclusion list.
        if (p.key2 == 0) continue;
        if (p.listed)
            ListedDefault(item, p.key2);
        else
            PlainDefault(item, p.key2);
    }
    AddPopupSliders();
    // The order must follow the slider codes, because the index alone picks the panel: PEN_ROTSN
    // at index 2 opens number 16.
    static const char* const kSliderKeys[] = {"PEN_DEPTH", "PEN_RADIUS", "PEN_ROTSN", "SMOOTH_DEG",
                                              "PEN_MASK",  "PEN_SPEC",   "PEN_SPEC_OPC"};
    for (int i = 0; i < 7; ++i) {
        // The last slider uses its own name as its hint key; the others add "_HINT". The string is
        // a named variable, so the pointer from c_str() stays valid through the call to Item.
        const std::string hint = i == 6 ? "PEN_SPEC_OPC" : std::string(kSliderKeys[i]) + "_HINT";
        Item(sub, true, kSliderKeys[i], hint.c_str(), &ShowPanelByNumber, 14 + i);
    }
    sub->AddSeparator();
    ListedDefault(Item(sub, true, "Pick_color", "Pick_color_HINT", &StartPick, 0), 'V');
    ListedDefault(Item(sub, true, "Pick_layer", "Pick_layer_HINT", &StartPick, 2), 'H');
    ListedDefault(Item(sub, true, "Toggle_ghosting", "Toggle_ghosting_HINT", &StartPick, 3), 'G');
    ToolItemsAfter(sub, "Popups");
}

void AddSlidersMenu(TextMenu* menu) {
    // The translated text names the item and the sub-menu, while the tools are asked with the
    // fixed word "Sliders", so their test does not depend on the language.
    const char* key = GetLocalizedText("Sliders");
    TextWidget* title = menu->AddTextItem(key, "", nullptr, true);
    TextMenu* sub = title ? menu->AttachSubMenu(title, key) : nullptr;
    if (!sub) return;
    ToolItemsBefore(sub, "Sliders");
    // The position is the step type given to StartPenStep, with each decrease at an even index and
    // its increase right after: DEC_RADIUS is 4, INC_RADIUS is 5. A new step needs its name at the
    // matching place.
    static const char* const kHeld[kPenStepCount] = {
        "DEC_OPACITY",   "INC_OPACITY",      "DEC_ANGLE",        "INC_ANGLE",       "DEC_RADIUS",
        "INC_RADIUS",    "DEC_DEGREE",       "INC_DEGREE",       "DEC_SM_DEGREE",   "INC_SM_DEGREE",
        "DEC_SPEC_OPACITY", "INC_SPEC_OPACITY", "DEC_SPEC_DEGREE", "INC_SPEC_DEGREE",
    };
    for (int type = 0; type < kPenStepCount; ++type) {
        // Does not go through Item, because the callback needs the new item itself as an argument,
        // and that exists only after AddTextItem returns.
        TextWidget* item = sub->AddTextItem(kHeld[type], kHeld[type], nullptr, true);
        if (item)
            item->SetCallback(kEventLeftDown,
                              NewCallback(GetPenInterface(), &StartPenStep, static_cast<BaseWidget*>(item), type));
    }
    Item(sub, true, "SWAP_COLORS", "SWAP_COLORS", &SwapColors);
    ToolItemsAfter(sub, "Sliders");
}

}  // namespace

// Returns a reference to the slot, not a copy of the pointer, so CreateShadersPanel can fill it
// and register its address.
BaseWidget*& ShadersPanel() {
    static BaseWidget* panel = nullptr;
    return panel;
}

void CreateShadersPanel() {
    if (ShadersPanel()) return;
    FrameWidget* panel = CreateDockPanel("Shaders", "Shaders", 100, 100, 200, 300, true, 40, 3000, 50, 3000, false,
                                         false, true);
    if (!panel) return;
    // The slot must be filled before RefillShadersPanel runs, as that function reads the panel
    // from it and would otherwise return without adding the list.
    ShadersPanel() = panel;
    WatchWidgetPointer(&ShadersPanel());
    // The list box gets its size from the panel only when it is built, so each resize has to
    // rebuild it.
    panel->SetCallback(kEventResized, NewCallback(static_cast<BaseWidget*>(panel), &RefillShadersPanel));
    RefillShadersPanel();
}

bool RefillShadersPanel() {
    BaseWidget* panel = ShadersPanel();
    if (!panel) return false;
    // The old box is marked dead before the new one is added, so repeated refills do not stack up
    // lists.
    panel->MarkChildrenDead();
    auto* box = new BaseWidget;
    // Leaves a margin of 2 on every side: a panel of 200 by 300 gets a box of 196 by 296.
    box->X = box->Y = 2;
    box->Width = panel->Width - 4;
    box->Height = panel->Height - 4;
    panel->AddChild(box);
    voxel::FillShaderList(box);
    // Added after the list is filled, so the scroller joins a box that already has its content.
    box->AddVScroller("SHADER", false);
    return false;
}

// The order of the calls is the order on screen: the two sub-menus, the active tool's items, the
// layout commands, then the items of all tools.
void AddWindowsMenu() {
    TextMenu* menu = AddMenuBarTitle("Windows", "Windows");
    if (!menu) return;
    AddPopupsMenu(menu);
    AddSlidersMenu(menu);
    ToolItemsBefore(menu, "Windows");
    static const struct {
        const char* key;
        const char* hint;
        int code;
    } kLayouts[] = {
        {"ResetThisPageToDefault", "ResetThisPageToDefault_HINT", kLayoutResetThisPage},
        {"ResetAllPagesToDefault", "ResetAllPagesToDefault_HINT", kLayoutResetAllPages},
        {"StoreThisPageLayout", "StoreThisPageLayout_HINT", kLayoutStoreThisPage},
        {"RestoreThisPageLayout", "RestoreThisPageLayout_HINT", kLayoutRestoreThisPage},
        {"StoreAllPagesLayout", "StoreAllPagesLayout_HINT", kLayoutStoreAllPages},
        {"RestoreAllPagesLayout", "RestoreallPagesLayout_HINT", kLayoutRestoreAllPages},
    };
    // The six entries share one handler, and the bound code tells it which layout action to run.
    for (const auto& l : kLayouts) Item(menu, true, l.key, l.hint, &LayoutCommand, l.code);
    ToolItemsAfter(menu, "Windows");
}

}  // namespace ui
