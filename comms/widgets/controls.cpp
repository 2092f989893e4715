/*
 * Runs buttons, check boxes, key binders, sliders, tool bars, labels and separators against the
 * theme and the shared pointer capture. For the pressable controls and the slider, HitTest sets
 * fade targets, the key handlers take and release the capture, and OnRender steps the fades, lays
 * out and sends one draw request. Layout goes from Measure in the parent's child space, through a
 * shift by ChildOrigin, to growth about the centre. The rectangles it leaves behind are what later
 * hit tests and key handlers compare the pointer with. Bound values are written in place through
 * pointers the controls do not own.
 */
#include "comms/widgets/controls.h"

#include <algorithm>
#include <cmath>

#include "comms/core/input.h"
#include "comms/widgets/anchors.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/theme_request.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

// The comms:: qualifier is needed: inside this unnamed namespace the local name hides the
// overloads that take a font.
float TextWidth(const cWnd* w, int fontMetric, const char* text) { return comms::TextWidth(ThemeFont(w, fontMetric), text); }

const cVec2& Pointer() { return cInput::GetMousePos(); }

bool IsActivationKey(int key) { return key == kKeyEnter || key == kKeySpace || key == kKeyPadA; }

// The press behaviour's pointer test: not covered, shown and enabled along
// the tree, and either holding the capture or under the pointer.
bool PointerOver(cWnd* w, bool covered) {
    // The capture counts as being over, so a held control stays hovered when the pointer slides
    // off it, unless something covers it.
    return !covered && w->IsVisible() && w->IsEnabled() &&
           (IsWidgetCaptured(w) || RectContains(w->visibleRect, Pointer()));
}

bool Focused(cWnd* w) { return w->HasKeyboardFocus(w); }

// Focus follows the pointer (theme flag): a hovered, unfocused control of an
// active parent takes the focus while nothing holds the capture.
void FollowPointer(cWnd* w, bool over, bool focused) {
    if (ThemeValue(w, kMetricFocusFollowsPointer) == 0 || !over || focused) return;
    if (!w->parent || !w->parent->IsActive() || IsAnyWidgetCaptured()) return;
    w->SetFocusChild(w);
}

// Every key is refused by a hidden or disabled control, and by a control of a
// minimised form.
bool RefusesKeys(cWnd* w) {
    return !w->IsVisible() || !w->IsEnabled() || (w->parent && w->parent->GetWindowState() == 0);
}

void ActivateParent(cWnd* w) {
    if (w->parent && !w->parent->IsActive()) w->parent->Activate();
}

// The value pointers may point at a caller's local or at a member that is reset right afterwards,
// so a receiver must read them during the call.
void Notify(cWnd* w, int change, const void* oldValue, const void* newValue) {
    if (w->parent) w->parent->OnChildChanged(WidgetId(w), change, oldValue, newValue);
}

// A control whose parent has no child area is not laid out; it also stops
// answering the pointer where it last was.
bool NoArea(cWnd* w) {
    // A null parent also has an empty child area. Code after a false result may therefore use the
    // parent without checking it.
    if (!ChildArea(w->parent).IsEmpty()) return false;
    w->visibleRect = EmptyRect();
    return true;
}

cBounds2 Moved(const cBounds2& r, const cVec2& by) {
    if (r.IsEmpty()) return r;
    cBounds2 m = r;
    m.Offset(by);
    return m;
}

// A w x h rectangle measured at the origin, placed by the control's anchor.
cBounds2 Measured(const cWnd* w, float width, float height) {
    // The result is still in the parent's child space; Moved with ChildOrigin turns it into screen
    // coordinates.
    cBounds2 r{0, 0, width, height};
    r.MoveTo(w->anchorCode, w->anchorX, w->anchorY);
    return r;
}

// A side caption left of `box` with the same top edge.
cBounds2 SideCaption(const cBounds2& box, float width) {
    return {box.x0 - width, box.y1 - box.Height(), box.x0, box.y1};
}

// Places a measured rectangle: growth transforms about its centre (current
// and hot growth), the frame rectangle and the release rectangle.
void PlaceGrown(cWnd* w, cBounds2& placed, float growth, cMat4& growthTransform, cBounds2& releaseRect) {
    cMat4 hot;
    // The first matrix follows the current growth and the second the full hot growth. The release
    // rectangle uses the second, so its size does not change while the growth fade is running.
    HighlightMatrices(placed, growth, ThemeValue(w, kMetricHotGrow), &growthTransform, &hot);
    w->windowRect = placed.Transformed(growthTransform);
    releaseRect = cBounds2::Intersect(placed.Transformed(hot), w->parent->childrenClip);
    // Rounded last, so that both transforms above start from the exact measured position. The
    // parent must not be null here; the callers check NoArea first.
    placed = RoundRect(placed);
}

// The hover of a push button or check box: its hover fade follows the pointer
// or the focus, and it grows while hot and not held. A control that
// `takesFocus` also takes the focus from a following pointer.
template <class C>
bool PressableHitTest(C& c, bool covered, bool takesFocus) {
    const bool over = PointerOver(&c, covered);
    const bool focused = Focused(&c);
    c.hoverFade.target = over || focused ? 1.f : 0.f;
    // A held control heads for its idle size even with the pointer on it, which is what makes it
    // look pushed in.
    c.growth.target = IsWidgetCaptured(&c) || !(over || focused) ? ThemeValue(&c, kMetricIdleGrow)
                                                                  : ThemeValue(&c, kMetricHotGrow);
    if (takesFocus) FollowPointer(&c, over, focused);
    return over;
}

// The start of a press: the capture, an active parent, the idle size and,
// for a control that `takesFocus`, the focus.
template <class C>
void BeginPress(C& c, int key, bool takesFocus) {
    CaptureWidget(&c);
    ActivateParent(&c);
    c.growth.Set(ThemeValue(&c, kMetricIdleGrow));
    if (takesFocus) c.SetFocusChild(&c);
    // Remembered so that the key-up handler can tell the key that began the press from others
    // released meanwhile.
    c.pressKey = key;
}

// A push button's or check box's press: the left button inside it, or an
// activation key while focused. A right click inside only focuses it.
template <class C>
bool PressableKeyDown(C& c, int key, bool takesFocus) {
    if (RefusesKeys(&c)) return false;
    // While a press is held, further keys are swallowed, so a second key can neither restart the
    // press nor reach the code below.
    if (IsWidgetCaptured(&c)) return true;
    const bool inside = RectContains(c.visibleRect, Pointer());
    if (key == kKeyRightButton) {
        if (inside && takesFocus) c.SetFocusChild(&c);
        return false;
    }
    // Activation keys need the focus and ignore the pointer; the left button needs the pointer and
    // ignores the focus.
    const bool activates = IsActivationKey(key) ? Focused(&c) : key == kKeyLeftButton && inside;
    if (!activates) return false;
    BeginPress(c, key, takesFocus);
    return true;
}

// Shown pressed: held, and a left press still over the release rectangle.
template <class C>
bool HeldDown(const C& c) {
    // A press begun by a key has no position to leave, so it stays shown as down until that key
    // goes up.
    return IsWidgetCaptured(&c) && (RectContains(c.releaseRect, Pointer()) || c.pressKey != kKeyLeftButton);
}

// A pressable control's frame up to its draw request: the hover and growth
// fades stepped (then `more`, given the hover rate), the layout, and the
// request's common fields. False when its parent has no child area.
template <class C, class More>
bool BeginPressableFrame(C& c, ThemeDrawRequest& r, int kind, More more) {
    const float hoverRate = ThemeValue(&c, kMetricHoverRate);
    c.hoverFade.Step(hoverRate);
    c.growth.Step(ThemeValue(&c, kMetricGrowSpeed));
    // Runs between the fades and the layout, so a control can step its own extra fades at the same
    // hover rate before anything is drawn.
    more(hoverRate);
    c.UpdateFades();
    // The fades have already moved by now, so they go on running for a control whose parent has no
    // room to show it.
    if (NoArea(&c)) return false;
    // Must follow the growth step, since the layout turns growth.value into the transform copied
    // below.
    c.UpdateLayout();
    FillControlRequest(&c, r, kind);
    r.rect = c.placedRect;
    r.transform = c.growthTransform;
    r.hover = c.hoverFade.value;
    return true;
}

// Lays out a control that grows about its centre: measured, placed at the
// child origin, grown, and its children after it.
template <class C>
void LayOutGrown(C& c) {
    if (NoArea(&c)) return;
    c.Measure();
    c.placedRect = Moved(c.layoutRect, ChildOrigin(c.parent));
    PlaceGrown(&c, c.placedRect, c.growth.value, c.growthTransform, c.releaseRect);
    // Qualified with cWnd because a plain call would come back to the control's own override and
    // recurse. It comes after PlaceGrown, which sets windowRect.
    c.cWnd::UpdateLayout();
}

// An optional caption left of `box` when `outside` (padded on both sides),
// and the rectangle that holds both.
template <class C>
void MeasureSideCaption(C& c, const cBounds2& box, bool outside, float captionWidth) {
    // With a text 50 wide and a padding of 4 the caption takes 58, directly left of the box.
    if (outside && !c.caption.IsEmpty())
        c.captionRect = SideCaption(box, captionWidth + 2 * ThemeValue(&c, kMetricCaptionPadding));
    else
        c.captionRect = EmptyRect();
    c.fullRect = cBounds2::Union(box, c.captionRect);
}

// Places the side caption by the child origin, and where it answers the
// pointer.
template <class C>
void PlaceSideCaption(C& c, const cVec2& origin) {
    // The unclipped rectangle is for drawing and the clipped one for the pointer, so a caption
    // scrolled out of the parent's clip cannot be clicked.
    c.captionPlacedRect = c.captionRect.IsEmpty() ? EmptyRect() : RoundRect(Moved(c.captionRect, origin));
    c.captionScreenRect = cBounds2::Intersect(c.captionPlacedRect, c.parent->childrenClip);
}

}  // namespace

// Each edge is rounded by itself, so two rectangles that share an edge still share it afterwards.
// The width may change: 0.4 to 10.6 becomes 0 to 11.
cBounds2 RoundRect(const cBounds2& r) { return {Whole(r.x0), Whole(r.y0), Whole(r.x1), Whole(r.y1)}; }

cBounds2 ChildArea(const cWnd* parent) {
    // The emptiness test is on innerRect while the result comes from clientRect, so a parent
    // without an inner rectangle has no child area whatever its clientRect holds.
    if (!parent || parent->innerRect.IsEmpty()) return EmptyRect();
    return RoundRect(parent->clientRect);
}

// The child space starts at the top left with y up, so children further down have negative y. With
// a client rectangle whose left is 100 and top is 500, and a scroll rectangle with x0 -20 and y1
// 30, the origin is (80, 530). The scroll offsets are added unrounded.
cVec2 ChildOrigin(const cWnd* parent) {
    if (!parent) return {0, 0};
    const cBounds2& c = parent->clientRect;
    const cBounds2& s = parent->scrollRect;
    const float sx = s.IsEmpty() ? 0 : s.x0, sy = s.IsEmpty() ? 0 : s.y1;
    return {Whole(c.x0) + sx, Whole(c.y1) + sy};
}

// All four edges count as inside, so a point on an edge shared by two rectangles lies in both. A
// rectangle with x0 above x1 or y0 above y1 contains nothing.
bool RectContains(const cBounds2& r, const cVec2& p) { return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1; }

int WidgetId(const cWidget* w) { return FindWidgetId(w); }

// ---- cButton ----

cButton::cButton(cWnd* parent, const char* text, float x, float y, int align, bool visible, bool enabled)
    : caption(text) {
    // Must come before the growth is set, because it stores the theme from which ThemeValue reads.
    InitControl(this, parent, x, y, align, visible, enabled);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
}

cButton::~cButton() { caption.Free(); }

// The distance by which a tool bar's LayRow moves on after this button. It is the icon width
// whether or not the button is compact or has an image.
float cButton::GetControlWidth() { return ThemeValue(this, kMetricIconButtonX); }

// An image button never takes the focus.
bool cButton::HitTest(bool covered) { return PressableHitTest(*this, covered, image == -1); }

bool cButton::OnKeyDown(int key) { return PressableKeyDown(*this, key, image == -1); }

bool cButton::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    // Releases of other keys are swallowed and the press goes on.
    if (key != pressKey) return true;
    // The capture and pressKey are cleared before any report, so a receiver that opens a window or
    // takes the capture itself finds the press finished.
    ReleaseWidgetCapture();
    pressKey = -1;
    // A left press released outside the (grown) button is dropped.
    if (key == kKeyLeftButton && !RectContains(releaseRect, Pointer())) return true;
    growth.Set(ThemeValue(this, kMetricHotGrow));
    const int id = WidgetId(this);
    // The listener hears of the press before the parent does. It must leave the button alive,
    // since parent is read after it returns; after the parent's call no member is touched.
    if (listener) listener->OnChildChanged(id, kChangePressed, nullptr, nullptr);
    if (parent) parent->OnChildChanged(id, kChangePressed, nullptr, nullptr);
    return true;
}

bool cButton::GetHint(cStr& text, cTheme*& hintTheme) {
    // Only image buttons give a hint, as a text button already shows its caption. The hover fade
    // must have arrived at exactly 1, so the hint waits for the fade to finish.
    if (image == -1 || hoverFade.value != 1) return false;
    text = caption;
    hintTheme = GetTheme();
    return true;
}

void cButton::Measure() {
    float w, h;
    // Compact is tested first and so overrides both the text and the image sizes.
    if (compact) {
        w = ThemeValue(this, kMetricToolButtonX);
        h = ThemeValue(this, kMetricToolButtonY);
    } else if (image == -1) {
        const float text = TextWidth(this, kMetricButtonFont, caption.c_str());
        // Short captions are widened to the theme's minimum. With a padding of 8, a text of 30 and
        // a minimum of 60, the button is 76 wide.
        w = 2 * ThemeValue(this, kMetricButtonPadding) + std::max(text, ThemeValue(this, kMetricButtonMinTextWidth));
        h = ThemeValue(this, kMetricButtonHeight);
    } else {
        w = ThemeValue(this, kMetricIconButtonX);
        h = ThemeValue(this, kMetricIconButtonY);
    }
    layoutRect = Measured(this, w, h);
}

void cButton::UpdateLayout() { LayOutGrown(*this); }

void cButton::OnRender() {
    ThemeDrawRequest r;
    // An ordinary button has no further fades, hence the empty callback.
    if (!BeginPressableFrame(*this, r, ElementKind::Button, [](float) {})) return;
    r.down = HeldDown(*this);
    r.text = caption;
    r.focused = Focused(this);
    r.icon = image;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- cCheckBox ----

cCheckBox::cCheckBox(cWnd* parent, bool* bound, const char* text, float x, float y, int align, bool visible,
                     bool enabled)
    : caption(text), value(bound) {
    InitControl(this, parent, x, y, align, visible, enabled);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
    // Starts at the bound value's state, so a box that is already checked does not fade in its
    // mark. A null pointer counts as unchecked.
    checkFade.Set(value && *value ? 1.f : 0.f);
}

cCheckBox::~cCheckBox() { caption.Free(); }

bool cCheckBox::HitTest(bool covered) { return PressableHitTest(*this, covered, true); }

bool cCheckBox::OnKeyDown(int key) { return PressableKeyDown(*this, key, true); }

bool cCheckBox::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    if (key != pressKey) return true;
    // A left release must still be over the grown box, while a release of an activation key counts
    // wherever the pointer is. Otherwise the press ends without changing the value.
    if (RectContains(releaseRect, Pointer()) || key != kKeyLeftButton) {
        if (value) *value = !*value;
        growth.Set(ThemeValue(this, kMetricHotGrow));
        // Sent while the capture is still held; members are written after it returns, so the
        // receiver must not delete the check box here.
        Notify(this, kChangeBool, value, nullptr);
    }
    ReleaseWidgetCapture();
    pressKey = -1;
    return true;
}

void cCheckBox::Measure() {
    const float box = ThemeValue(this, kMetricCheckBoxBoxSize);
    const float text = TextWidth(this, kMetricCheckBoxFont, caption.c_str());
    // The box and its text share one padding on each side: padding 4, box 16 and text 50 give 74.
    // The height is that of the box alone.
    const float w = 2 * ThemeValue(this, kMetricCheckBoxPadding) + box +
                    std::max(text, ThemeValue(this, kMetricCheckBoxMinTextWidth));
    layoutRect = Measured(this, w, box);
}

void cCheckBox::UpdateLayout() { LayOutGrown(*this); }

void cCheckBox::OnRender() {
    ThemeDrawRequest r;
    const bool laidOut = BeginPressableFrame(*this, r, ElementKind::CheckBox, [this](float hoverRate) {
        // The target is read from the bound value in each frame, so the mark also follows changes
        // made elsewhere in the program.
        checkFade.target = value && *value ? 1.f : 0.f;
        checkFade.Step(hoverRate);
    });
    if (!laidOut) return;
    r.down = HeldDown(*this);
    r.text = caption;
    r.amount = checkFade.value;
    r.checked = value && *value;
    r.focused = Focused(this);
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- cBindButton ----

cBindButton::cBindButton(cWnd* parent, int* bound, const char* text, float x, float y, int align, bool visible,
                         bool enabled)
    : caption(text), key(bound) {
    InitControl(this, parent, x, y, align, visible, enabled);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
}

cBindButton::~cBindButton() { caption.Free(); }

cStr cBindButton::KeyText() const {
    // While a key is awaited the dots replace the key's name, in the measured width as well as in
    // the drawing.
    if (state == 2) return cStr("...");
    return cInput::GetKeyName(key ? *key : -1);
}

bool cBindButton::HitTest(bool covered) {
    const bool over = PointerOver(this, covered);
    const bool focused = Focused(this);
    hoverFade.target = over || focused ? 1.f : 0.f;
    // The state runs 0 idle, 1 pressed, 2 waiting for a key, 3 key taken and waiting for its
    // release. Waiting keeps the button grown without a pointer or focus, and a press in progress
    // shrinks it.
    const bool hot = state == 2 || ((over || focused) && state != 1);
    growth.target = ThemeValue(this, hot ? kMetricHotGrow : kMetricIdleGrow);
    FollowPointer(this, over, focused);
    return over;
}

bool cBindButton::OnKeyDown(int k) {
    if (RefusesKeys(this)) return false;
    if (state == 2) {
        const int bound = key ? *key : -1;
        // Pressing the key that is already bound ends the wait without a write or a report.
        if (k != kKeyEsc && k != bound) {
            const int previous = bound;
            if (key) *key = k;
            // The address of a local is passed as the old value, so it is good only until this
            // call returns.
            Notify(this, kChangeKey, &previous, key);
        }
        if (k == kKeyEsc || k == kKeyWheelUp || k == kKeyWheelDown) {
            // No release follows a wheel notch; Esc cancels.
            ReleaseWidgetCapture();
            state = 0;
        } else {
            // The capture is kept until the new key goes up, so that its release is consumed here
            // too.
            state = 3;
        }
        return true;
    }
    // Reached with the capture held in state 1 or 3, where further key presses are swallowed.
    if (IsWidgetCaptured(this)) return true;
    const cVec2& p = Pointer();
    const bool inside = RectContains(visibleRect, p);
    const bool onCaption = RectContains(captionScreenRect, p);
    if (k == kKeyRightButton) {
        if (inside || onCaption) SetFocusChild(this);
        return false;
    }
    bool activates = false;
    if (IsActivationKey(k)) {
        activates = Focused(this);
    } else if (k == kKeyLeftButton) {
        // A click on the side caption gives the focus but does not start a press.
        if (!inside && onCaption) {
            SetFocusChild(this);
            return false;
        }
        activates = inside;
    }
    if (!activates) return false;
    // Set before the press begins, so state and capture agree by the time anything else looks at
    // the button.
    state = 1;
    BeginPress(*this, k, true);
    return true;
}

bool cBindButton::OnKeyUp(int k) {
    if (!IsWidgetCaptured(this)) return false;
    if (state == 3) {
        // Compared with the bound value itself, which OnKeyDown has just written; releases of
        // other keys are swallowed.
        if (key && k == *key) {
            state = 0;
            ReleaseWidgetCapture();
        }
        return true;
    }
    if (k == pressKey) {
        if (RectContains(releaseRect, Pointer()) || k != kKeyLeftButton) {
            // The release of the activating press begins the wait. The capture is deliberately not
            // released here, as the next key press has to arrive at this button.
            state = 2;
            growth.Set(ThemeValue(this, kMetricHotGrow));
        } else {
            state = 0;
            ReleaseWidgetCapture();
        }
        // With pressKey at -1, key releases during the wait change nothing.
        pressKey = -1;
    }
    return true;
}

void cBindButton::Measure() {
    const float pad = ThemeValue(this, kMetricBindButtonPadding);
    const float h = ThemeValue(this, kMetricBindButtonHeight);
    const bool outside = ThemeValue(this, kMetricBindButtonSideCaption) != 0;
    const float captionW = TextWidth(this, kMetricBindButtonFont, caption.c_str());
    // With a side caption the label part has no width and the key part fills the whole button; the
    // caption is then measured separately below.
    const float labelW = outside ? 0 : 2 * pad + std::max(captionW, ThemeValue(this, kMetricBindButtonMinCaptionWidth));
    const cStr keyText = KeyText();
    const float keyW =
        2 * pad + std::max(TextWidth(this, kMetricBindButtonFont, keyText.c_str()), ThemeValue(this, kMetricBindButtonMinKeyWidth));
    outerRect = Measured(this, labelW + keyW, h);
    // The parts split the button without a gap: starting at x 10 with a label of 60 and a key part
    // of 40, they cover 10 to 70 and 70 to 110.
    labelPart = {outerRect.x0, outerRect.y0, outerRect.x0 + labelW, outerRect.y1};
    keyPart = {labelPart.x1, outerRect.y0, labelPart.x1 + keyW, outerRect.y1};
    MeasureSideCaption(*this, outerRect, outside, captionW);
}

void cBindButton::UpdateLayout() {
    if (NoArea(this)) return;
    Measure();
    const cVec2 origin = ChildOrigin(parent);
    // The three parts are moved before PlaceGrown rounds placedRect, so each is rounded once from
    // its exact position.
    placedRect = Moved(outerRect, origin);
    placedLabel = RoundRect(Moved(labelPart, origin));
    placedKey = RoundRect(Moved(keyPart, origin));
    PlaceGrown(this, placedRect, growth.value, growthTransform, releaseRect);
    cWnd::UpdateLayout();
    PlaceSideCaption(*this, origin);
}

void cBindButton::OnRender() {
    ThemeDrawRequest r;
    if (!BeginPressableFrame(*this, r, ElementKind::BindButton, [](float) {})) return;
    r.down = state == 2 || (state == 1 && HeldDown(*this));
    r.text = caption;
    r.text2 = KeyText();
    r.partRects[0] = placedLabel;
    r.partRects[1] = placedKey;
    r.auxRect = captionPlacedRect;
    r.focused = Focused(this);
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- cSlider ----

cSlider::cSlider(cWnd* parent, int* value, int* min, int* max, const char* text, float x, float y, int align,
                 bool visible, bool enabled)
    : intValue(value), intMin(min), intMax(max), caption(text) {
    InitControl(this, parent, x, y, align, visible, enabled);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
    // The highlight of the maximum end starts in its final state, so a slider created at its
    // maximum does not fade it in.
    maxEndFade.Set(Value() >= Max() ? 1.f : 0.f);
}

cSlider::cSlider(cWnd* parent, float* value, float* min, float* max, const char* text, float x, float y,
                 int align, bool visible, bool enabled)
    : floatValue(value), floatMin(min), floatMax(max), caption(text) {
    InitControl(this, parent, x, y, align, visible, enabled);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
    maxEndFade.Set(Value() >= Max() ? 1.f : 0.f);
}

cSlider::~cSlider() {
    minText.Free();
    maxText.Free();
    caption.Free();
}

// The int binding wins if it is set; without any binding the value is 0. Ints pass through float
// here, which holds whole numbers exactly up to 16777216.
float cSlider::Value() const {
    if (intValue) return static_cast<float>(*intValue);
    return floatValue ? *floatValue : 0;
}
float cSlider::Min() const {
    if (intValue) return intMin ? static_cast<float>(*intMin) : 0;
    return floatMin ? *floatMin : 0;
}
float cSlider::Max() const {
    if (intValue) return intMax ? static_cast<float>(*intMax) : 0;
    return floatMax ? *floatMax : 0;
}

cStr cSlider::ValueText(float v) const {
    if (intValue) return cStr::Format("%d", static_cast<int>(v));
    int decimals = static_cast<int>(ThemeValue(this, kMetricSliderDecimals));
    decimals = std::clamp(decimals, 0, 9);
    // Builds the format first: 2 decimals give "%.2f". The clamp above keeps the count to one
    // digit.
    const cStr format = cStr::Format("%%.%df", decimals);
    return cStr::Format(format.c_str(), static_cast<double>(v));
}

// Moves the value by one keyboard step and keeps it within the limits. Nothing is reported to the
// parent from here.
void cSlider::Step(int direction) {
    if (intValue) {
        const int lo = intMin ? *intMin : 0, hi = intMax ? *intMax : 0;
        // No range, no step.
        if (hi <= lo) return;
        int count = static_cast<int>(ThemeValue(this, kMetricSliderIntSteps));
        if (count < 1) count = 1;
        // The subtraction is done in long long because the span of two ints may not fit an int. A
        // range of 0 to 100 in 10 steps moves by 10; a range of 0 to 5 would give 0, which the
        // next line raises to 1 so the value still moves.
        int s = static_cast<int>((static_cast<long long>(hi) - lo) / count);
        if (s < 2) s = 1;
        // Widened so that a step from a value near the int limits cannot overflow before the
        // clamp.
        long long v = static_cast<long long>(*intValue) + (direction < 0 ? -s : s);
        *intValue = static_cast<int>(std::clamp<long long>(v, lo, hi));
    } else if (floatValue) {
        const float lo = Min(), hi = Max();
        // Written as a negation so that a limit that is not a number also stops the step;
        // std::clamp needs ordered limits.
        if (!(hi > lo)) return;
        float count = ThemeValue(this, kMetricSliderFloatSteps);
        // A step count that is zero, negative or not a number makes one step cover the whole
        // range.
        if (!(count > 0)) count = 1;
        const float s = (hi - lo) / count;
        *floatValue = std::clamp(*floatValue + (direction < 0 ? -s : s), lo, hi);
    }
}

bool cSlider::HitTest(bool covered) {
    const bool over = PointerOver(this, covered);
    const bool focused = Focused(this);
    hoverFade.target = over || focused ? 1.f : 0.f;
    // Only keyboard stepping uses the pressed size. A drag keeps the hot one, which matches the
    // hot track that UpdateLayout measures the pointer against.
    growth.target = ThemeValue(this, stepping                ? kMetricPressedGrow
                                     : over || focused      ? kMetricHotGrow
                                                            : kMetricIdleGrow);
    const bool atMax = Value() >= Max();
    // The maximum end lights up when the value has reached it or when the pointer rests on it.
    maxEndFade.target = atMax || (over && RectContains(rightEndRect, Pointer())) ? 1.f : 0.f;
    FollowPointer(this, over, focused);
    return over;
}

bool cSlider::OnKeyDown(int key) {
    if (!IsVisible() || !IsEnabled()) return false;
    if (IsWidgetCaptured(this)) return true;
    if ((key == kKeyHome || key == kKeyEnd) && Focused(this)) {
        // The limits as they stand; nothing is clamped or reported.
        if (intValue) {
            int* limit = key == kKeyHome ? intMin : intMax;
            if (limit) *intValue = *limit;
        } else if (floatValue) {
            float* limit = key == kKeyHome ? floatMin : floatMax;
            if (limit) *floatValue = *limit;
        }
        return true;
    }
    const cVec2& p = Pointer();
    const bool inside = RectContains(visibleRect, p);
    if (key == kKeyRightButton) {
        if (inside || RectContains(captionScreenRect, p)) SetFocusChild(this);
        return false;
    }
    if (key != kKeyLeftButton) return false;
    // Outside the slider a left click can still land on the side caption, which only takes the
    // focus and leaves the click to others.
    if (!inside) {
        if (RectContains(captionScreenRect, p)) SetFocusChild(this);
        return false;
    }
    CaptureWidget(this);
    ActivateParent(this);
    SetFocusChild(this);
    // The value before the drag, kept so that the release can report one change from start to end.
    // The drag itself happens in UpdateLayout.
    if (intValue) startInt = *intValue;
    else startValue = Value();
    return true;
}

bool cSlider::OnChar(int code, bool isKey) {
    if (!IsVisible() || !IsEnabled()) return false;
    if (IsWidgetCaptured(this)) {
        // Each repeat of the held key steps again. Other characters are swallowed, as is
        // everything typed during a mouse drag, when stepping is false.
        if (stepping && isKey && code == stepKey) Step(code == kKeyLeft || code == kKeyLeftThumbLeft ||
                                                               code == kKeyRightThumbLeft ? -1 : 1);
        return true;
    }
    if (!isKey) return false;
    int direction = 0;
    switch (code) {
    case kKeyLeft: case kKeyLeftThumbLeft: case kKeyRightThumbLeft: direction = -1; break;
    case kKeyRight: case kKeyLeftThumbRight: case kKeyRightThumbRight: direction = 1; break;
    default: return false;
    }
    if (!Focused(this)) return false;
    // The first step is taken at once; the capture then ties the repeats to this key until OnKeyUp
    // sees it released.
    Step(direction);
    CaptureWidget(this);
    stepping = true;
    stepKey = code;
    return true;
}

bool cSlider::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    // Key stepping ends only with the key that began it, and unlike a drag it ends without a
    // report.
    if (stepping) {
        if (key == stepKey) {
            ReleaseWidgetCapture();
            stepping = false;
            stepKey = -1;
        }
        return true;
    }
    // A drag ends wherever the pointer is, since there is no release rectangle to leave. It
    // reports only if the value differs from the one at the start.
    if (key == kKeyLeftButton) {
        ReleaseWidgetCapture();
        if (intValue) {
            if (*intValue != startInt) Notify(this, kChangeSliderInt, &startInt, intValue);
        } else if (floatValue && *floatValue != startValue) {
            Notify(this, kChangeSliderFloat, &startValue, floatValue);
        }
        // Cleared after the report, because the report passes the addresses of these very members.
        startValue = 0;
        startInt = 0;
    }
    return true;
}

void cSlider::Measure() {
    // Kept as members because OnRender sends the same texts that were measured here.
    minText = ValueText(Min());
    maxText = ValueText(Max());
    const float wMin = TextWidth(this, kMetricSliderFont, minText.c_str());
    const float wMax = TextWidth(this, kMetricSliderFont, maxText.c_str());
    // The wider limit stands in for the current value, so the measured width does not jump while
    // the value changes.
    const float m = std::max(wMin, wMax);
    const float captionW = TextWidth(this, kMetricSliderFont, caption.c_str());
    const float labelWidth = ThemeValue(this, kMetricSliderValueSeparatorWidth) + captionW + m;
    const float pad = ThemeValue(this, kMetricSliderValuePadding);
    const float leftDefault = ThemeValue(this, kMetricSliderMinValueWidth);
    const float rightDefault = ThemeValue(this, kMetricSliderMaxValueWidth);
    const int leftFit = static_cast<int>(ThemeValue(this, kMetricSliderLeftFit));
    const int rightFit = static_cast<int>(ThemeValue(this, kMetricSliderRightFit));
    const int trackFit = static_cast<int>(ThemeValue(this, kMetricSliderTrackFit));
    leftEndWidth = leftDefault;
    // Fit 1 widens the left end to its own text and fit 3 to the wider of both limits; the right
    // end does the same with 2 and 3. Other codes keep the theme's width, which is also the
    // minimum.
    if (leftFit == 1 || leftFit == 3) leftEndWidth = std::max(leftEndWidth, 2 * pad + (leftFit == 3 ? m : wMin));
    rightEndWidth = rightDefault;
    if (rightFit == 2 || rightFit == 3) rightEndWidth = std::max(rightEndWidth, 2 * pad + (rightFit == 3 ? m : wMax));
    float w = ThemeValue(this, kMetricSliderWidth);
    // Gives up the room of the edit field and the gap, so that slider and field together take the
    // width of a slider alone.
    if (besideEdit)
        w -= 2 * ThemeValue(this, kMetricEditPadding) + ThemeValue(this, kMetricEditNarrowWidth) +
             ThemeValue(this, kMetricFieldGap);
    // Taken from the default end widths, so an end that grows widens the slider instead of
    // shortening the track. Width 200 with ends of 30 leaves 140; if the left end needs 50, the
    // slider becomes 220 wide.
    float middle = w - leftDefault - rightDefault;
    if (trackFit == 3) middle = 2 * pad + m;
    else if (trackFit == 5) middle = 2 * pad + labelWidth;
    const float h = ThemeValue(this, kMetricSliderHeight);
    layoutRect = Measured(this, std::max(w, leftEndWidth + middle + rightEndWidth), h);
    MeasureSideCaption(*this, layoutRect, ThemeValue(this, kMetricSliderSideCaption) != 0, captionW);
}

void cSlider::UpdateLayout() {
    if (NoArea(this)) return;
    Measure();
    const cVec2 origin = ChildOrigin(parent);
    // Left unrounded here, so the track ends and the drag below work with exact positions.
    placedRect = Moved(layoutRect, origin);
    cMat4 hot;
    HighlightMatrices(placedRect, growth.value, ThemeValue(this, kMetricHotGrow), &growthTransform, &hot);
    windowRect = placedRect.Transformed(growthTransform);
    const cBounds2& r = placedRect;
    leftEnd = {r.x0, r.y0, r.x0 + leftEndWidth, r.y1};
    rightEnd = {r.x1 - rightEndWidth, r.y0, r.x1, r.y1};
    const float midY = (r.y0 + r.y1) / 2;
    const cVec2 a(r.x0 + leftEndWidth, midY), b(r.x1 - rightEndWidth, midY);
    const float trackLength = b.x - a.x;
    // A track too short to drag on keeps the previous screen rectangle.
    if (trackLength <= 0.001f) return;
    // The drag uses the track at full hot size rather than at its current growth, so the value
    // under a resting pointer does not drift while the slider is still growing.
    const cVec2 ha = hot.TransformPoint2(a), hb = hot.TransformPoint2(b);
    const float lo = Min(), hi = Max();
    // Guards both divisions and interpolations by the range: equal or reversed limits give an
    // empty track instead of a division by zero.
    const bool ranged = hi > lo;
    // The layout is where a drag changes the value, so it must run for the value to follow the
    // pointer. Keyboard stepping also holds the capture but must not be overridden by the pointer.
    if (IsWidgetCaptured(this) && !stepping) {
        const cVec2& p = Pointer();
        const float dx = hb.x - ha.x, dy = hb.y - ha.y;
        const float len2 = dx * dx + dy * dy;
        // Projects the pointer onto the track, so distance across it does not matter. For a track
        // from x 100 to 300 and a pointer at 150, t is 0.25; an int range of 0 to 10 then gives
        // 2.5, which rounds to 3.
        float t = len2 > 0 ? ((p.x - ha.x) * dx + (p.y - ha.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.f, 1.f);
        // Without a range the drag writes the minimum.
        if (intValue) {
            *intValue = ranged ? static_cast<int>(std::floor(lo + (hi - lo) * t + 0.5f)) : (intMin ? *intMin : 0);
        } else if (floatValue) {
            *floatValue = ranged ? lo + (hi - lo) * t : lo;
        }
    }
    // Follows the current growth, as HitTest compares it with the pointer on the slider as drawn.
    rightEndRect = rightEnd.Transformed(growthTransform);
    const float f = ranged ? std::clamp((Value() - lo) / (hi - lo), 0.f, 1.f) : 0.f;
    // The fill includes the left end: at the minimum it covers just that end, and at the maximum
    // it stops where the right end begins. With a left end of 30, a track of 140 and half the
    // range it is 100 wide.
    fillRect = {r.x0, r.y0, r.x0 + f * trackLength + leftEndWidth, r.y1};
    cWnd::UpdateLayout();
    PlaceSideCaption(*this, origin);
}

void cSlider::OnRender() {
    ThemeDrawRequest r;
    if (!BeginPressableFrame(*this, r, ElementKind::Slider, [this](float hoverRate) { maxEndFade.Step(hoverRate); }))
        return;
    r.down = IsWidgetCaptured(this);
    r.amount = maxEndFade.value;
    r.text = caption;
    // Formatted after the layout inside BeginPressableFrame, so it shows the value the drag has
    // just written.
    r.text2 = ValueText(Value());
    r.auxRect = fillRect;
    r.labelRect = captionPlacedRect;
    r.sideTexts[0] = minText;
    r.sideTexts[1] = maxText;
    r.partRects[0] = leftEnd;
    r.partRects[1] = rightEnd;
    r.focused = Focused(this);
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- cToolBar ----

cToolBar::cToolBar(cWnd* p, bool shown, bool on) { InitControl(this, p, 0, 0, 0, shown, on); }

// Places the visible children one after another from the scroll offset, and leaves the end of the
// row in rowX. With a scroll of -20 and widths of 30 and 40 they start at -20 and 10, and rowX
// ends at 50. Hidden children take no room.
void cToolBar::LayRow() {
    rowX = scroll;
    // Negative because the child space starts at the bar's top edge and y points up.
    rowY = -clientRect.Height() / 2;
    for (cWnd* child : children) {
        if (!child->IsVisible()) continue;
        child->anchorX = rowX;
        child->anchorY = rowY;
        child->anchorCode = 4;
        rowX += child->GetControlWidth();
    }
}

void cToolBar::UpdateLayout() {
    if (!parent || parent->childrenClip.IsEmpty()) {
        // An empty innerRect is what makes NoArea true for the children, so they are switched off
        // along with the bar.
        childrenClip = visibleRect = innerRect = clientRect = EmptyRect();
        return;
    }
    // The bar is placed from the parent's whole window rectangle, not from the area the parent
    // lays its children out in.
    const cBounds2& pr = parent->windowRect;
    const float top = pr.y1 + ThemeValue(this, kMetricToolBarOffsetTop);
    const cBounds2 bar{pr.x0 + ThemeValue(this, kMetricToolBarOffsetLeft),
                       top - ThemeValue(this, kMetricToolBarHeight),
                       pr.x1 + ThemeValue(this, kMetricToolBarOffsetRight), top};
    windowRect = visibleRect = childrenClip = clientRect = innerRect = bar;
    // The row scrolls by its children's positions, not by the scroll rect.
    scrollRect = {0, -bar.Height(), bar.Width(), 0};
    const float width = bar.Width();
    LayRow();
    // The scroll limit stays frozen during a drag, so the row does not shift under the pointer.
    if (!IsWidgetCaptured(this)) {
        // The scroll at which the row's end meets the bar's right edge: a row of 160 in a bar of
        // 100 gives -60, from any scroll that leaves the row overhanging.
        minScroll = rowX > width ? scroll + (width - rowX) : scroll;
        if (rowX < width) {
            // Closes a gap on the right after the bar widened or a child went away, but does not
            // pull the row past its start. With a bar of 100, a scroll of -80 and a row ending at
            // 80, the scroll becomes -60; the row is then laid again.
            scroll = std::min(scroll + (width - rowX), 0.f);
            LayRow();
            minScroll = rowX > width ? scroll + (width - rowX) : scroll;
        }
    }
}

bool cToolBar::OnKeyDown(int key) {
    // Both are 0 when the whole row fits, and then there is nothing to drag.
    if (!IsVisible() || !IsEnabled() || (scroll == 0 && minScroll == 0)) return false;
    if (IsWidgetCaptured(this)) return true;
    const cVec2& p = Pointer();
    if (key != kKeyMiddleButton || !RectContains(visibleRect, p)) return false;
    CaptureWidget(this);
    ActivateParent(this);
    // Offsets are taken from the grab point, so the row follows the pointer exactly and returns
    // when the pointer does.
    scrollAtGrab = scroll;
    grabX = p.x;
    return true;
}

bool cToolBar::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    // The lower bound is held at or below 0 because std::clamp needs its bounds in order.
    scroll = std::clamp(scrollAtGrab + (Pointer().x - grabX), std::min(minScroll, 0.f), 0.f);
    return true;
}

bool cToolBar::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    if (key == kKeyMiddleButton) ReleaseWidgetCapture();
    return true;
}

// Claims the pointer only during a drag, so an idle bar does not take it from whatever lies
// beneath.
bool cToolBar::HitTest(bool covered) { return IsWidgetCaptured(this) && !covered; }

bool cToolBar::GetCursor(int& cursor) {
    if (!IsWidgetCaptured(this)) return false;
    cursor = 6;
    return true;
}

void cToolBar::OnRender() {
    // Also with a parent that has no child area: the bar then empties itself,
    // so that neither it nor its children answer the pointer.
    UpdateLayout();
}

// ---- cLabel ----

cLabel::cLabel(cWnd* parent, cStr* bound, const char* text, float x, float y, int align, bool visible,
               bool enabled)
    : caption(text), text(bound) {
    InitControl(this, parent, x, y, align, visible, enabled);
}

// Frees only the caption; the bound string belongs to whoever passed it in.
cLabel::~cLabel() { caption.Free(); }

void cLabel::Measure() {
    const float h = ThemeValue(this, kMetricLabelHeight);
    // The width comes from the theme alone, so the layout stays still when the bound text changes.
    layoutRect = Measured(this, 2 * ThemeValue(this, kMetricLabelPadding) + ThemeValue(this, kMetricLabelWidth), h);
    if (!caption.IsEmpty()) {
        const float w = TextWidth(this, kMetricLabelFont, caption.c_str()) + 2 * ThemeValue(this, kMetricCaptionPadding);
        captionRect = {layoutRect.x0 - w, layoutRect.y1 - h, layoutRect.x0, layoutRect.y1};
    } else {
        captionRect = EmptyRect();
    }
    fullRect = cBounds2::Union(layoutRect, captionRect);
}

void cLabel::UpdateLayout() {
    if (NoArea(this)) return;
    Measure();
    const cVec2 origin = ChildOrigin(parent);
    windowRect = RoundRect(Moved(layoutRect, origin));
    // An absent caption stays empty instead of being moved to the origin as a rectangle.
    captionPlacedRect = captionRect.IsEmpty() ? EmptyRect() : RoundRect(Moved(captionRect, origin));
    cWnd::UpdateLayout();
}

void cLabel::OnRender() {
    if (NoArea(this)) return;
    UpdateLayout();
    UpdateFades();
    ThemeDrawRequest r;
    FillControlRequest(this, r, ElementKind::Label);
    r.rect = windowRect;
    r.auxRect = captionPlacedRect;
    // Read from the bound string in each frame, so changes show without a notification. Without a
    // binding the text stays empty.
    if (text) r.text = *text;
    r.text2 = caption;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- cSeparator ----

cSeparator::cSeparator(cWnd* parent, bool shown) {
    InitControl(this, parent, 0, 0, 0, shown, true);
    // Overrides what InitControl derived from IsEnabled, so the separator starts at full strength
    // in any case.
    enable = {1, 1};
}

// Chooses between the two shapes: a vertical line in a tool bar's row, or a horizontal one across
// the parent.
bool cSeparator::InToolBar() const { return parent && parent->GetKind() == kKindToolBar; }

float cSeparator::GetControlWidth() { return ThemeValue(this, kMetricToolBarSeparatorWidth); }

void cSeparator::Measure() {
    if (InToolBar()) {
        // Spans the bar's full height, downwards from 0 because y points up. The anchor it is then
        // moved to is the one LayRow assigned.
        layoutRect = {0, -parent->clientRect.Height(), ThemeValue(this, kMetricToolBarSeparatorWidth), 0};
        layoutRect.MoveTo(anchorCode, anchorX, anchorY);
        return;
    }
    if (layoutRect.IsEmpty()) layoutRect = {0, 0, 0, 0};
    layoutRect.MoveTo(anchorCode, anchorX, anchorY);
    // The anchor decides only the height at which the line lies. Its horizontal extent is replaced
    // by the full child area.
    const float width = parent ? ChildArea(parent).Width() : 0;
    layoutRect.x0 = 0;
    layoutRect.x1 = width;
    // The thickness hangs below the top edge: a top of -40 and a thickness of 2 give -42 to -40.
    layoutRect.y0 = layoutRect.y1 - ThemeValue(this, kMetricSeparatorThickness);
}

void cSeparator::UpdateLayout() {
    if (NoArea(this)) return;
    Measure();
    windowRect = RoundRect(Moved(layoutRect, ChildOrigin(parent)));
    cWnd::UpdateLayout();
}

void cSeparator::OnRender() {
    if (NoArea(this)) return;
    UpdateLayout();
    UpdateFades();
    ThemeDrawRequest r;
    FillControlRequest(this, r, ElementKind::Separator);
    r.rect = windowRect;
    // Tells the theme the direction, in agreement with the branch Measure took.
    r.vertical = InToolBar();
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

}  // namespace comms
