#pragma once
// The vertical scroller of panels whose content is taller than the panel, the
// scroll states remembered by scroller name for the run, and the invisible
// drag catcher that scrolls a panel's content by dragging it (with a short
// glide after a flick). Main thread only.

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ui/kit/widget_tree.h"

namespace ui {

class VScroller : public BaseWidget {
    QUIL_WIDGET_CLASS(VScroller)

public:
    VScroller();
    void Reset() override;
    std::string GetWidgetClassName() const override { return "VScroller"; }
    uint32_t GetWidgetTypeId() const override { return kTypeVScroller; }

    // Screen rectangles {x, y, width, height} of the up arrow, the thumb and
    // the down arrow; no thumb (height 0) while nothing can scroll.
    void GetPartRects(WidgetRect* upArrow, WidgetRect* thumb, WidgetRect* downArrow) const;
    // Sets the position, clamped to 0..range, and sends kEventValueChanged.
    void ScrollTo(float position);

    float Position = 0;
    float Range = 100;
    float Page = 50;
    float Step = 1;
    int PressedPart = 0;  // 0 none, 1 up arrow, 2 thumb, 3 down arrow
    bool NoArrows = false;
    bool EdgeMode = false;
    uint32_t PressTime = 0;
    int LastPointerY = 0;

    // Callbacks.
    bool Paint();
    bool Press();
    bool ThumbDrag();
    bool Repeat();
    bool Wheel();
    // On the panel's paint: keeps the scroller last and at the right edge and
    // measures the content.
    bool UpdateFromPanel(BaseWidget* panel);
    // On kEventValueChanged: shifts the panel's content to the position.
    bool ApplyToPanel(BaseWidget* panel);

private:
    float ArrowSize() const;
    bool PressEdge(BaseWidget* panel);
    bool PaintEdgeArrows(BaseWidget* panel);
};

// The scroll state remembered under a scroller's name.
class ScrollParam : public BaseClass {
    QUIL_REFLECTED(ScrollParam)

public:
    _str Name;
    int Position = 0;
    int Range = 0;
};
// Every remembered state, one per name, in creation order.
ClassArray<ScrollParam>& ScrollParams();
// The entry of the name (byte-wise equal); a new one with position and range
// 0 when there is none.
ScrollParam* FindScrollParam(const std::string& name);

// The pointer's velocity in pixels per frame over up to `frames` frames of
// the pointer trail, y growing downwards; (0, 0) with 16 or fewer samples or
// without two valid ones.
void GetPointerVelocity(int frames, float* vx, float* vy);

// Takes the panel's records that act on the scroller (its update, wheel and
// owned records) off the panel, before the scroller goes.
void RemoveScrollerCallbacks(BaseWidget* panel, BaseWidget* scroller);

// Ends any drag scrolling or glide in progress (tests and the kit's reset).
void StopDragScrolling();
// A drag scrolling or glide holds a scroller.
bool DragScrollingActive();
// Something moved since the last press of a drag catcher.
bool DragScrollingMoved();

}  // namespace ui
