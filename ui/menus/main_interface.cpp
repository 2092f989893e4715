// The interface skeleton, the room tabs and the menu bar framework.
#include "ui/commands/hot_key_prompt.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/material_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/services/file_listing.h"
#include "app/services/font_pages.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/colour_dependence.h"
#include "paint/libraries/item_folders.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/scene_files.h"
#include "script/script_engine.h"
#include "script/start_menu.h"
#include "ui/commands/choosers.h"
#include "ui/options/app_options.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/start_window.h"
#include "ui/options/dock_layout.h"
#include "ui/kit/docking.h"
#include "ui/kit/folders.h"
#include "ui/options/hot_keys.h"
#include "ui/options/draw2d.h"
#include "ui/menus/interface.h"
#include "ui/panels/library_panels.h"
#include "ui/panels/presets_panel.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/menu_bar.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/navigation_bar.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/panels/palette_panel.h"
#include "ui/panels/texture_editor.h"
#include "ui/commands/scene_panels.h"
#include "ui/menus/room_commands.h"
#include "ui/panels/scene_list_panels.h"
#include "ui/kit/slider.h"
#include "ui/panels/tools_panel.h"
#include "ui/panels/panel_builders.h"
#include "ui/kit/ui_basics.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_state.h"
#include "paint/pens/pen_cursor.h"

namespace ui {

bool CompactLayout = false;

namespace {

constexpr float kTopArea = 48;
// The status line along the bottom of the window, below the dock space.
constexpr float kStatusLineHeight = 15;
constexpr float kTabHeight = 18;
int g_currentRoom = 0;
std::vector<RoomEntry> g_rooms;
BaseWidget* g_quickPanel = nullptr;
FrameWidget* g_messageBox = nullptr;
BaseWidget* g_conditions = nullptr;

float ViewWidth() { return GetViewRect().width; }
float ViewHeight() { return GetViewRect().height; }

FrameWidget* Frame(BaseWidget* parent, float x, float y, float w, float h, uint32_t colour) {
    auto* f = new FrameWidget;
    f->X = x;
    f->Y = y;
    f->Width = w;
    f->Height = h;
    f->Colour = colour;
    parent->AddChild(f);
    return f;
}

// The quick panel's channel icons: brighter under the pointer.
bool TintQuickChannelIcon() {
    auto* icon = dynamic_cast<DrawTexRect*>(GetCurrentWidget());
    if (icon)
        for (uint32_t& c : icon->CornerColours) c = icon->IsHovered() ? 0xFFFFFFFFu : 0xCCFFFFFFu;
    return false;
}

// Rows 2 to 4 carry the switch of the channel they paint: depth, colour,
// specular (switches 0, 1 and 3).
void AddQuickChannelIcon(BaseWidget* panel, int row, int cell, int channel) {
    const int sheet = paint::GetIconSheetTexture();
    auto* icon = new DrawTexRect;
    icon->X = 2;
    icon->Y = 22.0f * float(row) + 4;
    icon->Width = icon->Height = 22;
    icon->State |= kStateVisible | kStateEnabled;
    icon->SetIcon(sheet, cell, 0, 0);
    if (sheet > 0) icon->SetIconByCellSize(sheet, cell, 32, 32);
    for (uint32_t& c : icon->CornerColours) c = 0xCCFFFFFFu;
    icon->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(icon), &TintQuickChannelIcon));
    auto* overlay = new DrawTexRect;
    overlay->Width = overlay->Height = 22;
    overlay->State |= kStateEnabled;
    overlay->SetIcon(sheet, 3, 0, 0);
    if (sheet > 0) overlay->SetIconByCellSize(sheet, 3, 32, 32);
    overlay->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &ShowIfChannelDisabled, channel,
                                                  static_cast<BaseWidget*>(overlay)));
    icon->AddChild(overlay);
    icon->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &ToggleChannel, channel));
    icon->SetCallback(kEventRightUp, NewCallback(GetPenInterface(), &ToggleChannel, channel));
    panel->AddChild(icon);
}

void BuildQuickPanel(BaseWidget* root, float S) {
    FrameWidget* q = Frame(root, S - ViewWidth() + 100, 120, 230, 118, (opt::InterfaceColor1 & 0xFFFFFFu) | 0x40000000u);
    q->Name = "QuickPanel";
    q->State &= uint8_t(~kStateVisible);
    // The pen values the rows edit; the second row shows the falloff when the
    // pen bar does, else the focal shift.
    opt::GeneralPenOptions& pen = opt::GeneralPen;
    struct Row {
        const char* key;
        float* value;
        float minimum, maximum, scale;
    };
    const Row rows[5] = {
        {"PEN_RADIUS", &pen.PenRadius, 0, 50, paint::PenRadiusDisplayScale()},
        opt::ShowFalloff ? Row{"FALLOFF", &pen.Falloff, 0, 1, 1} : Row{"FOCAL_SHIFT", &pen.FocalShift, -1, 1, 1},
        {"PEN_DEPTH", &pen.DeepDegree, 0, 1, 100},
        {"PEN_MASK", &pen.ColorOpacity, 0, 2, 100},
        {"PEN_SPEC", &pen.SpecularDegree, 0, 1, 100},
    };
    for (int row = 0; row < 5; ++row) {
        const Row& r = rows[row];
        auto* s = new SimpleSlider(0xA0FFFFFFu, r.value, r.minimum, r.maximum);
        s->X = 26;
        s->Y = 22.0f * float(row) + 4;
        s->Width = 200;
        s->Height = 22;
        s->Scale = r.scale;
        s->Label = GetLocalizedText(r.key);
        s->SetHint((std::string(r.key) + "_HINT").c_str());
        q->AddChild(s);
    }
    AddQuickChannelIcon(q, 2, 57, 0);
    AddQuickChannelIcon(q, 3, 58, 1);
    AddQuickChannelIcon(q, 4, 59, 3);
    g_quickPanel = q;
    WatchWidgetPointer(&g_quickPanel);
    SetPanelByNumber(21, q);
}

bool FadeMessageBox() {
    auto* box = static_cast<FrameWidget*>(GetCurrentWidget());
    if (!box) return false;
    // A hint of more than two seconds starts ahead of the clock: its
    // elapsed time is negative until then, and the box shows meanwhile.
    const int32_t elapsed = int32_t(g_widgetTicks() - MessageTime());
    const int alpha = NotificationAlpha(0, elapsed);
    if (alpha < 0) {
        box->State &= uint8_t(~kStateVisible);
        return false;
    }
    box->State |= kStateVisible;
    // The box fades and goes by itself: the frames must come without input.
    app::RequestNextFrame();
    // The text fades with its ground, so that no bare text is left floating
    // over the view in the last second.
    box->Colour = (opt::InterfaceColor1 & 0xFFFFFFu) | (uint32_t(alpha) << 24);
    box->TextColour = (opt::FontColor1 & 0xFFFFFFu) | (uint32_t(alpha) << 24);
    return false;
}

bool SwitchRoomCommand(int index) {
    SwitchRoom(index);
    return true;
}

}  // namespace

uint32_t& MessageTime() {
    static uint32_t t = 0;
    return t;
}

BaseWidget*& MainPanelRoot() {
    static BaseWidget* w = nullptr;
    return w;
}
BaseWidget*& MainDockSpace() {
    static BaseWidget* w = nullptr;
    return w;
}
FrameWidget*& MenuBarWidget() {
    static FrameWidget* w = nullptr;
    return w;
}
FrameWidget*& PenBarWidget() {
    static FrameWidget* w = nullptr;
    return w;
}
BaseWidget*& ToolOptionsColumn() {
    static BaseWidget* w = nullptr;
    return w;
}
int& TopBarHash() {
    static int h = -1;
    return h;
}
const std::vector<RoomEntry>& Rooms() { return g_rooms; }

void CollectRooms() {
    g_rooms.clear();
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* t = paint::ToolAt(i);
        if (!t) continue;
        const char* key = t->GetRoomName();
        const std::string k = key ? key : "";
        auto it = std::find_if(g_rooms.begin(), g_rooms.end(), [&](const RoomEntry& r) { return r.key == k; });
        if (it == g_rooms.end()) {
            g_rooms.push_back({k, GetLocalizedText(k.c_str())});
            it = g_rooms.end() - 1;
        }
        t->roomIndex = int(it - g_rooms.begin());
    }
}

int FindRoomIndex(const char* key) {
    if (g_rooms.empty()) CollectRooms();
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (key && g_rooms[i].key == key) return int(i);
    return -1;
}

int CurrentRoom() { return g_currentRoom; }

bool InTweakRoom() {
    if (g_rooms.empty()) CollectRooms();
    return g_currentRoom >= 0 && size_t(g_currentRoom) < g_rooms.size() && g_rooms[size_t(g_currentRoom)].key == "Sculpt";
}

void SetCurrentRoomIndex(int room) { g_currentRoom = room; }

void RebuildTopMenu() {
    TopBarHash() = -1;
    CreateTopMenu();
}

int InterfaceOption() { return CompactLayout ? 1 : 0; }

void ShowConditions(bool visible) {
    if (!g_conditions) return;
    if (visible)
        g_conditions->State |= kStateVisible;
    else
        g_conditions->State &= uint8_t(~kStateVisible);
}

void ClearPanel(BaseWidget* panel) {
    if (panel) panel->MarkChildrenDead();
}

void BuildRoomTabs(BaseWidget* root, BaseWidget* dock);

// The sum of what shapes the top bar: the dock space's place and size, the
// current room and the pressure-by-colour mode (its option row sits in the
// menu bar).
int TopBarLayoutHash(const BaseWidget* dock) {
    return int(dock->Height * 17 + dock->Width + dock->ScreenX * 100 + dock->ScreenY * 12 +
               float(g_currentRoom) * 993 + float(paint::DependenceMode));
}

void CreateTopMenu() {
    BaseWidget* root = InterfaceRoot();
    BaseWidget* dock = CentralDockSpace();
    if (!root || !dock) return;
    ActivateSelectedRoomTool();
    if (TopBarLayoutHash(dock) == TopBarHash() && !ToolsPanelOutdated()) return;
    BuildRoomTabs(root, dock);
}

void BuildRoomTabs(BaseWidget* root, BaseWidget* dock) {
    for (BaseWidget* c : root->Children)
        if (c && c->Name == "PAGES") c->MarkDead();
    auto* pages = new BaseWidget;
    pages->Name = "PAGES";
    pages->Colour = opt::BackColor;
    root->AddChild(pages);
    CollectRooms();
    // "Pages.txt" may hide rooms; one that hides every room is taken as no
    // filter, so that a room always shows.
    std::vector<bool> shown(g_rooms.size());
    bool any = false;
    for (size_t i = 0; i < g_rooms.size(); ++i) any |= (shown[i] = IsPageAllowed(g_rooms[i].key.c_str()));
    if (!any) {
        if (!g_rooms.empty()) comms::LogMessage("Pages.txt names no room: every room is shown");
        shown.assign(g_rooms.size(), true);
    }
    if (g_currentRoom < 0 || size_t(g_currentRoom) >= g_rooms.size() || !shown[size_t(g_currentRoom)]) {
        const auto first = std::find(shown.begin(), shown.end(), true);
        g_currentRoom = first == shown.end() ? -1 : int(first - shown.begin());
    }
    // The hash of the room the tabs show, so that a corrected room does not
    // rebuild them again.
    TopBarHash() = TopBarLayoutHash(dock);
    pages->X = dock->ScreenX - root->ScreenX;
    pages->Y = dock->ScreenY - root->ScreenY;
    pages->Width = dock->Width;
    pages->Height = kTabHeight;
    Frame(pages, 0, 10, dock->Width, 9, opt::InterfaceColor1);
    // The left column under the tabs: the parent of the tools panel and the
    // anchor of its layout, whose icons must fit the column's height.
    FrameWidget* column = Frame(pages, 0, 16, 0, dock->Height - 15, opt::InterfaceColor1);
    column->Name = "ToolsColumn";
    ToolPanelAnchor() = column;
    WatchWidgetPointer(&ToolPanelAnchor());
    ComputeToolPanelLayout(false);
    column->Width = float(ToolPanel().width);
    // The tab row's ground, one pixel higher than the row: the strip and the
    // column show below it as the line that joins the tabs to the tools.
    auto* ground = new PanelWidget;
    ground->X = 0;
    ground->Y = -1;
    ground->Width = pages->Width;
    ground->Height = pages->Height + 1;
    ground->Colour = pages->Colour;
    pages->AddChild(ground);
    float widest = 0;
    for (const RoomEntry& r : g_rooms) widest = std::max(widest, float(app::MeasureTextWidth(r.caption.c_str())));
    float x = 0, currentX = 0;
    for (size_t i = 0; i < g_rooms.size(); ++i) {
        if (!shown[i]) continue;
        const float tabX = x;
        x += widest + 16;
        if (int(i) == g_currentRoom) {
            currentX = tabX;
            continue;
        }
        FrameWidget* tab = Frame(pages, tabX, 0, widest + 15, kTabHeight, opt::PassiveTabColor1);
        tab->Text = g_rooms[i].caption;
        tab->FrameTexture = -4;
        tab->SetCallback(kEventLeftDown, NewCallback(tab, &SwitchRoomCommand, int(i)));
    }
    if (g_currentRoom >= 0) {
        FrameWidget* tab =
            Frame(pages, currentX, 0, widest + 15, kTabHeight, opt::ActiveTabColor1);
        tab->Text = g_rooms[size_t(g_currentRoom)].caption;
        tab->TextColour = opt::ActiveTabFontColor1;
        tab->OwnColour = true;
        tab->FrameTexture = -3;
    }
    BuildNavigationBar(pages);
    ApplyHotKeysToWidgets(pages);
    BuildMenuBar();
    BuildToolsPanel(column);
    paint::RebuildPenPanel();
    root->ArrangeChildren();
    ApplyHotKeysToWidgets(column);
}

// The program's editing keys: added for a command only while it has none.
struct DefaultHotKey {
    const char* command;
    int key;
    bool shift, ctrl;
};
constexpr DefaultHotKey kDefaultHotKeys[] = {
    {"UNDO", 'Z', false, true},          {"REDO", 'Y', false, true},         {"COPY", 'C', false, true},
    {"PASTE", 'V', false, true},         {"DEC_OPACITY", 'O', false, false}, {"INC_OPACITY", 'P', false, false},
    {"DEC_ANGLE", '9', false, false},    {"INC_ANGLE", '0', false, false},   {"DEC_RADIUS", 219, false, false},
    {"INC_RADIUS", 221, false, false},   {"DEC_DEGREE", 189, false, false},  {"INC_DEGREE", 187, false, false},
    {"DEC_SM_DEGREE", 189, true, false}, {"INC_SM_DEGREE", 187, true, false}, {"DEC_SPEC_OPACITY", 186, false, false},
    {"INC_SPEC_OPACITY", 222, false, false}, {"DEC_SPEC_DEGREE", 188, false, false},
    {"INC_SPEC_DEGREE", 190, false, false},  {"SWAP_COLORS", 'X', false, false},
    {"QuickPanel", 192, false, false},       {"Execute", 13, false, false},  {"Escape", 27, false, false},
    {"NAVIFRAME", 'A', true, false},
};

void AddDefaultHotKeys() {
    // Records saved under the display text of a command instead of its key.
    for (const char* key : {"UNDO", "REDO"}) {
        const char* shown = GetLocalizedText(key);
        if (shown && std::strcmp(shown, key) != 0) RemoveHotKeysByName(shown);
    }
    for (const DefaultHotKey& d : kDefaultHotKeys)
        if (!FindHotKey(d.command)) AddHotKey(d.command, d.key, d.shift, d.ctrl, false, true, false, false);
}

bool PanelsInterfaceRootDrop() { return ChooseDroppedFileAction(); }

void BuildMainInterface() {
    // Options and interface basics first: everything below reads them.
    LoadInterfaceIcons();
    CompactWidgetPools();
    Options().InitOptions();
    AddDefaultHotKeys();
    InitDialogButtonSets();
    app::CheckWritePermission();
    paint::LoadItemLibraries();
    const bool empty = !SceneHasContent();
    // The window's client area above the status line is the view the
    // floating widgets are kept in: a floating dock never covers the line.
    const float* client = app::Frame().clientRect;
    const bool sized = client[2] - client[0] > 0 && client[3] - client[1] > kStatusLineHeight;
    if (sized) SetViewRect({0, 0, client[2] - client[0], client[3] - client[1] - kStatusLineHeight});
    const float W = ViewWidth(), H = sized ? client[3] - client[1] : ViewHeight();
    const float S = CompactLayout ? 40 : 72, B = CompactLayout ? 40 : 56;
    // A rebuild keeps the arrangement the user made on this page.
    if (PageLayoutLoaded(CurrentRoom())) SaveDockPage();
    if (BaseWidget* main = MainPanelRoot()) main->MarkChildrenDead();

    // The roots are made once; the kit forgets them if they are ever deleted.
    if (!MainDockSpace()) {
        auto* dock = new DockSpace;
        MainDockSpace() = dock;
        AddTopLevelWidget(dock);
        WatchWidgetPointer(&MainDockSpace());
    }
    if (!MainPanelRoot()) {
        MainPanelRoot() = new BaseWidget;
        MainPanelRoot()->Name = "MainPanelRoot";
        AddTopLevelWidget(MainPanelRoot());
        WatchWidgetPointer(&MainPanelRoot());
    }
    BaseWidget* dock = MainDockSpace();
    dock->X = 0;
    dock->Y = kTopArea;
    dock->Width = W;
    dock->Height = H - kTopArea - kStatusLineHeight;
    if (!CentralDockSpace()) {
        auto* view = new DockSpace;
        view->Name = "ViewportDock";
        dock->AddChild(view);
        CentralDockSpace() = view;
        WatchWidgetPointer(&CentralDockSpace());
    }
    BaseWidget* central = CentralDockSpace();
    central->X = central->Y = 0;
    central->Width = dock->Width;
    central->Height = dock->Height;
    BaseWidget* main = MainPanelRoot();
    main->RemoveCallbacks(kEventKeyDown);
    main->SetCallback(kEventKeyDown, NewCallback(main, &StartHotKeyPrompt, false));
    main->X = W - S;
    main->Y = 0;
    main->Width = S;
    main->Height = 9 * B;
    MainWindowWidget() = main;
    DockRoot() = dock;

    // The texture editor of a model with UV sets waits hidden, so that a page
    // layout that holds it shows it again.
    if (!empty && !TextureEditorPanel()) BuildTextureEditorPanel(-1, -1, &TextureEditorPanel());
    WatchWidgetPointer(&TextureEditorPanel());
    BuildQuickPanel(main, S);
    BuildNavigatorPanel();
    CreatePenAndStripPanels(kTopArea + 16);
    CreateMaskAndMaterialPanels(kTopArea + 16);
    BuildPresetsPanel();
    // Made before the page's layout is restored, so that a layout that holds
    // them shows them again; without one they wait hidden.
    OpenPalettePanel();
    BuildMaterialOptionsPanel();
    // The scene's lists below the mask panel's row.
    BuildSceneListPanels(kTopArea + B);
    g_messageBox = Frame(main, 0, std::max(H / 8, 100.0f), 60, 36, opt::InterfaceColor1);
    g_messageBox->Name = "MessageBox";
    g_messageBox->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(g_messageBox), &FadeMessageBox));
    MessageTime() = g_widgetTicks() - 2000000;
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&g_messageBox));

    FrameWidget* conditions = Frame(main, S - W / 2 - 100, H / 2 - 80, 200, 200, opt::InterfaceColor1);
    conditions->Name = "CONDITIONS";
    conditions->State &= uint8_t(~kStateVisible);
    conditions->RemoveCallbacks(kEventLeftDown);
    g_conditions = conditions;
    WatchWidgetPointer(&g_conditions);

    OpenColorPickerDock();

    auto* column = new BaseWidget;
    column->X = S - W;
    column->Y = kTopArea;
    column->Width = S;
    column->Height = 1000;
    column->Colour = opt::InterfaceColor1;
    main->AddChild(column);
    ToolOptionsColumn() = column;
    WatchWidgetPointer(&ToolOptionsColumn());
    OptionsPanel = column;
    WatchWidgetPointer(&OptionsPanel);

    PenBarWidget() = Frame(main, S - W, 24, W, 24, opt::InterfaceColor1);
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&PenBarWidget()));
    PenPanel = PenBarWidget();
    WatchWidgetPointer(&PenPanel);
    MenuBarWidget() = Frame(main, S - W, 0, W, kMenuBarHeight, opt::InterfaceColor1);
    MenuBarWidget()->Name = "MenuBarWidget";
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&MenuBarWidget()));
    BuildMenuBar();
    paint::RebuildPenPanel();
    // The start menu greets an empty scene only. It lives under the
    // interface root, which a rebuild keeps: a model that arrived since (from
    // the command line, say) closes it, and one still waiting on the command
    // line keeps it from opening.
    if (!empty) {
        script::CloseStartMenu();
        script::StartMenuPageToReopen().clear();
        CloseStartWindow();
    } else if (opt::ShowThumbs && CurrentRoom() == 0 && !scene::CommandLineOpenPending()) {
        // On the first start the language question comes first.
        if (LanguageQuestionAhead()) StartMenuAfterLanguage() = true;
        else script::ShowStartMenu();
    }

    ApplyHotKeysToWidgets(main);
    if (BaseWidget* root = InterfaceRoot())
        root->SetCallback(kEventFilesDropped, NewCallback(root, &PanelsInterfaceRootDrop));
    TopBarHash() -= 1;
    LoadDockPage();
    main->ArrangeChildren();
    script::ReopenStartMenuPage();
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->BuildOptionsPanel(column);
}

FrameWidget* CreateDockPanel(const char* id, const char* captionKey, float x, float y, float width, float height,
                             bool resizable, int minWidth, int maxWidth, int minHeight, int maxHeight,
                             bool relativeToMainRoot, bool noPinButton, bool joinGroup) {
    return CreatePanel(id, id, captionKey, x, y, width, height, resizable, minWidth, maxWidth, minHeight, maxHeight,
                       relativeToMainRoot, noPinButton, joinGroup);
}

void RebuildInterface() {
    paint::BasicTool* tool = paint::GetActiveTool();
    const std::string name = tool ? tool->name.c_str() : "";
    BuildMainInterface();
    if (!name.empty()) paint::ActivateToolByName(name.c_str());
}

void BuildInterface() { BuildMainInterface(); }

}  // namespace ui
