/*
 * Gives each window in a widget tree its default behaviour: clipping, scroll bars, resize grips,
 * mouse handling, fades and drawing. UpdateLayout turns the window, inner and content rectangles
 * into part rectangles; HitTestPart maps the mouse to a part number, and that number then drives
 * pressing, dragging, repeat scrolling, cursors and highlights. Scrolling moves only scrollRect,
 * and a later UpdateLayout clamps it and places the thumbs again. A parent has to be laid out
 * before its children, since they clip against its childrenClip. Coordinates grow upwards, so y1
 * is the top of a rectangle. Questions a window doesn't answer itself mostly go to its parent.
 */
#include "comms/widgets/wnd.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

// Both ends count as inside, so a point on the edge shared by two neighbouring rectangles is in
// both. That makes the order of tests in HitTestPart matter.
bool Inside(const cBounds2& r, const cVec2& p) { return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1; }

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
float Whole(float v) { return std::floor(v + 0.5f); }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The point of the segment a..b closest to p (clamped to the ends).
cVec2 ClosestOnTrack(const cVec2& a, const cVec2& b, const cVec2& p) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // With its ends practically together the segment has no direction, and the division by len2
    // below would blow up, so the start point stands for the whole track.
    if (len2 <= 0.001f * 0.001f) return a;
    // t is the projection of p along the segment, 0 at a and 1 at b. For a track from y 100 down
    // to y 0 and a point at y 75, t is 0.25; a point at y 130 gives -0.3, which is clamped to 0.
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    t = Clamp01(t);
    return {a.x + t * dx, a.y + t * dy};
}

void StepFade(cWnd::Fade& f, float target, float rate) {
    f.target = target;
    f.value = StepTowards(f.value, target, rate);
}

// Part cursors: -1 when the part has none.
int PartCursor(int part) {
    switch (part) {
    case kPartPan: return 6;
    case kPartLeftEdge: case kPartRightEdge: return 2;
    case kPartTopEdge: case kPartBottomEdge: return 3;
    case kPartBottomRight: case kPartTopLeft: return 5;
    case kPartBottomLeft: case kPartTopRight: return 4;
    default: return -1;
    }
}

// Indexes into highlight, not part numbers. The two bar entries hold how far the bar has faded in,
// while the other six hold hover and press highlights.
enum { kFadeVThumb, kFadeVBar, kFadeHThumb, kFadeHBar, kFadeUp, kFadeDown, kFadeLeft, kFadeRight };

}  // namespace

// Moves current towards target by at most frame time times rate and lands on it exactly. With a
// step of 0.25, 0.9 heading for 1 becomes 1, not 1.15, so a fade never swings around its goal.
float StepTowards(float current, float target, float rate) {
    const float step = cTimer::GetFrameTime() * rate;
    const float gap = target - current;
    if (gap > 0) return current + std::min(gap, step);
    if (gap < 0) return current - std::min(-gap, step);
    return current;
}

// Builds scalings about the rectangle's centre that grow its longer side by the margin at both
// ends. The factor is shared by x and y, so the shorter side grows less: a 100 by 20 rectangle
// with margin 5 scales by 1.1 to 110 by 22. Either output may be null and is then skipped.
void HighlightMatrices(const cBounds2& rect, float margin, float themeMargin, cMat4* outA, cMat4* outB) {
    const float e = std::max(rect.x1 - rect.x0, rect.y1 - rect.y0);
    const cVec3 centre((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2, 0);
    auto build = [&](float m) {
        // A rectangle without extent is left unscaled rather than divided by zero.
        const float s = e != 0 ? (2 * m + e) / e : 1;
        return cMat4::ScalingAroundXYZ(centre, s, s, 1);
    };
    if (outA) *outA = build(margin);
    if (outB) *outB = build(themeMargin);
}

// The bar fades start at their shown value, so a bar that is visible from the beginning doesn't
// fade in on the first frames.
cWnd::cWnd() {
    highlight[kFadeVBar] = {1, 1};
    highlight[kFadeHBar] = {1, 1};
}

cWnd::~cWnd() {
    for (cWnd* child : children) RemoveWidget(child, true);
    if (popup) RemoveWidget(popup, true);
    // By now any derived part of this object has been destroyed, so whoever receives the notice
    // can rely on no more than the pointer and the base members. The default handler passes the
    // same pointer on up the tree.
    if (parent) parent->OnChildDestroyed(this);
    children.Free();
}

float cWnd::Metric(int metric) const { return widget_hooks::GetThemeMetric(GetTheme(), metric); }

// Defaults of the window operations: most pass up the tree.
int cWnd::GetKind() { return 0; }
void cWnd::OnChildChanged(int childId, int change, const void* oldValue, const void* newValue) {
    if (parent) parent->OnChildChanged(childId, change, oldValue, newValue);
}
void cWnd::Activate() {
    if (parent) parent->Activate();
}
// An ancestor has to override this for any window below it to count as active; a tree without such
// an override is inactive, and then OnKeyDown ignores the wheel.
bool cWnd::IsActive() { return parent ? parent->IsActive() : false; }
int cWnd::GetWindowState() { return parent ? parent->GetWindowState() : 2; }
// The root's fade answers for the whole tree, so children dim and brighten together with it
// instead of each at its own pace.
float cWnd::GetActiveFade() { return parent ? parent->GetActiveFade() : active.value; }
float cWnd::GetOpacity() { return parent ? parent->GetOpacity() : 1.0f; }
cBounds2 cWnd::GetControlRect() { return EmptyRect(); }
bool cWnd::HasKeyboardFocus(cWnd* child) { return parent ? parent->HasKeyboardFocus(child) : false; }
bool cWnd::IsFocusChild(cWnd* child) { return parent ? parent->IsFocusChild(child) : false; }
void cWnd::SetFocusChild(cWnd* child) {
    if (parent) parent->SetFocusChild(child);
}
void cWnd::OnChildDestroyed(cWnd* child) {
    if (parent) parent->OnChildDestroyed(child);
}
float cWnd::GetControlWidth() { return 0; }
void cWnd::Measure() {}
// The request climbs the tree until an ancestor overrides SetFocusChild; if none does, it ends at
// the root without effect.
void cWnd::Focus() { SetFocusChild(this); }
bool cWnd::IsTabStop() { return false; }
void cWnd::SetTabStop(bool) {}
void cWnd::MoveFocus(int) {}
float cWnd::GetLineStep() { return Metric(kMetricLineStep); }
float cWnd::GetWheelStep() { return Metric(kMetricWheelStep); }

// Both flags are inherited: hiding or disabling a window does the same to everything below it,
// without touching the children's own flags, so they return to their former state afterwards.
bool cWnd::IsVisible() const { return visible && (!parent || parent->IsVisible()); }
bool cWnd::IsEnabled() const { return enabled && (!parent || parent->IsEnabled()); }

// Returns null for a window that is itself the root, so callers need a fallback such as the one in
// TreeLayer. GetTheme starts at this instead and works for a root too.
cWnd* cWnd::GetRoot() const {
    if (!parent) return nullptr;
    cWnd* w = parent;
    while (w->parent) w = w->parent;
    return w;
}

cTheme* cWnd::GetTheme() const {
    const cWnd* w = this;
    while (w->parent) w = w->parent;
    return w->theme;
}

int cWnd::GetDepth() const {
    int depth = 0;
    for (const cWnd* w = parent; w; w = w->parent) ++depth;
    return depth;
}

namespace {
// Widgets added to a tree share the layer of its root. A layer of -1 is replaced by 3.
int TreeLayer(const cWnd* w) {
    const cWnd* root = w->GetRoot();
    const int layer = GetWidgetLayer(root ? root : w);
    return layer == -1 ? 3 : layer;
}
}  // namespace

int cWnd::AddChild(cWnd* child) {
    const int id = AddWidget(child, TreeLayer(this));
    // A null child still goes through AddWidget and yields its id, but is kept out of the list
    // because the tree walks dereference every entry.
    if (child) children.Add(child);
    return id;
}

// The popup is held apart from children: CollectDescendants doesn't report it, while the
// destructor and OnRaise deal with it separately.
int cWnd::SetPopup(cWidget* widget) {
    const int id = AddWidget(widget, TreeLayer(this));
    popup = widget;
    return id;
}

// Appends depth first, each window ahead of its own descendants, and leaves earlier entries of out
// in place. With skipClosedPanels a closed window of kind 8 is still listed, but nothing beneath
// it is.
void cWnd::CollectDescendants(cList<cWnd*>& out, bool skipClosedPanels) {
    for (cWnd* child : children) {
        out.Add(child);
        if (skipClosedPanels && child->GetKind() == 8 && !child->IsOpen()) continue;
        child->CollectDescendants(out, skipClosedPanels);
    }
}

// Returns the part under the mouse, or 0 for none. The first match wins, so scroll bars take
// precedence over resize borders, and the thumb over the page areas that share its edges.
int cWnd::HitTestPart() {
    const cVec2& p = cInput::GetMousePos();
    if (!Inside(visibleRect, p)) return 0;
    if (vBarShown) {
        if (Inside(vThumb, p)) return kPartVThumb;
        if (Inside(pageUp, p)) return kPartPageUp;
        if (Inside(pageDown, p)) return kPartPageDown;
        if (Inside(upArrow, p)) return kPartUpArrow;
        if (Inside(downArrow, p)) return kPartDownArrow;
    }
    if (hBarShown) {
        if (Inside(hThumb, p)) return kPartHThumb;
        if (Inside(pageLeft, p)) return kPartPageLeft;
        if (Inside(pageRight, p)) return kPartPageRight;
        if (Inside(leftArrow, p)) return kPartLeftArrow;
        if (Inside(rightArrow, p)) return kPartRightArrow;
    }
    if (resizable) {
        if (Inside(rightBand, p)) return kPartRightEdge;
        if (Inside(leftBand, p)) return kPartLeftEdge;
        if (Inside(topBand, p)) return kPartTopEdge;
        if (Inside(bottomBand, p)) return kPartBottomEdge;
        static const int order[4][2] = {{0, kPartTopLeft}, {2, kPartBottomRight}, {3, kPartBottomLeft}, {1, kPartTopRight}};
        // A corner grip is L-shaped: its square counts except for the inner square cut out of it,
        // which belongs to the window's interior.
        for (const auto& g : order)
            if (Inside(grip[g[0]], p) && !Inside(gripInner[g[0]], p)) return g[1];
    }
    return 0;
}

// Keeps scrollRect covering the client area, which spans 0 to w across and -h to 0 down. The order
// decides what happens when the content is too small: with w 100 and a rectangle from 0 to 50, the
// first step moves it to 50..100 and the third back to 0..50. Left and top therefore win.
void cWnd::ClampScroll() {
    const float w = clientRect.Width(), h = clientRect.Height();
    if (scrollRect.x1 < w) scrollRect.Offset(w - scrollRect.x1, 0);
    if (scrollRect.y0 > -h) scrollRect.Offset(0, -h - scrollRect.y0);
    if (scrollRect.x0 > 0) scrollRect.Offset(-scrollRect.x0, 0);
    if (scrollRect.y1 < 0) scrollRect.Offset(0, -scrollRect.y1);
}

void cWnd::UpdateLayout() {
    using namespace widget_hooks;
    visibleRect = parent ? cBounds2::Intersect(windowRect, parent->childrenClip) : windowRect;
    // Without an inner area there is nothing to scroll or to show children in. The bar and grip
    // rectangles keep what the previous layout gave them.
    if (innerRect.IsEmpty()) {
        childrenClip = EmptyRect();
        return;
    }
    const float barW = Metric(kMetricBarWidth);
    const float arrow = Metric(kMetricArrowLength);
    const float minThumb = Metric(kMetricMinThumb);
    const bool inside = Metric(kMetricBarsInside) != 0;
    clientRect = innerRect;
    // Bars drawn inside take their room from the client area. The flags are those left by the
    // previous layout, as this call decides them only further down.
    if (inside) {
        if (vBarShown) clientRect.x1 -= barW;
        if (hBarShown) clientRect.y0 += barW;
    }
    if (fitWidth) scrollRect.x1 = scrollRect.x0 + std::min(clientRect.Width(), maxContentWidth);
    clientClip = parent ? cBounds2::Intersect(clientRect, parent->childrenClip) : clientRect;
    childrenClip = clientClip;
    // A direction that can't scroll is pinned to offset zero and to the inner size, which discards
    // any offset it had.
    if (!vScroll) {
        scrollRect.y1 = 0;
        scrollRect.y0 = -innerRect.Height();
    }
    if (!hScroll) {
        scrollRect.x0 = 0;
        scrollRect.x1 = innerRect.Width();
    }
    // Clamping has to come after the rectangles above are final, because it compares scrollRect
    // with the client size.
    if (vScroll || hScroll) ClampScroll();

    if (vScroll) {
        const float right = innerRect.x1 + Metric(kMetricVBarOffsetX);
        const float top = innerRect.y1 + Metric(kMetricVBarOffsetY);
        float bottom = innerRect.y0 + Metric(kMetricVBarBottomMargin);
        if (inside && hBarShown) bottom += barW;
        vBar = {right - barW, bottom, right, top};
        upArrow = {vBar.x0, vBar.y1 - arrow, vBar.x1, vBar.y1};
        downArrow = {vBar.x0, vBar.y0, vBar.x1, vBar.y0 + arrow};
        // The track is what remains for movement and proportional length once arrows and minimum
        // thumb are taken off. Bar 200, arrows 16 and minimum 18 leave 150. With a client height
        // of 200 and content of 600, fraction is 1/3 and scale 0.25, so the thumb is 18 + 50 = 68
        // long. Scrolled to the end, 400 hidden units shift it by 100, and 68 + 100 fills the 168
        // between the arrows.
        const float track = vBar.Height() - 2 * arrow - minThumb;
        const float contentH = contentRect.Height();
        float fraction = 1, scale = 1;
        if (contentH != 0 && !contentRect.IsEmpty()) {
            fraction = Clamp01(clientRect.Height() / contentH);
            scale = Clamp01(track / contentH);
        }
        vThumbScale = scale;
        // The bar shows only when the content is taller than the client area, with a small
        // tolerance so that rounding noise doesn't bring it up.
        vBarShown = std::fabs(fraction - 1) > 0.001f;
        const float hiddenAbove = contentRect.IsEmpty() ? 0 : contentRect.y1 - clientRect.y1;
        const float hiddenBelow = contentRect.IsEmpty() ? 0 : clientRect.y0 - contentRect.y0;
        const float exactH = minThumb + fraction * track;
        const float exactTop = vBar.y1 - (arrow + scale * hiddenAbove);
        // The unrounded thumb is kept for dragging, where whole-pixel steps would shift the ends
        // of the track.
        vThumbExact = {vBar.x0, exactTop - exactH, vBar.x1, exactTop};
        const float drawnH = minThumb + Whole(fraction * track);
        // Rounding length and offset separately could leave the thumb a pixel away from the arrow.
        // Measuring from the nearer end makes it touch the lower arrow exactly when nothing is
        // hidden below, and the upper one when nothing is hidden above.
        if (hiddenBelow >= 0 && hiddenAbove > hiddenBelow) {
            const float b = vBar.y0 + arrow + Whole(scale * hiddenBelow);
            vThumb = {vBar.x0, b, vBar.x1, b + drawnH};
        } else {
            const float t = vBar.y1 - (arrow + Whole(scale * hiddenAbove));
            vThumb = {vBar.x0, t - drawnH, vBar.x1, t};
        }
        // The page areas fill the gaps between the drawn thumb and the arrows, so they must be set
        // after vThumb.
        pageUp = {vBar.x0, vThumb.y1, vBar.x1, upArrow.y0};
        pageDown = {vBar.x0, downArrow.y1, vBar.x1, vThumb.y0};
    }
    // Same scheme as the vertical bar, measured from the left. It runs second, so the corner gap
    // below uses the vBarShown just decided.
    if (hScroll) {
        const float left = innerRect.x0 + Metric(kMetricHBarOffsetX);
        const float bottom = innerRect.y0 + Metric(kMetricHBarOffsetY);
        float right = innerRect.x1 + Metric(kMetricHBarRightMargin);
        if (inside && vBarShown) right -= barW;
        hBar = {left, bottom, right, bottom + barW};
        leftArrow = {hBar.x0, hBar.y0, hBar.x0 + arrow, hBar.y1};
        rightArrow = {hBar.x1 - arrow, hBar.y0, hBar.x1, hBar.y1};
        const float track = hBar.Width() - 2 * arrow - minThumb;
        const float contentW = contentRect.Width();
        float fraction = 1, scale = 1;
        if (contentW != 0 && !contentRect.IsEmpty()) {
            fraction = Clamp01(clientRect.Width() / contentW);
            scale = Clamp01(track / contentW);
        }
        hThumbScale = scale;
        hBarShown = std::fabs(fraction - 1) > 0.001f;
        const float hiddenLeft = contentRect.IsEmpty() ? 0 : clientRect.x0 - contentRect.x0;
        const float hiddenRight = contentRect.IsEmpty() ? 0 : contentRect.x1 - clientRect.x1;
        const float exactW = minThumb + fraction * track;
        const float exactLeft = hBar.x0 + arrow + scale * hiddenLeft;
        hThumbExact = {exactLeft, hBar.y0, exactLeft + exactW, hBar.y1};
        const float drawnW = minThumb + Whole(fraction * track);
        if (hiddenRight >= 0 && hiddenLeft > hiddenRight) {
            const float r = hBar.x1 - (arrow + Whole(scale * hiddenRight));
            hThumb = {r - drawnW, hBar.y0, r, hBar.y1};
        } else {
            const float l = hBar.x0 + arrow + Whole(scale * hiddenLeft);
            hThumb = {l, hBar.y0, l + drawnW, hBar.y1};
        }
        pageLeft = {leftArrow.x1, hBar.y0, hThumb.x0, hBar.y1};
        pageRight = {hThumb.x1, hBar.y0, rightArrow.x0, hBar.y1};
    }
    if (resizable) {
        const float g = Metric(kMetricGripSize);
        const float b = Metric(kMetricBorderWidth);
        // Side of the square cut out of each grip. Grip size 9 and border 4 give 5, leaving an L
        // that is 4 thick. Grips are numbered clockwise from the top left, and the bands fill the
        // border between them.
        const float in = g - b;
        const cBounds2& w = windowRect;
        grip[0] = {w.x0, w.y1 - g, w.x0 + g, w.y1};
        gripInner[0] = {grip[0].x1 - in, grip[0].y0, grip[0].x1, grip[0].y0 + in};
        grip[1] = {w.x1 - g, w.y1 - g, w.x1, w.y1};
        gripInner[1] = {grip[1].x0, grip[1].y0, grip[1].x0 + in, grip[1].y0 + in};
        grip[2] = {w.x1 - g, w.y0, w.x1, w.y0 + g};
        gripInner[2] = {grip[2].x0, grip[2].y1 - in, grip[2].x0 + in, grip[2].y1};
        grip[3] = {w.x0, w.y0, w.x0 + g, w.y0 + g};
        gripInner[3] = {grip[3].x1 - in, grip[3].y1 - in, grip[3].x1, grip[3].y1};
        leftBand = {w.x0, grip[3].y1, w.x0 + b, grip[0].y0};
        topBand = {grip[0].x1, w.y1 - b, grip[1].x0, w.y1};
        rightBand = {w.x1 - b, grip[2].y1, w.x1, grip[1].y0};
        bottomBand = {grip[3].x1, w.y0, grip[2].x0, w.y0 + b};
    }
}

// Moves scrollRect by a page or a line without limits; the callers run UpdateLayout right after to
// clamp it. Going down means a positive y offset: a page of 200 from the top puts y1 at 200, so
// 200 units lie above the client area.
void cWnd::ScrollStep(int part) {
    const float w = clientRect.Width(), h = clientRect.Height();
    const float line = GetLineStep();
    switch (part) {
    case kPartPageUp: scrollRect.Offset(0, -h); break;
    case kPartPageDown: scrollRect.Offset(0, h); break;
    case kPartPageLeft: scrollRect.Offset(w, 0); break;
    case kPartPageRight: scrollRect.Offset(-w, 0); break;
    case kPartUpArrow: scrollRect.Offset(0, -line); break;
    case kPartDownArrow: scrollRect.Offset(0, line); break;
    case kPartLeftArrow: scrollRect.Offset(line, 0); break;
    case kPartRightArrow: scrollRect.Offset(-line, 0); break;
    default: break;
    }
}

bool cWnd::OnKeyDown(int key) {
    // Every window in the table hears every unconsumed key: a keyboard key
    // only matters to a visible, enabled window that holds the capture, and
    // the capture is the cheapest of the three to ask.
    if (!cInput::IsMouseKey(key)) return IsWidgetCaptured(this) && IsVisible() && IsEnabled();
    return [this, key]() __attribute__((noinline)) {
        if (!IsVisible() || !IsEnabled()) return false;
        const cVec2 p = cInput::GetMousePos();
        const bool captured = IsWidgetCaptured(this);
        if (key == kKeyWheelUp || key == kKeyWheelDown) {
            // During a capture the wheel is swallowed without scrolling, unless wheelWhileCaptured
            // allows it and neither a busy frame nor auto-scroll stands in the way.
            if (captured && (!wheelWhileCaptured || IsFrameBusy() || autoScrollPart != 0)) return true;
            // When the wheel can't act here, a captured window still consumes it and any other
            // lets it pass on.
            if (!IsActive() || !wheelScroll || (!wheelAnywhere && !Inside(visibleRect, p))) return captured;
            const float amount = cInput::GetWheel() * GetWheelStep();
            // Over the horizontal bar the wheel scrolls sideways; anywhere else it moves the
            // content vertically, provided that bar is shown.
            if (hBarShown && Inside(hBar, p)) {
                scrollRect.Offset(amount, 0);
                return true;
            }
            if (vBarShown) {
                scrollRect.Offset(0, -amount);
                return true;
            }
            return false;
        }
        // A further press during a drag is consumed without effect, so it can't replace
        // pressedPart or the drag's starting values.
        if (captured) return true;
        if (!cInput::IsMouseKey(key) || !Inside(visibleRect, p)) return false;
        if (!IsActive()) Activate();
        // Panning stores the pointer itself in dragX and dragY together with a copy of scrollRect.
        // Resizing below uses the same two fields for a distance from the edge.
        if (key == 95 && middlePan && Inside(clientRect, p) && (vScroll || hScroll)) {
            pressedPart = kPartPan;
            dragX = p.x;
            dragY = p.y;
            panStart = scrollRect;
            CaptureCurrentWidget();
            return true;
        }
        if (key != 93) return true;
        const int part = HitTestPart();
        if (part == kPartVThumb) {
            // The track runs through the places the pointer would hold with the thumb at either
            // end. A press at y 100 with 30 units free above the thumb and 70 below gives 130 and
            // 30, wherever on the thumb it was grabbed.
            trackStart = {p.x, p.y + (upArrow.y0 - vThumbExact.y1)};
            trackEnd = {p.x, p.y - (vThumbExact.y0 - downArrow.y1)};
        } else if (part == kPartHThumb) {
            trackStart = {p.x - (hThumbExact.x0 - leftArrow.x1), p.y};
            trackEnd = {p.x + (rightArrow.x0 - hThumbExact.x1), p.y};
        } else if (part >= 5 && part <= 12) {
            // The first step happens at the press itself; StepScrollRepeat continues once the
            // longer initial delay has run out. The layout is refreshed in between so that hit
            // tests see the moved thumb.
            ScrollStep(part);
            UpdateLayout();
            repeatTime = cTimer::GetTotalTime() + Metric(kMetricRepeatDelay);
        } else if (part >= 24 && part <= 31) {
            const cBounds2& w = windowRect;
            const bool left = part == 24 || part == 25 || part == 29 || part == 30;
            const bool top = part == 24 || part == 25 || part == 29 || part == 31;
            // Keeps the distance from pointer to edge so the edge doesn't jump when grabbed. An
            // edge at 100 pressed at 103 stores -3, and moving to 113 then places it at 110.
            dragX = (left ? w.x0 : w.x1) - p.x;
            dragY = (top ? w.y1 : w.y0) - p.y;
        } else {
            // A press on no part is consumed, but it starts no capture and leaves pressedPart
            // alone.
            return true;
        }
        pressedPart = part;
        pressX = p.x;
        pressY = p.y;
        CaptureCurrentWidget();
        return true;
    }();
}

// Only the key that started the action ends it: 95 for a pan, 93 for the rest. Releases of other
// keys are consumed while the capture goes on.
bool cWnd::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    if (pressedPart == kPartPan) {
        if (key == 95) {
            pressedPart = 0;
            ReleaseWidgetCapture();
        }
    } else if (key == 93) {
        ReleaseWidgetCapture();
        pressedPart = 0;
    }
    return true;
}

bool cWnd::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    // The rest lies out of line, so that the answer every other window gives
    // costs no stack frame.
    return [this]() __attribute__((noinline)) {
        const cVec2 p = cInput::GetMousePos();
        if (pressedPart == kPartPan) {
            // Each move starts again from the saved rectangle and applies the whole distance since
            // the press, so clamping in between doesn't build up an offset between pointer and
            // content.
            scrollRect = panStart;
            scrollRect.Offset(p.x - dragX, p.y - dragY);
            return true;
        }
        if (pressedPart == kPartVThumb || pressedPart == kPartHThumb) {
            // Both positions are limited to the track before being compared. A pointer that
            // overshoots the end therefore scrolls nothing further, and nothing on the way back
            // until it is on the track again.
            const cVec2 before = ClosestOnTrack(trackStart, trackEnd, {pressX, pressY});
            const cVec2 now = ClosestOnTrack(trackStart, trackEnd, p);
            // A track shorter than the minimum thumb has scale 0: nothing moves.
            if (pressedPart == kPartVThumb) {
                // Dividing by the scale turns thumb travel into content travel: 10 units down at
                // scale 0.25 scroll by 40.
                if (vThumbScale != 0) scrollRect.Offset(0, (before.y - now.y) / vThumbScale);
            } else if (hThumbScale != 0) {
                scrollRect.Offset((before.x - now.x) / hThumbScale, 0);
            }
        } else if (IsResizing()) {
            const float x = p.x + dragX, y = p.y + dragY;
            switch (pressedPart) {
            case kPartLeftEdge: windowRect.x0 = x; break;
            case kPartTopEdge: windowRect.y1 = y; break;
            case kPartRightEdge: windowRect.x1 = x; break;
            case kPartBottomEdge: windowRect.y0 = y; break;
            case kPartBottomRight: windowRect.x1 = x, windowRect.y0 = y; break;
            case kPartTopLeft: windowRect.x0 = x, windowRect.y1 = y; break;
            case kPartBottomLeft: windowRect.x0 = x, windowRect.y0 = y; break;
            case kPartTopRight: windowRect.x1 = x, windowRect.y1 = y; break;
            default: break;
            }
            UpdateLayout();
        }
        // Thumb dragging works on the difference since the last move, so the reference point must
        // advance after every one.
        pressX = p.x;
        pressY = p.y;
        return true;
    }();
}

// Called from OnRender. It performs at most one step for a held part, then starts, continues or
// ends auto-scroll. Late frames aren't made up for, as the next time counts from now.
void cWnd::StepScrollRepeat() {
    // With nothing pressed and no auto-scroll part nothing below can happen.
    if (pressedPart == 0 && autoScrollPart == 0) return;
    const float now = cTimer::GetTotalTime();
    const float interval = Metric(kMetricRepeatInterval);
    for (int part = 5; part <= 12; ++part) {
        if (part != pressedPart && part != autoScrollPart) continue;
        // Leaving the held part suspends repeating, and -1 makes it resume at once on return.
        // Paging also pauses when the thumb arrives under the pointer. An auto-scroll part is
        // exempt, since the pointer then lies outside the client area.
        if (HitTestPart() != part && part != autoScrollPart) {
            repeatTime = -1;
        } else if (repeatTime == -1 || now >= repeatTime) {
            ScrollStep(part);
            UpdateLayout();
            repeatTime = now + interval;
        }
        // One repeatTime serves all parts, so only the first match is handled.
        break;
    }
    if (!autoScroll || pressedPart == 0 || IsFrameBusy()) {
        autoScrollPart = 0;
        return;
    }
    const cVec2 p = cInput::GetMousePos();
    const cBounds2& c = clientClip;
    // Auto-scroll begins when the pointer leaves the visible client area during a press. Vertical
    // is tried first, and sideways only if it yields no part.
    if (autoScrollPart == 0 && !Inside(c, p)) {
        int part = 0;
        if (vBarShown) {
            if (p.y > c.y1) part = kPartUpArrow;
            else if (p.y < c.y0) part = kPartDownArrow;
        }
        if (part == 0 && hBarShown) {
            if (p.x > c.x1) part = kPartRightArrow;
            else if (p.x < c.x0) part = kPartLeftArrow;
        }
        if (part != 0) {
            ScrollStep(part);
            UpdateLayout();
            autoScrollPart = part;
            repeatTime = now + interval;
        }
    }
    // It ends as soon as the pointer is back on or past the edge that it crossed.
    if ((autoScrollPart == kPartUpArrow && p.y <= c.y1) || (autoScrollPart == kPartDownArrow && p.y >= c.y0) ||
        (autoScrollPart == kPartLeftArrow && p.x >= c.x0) || (autoScrollPart == kPartRightArrow && p.x <= c.x1))
        autoScrollPart = 0;
}

void cWnd::UpdateFades() {
    using namespace widget_hooks;
    const float hl = Metric(kMetricHighlightRate), en = Metric(kMetricEnableRate);
    StepFade(show, IsVisible() ? 1.f : 0.f, Metric(kMetricShowRate));
    StepFade(enable, IsEnabled() ? 1.f : 0.f, en);
    StepFade(active, IsActive() ? 1.f : 0.f, Metric(kMetricActiveRate));
    // A pressed part stays highlighted even when the pointer has slipped off it.
    auto on = [&](int part) { return (hoverPart == part || pressedPart == part) ? 1.f : 0.f; };
    if (vScroll) {
        StepFade(highlight[kFadeVThumb], on(kPartVThumb), hl);
        StepFade(highlight[kFadeUp], on(kPartUpArrow), hl);
        StepFade(highlight[kFadeDown], on(kPartDownArrow), hl);
        StepFade(highlight[kFadeVBar], vBarShown ? 1.f : 0.f, en);
    }
    if (hScroll) {
        StepFade(highlight[kFadeHThumb], on(kPartHThumb), hl);
        StepFade(highlight[kFadeLeft], on(kPartLeftArrow), hl);
        StepFade(highlight[kFadeRight], on(kPartRightArrow), hl);
        StepFade(highlight[kFadeHBar], hBarShown ? 1.f : 0.f, en);
    }
}

// Sets all the fields that differ between elements, including the zeros for a negative fade index.
// The request is reused, so a field left alone would carry over from the element drawn before.
void cWnd::DrawElement(ThemeDrawRequest& e, int kind, const cBounds2& rect, bool pressed, int fade, bool shown,
                       int barFade) {
    e.kind = kind;
    e.rect = rect;
    e.down = pressed;
    e.hover = fade >= 0 ? highlight[fade].value : 0;
    // A scroll-bar part is enabled while its bar is shown, at the bar's fade.
    e.enabled = shown;
    e.enableAmount = barFade >= 0 ? highlight[barFade].value : 0;
    widget_hooks::DrawThemeElement(GetTheme(), e);
}

void cWnd::OnRender() {
    // One request serves every window: each call sets every field that the
    // window's elements carry and the rest keep their defaults, so drawing
    // builds none of the request's strings and lists. A window drawn from
    // inside another's drawing takes a request of its own.
    static ThemeDrawRequest shared;
    static bool sharedInUse = false;
    std::optional<ThemeDrawRequest> own;
    const bool useShared = !sharedInUse;
    ThemeDrawRequest& e = useShared ? shared : own.emplace();
    if (useShared) sharedInUse = true;
    e.clipRect = visibleRect;
    e.windowActive = IsActive();
    e.activity = active.value;
    e.opacity = GetOpacity();
    e.visible = IsVisible();
    e.visibility = show.value;
    // Has to run ahead of the drawing, because a repeat step moves the thumb and the page areas
    // used below.
    StepScrollRepeat();
    auto both = [&](int part) { return pressedPart == part && hoverPart == part; };
    if (vScroll) {
        DrawElement(e, 1, vBar, false, -1, false, -1);
        DrawElement(e, 5, pageUp, both(5), -1, false, -1);
        DrawElement(e, 6, pageDown, both(6), -1, false, -1);
        DrawElement(e, 3, vThumb, pressedPart == 3, kFadeVThumb, vBarShown, kFadeVBar);
        DrawElement(e, 9, upArrow, both(9), kFadeUp, vBarShown, kFadeVBar);
        DrawElement(e, 10, downArrow, both(10), kFadeDown, vBarShown, kFadeVBar);
    }
    if (hScroll) {
        DrawElement(e, 2, hBar, false, -1, false, -1);
        DrawElement(e, 7, pageLeft, both(7), -1, false, -1);
        DrawElement(e, 8, pageRight, both(8), -1, false, -1);
        DrawElement(e, 4, hThumb, pressedPart == 4, kFadeHThumb, hBarShown, kFadeHBar);
        DrawElement(e, 11, leftArrow, both(11), kFadeLeft, hBarShown, kFadeHBar);
        DrawElement(e, 12, rightArrow, both(12), kFadeRight, hBarShown, kFadeHBar);
    }
    // Returning before this point would leave the shared request marked as taken, and every later
    // window would build its own.
    if (useShared) sharedInUse = false;
}

bool cWnd::HitTest(bool covered) {
    hoverPart = 0;
    if (covered || !IsVisible() || !IsEnabled()) return false;
    // While a part is held the window claims the pointer wherever it is, and only the held part
    // can be hovered, so dragging across other arrows doesn't light them up.
    if (pressedPart != 0) {
        hoverPart = HitTestPart();
        if (hoverPart != pressedPart) hoverPart = 0;
        return true;
    }
    if (!Inside(visibleRect, cInput::GetMousePos())) return false;
    hoverPart = HitTestPart();
    return true;
}

bool cWnd::GetCursor(int& cursor) {
    // The pressed part decides first, so a resize cursor survives the pointer running ahead of the
    // border. When neither part has a cursor, the caller's value is left untouched.
    int c = PartCursor(pressedPart);
    if (c < 0 && hoverPart != kPartPan) c = PartCursor(hoverPart);
    if (c < 0) return false;
    cursor = c;
    return true;
}

// The popup is raised after the children, making it the last one raised.
void cWnd::OnRaise() {
    for (cWnd* child : children) RaiseWidget(child);
    if (popup) RaiseWidget(popup);
}

}  // namespace comms
