// The "PALETTE" dock: one cell per swatch of the palette, a "+" cell, and a
// right-click menu to edit the swatches and load or save swatch files.
#include "ui/panels/palette_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "paint/libraries/swatches.h"
#include "ui/file_commands/map_commands.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/room_commands.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// Shows the swatch palette as a grid of colour cells in a dock and rebuilds that grid whenever its
// layout changes. OpenPalettePanel creates the dock once and hangs UpdatePalettePanel on its paint
// event, which compares a hash of swatch count and panel size with the one kept from the last
// build. If they differ, the children are marked dead and cells, append button and menus are made
// anew. The colours are not part of the hash: each cell reads its own from the shared palette when
// painted. The dock pointer and the kept hash are the only state held here.
constexpr float kCell = 12;

// Returned by reference so that OpenPalettePanel can store the dock and also give the pointer's
// address to WatchWidgetPointer.
BaseWidget*& PaletteDock() {
    static BaseWidget* dock = nullptr;
    return dock;
}

int& KeptHash() {
    static int hash = 0x7FFFFFFF;
    return hash;
}

// Works on the current widget, so a caller outside the paint event must set that first. The index
// is checked because the palette can shrink before the cells are rebuilt. The alpha is forced to
// full: 0x00336699 is shown as 0xFF336699.
bool ShowPaletteColor(int index) {
    BaseWidget* w = GetCurrentWidget();
    const DynArray<uint32_t>& palette = paint::SwatchPalette;
    if (auto* cell = dynamic_cast<PanelWidget*>(w); cell && index >= 0 && index < palette.NValues)
        cell->Colour = palette[index] | 0xFF000000u;
    return false;
}


bool OpenPaletteMenu(TextMenu* menu) {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel || !menu) return false;
    // Keeps the menu's origin inside the panel. With the panel at 100, a width of 208 and the
    // pointer at 350, the offset 250 becomes 208 and the menu opens at screen position 308. The
    // screen position is set by hand so that it is right before Open is called.
    menu->X = std::clamp(float(Input().MouseX) - panel->ScreenX, 0.0f, panel->Width);
    menu->Y = std::clamp(float(Input().MouseY) - panel->ScreenY, 0.0f, panel->Height);
    menu->ScreenX = panel->ScreenX + menu->X;
    menu->ScreenY = panel->ScreenY + menu->Y;
    menu->StaysOverOwner = true;
    menu->Open(TextMenu::kOpenByClick);
    return true;
}

}  // namespace

// The swatch commands of the menu act on the cell the right button pressed.
namespace {
// The commands find their swatch from the pointer position, which by now lies over the menu entry.
// The shared input state is therefore moved to the right-press point for the length of the call
// and put back afterwards. The command's own result is dropped.
bool AtMenuPoint(bool (*command)(BaseWidget*), BaseWidget* panel) {
    InputState& in = Input();
    const int x = in.MouseX, y = in.MouseY;
    in.MouseX = in.RightPressX;
    in.MouseY = in.RightPressY;
    command(panel);
    in.MouseX = x;
    in.MouseY = y;
    return false;
}
}  // namespace

bool InsertPaletteColorAtMenuPoint(BaseWidget* panel) { return AtMenuPoint(&InsertPaletteColor, panel); }
bool DeletePaletteColorAtMenuPoint(BaseWidget* panel) {
    // The lambda captures nothing, so it converts to the plain function pointer AtMenuPoint takes
    // while fixing the second argument to false, meaning one swatch rather than all.
    return AtMenuPoint([](BaseWidget* p) { return DeletePaletteColor(p, false); }, panel);
}
bool DeleteAllPaletteColors() { return DeletePaletteColor(nullptr, true); }

void AddPaletteFileMenu(BaseWidget* panel) {
    FrameWidget* header = panel ? panel->AddPropertyButton() : nullptr;
    if (!header) return;
    PenInterface* pi = GetPenInterface();
    auto entry = [&](const char* text, WBaseCallback* command) {
        if (BaseWidget* e = header->AddCaption(text, "", true)) e->SetCallback(kEventLeftDown, command);
    };
    entry("LOAD_PALETTE", NewCallback(pi, &ImportPaletteCommand));
    entry("SAVE_PALETTE", NewCallback(pi, &ExportPaletteCommand));
    header->AddCaption("", "", false);
    // Each entry carries only an index, so PaletteFileName and LoadPaletteFile must count the
    // files in the same order.
    for (int i = 0, files = PaletteFileCount(); i < files; ++i)
        entry((std::string("#") + PaletteFileName(i)).c_str(), NewCallback(pi, &LoadPaletteFile, i));
}

int PaletteLayoutHash(int count, float width, float height) {
    // Example: 10 swatches in a panel of 208 by 126 give 10 + 208 + 126 + 1 = 345. Fractions of a
    // unit are cut off, so they cause no rebuild, and the unsigned sum wraps instead of
    // overflowing.
    return int(uint32_t(count) + uint32_t(int(width)) + uint32_t(int(height)) + 1u);
}

bool UpdatePalettePanel() {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel) return false;
    const DynArray<uint32_t>& palette = paint::SwatchPalette;
    const int hash = PaletteLayoutHash(palette.NValues, panel->Width, panel->Height);
    if (hash == KeptHash() && !panel->Children.empty()) return false;
    KeptHash() = hash;
    panel->MarkChildrenDead();
    PenInterface* pi = GetPenInterface();
    const bool resizing = ResizedFrame() != nullptr;
    const float W = std::floor(panel->Width);
    // At least one column, as the cell positions below divide by this count. A width of 208 gives
    // 17 columns.
    const int columns = std::max(1, int(W) / int(kCell));
    int c = 0;
    float y = 2;
    for (int i = 0; i < palette.NValues; ++i) {
        // Both edges are computed from the column number instead of adding up widths, so
        // neighbouring cells meet exactly and the last one ends at W. With 17 columns in 208 units
        // each cell is about 12.2 wide.
        const float x = float(c) * W / float(columns);
        const float right = float(c + 1) * W / float(columns);
        auto* cell = PlaceWidget(panel, new PanelWidget, x, y, right - x, kCell);
        cell->Name = "PaletteCell";
        cell->SetCallback(kEventPaint, NewCallback(pi, &ShowPaletteColor, i));
        // ShowPaletteColor acts on the current widget, so the cell is made current for this one
        // call; it then has its colour before its first paint.
        SetCurrentWidget(cell);
        ShowPaletteColor(i);
        RestoreCurrentWidget();
        // A rebuild while a frame is resized by its grip picks no colour.
        if (!resizing) cell->SetCallback(kEventLeftDown, NewCallback(pi, &PickPaletteColor, i));
        if (++c >= columns) {
            c = 0;
            y += kCell;
        }
    }
    // Takes the next free place after the last swatch. When the last row is full, c is 0 and y has
    // already moved on, so the button starts a new row.
    auto* plus = PlaceWidget(panel, new DrawTexRect, float(c) * W / float(columns), y, kCell, kCell);
    plus->Name = "PaletteAppend";
    plus->SetIcon(-1, 58, 0, 0);
    plus->Colour = 0xFFFFFFFFu;
    plus->SetHint("INS_PELM_HINT");
    plus->SetCallback(kEventLeftDown, NewCallback(pi, &AppendPaletteColor));

    AddPaletteFileMenu(panel);

    auto* menu = new TextMenu(3, 0, "PaletteMenu");
    menu->FillParent = false;
    menu->ShowHolder = false;
    PlaceWidget(panel, menu, 0, 0, 0, 18);
    menu->Colour = opt::InterfaceColor1;
    auto item = [&](const char* key, const char* hint, WBaseCallback* command) {
        if (TextWidget* t = menu->AddTextItem(key, hint, nullptr, false)) {
            t->Name = key;
            t->SetCallback(kEventLeftDown, command);
        }
    };
    item("DELALL_PELM", "DELALL_PELM_HINT", NewCallback(pi, &DeleteAllPaletteColors));
    item("DEL_PELM", "DEL_PELM_HINT", NewCallback(pi, &DeletePaletteColorAtMenuPoint, panel));
    item("INS_PELM", "INS_PELM_HINT", NewCallback(pi, &InsertPaletteColorAtMenuPoint, panel));
    item("CHANGE_PELM", "CHANGE_PELM_HINT", NewCallback(pi, &EditPaletteEntry, panel));
    // A docked palette is exactly as high as its rows.
    y += kCell;
    if (panel->IsInDockSpace()) {
        panel->Height = y + 4;
        // The height just changed, so the hash is taken again; otherwise the next paint would see
        // a difference and rebuild everything. Example: 20 swatches at width 208 fill two rows, y
        // ends at 26 and the height becomes 30.
        KeptHash() = PaletteLayoutHash(palette.NValues, panel->Width, panel->Height);
    }
    // The menu of the last build opens, not one of an earlier build.
    panel->RemoveCallbacks(kEventRightUp);
    panel->SetCallback(kEventRightUp, NewCallback(pi, &OpenPaletteMenu, menu));
    return false;
}

BaseWidget* PaletteDockPanel() { return PaletteDock(); }

void OpenPalettePanel() {
    // Only one dock exists at a time; a second call leaves the present one untouched.
    if (PaletteDock()) return;
    FrameWidget* dock = CreateDockPanel("PALETTE", "PALETTE", -208, 65, 208, 126, true, 64, 2000, 64, 2000, false,
                                        false, true);
    if (!dock) return;
    PaletteDock() = dock;
    WatchWidgetPointer(&PaletteDock());
    // Drops the hash of an earlier dock, so that the first paint builds the cells.
    KeptHash() = 0x7FFFFFFF;
    dock->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &UpdatePalettePanel));
}

bool ShowPaletteCommand() {
    // Does nothing when the dock is already there, so the header click below reaches a new and an
    // existing dock alike.
    OpenPalettePanel();
    if (PaletteDock()) DockHeaderClicked(PaletteDock());
    return false;
}

}  // namespace ui
