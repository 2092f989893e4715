// The navigation bar, the "SELECT_VIEW" menu and the navigator panel.
#include "ui/panels/navigation_bar.h"

#include <cctype>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "app/services/file_listing.h"
#include "ui/commands/background.h"
#include "ui/options/app_options.h"
#include "ui/options/hot_keys.h"
#include "paint/strokes/navy_acceptor.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/widget_state.h"
#include "ui/commands/pen_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/text_widgets.h"

namespace ui {

// Builds the camera and light buttons, the view menu and the navigator panel, and routes their
// clicks to the navigation, camera and background services. The widgets hold no view state of
// their own: each is created with a callback that carries a numeric code, and that code alone says
// what a press does. Drag buttons go through PressNavigation or PressHandle to NavigationButton,
// while menu items go through SelectViewCommand, which splits the code into ranges. The code
// tables in the builders and the ranges tested in SelectViewCommand therefore have to change
// together.
uint32_t NavigationIconColour = 0xFFADADADu;

namespace {

constexpr float kCell = 22;
// The icon sheet is square, so Icon passes this both as the column and as the row count; cells run
// from 0 to 15.
constexpr int kSheetColumns = 4;

bool PressNavigation(int code) {
    NavigationButton(code);
    ClearViewPress();
    return true;
}

// A handle of a panel's handle row: its drag drives the row's target.
bool PressHandle(int code, paint::NavyAcceptor* target) {
    // The target tells this press apart from one in PressNavigation, which passes the code alone.
    // The callback keeps the raw pointer, so the target must outlive the buttons built for it.
    NavigationButton(code, target);
    ClearViewPress();
    return true;
}

// Runs as a paint callback and asks for the text again on each paint, so the label follows the
// value without being told of changes. The unchecked cast relies on Label, which sets this
// callback on a TextWidget.
bool ShowLabelText(int code) {
    auto* label = static_cast<TextWidget*>(GetCurrentWidget());
    if (label) label->Text = NavigationLabelText(code);
    return false;
}

bool ToggleOrtho() {
    ToggleOrthoView();
    return ConsumeClick();
}

bool DropOnViewMenu() { return UseDroppedPictureAsReference(); }

// Returns the icon already added to its parent, so the caller only has to attach the press
// callbacks. The dimmed tint comes from masking the alpha byte: 0xFFADADAD & 0xA0FFFFFF gives
// 0xA0ADADAD, the same grey with alpha 160 instead of 255.
DrawTexRect* Icon(BaseWidget* parent, float x, float y, float size, int cell, const char* hint) {
    auto* icon = new DrawTexRect;
    icon->SetIcon(GetNavigationIcons(), cell, kSheetColumns, kSheetColumns);
    icon->X = x;
    icon->Y = y;
    icon->Width = icon->Height = size;
    icon->Colour = NavigationIconColour;
    icon->Cursor = 0;
    icon->SetHint(hint);
    // Full colour under the pointer, dimmed otherwise.
    icon->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &TwoColourHover, NavigationIconColour,
                                               NavigationIconColour & 0xA0FFFFFFu));
    parent->AddChild(icon);
    return icon;
}

void Label(BaseWidget* parent, float x, float y, int code) {
    auto* label = new TextWidget;
    label->X = x;
    label->Y = y;
    label->Width = 82;
    label->Height = kCell;
    label->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(label), &ShowLabelText, code));
    parent->AddChild(label);
}

// The scheme name an item shows, from its file's name.
std::string SchemeName(const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::string ext = ".navigation";
    if (name.size() > ext.size()) {
        std::string tail = name.substr(name.size() - ext.size());
        // The detour through unsigned char is needed because tolower is undefined for negative
        // values, which a plain char holding a non-ASCII byte can have.
        for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ext) name.resize(name.size() - ext.size());
    }
    return name;
}

// Binds one code of SelectViewCommand to a menu entry. The result is null when the menu gave no
// item.
TextWidget* ViewItem(TextMenu* menu, const char* key, const char* hint, int code) {
    TextWidget* item = menu->AddTextItem(key, hint, nullptr, true);
    if (item) item->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &SelectViewCommand, code));
    return item;
}

// Fills the list from top to bottom: saved schemes, navigation settings, background, standard
// views, camera presets and rotation centres. Each entry made by ViewItem must use a code that
// SelectViewCommand handles, since an unknown code merely closes the list.
void BuildViewMenu(BaseWidget* parent, float x, float y) {
    auto* combo = new ComboBox;
    combo->X = x;
    combo->Y = y;
    combo->Width = 110;
    combo->Height = 20;
    combo->FixedCaption = GetLocalizedText("SELECT_VIEW");
    combo->Name = "$SELECT_VIEW";
    parent->AddChild(combo);
    combo->SetCallback(kEventFilesDropped, NewCallback(static_cast<BaseWidget*>(combo), &DropOnViewMenu));

    ClassArray<_str> schemes;
    app::ListFiles("NavigationPresets/", "*.Navigation", schemes);
    // Without scheme files the "Custom_scheme" entry is left out, so the user never meets an empty
    // submenu.
    if (schemes.Count() > 0) {
        TextWidget* holder = combo->AddTextItem("Custom_scheme", "", nullptr, true);
        if (TextMenu* sub = holder ? combo->AttachSubMenu(holder, nullptr) : nullptr)
            for (int i = 0; i < schemes.Count(); ++i) {
                if (!schemes[i]) continue;
                const std::string caption = "#" + SchemeName(schemes[i]->c_str());
                // All schemes share code 255, so the code cannot tell them apart;
                // SelectViewCommand reads the clicked item's text to find the scheme. The caption
                // is thus part of the command, not just decoration.
                ViewItem(sub, caption.c_str(), "", 255);
            }
    }
    ViewItem(combo, "edit_navi", "edit_navi_HINT", 16);
    TextWidget* background = combo->AddTextItem("Background", "Background_HINT", nullptr, true);
    if (TextMenu* sub = background ? combo->AttachSubMenu(background, nullptr) : nullptr) {
        // A null key stands for a separator. The codes must stay within 257 to 263 or 300 to 303,
        // the two ranges that SelectViewCommand forwards to BackgroundCommand.
        static const struct {
            const char* key;
            const char* hint;
            int code;
        } kBackground[] = {{"GradientBackground", "GradientBackground_HINT", 257},
                           {"ImageBackground", "ImageBackground_HINT", 258},
                           {"PanoramaBackground", "PanoramaBackground_HINT", 259},
                           {nullptr, nullptr, 0},
                           {"ChooseTopColor", "ChooseTopColor_HINT", 260},
                           {"ChooseBottomColor", "ChooseBottomColor_HINT", 261},
                           {"ChooseBackgrImage", "ChooseBackgrImage_HINT", 262},
                           {"ChoosePanoramaImage", "ChoosePanoramaImage_HINT", 263},
                           {nullptr, nullptr, 0},
                           {"ChooseXRefImage", "ChooseXRefImage_HINT", 300},
                           {"ChooseYRefImage", "ChooseYRefImage_HINT", 301},
                           {"ChooseZRefImage", "ChooseZRefImage_HINT", 302},
                           {"EditRefImagesPlacement", "EditRefImagesPlacement_HINT", 303}};
        for (const auto& b : kBackground) {
            if (!b.key)
                sub->AddSeparator();
            else
                ViewItem(sub, b.key, b.hint, b.code);
        }
    }
    combo->AddSeparator();
    static const char* const kViews[] = {"VIEW_FRONT", "VIEW_BACK", "VIEW_LEFT", "VIEW_RIGHT", "VIEW_TOP", "VIEW_BOTTOM"};
    // The numeric pad: 2, 8, 4, 6, 7 and 1.
    static const int kViewKeys[] = {98, 104, 100, 102, 103, 97};
    // The position in kViews fixes the code: VIEW_FRONT is 1 and VIEW_BOTTOM is 6. Reordering the
    // names would change what each entry does, and kViewKeys must be kept in the same order.
    for (int i = 0; i < 6; ++i)
        SetDefaultHotKeyForWidget(ViewItem(combo, kViews[i], "", i + 1), kViewKeys[i], false, false, false);
    combo->AddSeparator();
    static const char* const kPresets[] = {"ADD_CAM_PRESET", "DEL_CAM_PRESET", "PREV_CAM_PRESET", "NEXT_CAM_PRESET"};
    // Ctrl with the arrows up, down, left and right.
    static const int kPresetKeys[] = {38, 40, 37, 39};
    // Codes 7 to 10; SelectViewCommand subtracts 7 again, so ADD_CAM_PRESET arrives at
    // CameraPresetCommand as 0 and NEXT_CAM_PRESET as 3. The temporary hint string lives until the
    // whole call ends, so its c_str() is valid inside ViewItem.
    for (int i = 0; i < 4; ++i)
        SetDefaultHotKeyForWidget(ViewItem(combo, kPresets[i], (std::string(kPresets[i]) + "_HINT").c_str(), 7 + i),
                                  kPresetKeys[i], false, true, false);
    combo->AddSeparator();
    static const char* const kCentres[] = {"rotate_around_curr_pick_point", "rotate_around_world_center",
                                           "rotate_around_last_draw_point", "rotate_around_bound_box_center",
                                           "rotate_around_custom_point"};
    // Codes 11 to 15, which become rotation centre modes 0 to 4.
    for (int i = 0; i < 5; ++i) ViewItem(combo, kCentres[i], (std::string(kCentres[i]) + "_HINT").c_str(), 11 + i);
    // Comes last so that it receives the finished menu, with all items added and their default
    // keys set.
    ApplyHotKeysToWidgets(combo);
}

}  // namespace

int GetNavigationIcons() {
    static OnceTexture dark, light;
    // The theme is tested on each call, but Icon hands the result to SetIcon only once, when an
    // icon is built.
    return IsUiStateBit7Clear() ? dark.Get("Textures\\dark\\Navigation.tga") : light.Get("Textures\\light\\Navigation.tga");
}

void BuildNavigationBar(BaseWidget* container) {
    BaseWidget* parent = container;
    float x = 0, y = 0;
    if (container) {
        // The 16 cells are 352 units: ten icons and the projection toggle take 11 * 22 = 242, and
        // the menu is 110 wide. The row thus ends one unit before the container's right edge;
        // adding a button means widening this reserve.
        x = container->Width - 16 * kCell - 1;
        y = -2;
    } else {
        parent = InterfaceRoot();
        if (!parent) return;
        x = GetViewRect().width - 15 * kCell;
        y = kCell - 48;
    }
    // The first number is the cell in the icon sheet, the second the code given to
    // NavigationButton. They are unrelated: the rotate button shows cell 1 but sends code 0.
    static const struct {
        const char* hint;
        int cell;
        int code;
    } kRow[] = {{"LIGHT_AMBIENT_HINT", 6, 6},  {"LIGHT_BRIGHTNESS_HINT", 5, 5}, {"MOVE_LIGHT_HINT", 4, 4},
                {"NAVY_RORATE_HINT", 1, 0},    {"NAVY_MOVE_HINT", 2, 1},        {"NAVY_SCALE_HINT", 3, 2},
                {"NAVY_FOV_HINT", 10, 7},      {"NAVG_FRAME_HINT", 12, 34},     {"NAVY_FRAME2_HINT", 13, 35},
                {"NAVY_CENTER_HINT", 0, 3}};
    float at = x;
    for (const auto& r : kRow) {
        DrawTexRect* icon = Icon(parent, at, y, kCell, r.cell, r.hint);
        icon->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &PressNavigation, r.code));
        // This button alone also answers the right mouse button, with a code of its own.
        if (r.code == 7) icon->SetCallback(kEventRightDown, NewCallback(GetPenInterface(), &PressNavigation, 32));
        if (r.code == 34) icon->Name = "$NAVIFRAME";
        if (r.code == 35) {
            icon->Name = "$NAVIFRAME2";
            SetDefaultHotKeyForWidget(icon, 'Z', true, false, false);
        }
        at += kCell;
    }
    // The cell chosen here reflects the projection at build time only. The paint callback below
    // gets the address of the flag, so it can read the current value after a later toggle.
    DrawTexRect* ortho = Icon(parent, at, y, kCell, OrthographicView ? 11 : 7, "VIEW_ORTHO_HINT");
    ortho->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &DrawCameraToggleIcon, &OrthographicView));
    ortho->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &ToggleOrtho));
    at += kCell;
    // The three labels share one spot, 44 units left of the first icon, and differ only in the
    // code they ask a text for.
    for (int code : {106, 105, 107}) Label(parent, x - 44, y, code);
    BuildViewMenu(parent, at, -1);
}

void BuildNavigatorPanel() {
    // A dock panel: hidden unless the room's saved layout shows it, opened
    // from the Windows menu.
    BaseWidget* panel =
        CreatePanel("NAVIGATOR", "NAVIGATOR", "Navy", -400, 48 + 16, 3 * 32 + 4, 32, false, 0, 0, 0, 0, false, false, true);
    if (!panel) return;
    SetPanelByNumber(0, panel);
    static const struct {
        int cell;
        const char* hint;
    } kButtons[] = {{1, "NAVY_RORATE_HINT"}, {2, "NAVY_MOVE_HINT"}, {3, "NAVY_SCALE_HINT"}};
    for (int i = 0; i < 3; ++i) {
        // The panel is 3 * 32 + 4 = 100 wide, so the buttons start at 2, 34 and 66 and leave a
        // margin of 2 on either side. Codes 256 to 258 are the same rotate, move and scale codes
        // BuildNaviButtons uses, here sent without a target.
        DrawTexRect* b = Icon(panel, 2 + 32.0f * float(i), -4, 32, kButtons[i].cell, kButtons[i].hint);
        b->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &PressNavigation, 256 + i));
    }
}

void BuildNaviButtons(BaseWidget* container, float x, float y, float size, paint::NavyAcceptor* target,
                      const char* rotateHint, const char* moveHint, const char* scaleHint, bool reset) {
    if (!container) return;
    // Rotate, move and scale where a hint is given (cells 1, 2, 3 of the
    // sheet), then the centring button (cell 0).
    const struct {
        const char* hint;
        int cell;
        int code;
    } kRow[] = {{rotateHint, 1, 256}, {moveHint, 2, 257}, {scaleHint, 3, 258}, {reset ? "NAVY_CENTER_HINT" : nullptr, 0, 259}};
    float at = x;
    for (const auto& r : kRow) {
        // A skipped button leaves no gap, because the position advances only after an icon is
        // placed. With size 20 and no move hint, rotate sits at x, scale at x + 20 and centring at
        // x + 40.
        if (!r.hint) continue;
        DrawTexRect* icon = Icon(container, at, y, size, r.cell, r.hint);
        // A scrolled panel hands the press on at once: the drag is the
        // handle's, not the panel's scroll.
        icon->State2 |= kState2NoDragScroll;
        icon->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(icon), &PressHandle, r.code, target));
        at += size;
    }
}

bool CameraViewCommand(int, int, int) { return true; }

// Runs one menu entry and then closes the list. Rotation centre, navigation settings and scheme
// entries save the options at once; standard views, camera presets and background commands do not
// save here.
bool SelectViewCommand(int code) {
    // Taken before any command runs, since both the scheme name and the search for the list to
    // close depend on the clicked item.
    BaseWidget* item = GetCurrentWidget();
    if (code >= 1 && code <= 6) {
        SetStandardView(code);
        if (code == 5) CameraViewCommand(0, 0, -1);
        if (code == 6) CameraViewCommand(0, 0, 1);
    } else if (code >= 7 && code <= 10) {
        CameraPresetCommand(code - 7);
    } else if (code >= 11 && code <= 15) {
        SetRotationCentreMode(code - 11);
        Options().SaveAllOptions(false, true, true);
    } else if (code == 16) {
        ShowNavigationSettings();
        Options().SaveAllOptions(false, true, true);
    } else if (code == 255) {
        // The type id is checked before the cast because only these widget types are read as text;
        // a missing item gives type 0 and loads nothing.
        const uint32_t type = item ? item->GetWidgetTypeId() : 0;
        if (type == kTypeTextWidget || type == kTypeFrameWidget) {
            const std::string& name = static_cast<TextWidget*>(item)->Text;
            if (!name.empty()) LoadNavigationScheme(name.c_str());
        }
        Options().SaveAllOptions(false, true, true);
    } else if ((code >= 257 && code <= 263) || (code >= 300 && code <= 303)) {
        BackgroundCommand(code);
    }
    // The list that held the item closes.
    BaseWidget* w = item;
    // Looks at the item itself and at most three ancestors, which also covers items inside a
    // submenu. Deeper nesting would need a higher limit, or the list would stay open.
    for (int up = 0; up < 4 && w; ++up, w = w->GetParentWidget())
        if (w->GetWidgetTypeId() == kTypeComboBox) {
            static_cast<ComboBox*>(w)->Close();
            break;
        }
    return true;
}

}  // namespace ui
