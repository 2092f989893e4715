/*
 * Runs a movable, resizable window that sits either directly on the viewport or inside a parent
 * window. Mouse handlers turn a press on a part of the frame into a captured drag or a button
 * action, and UpdateLayout() then derives every frame rectangle from the window state, the theme
 * metrics and the remembered anchors. Rendering calls UpdateLayout() first, so drawing and the
 * next hit test use the same rectangles. Stacking order is list order: the last entry in
 * OpenForms(), or in the parent's children, is in front, and activity and keyboard focus follow
 * from it. Y grows upwards here, so y1 is the top edge and y0 the bottom.
 */
#include "comms/widgets/form.h"

#include <algorithm>

#include "comms/core/input.h"
#include "comms/widgets/anchors.h"
#include "comms/widgets/theme_request.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

float ThemeValue(const cWnd* w, int metric) { return widget_hooks::GetThemeMetric(w->GetTheme(), metric); }

// Returns the index of the first match, or -1. Callers depend on the -1, either to do nothing or,
// in MoveFocus(), as a position before the first element.
template <class T>
int IndexOf(const cList<T>& list, const T& item) {
    for (int i = 0; i < list.count; ++i)
        if (list[i] == item) return i;
    return -1;
}

// Shifts the later items down one place, so the others keep their relative order: moving B in A B
// C D gives A C D B. An item that is not in the list is not added.
template <class T>
void MoveToEnd(cList<T>& list, const T& item) {
    const int i = IndexOf(list, item);
    if (i < 0) return;
    for (int j = i; j + 1 < list.count; ++j) list[j] = list[j + 1];
    list[list.count - 1] = item;
}

// Keeps the order of the remaining items, which matters because list order is stacking order. Only
// the first match goes, and an absent item changes nothing.
template <class T>
void RemoveItem(cList<T>& list, const T& item) {
    const int i = IndexOf(list, item);
    if (i < 0) return;
    for (int j = i; j + 1 < list.count; ++j) list[j] = list[j + 1];
    --list.count;
}

// A rectangle of size (w, h) whose top-right corner is at (x, y).
cBounds2 TopRightBox(float x, float y, float w, float h) { return {x - w, y - h, x, y}; }

// Clamps the offset of an anchor point so that the point stays in zone.
cVec2 ClampIntoZone(const cVec2& offset, const cBounds2& zone, const cVec2& anchor) {
    // An empty zone gives no range to clamp to, so the offset passes through unchanged.
    if (zone.IsEmpty()) return offset;
    // The zone is in the same coordinates as the anchor, while the offset is relative to it, so
    // the limits are shifted by the anchor. With a zone of 90..130 and an anchor at 100, the
    // offset may run from -10 to 30, and 50 becomes 30.
    return {std::clamp(offset.x, zone.x0 - anchor.x, zone.x1 - anchor.x),
            std::clamp(offset.y, zone.y0 - anchor.y, zone.y1 - anchor.y)};
}

// Relies on the border codes forming one unbroken range from kPartLeftEdge to kPartTopRight; a
// code inserted between them would count as a border too.
bool IsBorderPart(int part) { return part >= kPartLeftEdge && part <= kPartTopRight; }

// The walk starts at w itself, so a window is in its own subtree. A null w gives false.
bool IsInSubtree(const cWnd* root, const cWnd* w) {
    for (const cWnd* p = w; p; p = p->parent)
        if (p == root) return true;
    return false;
}

}  // namespace

// The list is created on the first call, so a form constructed during static initialisation can
// already register in it.
cList<cForm*>& OpenForms() {
    static cList<cForm*> forms;
    return forms;
}

// With an owner the theme comes from the owner and look is ignored. Only a form without an owner
// enters OpenForms(), and the destructor mirrors that test.
cForm::cForm(cWnd* owner, const char* text, const cBounds2& rect, cTheme* look) : caption(text) {
    parent = owner;
    theme = owner ? owner->GetTheme() : look;
    windowRect = rect;
    visible = enabled = true;
    vScroll = hScroll = true;
    wheelScroll = true;
    middlePan = true;
    resizable = true;
    show = {0, 0};  // the form fades in
    enable = {1, 1};
    if (!parent) OpenForms().Add(this);
}

cForm::~cForm() {
    if (!parent) RemoveItem(OpenForms(), this);
    caption.Free();
}

// The space the form is placed in. A parent with an empty innerRect, such as a minimised form,
// yields an empty area, and UpdateLayout() then leaves a normal form's rectangle as it was.
cBounds2 cForm::Area() const {
    if (!parent) return widget_hooks::GetViewportRect();
    return parent->innerRect.IsEmpty() ? EmptyRect() : parent->clientRect;
}

// Works up the parent chain: each level moves to the end of its siblings, and the outermost form
// goes to the end of OpenForms() and is raised. Without the recursion a nested form could be first
// among its siblings yet still inactive, since IsActive() also asks the parent.
void cForm::Activate() {
    if (parent) {
        MoveToEnd(parent->children, static_cast<cWnd*>(this));
        parent->Activate();
    } else {
        MoveToEnd(OpenForms(), this);
        RaiseWidget(this);
    }
}

bool cForm::IsActive() {
    if (closed) return false;
    if (parent) {
        const cList<cWnd*>& c = parent->children;
        return c.count > 0 && c[c.count - 1] == this && parent->IsActive();
    }
    // The last open form that is not closed: a closed form hands over at once.
    const cList<cForm*>& forms = OpenForms();
    for (int i = forms.count - 1; i >= 0; --i)
        if (!forms[i]->closed) return forms[i] == this;
    return false;
}

// The drag opacity applies while the form is being moved or resized; a held close, minimise or
// maximise button does not trigger it.
float cForm::GetOpacity() {
    if (pressedPart == kPartTitle || pressedPart == kPartSizeGrip || IsBorderPart(pressedPart))
        return ThemeValue(this, kMetricDragOpacity);
    return 1;
}

// A null window holds no focus (even when none is focused): its chain cannot
// be asked whether it is visible.
bool cForm::HasKeyboardFocus(cWnd* w) { return w && w == focusedChild && IsActive() && w->IsVisible() && w->IsEnabled(); }

// Unlike HasKeyboardFocus(), this also accepts a disabled child.
bool cForm::IsFocusChild(cWnd* w) { return w && w == focusedChild && IsActive() && w->IsVisible(); }

// Through the virtual operation, so that a form that follows its focus (the
// Class Explorer's selection) hears that the focus went away with the child.
void cForm::OnChildDestroyed(cWnd* w) {
    if (w == focusedChild) SetFocusChild(nullptr);
}

// Closing does not delete the object. A nested form leaves its parent's list at once, while a
// top-level one stays in OpenForms() until destruction, which is why IsActive() skips closed
// entries. Capture is given up so that a closed form does not keep the mouse.
void cForm::Close() {
    if (parent) RemoveItem(parent->children, static_cast<cWnd*>(this));
    closed = true;
    if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
}

// A minimised form keeps its state here. The normal placement survives maximising because it is
// held in the corner anchors and offsets, not in windowRect, which the maximised layout
// overwrites.
void cForm::ToggleMaximise() {
    if (state == kFormMaximised) state = kFormNormal;
    else if (state == kFormNormal) state = kFormMaximised;
    UpdateLayout();
}

void cForm::ToggleMinimise() {
    if (state != kFormMinimised) {
        // Remembered so that restoring returns to maximised or normal, whichever it was.
        savedState = state;
        // The first time, the collapsed tab starts at the window's top-right corner. Later on the
        // anchor and offset are kept, so the tab goes back to where it was last left.
        if (minimisedAnchor == -1) {
            cBounds2 tab = windowRect;
            tab.x0 = tab.x1 - ThemeValue(this, kMetricCollapsedFormX);
            tab.y0 = tab.y1 - ThemeValue(this, kMetricCollapsedFormY);
            minimisedAnchor = NearestAnchor(Area(), tab, nullptr, &minimisedOffset);
        }
        state = kFormMinimised;
    } else {
        state = savedState;
    }
    UpdateLayout();
}

// The order decides overlaps: the buttons are tested before the caption bar, and the parts found
// by cWnd before the size grip. A minimised form offers just its buttons and title.
int cForm::HitTestPart() {
    const cVec2& p = cInput::GetMousePos();
    if (!RectContains(visibleRect, p)) return 0;
    resizable = state == kFormNormal;
    if (RectContains(closeRect, p)) return kPartClose;
    if (RectContains(minimiseRect, p)) return kPartMinimise;
    if (RectContains(maximiseRect, p)) return kPartMaximise;
    if (RectContains(titleRect, p)) return kPartTitle;
    if (state == kFormMinimised) return 0;
    const int part = cWnd::HitTestPart();
    if (part != 0) return part;
    if (state == kFormNormal && RectContains(gripRect, p)) return kPartSizeGrip;
    return 0;
}

bool cForm::OnKeyDown(int key) {
    wheelScroll = state != kFormMinimised;
    if (!IsVisible() || !IsEnabled()) return false;
    const bool consumed = cWnd::OnKeyDown(key);
    // The base class goes first. If it has already started a press of its own, the frame must not
    // replace it.
    if (pressedPart != 0 || key != kKeyLeftButton) return consumed;
    const cVec2& p = cInput::GetMousePos();
    const int part = HitTestPart();
    switch (part) {
    case kPartSizeGrip:
        // Keeps the distance from the mouse to the dragged corner, so the corner does not jump to
        // the pointer. With x1 at 500 and the mouse at 494, dragX is 6, and moving to 510 puts x1
        // at 516.
        dragX = windowRect.x1 - p.x;
        dragY = windowRect.y0 - p.y;
        break;
    case kPartClose: case kPartMinimise: case kPartMaximise: break;
    case kPartTitle:
        if (cInput::IsDoubleClick()) {
            if (state == kFormMinimised) ToggleMinimise();
            else ToggleMaximise();
            // Returns before pressedPart is set and the mouse captured, so a double click does not
            // also begin a drag.
            return true;
        }
        // A maximised form cannot be dragged by its title, as its rectangle is dictated by the
        // area.
        if (state == kFormMaximised) return consumed;
        break;
    default: return consumed;
    }
    pressedPart = part;
    pressX = p.x;
    pressY = p.y;
    CaptureWidget(this);
    return true;
}

bool cForm::OnKeyUp(int key) {
    // Read before the base handler, which may clear pressedPart on release.
    const int pressed = pressedPart;
    const bool consumed = cWnd::OnKeyUp(key);
    // A button acts only if the release ended the press and the mouse is still over the same part;
    // sliding off before letting go cancels it.
    if (pressed != 0 && pressedPart == 0 && HitTestPart() == pressed) {
        switch (pressed) {
        case kPartClose: Close(); break;
        case kPartMinimise: ToggleMinimise(); break;
        case kPartMaximise: ToggleMaximise(); break;
        default: break;
        }
    }
    return consumed;
}

bool cForm::OnMouseMove() {
    // Copied before cWnd::OnMouseMove() runs, so the title drag is measured from the press point
    // held before that call.
    const cVec2 before(pressX, pressY);
    const bool consumed = cWnd::OnMouseMove();
    if (!consumed) return false;
    const cVec2& p = cInput::GetMousePos();
    if (pressedPart == kPartSizeGrip) {
        windowRect.x1 = p.x + dragX;
        windowRect.y0 = p.y + dragY;
        UpdateLayout();
    } else if (pressedPart == kPartTitle) {
        const cVec2 delta = p - before;
        // The minimised layout rebuilds windowRect from the anchor and the offset, so a drag has
        // to change the offset; a shift of windowRect would be lost at the next layout.
        if (state == kFormMinimised) minimisedOffset = minimisedOffset + delta;
        else windowRect.Offset(delta);
        UpdateLayout();
    }
    return true;
}

bool cForm::OnChar(int code, bool isKey) {
    // While the form holds the capture, characters and keys are swallowed, so focus cannot move in
    // the middle of a drag.
    if (IsWidgetCaptured(this)) return true;
    if (!IsActive() || state == kFormMinimised || !isKey) return false;
    // The right stick moves the focus only while the left stick is not held up or down, so using
    // both does not step twice.
    const bool leftStickVertical = cInput::IsKeyDown(kKeyLeftThumbUp) || cInput::IsKeyDown(kKeyLeftThumbDown);
    if (code == kKeyTab || code == kKeyDown || code == kKeyLeftThumbDown ||
        (code == kKeyRightThumbDown && !leftStickVertical)) {
        MoveFocus(1);
        return true;
    }
    if (code == kKeyUp || code == kKeyLeftThumbUp || (code == kKeyRightThumbUp && !leftStickVertical)) {
        MoveFocus(-1);
        return true;
    }
    return false;
}

bool cForm::GetCursor(int& cursor) {
    // A grip being dragged is tested before the base class, so the cursor holds even when the
    // pointer strays off the grip. Mere hovering is considered last.
    if (pressedPart == kPartSizeGrip) {
        cursor = 5;
        return true;
    }
    if (cWnd::GetCursor(cursor)) return true;
    if (hoverPart == kPartSizeGrip) {
        cursor = 5;
        return true;
    }
    return false;
}

// Places windowRect according to the state, then derives the inner, content and caption rectangles
// from it. The order matters, as each later step reads the earlier results. It runs on every
// render and after each change of state or drag step.
void cForm::UpdateLayout() {
    const cBounds2 area = Area();
    resizable = state == kFormNormal;
    if (state == kFormMinimised) {
        const float w = ThemeValue(this, kMetricCollapsedFormX), h = ThemeValue(this, kMetricCollapsedFormY);
        cBounds2 tab{0, 0, w, h};
        if (minimisedAnchor == -1) {
            tab.MoveMaxXMaxYTo(windowRect.x1, windowRect.y1);
            minimisedAnchor = NearestAnchor(area, tab, nullptr, &minimisedOffset);
        }
        // Rebuilds the tab from scratch, so it can be called again after the offset has changed
        // without adding the offset twice.
        auto place = [&] {
            tab = {0, 0, w, h};
            AlignToAnchor(tab, minimisedAnchor, area);
            tab.Offset(minimisedOffset);
        };
        place();
        if (IsMoving()) {
            cVec2 offset;
            const int code = NearestAnchor(area, tab, nullptr, &offset);
            // When another anchor becomes nearest during the drag, the offset is replaced together
            // with it, because an offset has meaning only relative to its own anchor.
            if (code != minimisedAnchor) {
                minimisedAnchor = code;
                minimisedOffset = offset;
            }
            minimisedZone = AnchorZone(area, tab, minimisedAnchor);
        } else {
            minimisedZone = AnchorZone(area, tab, minimisedAnchor);
            // Once the drag is over the offset is pulled into the anchor's zone and the tab placed
            // again. During the drag it is left unclamped so that it can reach another anchor.
            minimisedOffset = ClampIntoZone(minimisedOffset, minimisedZone, AnchorPoint(area, minimisedAnchor));
            place();
        }
        windowRect = tab;
    } else if (state == kFormMaximised) {
        const float m = ThemeValue(this, kMetricResizeCornerMargin);
        // Extends past the area by the resize margin on each side: with a margin of 4, an area of
        // 0..800 gives -4..804.
        windowRect = {area.x0 - m, area.y0 - m, area.x1 + m, area.y1 + m};
    } else if (!area.IsEmpty()) {
        const float bx = ThemeValue(this, kMetricFormAnchorBoxX), by = ThemeValue(this, kMetricFormAnchorBoxY);
        cBounds2& r = windowRect;
        // A dragged side stops at the opposite corner box.
        const int part = pressedPart;
        // With x1 at 300 and bx at 100, a left edge dragged to 250 is put back to 200. Only the
        // dragged side is corrected, so the opposite one stays still.
        if (part == kPartLeftEdge || part == kPartTopLeft || part == kPartBottomLeft) r.x0 = std::min(r.x0, r.x1 - bx);
        if (part == kPartRightEdge || part == kPartBottomRight || part == kPartTopRight || part == kPartSizeGrip)
            r.x1 = std::max(r.x1, r.x0 + bx);
        if (part == kPartTopEdge || part == kPartTopLeft || part == kPartTopRight) r.y1 = std::max(r.y1, r.y0 + by);
        if (part == kPartBottomEdge || part == kPartBottomRight || part == kPartBottomLeft || part == kPartSizeGrip)
            r.y0 = std::min(r.y0, r.y1 - by);
        // The form is held by two boxes, its top-left corner in box[0] and its bottom-right corner
        // in box[1], each anchored separately. When the area changes size, corners tied to
        // different sides move apart and the form stretches; corners tied to the same side move
        // together.
        cBounds2 box[2] = {{r.x0, r.y1 - by, r.x0 + bx, r.y1}, {r.x1 - bx, r.y0, r.x1, r.y0 + by}};
        const bool busy = part == kPartSizeGrip || part == kPartTitle || IsBorderPart(part);
        // During a drag, or before the first anchoring, the anchors are learned from the
        // rectangle. Otherwise the rectangle is computed from the anchors, so a direct change to
        // windowRect outside a drag is overridden here.
        if (cornerAnchor[0] == -1 || cornerAnchor[1] == -1 || busy) {
            for (int i = 0; i < 2; ++i) cornerAnchor[i] = NearestAnchor(area, box[i], &cornerZone[i], &cornerOffset[i]);
        } else {
            for (int i = 0; i < 2; ++i) {
                cornerZone[i] = AnchorZone(area, box[i], cornerAnchor[i]);
                cornerOffset[i] = ClampIntoZone(cornerOffset[i], cornerZone[i], AnchorPoint(area, cornerAnchor[i]));
                cBounds2 placed{0, 0, bx, by};
                AlignToAnchor(placed, cornerAnchor[i], area);
                placed.Offset(cornerOffset[i]);
                box[i] = placed;
            }
        }
        // Spanning both boxes keeps the form at least one box wide and high, even if the corners
        // have been clamped onto each other.
        r = cBounds2::Union(box[0], box[1]);
    }

    const cBounds2& r = windowRect;
    if (state == kFormMinimised) {
        innerRect = EmptyRect();
    } else {
        innerRect = {r.x0 + ThemeValue(this, kMetricClientTopLeftX), r.y0 + ThemeValue(this, kMetricClientBottomRightY),
                     r.x1 + ThemeValue(this, kMetricClientBottomRightX), r.y1 + ThemeValue(this, kMetricClientTopLeftY)};
        auto* pop = dynamic_cast<cWnd*>(popup);
        // A visible popup takes a strip off the top of the inner area: its height plus a margin
        // above and below, so 24 with a margin of 2 takes 28.
        if (pop && pop->IsVisible())
            innerRect.y1 -= 2 * ThemeValue(this, kMetricPopupMargin) + ThemeValue(this, kMetricPopupHeight);
    }

    // This first pass gives clientRect and the children's control rectangles, from which the
    // content size is measured below.
    cWnd::UpdateLayout();
    if (!innerRect.IsEmpty()) {
        // The content runs from the client's top down to the lowest child.
        float bottom = 0;
        // Children lie below the content top at 0, so their y0 values are negative and the
        // smallest is the lowest edge. Edges at -40 and -250 give a height of 250; empty
        // rectangles are skipped.
        for (cWnd* child : children) {
            const cBounds2 c = child->GetControlRect();
            if (!c.IsEmpty()) bottom = std::min(bottom, c.y0);
        }
        const float w = clientRect.Width(), h = -bottom;
        if (scrollRect.IsEmpty()) scrollRect = {0, -h, w, 0};
        else scrollRect = {scrollRect.x0, scrollRect.y1 - h, scrollRect.x0 + w, scrollRect.y1};
        ClampScroll();
        auto content = [&] {
            const cBounds2& s = scrollRect;
            contentRect = {clientRect.x0 + s.x0, clientRect.y1 + s.y0, clientRect.x0 + s.x1, clientRect.y1 + s.y1};
        };
        content();
        // The second pass lays the children out against the contentRect just computed. It is then
        // computed once more, to agree with whatever clientRect and scrollRect that pass leaves.
        cWnd::UpdateLayout();
        content();
    }

    const float cx0 = ThemeValue(this, kMetricCaptionTopLeftX), cy1 = ThemeValue(this, kMetricCaptionTopLeftY);
    const float cx1 = ThemeValue(this, kMetricCaptionBottomRightX), cy0 = ThemeValue(this, kMetricCaptionBottomRightY);
    // The caption offsets are taken from the left and right edges separately, so the bar widens
    // with the form; the buttons hang from the top-right corner alone.
    titleRect = {r.x0 + cx0, r.y1 + cy0, r.x1 + cx1, r.y1 + cy1};
    closeRect = TopRightBox(r.x1 + ThemeValue(this, kMetricCloseOffsetX), r.y1 + ThemeValue(this, kMetricCloseOffsetY),
                            ThemeValue(this, kMetricCloseButtonX), ThemeValue(this, kMetricCloseButtonY));
    minimiseRect =
        TopRightBox(r.x1 + ThemeValue(this, kMetricMinimizeOffsetX), r.y1 + ThemeValue(this, kMetricMinimizeOffsetY),
                    ThemeValue(this, kMetricMinimizeButtonX), ThemeValue(this, kMetricMinimizeButtonY));
    maximiseRect =
        TopRightBox(r.x1 + ThemeValue(this, kMetricMaximizeOffsetX), r.y1 + ThemeValue(this, kMetricMaximizeOffsetY),
                    ThemeValue(this, kMetricMaximizeButtonX), ThemeValue(this, kMetricMaximizeButtonY));
    if (state != kFormMinimised) {
        const float gx = r.x1 + ThemeValue(this, kMetricSizeGripOffsetX);
        const float gy = r.y0 + ThemeValue(this, kMetricSizeGripOffsetY);
        gripRect = {gx - ThemeValue(this, kMetricSizeGripX), gy, gx, gy + ThemeValue(this, kMetricSizeGripY)};
    } else {
        gripRect = EmptyRect();
    }
}

// Steps through the popup's descendants and then the form's own, as one sequence. Disabled panels
// still count as stops, but other disabled windows do not.
void cForm::MoveFocus(int direction) {
    cList<cWnd*> list;
    if (auto* pop = dynamic_cast<cWnd*>(popup)) pop->CollectDescendants(list, false);
    CollectDescendants(list, true);
    auto candidate = [](cWnd* w) {
        return w->IsVisible() && (w->IsEnabled() || w->GetKind() == kKindPanel) && w->IsTabStop();
    };
    // Without a focused child this is -1: going forward then takes the first candidate, while
    // going backward finds none before it and depends on wrapping.
    const int b = IndexOf(list, focusedChild);
    cWnd* first = nullptr;
    cWnd* chosen = nullptr;
    if (direction > 0) {
        for (int i = 0; i < list.count && !chosen; ++i) {
            if (!candidate(list[i])) continue;
            // The first candidate met is kept as the wrap target. With candidates at 1, 3 and 4
            // and the focus on 4, going forward chooses nothing, and wrapping, if the theme
            // enables it, returns to 1.
            if (!first) first = list[i];
            if (i > b) chosen = list[i];
        }
    } else {
        for (int i = list.count - 1; i >= 0 && !chosen; --i) {
            if (!candidate(list[i])) continue;
            if (!first) first = list[i];
            if (i < b) chosen = list[i];
        }
    }
    if (!chosen && ThemeValue(this, kMetricFocusWraps) != 0) chosen = first;
    if (!chosen) return;
    chosen->Focus();
    ScrollFocusedIntoView();
}

void cForm::ScrollFocusedIntoView() {
    if (!focusedChild) return;
    const float m = ThemeValue(this, kMetricFocusScrollMargin);
    cBounds2 r = focusedChild->windowRect;
    if (r.IsEmpty()) return;
    // For a panel only the header strip has to be in view, since the whole panel may be taller
    // than the view.
    if (focusedChild->GetKind() == kKindPanel) r.y0 = r.y1 - ThemeValue(this, kMetricPanelHeaderHeight);
    auto* pop = dynamic_cast<cWnd*>(popup);
    // The popup scrolls separately, so the scroll rectangle to move is that of the window
    // containing the focused child.
    cWnd* owner = pop && IsInSubtree(pop, focusedChild) ? pop : this;
    const cBounds2& view = owner->clientRect;
    cBounds2& s = owner->scrollRect;
    if (view.IsEmpty() || s.IsEmpty()) return;
    // Moves by just the overshoot plus the margin: a view top of 400, a child top of 420 and a
    // margin of 5 shift the content by -25. If the child overshoots both ends, its top wins, and
    // horizontally its left side.
    if (r.y1 + m > view.y1) s.Offset(0, -(r.y1 + m - view.y1));
    else if (r.y0 - m < view.y0) s.Offset(0, view.y0 - (r.y0 - m));
    if (r.x0 - m < view.x0) s.Offset(view.x0 - (r.x0 - m), 0);
    else if (r.x1 + m > view.x1) s.Offset(-(r.x1 + m - view.x1), 0);
    owner->ClampScroll();
}

void cForm::OnRender() {
    if (closed) return;
    UpdateLayout();
    const int parts[4] = {kPartSizeGrip, kPartClose, kPartMinimise, kPartMaximise};
    const float rate = ThemeValue(this, kMetricHoverRate);
    for (int i = 0; i < 4; ++i) {
        partFade[i].target = hoverPart == parts[i] || pressedPart == parts[i] ? 1.f : 0.f;
        partFade[i].Step(rate);
    }
    UpdateFades();

    ThemeDrawRequest r;
    // A nested form is clipped to its parent's child area, a top-level one to the viewport.
    r.clipRect = parent ? parent->childrenClip : widget_hooks::GetViewportRect();
    r.windowActive = IsActive();
    r.activity = active.value;
    r.opacity = GetOpacity();
    r.collapsed = state == kFormMinimised;
    r.visible = IsVisible();
    r.visibility = show.value;
    // Both helpers reuse the one request, so a field set for a single element must be reset
    // afterwards, as is done with hot, pressed, hasToolBar and text; otherwise it would carry over
    // to the next element.
    auto draw = [&](int kind, const cBounds2& rect, bool down, float hover) {
        r.kind = kind;
        r.rect = rect;
        r.down = down;
        r.hover = hover;
        widget_hooks::DrawThemeElement(GetTheme(), r);
    };
    auto button = [&](int kind, const cBounds2& rect, int part, float hover) {
        r.hot = hoverPart == part;
        r.pressed = pressedPart == part;
        // Drawn as down only while the mouse is still over the pressed button, matching the rule
        // in OnKeyUp() that releasing elsewhere does nothing.
        draw(kind, rect, pressedPart == part && hoverPart == part, hover);
        r.hot = r.pressed = false;
    };
    const int p = pressedPart;
    if (state == kFormMinimised && IsMoving()) draw(ElementKind::FormEdgeHighlight, minimisedZone, false, 0);
    if (state == kFormNormal) {
        // Shows the zone of each corner the drag can move. The top-right and bottom-left parts
        // affect both corners, as does moving by the title, so they appear in both tests.
        if (p == kPartTitle || p == kPartLeftEdge || p == kPartTopEdge || p == kPartTopLeft || p == kPartBottomLeft ||
            p == kPartTopRight)
            draw(ElementKind::FormEdgeHighlight, cornerZone[0], false, 0);
        if (p == kPartTitle || p == kPartSizeGrip || p == kPartRightEdge || p == kPartBottomEdge ||
            p == kPartBottomRight || p == kPartBottomLeft || p == kPartTopRight)
            draw(ElementKind::FormEdgeHighlight, cornerZone[1], false, 0);
    }
    auto* pop = dynamic_cast<cWnd*>(popup);
    r.hasToolBar = pop && pop->IsVisible();
    draw(ElementKind::FormBody, windowRect, false, 0);
    r.hasToolBar = false;
    draw(ElementKind::FormCaptionBar, titleRect, false, 0);
    r.text = caption;
    draw(ElementKind::FormCaptionText, titleRect, false, 0);
    r.text.Clear();
    button(ElementKind::FormCloseButton, closeRect, kPartClose, partFade[1].value);
    button(state == kFormMinimised ? ElementKind::FormRestoreButton : ElementKind::FormMinimiseButton, minimiseRect,
           kPartMinimise, partFade[2].value);
    button(state == kFormMaximised ? ElementKind::FormRestoreButton2 : ElementKind::FormMaximiseButton, maximiseRect,
           kPartMaximise, partFade[3].value);
    // A minimised form ends with its caption and buttons; client area, grip and children are not
    // drawn.
    if (state == kFormMinimised) return;
    draw(ElementKind::FormClientArea, innerRect, false, 0);
    if (state != kFormMaximised) draw(ElementKind::FormSizeGrip, gripRect, p == kPartSizeGrip, partFade[0].value);
    // The children come last, so they paint over the client background.
    cWnd::OnRender();
}

}  // namespace comms
