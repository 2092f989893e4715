// Folders, gradient panels and property pop-ups.
#include "ui/kit/folders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/services/font_pages.h"
#include "app/input/key_table.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/options/draw2d.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/kit/skin_draw.h"

namespace ui {

namespace {

bool IsOverlay(const BaseWidget* c) { return (c->Flags2 & kFlag2Overlay) != 0; }

void Skin(float x, float y, float w, float h, int code, uint32_t colour, int surface) {
    const float rect[4] = {x, y, w, h};
    const float region[4] = {0, 0, 1, 1};
    DrawSkinElement(rect, code, region, colour, surface, 1, 1);
}

void Flush() {
    if (comms::cRender::GetRenderer()) comms::RenderSystem::FlushAll();
}

// The property panel's width follows its widest text.
bool FitPropertyPanel() {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel) return false;
    float widest = 0;
    for (BaseWidget* c : panel->Children) {
        // The type test guards the cast below: other children do not count towards the widest
        // text, though they still get the common width.
        const uint32_t type = c ? c->GetWidgetTypeId() : 0;
        if (type != kTypeTextWidget && type != kTypeFrameWidget) continue;
        auto* t = static_cast<TextWidget*>(c);
        float w = float(t->GetTextWidth());
        const char* key = app::FormatHotKeyBracketed(t);
        // The key text adds its own width and a gap of 20: a text of 100 with a key of 30 needs
        // 150, which makes the rows 166 and the panel 182 wide.
        if (key && *key) w += float(app::MeasureTextWidth(key)) + 20;
        widest = std::max(widest, w);
    }
    // As the rows of a menu: 16 pixels past the text, so that the text is
    // not cut short, and 16 more for the panel's borders.
    for (BaseWidget* c : panel->Children)
        if (c) c->Width = widest + 16;
    panel->Width = widest + 32;
    return false;
}

// Builds the hidden, empty pop-up used by both property methods. It must be a child of owner,
// since ShowPopupAtPointer refuses a widget that is not in its Children.
FrameWidget* MakePropertyPanel(BaseWidget* owner) {
    auto* panel = new FrameWidget;
    panel->Name = "PROPPANEL";
    panel->FrameTexture = -22;
    panel->Surface = -3;
    panel->Hint = " ";
    panel->Flags |= kFlagPopupLayer;
    panel->State |= kStateOpaque;
    panel->State &= uint8_t(~kStateVisible);
    panel->X = panel->Y = panel->Width = panel->Height = 0;
    owner->AddChild(panel);
    // With no opener given, only the panel's own hover state and timing keep it open.
    panel->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(panel), &BaseWidget::AutoCloseOnLeave,
                                                static_cast<BaseWidget*>(nullptr)));
    panel->SetCallback(kEventLeftDown,
                       NewCallback(static_cast<BaseWidget*>(panel), &BaseWidget::ClosePopupUnlessExpanded));
    return panel;
}

// Paint of the property icon: kept in its owner's top right corner.
bool PlacePropertyIcon(BaseWidget* owner) {
    BaseWidget* icon = GetCurrentWidget();
    if (!icon || !owner) return false;
    // In an owner 200 wide the icon spans 188 to 204, and -20 to -4 vertically. It therefore lies
    // outside the owner's rectangle, which is why AddPropertyButton sets kState2OutsideClip.
    icon->X = owner->Width - 12;
    icon->Y = -20;
    icon->Width = icon->Height = 16;
    return false;
}

}  // namespace

// ---- WidgetsFolder ----

WidgetsFolder::WidgetsFolder() { WidgetsFolder::Reset(); }

// OwnedBlock is released with free, so it must come from malloc or be null.
WidgetsFolder::~WidgetsFolder() {
    Unused = 0;
    std::free(OwnedBlock);
    OwnedBlock = nullptr;
}

// Sets the closed state with no Container, in which case SetOpen resizes the parent instead.
void WidgetsFolder::Reset() {
    TextWidget::Reset();
    Container = nullptr;
    Open = false;
    FixedSiblings = false;
    Unused = 0;
    InnerMargin = 4;
    Colour = opt::InterfaceColor1;
    Cursor = 3;
    // The background goes under the caption text.
    RemoveCallbacks(kEventPaint);
    SetCallback(kEventPaint, NewCallback(this, &WidgetsFolder::Paint));
    SetCallback(kEventPaint, NewCallback(static_cast<TextWidget*>(this), &TextWidget::PaintText));
    SetCallback(kEventLeftDown, NewCallback(this, &WidgetsFolder::Toggle));
    SetCallback(kEventLeftDown, NewCallback(this, &ClickInside));
    SetCallback(kEventLeftDown, NewCallback(this, &ReleaseRightButton));
}

bool WidgetsFolder::Toggle() {
    SetOpen(!Open);
    return true;
}

// Opens or closes the folder, shifting its children, the siblings below it and the container's
// height. While closed, a child's Y counts from the top of the content; while open, from the top
// of the folder. The early return matters, as a repeated call would shift the children twice.
void WidgetsFolder::SetOpen(bool open) {
    if (open == Open) return;
    if (ClosedHeight() == 0) ClosedHeight() = Height;
    const float h = ClosedHeight();
    // Taken before anything moves, to tell which siblings lie below. Rounding down keeps a sibling
    // at Y 40 included when the folder's bottom is 40.5.
    const float bottomBefore = std::floor(Y + Height);
    float c = 0;
    for (BaseWidget* child : Children) {
        if (!child || IsOverlay(child)) continue;
        if (open) {
            child->State |= kStateVisible;
            child->Y += h;
            c = std::max(c, child->Y + child->Height);
        } else {
            // Measured before the child is shifted back, so closing finds the same bottom as
            // opening did and undoes exactly the same growth.
            c = std::max(c, child->Y + child->Height);
            child->State &= uint8_t(~kStateVisible);
            child->Y -= h;
        }
    }
    // With h 20, margin 4 and one child at Y 4 with height 30, opening moves the child to 24 and c
    // becomes 54. Then g is 54 - 16 = 38: siblings below and the container grow by 38, and the
    // folder becomes 58 high, the child's bottom plus the margin.
    const float g = c - (h - float(InnerMargin));
    if (!FixedSiblings) {
        BaseWidget* container = Container ? Container : GetParentWidget();
        if (container) {
            const float d = open ? g : -g;
            for (BaseWidget* s : container->Children) {
                if (!s || s == this || IsOverlay(s) || s->Y < bottomBefore) continue;
                s->Y += d;
            }
            container->Height += d;
            container->MinHeight += int(d);
            container->MaxHeight += int(d);
        }
    }
    Open = open;
    Height = open ? h + g : h;
}

// Draws the background from the children's present extent, not from Height, so it follows children
// that grew since opening. While closed, children are hidden again on each paint, which also
// covers those added or shown in the meantime.
bool WidgetsFolder::Paint() {
    if (ClosedHeight() == 0) ClosedHeight() = Height;
    const float h = ClosedHeight(), m = float(InnerMargin);
    float p = h;
    if (Open) {
        float bottom = h;
        for (BaseWidget* c : Children)
            if (c && !IsOverlay(c)) bottom = std::max(bottom, c->Y + c->Height);
        p = bottom + m;
    } else {
        for (BaseWidget* c : Children)
            if (c && !IsOverlay(c)) c->State &= uint8_t(~kStateVisible);
    }
    Skin(ScreenX, ScreenY, Width, p, -1, Colour, -2);
    // The inner area is inset by the margin at the sides and bottom and starts right under the
    // header: with h 20, m 4 and p 58 it is 34 high.
    if (Open) Skin(ScreenX + m, ScreenY + h, Width - 2 * m, p - m - h, -2, Colour, -1);
    DrawArrowIcon(ScreenX, ScreenY, h, h, Open, opt::FontColor1);
    DrawArrowIcon(ScreenX + Width - h, ScreenY, h, h, Open, opt::FontColor1);
    return false;
}

// ---- PanelWidget ----

PanelWidget::PanelWidget() { PanelWidget::Reset(); }

void PanelWidget::Reset() {
    BaseWidget::Reset();
    KeepState = false;
    for (uint32_t& c : Corners) c = 0xFFFFFFFFu;
    SetCallback(kEventPaint, NewCallback(this, &PanelWidget::Paint));
}

bool PanelWidget::Paint() {
    // Unless KeepState is set, flushing on both sides keeps the gradient out of the batches of
    // whatever is painted before and after it.
    if (!KeepState) Flush();
    const float rect[4] = {ScreenX, ScreenY, Width, Height};
    uint32_t colours[4];
    // Modulating at paint time lets a change of Colour tint the whole gradient while Corners stay
    // as set.
    for (int i = 0; i < 4; ++i) colours[i] = ModulateColour(Corners[i], Colour);
    FillRectColors(rect, 0, colours);
    if (!KeepState) Flush();
    return false;
}

// ---- property panels ----

FrameWidget* BaseWidget::AddPropertyPanel(bool fitWidth, float yOffset) {
    FrameWidget* panel = MakePropertyPanel(this);
    WBaseCallback* open = NewCallback(this, &BaseWidget::ShowPopupAtPointer, static_cast<BaseWidget*>(panel),
                                      yOffset);
    // ShowPopupAtPointer returns true once the panel is shown, which stops the remaining callbacks
    // of that event.
    open->StopIfHandled = 1;
    SetOwnedCallback(panel, kEventRightUp, open);
    SetCallback(kEventRightDown, NewCallback(this, &ReleaseRightButton));
    if (fitWidth) panel->SetCallback(kEventPaint, NewCallback(panel, &FitPropertyPanel));
    return panel;
}

FrameWidget* BaseWidget::AddPropertyButton() {
    static OnceTexture dark, light;
    auto* icon = new DrawTexRect;
    // The texture is picked when the button is made; an existing icon does not follow a later
    // change of the UI state.
    const int texture = IsUiStateBit7Clear() ? dark.Get("textures/dark/property.tga")
                                             : light.Get("textures/light/property.tga");
    icon->Textures[0] = texture;
    for (uint32_t& c : icon->CornerColours) c = opt::FontColor1;
    icon->X = Width - 12;
    icon->Y = -20;
    icon->Width = icon->Height = 16;
    icon->Cursor = 0;
    icon->State2 |= kState2OutsideClip;
    // Drawn over the header, not content: a scroller of the owner must not
    // shift the content by the icon's place, which its paint sets again.
    icon->Flags2 |= kFlag2Overlay;
    // Prepended so that the icon is placed before its other paint callbacks run; otherwise it
    // would be drawn at the old spot after the owner's width changed.
    icon->PrependCallback(kEventPaint, NewCallback(icon, &PlacePropertyIcon, this));
    icon->SetHoverColours(0xFFFFFFFFu, 0xA0FFFFFFu);
    AddChild(icon);
    // The panel belongs to this widget, not to the icon, because the callback runs
    // ShowPopupAtPointer on this widget.
    FrameWidget* panel = MakePropertyPanel(this);
    WBaseCallback* open = NewCallback(this, &BaseWidget::ShowPopupAtPointer, static_cast<BaseWidget*>(panel), 0.0f);
    open->StopIfHandled = 1;
    icon->SetCallback(kEventLeftDown, open);
    return panel;
}

}  // namespace ui
