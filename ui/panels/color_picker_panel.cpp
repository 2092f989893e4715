// The colour picker panel: the picker surface of one of five shapes, the
// shape tabs (or the dock header's property menu), the picture row of the
// picture shape with its history, the swatch, the slider-mode button and the
// hue, saturation and value or red, green and blue sliders. Built into
// any container: the "Picker" dock panel and the modal colour dialog.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comms/core/services.h"
#include "ui/commands/color_picker.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/skin_draw.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/navy_acceptors.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

constexpr float kMargin = 4;
constexpr float kTabRow = 18;
constexpr float kLine = 20;
constexpr const char* kShapeKeys[5] = {"TriangularPicker", "BarPicker", "RoundPicker", "QuadPicker", "ImagePicker"};
constexpr const char* kShapeTabs[5] = {"HSL1", "HSL2", "HSL3", "HSL4", "IMG"};

BaseWidget* g_pickerDock = nullptr;

// Everything but the container's own callbacks, which a rebuild (run from
// one of them) leaves in place.
void BuildPickerContent(BaseWidget* C, ColorPickerState* S, bool ownFrame);

template <class W>
W* Put(BaseWidget* parent, W* w, float x, float y, float width, float height) {
    return PlaceWidget(parent, w, x, y, width, height);
}

bool RebuildPickerOnRequest(ColorPickerState* s) {
    BaseWidget* c = GetCurrentWidget();
    if (!s || !c || !s->rebuildRequest) return false;
    s->rebuildRequest = false;
    for (size_t i = size_t(std::max(0, s->keepChildren)); i < c->Children.size(); ++i)
        if (c->Children[i]) c->Children[i]->MarkDead();
    BuildPickerContent(c, s, s->ownFrame);
    return false;
}

bool RebuildPickerOnResize(ColorPickerState* s) {
    BaseWidget* c = GetCurrentWidget();
    if (!s || !c) return false;
    if (!c->Children.empty() && c->Children[0]) c->Children[0]->Width = c->Width;
    for (size_t i = size_t(std::max(0, s->keepChildren)); i < c->Children.size(); ++i)
        if (c->Children[i]) c->Children[i]->MarkDead();
    BuildPickerContent(c, s, s->ownFrame);
    return true;
}

bool HoverTint() {
    if (auto* w = dynamic_cast<TextWidget*>(GetCurrentWidget())) {
        w->OwnColour = true;
        w->TextColour = w->IsHovered() ? opt::FontHighlightColor1 : opt::FontColor1;
    }
    return false;
}

bool PickFromHistory(ColorPickerState* s) {
    auto* combo = dynamic_cast<ComboBox*>(GetCurrentWidget());
    return PickPictureCommand(s, combo ? combo->Selected : 0);
}

bool AddPictureFromFile(ColorPickerState* s) {
    ClearViewPress();
    return PickPictureCommand(s, -1);
}

bool PastePicture(ColorPickerState* s) {
    ClearViewPress();
    return PasteClipboardPicture(s);
}

// The delete icon of a history entry: a 24-pixel square at the entry's right
// end, shown while the entry is under the pointer.
bool PlaceHistoryDeleteIcon(BaseWidget* entry) {
    BaseWidget* icon = GetCurrentWidget();
    if (!icon || !entry) return false;
    icon->X = entry->Width - 24;
    icon->Y = std::max(0.0f, (entry->Height - 24) / 2);
    icon->Width = icon->Height = 24;
    if (entry->IsHovered() || icon->IsHovered())
        icon->State |= kStateVisible;
    else
        icon->State &= uint8_t(~kStateVisible);
    return false;
}

bool PickerWheel() {
    ColorPickerWheel(float(Input().WheelStep) / 12.0f, 0);
    return true;
}

// Runs a paint-time callback once now, with the widget as the current one,
// so that the first frame already shows what it sets.
template <class F, class... A>
void RunNow(BaseWidget* w, F f, A... args) {
    SetCurrentWidget(w);
    f(args...);
    RestoreCurrentWidget();
}

// The column of the widgets that only show in one slider mode (0, 1) or in
// the picture shape (6): kept in the widget itself.
constexpr const char* kColumnTag = "#picker column ";
void ShownInPickerColumn(BaseWidget* w, int column) { w->AuxText = kColumnTag + std::to_string(column); }

// Paint of the panel: each tagged child visible while its column is current.
bool ShowPickerColumns(ColorPickerState* s) {
    BaseWidget* panel = GetCurrentWidget();
    if (!s || !panel) return false;
    const std::string tag = kColumnTag;
    for (BaseWidget* c : panel->Children)
        if (c && !c->Dead && c->AuxText.compare(0, tag.size(), tag) == 0)
            ShowForPickerMode(s, c, std::atoi(c->AuxText.c_str() + tag.size()));
    return false;
}

FrameWidget* Button(BaseWidget* parent, const char* caption, float x, float y, float w, float h) {
    auto* b = Put(parent, new FrameWidget, x, y, w, h);
    b->Text = caption;
    b->FontSize = 12;
    return b;
}

void BuildHistory(BaseWidget* W, ColorPickerState* s, float x, float y) {
    auto* combo = Put(W, new ComboBox, x, y, std::max(16.0f, W->Width - 142), 21);
    combo->SetHint("ImgHistory_HINT");
    combo->SetCallback(kEventValueChanged, NewCallback(static_cast<BaseWidget*>(combo), &PickFromHistory, s));
    ClonesArray<_str>& list = opt::ImgPath();
    for (int i = list.Count() - 1; i >= 0; --i) {
        const comms::FileHandle f = list[i] ? comms::FileOpenRead(list[i]->c_str()) : comms::kInvalidFileHandle;
        if (f == comms::kInvalidFileHandle) {
            list.DeleteAt(i);
            continue;
        }
        comms::FileClose(f);
    }
    if (list.Count() == 0) list.Add(new _str("PickData\\sky.jpg"));
    LoadFirstPickerPicture(s);
    for (int i = 0; i < list.Count(); ++i) {
        const std::string path = list[i] ? list[i]->c_str() : "";
        const PreviewTexture preview = GetImagePreviewTexture(path.c_str(), 512, 128);
        char hint[96];
        std::snprintf(hint, sizeof hint, "#{tex %d %d %d}", preview.width, preview.height, preview.texture);
        TextWidget* item = combo->AddListItem(("#" + path).c_str(), hint);
        if (!item) continue;
        if (preview.width > 0 && preview.height > 0) {
            item->SetIcon(preview.texture, preview.width * 32 / preview.height, 32);
            item->Height = 33;
        }
        item->Name.clear();
        auto* remove = new DrawTexRect(-1, 3, 0, 0);
        remove->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(remove), &PlaceHistoryDeleteIcon,
                                                     static_cast<BaseWidget*>(item)));
        remove->SetCallback(kEventLeftDown,
                            NewCallback(static_cast<BaseWidget*>(remove), &PickerRemoveImage, i, s));
        item->AddChild(remove);
    }
    combo->AddListItem(GetLocalizedText("ClearImagesList"), "");
}

}  // namespace

bool BuildColorPickerPanel(BaseWidget* C, ColorPickerState* S, bool ownFrame) {
    if (!C || !S) return false;
    // 2.-4. The container's own callbacks.
    const bool docked = FindDockableHeader(C->GetParentWidget()) != nullptr;
    while (!C->Callbacks.empty()) C->RemoveCallbacks(C->Callbacks.front()->Event);
    C->SetCallback(kEventPaint, NewCallback(C, &RebuildPickerOnRequest, S));
    if (ownFrame) {
        C->SetCallback(kEventResized, NewCallback(C, &RebuildPickerOnResize, S));
        if (!docked) C->SetCallback(kEventPaint, NewCallback(C, &BaseWidget::AutoCloseOnLeave, static_cast<BaseWidget*>(nullptr)));
    }
    BuildPickerContent(C, S, ownFrame);
    return true;
}

namespace {

void BuildPickerContent(BaseWidget* C, ColorPickerState* S, bool ownFrame) {
    // 1. The leading children that were there before the picker stay.
    int kept = 0;
    while (kept < int(C->Children.size()) && C->Children[size_t(kept)] && !C->Children[size_t(kept)]->Dead) ++kept;
    S->keepChildren = kept;
    // Each of them runs its per-frame callbacks once, so what they set up
    // (a header's width, say) is in place before the picker is laid out.
    for (int i = 0; i < kept && i < int(C->Children.size()); ++i)
        if (BaseWidget* child = C->Children[size_t(i)]) child->SendEvent(kEventPaint);
    const bool docked = FindDockableHeader(C->GetParentWidget()) != nullptr;
    // 5.
    S->ownFrame = ownFrame;
    C->Flags &= uint8_t(~(kFlagAutoWidth | kFlagAutoHeight));

    // 6. A floating picker draws its own frame.
    BaseWidget* W = C;
    if (ownFrame && !docked) W = Put(C, new FrameWidget, 0, 0, C->Width, C->Height);

    // 7. Shape choice.
    if (docked) {
        FrameWidget* menu = C->AddPropertyButton();
        for (int i = 0; i < 5; ++i)
            if (BaseWidget* item = menu ? menu->AddCaption(kShapeKeys[i], "", true) : nullptr)
                item->SetCallback(kEventLeftDown, NewCallback(item, &PickerShapeButtonPick, S, i));
        if (menu) menu->AddCaption("", "", false);
    } else {
        const float w = float(int((W->Width - 8) / 5));
        for (int i = 0; i < 5; ++i) {
            const float width = i == 4 ? W->Width - 8 - 4 * w : w;
            FrameWidget* tab = Button(W, kShapeTabs[i], kMargin + float(i) * w, 1, width, 17);
            tab->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(tab), &PickerShapeButtonPick, S, i));
            tab->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(tab), &PickerShapeButtonDraw, S, i));
            RunNow(tab, &PickerShapeButtonDraw, S, i);
        }
    }

    // 8. The surface.
    const float topY = docked ? 0 : kTabRow;
    const bool wide = docked && W->Height < W->Width / 2 && W->Width > 350;
    float side = 0;
    bool sliders = true;
    if (wide) {
        side = W->Height <= 140 ? 200 : 150;
        if (W->Height < 75) side = 0, sliders = false;
    }
    auto* surface = Put(W, new BaseWidget, kMargin, topY, W->Width - 8 - side,
                        W->Height - (wide ? 2 : topY + 8 + 60));
    surface->Name = "ColorPickerSurface";
    surface->SetHint("COLOR_PICKER_HINT");
    surface->SetCallback(kEventLeftDown, NewCallback(surface, &ColorPickerButtonDown, S, 0));
    surface->SetCallback(kEventRightDown, NewCallback(surface, &ColorPickerButtonDown, S, 1));
    surface->SetCallback(kEventMouseMove, NewCallback(surface, &ColorPickerDrag, S));
    surface->SetCallback(kEventPaint, NewCallback(surface, &DrawColorPicker, S));
    surface->SetCallback(kEventWheel, NewCallback(surface, &PickerWheel));

    // 9. The picture row, shown in the picture shape only.
    const float rowY = wide ? W->Height - 23 : W->Height - 88;
    {
        auto* navigation = Put(W, new BaseWidget, kMargin, rowY, 56, kLine);
        BuildNaviButtons(navigation, 0, 0, 18, &PictureNavigator(), nullptr, "", "", true);
        FrameWidget* select = Button(W, GetLocalizedText("SelImg"), kMargin + 56, rowY, 40, kLine);
        select->SetHint("SelImg_HINT");
        select->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(select), &AddPictureFromFile, S));
        select->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(select), &HoverTint));
        FrameWidget* paste = Button(W, GetLocalizedText("Paste"), kMargin + 96, rowY, 40, kLine);
        paste->SetHint("Paste_HINT");
        paste->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(paste), &PastePicture, S));
        paste->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(paste), &HoverTint));
        const size_t first = W->Children.size();
        BuildHistory(W, S, kMargin + 135, rowY - 1);
        std::vector<BaseWidget*> row = {navigation, select, paste};
        for (size_t i = first; i < W->Children.size(); ++i) row.push_back(W->Children[i]);
        for (BaseWidget* w : row) ShownInPickerColumn(w, 6);
    }

    // 10. The swatch, the mode button and the sliders.
    if (sliders) {
        const float E = std::min(W->Width / 3, 60.0f);
        float swatchX = kMargin, swatchY = rowY + kLine, sliderX = kMargin + E, sliderY = swatchY;
        float sliderWidth = W->Width - E - 2;
        if (wide) {
            const float x0 = W->Width - 8 - side;
            swatchX = x0 + 8, swatchY = 6;
            if (W->Height > 140)
                sliderX = x0 + 8, sliderY = E + 6, sliderWidth = side;
            else
                sliderX = x0 + 8 + E, sliderY = 6, sliderWidth = side - E;
        }
        FrameWidget* swatch = Put(W, new FrameWidget, swatchX, swatchY, E - 4, 42);
        swatch->Name = "ColorPickerSwatch";
        // A plain box in the colour: a shaded button skin would darken it.
        swatch->FrameTexture = kSkinFramedBox;
        swatch->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(swatch), &PickerSwatchDraw, S));
        RunNow(swatch, &PickerSwatchDraw, S);
        FrameWidget* mode = Button(W, S->pickColorMode ? "RGB" : "HSV", swatchX, swatchY + 42, E - 4, 18);
        mode->Name = "ColorPickerMode";
        mode->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(mode), &PickerModeLabel, S));
        mode->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(mode), &HoverTint));
        mode->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(mode), &PickerToggleHSL, S));
        struct Row {
            const char* name;  // of the widget
            const char* key;   // of its caption
            float* value;
            float minimum, scale;
        };
        // The third hue slider sets the HSV value (the largest channel), not
        // the HSL lightness, and is captioned so: at its top a colour keeps
        // its hue, where a lightness of 100 % would be white.
        const Row rows[2][3] = {{{"Hue", "Hue", &S->hue, 0, 1},
                                 {"Saturation", "Saturation", &S->saturation, 0, 100},
                                 {"Lightness", "HSV_VALUE", &S->value, 0.00001f, 100}},
                                {{"Red", "Red", &S->red, 0, 255},
                                 {"Green", "Green", &S->green, 0, 255},
                                 {"Blue", "Blue", &S->blue, 0, 255}}};
        for (int column = 0; column < 2; ++column)
            for (int r = 0; r < 3; ++r) {
                const Row& row = rows[column][r];
                const float maximum = column == 0 && r == 0 ? 360.0f : 1.0f;
                auto* slider = Put(W, new SimpleSlider(opt::InterfaceColor1, row.value, row.minimum, maximum), sliderX,
                                   sliderY + float(r) * kLine, sliderWidth, kLine);
                slider->Label = GetLocalizedText(row.key);
                slider->Scale = row.scale;
                slider->WholeNumbers = column == 1;  // 8-bit channels
                slider->Name = std::string("ColorPicker") + row.name;
                slider->SetCallback(kEventValueChanged,
                                    NewCallback(static_cast<BaseWidget*>(slider), &PickerSliderChanged, S, column));
                ShownInPickerColumn(slider, column);
            }
    }

    // One callback of W shows the widgets of the current slider mode and
    // shape; a rebuild replaces it (the widgets it looked after are gone).
    W->SetCallback(kEventPaint, NewCallback(W, &ShowPickerColumns, S), true);
    SetCurrentWidget(W);
    ShowPickerColumns(S);
    RestoreCurrentWidget();

    // 11. A floating picker is resized by the user.
    if (ownFrame && !docked)
        if (auto* frame = dynamic_cast<FrameWidget*>(C)) frame->MakeResizable(105, 600, 180, 600);
    C->ArrangeChildren();
}

}  // namespace

BaseWidget* ColorPickerDockPanel() { return g_pickerDock; }

void OpenColorPickerDock() {
    if (g_pickerDock) return;
    FrameWidget* panel = CreateDockPanel("Picker", "Picker", 0, 0, 206, 284 + 2 * kMargin, true, 40, 3000, 50, 3000,
                                         false, false, true);
    if (!panel) return;
    g_pickerDock = panel;
    WatchWidgetPointer(&g_pickerDock);
    BuildColorPickerPanel(panel, &ColorPicker(), true);
}

bool ShowPickerPanel() {
    OpenColorPickerDock();
    DockHeaderClicked(g_pickerDock);
    return false;
}

}  // namespace ui
