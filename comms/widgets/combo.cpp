/*
 * Edits an index that belongs to someone else through a box and the pop-up list it opens. A press
 * reaches Open, which creates the list; the list tracks its hot entry and passes the result
 * through Choose to SelectItem, which writes the bound int and tells the parent. Box and list
 * point at each other, and each destructor clears the other's pointer, so either may go first.
 * HitTest sets the fade targets and OnRender steps towards them, then lays out and draws.
 * Rectangles have y growing upward, so y1 is the top edge. A list can also run without a box and
 * then reports to a callback.
 */
#include "comms/widgets/combo.h"

#include <algorithm>
#include <cmath>

#include "comms/core/input.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

bool Held(int key) { return KeyHeld(key); }
// Keeps the right stick from moving the hot entry while the left stick is already held up or down,
// so the two do not both step the list.
bool RightStickFree() { return !Held(keys::kLeftThumbUp) && !Held(keys::kLeftThumbDown); }

bool IsStepLeft(int k) { return k == keys::kLeft || k == keys::kLeftThumbLeft || k == keys::kRightThumbLeft; }
bool IsStepRight(int k) { return k == keys::kRight || k == keys::kLeftThumbRight || k == keys::kRightThumbRight; }
bool IsPressKey(int k) { return k == keys::kEnter || k == keys::kSpace || k == keys::kPadA; }

// An empty list gives 0; both callers raise the result to the theme's minimum text width.
float WidestText(int font, const cList<cStr>& list) {
    float w = 0;
    for (const cStr& s : list) w = std::max(w, TextWidth(font, s.text, s.length));
    return w;
}

}  // namespace

// ---- combo box --------------------------------------------------------------

cComboBox::cComboBox(cWnd* p, int* bound, const char* cap, const cList<cStr>& list, float x, float y, int align,
                     bool vis, bool en) {
    parent = p;
    theme = p ? p->GetTheme() : nullptr;
    boundIndex = bound;
    caption.Set(cap);
    anchorX = x;
    anchorY = y;
    anchorCode = align;
    visible = vis;
    enabled = en;
    // Comes after theme is set, since measuring the texts asks for this widget's combo font.
    SetItems(list);
    openOnPress = ThemeFlag(this, kMetricComboBoxHoldsPress);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
}

cComboBox::~cComboBox() {
    // The list may still be fading out when the box goes. With owner cleared and no callback, its
    // Choose does nothing.
    if (cComboBoxDropDown* l = GetList()) l->owner = nullptr;
    items.Free();
    caption.Free();
}

cComboBoxDropDown* cComboBox::GetList() const { return list; }

// Leaves the bound index alone; OnRender draws no text while it lies outside the new entries. A
// list that is already open keeps the copies it took when it was built.
void cComboBox::SetItems(const cList<cStr>& list) {
    items.count = 0;
    for (const cStr& s : list) items.Add(s);
    itemWidth = WidestText(ThemeFont(this, kMetricComboBoxFont), items);
}

// Clamps at both ends without wrapping. With 4 entries, a step right from 3 gives min(4, 3) = 3,
// which equals the old index and is not reported. From -1, either direction lands on entry 0.
void cComboBox::Step(int key) {
    if (!boundIndex) return;
    int index = *boundIndex;
    if (IsStepLeft(key)) index = std::max(index - 1, 0);
    else if (IsStepRight(key)) index = std::min(index + 1, items.count - 1);
    // With no entries a step right yields min(index + 1, -1) = -1, which is dropped here.
    if (index < 0 || index == *boundIndex) return;
    int old = *boundIndex;
    *boundIndex = index;
    // The old value is passed as a pointer to a local, so the parent has to copy it if it wants it
    // after the call.
    if (parent) parent->OnChildChanged(WidgetId(this), kChangeIndex, &old, boundIndex);
}

// Cancelling with -1 or choosing the current entry again reports nothing, but still clears open so
// that the box reacts to hovering again. The index is not checked against the entry count here;
// callers pass a valid one or -1.
void cComboBox::SelectItem(int index) {
    if (boundIndex && index != -1 && index != *boundIndex) {
        int old = *boundIndex;
        *boundIndex = index;
        if (parent) parent->OnChildChanged(WidgetId(this), kChangeIndex, &old, boundIndex);
    }
    open = false;
}

bool cComboBox::Refused() {
    return !IsVisible() || !IsEnabled() || suppressOpen || GetWindowState() == 0;
}

bool cComboBox::OverBox() const { return RectContains(visibleRect, cInput::GetMousePos()); }
bool cComboBox::OverLabel() const { return RectContains(labelClipRect, cInput::GetMousePos()); }

// Works in two modes. When openOnPress is set, the box keeps the capture until the key is released
// and OnKeyUp finishes the opening. Otherwise the capture goes straight to the list as if it had
// been pressed, so one press, drag and release can pick an entry.
void cComboBox::Open(int key) {
    // A key or pad button takes the holding mode whatever the theme says; the theme flag decides
    // just for the left mouse button.
    openOnPress = ThemeFlag(this, kMetricComboBoxHoldsPress) || key != keys::kLeftButton;
    if (openOnPress) CaptureWidget(this);
    if (parent && !parent->IsActive()) parent->Activate();
    growth.Set(ThemeValue(this, openOnPress ? kMetricPressedGrow : kMetricIdleGrow));
    // The box's destructor detaches only the current list, so an older one has to let go here or
    // it would keep a pointer to a deleted box.
    if (list) list->owner = nullptr;  // an older list still fading out
    list = new cComboBoxDropDown(this);
    // A list opened by mouse highlights the entry under the pointer; one opened by key shows its
    // hot entry wherever the pointer is.
    list->hoverHighlight = key == keys::kLeftButton;
    listId = AddWidget(list, 4);
    if (!openOnPress) {
        // Needs the id that AddWidget has just returned. The pressKey and pressedPart set below
        // make the list's OnKeyUp treat the coming mouse release as its own.
        CaptureWidgetId(listId);
        list->pressKey = keys::kLeftButton;
        list->pressedPart = cComboBoxDropDown::kPartEntry;
        open = true;
    }
    openKey = key;
}

// While the box holds the capture, further key presses are swallowed. A right click, or a left
// click on the label, moves the focus but returns false, as it opens nothing.
bool cComboBox::OnKeyDown(int key) {
    if (Refused()) return false;
    if (IsWidgetCaptured(this)) return true;
    if (key == keys::kRightButton) {
        if (OverBox() || OverLabel()) SetFocusChild(this);
        return false;
    }
    if (key == keys::kLeftButton) {
        if (OverBox()) {
            SetFocusChild(this);
            Open(key);
            return true;
        }
        if (OverLabel()) SetFocusChild(this);
        return false;
    }
    if (IsPressKey(key) && HasKeyboardFocus(this)) {
        Open(key);
        return true;
    }
    return false;
}

// Ends either a run of Left/Right steps or the press that opened the list. In the second case the
// list has existed since Open, but open turns true only now, when the capture is gone. Releases of
// other keys are swallowed and leave the capture in place.
bool cComboBox::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    if (stepping && key == stepKey) {
        ReleaseWidgetCapture();
        stepping = false;
    } else if (key == openKey) {
        ReleaseWidgetCapture();
        open = true;
        openKey = -1;
    }
    return true;
}

// The first Left or Right steps at once and captures the box; later codes of that same key step
// again until OnKeyUp ends the run. Other codes are swallowed meanwhile.
bool cComboBox::OnChar(int code, bool isKey) {
    if (Refused()) return false;
    if (IsWidgetCaptured(this)) {
        if (stepping && code == stepKey) Step(code);
        return true;
    }
    if (isKey && (IsStepLeft(code) || IsStepRight(code)) && HasKeyboardFocus(this)) {
        Step(code);
        CaptureWidget(this);
        stepping = true;
        stepKey = code;
        return true;
    }
    return false;
}

bool cComboBox::HitTest(bool covered) {
    // The refusal set by a dismissing click lasts until this next hit test.
    suppressOpen = false;
    const bool captured = IsWidgetCaptured(this);
    const bool hovered = !covered && IsVisible() && IsEnabled() && !open && (captured || OverBox());
    const bool focused = HasKeyboardFocus(this);
    // The two fades part while the list is open: a focused box keeps hoverFade at 1, but focusFade
    // drops to 0.
    hoverFade.target = hovered || focused ? 1.f : 0.f;
    focusFade.target = hovered || (focused && !open) ? 1.f : 0.f;
    if (captured) growth.target = ThemeValue(this, kMetricPressedGrow);
    else if (hovered || (focused && !open)) growth.target = ThemeValue(this, kMetricHotGrow);
    else growth.target = ThemeValue(this, kMetricIdleGrow);
    // Focus follows the pointer only within an active parent and while nothing is captured, so a
    // drag passing over the box does not take the focus.
    if (ThemeFlag(this, kMetricFocusFollowsPointer) && hovered && !focused && parent && parent->IsActive() &&
        !IsAnyWidgetCaptured())
        SetFocusChild(this);
    return hovered;
}

// Works in parent coordinates, before the child origin is added. The width leaves room for the
// widest entry, so the box does not change size with the selection.
void cComboBox::Measure() {
    const int font = ThemeFont(this, kMetricComboBoxFont);
    const float row = ThemeValue(this, kMetricComboBoxHeight);
    const float w = ThemeValue(this, kMetricComboBoxTextIndent) +
                    std::max(itemWidth, ThemeValue(this, kMetricComboBoxMinTextWidth)) +
                    ThemeValue(this, kMetricComboBoxArrowWidth);
    const float captionW =
        caption.IsEmpty() ? 0 : TextWidth(font, caption.text) + 2 * ThemeValue(this, kMetricCaptionPadding);
    // Here caption and box are aligned as one unit: a caption of 60 and a box of 140 are placed as
    // 200, the label taking the first 60. In the other layout the box of 140 is aligned alone and
    // the label hangs 60 to its left.
    if ((flag || ThemeFlag(this, kMetricCaptionsLeftOfFields)) && !caption.IsEmpty()) {
        wholeRect = PlaceByAlign({0, -row, captionW + w, 0}, anchorCode, anchorX, anchorY);
        labelRect = {wholeRect.x0, wholeRect.y0, wholeRect.x0 + captionW, wholeRect.y1};
        boxRect = {labelRect.x1, wholeRect.y0, wholeRect.x1, wholeRect.y1};
        return;
    }
    boxRect = PlaceByAlign({0, -row, w, 0}, anchorCode, anchorX, anchorY);
    labelRect = caption.IsEmpty() ? EmptyRect() : cBounds2(boxRect.x0 - captionW, boxRect.y1 - row, boxRect.x0, boxRect.y1);
    wholeRect = labelRect.IsEmpty() ? boxRect : cBounds2::Union(boxRect, labelRect);
}

void cComboBox::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    const cVec2 o = ChildOrigin(parent);
    rowRect = boxRect;
    rowRect.Offset(o);
    const float hot = ThemeValue(this, kMetricHotGrow);
    HighlightMatrices(rowRect, growth.value, hot, &growthTransform, nullptr);
    windowRect = RoundRect(rowRect.Transformed(growthTransform));
    // Uses the full hot growth instead of growth.value, so the place where the list attaches
    // stands still while the box animates.
    listAnchorRect = {rowRect.x0, rowRect.y0 - hot, rowRect.x1, rowRect.y1 + hot};
    boxClipRect = cBounds2::Intersect(listAnchorRect, ParentClip(this));
    cWnd::UpdateLayout();
    labelScreenRect = labelRect;
    if (!labelScreenRect.IsEmpty()) labelScreenRect.Offset(o);
    labelClipRect = cBounds2::Intersect(labelScreenRect, ParentClip(this));
}

void cComboBox::OnRender() {
    hoverFade.Step(ThemeValue(this, kMetricHoverRate));
    focusFade.Step(ThemeValue(this, kMetricHoverRate));
    growth.Step(ThemeValue(this, kMetricGrowSpeed));
    UpdateFades();
    // The fades above have already advanced, so animation goes on even while the parent has no
    // room to draw in.
    if (ChildAreaEmpty(parent)) return;
    UpdateLayout();
    const bool captured = IsWidgetCaptured(this);
    ThemeDrawRequest r;
    FillControlRequest(this, r, ElementKind::ComboField);
    r.rect = rowRect;
    // In the holding mode the box looks pressed while the key is down; otherwise it does so for as
    // long as the list is open.
    r.down = openOnPress ? captured : open;
    r.hover = hoverFade.value;
    r.amount = focusFade.value;
    if (boundIndex && *boundIndex >= 0 && *boundIndex < items.count) r.text = items[*boundIndex];
    r.text2 = caption;
    r.auxRect = labelScreenRect;
    r.transform = growthTransform;
    r.focused = HasKeyboardFocus(this) && !open && !captured;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- drop-down list -----------------------------------------------------------

cComboBoxDropDown::cComboBoxDropDown(cComboBox* o) {
    owner = o;
    theme = o ? o->GetTheme() : nullptr;
    if (o) {
        for (const cStr& s : o->items) items.Add(s);
        hot = o->boundIndex ? *o->boundIndex : 0;
    }
    Init();
}

cComboBoxDropDown::cComboBoxDropDown(const cList<cStr>& list, void (*cb)(int), cTheme* t) {
    theme = t;
    callback = cb;
    for (const cStr& s : list) items.Add(s);
    hot = 0;
    Init();
}

// The entries must be filled in first, because one rectangle is added per entry and PlaceList
// sizes the list by their count. Value and target of show are both 1, so the list appears without
// fading in.
void cComboBoxDropDown::Init() {
    releasedOnce = false;
    pressKey = -1;
    hoverHighlight = true;
    for (int i = 0; i < items.count; ++i) itemRects.Add(EmptyRect());
    visible = true;
    enabled = true;
    show.value = show.target = 1;
    enable.value = enable.target = 1;
    PlaceList();
    EnsureVisible();
}

cComboBoxDropDown::~cComboBoxDropDown() {
    // Does nothing for a list that was detached; otherwise it would close the newer list of the
    // same box.
    if (owner && owner->list == this) {
        owner->list = nullptr;
        owner->listId = -1;
        owner->open = false;
    }
    items.Free();
    itemRects.Free();
}

float cComboBoxDropDown::RowHeight() const { return ThemeValue(this, kMetricComboListRowHeight); }
float cComboBoxDropDown::GetLineStep() { return RowHeight(); }
float cComboBoxDropDown::GetWheelStep() { return RowHeight(); }

// Prefers the space below the anchor and goes above when the list does not fit below and there is
// more room above. Rows are then dropped until it fits. With border 2, row height 20, 8 entries
// and 100 free below, 5 rows need 104 and 4 need 84, so 4 are shown if the theme's minimum allows.
void cComboBoxDropDown::PlaceList() {
    const cBounds2 area = MainViewportArea(false);
    const float rowH = RowHeight();
    const float border = ThemeValue(this, kMetricComboListBorder);
    const int maxRows = int(ThemeValue(this, kMetricComboListMaxRows));
    const int minRows = int(ThemeValue(this, kMetricComboListMinRows));
    cBounds2 anchor;
    float width;
    if (owner) {
        anchor = owner->listAnchorRect;
        width = anchor.Width();
        rows = std::min(items.count, maxRows);
    } else {
        const cVec2 p = cInput::GetMousePos();
        anchor = {p.x, p.y, p.x, p.y};
        width = ThemeValue(this, kMetricComboBoxTextIndent) +
                std::max(ThemeValue(this, kMetricComboBoxMinTextWidth),
                         WidestText(ThemeFont(this, kMetricComboBoxFont), items)) +
                ThemeValue(this, kMetricComboBoxArrowWidth);
        // A list without a box is not held to the theme's maximum row count; only the space on
        // screen shortens it.
        rows = items.count;
    }
    if (anchor.IsEmpty()) anchor = {0, 0, 0, 0};
    const float spaceBelow = anchor.y0 - area.y0, spaceAbove = area.y1 - anchor.y1;
    cBounds2 r;
    for (;;) {
        const float height = 2 * border + std::max(rows, 1) * rowH;
        float available;
        if (spaceBelow >= height || spaceBelow >= spaceAbove) {
            r = {anchor.x0, anchor.y0 - height, anchor.x0 + width, anchor.y0};
            available = spaceBelow;
        } else {
            r = {anchor.x0, anchor.y1, anchor.x0 + width, anchor.y1 + height};
            available = spaceAbove;
        }
        // Stops at the minimum row count even if the list still does not fit, so it may then reach
        // past the area.
        if (available < height && rows > minRows) {
            --rows;
            continue;
        }
        break;
    }
    if (r.x1 > area.x1) r.Offset(area.x1 - r.x1, 0);
    // The left edge is corrected last, so a list wider than the area keeps the start of its texts
    // in view.
    if (r.x0 < area.x0) r.Offset(area.x0 - r.x0, 0);
    windowRect = r;
    const bool scrolls = Scrolls();
    vScroll = scrolls;
    wheelScroll = true;
    const float bar = scrolls ? ThemeValue(this, kMetricBarWidth) : 0;
    rowWidth = width - 2 * border - bar;
    innerRect = {r.x0 + border, r.y0 + border, r.x1 - border, r.y1 - border};
    // The top edge y1 doubles as the scroll offset: 0 shows the first entry, and it grows as the
    // list scrolls down.
    scrollRect = {0, -innerRect.Height(), innerRect.Width(), 0};
    first = 0;
    last = rows - 1;
    UpdateLayout();
}

// Scrolls by whole rows, just far enough. With 5 rows showing entries 0 to 4 and hot at 6, the
// offset grows by 2 rows and entries 2 to 6 show.
void cComboBoxDropDown::EnsureVisible() {
    if (!Scrolls() || rows <= 0) return;
    const float rowH = RowHeight();
    if (hot < first) {
        scrollRect.Offset(0, -(first - hot) * rowH);
        first = hot;
        last = first + rows - 1;
    } else if (hot > last) {
        scrollRect.Offset(0, (hot - last) * rowH);
        last = hot;
        first = last - rows + 1;
    }
    UpdateLayout();
}

void cComboBoxDropDown::UpdateLayout() {
    const float rowH = RowHeight();
    if (Scrolls()) {
        // The content: every entry, less a third of a row so the last one
        // ends near the bottom edge.
        const float extent = items.count * rowH - rowH / 3;
        scrollRect.y0 = scrollRect.y1 - extent;
    }
    cWnd::UpdateLayout();
    contentRect = scrollRect;
    contentRect.Offset(clientRect.x0, clientRect.y1);
    // The first pass ran with the contentRect of the previous layout. This one repeats it with the
    // rectangle taken from the fresh clientRect, then derives that rectangle again.
    if (Scrolls()) {
        cWnd::UpdateLayout();
        contentRect = scrollRect;
        contentRect.Offset(clientRect.x0, clientRect.y1);
    }
    const float offset = Scrolls() ? scrollRect.y1 : 0;
    // Rounds the offset to the nearest row so that entries sit on whole positions: at row height
    // 20, offset 45 gives 55 / 20, row 2, and offset 50 gives 60 / 20, row 3.
    first = rowH > 0 ? int(std::floor((rowH / 2 + offset) / rowH)) : 0;
    first = std::max(0, std::min(first, std::max(items.count - rows, 0)));
    last = first + rows - 1;
    for (int i = 0; i < items.count; ++i) {
        if (i < first || i > last) {
            // An empty rectangle keeps entries that are scrolled out from being hit.
            itemRects[i] = EmptyRect();
            continue;
        }
        const float top = clientRect.y1 - (i - first) * rowH;
        itemRects[i] = {clientRect.x0, top - rowH, clientRect.x0 + rowWidth, top};
    }
    // A press that began on the box starts outside the list, so automatic scrolling waits until
    // the pointer has come level with it.
    if (Scrolls() && pressKey == keys::kLeftButton) {
        const float y = cInput::GetMousePos().y;
        if (y >= visibleRect.y0 && y <= visibleRect.y1) autoScroll = true;
    }
}

bool cComboBoxDropDown::PointerOnEntry() const {
    const cVec2 p = cInput::GetMousePos();
    for (int i = first; i <= last && i < items.count; ++i)
        if (i >= 0 && RectContains(itemRects[i], p)) return true;
    return false;
}

// Besides naming the part, this makes the entry under the pointer the hot one; OnKeyUp and
// OnMouseMove call it for that effect. Parts found by the base class come first.
int cComboBoxDropDown::HitTestPart() {
    const cVec2 p = cInput::GetMousePos();
    if (!RectContains(visibleRect, p)) return 0;
    const int part = cWnd::HitTestPart();
    if (part != 0) return part;
    const bool captureOk = !IsAnyWidgetCaptured() || IsWidgetCaptured(this);
    // A pressed part without a pressKey is a scroll-bar drag, during which the hot entry must not
    // change.
    const bool dragOk = pressedPart == 0 || pressKey != -1;
    if (visible && captureOk && dragOk) {
        for (int i = first; i <= last && i < items.count; ++i) {
            if (i >= 0 && RectContains(itemRects[i], p)) {
                hot = i;
                return kPartEntry;
            }
        }
    }
    return 0;
}

bool cComboBoxDropDown::OwnerHoldsPress() const {
    return owner ? owner->openOnPress : ThemeFlag(this, kMetricComboBoxHoldsPress);
}

bool cComboBoxDropDown::PointerInOwnerRoot() const {
    if (!owner) return false;
    const cWnd* root = owner->GetRoot();
    if (!root) root = owner;
    return RectContains(root->visibleRect, cInput::GetMousePos());
}

// A cancel reaches the callback as -1, so a callback has to accept that value.
void cComboBoxDropDown::Choose(int index) {
    if (owner) owner->SelectItem(index);
    else if (callback) callback(index);
}

void cComboBoxDropDown::Hide() {
    // The capture has to be given up now, because OnKeyUp ignores a list that is no longer
    // visible. The object itself lives on until its fade reaches 0.
    if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
    pressKey = -1;
    pressedPart = 0;
    visible = false;
}

// Pressing only arms the choice; the release of the same key makes it in OnKeyUp.
void cComboBoxDropDown::StartPress(int key) {
    pressedPart = kPartEntry;
    CaptureWidget(this);
    pressKey = key;
}

bool cComboBoxDropDown::OnKeyDown(int key) {
    if (!visible) return false;
    // A list without a box claims presses wherever they fall, so a mouse press off its entries
    // does not close it. A boxed list does so only with the theme flag and the pointer inside the
    // owner's root window.
    const bool claim = !owner || (ThemeFlag(this, kMetricComboListKeepsHover) && PointerInOwnerRoot());
    const bool wasBusy = IsFrameBusy();
    const bool handled = cWnd::OnKeyDown(key);
    if (handled || claim) {
        if (!wasBusy && IsFrameBusy()) return true;  // the press started a scroll-bar drag
        if (key == keys::kEsc || key == keys::kPadB) {
            Choose(-1);
            Hide();
        } else if (key == keys::kTab) {
            Choose(hot);
            Hide();
        } else if (IsPressKey(key)) {
            StartPress(key);
        } else if (key == keys::kLeftButton && HitTestPart() == kPartEntry) {
            StartPress(key);
        }
        return true;
    }
    // An unclaimed mouse press cancels the list. Returning inside leaves a press elsewhere
    // unhandled, so it can still act on what lies there.
    if (cInput::IsMouseKey(key)) {
        const cVec2 p = cInput::GetMousePos();
        const bool inside = RectContains(visibleRect, p);
        cComboBox* o = owner;
        Choose(-1);
        Hide();
        // Without this, the click that closes the list would open it again when it reaches the
        // box.
        if (o && RectContains(o->boxClipRect, p)) o->suppressOpen = true;
        return inside;
    }
    if (key == keys::kEsc || key == keys::kPadB) {
        Choose(-1);
        Hide();
    } else if (key == keys::kTab) {
        Choose(hot);
        Hide();
    } else if (IsPressKey(key)) {
        StartPress(key);
    }
    return true;
}

bool cComboBoxDropDown::OnKeyUp(int key) {
    if (!visible) return false;
    if (pressKey == -1) return cWnd::OnKeyUp(key);
    if (key != pressKey) return true;
    HitTestPart();  // the entry under the pointer is the hot one
    const bool inClient = RectContains(clientClip, cInput::GetMousePos());
    if (pressKey == keys::kLeftButton) {
        // This is the release of the click that opened the list, with the pointer still on the
        // box: the list stays open and waits for a second press. releasedOnce allows this once, so
        // a later release outside cancels.
        if (!OwnerHoldsPress() && !inClient && !releasedOnce) {
            releasedOnce = true;
            pressKey = -1;
            pressedPart = 0;
            if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
            return true;
        }
        Choose(inClient ? hot : -1);
    } else {
        Choose(hot);
    }
    Hide();
    return true;
}

bool cComboBoxDropDown::OnMouseMove() {
    if (pressKey != -1) HitTestPart();
    return cWnd::OnMouseMove();
}

bool cComboBoxDropDown::OnChar(int code, bool) {
    if (!visible) return false;
    // While the box still holds the key that opened the list, the arrows must not move the hot
    // entry yet.
    if (IsAnyWidgetCaptured() && !IsWidgetCaptured(this) && pressKey == -1) return true;
    const bool free = RightStickFree();
    if (code == keys::kUp || code == keys::kLeftThumbUp || (code == keys::kRightThumbUp && free)) {
        hot = std::max(hot - 1, 0);
        EnsureVisible();
    } else if (code == keys::kDown || code == keys::kLeftThumbDown || (code == keys::kRightThumbDown && free)) {
        hot = std::min(hot + 1, items.count - 1);
        // In an empty list the line above gives -1; hot goes back to 0.
        if (hot < 0) hot = 0;
        EnsureVisible();
    }
    return true;
}

bool cComboBoxDropDown::HitTest(bool covered) {
    // Called before the shortcuts below so that the base class does its own hit test in each case.
    const bool base = cWnd::HitTest(covered);
    if (!owner) return true;
    if (ThemeFlag(this, kMetricComboListKeepsHover) && PointerInOwnerRoot()) return true;
    return base;
}

void cComboBoxDropDown::OnRender() {
    UpdateFades();
    UpdateLayout();
    const bool pressing = pressKey != -1;
    const bool otherCaptured = IsAnyWidgetCaptured() && !IsWidgetCaptured(this);
    highlightFade.target = (hoverHighlight ? (PointerOnEntry() || pressing) : (!otherCaptured || pressing)) ? 1.f : 0.f;
    highlightFade.Step(ThemeValue(this, kMetricHoverRate));
    ThemeDrawRequest r;
    r.kind = ElementKind::ComboDropDown;
    r.rect = windowRect;
    r.clipRect = visibleRect;
    for (int i = first; i <= last && i < items.count; ++i) {
        if (i < 0) continue;
        r.items.Add(items[i]);
        r.itemRects.Add(itemRects[i]);
    }
    r.visible = visible;
    r.visibility = show.value;
    r.enabled = true;
    r.enableAmount = enable.value;
    r.windowActive = true;
    r.activity = 1;
    // Counts from the first row shown, as only visible entries are passed on: hot 5 with first 3
    // gives 2. If the hot entry is scrolled away, the number falls outside the passed items.
    r.selectedItem = hot - first;
    r.hover = highlightFade.value;
    const bool onHot = hot >= 0 && hot < items.count && RectContains(itemRects[hot], cInput::GetMousePos());
    // A mouse press looks pressed only while the pointer is on the hot entry; a held key does so
    // wherever the pointer is.
    r.down = visible && pressing && Held(pressKey) && (pressKey != keys::kLeftButton || onHot);
    r.listScrolls = vBarShown;
    widget_hooks::DrawThemeElement(GetTheme(), r);
    cWnd::OnRender();
}

}  // namespace comms
