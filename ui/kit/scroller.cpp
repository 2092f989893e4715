// The vertical scroller of panels, the remembered scroll states and the drag
// catcher that scrolls a panel's content by dragging it.
#include "ui/kit/scroller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/startup/app_main.h"
#include "app/input/key_table.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/options/draw2d.h"
#include "ui/kit/frames.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/options/option_values.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/skin_draw.h"

namespace ui {

namespace {

constexpr int kSkinScrollBar = -25;
// A wheel movement of this size scrolls by exactly one Step.
constexpr float kWheelNotch = 120;
constexpr uint32_t kRepeatMs = 50;

// Right and bottom edges are excluded, and a rectangle without area contains nothing, so the empty
// arrow boxes of a bar without arrows cannot be hit.
bool Inside(const WidgetRect& r, float x, float y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

float PointerX() { return float(Input().MouseX); }
float PointerY() { return float(Input().MouseY); }

// Decides what scrolls and what counts towards the height. Hidden children, overlays such as the
// drag catcher, and scrollers stay where they are.
bool IsContentChild(const BaseWidget* c) {
    return c && c->IsVisible() && !(c->Flags2 & kFlag2Overlay) && c->GetWidgetTypeId() != kTypeVScroller;
}

void Skin(const WidgetRect& r, int code, uint32_t colour, int surface) {
    const float rect[4] = {r.x, r.y, r.width, r.height};
    const float region[4] = {0, 0, 1, 1};
    DrawSkinElement(rect, code, region, colour, surface, 1, 1);
}

void Flush() {
    if (comms::cRender::GetRenderer()) comms::RenderSystem::FlushAll();
}

bool AnyButtonDown() { return LeftButtonDown() || app::IsKeyDownNow(2) || app::IsKeyDownNow(4); }

// ---- drag scrolling: one state for the whole kit ----

struct DragScroll {
    BaseWidget* scroller = nullptr;  // watched: null once the scroller dies
    float pressX = 0, pressY = 0;
    // The y that the next scroll distance is measured from.
    float referenceY = 0;
    // Both zero while no glide runs. A glide stores the pointer position where it began, and
    // virtualY then stands in for the pointer.
    float inertiaX = 0, virtualY = 0;
    int64_t pressTime = -1;
    // The content has followed the pointer since the press, so the release must not count as a
    // click.
    bool moved = false;
    // True while ForwardPress is sending, which makes the catcher refuse the press it would
    // otherwise receive back.
    bool redispatch = false;
    bool watched = false;
};

DragScroll& Drag() {
    static DragScroll d;
    // Retried on each call until the registration succeeds. The state is static, so the watched
    // address stays valid.
    if (!d.watched) d.watched = WatchWidgetPointer(&d.scroller);
    return d;
}

bool InertiaRuns(const DragScroll& d) { return d.inertiaX != 0 || d.virtualY != 0; }

// Leaves moved and pressTime alone; CatcherRelease still reads moved after calling this.
void EndDrag(DragScroll& d) {
    d.scroller = nullptr;
    d.inertiaX = d.virtualY = 0;
}

// The type id is checked before the cast, so null and other widgets both give null.
VScroller* AsScroller(BaseWidget* w) {
    return w && w->GetWidgetTypeId() == kTypeVScroller ? static_cast<VScroller*>(w) : nullptr;
}

// A visible slider of the subtree lies under the point.
bool SliderAt(const BaseWidget* w, float x, float y) {
    // Descends into visible children even when the point lies outside them; a hidden widget rules
    // out its whole subtree.
    for (const BaseWidget* c : w->Children) {
        if (!c || !c->IsVisible()) continue;
        if (c->GetWidgetTypeId() == kTypeSimpleSlider && Inside(c->GetRect(), x, y)) return true;
        if (SliderAt(c, x, y)) return true;
    }
    return false;
}

// Sends a left press to every visible hovered child of the panel, the
// catcher's own handlers standing aside.
void ForwardPress(BaseWidget* panel, bool viewPress) {
    // The catcher is itself a child of the panel, so without the redispatch flag the forwarded
    // press would start a new drag. ViewPress is raised only for the length of the call and then
    // restored.
    DragScroll& d = Drag();
    InputState& in = Input();
    const bool savedView = in.ViewPress;
    if (viewPress) in.ViewPress = true;
    d.redispatch = true;
    ClickHoveredChildren(panel);
    d.redispatch = false;
    if (viewPress) in.ViewPress = savedView;
}

// Starts a possible drag and takes the press. The children learn of it later, from the release or
// from a sideways move over a slider.
bool CatcherPlainPress() {
    DragScroll& d = Drag();
    if (d.redispatch) return false;
    d.scroller = FindSiblingScroller();
    d.pressX = PointerX();
    d.pressY = d.referenceY = PointerY();
    d.inertiaX = d.virtualY = 0;
    d.moved = false;
    d.pressTime = int64_t(g_widgetTicks());
    return true;
}

// A widget under the pointer takes its presses itself: no drag scroll.
bool PressStandsAside() {
    std::vector<BaseWidget*> under;
    HitTestWidgets(Input().MouseX, Input().MouseY, under);
    for (const BaseWidget* w : under)
        if (w->State2 & kState2NoDragScroll) return true;
    return false;
}

bool CatcherLeftPress() {
    DragScroll& d = Drag();
    if (d.redispatch) return false;
    // A press during a glide only stops the content, so the release that follows is swallowed.
    // This has to run before CatcherPlainPress clears virtualY.
    if (d.scroller && d.scroller == FindSiblingScroller() && d.virtualY > 0 && d.virtualY != d.referenceY)
        Input().SwallowNextLeftUp = true;
    if (PressStandsAside()) return false;
    return CatcherPlainPress();
}

bool CatcherOtherPress() {
    if (Drag().redispatch || PressStandsAside()) return false;
    return CatcherPlainPress();
}

bool CatcherRelease(bool left) {
    DragScroll& d = Drag();
    BaseWidget* catcher = GetCurrentWidget();
    BaseWidget* panel = catcher ? catcher->GetParentWidget() : nullptr;
    // A release within 8 pixels of the press on both axes ends the drag, so no glide can follow.
    if (std::fabs(PointerX() - d.pressX) <= 8 && std::fabs(PointerY() - d.pressY) <= 8) EndDrag(d);
    const bool moved = d.moved;
    bool forwarded = false;
    // A press that did not become a drag reaches the children only now, because at press time it
    // was not yet known which of the two it was. Only the left button forwards.
    if (left && !moved && !DraggedWidget() && panel && !d.redispatch) {
        ForwardPress(panel, false);
        forwarded = true;
    }
    d.moved = false;
    if (moved) return true;
    return forwarded && panel && !panel->Children.empty();
}

bool CatcherLeftRelease() { return CatcherRelease(true); }
bool CatcherOtherRelease() { return CatcherRelease(false); }

// Runs after the release while no button is down: the glide after a flick,
// or the end of the drag.
void StepWithoutButton(DragScroll& d) {
    float vx = 0, vy = 0;
    GetPointerVelocity(4, &vx, &vy);
    const int64_t now = int64_t(g_widgetTicks());
    bool end = false;
    // Holding the button for more than 500 ms rules out a glide. pressTime is set to -1 below, so
    // this is judged only on the first step after the release.
    if (!opt::AllowInertia || (d.pressTime != -1 && now - d.pressTime > 500)) {
        end = true;
    } else if (!InertiaRuns(d)) {
        // Below 7 pixels per sample the release counts as a stop, not a flick.
        if (std::fabs(vy) < 7) {
            end = true;
        } else if (app::Frame().trailCount >= app::kTrailSamples) {
            // Keeps the speed as the distance between virtualY and referenceY. With the pointer at
            // 300 and vy 12 the reference is 288, and CatcherStep moves the content 12 pixels per
            // paint.
            d.inertiaX = PointerX();
            d.virtualY = PointerY();
            d.referenceY = PointerY() - vy;
        } else {
            end = true;
        }
    } else {
        const float sideways = std::fabs(PointerX() - d.inertiaX);
        const float vertical = std::fabs(PointerY() - d.virtualY);
        // Braking starts once the pointer is more than 64 pixels sideways or 200 vertically from
        // where the glide began.
        if (sideways > 64 || vertical > 200) {
            // The lower bound keeps the division away from zero.
            const float fps = std::max(5.0f, comms::cTimer::GetFps());
            // At 60 frames per second, 604 pixels sideways give (604 - 64) / 60 / 9, or 1 pixel
            // less speed per step.
            const float step = std::max(0.0f, sideways - 64) / fps / 9;
            // Approaches the reference from either side and stops on it, so braking cannot reverse
            // the direction.
            if (d.virtualY < d.referenceY)
                d.virtualY = std::min(d.referenceY, d.virtualY + step);
            else
                d.virtualY = std::max(d.referenceY, d.virtualY - step);
            if (std::fabs(d.virtualY - d.referenceY) < 1) end = true;
        }
    }
    d.pressTime = -1;
    if (end) EndDrag(d);
}

bool CatcherStep() {
    BaseWidget* catcher = GetCurrentWidget();
    BaseWidget* panel = catcher ? catcher->GetParentWidget() : nullptr;
    if (!panel) return false;
    // Set again at each paint so the catcher follows a resized panel; the rightmost 12 pixels stay
    // uncovered.
    catcher->X = catcher->Y = 0;
    catcher->Width = panel->Width - 12;
    catcher->Height = panel->Height;

    DragScroll& d = Drag();
    const bool down = AnyButtonDown();
    // Runs before the scroller is looked up, because it may end the drag and clear the pointer.
    if (!down && d.scroller) StepWithoutButton(d);
    VScroller* s = AsScroller(d.scroller);
    // All catchers share one drag state, so only the panel that owns the dragged scroller goes on.
    if (!s || d.scroller != FindSiblingScroller()) return false;

    const float px = PointerX(), py = PointerY();
    if (!d.moved) {
        const float fromPress = std::fabs(py - d.pressY);
        // The first movement needs at least 5 pixels from the reference and 9 from the press;
        // after that moved is set and every small step scrolls.
        if (std::fabs(py - d.referenceY) < 5 || fromPress < 9) {
            // A mainly sideways move over a slider was meant for the slider: it gets the press and
            // the scroll is given up.
            if (fromPress < 10 && std::fabs(px - d.pressX) > 10 && SliderAt(panel, px, py)) {
                ForwardPress(panel, true);
                EndDrag(d);
            }
            return false;
        }
    }
    const bool inertia = InertiaRuns(d);
    if (s->Range > 0) {
        // Positive when the pointer goes down, which lowers Position so that the content follows
        // the pointer.
        float delta = (inertia ? d.virtualY : py) - d.referenceY;
        if (!down) {
            if (delta > 0) {
                // A glide that has reached the end of the range stops here instead of pushing
                // against it.
                if (s->Position <= 0) {
                    EndDrag(d);
                    return false;
                }
                // Slows the glide near the top to a tenth of the way left, but at least 1 pixel:
                // at Position 50 a step of 12 becomes 5.
                delta = std::min(delta, std::max(1.0f, 0.1f * s->Position));
            } else if (delta < 0) {
                if (s->Position >= s->Range) {
                    EndDrag(d);
                    return false;
                }
                // The same towards the bottom: with Range 400 and Position 370 a step of -12
                // becomes -3.
                delta = std::max(delta, -std::max(1.0f, 0.1f * (s->Range - s->Position)));
            }
        }
        s->ScrollTo(s->Position - delta);
    }
    // Also set when the range is zero, so dragging in a panel that cannot scroll does not end as a
    // click either.
    d.moved = true;
    // While a button is held, each step measures from the last one. During a glide the reference
    // stays, since its distance from virtualY is the speed.
    if (down) d.referenceY = inertia ? d.virtualY : py;
    return false;
}

void AddDragCatcher(BaseWidget* panel) {
    auto* catcher = new BaseWidget;
    // The overlay flag keeps the catcher out of IsContentChild, so scrolling neither moves nor
    // measures it.
    catcher->Flags2 |= kFlag2Overlay;
    catcher->Width = panel->Width - 12;
    catcher->Height = panel->Height;
    PenInterface* gate = GetPenInterface();
    catcher->SetCallback(kEventPaint, NewCallback(gate, &CatcherStep));
    catcher->SetCallback(kEventLeftDown, NewCallback(gate, &CatcherLeftPress));
    catcher->SetCallback(kEventRightDown, NewCallback(gate, &CatcherOtherPress));
    catcher->SetCallback(kEventMiddleDown, NewCallback(gate, &CatcherOtherPress));
    catcher->SetCallback(kEventLeftUp, NewCallback(gate, &CatcherLeftRelease));
    catcher->SetCallback(kEventRightUp, NewCallback(gate, &CatcherOtherRelease));
    catcher->SetCallback(kEventMiddleUp, NewCallback(gate, &CatcherOtherRelease));
    panel->AddChild(catcher);
}

}  // namespace

// ---- remembered states ----

QUIL_MEMBERS(ScrollParam)
QUIL_MEMBERS_END

ClassArray<ScrollParam>& ScrollParams() {
    // Allocated once and not destroyed at exit, so the references handed out stay valid.
    static auto* list = new ClassArray<ScrollParam>();
    return *list;
}

// Adds a record when the name is unknown, so the result is never null and a name gets only one
// record.
ScrollParam* FindScrollParam(const std::string& name) {
    ClassArray<ScrollParam>& list = ScrollParams();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && name == list[i]->Name.c_str()) return list[i];
    auto* p = new ScrollParam();
    p->Name.Set(name.c_str());
    list.Add(p);
    return p;
}

void StoreScrollerPosition(BaseWidget* widget) {
    // Widgets of other types are ignored. The values are cut to whole pixels, and AddVScroller
    // reads them back under the same name.
    VScroller* s = AsScroller(widget);
    if (!s) return;
    ScrollParam* p = FindScrollParam(s->Name);
    p->Position = int(s->Position);
    p->Range = int(s->Range);
}

// ---- pointer velocity ----

void GetPointerVelocity(int frames, float* vx, float* vy) {
    // Below the sample count every glide needs, the last answer stands.
    static float keptX = 0, keptY = 0;
    const app::FrameState& f = app::Frame();
    const int count = std::min(f.trailCount, app::kTrailSamples);
    auto valid = [count](int i) { return i >= 0 && i < count; };
    if (count > 16) {
        // The trail is read with index 0 as its newest sample.
        int i0 = 4;
        for (int i = 0; i < 4; ++i)
            if (valid(i)) {
                i0 = i;
                break;
            }
        // Steps back at most frames samples and stops at the end of the trail. With frames 4 the
        // result is (trail[0] - trail[4]) / 4, a mean over four steps.
        int i1 = i0;
        while (i1 - i0 < frames && valid(i1 + 1)) ++i1;
        // No step back means no speed, and it would also divide by zero below.
        if (i1 == i0 || !valid(i0)) {
            keptX = keptY = 0;
        } else {
            const float n = float(i1 - i0);
            keptX = (f.trail[i0].x - f.trail[i1].x) / n;
            // The trail keeps the engine's y, which grows upwards.
            keptY = -(f.trail[i0].y - f.trail[i1].y) / n;
        }
    }
    *vx = keptX;
    *vy = keptY;
}

// Clears the fields that EndDrag leaves, so neither a release nor the next step finds traces of
// the old drag.
void StopDragScrolling() {
    DragScroll& d = Drag();
    EndDrag(d);
    d.moved = d.redispatch = false;
    d.pressTime = -1;
}

bool DragScrollingActive() { return Drag().scroller != nullptr; }
bool DragScrollingMoved() { return Drag().moved; }

// ---- VScroller ----

VScroller::VScroller() { VScroller::Reset(); }

// Puts back the default range and attaches the handlers to the scroller itself; AddVScroller adds
// those that tie it to a panel.
void VScroller::Reset() {
    BaseWidget::Reset();
    Position = 0;
    Range = 100;
    Page = 50;
    Step = 1;
    PressedPart = 0;
    EdgeMode = false;
    SetCallback(kEventPaint, NewCallback(this, &VScroller::Paint));
    SetCallback(kEventLeftDown, NewCallback(this, &VScroller::Press));
    SetCallback(kEventLeftUp, NewCallback(this, &ClickInside));
    SetCallback(kEventWheel, NewCallback(this, &VScroller::Wheel));
    SetCallback(kEventMouseMove, NewCallback(this, &VScroller::ThumbDrag));
    SetCallback(kEventHoverPaint, NewCallback(this, &VScroller::Repeat));
}

// Arrows are square, but at most half the height, so the two cannot overlap in a short bar.
float VScroller::ArrowSize() const { return NoArrows ? 0.0f : std::min(Width, Height / 2); }

void VScroller::GetPartRects(WidgetRect* up, WidgetRect* thumb, WidgetRect* down) const {
    const float a = ArrowSize();
    const float left = ScreenX + 1;
    const float track = Height - 2 * a;
    // The track stands for the whole content, Range plus Page. With track 200, Range 300 and Page
    // 200 the thumb is 80 high, and at Position 300 it starts at 120 and ends exactly at 200.
    const float span = Range + Page;
    float top = ScreenY + a, h = 0;
    // Nothing to scroll or no room for a track: no thumb, never a NaN.
    if (span > 0 && track > 0) {
        top = ScreenY + a + Position * track / span;
        h = track * Page / span;
    }
    // Without arrows the thumb is drawn slimmer; Press and Paint widen its sensitive area by 8
    // pixels to the left.
    if (NoArrows) {
        *up = *down = {left, ScreenY, 0, 0};
        *thumb = {left + 9, top, Width - 11, h};
    } else {
        *up = {left, ScreenY + 1, Width - 2, a - 1};
        *thumb = {left, top, Width - 2, h};
        *down = {left, ScreenY + Height - a, Width - 2, a - 1};
    }
}

void VScroller::ScrollTo(float position) {
    // The inner max keeps the bounds in order for a negative Range, as clamp requires. The event
    // goes out even when the position did not change.
    Position = std::clamp(position, 0.0f, std::max(0.0f, Range));
    SendEvent(kEventValueChanged);
}

// Takes presses from 4 pixels above to 4 below the panel's top edge, and in its last 8 pixels. A
// press elsewhere, or towards an end already reached, returns false and stays available to others.
bool VScroller::PressEdge(BaseWidget* panel) {
    if (!panel || Range <= 0) return false;
    const WidgetRect r = panel->GetRect();
    const float px = PointerX(), py = PointerY();
    if (px < r.x || px > r.x + r.width) return false;
    if (Position > 0 && py >= r.y - 4 && py <= r.y + 4)
        Position = std::max(0.0f, Position - Step);
    else if (Position < Range && py >= r.y + r.height - 8 && py <= r.y + r.height)
        Position = std::min(Range, Position + Step);
    else
        return false;
    SendEvent(kEventValueChanged);
    // Keeps the matching release from acting as a click on the content below.
    Input().SwallowNextLeftUp = true;
    ClearViewPress();
    return true;
}

bool VScroller::Press() {
    if (EdgeMode) return PressEdge(GetParentWidget());
    WidgetRect up, thumb, down;
    GetPartRects(&up, &thumb, &down);
    if (NoArrows) {
        thumb.x -= 8;
        thumb.width += 8;
    }
    const float px = PointerX(), py = PointerY();
    int part = 0;
    if (Inside(up, px, py)) part = 1;
    if (Inside(down, px, py)) part = 3;
    // Tested last, so the thumb wins where the areas meet.
    if (Inside(thumb, px, py)) {
        part = 2;
        State |= kStateCaptured;
    }
    if (part != 0) {
        // 1 is the up arrow, 2 the thumb, 3 the down arrow. An arrow does not scroll here: Repeat
        // takes the first step once the interval has passed.
        PressedPart = part;
        PressTime = g_widgetTicks();
        LastPointerY = int(py);
    } else if (Range > 0 && thumb.height > 0 && px >= ScreenX && px < ScreenX + Width) {
        // A press on the free track moves by Page - Step, leaving one step of the old view in
        // sight: Page 500 and Step 64 give 436.
        const float a = ArrowSize();
        if (py >= ScreenY + a && py < thumb.y)
            ScrollTo(Position - (Page - Step));
        else if (py >= thumb.y + thumb.height && py < ScreenY + Height - a)
            ScrollTo(Position + (Page - Step));
    }
    ClearViewPress();
    return true;
}

bool VScroller::ThumbDrag() {
    if (PressedPart != 2) return false;
    const int py = Input().MouseY;
    const int dy = py - LastPointerY;
    // Updated even when the scroll is clamped, so the thumb turns back as soon as the pointer
    // does.
    LastPointerY = py;
    const float track = Height - 2 * ArrowSize();
    // The inverse of the mapping in GetPartRects: with track 200 and Range + Page 500, 4 pixels of
    // pointer are 10 of content.
    if (dy != 0 && track > 0 && Range + Page > 0) ScrollTo(Position + float(dy) * (Range + Page) / track);
    return false;
}

bool VScroller::Repeat() {
    if (PressedPart == 0) return false;
    const uint32_t now = g_widgetTicks();
    // The unsigned difference stays right when the tick counter wraps. A held arrow steps at most
    // once per interval, and the thumb only passes through.
    if (now - PressTime < kRepeatMs) return true;
    if (PressedPart == 1 || PressedPart == 3) {
        PressTime = now;
        ScrollTo(PressedPart == 1 ? Position - Step : Position + Step);
    }
    return true;
}

bool VScroller::Wheel() {
    InputState& in = Input();
    const float delta = float(in.WheelStep);
    // Consumed here, so the same wheel movement does not scroll twice.
    in.WheelStep = 0;
    ScrollTo(Position - delta * Step / kWheelNotch);
    return true;
}

bool VScroller::UpdateFromPanel(BaseWidget* panel) {
    if (!panel || Dead) return false;
    auto& list = panel->Children;
    // Keeps the scroller last among the children, behind any added later, the drag catcher
    // included. A scroller that is no longer a child changes nothing.
    if (list.empty() || list.back() != this) {
        auto it = std::find(list.begin(), list.end(), this);
        if (it == list.end()) return false;
        list.erase(it);
        list.push_back(this);
    }
    X = panel->Width - Width - panel->MarginRight + 1;
    float minTop = 0, maxBottom = 0;
    bool any = false;
    // Loops over a copy, so a change to the child list inside the loop cannot invalidate it.
    for (BaseWidget* c : std::vector<BaseWidget*>(list)) {
        if (!IsContentChild(c)) continue;
        if (c->Name == "HOLDER") c->MarkDead();
        minTop = any ? std::min(minTop, c->Y) : c->Y;
        maxBottom = any ? std::max(maxBottom, c->Y + c->Height) : c->Y + c->Height;
        any = true;
    }
    // Uses the distance between top and bottom, which scrolling does not change. Children from -40
    // to 560 with Height 198 and no margins give 402. Content that fits ends up at 0.
    Range = any ? (maxBottom - minTop) - Height + MarginTop + MarginBottom : 0;
    if (Range < 0) Range = 0;
    if (Position < 0) Position = 0;
    Page = Height;
    return false;
}

bool VScroller::ApplyToPanel(BaseWidget* panel) {
    if (!panel) return false;
    float minTop = 0;
    bool any = false;
    for (BaseWidget* c : panel->Children)
        if (IsContentChild(c)) {
            minTop = any ? std::min(minTop, c->Y) : c->Y;
            any = true;
        }
    if (!any) return false;
    // Moves the topmost content child to -Position: with minTop -40 and Position 100 the shift is
    // 60 and the top becomes -100. A second call then shifts by 0, so repeated events do not add
    // up.
    const float shift = Position + minTop;
    for (BaseWidget* c : panel->Children)
        if (IsContentChild(c)) c->Y -= shift;
    return false;
}

bool VScroller::PaintEdgeArrows(BaseWidget* panel) {
    static OnceTexture arrow;
    const int texture = arrow.Get("textures/icons/arrowdown.tga");
    if (texture < 0 || !panel) return false;
    // Cleared first and set again by the strip under the pointer, so the capture ends once the
    // pointer leaves both strips.
    State &= uint8_t(~(kStateCaptured | kStateOpaque));
    const WidgetRect r = panel->GetRect();
    const float px = PointerX(), py = PointerY();
    const int shader = HudSmoothShader();
    auto strip = [&](float y, float arrowX, float arrowY, const float uv[4], float direction) {
        const WidgetRect s{r.x + 1, y, r.width - 2, 8};
        const bool over = Inside(s, px, py);
        FillRect(s.x, s.y, s.width, s.height, over ? opt::HighlightColor1 : opt::InterfaceColor1);
        const int tex[3] = {texture, -1, -1};
        const float rect[4] = {arrowX, arrowY, 16, 16};
        const uint32_t c[4] = {opt::FontColor1, opt::FontColor1, opt::FontColor1, opt::FontColor1};
        DrawShaderQuad(shader, tex, rect, uv, c);
        Flush();
        if (!over) return;
        State |= kStateCaptured | kStateOpaque;
        Cursor = 0;
        // Scrolls 8 pixels per paint while the button is held, unless a thumb, a content drag or a
        // dragged widget already uses it.
        if (LeftButtonDown() && PressedPart == 0 && !DragScrollingMoved() && !DraggedWidget()) {
            ScrollTo(Position + direction * 8);
            Input().SwallowNextLeftUp = true;
        }
    };
    if (Position > 0) {
        // The negative height turns the downward arrow upside down.
        const float uv[4] = {0, 1, 1, -1};
        strip(r.y - 4, float(int(r.x + r.width / 2 - 8)), float(int(r.y) - 9), uv, -1);
    }
    if (Position < Range) {
        const float uv[4] = {0, 0, 1, 1};
        strip(r.y + r.height - 8, float(int(r.x + r.width / 2 - 5)), float(int(r.y + r.height) - 12), uv, 1);
    }
    return true;
}

bool VScroller::Paint() {
    if (opt::HideScrollers && Range > 0) PaintEdgeArrows(GetParentWidget());
    Colour = opt::ButtonsColor1;
    // The range may have shrunk since the last scroll; this corrects Position without sending the
    // event.
    Position = std::clamp(Position, 0.0f, std::max(0.0f, Range));
    WidgetRect up, thumb, down;
    GetPartRects(&up, &thumb, &down);
    const float px = PointerX(), py = PointerY();
    if (!EdgeMode) {
        if (NoArrows)
            FillRect(ScreenX + 9, ScreenY, Width - 10, Height - 1, 0x40000000u);
        else
            Skin({ScreenX, ScreenY, Width, Height}, -2, Colour, -1);
        for (const WidgetRect* box : {&up, &down}) {
            if (box->width <= 0) continue;
            // With nothing to scroll, the mask leaves only the top alpha bit, so an opaque FF
            // becomes 80.
            const uint32_t c = Range <= 0 ? (Colour & 0x80FFFFFFu)
                                          : Inside(*box, px, py) ? opt::HighlightColor1 : Colour;
            Skin(*box, kSkinScrollBar, c, -1);
        }
        if (thumb.height > 0 && Range > 0) {
            // The highlight uses the same widened area that Press accepts.
            WidgetRect hot = thumb;
            if (NoArrows) {
                hot.x -= 8;
                hot.width += 8;
            }
            Skin(thumb, kSkinScrollBar, Inside(hot, px, py) ? opt::HighlightColor1 : Colour, -1);
        }
        if (!NoArrows) {
            static OnceTexture icons;
            const int sheet = icons.Get("textures\\smallicons.dds");
            if (sheet >= 0) {
                const int tex[3] = {sheet, -1, -1};
                const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
                const float upUv[4] = {0, 0, 0.5f, 1}, downUv[4] = {0.5f, 0, 0.5f, 1};
                const float upRect[4] = {up.x + 1, up.y + 1, up.width - 3, up.height - 2};
                const float downRect[4] = {down.x + 1, down.y + 1, down.width - 3, down.height - 2};
                DrawShaderQuad(HudSmoothShader(), tex, upRect, upUv, white);
                DrawShaderQuad(HudSmoothShader(), tex, downRect, downUv, white);
            }
            Flush();
        }
    }
    // Checked at each paint, so a release away from the scroller ends the press as well.
    if (!LeftButtonDown()) PressedPart = 0;
    // With hidden scrollers the capture flag belongs to PaintEdgeArrows, which has just set it.
    if (PressedPart == 0 && !opt::HideScrollers) State &= uint8_t(~kStateCaptured);
    return false;
}

// ---- giving a panel its scroller ----

VScroller* BaseWidget::AddVScroller(const std::string& name, bool edgeMode) {
    State |= kStateClips;
    auto* s = new VScroller;
    s->NoArrows = true;
    s->X = Width - 15 - (MarginLeft + MarginRight);
    s->Y = 1;
    s->Width = 15;
    s->Height = Height - (MarginTop + MarginBottom) - 2;
    // Replaces the single pixel set by Reset and is the distance of one wheel notch or arrow step.
    s->Step = 64;
    if (!name.empty()) {
        s->Name = "#SCROLLER_" + name;
        // A named scroller takes up its last stored position; a new name starts with the values of
        // a fresh record.
        const ScrollParam* p = FindScrollParam(s->Name);
        s->Range = float(p->Range);
        s->Position = float(p->Position);
        for (BaseWidget* c : Children)
            if (IsContentChild(c)) {
                // Moves the content, screen position included, before the first event. For content
                // that starts at 0, ApplyToPanel then has nothing left to shift.
                c->Y -= s->Position;
                c->ScreenY -= s->Position;
            }
    }
    AddChild(s);
    // Owned by the scroller: the records lapse once it is no longer a child.
    SetOwnedCallback(s, kEventPaint, NewCallback(s, &VScroller::UpdateFromPanel, this));
    s->SetCallback(kEventValueChanged, NewCallback(s, &VScroller::ApplyToPanel, this));
    // Lets the wheel scroll from anywhere the panel receives it, not only over the bar.
    SetOwnedCallback(s, kEventWheel, NewCallback(s, &VScroller::Wheel));
    s->SendEvent(kEventValueChanged);
    s->State2 |= kState2OutsideClip;
    // The option to hide scrollers overrides the caller's choice.
    s->EdgeMode = opt::HideScrollers ? true : edgeMode;
    AddDragCatcher(this);
    return s;
}

void AddScroller(BaseWidget* widget) {
    // The empty name means no stored position is taken up.
    if (widget) widget->AddVScroller("", false);
}

void RemoveScrollerCallbacks(BaseWidget* panel, BaseWidget* scroller) {
    if (!panel || !scroller) return;
    for (size_t i = 0; i < panel->Callbacks.size();) {
        WBaseCallback* r = panel->Callbacks[i];
        // Matching the owner as well as the object catches records attached with SetOwnedCallback.
        if (r->Object == scroller || r->Owner == scroller) {
            // Taken out of the list before it is released, so the list does not keep a released
            // record. The index stays, since the next record moves into this place.
            panel->Callbacks.erase(panel->Callbacks.begin() + long(i));
            ReleaseCallback(r);
        } else {
            ++i;
        }
    }
}

}  // namespace ui
