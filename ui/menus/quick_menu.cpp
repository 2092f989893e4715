// The quick menu at the pointer: the colour wheel of the first room and the
// quick-access panel of the others. Their per-frame life, presses and keys
// are the round menu's callbacks (ui/commands/round_menu.h); this file builds
// the widgets and binds them.
#include "ui/menus/quick_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/round_menu.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/ui_basics.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/presets_panel.h"
#include "ui/menus/room_commands.h"
#include "ui/panels/tools_panel.h"
#include "ui/options/app_options.h"
#include "ui/options/hidden_items.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace ui {

namespace {

// Opens one of two pop-ups at the pointer: in room 0 a wheel with the room's tools in a ring,
// elsewhere a panel with a row of slots above the modes of the room's tools. ShowQuickMenuAt picks
// the builder after a pause check; the builder makes the widgets and binds them to the round
// menu's callbacks. OpenRoundMenuState runs before the wheel is built, but only after the panel's
// sections are laid out, because it takes their letters. The last panel and its page stay in
// State() for QuickAccessPanelPage.
constexpr uint32_t kRebuildPauseMs = 200;
// The group of the slot row (never an open one) and the first key of a
// filler cell.
constexpr int kSlotGroup = 1000, kPlainEntry = 10000;
// Height of a row without icons; a row with icons adds the icon size, so the default 48 gives 66.
constexpr float kTextRow = 18;

// What the last build remembers: whether there was one, the panel (watched)
// and its page. The round menu's state keeps the rest.
struct QuickMenuState {
    // Stays true after the first opening. Until then the round menu's time stamp is not consulted,
    // so the first opening is never refused by the pause.
    bool built = false;
    BaseWidget* panel = nullptr;
    int page = 0;
};
QuickMenuState& State() {
    static QuickMenuState s;
    return s;
}

// May be null: AddToRoot then makes a top-level widget, and PlaceAt takes the origin as 0.
BaseWidget* Root() { return InterfaceRoot(); }

void AddToRoot(BaseWidget* w) {
    if (BaseWidget* root = Root())
        root->AddChild(w);
    else
        AddTopLevelWidget(w);
}

// Takes screen coordinates and stores both forms: with the root at screen x 10, an x of 110 gives
// X 100 and ScreenX 110.
void PlaceAt(BaseWidget* w, float x, float y, float width, float height) {
    const BaseWidget* root = Root();
    w->X = w->FloatX = x - (root ? root->ScreenX : 0);
    w->Y = w->FloatY = y - (root ? root->ScreenY : 0);
    w->ScreenX = x, w->ScreenY = y;
    w->Width = width, w->Height = height;
    w->Floating = 1;
    // Under the pointer from the start: a floating widget that is not
    // hovered closes as a pop-up does before the pointer first moves.
    w->State |= kStateVisible | kStateEnabled | kStateHovered;
    w->HoverTime = g_widgetTicks();
}

// ---- the colour wheel

// The wheel's own frame: its context menu keeps it open while it shows.
bool DrawColourWheel(TextMenu* menu) {
    BaseWidget* wheel = GetCurrentWidget();
    if (!wheel) return false;
    const bool menuOpen = menu && menu->DropDown && menu->DropDown->IsVisible();
    InputState& in = Input();
    const int x = in.MouseX, y = in.MouseY;
    // With the context menu open, RoundMenuDraw is shown a pointer at the wheel's centre, so
    // moving onto the menu does not look like leaving the wheel.
    if (menuOpen) {
        in.MouseX = int(wheel->ScreenX + wheel->Width / 2);
        in.MouseY = int(wheel->ScreenY + wheel->Height / 2);
    }
    RoundMenuDraw();
    // The input state is shared, so the real pointer position has to be back before other widgets
    // read it.
    in.MouseX = x, in.MouseY = y;
    return false;
}

bool OpenWheelMenu(TextMenu* menu) {
    BaseWidget* wheel = GetCurrentWidget();
    if (!wheel || !menu) return false;
    OpenRowMenuAtPointer(menu, wheel);
    return true;
}

bool StoreWheelPalette() {
    StoreQuickColors();
    return true;
}

bool RestoreWheelPalette() {
    RestoreQuickColors();
    return true;
}

BaseWidget* BuildColourWheel(int px, int py) {
    std::vector<int> tools;
    const int room = CurrentRoom();
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* t = paint::ToolAt(i); t && t->roomIndex == room && t->ShowInRoundMenu())
            tools.push_back(i);
    // May be 0: the size functions then count ten tools, and the icon loop, which divides by n,
    // does not run.
    const int n = int(tools.size());
    const float r = float(WheelIconRadius(n)), s = float(WheelHalfSize(n));
    auto* wheel = new DrawTexRect("Textures/circle.dds", 0, 1, 1);
    wheel->Name = "ColourWheel";
    wheel->SetHint("ROUND_MENU_HINT");
    AddToRoot(wheel);
    // The wheel is centred on the pointer: ten tools give a half size of 74, so a square of 148
    // starting 74 left of and above it.
    PlaceAt(wheel, float(px) - s, float(py) - s, 2 * s, 2 * s);

    auto* menu = new TextMenu(3, 0, "WheelMenu");
    menu->FillParent = false;
    menu->ShowHolder = false;
    PlaceWidget(wheel, menu, 0, 0, 0, 18);
    menu->Colour = opt::InterfaceColor1;
    PenInterface* pi = GetPenInterface();
    if (TextWidget* t = menu->AddTextItem("StorePal", "", nullptr, false))
        t->SetCallback(kEventLeftDown, NewCallback(pi, &StoreWheelPalette));
    if (TextWidget* t = menu->AddTextItem("RestorePal", "", nullptr, false))
        t->SetCallback(kEventLeftDown, NewCallback(pi, &RestoreWheelPalette));

    // The menu is bound to the paint callback as well, because DrawColourWheel has to know whether
    // it is open.
    wheel->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(wheel), &DrawColourWheel, menu));
    wheel->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(wheel), &RoundMenuPickAtPointer));
    wheel->SetCallback(kEventRightDown, NewCallback(static_cast<BaseWidget*>(wheel), &RoundMenuStoreAtPointer));
    wheel->SetCallback(kEventRightUp, NewCallback(static_cast<BaseWidget*>(wheel), &OpenWheelMenu, menu));
    wheel->SetCallback(kEventPopupRequested, NewCallback(static_cast<BaseWidget*>(wheel), &RoundMenuOverSwatch));
    wheel->SetCallback(kEventLeftDouble, NewCallback(static_cast<BaseWidget*>(wheel), &SwallowEvent));

    for (int k = 0; k < n; ++k) {
        paint::BasicTool* tool = paint::ToolAt(tools[size_t(k)]);
        const paint::ToolIcon icon = tool->GetIcon();
        // The ring starts at the right and runs clockwise, as y grows downwards: four tools sit
        // right, below, left and above. Taking off 16 centres the 32-pixel icon on its point; with
        // ten tools the first one spans x 115 to 147 of the 148.
        const float a = 2 * 3.1415927f * float(k) / float(n);
        auto* image = new DrawTexRect(icon.sheet ? icon.sheet : "", icon.index, icon.columns, icon.rows);
        PlaceWidget(wheel, image, s + std::cos(a) * r - 16, s + std::sin(a) * r - 16, 32, 32);
        image->Name = "WheelTool";
        image->SetHint(tool->GetHintKey());
        image->SetHoverColours(0xFFFFFFFFu, 0xDFFFFFFFu);
        image->SetCallback(kEventLeftDown,
                           NewCallback(static_cast<BaseWidget*>(image), &ActivateRoundMenuTool, tools[size_t(k)]));
    }
    wheel->ArrangeChildren();
    return wheel;
}

// ---- the quick-access panel

struct PanelLayout {
    int columns = 1;
    float cell = 80;  // R
    float icon = 48;  // G
};

PanelLayout MeasurePanel(paint::BasicTool* tool) {
    PanelLayout L;
    // At least one column, even without an active tool, so the width and the row filling always
    // have a column to work with.
    L.columns = std::max(1, tool ? tool->QuickSlotCount() : 1);
    // The tools strip's cell width, as the strip would be laid out unfolded.
    const bool narrow = opt::NarrowLeftPanel;
    opt::NarrowLeftPanel = false;
    ComputeToolPanelLayout(true);
    const ToolPanelLayout& strip = ToolPanel();
    const int perRow = std::max(1, strip.columns);
    // A strip 170 wide with 2 columns gives cells of 85; narrow strips are held at 32. It is read
    // before the strip is laid out again below.
    if (strip.width > 0) L.cell = float(std::max(32, strip.width / perRow));
    opt::NarrowLeftPanel = narrow;
    ComputeToolPanelLayout(false);
    const float h = GetViewRect().height;
    // Shrinks the icons when 70% of the view height is under 640, where the formula meets the
    // default 48. A height of 850 gives 43, and 400 would give 12 but is held at 20.
    if (0.7f * h < 640) L.icon = std::max(20.0f, std::trunc(0.7f * h / 10 - 16));
    return L;
}

// Every frame: keeps the panel's tick and lets the round menu's life rules
// close it or build it again for the active tool's changed lists.
bool QuickPanelFrame() {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel) return false;
    // Renewed at each paint, so ShowQuickMenuAt refuses to open another menu until 200 ms after
    // the panel's last frame.
    RoundMenu().timeStamp = g_widgetTicks();
    RoundMenuKeepAlive();
    // Tested after the keep-alive call, which may have closed the panel; the hot keys are then
    // applied to the tree again, as they were when the panel opened.
    if (panel->Dead)
        if (BaseWidget* root = Root()) ApplyHotKeysToWidgets(root);
    return false;
}

FrameWidget* Cell(BaseWidget* panel, float x, float y, float width, float height) {
    auto* cell = PlaceWidget(panel, new FrameWidget, x, y, width, height);
    cell->Align = 0;
    cell->FontSize = 12;
    return cell;
}

BaseWidget* BuildQuickAccessPanel(int px, int py) {
    paint::BasicTool* active = paint::GetActiveTool();
    const PanelLayout L = MeasurePanel(active);
    const int C = L.columns;
    // Cells start at x 3 and the 6 leaves the same margin on the right: four columns of 80 make
    // 326.
    const float R = L.cell, G = L.icon, W = R * float(C) + 6;
    const int room = CurrentRoom();
    PenInterface* pi = GetPenInterface();

    auto* panel = new FrameWidget;
    panel->Name = "QuickAccessPanel";
    AddToRoot(panel);
    // Position and height are provisional; both are replaced once the rows have been laid out and
    // the height is known.
    PlaceAt(panel, float(px), float(py), W, 100);
    panel->SetCallback(kEventKeyDown, NewCallback(static_cast<BaseWidget*>(panel), &RoundMenuKeyGroup));
    panel->SetCallback(kEventKeyDown, NewCallback(static_cast<BaseWidget*>(panel), &RoundMenuSpaceKey));
    panel->SetCallback(kEventLeftDouble, NewCallback(static_cast<BaseWidget*>(panel), &SwallowEvent));

    auto* title = PlaceWidget(panel, new TextWidget, 3, 3, W, kTextRow);
    title->Text = GetLocalizedText("QuickAccess");
    float y = 21;

    // The slot row of the room's page.
    const int page = QuickSlotPageOfRoom();
    PresetsManager& presets = Presets();
    for (int t = 0; t < C; ++t) {
        const float x = 3 + float(t) * R;
        FrameWidget* slot = Cell(panel, x, y, R, kTextRow + G);
        slot->Name = "QuickSlot";
        // Starts with zero alpha; only a slot that turns out to hold a usable item is made opaque
        // below.
        slot->Colour &= 0x00FFFFFFu;
        // Slot t holds item t + 1, and only the first ten columns look one up; further ones stay
        // empty.
        OneQAItem* item = t < 10 ? presets.FindQAItem(page, t + 1) : nullptr;
        std::string name = item ? item->ItemName.c_str() : "";
        // An item that refers to a preset counts only while a preset of that name exists.
        // Otherwise the name is cleared and the slot is built as an empty one.
        if (item && item->ACode >= kPresetQAAction) {
            bool found = false;
            for (int i = 0; i < presets.Presets.Count() && !found; ++i)
                found = presets.Presets[i] && name == presets.Presets[i]->Name.c_str();
            if (!found) name.clear();
        }
        if (item && !name.empty()) {
            const bool preset = item->ACode >= kPresetQAAction;
            slot->Text = preset ? name : GetLocalizedText(name.c_str());
            slot->SetHint((name + "_HINT").c_str());
            slot->Name = name;
            slot->Colour |= 0xFF000000u;
            if (IconicText* icon = GetIconicText(name.c_str()); icon && icon->IconTexture >= 0)
                slot->SetIcon(icon->IconTexture, int(G), int(G));
            slot->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(slot), &DrawPresetItem, item->ACode,
                                                       kSlotGroup, kSlotGroup));
            slot->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(slot), &GlideWidgetTo, x, y));
            slot->SetCallback(kEventLeftUp,
                              NewCallback(pi, &RunQuickSlot, item->ACode, int(x), int(y)));
        }
        // Bound outside the item check, so an empty slot also accepts a drop and has its digit
        // key.
        slot->SetCallback(kEventDrop, NewCallback(pi, &DropOnQuickSlot, page, t + 1));
        slot->SetCallback(kEventKeyDown, NewCallback(static_cast<BaseWidget*>(slot), &RoundMenuDigitKey, t + 1));
        auto* digit = PlaceWidget(slot, new TextWidget, R - 12, 0, 12, 16);
        // The tenth slot shows 0, since (9 + 1) % 10 is 0.
        digit->Text = std::to_string((t + 1) % 10);
        digit->OwnColour = true;
        digit->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(digit), &RoundMenuKeyGroupText));
    }
    y += kTextRow + G;

    // The modes of the room's tools, by sections.
    std::string letters;
    bool sectioned = false;  // a mode list opens with a section header
    // position counts cells within a section and column within a row; group stays -2 until a
    // header with a letter sets it.
    int sections = 0, position = 0, column = 0, group = -2;
    float rowHeight = kTextRow;
    std::vector<FrameWidget*> row;
    auto endRow = [&]() {
        if (row.empty()) return;
        y += rowHeight;
        row.clear();
        column = 0;
        rowHeight = kTextRow;
    };
    // Fillers take the row's height and the section's group, with code -1 and a key from 10000 up,
    // which keeps them apart from real entries.
    auto filler = [&]() {
        FrameWidget* f = Cell(panel, 3 + float(column) * R, y, R, rowHeight);
        f->Name = "QuickFiller";
        f->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(f), &DrawPresetItem, -1, group,
                                                position + kPlainEntry));
        row.push_back(f);
        ++column;
        ++position;
    };
    // Completes a started row: six entries in four columns leave two in the second row, which gets
    // two fillers. A full row was already ended, so nothing is added then.
    auto fillRow = [&]() {
        if (row.empty()) return;
        while (column < C) filler();
        endRow();
    };
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* tool = paint::ToolAt(i);
        if (!tool || tool->roomIndex != room) continue;
        // Rows are not closed between lists or tools, so modes without headers run on in the same
        // row; only a header or the end of the loop fills it up.
        for (int list = 0; list < 2; ++list) {
            Enumerator* e = ToolModeList(tool, list);
            if (!e) continue;
            int m = 0;
            for (int k = 0; k < e->GetCount(); ++k) {
                const char* key = e->GetName(k);
                const std::string K = key ? key : "";
                const bool header = !K.empty() && K[0] == '*';
                if (K.size() < 2 || IsItemHidden(K.c_str())) {
                    // Hidden modes still use up a number, so the codes of the modes after them do
                    // not shift: with A, hidden B and C, C keeps 2. Headers take none.
                    if (!header) ++m;
                    continue;
                }
                if (header) {
                    if (k == 0) sectioned = true;
                    // Must come before group and position change, because the fillers still belong
                    // to the section above, and before the header is placed, because it moves y to
                    // a free row.
                    fillRow();
                    const std::string text = K.substr(1);
                    const char letter = QuickSectionLetter(GetLocalizedText(text.c_str()), sections);
                    auto* head = PlaceWidget(panel, new TextWidget, 3, y, W, kTextRow);
                    head->Name = "QuickSection";
                    head->Text = (letter ? std::string("[") + letter + "] " : std::string()) +
                                 GetLocalizedText(text.c_str());
                    if (letter) letters += letter;
                    // The group is the letter's place in the key list;
                    // sections without a letter take no key.
                    group = letter ? int(letters.size()) : -2;
                    y += kTextRow;
                    ++sections;
                    position = 0;
                    continue;
                }
                // The list index sits above the mode number: mode 2 of the second list is 1024 + 2
                // = 1026, which stays distinct while a list has at most 1024 modes.
                const int code = list * 1024 + m;
                ++m;
                const char* shown = GetLocalizedText(K.c_str());
                FrameWidget* cell = Cell(panel, 3 + float(column) * R, y, R, rowHeight);
                cell->Text = shown;
                cell->SetHint((K + "_HINT").c_str());
                cell->Name = ModeEntryName(room, shown);
                if (IconicText* icon = GetIconicText(K.c_str()); icon && icon->IconTexture >= 0) {
                    cell->SetIcon(icon->IconTexture, int(G), int(G));
                    rowHeight = kTextRow + G;
                    // The first icon in a row makes the whole row taller, so cells already placed
                    // are stretched too; later ones are created with the new height. y moves only
                    // in endRow, so it picks up the final value.
                    for (FrameWidget* earlier : row) earlier->Height = rowHeight;
                    cell->Height = rowHeight;
                }
                const int keyIndex = position < 36 ? position : -1;
                // The resting place is copied now and bound by value, so the glide target and the
                // click's coordinates stay fixed if the cell moves.
                const float cx = cell->X, cy = cell->Y;
                // Cells of the second list pass -1 to the drawing, as fillers do, while their
                // click and key callbacks still get the real code.
                cell->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(cell), &DrawPresetItem,
                                                           list == 0 ? code : -1, group, position));
                cell->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(cell), &GlideWidgetTo, cx, cy));
                cell->SetCallback(kEventLeftUp, NewCallback(pi, &RunQuickSlot, code, int(cx), int(cy)));
                cell->SetCallback(kEventKeyDown, NewCallback(static_cast<BaseWidget*>(cell), &RoundMenuItemKey, code,
                                                             group, keyIndex));
                row.push_back(cell);
                ++position;
                if (++column >= C) endRow();
            }
        }
    }
    // Ends a last, partly filled row; without it y, and so the panel's height, would not include
    // that row.
    fillRow();

    // The key letters belong to the round menu's state, which the keys read.
    OpenRoundMenuState(letters.c_str(), float(px), float(py));
    const float Y = y;
    PlaceAt(panel, float(px) - W / 2 - 3, float(py) - Y / 2 - 2, W, Y + 3);
    // A panel of sections can be pinned open by its corner button and moved
    // by its title.
    if (sectioned) {
        panel->AddHeaderButtons(2, 2, false, true);
        // Leaves 40 on the right for the header buttons; a single column of 32 makes W 38, where
        // the handle is held at 16 instead of going negative.
        auto* handle = PlaceWidget(panel, new FrameWidget, 3, 3, std::max(W - 40, 16.0f), kTextRow);
        handle->Name = "QuickPanelHandle";
        handle->Colour = 0;
        handle->MakeMovable(panel, false);
        // Placed again with the same numbers, so the centred position and size hold whatever the
        // calls above changed.
        PlaceAt(panel, float(px) - W / 2 - 3, float(py) - Y / 2 - 2, W, Y + 3);
    }
    // Over the docks, and its keys before the hot keys.
    panel->Flags |= kFlagPopupLayer;
    panel->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(panel), &QuickPanelFrame));
    if (BaseWidget* root = Root()) ApplyHotKeysToWidgets(root);
    QuickMenuState& s = State();
    s.panel = panel;
    // The watch is given the field's address, so the field must outlive the panel; it belongs to a
    // function static and does.
    WatchWidgetPointer(&s.panel);
    s.page = page;
    panel->ArrangeChildren();
    return panel;
}

}  // namespace

// Gives each tool 36 units of the ring, enough for a 32-pixel icon and a gap: ten tools make a
// circumference of 360 and a radius of 57.
int WheelIconRadius(int tools) { return int(float(tools > 0 ? tools : 10) * 18 / 3.1415f); }
// The extra 31% leaves room for the icons outside the ring's centre line: 57 becomes 74.
int WheelHalfSize(int tools) { return int(float(WheelIconRadius(tools)) * 1.31f); }

// Returns 0, meaning no key, for an empty text or a section number from kQuickSections on. The
// cast matters because toupper is undefined for negative char values.
char QuickSectionLetter(const char* text, int section) {
    if (section < 0 || section >= kQuickSections || !text || !text[0]) return 0;
    return char(std::toupper(static_cast<unsigned char>(text[0])));
}

bool ActivateRoundMenuTool(int index) {
    if (paint::BasicTool* tool = paint::ToolAt(index); tool && tool->name.c_str()[0])
        paint::ActivateToolByName(tool->name.c_str());
    // Set even when the index gave no named tool, so a click on an icon closes the menu in either
    // case.
    RoundMenu().closeRequest = true;
    ClearViewPress();
    return true;
}

BaseWidget* ShowQuickMenu() {
    int px = Input().MouseX, py = Input().MouseY;
    ReadPointerPosition(&px, &py);
    return ShowQuickMenuAt(px, py);
}

BaseWidget* ShowQuickMenuAt(int px, int py) {
    QuickMenuState& s = State();
    const uint32_t now = g_widgetTicks();
    // With the last stamp at 1000, a call at 1199 returns null and one at 1200 builds the menu.
    if (s.built && now - RoundMenu().timeStamp < kRebuildPauseMs) return nullptr;
    s.built = true;
    LoadPaletteTable64();
    BaseWidget* popup = nullptr;
    if (CurrentRoom() == 0) {
        OpenRoundMenuState("", float(px), float(py));
        popup = BuildColourWheel(px, py);
    } else {
        popup = BuildQuickAccessPanel(px, py);
    }
    RoundMenu().timeStamp = now;
    return popup;
}

void ShowQuickMenuCommand() { ShowQuickMenu(); }

// A panel marked dead counts as absent, and a null pageByte just asks whether one is open. In room
// 1 the stored page 4 gives 0 and page 5 gives 1.
bool QuickAccessPanelPage(int* pageByte) {
    const QuickMenuState& s = State();
    if (!s.panel || s.panel->Dead) return false;
    // The page beyond the room's pair: 1 for the surface page of the voxel
    // room, else 0.
    if (pageByte) *pageByte = s.page - 2 - 2 * CurrentRoom();
    return true;
}

}  // namespace ui
