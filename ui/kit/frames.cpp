// Resizable and movable frames: invisible catcher children on a frame that
// start, run and stop the one resize and the one drag of the kit.
#include "ui/kit/frames.h"

#include <algorithm>

#include "ui/kit/input_routing.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr float kScreenCatcherOrigin = -10000;
constexpr float kScreenCatcherSize = 20000;
constexpr int kMoveCursor = 1;
constexpr const char* kEdgeCatcherTag = "#EDGES";

struct ResizeState {
    int edges = 0;
    int lastX = 0, lastY = 0;
};
struct DragState {
    int pressX = 0, pressY = 0;
    int lastX = 0, lastY = 0;
    bool moved = false;
};
ResizeState& RS() {
    static ResizeState s;
    return s;
}
DragState& DS() {
    static DragState s;
    return s;
}

void RestoreDefaultCursor() {
    SetDragMode(0);
    Input().CursorShape = -1;
}

BaseWidget* MakeCatcher(BaseWidget* frame, float x, float y, float w, float h) {
    auto* c = new BaseWidget;
    c->Flags2 |= kFlag2Overlay;
    c->X = x;
    c->Y = y;
    c->Width = w;
    c->Height = h;
    frame->AddChild(c);
    return c;
}

BaseWidget* FindScreenCatcher(BaseWidget* frame) {
    for (BaseWidget* c : frame->Children)
        if (c && !c->Dead && c->X == kScreenCatcherOrigin && c->Width == kScreenCatcherSize) return c;
    return nullptr;
}

// Paint callback of the edge catcher: the parent's size plus 0.
bool FollowParentSize() {
    BaseWidget* c = GetCurrentWidget();
    if (BaseWidget* p = c ? c->GetParentWidget() : nullptr) {
        c->Width = p->Width;
        c->Height = p->Height;
    }
    return false;
}

// Moves w by (dx, dy) in screen space, kept inside the view as far as its
// content bounds allow; its relative (or floating) position follows.
void MoveInsideView(BaseWidget* w, float dx, float dy) {
    const WidgetRect& v = GetViewRect();
    const WidgetBounds b = w->GetChildrenBounds();
    float sx = w->ScreenX + dx, sy = w->ScreenY + dy;
    sx = std::min(sx, v.x + v.width - b.right);
    sy = std::min(sy, v.y + v.height - b.bottom);
    sx = std::max(sx, v.x - b.left);
    sy = std::max(sy, v.y - b.top);
    const float mx = sx - w->ScreenX, my = sy - w->ScreenY;
    w->ScreenX = sx;
    w->ScreenY = sy;
    if (w->Floating) {
        w->FloatX = sx;
        w->FloatY = sy;
    } else {
        w->X += mx;
        w->Y += my;
    }
}

// ---- resize ----

bool StartResize(BaseWidget* frame) {
    if (ResizedFrame() || !frame) return false;
    const InputState& in = Input();
    const int edges = FrameEdgesAt(frame, float(in.MouseX), float(in.MouseY));
    if (!edges) return false;
    ResizedFrame() = frame;
    RS().edges = edges;
    RS().lastX = in.MouseX;
    RS().lastY = in.MouseY;
    SetDragMode(edges);
    ClearViewPress();
    frame->BringForward();
    return true;
}

bool ResizeStep(BaseWidget* frame) {
    if (ResizedFrame() != frame || !frame) return false;
    if (!LeftButtonDown()) {
        RestoreDefaultCursor();
        ResizedFrame() = nullptr;
        return false;
    }
    const InputState& in = Input();
    const int dx = in.MouseX - RS().lastX, dy = in.MouseY - RS().lastY;
    RS().lastX = in.MouseX;
    RS().lastY = in.MouseY;
    const int edges = RS().edges;
    const float oldX = frame->ScreenX, oldWidth = frame->Width;
    float left = frame->ScreenX, width = frame->Width, height = frame->Height;
    if (edges & 1) {
        left += float(dx);
        width -= float(dx);
    }
    if (edges & 2) width += float(dx);
    if (edges & 4) height += float(dy);
    const WidgetRect& v = GetViewRect();
    // Inside the view: not left of it, not past its right or bottom.
    if (left < v.x) {
        width -= v.x - left;
        left = v.x;
    }
    width = std::min(width, v.x + v.width - left);
    height = std::min(height, v.y + v.height - frame->ScreenY);
    // The maximum first, so the minimum wins when the two conflict.
    if (frame->MaxWidth > 0) width = std::min(width, float(frame->MaxWidth));
    width = std::max(width, float(frame->MinWidth));
    if (frame->MaxHeight > 0) height = std::min(height, float(frame->MaxHeight));
    height = std::max(height, float(frame->MinHeight));
    // A limited left edge keeps the right edge where it was.
    if (edges & 1) left = oldX + oldWidth - width;
    frame->Width = width;
    frame->Height = height;
    const float moved = left - frame->ScreenX;
    frame->ScreenX = left;
    if (frame->Floating)
        frame->FloatX = left;
    else
        frame->X += moved;
    frame->SendEvent(kEventResized);
    if (!in.ViewPress) frame->StorePlacement();
    return false;
}

bool EdgeCursor(BaseWidget* frame) {
    BaseWidget* catcher = GetCurrentWidget();
    if (!catcher || !frame) return false;
    const InputState& in = Input();
    catcher->Cursor = DragModeCursorKind(FrameEdgesAt(frame, float(in.MouseX), float(in.MouseY)));
    return false;
}

bool StopResize() {
    if (!ResizedFrame()) return false;
    RestoreDefaultCursor();
    ResizedFrame() = nullptr;
    return true;
}

// ---- drag ----

bool BeginDrag(BaseWidget* owner) {
    BaseWidget* handle = GetCurrentWidget();
    if (!owner || !handle || !LeftButtonDown()) return false;
    const InputState& in = Input();
    if (handle->CursorBand > 0) {
        const float x = float(in.MouseX), y = float(in.MouseY);
        if (x < handle->ScreenX || x > handle->ScreenX + handle->Width || y < handle->ScreenY ||
            y > handle->ScreenY + float(handle->CursorBand))
            return false;
    }
    DraggedWidget() = owner;
    owner->BringForward();
    DS() = {in.MouseX, in.MouseY, in.MouseX, in.MouseY, false};
    return false;
}

bool DragStep(BaseWidget* owner) {
    if (!owner || DraggedWidget() != owner) return false;
    const InputState& in = Input();
    if (!in.ViewPress) owner->StorePlacement();
    DragState& d = DS();
    if (!LeftButtonDown()) {
        if (d.moved) EndWidgetDrag();
        return false;
    }
    if (!d.moved) {
        const int ex = in.MouseX - d.pressX, ey = in.MouseY - d.pressY;
        if (ex * ex + ey * ey <= kDragStartDistance2) return false;
        d.moved = true;
        owner->SendEvent(kEventDragStarted);
        BaseWidget* other = owner->GetDragWidget(float(d.pressX), float(d.pressY));
        if (other && other != owner && !other->Dead) {
            DraggedWidget() = other;
            owner = other;
        }
        if (DraggedWidget() != owner) return false;
    }
    MoveInsideView(owner, float(in.MouseX - d.lastX), float(in.MouseY - d.lastY));
    d.lastX = in.MouseX;
    d.lastY = in.MouseY;
    return false;
}

bool EndDrag() {
    if (!LeftButtonDown()) return false;
    BaseWidget* w = DraggedWidget();
    if (!w) return false;
    if (DS().moved) {
        EndWidgetDrag();
        w = nullptr;  // OnDropped may have sent it to the sweep
    }
    DraggedWidget() = nullptr;
    DS().moved = false;
    RestoreDefaultCursor();
    return true;
}

}  // namespace

int FrameEdgesAt(const BaseWidget* frame, float x, float y) {
    if (!frame) return 0;
    const float left = frame->ScreenX, top = frame->ScreenY, b = float(kResizeBorder);
    int edges = 0;
    const bool inY = y >= top && y <= top + frame->Height;
    const bool inX = x >= left && x <= left + frame->Width;
    if (inY && x >= left && x <= left + b) edges |= 1;
    if (inY && x >= left + frame->Width - b && x <= left + frame->Width) edges |= 2;
    if (inX && y >= top + frame->Height - b && y <= top + frame->Height) edges |= 4;
    return edges;
}

bool DragMoved() { return DS().moved; }

void EndWidgetDrag() {
    BaseWidget* w = DraggedWidget();
    if (!w) return;
    // Cleared first: what runs below may start a new drag or mark w dead.
    DraggedWidget() = nullptr;
    ResizedFrame() = nullptr;
    const bool moved = DS().moved;
    DS().moved = false;
    w->SendEvent(kEventDragEnded);
    // Kept while the drop is offered: drop handlers read what the widget
    // carries, and a widget destroyed meanwhile clears it.
    DroppedWidget() = w;
    DropOnWidgetsUnderPointer(w);
    const bool alive = DroppedWidget() == w;
    DroppedWidget() = nullptr;
    if (!alive) return;
    w->OnDropped();
    if (moved && !w->Dead) w->StorePlacement();
}

void FrameWidget::MakeResizable(int minWidth, int maxWidth, int minHeight, int maxHeight) {
    BaseWidget* edge = nullptr;
    for (BaseWidget* c : Children)
        if (c && !c->Dead && c->AuxText == kEdgeCatcherTag) edge = c;
    if (!edge) {
        edge = MakeCatcher(this, 0, 0, Width, Height);
        edge->AuxText = kEdgeCatcherTag;
    }
    BaseWidget* screen = FindScreenCatcher(this);
    if (!screen)
        screen = MakeCatcher(this, kScreenCatcherOrigin, kScreenCatcherOrigin, kScreenCatcherSize,
                             kScreenCatcherSize);
    for (BaseWidget* w : {static_cast<BaseWidget*>(this), edge}) {
        w->MinWidth = minWidth;
        w->MaxWidth = maxWidth;
        w->MinHeight = minHeight;
        w->MaxHeight = maxHeight;
    }
    Flags2 |= kFlag2StoredSize;
    edge->SetCallback(kEventPaint, NewCallback(edge, &FollowParentSize));
    edge->SetCallback(kEventLeftDown, NewCallback(edge, &StartResize, static_cast<BaseWidget*>(this)));
    screen->SetCallback(kEventMouseMove, NewCallback(screen, &ResizeStep, static_cast<BaseWidget*>(this)));
    edge->SetCallback(kEventMouseMove, NewCallback(edge, &EdgeCursor, static_cast<BaseWidget*>(this)));
    edge->SetCallback(kEventLeftUp, NewCallback(edge, &StopResize));
}

void FrameWidget::MakeMovable(BaseWidget* owner, bool clickThrough) {
    if (!owner) return;
    BaseWidget* screen = FindScreenCatcher(this);
    if (!screen)
        screen = MakeCatcher(this, kScreenCatcherOrigin, kScreenCatcherOrigin, kScreenCatcherSize,
                             kScreenCatcherSize);
    Cursor = kMoveCursor;
    if (clickThrough) RemoveCallbacks(kEventLeftDown);
    RemoveCallbacks(kEventLeftUp);
    SetCallback(kEventLeftDown, NewCallback(this, &ClickInside));
    SetCallback(kEventLeftDown, NewCallback(static_cast<FrameWidget*>(this), &FrameWidget::ConsumeEvent));
    SetCallback(kEventLeftDown, NewCallback(this, &BeginDrag, owner));
    screen->SetCallback(kEventMouseMove, NewCallback(screen, &DragStep, owner));
    SetCallback(kEventLeftUp, NewCallback(this, &EndDrag));
}

}  // namespace ui
