// The tools panel at the left of the work area.
#include "ui/panels/tools_panel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "app/startup/app_flags.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/color_picker_dialog.h"
#include "ui/kit/docking.h"
#include "ui/options/folder_states.h"
#include "ui/kit/folders.h"
#include "ui/options/hidden_items.h"
#include "ui/menus/interface.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/tool_copies.h"
#include "ui/panels/pen_operation.h"
#include "ui/panels/presets_panel.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/ui_basics.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/commands/widget_state.h"

namespace ui {

namespace {

// Row heights in pixels. Rows shrink towards the lower bound to fit the dock; a list that does not
// fit even then is left to the scroller that BuildToolsPanel adds.
constexpr int kRowMin = 14, kRowMax = 18;
// Left of the panel, where CommandEntry puts its zero-sized widgets: still in the tree under their
// names, but out of sight.
constexpr float kHiddenX = -1000;

// A position in RoomTools(), not a registry index. It is set by a click on an icon, and
// g_toolChosen marks that click as still waiting for ActivateSelectedRoomTool.
int g_selectedTool = 0;
bool g_toolChosen = false;
// What the last build was made from, compared by ToolsPanelOutdated. A count of -1 stands for no
// mode list, which keeps it apart from an empty list with count 0.
int g_builtCounter = -1;
Enumerator* g_builtList = nullptr;
int g_builtCount = -1;

uint32_t WithAlphaOf(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFFu) | (alpha << 24); }

// Null, empty and one-character names are separators. The loops below test this before the heading
// test, so a lone "*" is a separator and a heading has at least one character after its star.
bool IsSeparatorName(const char* name) { return !name || std::strlen(name) < 2; }
bool IsHeaderName(const char* name) { return name && name[0] == '*'; }

// The tools of the current room that the panel lists, in registry order.
std::vector<paint::BasicTool*> RoomTools() {
    // Icon indices and g_selectedTool count in this order, so both must be read against a list
    // made for the same room.
    std::vector<paint::BasicTool*> tools;
    const int room = CurrentRoom();
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* t = paint::ToolAt(i); ShownInPanel(t, room)) tools.push_back(t);
    return tools;
}

// The two name lists of a tool: its modes, then its commands (left out when
// the tool answers the mode list again).
Enumerator* ToolList(paint::BasicTool* tool, int list) {
    // Null is a possible answer for either list, and callers test for it. Comparing the two
    // pointers keeps a tool that returns one enumerator twice from having its entries listed
    // twice.
    Enumerator* modes = tool->GetModeList();
    if (list == 0) return modes;
    Enumerator* commands = tool->GetCommandList();
    return commands == modes ? nullptr : commands;
}

// The position of entry k among the list's modes (headings left out), the
// count SetMode and GetModeIndex use.
int ModePosition(Enumerator* list, int k) {
    // Only headings are skipped, while a separator takes up a position. With "*Draw", "Pen",
    // "Line" the entry k = 2 has position 1.
    int position = 0;
    for (int i = 0; i < k && i < list->GetCount(); ++i)
        if (!IsHeaderName(list->GetName(i))) ++position;
    return position;
}

// ---- per-frame looks

bool FadeUnlessHovered() {
    if (BaseWidget* w = GetCurrentWidget()) w->Colour = WithAlphaOf(w->Colour, w->IsHovered() ? 0xFF : 0xA0);
    return false;
}

// An opaque ARGB value of a pen colour (blue, green, red).
uint32_t PenArgb(const float* c) {
    // The clamp comes before the conversion because a negative or too large float does not fit the
    // byte. Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | (byte(c[2]) << 16) | (byte(c[1]) << 8) | byte(c[0]);
}

// Runs at each paint of a swatch, so a colour changed elsewhere, by SwapColors for instance, shows
// without a rebuild. 0 is the first colour, any other value the second.
bool ShowPaintColour(int which) {
    auto* w = GetCurrentWidget();
    if (!w) return false;
    const uint32_t colour = PenArgb(which == 0 ? opt::GeneralPen.Color : opt::GeneralPen.Color2);
    // A panel widget multiplies its corners by its colour: the corners carry
    // the paint colour over a white multiplier, or the swatch would show the
    // colour times itself (16,161,16 for 64,204,64).
    if (auto* p = dynamic_cast<PanelWidget*>(w)) {
        std::fill(std::begin(p->Corners), std::end(p->Corners), colour);
        w->Colour = 0xFFFFFFFFu;
    } else {
        w->Colour = colour;
    }
    return false;
}

bool ShowColourOffOverlay() {
    if (BaseWidget* w = GetCurrentWidget()) {
        if (paint::UseCurrentColor)
            w->State &= uint8_t(~kStateVisible);
        else
            w->State |= kStateVisible;
    }
    return false;
}

bool EditPaintColour(int which) {
    float* c = which == 0 ? opt::GeneralPen.Color : opt::GeneralPen.Color2;
    uint32_t argb = PenArgb(c);
    // When the dialog answers false the pen keeps its exact floats. An accepted colour comes back
    // in steps of 1/255, so an unchanged 0.5 returns as 128/255, about 0.502. The alpha byte is
    // dropped.
    if (!PickColorDialog(&argb)) return true;
    c[0] = float(argb & 0xFF) / 255.0f;
    c[1] = float((argb >> 8) & 0xFF) / 255.0f;
    c[2] = float((argb >> 16) & 0xFF) / 255.0f;
    return true;
}

// The room's tool that the grid shows as current: the active tool where it
// is one of the room's, else the one the selected index names (outside the
// first room the first tool).
int CurrentToolPosition() {
    // The list is made afresh on each call, so the answer follows a change of tool or room. In an
    // empty first room the result is still g_selectedTool, so it must not index a list unchecked.
    const std::vector<paint::BasicTool*> tools = RoomTools();
    for (size_t j = 0; j < tools.size(); ++j)
        if (tools[j] == paint::GetActiveTool()) return int(j);
    return CurrentRoom() == 0 ? g_selectedTool : 0;
}

// The frame behind a tool's icon shows while the pointer is over it or while
// its tool is the current one. The frame itself stays in the tree and only
// goes clear: a hidden widget is neither drawn nor hit, so its paint step
// would never run again to show it.
bool ShowToolHighlight(int index) {
    if (BaseWidget* w = GetCurrentWidget()) {
        const bool shown = w->IsHovered() || index == CurrentToolPosition();
        w->Colour = WithAlphaOf(w->Colour, shown ? 0x80 : 0);
    }
    return false;
}

// The folded strip keeps to the part of the panel that shows.
bool KeepArrowCentred() {
    BaseWidget* strip = GetCurrentWidget();
    BaseWidget* panel = strip ? strip->GetParentWidget() : nullptr;
    if (!panel || strip->Children.empty()) return false;
    // Centres the arrow on the overlap of panel and view. A panel at screen y 100 with height 900,
    // in a view from 0 to 800, shows 100 to 800; the middle 450 less 100 and 11 puts the arrow at
    // 339.
    const WidgetRect view = GetViewRect();
    const float top = std::max(panel->ScreenY, view.y);
    const float bottom = std::min(panel->ScreenY + panel->Height, view.y + view.height);
    BaseWidget* arrow = strip->Children.front();
    // With no overlap the arrow keeps its last place.
    if (bottom > top) arrow->Y = (top + bottom) / 2 - panel->ScreenY - 11;
    return false;
}

bool ToggleModeHidden(const char* name) {
    if (!name) return true;
    if (IsItemHidden(name))
        UnhideItem(name);
    else
        HideItem(name);
    // Raising the count makes ToolsPanelOutdated answer true, which is how the changed list gets
    // built again.
    ++PanelLayoutChangeCount;
    return true;
}

// ---- pieces of the panel

DrawTexRect* Picture(BaseWidget* parent, const char* file, int cell, int cells, float x, float y, float w, float h,
                     uint32_t colour) {
    // The cells lie in a single row of the image, counted from 0; FoldedStrip takes cell 1 of 2
    // for its arrow. The tint goes into the widget colour and its corners alike.
    auto* p = PlaceWidget(parent, new DrawTexRect(file, cell, cells, 1), x, y, w, h);
    p->Colour = colour;
    std::fill(std::begin(p->CornerColours), std::end(p->CornerColours), colour);
    return p;
}

void FoldArrow(BaseWidget* parent, float x) {
    // Starts with the alpha that FadeUnlessHovered gives an arrow without the pointer on it, so
    // the first paint brings no jump.
    DrawTexRect* arrow = Picture(parent, "textures/icons/larrow.tga", 0, 1, x, 0, 16, 32, WithAlphaOf(opt::FontColor1, 0xA0));
    arrow->SetHint("CLOSE_LP_HINT");
    arrow->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(arrow), &FadeUnlessHovered));
    arrow->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(arrow), &CollapseToolsPanel));
}

// A hidden entry that only carries the command of a mode: hot keys and
// scripts reach it by its name.
void CommandEntry(BaseWidget* parent, int room, const char* text, int code) {
    // Carries the same name and code as the visible entry would, so a lookup by name works whether
    // the mode is listed, in a folded group or in a folded panel.
    auto* e = PlaceWidget(parent, new FrameWidget, kHiddenX, 0, 0, 0);
    e->Name = ModeEntryName(room, text);
    e->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(e), &SelectToolMode, code));
}

// Two overlapping swatches in a square as wide as the panel. With width 80 each side is 65: the
// first spans 3 to 68, the second 12 to 77. y is moved past the square and the dividing line.
void ColourSection(BaseWidget* panel, float width, float& y) {
    const float k = 9;
    FoldArrow(panel, -4);
    // Clear click areas of 11 by 11 pixels in the two corners that the swatches leave free, top
    // right and bottom left. Both carry the same name and command.
    auto swap = [&](float x, float sy) {
        auto* s = PlaceWidget(panel, new FrameWidget, x, sy, k + 2, k + 2);
        s->Colour = 0;
        s->OwnColour = true;
        s->SetHint("SWAP_COLORS");
        s->Name = "$SWAP_COLORS";
        s->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(s), &SwapColors));
        AddWidgetToRow(1, s);
    };
    swap(width - k - 2, y);
    Picture(panel, "textures/switchcolors.tga", 0, 1, k - 13, y + width - k - 3, 16, 16, 0x60FFFFFFu);
    DrawTexRect* mirrored =
        Picture(panel, "textures/switchcolors.tga", 0, 1, width - 3 - k, y - 4, 16, 16, 0x60FFFFFFu);
    // Exchanging the two pairs of texture coordinates turns the picture around, so one image
    // serves both corners.
    std::swap(mirrored->Uv[0], mirrored->Uv[2]);
    std::swap(mirrored->Uv[1], mirrored->Uv[3]);
    const float side = width - k - 6;
    // Placed before the first swatch, which therefore lies over it where they overlap.
    auto* second = PlaceWidget(panel, new PanelWidget, k + 3, y + k + 3, side, side);
    second->SetHint("SEL_SECONDARY_COLOR_HINT");
    second->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(second), &ShowPaintColour, 1));
    second->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(second), &EditPaintColour, 1));
    AddWidgetToRow(1, second);
    auto* first = PlaceWidget(panel, new PanelWidget, 3, y + 3, side, side);
    first->SetHint("SEL_COLOR_HINT");
    first->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(first), &ShowPaintColour, 0));
    first->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(first), &EditPaintColour, 0));
    first->SetCallback(kEventRightUp, NewCallback(static_cast<BaseWidget*>(first), &ToggleUseColour));
    AddWidgetToRow(1, first);
    auto* off = PlaceWidget(first, new DrawTexRect(0, 3, 0, 0), 0, 0, width, width);
    std::fill(std::begin(off->CornerColours), std::end(off->CornerColours), 0x60FFFFFFu);
    off->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(off), &ShowColourOffOverlay));
    swap(0, y + width - k - 2);
    y += width;
    auto* line = PlaceWidget(panel, new FrameWidget, 2, y, width - 4, 2);
    line->Colour = opt::ButtonsColor1;
    line->OwnColour = true;
    y += 5;
}

void ToolGrid(BaseWidget* panel, const std::vector<paint::BasicTool*>& tools, float& y) {
    const ToolPanelLayout& L = ToolPanel();
    const float s = float(L.iconSize);
    // Keeps the remainder and the division by the column count defined when the layout gives zero
    // columns.
    const int columns = std::max(1, L.columns);
    for (size_t j = 0; j < tools.size(); ++j) {
        const float x = float(int(j) % columns) * s + float(L.margin);
        auto* frame = PlaceWidget(panel, new FrameWidget, x, y, s, s);
        frame->Colour = 0x80FFFFFFu;
        frame->OwnColour = true;
        // Before the frame's own drawing, so that a frame shows what it is now.
        frame->PrependCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(frame), &ShowToolHighlight, int(j)));
        const paint::ToolIcon icon = tools[j]->GetIcon();
        auto* image = PlaceWidget(panel, new DrawTexRect(icon.sheet ? icon.sheet : "", icon.index, icon.columns, icon.rows),
                          x, y, s, s);
        const char* hint = tools[j]->GetHintKey();
        // A std::string must not be built from a null pointer, so a tool without a hint key gets
        // the bare name "$".
        image->Name = std::string("$") + (hint ? hint : "");
        image->SetHint(hint);
        image->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(image), &SelectToolIcon, int(j)));
        // y moves on after a full row and once more after the last tool, so it ends below a partly
        // filled row too. With 3 columns and 7 tools it moves at j = 2, 5 and 6.
        if (int(j) % columns == columns - 1 || j + 1 == tools.size()) y += s;
    }
}

// The two cell fields matter only in the grid styles, IconicUI 3 and 4; the other styles give each
// entry the full column width.
struct ListLayout {
    float rowHeight = kRowMax;
    int cellsPerRow = 1;
    float cellWidth = 38;
};

// Counts rows by the folding and hiding states that ModeList reads, to choose one row height
// before anything is placed. A change to what takes a row there needs the same change here.
ListLayout MeasureModeList(const std::vector<paint::BasicTool*>& tools) {
    int separators = 0, rows = 0;
    const bool customizing = CustomizingUi();
    for (paint::BasicTool* tool : tools) {
        for (int list = 0; list < 2; ++list) {
            Enumerator* e = ToolList(tool, list);
            if (!e) continue;
            bool open = true;
            for (int k = 0; k < e->GetCount(); ++k) {
                const char* name = e->GetName(k);
                if (IsSeparatorName(name)) {
                    ++separators;
                    continue;
                }
                if (IsHeaderName(name)) {
                    // A heading takes a row itself, and its state holds for the entries after it
                    // until the next heading. Each list starts open, so entries before a first
                    // heading are counted.
                    open = GetSliderState(name, true).State;
                    ++rows;
                    continue;
                }
                if (open && (customizing || !IsItemHidden(name))) ++rows;
            }
        }
    }
    ListLayout out;
    // ModeList moves down by the same 3 pixels at each separator.
    const int e = 3 * separators;
    const BaseWidget* dock = MainDockSpace();
    const float available = dock ? dock->Height - 62 - float(e) : 10000.0f - float(e);
    // With no rows the division below would give infinity or a not-a-number, whose conversion to
    // int is undefined. The icon styles keep the full height, since their entries add their own
    // extra.
    if (rows == 0 || opt::IconicUI != 0)
        out.rowHeight = kRowMax;
    else
        out.rowHeight = std::clamp(float(int(available / float(rows))), float(kRowMin), float(kRowMax));
    out.cellsPerRow = opt::IconicUI == 3 ? 3 : opt::IconicUI == 4 ? 2 : 1;
    // While customizing, each cell is 16 pixels wider to hold the check.
    out.cellWidth = (opt::IconicUI == 4 ? 44.0f : 38.0f) + (customizing ? 16.0f : 0.0f);
    return out;
}

std::string EntryHint(const char* name, const IconicText* icon) {
    // Copied at once, so the second lookup cannot disturb the text of the first.
    const std::string text = GetLocalizedText(name);
    const std::string hintKey = std::string(name) + "_HINT";
    const char* hint = GetLocalizedText(hintKey.c_str());
    std::string out = text;
    if (icon && icon->TooltipTexture >= 0) out += "\n{imgt " + std::to_string(icon->TooltipTexture) + "}";
    // A result that still contains "_HINT" is taken for the key itself, meaning no hint text
    // exists, and is left out.
    if (hint && !std::strstr(hint, "_HINT")) out += std::string("\n") + hint;
    return out;
}

// Tool copies are addressed by registry index, which differs from the position in RoomTools() as
// soon as an unlisted tool comes earlier.
int RegistryIndex(const paint::BasicTool* tool) {
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::ToolAt(i) == tool) return i;
    return -1;
}

// A mode backed by a voxel extension gets the right-click menu of its tool
// copies, filled as it opens.
void AddToolCopyMenu(BaseWidget* entry, paint::BasicTool* tool, int list, int k) {
    const int index = RegistryIndex(tool);
    if (index < 0 || ModeEntryKind(index, list != 0, k) == 0) return;
    // The menu receives the raw entry number k, headings included, unlike SetMode, which takes a
    // ModePosition.
    if (FrameWidget* menu = entry->AddPropertyPanel(true, 0))
        menu->SetCallback(kEventBeforePopup, NewCallback(GetPenInterface(), &ToolButtonMenu, index, list, k));
}

// Places the entries of both lists of each tool from y downwards and leaves y below the last row.
// Entries that are not shown still get a widget, because hot keys and scripts find commands by
// widget name.
void ModeList(BaseWidget* container, const std::vector<paint::BasicTool*>& tools, int room, float& y) {
    const ToolPanelLayout& L = ToolPanel();
    const float margin = float(L.margin);
    const float c = float(L.width) / float(std::max(1, L.columns)) - 2 * margin;
    const ListLayout M = MeasureModeList(tools);
    const float h = M.rowHeight;
    const bool customizing = CustomizingUi();
    const bool grid = opt::IconicUI == 3 || opt::IconicUI == 4;
    int column = 0;
    float rowExtra = 0;
    // Closes a grid row by the height of its tallest cell. With no cell open it does nothing, so
    // it can be called after a row that has just filled up.
    auto endGridRow = [&]() {
        if (column == 0) return;
        y += h + rowExtra;
        column = 0;
        rowExtra = 0;
    };
    for (paint::BasicTool* tool : tools) {
        for (int list = 0; list < 2; ++list) {
            Enumerator* e = ToolList(tool, list);
            if (!e) continue;
            bool open = true;
            for (int k = 0; k < e->GetCount(); ++k) {
                const char* name = e->GetName(k);
                // Packs list and entry into one number for SelectToolMode: the third command is
                // 1026. Each list must therefore stay below 1024 entries.
                const int code = list * 1024 + k;
                if (IsSeparatorName(name)) {
                    y += 3;
                    continue;
                }
                if (IsHeaderName(name)) {
                    if (IsItemHidden(name) && !customizing) continue;
                    // A heading spans the full width, so a partly filled grid row has to end
                    // first.
                    endGridRow();
                    auto* head = PlaceWidget(container, new PanelWidget, margin - 1, y, c + 1, h);
                    head->Name = name;
                    std::fill(std::begin(head->Corners), std::end(head->Corners), uint32_t(opt::ToolsHeadersColor1));
                    head->Colour = opt::ToolsHeadersColor1;
                    open = GetSliderState(name, true).State;
                    DrawTexRect* arrow =
                        Picture(head, open ? "textures/DownArrow.dds" : "textures/RightArrow.dds", 0, 1, -3,
                                h / 2 - 8, 16, 16, opt::HeadersFontColor1);
                    // ToggleToolsGroup reads the group from the name of the clicked widget, so the
                    // arrow needs the heading's name as well as the bar.
                    arrow->Name = name;
                    head->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(head), &ToggleToolsGroup));
                    arrow->SetCallback(kEventLeftDown,
                                       NewCallback(static_cast<BaseWidget*>(arrow), &ToggleToolsGroup));
                    auto* label = PlaceWidget(container, new TextWidget, margin + 4, y, c, h);
                    // Steps over the star to look up the heading's own text.
                    label->Text = GetLocalizedText(name + 1);
                    label->Align = 1;
                    label->TextColour = opt::HeadersFontColor1;
                    label->OwnColour = true;
                    y += h;
                    continue;
                }
                const char* text = GetLocalizedText(name);
                if (!open) {
                    CommandEntry(container, room, text, code);
                    continue;
                }
                const bool hidden = IsItemHidden(name);
                IconicText* icon = GetIconicText(name);
                const bool withIcon = opt::IconicUI != 0 && icon && icon->IconTexture >= 0;
                float entryHeight = h;
                if (withIcon) {
                    entryHeight = float(IconSizeInToolset + 2);
                    if (opt::IconicUI == 4) entryHeight = 40;
                    if (opt::IconicUI == 2) entryHeight = 26;
                }
                if (grid) entryHeight += 4;
                // What the entry needs beyond a plain row. In style 4 with an icon, 40 + 4 less a
                // row of 18 gives 26, so the cell is 44 high; a grid cell without an icon gets 22.
                const float extra = std::max(0.0f, entryHeight - h);
                const float x = grid ? margin + float(column) * M.cellWidth : margin;
                // A hidden mode is moved 1000 pixels to the left instead of being left out, so its
                // command stays reachable by name.
                auto* entry = PlaceWidget(container, new FrameWidget, hidden && !customizing ? x - 1000 : x, y,
                                  grid ? M.cellWidth : c, h + extra);
                entry->Name = ModeEntryName(room, text);
                if (!hidden) entry->Text = grid ? " " : text;
                entry->Align = 0;
                entry->FontSize = 12;
                if (withIcon) {
                    entry->SetIcon(icon->IconTexture, IconSizeInToolset, IconSizeInToolset);
                    // EntryHint has already looked the texts up, so the result is stored directly;
                    // SetHint in the other branch is handed a key.
                    entry->Hint = EntryHint(name, icon);
                } else {
                    entry->SetHint((std::string(name) + "_HINT").c_str());
                }
                if (customizing) {
                    // The check shows whether the mode is listed.
                    entry->OwnCheckState = !hidden;
                    entry->CheckTarget = &entry->OwnCheckState;
                    entry->Text = text;
                    // While customizing, a click shows or hides the mode instead of choosing it.
                    entry->SetCallback(kEventLeftDown,
                                       NewCallback(static_cast<BaseWidget*>(entry), &ToggleModeHidden, name));
                } else {
                    entry->SetCallback(kEventLeftDown,
                                       NewCallback(static_cast<BaseWidget*>(entry), &SelectToolMode, code));
                    AddToolCopyMenu(entry, tool, list, k);
                    // Only the active tool's modes have a current one to mark. DrawPresetItem gets
                    // the position without headings, matching what GetModeIndex counts.
                    if (list == 0 && tool == paint::GetActiveTool())
                        entry->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(entry),
                                                                    &DrawPresetItem, ModePosition(e, k), 0, 0));
                }
                if (hidden && !customizing) continue;  // aside, taking no row
                if (grid) {
                    rowExtra = std::max(rowExtra, extra);
                    if (++column >= M.cellsPerRow) endGridRow();
                } else {
                    y += h + extra;
                }
            }
        }
    }
    endGridRow();
    // A clear block that keeps some room below the last row.
    PlaceWidget(container, new FrameWidget, margin, y, 10, 10)->Colour = 0;
}

// The strip covers the whole panel, so a click anywhere on it unfolds. The modes and commands of
// all listed tools are still added as unseen entries, which keeps their hot keys working while
// folded.
void FoldedStrip(BaseWidget* panel, const std::vector<paint::BasicTool*>& tools, int room) {
    auto* strip = PlaceWidget(panel, new FrameWidget, 0, 0, panel->Width, panel->Height);
    strip->Text = " ";
    strip->FrameTexture = -4;
    strip->Colour = opt::ButtonsColor1;
    strip->Name = "ToolsStrip";
    // Must stay the strip's first child, since KeepArrowCentred moves the front one. The height
    // given here lasts only until that step runs.
    DrawTexRect* arrow = Picture(strip, "textures/BothSideArrows.tga", 1, 2, -7, panel->Height / 2 - 11, 16, 16,
                                 opt::FontColor1);
    arrow->SetHint("OPEN_LP_HINT");
    arrow->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(arrow), &ExpandToolsPanel));
    strip->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(strip), &ExpandToolsPanel));
    strip->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(strip), &KeepArrowCentred));
    for (paint::BasicTool* tool : tools)
        for (int list = 0; list < 2; ++list) {
            Enumerator* e = ToolList(tool, list);
            if (!e) continue;
            for (int k = 0; k < e->GetCount(); ++k) {
                const char* name = e->GetName(k);
                if (IsSeparatorName(name) || IsHeaderName(name)) continue;
                CommandEntry(panel, room, GetLocalizedText(name), list * 1024 + k);
            }
        }
}

// Must run in every form of the build, or ToolsPanelOutdated would go on asking for a rebuild. The
// list pointer kept here is later only compared, not followed.
void NoteBuild() {
    g_builtCounter = PanelLayoutChangeCount;
    paint::BasicTool* tool = paint::GetActiveTool();
    g_builtList = tool ? tool->GetModeList() : nullptr;
    g_builtCount = g_builtList ? g_builtList->GetCount() : -1;
}

}  // namespace

bool ShowPaintColor(int which) { return ShowPaintColour(which); }
bool EditPaintColor(int which) { return EditPaintColour(which); }

Enumerator* ToolModeList(paint::BasicTool* tool, int list) {
    // Unlike ToolList this accepts a null tool and any list number, answering null for both a
    // missing tool and a number other than 0 or 1.
    return tool && (list == 0 || list == 1) ? ToolList(tool, list) : nullptr;
}

std::string ModeEntryName(int room, const char* text) {
    // Room 2 and "Pen" give "$[Page2]Pen"; the room number keeps equal mode texts of different
    // rooms apart. Null text leaves the bare prefix.
    return "$[Page" + std::to_string(room) + "]" + (text ? text : "");
}

void ActivateSelectedRoomTool() {
    if (!g_toolChosen) return;
    // Cleared before the other exits, so one click is used up by one call even when no tool is
    // switched.
    g_toolChosen = false;
    const std::vector<paint::BasicTool*> tools = RoomTools();
    if (tools.empty()) return;
    // Only the first room follows the clicked index; the others take their first tool. An index
    // left over from a longer list falls back to 0.
    int index = CurrentRoom() == 0 ? g_selectedTool : 0;
    if (index < 0 || size_t(index) >= tools.size()) index = 0;
    paint::BasicTool* want = tools[size_t(index)];
    if (want == paint::GetActiveTool() || !want->name.c_str()[0]) return;
    paint::ActivateToolByName(want->name.c_str());
}

// Compares the active tool's mode list by address and count, which catches another tool as well as
// modes added to the same list. A mere renaming goes unnoticed, so such a change has to raise
// PanelLayoutChangeCount.
bool ToolsPanelOutdated() {
    if (g_builtCounter != PanelLayoutChangeCount) return true;
    paint::BasicTool* tool = paint::GetActiveTool();
    Enumerator* list = tool ? tool->GetModeList() : nullptr;
    return list != g_builtList || (list ? list->GetCount() : -1) != g_builtCount;
}

bool SelectToolMode(int code) {
    paint::BasicTool* tool = paint::GetActiveTool();
    if (!tool || code < 0) return true;
    // Code 1026 gives list 1, entry 2. Codes from 2048 up name no list and are ignored, and the
    // range test below covers an entry built before its list shrank.
    const int list = code / 1024, k = code % 1024;
    Enumerator* e = list == 0 ? tool->GetModeList() : list == 1 ? ToolList(tool, 1) : nullptr;
    if (!e || k >= e->GetCount()) return true;
    const char* name = e->GetName(k);
    if (IsSeparatorName(name) || IsHeaderName(name)) return true;
    if (list == 0)
        tool->SetMode(ModePosition(e, k));
    else
        tool->RunCommand(ModePosition(e, k));
    paint::RebuildPenPanel();
    return true;
}

bool ToggleToolsGroup() {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !IsHeaderName(w->Name.c_str())) return true;
    SliderState& s = GetSliderState(w->Name.c_str(), true);
    // The state is held by reference, so this writes the stored one that MeasureModeList and
    // ModeList read at the next build.
    s.State = !s.State;
    ++PanelLayoutChangeCount;
    return true;
}

bool CycleToolsView() {
    CycleIconicUI();
    return true;
}

bool CollapseToolsPanel() {
    SetNarrowLeftPanel(true);
    ++PanelLayoutChangeCount;
    return true;
}

bool ExpandToolsPanel() {
    SetNarrowLeftPanel(false);
    ++PanelLayoutChangeCount;
    return true;
}

// Only notes the click; the switch itself waits for ActivateSelectedRoomTool.
bool SelectToolIcon(int index) {
    g_selectedTool = index;
    g_toolChosen = true;
    return true;
}

// Builds one of three forms: the folded strip, the colour swatches with an icon grid, or a
// scrolled list of modes. The old children are marked dead first, so calling it again replaces the
// content.
void BuildToolsPanel(BaseWidget* panel) {
    if (!panel) return;
    panel->MarkChildrenDead();
    ClearWidgetRows();
    // Has to run before the layout fields are read below. A result above 1 selects the icon grid.
    const int q = ComputeToolPanelLayout(false);
    const ToolPanelLayout& L = ToolPanel();
    const int room = CurrentRoom();
    const std::vector<paint::BasicTool*> tools = RoomTools();
    const bool folded = L.width <= L.narrowWidth;
    NoteBuild();
    if (folded) {
        FoldedStrip(panel, tools, room);
        return;
    }
    float y = 2;
    BuildPenOperationSelector(panel, float(L.iconSize));
    y += float(L.iconSize);
    BaseWidget* body = panel;
    if (q > 1) {
        ColourSection(panel, float(L.width), y);
    } else {
        // The list gets its own widget so that it scrolls beneath the fixed top controls. Its rows
        // are placed relative to it, hence y starts again at 0.
        body = PlaceWidget(panel, new BaseWidget, 0, 34, panel->Width, std::max(0.0f, panel->Height - 34));
        body->Name = "ToolsList";
        y = 0;
    }
    // A tool of another room gives way to this room's first tool.
    if (paint::BasicTool* active = paint::GetActiveTool(); active && active->roomIndex != room && !tools.empty()) {
        if (tools.front()->name.c_str()[0]) paint::ActivateToolByName(tools.front()->name.c_str());
        // The activation may have changed the mode list noted above; without noting it again the
        // fresh panel would count as outdated at once.
        NoteBuild();
    }
    if (q > 1) {
        ToolGrid(panel, tools, y);
        return;
    }
    FoldArrow(panel, -2);
    if (opt::ShowBetaTools || app::Flags().gameStoreMode) {
        DrawTexRect* view = Picture(panel, "textures/icons/texticon.tga", 0, 1, 14, 0, 32, 32, opt::FontColor1);
        view->SetHint("TEXT_ICONS_SWITCH");
        view->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(view), &CycleToolsView));
    } else {
        // Where the switch is not offered the style goes back to text rows. This must come before
        // ModeList, which sizes its rows by it.
        opt::IconicUI = 0;
    }
    ModeList(body, tools, room, y);
    body->MarginBottom = 20;
    body->State |= kStateClips;
    body->AddVScroller("ToolsPanel" + std::to_string(room), false);
}

}  // namespace ui
