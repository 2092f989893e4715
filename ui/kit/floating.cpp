// Floating panels and pop-ups of the widget kit: opening at the pointer (by a
// click, a hover or a hot key), bringing forward, the small header buttons
// that keep a panel open, collapse or close it, and the placement each named
// panel remembers.
#include <algorithm>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "ui/options/draw2d.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/options/placements.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr const char* kHeaderButtonSheet = "textures\\2knopki.tga";
constexpr const char* kSmallIconSheet = "textures\\smallwhiteicons.dds";
constexpr int kHandCursor = 10;
// The height a collapsed panel keeps.
constexpr float kCollapsedHeight = 4;

void OutlineInside(const BaseWidget* w, uint32_t colour) {
    const float r[4] = {w->ScreenX + 1, w->ScreenY + 1, w->Width - 2, w->Height - 2};
    DrawRectFrame(r, 0, colour);
}

// Stored sizes outside 0..10000 are not taken.
bool SaneSize(int v) { return v >= 0 && v < 10000; }

// Puts a floating widget at view position (x, y) and marks it visible and hovered. The fresh
// HoverTime matters: AutoCloseOnLeave measures its delay from it, so a panel opened away from the
// pointer is not hidden on its first paint. The screen position is set together with the float
// position, so the two agree at once.
void ShowAt(BaseWidget* w, float x, float y) {
    w->FloatX = x;
    w->FloatY = y;
    w->State |= kStateVisible | kStateHovered;
    w->HoverTime = g_widgetTicks();
    w->Floating = 1;
    w->ScreenX = w->FloatX;
    w->ScreenY = w->FloatY;
}

// Paint callback of the first header button (sender): placed at the panel's
// right, showing cell 1 while the panel is expanded.
bool PlaceHeaderIcon(BaseWidget* panel, int offset, int y) {
    auto* button = static_cast<DrawTexRect*>(GetCurrentWidget());
    if (!button || !panel) return false;
    // A negative offset counts from the left edge, so -5 gives X 5. Otherwise it counts from the
    // right: offset 16 in a panel 200 wide gives 200 - 16 - 16 = 168. Working it out on every
    // paint keeps the button in place when the panel is resized.
    button->X = offset < 0 ? float(-offset) : panel->Width - 16 - float(offset);
    button->Y = float(y);
    button->Width = button->Height = 16;
    const IconRect r = IconCellRect((panel->Flags & kFlagExpanded) ? 1 : 0, 2, 1);
    button->Uv[0] = r.u;
    button->Uv[1] = r.v;
    button->Uv[2] = r.w;
    button->Uv[3] = r.h;
    return false;
}

// Shared by both buttons that AddHeaderButtons makes, which are told apart by position: the close
// button sits at X 16 within the first one and hides the panel, while the first one toggles the
// expanded flag. Moving the close button means changing this test too.
bool OnHeaderButtonClick(BaseWidget* panel) {
    BaseWidget* button = GetCurrentWidget();
    if (!panel || !button) return false;
    if (button->X == 16) {
        panel->Flags &= uint8_t(~kFlagExpanded);
        panel->State &= uint8_t(~kStateVisible);
    } else {
        panel->Flags ^= kFlagExpanded;
    }
    // Stored after the flags change, so that the record holds the new expanded state.
    panel->StorePlacement();
    ClearViewPress();
    return true;
}

// Paint callback that pins the button to the right (atRight non-zero) or left edge of its parent.
// It reads the current panel width, so the X given at creation need not survive a resize.
bool PlaceCloseButton(int atRight, int size) {
    BaseWidget* button = GetCurrentWidget();
    BaseWidget* panel = button ? button->GetParentWidget() : nullptr;
    if (!panel) return false;
    button->X = atRight ? panel->Width - float(size) : 0;
    button->Y = 0;
    button->Width = button->Height = float(size);
    if (button->IsHovered()) OutlineInside(button, 0x20FFFFFFu);
    return false;
}

// Hides the panel and tells its listeners. The event goes out before the placement is stored, so
// whatever a kEventClosed handler changes in the panel's position or size is stored as well.
bool OnCloseButtonClick(BaseWidget* panel) {
    if (!panel) return false;
    panel->Flags &= uint8_t(~kFlagExpanded);
    panel->State &= uint8_t(~kStateVisible);
    panel->SendEvent(kEventClosed);
    panel->StorePlacement();
    ClearViewPress();
    return true;
}

}  // namespace

// Opens child, which must be a direct child of this widget, centred on the pointer and kept within
// the view. True means the request is dealt with, which includes an unreadable pointer and a
// kEventPopupRequested handler that took it over; false means child is null or not in Children.
bool BaseWidget::ShowPopupAtPointer(BaseWidget* child, float yOffset) {
    int px = 0, py = 0;
    if (!ReadPointerPosition(&px, &py) || SendEvent(kEventPopupRequested)) return true;
    if (!child || std::find(Children.begin(), Children.end(), child) == Children.end()) return false;
    // The handlers and the arranging may change the child's size, so they must run before Width
    // and Height are used for centring.
    child->SendEvent(kEventBeforePopup);
    child->ArrangeChildren();
    const WidgetRect& view = GetViewRect();
    float x = float(px) - child->Width / 2, y = float(py) - child->Height / 2 + yOffset;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // With a view 800 wide, a child 200 wide and the pointer at 750, x starts at 650, would end at
    // 850 and is pulled back to 600.
    if (x + child->Width > view.width) x = view.width - child->Width;
    if (y + child->Height > view.height) y = view.height - child->Height;
    // Larger than the view: the left or top edge stays in sight.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    ShowAt(child, x, y);
    child->Flags |= kFlagPopupLayer | kFlagModal;
    return true;
}

// The pop-up is this widget; target is the one whose key events are watched. Arguments are cut to
// a byte, as PopupHotKeyPressed compares the low byte of the current key.
void BaseWidget::BindPopupHotKey(BaseWidget* target, int key, bool shift, bool ctrl, bool alt) {
    if (!target) return;
    target->SetCallback(kEventKeyDown,
                        NewCallback(this, &BaseWidget::PopupHotKeyPressed, this, key & 0xFF, int(shift) & 0xFF,
                                    int(ctrl) & 0xFF, int(alt) & 0xFF),
                        true);
}

bool BaseWidget::PopupHotKeyPressed(BaseWidget* popup, int key, int shift, int ctrl, int alt) {
    if (!popup || (Input().CurrentKey & 0xFF) != key) return false;
    // Modifiers must match exactly, held or not: a pop-up bound to Ctrl alone does not open while
    // Shift is down too.
    if (app::IsKeyPressed(0x10) != (shift != 0) || app::IsKeyPressed(0x11) != (ctrl != 0) ||
        app::IsKeyPressed(0x12) != (alt != 0))
        return false;
    int px = 0, py = 0;
    if (!ReadPointerPosition(&px, &py)) return false;
    popup->BringForward();
    // A folder opens before it is centred: the pointer meets its contents.
    if (auto* folder = dynamic_cast<WidgetsFolder*>(popup)) folder->SetOpen(true);
    ShowAt(popup, float(px) - popup->Width / 2, float(py) - popup->Height / 2);
    return true;
}

// Moves the widget within its parent's child list to just before the last other named sibling.
// Docked widgets, and those with no named sibling past index 0, keep their place.
void BaseWidget::BringForward() {
    BaseWidget* parent = parent_;
    if (!parent || IsInDockSpace()) return;
    auto& list = parent->Children;
    const auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return;
    const long i = long(self - list.begin());
    long k = -1;
    for (long j = long(list.size()) - 1; j >= 0; --j) {
        if (list[size_t(j)] != this && list[size_t(j)] && !list[size_t(j)]->Name.empty()) {
            k = j;
            break;
        }
    }
    if (k <= 0 || k == i) return;
    list.erase(self);
    // k was found before the erase. For [A, this, B, C] k is 3; the erase leaves [A, B, C], and
    // inserting at 2 gives [A, B, this, C].
    list.insert(list.begin() + (k - 1), this);
    for (BaseWidget* c : list)
        if (c) c->parent_ = parent;
}

void BaseWidget::AddHeaderButtons(float offsetFromRight, float y, bool collapsible, bool interactive) {
    // f reserves 16 pixels for a close button on the right. In a panel 200 wide with offset 0 the
    // first button gets X 168, and the close button, 16 further on as its child, ends at 200.
    const float f = (!collapsible && offsetFromRight >= 0) ? 16.0f : 0.0f;
    auto* button = new DrawTexRect(kHeaderButtonSheet, 0, 2, 1);
    button->Cursor = kHandCursor;
    button->X = Width - 16 - offsetFromRight - f;
    button->Y = y;
    button->Width = button->Height = 16;
    button->Colour = interactive ? opt::FontColor1 : 0;
    if (interactive) {
        button->SetCallback(kEventPaint,
                            NewCallback(button, &PlaceHeaderIcon, this, int(offsetFromRight + f), int(y)));
        button->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(button), &BaseWidget::DrawHoverFrame));
        button->SetCallback(kEventLeftDown, NewCallback(button, &OnHeaderButtonClick, this));
    }
    // The first two children by index are exempt from collapsing, so the order in which a
    // collapsible panel's children are added matters.
    if (collapsible) SetCallback(kEventPaint, NewCallback(this, &BaseWidget::CollapseOnPaint, 2), true);
    AddChild(button);
    if (f == 16) {
        auto* close = new DrawTexRect(kSmallIconSheet, 0, 4, 1);
        close->Cursor = kHandCursor;
        close->X = 16;
        close->Y = 0;
        close->Width = close->Height = 16;
        close->Colour = opt::FontColor1;
        close->SetCallback(kEventLeftDown, NewCallback(close, &OnHeaderButtonClick, this));
        close->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(close), &BaseWidget::DrawHoverFrame));
        button->AddChild(close);
    }
    if (collapsible)
        Flags |= kFlagCollapsible;
    else
        Flags &= uint8_t(~kFlagCollapsible);
    RestorePlacement(false);
}

// Applies the placement remembered under the widget's name; false when it has no name or no
// record. A record that is not expanded clears the flag but leaves visibility as it is. Size is
// taken on request or when the record asks for it, and only if both numbers pass SaneSize; the
// rest is applied either way.
bool BaseWidget::RestorePlacement(bool withSize) {
    if (Name.empty()) return false;
    const PlacementRecord* r = FindPlacement(Name);
    if (!r) return false;
    X = float(r->x);
    Y = float(r->y);
    FloatX = float(r->floatX);
    FloatY = float(r->floatY);
    if (r->expanded) {
        Flags |= kFlagExpanded;
        State |= kStateVisible;
    } else {
        Flags &= uint8_t(~kFlagExpanded);
    }
    Floating = r->floating ? 1 : 0;
    if ((withSize || r->keepSize) && SaneSize(r->width) && SaneSize(r->height)) {
        Width = float(r->width);
        Height = float(r->height);
    }
    return true;
}

void BaseWidget::AddCloseButton(float size) {
    // An earlier close button is recognised by its size and cursor, so calling this again with the
    // same size replaces the button. Another child with the same size and cursor would be taken
    // for one.
    for (BaseWidget* c : Children)
        if (c && c->Width == size && c->Height == size && c->Cursor == kHandCursor) c->MarkDead();
    auto* button = new BaseWidget;
    button->Cursor = kHandCursor;
    button->X = Width - size;
    button->Y = 0;
    button->Width = button->Height = size;
    button->SetCallback(kEventPaint, NewCallback(button, &PlaceCloseButton, 1, int(size)));
    button->SetCallback(kEventLeftDown, NewCallback(button, &OnCloseButtonClick, this));
    AddChild(button);
    // Placements are looked up by name, so Name has to be set before this method is called.
    RestorePlacement((Flags2 & kFlag2StoredSize) != 0);
}

// Updates the record in place, or adds one through StorePlacementOf. Widgets without a name or
// with a name starting with '$' are not remembered. Fractions are cut off: 10.7 is stored as 10.
void BaseWidget::StorePlacement() {
    if (Name.empty() || Name[0] == '$') return;
    PlacementRecord* r = FindPlacement(Name);
    if (!r) {
        StorePlacementOf(this);
        return;
    }
    r->x = int(X);
    r->y = int(Y);
    r->floatX = int(FloatX);
    r->floatY = int(FloatY);
    r->expanded = (Flags & kFlagExpanded) != 0;
    r->floating = Floating != 0;
    r->width = int(Width);
    r->height = int(Height);
}

bool BaseWidget::CollapseOnPaint(int first) {
    const bool expanded = (Flags & kFlagExpanded) != 0;
    for (size_t i = size_t(std::max(first, 0)); i < Children.size(); ++i) {
        BaseWidget* c = Children[i];
        if (!c) continue;
        if (expanded)
            c->State |= kStateVisible;
        else
            c->State &= uint8_t(~kStateVisible);
    }
    // MarginBottom holds the full height while collapsed. A panel 300 high keeps 300 there and
    // shrinks to 4, then takes 300 back when expanded. The height tests make the swap happen once,
    // though this runs on every paint; without them the second paint would overwrite 300 with 4.
    if (!expanded && Height != kCollapsedHeight) {
        MarginBottom = Height;
        Height = kCollapsedHeight;
    } else if (expanded && Height == kCollapsedHeight) {
        Height = MarginBottom;
    }
    return false;
}

// Acts on the widget that received the event, not on this. The event counts as handled even when
// an expanded panel stays open.
bool BaseWidget::ClosePopupUnlessExpanded() {
    BaseWidget* sender = GetCurrentWidget();
    if (!sender) return false;
    if (!(sender->Flags & kFlagExpanded)) {
        sender->State &= uint8_t(~(kStateHovered | kStateVisible));
        sender->Floating = 0;
    }
    return true;
}

// Paint callback that hides a pop-up once the pointer has been away long enough. It stays while
// the left button is down, while it or a descendant is hovered, while the opener is or was just
// hovered, and when it is expanded or collapsible. Only the visible bit is cleared; Floating
// remains set.
bool BaseWidget::AutoCloseOnLeave(BaseWidget* opener) {
    if (LeftButtonDown()) return false;
    if (!(IsVisible() || Floating) || IsHovered()) return false;
    const uint32_t now = g_widgetTicks();
    if (HasHoveredDescendant(this)) return false;
    if (opener && (opener->IsHovered() || now - opener->HoverTime <= kHoverCloseDelayMs)) return false;
    if (Flags & (kFlagExpanded | kFlagCollapsible)) return false;
    if (now - HoverTime <= kHoverCloseDelayMs) return false;
    State &= uint8_t(~kStateVisible);
    return false;
}

bool BaseWidget::OpenAfterHoverDelay(BaseWidget* popup) {
    BaseWidget* opener = GetCurrentWidget();
    if (!popup || !opener || LeftButtonDown() || !(opener->State & kStateEnabled)) return false;
    // Only visibility changes here; the pop-up appears wherever it was last placed.
    if (g_widgetTicks() - opener->LeaveTime > kHoverOpenDelayMs) popup->State |= kStateVisible;
    return false;
}

bool BaseWidget::DrawHoverFrame() {
    BaseWidget* w = GetCurrentWidget();
    if (w && w->IsHovered()) OutlineInside(w, 0x60FFFFFFu);
    return false;
}

}  // namespace ui
