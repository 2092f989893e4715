// The paint channels' usage pop-ups and dock panels.
#include "ui/panels/channel_panels.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ClassEngine/baseclass.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/swatches.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/tool_registry.h"
#include "ui/file_commands/map_commands.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/scene_panels.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/panels/palette_panel.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/panels/tools_panel.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

constexpr float kIcon = 32;
constexpr float kRow = 24;
constexpr float kSliderTop = 40;
constexpr float kPaletteCell = 12;
constexpr int kFirstPanelNumber = 6;  // depth 6, colour 7, specular 8

struct SliderRow {
    const char* key;
    const char* hint;
    float* value;
    float maximum;
};

int Sliders(int ch, SliderRow out[2]) {
    switch (ch) {
        case 0:
            out[0] = {"PEN_DEPTH", "PEN_DEPTH_HINT", &opt::GeneralPen.DeepDegree, 1};
            out[1] = {"SMOOTH_DEG", "SMOOTH_DEG_HINT", &paint::SmoothDegree, 1};
            return 2;
        case 1: out[0] = {"PEN_MASK", "PEN_MASK_HINT", &opt::GeneralPen.ColorOpacity, 2}; return 1;
        case 3:
            out[0] = {"PEN_SPEC", "PEN_SPEC_HINT", &opt::GeneralPen.SpecularDegree, 1};
            out[1] = {"PEN_SPEC_OPC", "PEN_SPEC_OPC_HINT", &paint::SpecularOpacity, 1};
            return 2;
        default: return 0;
    }
}

// The hints of the disable, blank, open and texture buttons by channel.
enum Button { kDisable, kBlank, kOpen, kTexture };
std::string Hint(int ch, Button b) {
    static const char* const hints[3][4] = {
        {"ID_BUMP_DISABLE_HINT", "ID_BUMP_BLANK_HINT", "ID_BUMP_OPEN_HINT", "ID_BUMP_TEX_HINT"},
        {"ID_COLOR_DISABLE_HINT", "ID_COLOR_BLANK_HINT", "ID_COLOR_OPEN_HINT", "ID_COLOR_TEX_HINT"},
        {"ID_SPECULAR_DISABLE_HINT", "ID_SPECULAR_BLANK_HINT", "ID_SPECULAR_OPEN_HINT", "ID_SPECULAR_TEX_HINT"}};
    return hints[ch == 0 ? 0 : ch == 1 ? 1 : 2][b];
}

int& KeptHash(int ch) {
    static int hashes[4] = {-1, -1, -1, -1};
    return hashes[ch & 3];
}

BaseWidget*& Dock(int ch) {
    static BaseWidget* docks[4] = {};
    return docks[ch & 3];
}

bool ShowIfMaterialSelected() {
    if (BaseWidget* w = GetCurrentWidget()) {
        if (paint::CurrentMaterialIndex() > 0)
            w->State |= kStateVisible;
        else
            w->State &= uint8_t(~kStateVisible);
    }
    return false;
}

void AddSliders(BaseWidget* parent, int ch, float x, float width) {
    SliderRow rows[2];
    const int n = Sliders(ch, rows);
    for (int i = 0; i < n; ++i) {
        auto* s = PlaceWidget(parent, new SimpleSlider(opt::InterfaceColor1, rows[i].value, 0, rows[i].maximum), x,
                              kSliderTop + kRow * float(i), width, kRow);
        s->Label = GetLocalizedText(rows[i].key);
        s->Name = std::string("Channel") + rows[i].key;
        s->Scale = 100;
        s->LabelSize = 12;
        s->Compact = false;
        s->SetHint(rows[i].hint);
    }
}

Enumerator* ColourChoices() {
    static const char* const keys[3] = {"USE_1ST_COLOR", "USE_ONEOF_COLORS", "USE_RANDOM_COLOR"};
    Enumerator* list = EnumeratorRegistry::GetOrCreate("USE_COLOR");
    if (list->OwnCount() == 0)
        for (const char* k : keys) {
            const int at = list->AddName(k);
            list->SetHint(at, (std::string(k) + "_HINT").c_str());
        }
    return list;
}

// The channel's option 4 pixels below its last slider.
void AddOption(BaseWidget* parent, int ch, float x, float width) {
    SliderRow rows[2];
    const float y = kSliderTop + kRow * float(Sliders(ch, rows)) + 4;
    if (ch == 0) {
        auto* box = PlaceWidget(parent, new TextWidget, x, y, width, 20);
        box->Text = GetLocalizedText("ADDITIVE_PEN_USAGE");
        box->Name = "$ADDITIVE_PEN_USAGE";
        box->CheckTarget = &paint::AdditivePenUsage;
        box->FontSize = 12;
        box->Align = 0;
        box->SetHint("ADDITIVE_PEN_USAGE_HINT");
    } else if (ch == 1) {
        auto* combo = PlaceWidget(parent, new ComboBox, x, y, width, 16);
        combo->Name = "ChannelColourChoice";
        combo->ItemFontSize = 12;
        combo->SetHint("USE_COLOR_HINT");
        Enumerator* list = ColourChoices();
        combo->SetEnumerator(list);
        combo->Bound = &paint::ColorChoice;
        const int at = list->IndexOfValue(paint::ColorChoice);
        combo->Selected = at < 0 ? 0 : at;
    }
}

DrawTexRect* Icon(BaseWidget* parent, int cell, float x, const std::string& hint) {
    const int sheet = paint::GetIconSheetTexture();
    auto* icon = PlaceWidget(parent, new DrawTexRect, x, 4, kIcon, kIcon);
    icon->SetIcon(sheet, cell, 0, 0);
    if (sheet > 0) icon->SetIconByCellSize(sheet, cell, 32, 32);
    icon->SetHint(hint.c_str());
    icon->SetHoverColours(0xFFFFFFFFu, 0xD0FFFFFFu);
    return icon;
}

// Disable, blank, open, texture, from x.
void AddIcons(BaseWidget* parent, int ch, float x, int shader) {
    PenInterface* pi = GetPenInterface();
    DrawTexRect* off = Icon(parent, 3, x, Hint(ch, kDisable));
    off->Name = "ChannelDisable";
    off->SetCallback(kEventLeftDown, NewCallback(pi, &DisableChannel, ch));
    DrawTexRect* blank = Icon(parent, ch == 0 ? 57 : ch == 1 ? 58 : 59, x + kIcon, Hint(ch, kBlank));
    blank->Name = "ChannelBlank";
    blank->SetCallback(kEventLeftDown, NewCallback(pi, &SetChannelBlank, ch, true));
    DrawTexRect* open = Icon(parent, 1, x + 2 * kIcon, Hint(ch, kOpen));
    open->Name = "ChannelOpen";
    open->SetCallback(kEventLeftDown, NewCallback(pi, &SelectChannelTexture, ch));
    open->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(open), &ShowIfMaterialSelected));
    auto* texture = PlaceWidget(parent, new DrawTexRect, x + 3 * kIcon, 4, kIcon, kIcon);
    texture->Name = "ChannelTexture";
    texture->SetHint(Hint(ch, kTexture).c_str());
    if (shader > 0) texture->Shader = shader;
    texture->SetCallback(kEventPaint, NewCallback(pi, &GetChannelPicture, ch, texture));
    texture->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(texture), &ShowIfMaterialSelected));
    texture->SetCallback(kEventLeftDown, NewCallback(pi, &SetChannelBlank, ch, false));
    for (BaseWidget* w : {static_cast<BaseWidget*>(open), static_cast<BaseWidget*>(texture)}) {
        SetCurrentWidget(w);
        ShowIfMaterialSelected();
        RestoreCurrentWidget();
    }
}

bool ShowPaletteColor(int index) {
    if (auto* cell = dynamic_cast<PanelWidget*>(GetCurrentWidget());
        cell && index >= 0 && index < paint::SwatchPalette.NValues)
        cell->Colour = paint::SwatchPalette[index] | 0xFF000000u;
    return false;
}

bool OpenGridMenu(TextMenu* menu) {
    BaseWidget* grid = GetCurrentWidget();
    if (!grid || !menu) return false;
    OpenRowMenuAtPointer(menu, grid);
    return true;
}


void AddColourSwatches(BaseWidget* P) {
    PenInterface* pi = GetPenInterface();
    auto* second = PlaceWidget(P, new PanelWidget, 12, 12, 24, 24);
    second->SetHint("SEL_SECONDARY_COLOR_HINT");
    second->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(second), &ShowPaintColor, 1));
    second->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(second), &EditPaintColor, 1));
    auto* first = PlaceWidget(P, new PanelWidget, 4, 4, 24, 24);
    first->Name = "ChannelPrimaryColour";
    first->SetHint("SEL_COLOR_HINT");
    first->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(first), &ShowPaintColor, 0));
    first->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(first), &EditPaintColor, 0));
    first->SetCallback(kEventRightUp, NewCallback(static_cast<BaseWidget*>(first), &ToggleUseColour));
    const float corners[2][2] = {{28, 4}, {4, 28}};
    for (const auto& c : corners) {
        auto* swap = PlaceWidget(P, new FrameWidget, c[0], c[1], 8, 8);
        swap->Name = "$SWAP_COLORS";
        swap->SetHint("SWAP_COLORS");
        swap->SetCallback(kEventLeftDown, NewCallback(pi, &SwapColors));
    }
}

void AddPaletteGrid(BaseWidget* P, float width, float top) {
    const float A = P->Height - top - 4;
    const int columns = int(width / kPaletteCell);
    const int rows = A > 0 ? int(A / 8) : 0;
    if (columns <= 0 || rows <= 0) return;
    const float cellHeight = std::max(8.0f, A / float(rows));
    PenInterface* pi = GetPenInterface();
    AddPaletteFileMenu(P);
    auto* grid = PlaceWidget(P, new BaseWidget, 4, top, width, float(rows) * cellHeight);
    grid->Name = "ChannelPalette";
    grid->State |= kStateVisible | kStateEnabled;
    auto* menu = new TextMenu(3, 0, "ChannelPaletteMenu");
    menu->FillParent = false;
    menu->ShowHolder = false;
    menu->Colour = opt::InterfaceColor1;
    auto item = [&](const char* key, WBaseCallback* command) {
        if (TextWidget* t = menu->AddTextItem(key, (std::string(key) + "_HINT").c_str(), nullptr, false)) {
            t->Name = key;
            t->SetCallback(kEventLeftDown, command);
        }
    };
    const int count = paint::SwatchPalette.NValues;
    const int shown = std::min(count, rows * columns);
    const float inner = width - 2;
    for (int i = 0; i < shown; ++i) {
        const int n = i % columns, m = i / columns;
        const float x = inner * float(n) / float(columns);
        const float right = float(n + 1) * inner / float(columns);
        auto* cell = PlaceWidget(grid, new PanelWidget, x, float(m) * cellHeight, right - x, cellHeight);
        cell->Name = "PaletteCell";
        cell->SetCallback(kEventPaint, NewCallback(pi, &ShowPaletteColor, i));
        SetCurrentWidget(cell);
        ShowPaletteColor(i);
        RestoreCurrentWidget();
        cell->SetCallback(kEventLeftDown, NewCallback(pi, &PickPaletteColor, i));
    }
    // The menu comes after the cells: the swatch under a press counts the
    // grid's panel widgets from its first child.
    PlaceWidget(grid, menu, 0, 0, 0, 18);
    item("DELALL_PELM", NewCallback(pi, &DeleteAllPaletteColors));
    item("DEL_PELM", NewCallback(pi, &DeletePaletteColorAtMenuPoint, grid));
    item("INS_PELM", NewCallback(pi, &InsertPaletteColorAtMenuPoint, grid));
    item("CHANGE_PELM", NewCallback(pi, &EditPaletteEntry, grid));
    grid->SetCallback(kEventRightUp, NewCallback(pi, &OpenGridMenu, menu));
}

}  // namespace

const char* ChannelPanelName(int channel) {
    switch (channel) {
        case 0: return "DepthChannel";
        case 1: return "ColorChannel";
        case 3: return "SpecularChannel";
        default: return "";
    }
}

int ChannelPanelHash(float contentWidth, float height, int paletteCount, int room) {
    return int(uint32_t(int(contentWidth)) + uint32_t(int(height)) + uint32_t(paletteCount) + uint32_t(room));
}

bool BuildChannelPopup(int ch, BaseWidget* owner, int shader) {
    if (!owner || (ch != 0 && ch != 1 && ch != 3)) return false;
    int live = 0;
    for (BaseWidget* c : owner->Children) live += c && !c->Dead;
    if (live > 0) return false;
    SliderRow rows[2];
    const int n = Sliders(ch, rows);
    const float height = float(n) * kRow + 44 + (ch == 0 ? 24 : ch == 1 ? 20 : 0);
    auto* F = PlaceWidget(owner, new FrameWidget, 0, owner->Width, std::max(240.0f, 4 * kIcon + 8), height);
    F->Name = "Pattern" + std::to_string(ch);
    F->State &= uint8_t(~kStateVisible);
    F->State2 |= kState2OutsideClip;
    F->Flags |= kFlagPopupLayer;
    F->State |= kStateOpaque;
    F->Colour = opt::InterfaceColor1;
    owner->SetCallback(kEventHoverPaint, NewCallback(owner, &HoverPopUp, static_cast<BaseWidget*>(F), 0.0f,
                                                     owner->Width));
    F->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(F), &BaseWidget::AutoCloseOnLeave, owner));
    F->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(F), &ClosePopUpUnlessModified));
    owner->SetHint(ch == 0 ? "ID_BUMP_HINT" : ch == 1 ? "ID_COLOR_HINT" : "ID_SPECULAR_HINT");
    AddSliders(F, ch, 12, 220);
    AddOption(F, ch, 10, 212);
    AddIcons(F, ch, 4, shader);
    F->ArrangeChildren();
    return false;
}

bool UpdateChannelPanel(int ch, BaseWidget* P, int shader) {
    if (!P || (ch != 0 && ch != 1 && ch != 3)) return false;
    const float width = std::min(P->Width - 4, 300.0f);
    const int hash = ChannelPanelHash(width, P->Height, paint::SwatchPalette.NValues, CurrentRoom());
    bool live = false;
    for (BaseWidget* c : P->Children) live = live || (c && !c->Dead);
    if (hash == KeptHash(ch) && live) return false;
    P->Flags &= uint8_t(~(kFlagAutoWidth | kFlagAutoHeight));
    P->MarkChildrenDead();
    KeptHash(ch) = hash;
    AddSliders(P, ch, 4, width);
    float iconX = 4;
    if (ch == 0) AddOption(P, ch, 4, width);
    if (ch == 1) {
        AddOption(P, ch, 4, width - 4);
        AddColourSwatches(P);
        iconX = 40;
        SliderRow rows[2];
        AddPaletteGrid(P, width, float(Sliders(ch, rows)) * kRow + 62);
    }
    P->Name = ChannelPanelName(ch);
    AddIcons(P, ch, iconX, shader);
    P->ArrangeChildren();
    return false;
}

BaseWidget* OpenChannelPanel(int ch) {
    if (ch != 0 && ch != 1 && ch != 3) return nullptr;
    if (Dock(ch)) return Dock(ch);
    const char* name = ChannelPanelName(ch);
    FrameWidget* panel = CreateDockPanel(name, name, 0, 0, 200, 120, true, 40, 3000, 50, 3000, false, false, true);
    if (!panel) return nullptr;
    Dock(ch) = panel;
    WatchWidgetPointer(&Dock(ch));
    KeptHash(ch) = -1;
    panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &UpdateChannelPanel, ch,
                                                static_cast<BaseWidget*>(panel), 0));
    SetPanelByNumber(kFirstPanelNumber + (ch == 3 ? 2 : ch), panel);
    return panel;
}

}  // namespace ui
