// The interface skeleton, the room tabs and the menu bar framework.
#include "ui/main_interface.h"

#include <algorithm>
#include <cmath>

#include "app/appmain.h"
#include "app/filelist.h"
#include "app/fontpages.h"
#include "comms/core/log.h"
#include "paint/basic_tool.h"
#include "paint/tool_registry.h"
#include "ui/app_options.h"
#include "ui/docking.h"
#include "ui/draw2d.h"
#include "ui/interface.h"
#include "ui/localized_text.h"
#include "ui/menus.h"
#include "ui/modal_dialog.h"
#include "ui/option_values.h"
#include "ui/panels.h"
#include "ui/slider.h"
#include "ui/ui_basics.h"

namespace ui {

bool CompactLayout = false;

namespace {

constexpr float kTopArea = 48;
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

void BuildQuickPanel(BaseWidget* root, float S) {
    FrameWidget* q = Frame(root, S - ViewWidth() + 100, 120, 230, 118, (opt::InterfaceColor1 & 0xFFFFFFu) | 0x40000000u);
    q->Name = "QuickPanel";
    q->State &= uint8_t(~kStateVisible);
    static const char* const kRows[5] = {"PEN_RADIUS", "FALLOFF", "PEN_DEPTH", "PEN_MASK", "PEN_SPEC"};
    for (int row = 0; row < 5; ++row) {
        auto* s = new SimpleSlider;
        s->X = 26;
        s->Y = 22.0f * float(row) + 4;
        s->Width = 200;
        s->Height = 22;
        s->Colour = 0xA0FFFFFFu;
        s->Label = GetLocalizedText(kRows[row]);
        s->SetHint((std::string(kRows[row]) + "_HINT").c_str());
        q->AddChild(s);
    }
    g_quickPanel = q;
    WatchWidgetPointer(&g_quickPanel);
}

bool FadeMessageBox() {
    auto* box = static_cast<FrameWidget*>(GetCurrentWidget());
    if (!box) return false;
    const uint32_t elapsed = g_widgetTicks() - MessageTime();
    if (elapsed >= 3000 || int32_t(elapsed) < -99999) {
        box->State &= uint8_t(~kStateVisible);
        return false;
    }
    box->State |= kStateVisible;
    const int alpha = elapsed <= 2000 ? 255 : std::max(0, 255 - int(elapsed - 2000) * 255 / 1000);
    box->Colour = (box->Colour & 0xFFFFFFu) | (uint32_t(alpha) << 24);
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
float& MenuBarX() {
    static float x = kMenuTitlePad;
    return x;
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

void SwitchRoom(int room) {
    if (g_rooms.empty()) CollectRooms();
    // Scripts and commands may ask for any number: only a listed room and
    // one of the ten page slots is taken.
    if (room < 0 || size_t(room) >= g_rooms.size() || room >= 10) {
        comms::LogMessage("SwitchRoom: no room %d", room);
        return;
    }
    if (room == g_currentRoom) return;
    SaveDockPage();
    g_currentRoom = room;
    Options().SaveAllOptions(false, true, true);
}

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

TextMenu* AddMenuBarTitle(const char* key) {
    FrameWidget* bar = MenuBarWidget();
    if (!bar) return nullptr;
    auto* title = new TextWidget;
    title->Text = MenuCaption(key, false);
    title->Name = std::string("#") + (key ? key : "");
    title->FontSize = 12;
    title->Align = 1;
    const float w = float(app::MeasureTextWidth(title->Text.c_str())) + 2 * kMenuTitlePad;
    title->X = MenuBarX();
    title->Y = 0;
    title->Width = w;
    title->Height = kMenuBarHeight;
    bar->AddChild(title);
    auto* menu = new TextMenu(3, 0, key);
    menu->MenuBarMember = true;
    title->AddChild(menu);
    MenuBarX() += w + 4;
    return menu;
}

void BuildMenuBar() {
    FrameWidget* bar = MenuBarWidget();
    if (!bar) return;
    bar->MarkChildrenDead();
    MenuBarX() = kMenuTitlePad;
    static const char* const kTitles[] = {"FILE", "EDIT", "VIEW"};
    for (const char* key : kTitles) AddMenuBarTitle(key);
    if (paint::BasicTool* t = paint::GetActiveTool()) {
        const int added = t->AddRoomMenus(nullptr, int(MenuBarX()));
        if (added > 0) MenuBarX() += float(added);
    }
    static const char* const kTail[] = {"WINDOWS", "HELP"};
    for (const char* key : kTail) AddMenuBarTitle(key);
    bar->Width = std::max(bar->Width, 1.1f * MenuBarX());
}

void BuildRoomTabs(BaseWidget* root, BaseWidget* dock);

void CreateTopMenu() {
    BaseWidget* root = InterfaceRoot();
    BaseWidget* dock = CentralDockSpace();
    if (!root || !dock) return;
    const int h = int(dock->Height * 17 + dock->Width + dock->ScreenX * 100 + dock->ScreenY * 12 +
                      float(g_currentRoom) * 993);
    if (h == TopBarHash()) return;
    BuildRoomTabs(root, dock);
}

void BuildRoomTabs(BaseWidget* root, BaseWidget* dock) {
    for (BaseWidget* c : root->Children)
        if (c && c->Name == "PAGES") c->MarkDead();
    auto* pages = new BaseWidget;
    pages->Name = "PAGES";
    root->AddChild(pages);
    CollectRooms();
    if (g_currentRoom < 0 || size_t(g_currentRoom) >= g_rooms.size()) g_currentRoom = g_rooms.empty() ? -1 : 0;
    // The hash of the room the tabs show, so that a corrected room does not
    // rebuild them again.
    TopBarHash() = int(dock->Height * 17 + dock->Width + dock->ScreenX * 100 + dock->ScreenY * 12 +
                       float(g_currentRoom) * 993);
    pages->X = dock->ScreenX - root->ScreenX;
    pages->Y = dock->ScreenY - root->ScreenY;
    pages->Width = dock->Width;
    pages->Height = kTabHeight;
    Frame(pages, 0, 10, dock->Width, 9, opt::InterfaceColor1);
    float widest = 0;
    for (const RoomEntry& r : g_rooms) widest = std::max(widest, float(app::MeasureTextWidth(r.caption.c_str())));
    float x = 0;
    for (size_t i = 0; i < g_rooms.size(); ++i, x += widest + 16) {
        if (int(i) == g_currentRoom) continue;
        FrameWidget* tab = Frame(pages, x, 0, widest + 15, kTabHeight, opt::PassiveTabColor1);
        tab->Text = g_rooms[i].caption;
        tab->FrameTexture = -4;
        tab->SetCallback(kEventLeftDown, NewCallback(tab, &SwitchRoomCommand, int(i)));
    }
    if (g_currentRoom >= 0) {
        FrameWidget* tab =
            Frame(pages, float(g_currentRoom) * (widest + 16), 0, widest + 15, kTabHeight, opt::ActiveTabColor1);
        tab->Text = g_rooms[size_t(g_currentRoom)].caption;
        tab->TextColour = opt::ActiveTabFontColor1;
        tab->OwnColour = true;
        tab->FrameTexture = -3;
    }
    BuildMenuBar();
    paint::RebuildPenPanel();
    root->ArrangeChildren();
}

void BuildMainInterface() {
    // Options and interface basics first: everything below reads them.
    Options().InitOptions();
    LoadInterfaceIcons();
    CompactWidgetPools();
    InitDialogButtonSets();
    app::CheckWritePermission();
    const float W = ViewWidth(), H = ViewHeight();
    const float S = CompactLayout ? 40 : 72, B = CompactLayout ? 40 : 56;
    if (BaseWidget* main = MainPanelRoot()) main->MarkChildrenDead();

    if (!MainDockSpace()) {
        auto* dock = new DockSpace;
        MainDockSpace() = dock;
        AddTopLevelWidget(dock);
    }
    if (!MainPanelRoot()) {
        MainPanelRoot() = new BaseWidget;
        MainPanelRoot()->Name = "MainPanelRoot";
        AddTopLevelWidget(MainPanelRoot());
    }
    BaseWidget* dock = MainDockSpace();
    dock->X = 0;
    dock->Y = kTopArea;
    dock->Width = W;
    dock->Height = H - kTopArea - 15;
    if (!CentralDockSpace()) {
        auto* view = new DockSpace;
        view->Name = "ViewportDock";
        dock->AddChild(view);
        CentralDockSpace() = view;
    }
    BaseWidget* central = CentralDockSpace();
    central->X = central->Y = 0;
    central->Width = dock->Width;
    central->Height = dock->Height;
    BaseWidget* main = MainPanelRoot();
    main->RemoveCallbacks(kEventKeyDown);
    main->X = W - S;
    main->Y = 0;
    main->Width = S;
    main->Height = 9 * B;
    MainWindowWidget() = main;
    DockRoot() = dock;

    BuildQuickPanel(main, S);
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

    auto* column = new BaseWidget;
    column->X = S - W;
    column->Y = kTopArea;
    column->Width = S;
    column->Height = 1000;
    column->Colour = opt::InterfaceColor1;
    main->AddChild(column);
    ToolOptionsColumn() = column;
    WatchWidgetPointer(&ToolOptionsColumn());

    PenBarWidget() = Frame(main, S - W, 24, W, 24, opt::InterfaceColor1);
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&PenBarWidget()));
    MenuBarWidget() = Frame(main, S - W, 0, W, kMenuBarHeight, opt::InterfaceColor1);
    MenuBarWidget()->Name = "MenuBarWidget";
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&MenuBarWidget()));
    BuildMenuBar();
    paint::RebuildPenPanel();

    TopBarHash() -= 1;
    main->ArrangeChildren();
}

void BuildInterface() { BuildMainInterface(); }

}  // namespace ui
