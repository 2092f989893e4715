/*
 * A text field that edits a bound string, float or int through its own working copy of the text.
 * Editing lasts while the field holds the widget capture: Focus loads the text from the value and
 * takes the capture, OnKeyDown, OnChar and OnMouseMove change the text, caret and selection, and
 * Commit parses the text, clamps it, writes it back and reports to the parent. Outside editing,
 * OnRender rebuilds the text from the value each frame, so a cancelled or unparsable entry
 * disappears by itself. HitTest sets the fade and growth targets that OnRender steps toward, and
 * the rectangles used for mouse positions come from the last UpdateLayout.
 */
#include "comms/widgets/edit.h"

#include <climits>
#include <cstring>

#include "comms/core/input.h"
#include "comms/core/services.h"
#include "comms/core/timer.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

bool Held(int key) { return KeyHeld(key); }

// The right-stick pad keys count only while the left stick is not pushed
// up or down.
bool RightStickFree() { return !Held(keys::kLeftThumbUp) && !Held(keys::kLeftThumbDown); }

bool IsUpKey(int k) {
    return k == keys::kUp || k == keys::kLeftThumbUp || (k == keys::kRightThumbUp && RightStickFree());
}
// Tab counts as a down key, so it leaves the field forward just as the down arrow does.
bool IsDownKey(int k) {
    return k == keys::kTab || k == keys::kDown || k == keys::kLeftThumbDown ||
           (k == keys::kRightThumbDown && RightStickFree());
}

// The largest text the field holds; a longer paste is refused.
constexpr int kMaxTextLength = 1 << 28;

}  // namespace

// Checks sign, digits and range before handing the text to cStr::ParseInt, so a number outside int
// is refused instead of wrapped or cut. Null, empty or sign-only text fails, and out is written
// only on success.
bool ParseEditInt(const char* text, int* out) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    // The negative limit is one larger: "-2147483648" passes while "2147483648" fails. Testing
    // after every digit also keeps value far below the long long range, however many digits
    // follow.
    const long long limit = negative ? -(long long)INT_MIN : (long long)INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) return false;
    }
    int parsed = 0;
    if (!cStr::ParseInt(text, &parsed)) return false;
    if (out) *out = parsed;
    return true;
}

// ---- construction -----------------------------------------------------------

cEdit::cEdit(cWnd* p, cStr* bound, const char* cap, float x, float y, int align, bool vis, bool en) {
    boundString = bound;
    Init(p, cap, x, y, align, vis, en);
}

cEdit::cEdit(cWnd* p, float* bound, const char* cap, float x, float y, int align, bool vis, bool en) {
    boundFloat = bound;
    Init(p, cap, x, y, align, vis, en);
}

cEdit::cEdit(cWnd* p, int* bound, const char* cap, float x, float y, int align, bool vis, bool en) {
    boundInt = bound;
    Init(p, cap, x, y, align, vis, en);
}

// Shared tail of the three constructors, which set their bound pointer first. Growth starts with
// value and target both at the idle size, so a new field does not ease in from zero.
void cEdit::Init(cWnd* p, const char* cap, float x, float y, int align, bool vis, bool en) {
    parent = p;
    theme = p ? p->GetTheme() : nullptr;
    caption.Set(cap);
    anchorX = x;
    anchorY = y;
    anchorCode = align;
    visible = vis;
    enabled = en;
    growth.Set(ThemeValue(this, kMetricIdleGrow));
}

cEdit::~cEdit() {
    undo.Free();
    text.Free();
    caption.Free();
}

// Drops the pointers to values the field does not own. Afterwards ValueToText gives an empty text,
// Commit returns false, and a partner's PushPartners skips this field because it tests the bound
// pointer.
void cEdit::Unbind() {
    boundInt = nullptr;
    boundFloat = nullptr;
    boundString = nullptr;
    intMin = intMax = nullptr;
    floatMin = floatMax = nullptr;
}

// The capture is the sole editing state; there is no separate flag. If it is lost without a
// Commit, the next OnRender replaces the typed text with the bound value.
bool cEdit::IsEditing() const { return IsWidgetCaptured(this); }

// ---- values -----------------------------------------------------------------

cStr cEdit::ValueToText() const {
    if (boundInt) return cStr::Format("%d", *boundInt);
    if (boundFloat) {
        // The doubled percent sign survives the first format, giving "%.3f"; a value of 2.5 then
        // shows as "2.500".
        const cStr pattern = cStr::Format("%%.%df", 3);
        return cStr::Format(pattern.text, double(*boundFloat));
    }
    if (boundString) return *boundString;
    return cStr();
}

// The old value usually points at a local of Commit, so a handler may read it during the call but
// must not keep the pointer.
void cEdit::Report(int change, const void* oldValue, const void* newValue) {
    if (parent) parent->OnChildChanged(WidgetId(this), change, oldValue, newValue);
}

// Returns true only when the bound value changed. Text that does not parse, or that gives the
// current value after clamping, writes and reports nothing.
bool cEdit::Commit() {
    if (boundInt) {
        int v = 0;
        if (!ParseEditInt(text.text, &v)) return false;
        // A null limit means unbounded on that side. The maximum is applied last, so it wins if
        // the limits cross: with minimum 10 and maximum 5, an entry of 7 becomes 10 and then 5.
        if (intMin && v < *intMin) v = *intMin;
        if (intMax && v > *intMax) v = *intMax;
        if (v == *boundInt) return false;
        int old = *boundInt;
        *boundInt = v;
        // Partners move before the report, so the parent's handler already sees an ordered pair.
        PushPartners();
        Report(kChangeEditInt, &old, boundInt);
        return true;
    }
    if (boundFloat) {
        float v = 0;
        if (!cStr::ParseFloat(text.text, &v)) return false;
        if (floatMin && v < *floatMin) v = *floatMin;
        if (floatMax && v > *floatMax) v = *floatMax;
        if (v == *boundFloat) return false;
        float old = *boundFloat;
        *boundFloat = v;
        PushPartners();
        Report(kChangeEditFloat, &old, boundFloat);
        return true;
    }
    if (boundString) {
        if (std::strcmp(text.text, boundString->text) == 0) return false;
        // The old text is copied first because the assignment replaces the string the handler is
        // to compare against.
        cStr old = *boundString;
        *boundString = text;
        Report(kChangeText, old.text, boundString->text);
        return true;
    }
    return false;
}

// Keeps a minimum/maximum pair of fields apart by moving the other value, by at least 1 for ints
// and 0.001 for floats. Committing 10 with an upper partner at 8 raises that partner to 11. The
// lower partner is considered only when there is no upper partner bound to the same type. The
// partner's change is not reported separately.
void cEdit::PushPartners() {
    if (boundInt) {
        // Widened so that v + 1 and v - 1 cannot overflow; at INT_MAX the upper partner is set to
        // INT_MAX instead of wrapping to a negative number.
        const long long v = *boundInt;
        auto fit = [](long long x) { return int(x < INT_MIN ? INT_MIN : x > INT_MAX ? INT_MAX : x); };
        if (upperPartner && upperPartner->boundInt) {
            if (*upperPartner->boundInt < v + 1) *upperPartner->boundInt = fit(v + 1);
        } else if (lowerPartner && lowerPartner->boundInt) {
            if (*lowerPartner->boundInt > v - 1) *lowerPartner->boundInt = fit(v - 1);
        }
    } else if (boundFloat) {
        const float v = *boundFloat;
        if (upperPartner && upperPartner->boundFloat) {
            if (v > *upperPartner->boundFloat - 0.001f) *upperPartner->boundFloat = v + 0.001f;
        } else if (lowerPartner && lowerPartner->boundFloat) {
            if (v < *lowerPartner->boundFloat + 0.001f) *lowerPartner->boundFloat = v - 0.001f;
        }
    }
}

// Limits are read through pointers and can move at any time, so the bound value is clamped again
// each frame, without a report. The text is left alone while editing so that typing is not
// overwritten.
void cEdit::SyncFromValue() {
    bool clamped = false;
    if (boundInt) {
        if (intMin && *boundInt < *intMin) *boundInt = *intMin, clamped = true;
        if (intMax && *boundInt > *intMax) *boundInt = *intMax, clamped = true;
    } else if (boundFloat) {
        if (floatMin && *boundFloat < *floatMin) *boundFloat = *floatMin, clamped = true;
        if (floatMax && *boundFloat > *floatMax) *boundFloat = *floatMax, clamped = true;
    }
    if (clamped && !IsEditing()) text = ValueToText();
}

// ---- undo and selection -----------------------------------------------------

void cEdit::PushUndo() {
    // Stores the whole text with caret and selection, so it must be called before the change it is
    // meant to revert.
    UndoRecord r;
    r.text = text;
    r.caret = caret;
    r.selStart = selStart;
    r.selLen = selLen;
    undo.Add(r);
}

void cEdit::Undo() {
    if (undo.count == 0) return;
    // r refers into the undo list, so everything is copied out before the record is removed.
    UndoRecord& r = undo[undo.count - 1];
    text = r.text;
    caret = r.caret;
    selStart = r.selStart;
    selLen = r.selLen;
    undo.RemoveRange(undo.count - 1, 1);
    if (caret > text.length) caret = text.length;
}

// Takes the ends in either order and stores a start with a positive length: 7 and 3 become start
// 3, length 4. The caret is not moved; callers set it to one of the two ends, which Anchor relies
// on.
void cEdit::SelectRange(int a, int b) {
    if (a == b) {
        ClearSelection();
        return;
    }
    selStart = a < b ? a : b;
    selLen = a < b ? b - a : a - b;
}

// The end of the selection that is not at the caret (the caret without one).
int cEdit::Anchor() const {
    // With characters 3 to 7 selected, a caret at 3 gives 7 and a caret at 7 gives 3. This lets a
    // selection grow, shrink or flip without storing its fixed end.
    if (selLen <= 0) return caret;
    return caret == selStart ? selStart + selLen : selStart;
}

// Takes no undo snapshot; callers push one first, so that deleting and inserting revert as one
// step.
void cEdit::DeleteSelection() {
    if (selLen <= 0) return;
    text.Erase(selStart, selLen);
    caret = selStart;
    ClearSelection();
}

void cEdit::MoveCaret(int to, bool extend) {
    if (to < 0) to = 0;
    if (to > text.length) to = text.length;
    // Read before the selection or caret changes, since it is derived from both. From caret 5
    // without a selection, extending to 4 keeps 5 as the anchor and selects one character from 4.
    const int anchor = Anchor();
    if (to != caret) blinkTime = cTimer::GetTotalTime();
    if (extend) SelectRange(anchor, to);
    else ClearSelection();
    caret = to;
}

void cEdit::Paste() {
    cStr pasted;
    if (!GetClipboardText(pasted)) return;
    pasted.FilterToFont(widget_hooks::FindFont("Tahoma 8"));
    // Checked after filtering, so it counts the characters really inserted, and before the undo
    // push, so a refused paste leaves no trace. The selection is subtracted because the paste
    // replaces it.
    if ((long long)text.length - selLen + pasted.length > kMaxTextLength) return;
    if (selLen > 0 || pasted.length > 0) PushUndo();
    DeleteSelection();
    text.InsertSub(caret, pasted, 0, pasted.length);
    caret += pasted.length;
    blinkTime = cTimer::GetTotalTime();
}

// ---- layout -----------------------------------------------------------------

void cEdit::Measure() {
    const float inset = ThemeValue(this, kMetricEditPadding);
    const float row = ThemeValue(this, kMetricEditHeight);
    const float boxWidth = ThemeValue(this, IsNumeric() ? kMetricEditNarrowWidth : kMetricEditWidth);
    // Height runs downward from the anchor line, since y points up: the box spans -row to 0 before
    // placement.
    boxRect = PlaceByAlign({0, -row, 2 * inset + boxWidth, 0}, anchorCode, anchorX, anchorY);
    auto hangLabel = [&] {
        if (caption.IsEmpty()) {
            labelRect = EmptyRect();
            return;
        }
        const float w = TextWidth(ThemeFont(this, kMetricEditFont), caption.text) +
                        2 * ThemeValue(this, kMetricCaptionPadding);
        labelRect = {boxRect.x0 - w, boxRect.y1 - row, boxRect.x0, boxRect.y1};
    };
    hangLabel();
    wholeRect = labelRect.IsEmpty() ? boxRect : cBounds2::Union(boxRect, labelRect);
    // Here the anchor applies to caption and box together instead of the box alone. With a left
    // anchor at 0, a box 100 wide, a caption 40 wide and an inset of 4, the whole is 144 wide: the
    // box lands at 44 to 144 and the caption at 4 to 44. The caption is hung again because the box
    // has moved.
    if ((flag || ThemeFlag(this, kMetricCaptionsLeftOfFields)) && !caption.IsEmpty()) {
        cBounds2 whole = wholeRect;
        whole.x0 -= inset;
        whole = PlaceByAlign({0, -whole.Height(), whole.Width(), 0}, anchorCode, anchorX, anchorY);
        const float w = boxRect.Width(), h = boxRect.Height();
        boxRect = {whole.x1 - w, whole.y1 - h, whole.x1, whole.y1};
        hangLabel();
        wholeRect = cBounds2::Union(boxRect, labelRect);
    }
}

void cEdit::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    const cVec2 o = ChildOrigin(parent);
    rowRect = boxRect;
    rowRect.Offset(o);
    // rowRect stays at its ungrown size for text and caret positions, while windowRect takes the
    // growth and whole-pixel rounding.
    HighlightMatrices(rowRect, growth.value, ThemeValue(this, kMetricHotGrow), &growthTransform, nullptr);
    windowRect = RoundRect(rowRect.Transformed(growthTransform));
    cWnd::UpdateLayout();
    labelScreenRect = labelRect;
    if (!labelScreenRect.IsEmpty()) labelScreenRect.Offset(o);
    // The clipped copy serves mouse tests, so a caption part scrolled out of the parent does not
    // react; drawing gets the unclipped one.
    labelClipRect = cBounds2::Intersect(labelScreenRect, ParentClip(this));
}

// Walks the character boundaries and returns the nearest. With characters 10 wide and x 14 past
// the text start, the distances are 14, 4 and 6, so the result is 1. A tie keeps the left
// boundary, and empty text gives 0.
int cEdit::CaretFromX(float x) {
    const int font = ThemeFont(this, kMetricEditFont);
    float bx = rowRect.x0 + ThemeValue(this, kMetricEditPadding) + scroll;
    int best = 0;
    float bestDistance = x > bx ? x - bx : bx - x;
    for (int i = 0; i < text.length; ++i) {
        bx += TextWidth(font, text.text + i, 1);
        const float d = x > bx ? x - bx : bx - x;
        if (d < bestDistance) {
            bestDistance = d;
            best = i + 1;
        } else if (bx > x) {
            break;  // boundaries only move away from here on
        }
    }
    return best;
}

// Keeps scroll at 0 or below, changing it only when the caret leaves the inner box. It needs the
// current rowRect and text, so OnRender calls it after both are updated.
void cEdit::ScrollToCaret() {
    if (!IsEditing()) {
        scroll = 0;
        return;
    }
    const int font = ThemeFont(this, kMetricEditFont);
    const float inset = ThemeValue(this, kMetricEditPadding);
    const float left = rowRect.x0 + inset;
    const float right = rowRect.x1 - inset - ThemeValue(this, kMetricCaretWidth);
    const float inner = right - left;
    const float p = TextWidth(font, text.text, caret);
    const float w = TextWidth(font, text.text, text.length);
    if (left + scroll + p < left) {
        scroll = -p;
    } else if (left + scroll + p > right) {
        // a puts the caret on the right edge and b puts the end of the text there. With inner 100,
        // caret at 130 and text 150 wide they are -30 and -50; the larger, -30, scrolls just far
        // enough.
        const float a = -(p - inner), b = inner - w;
        scroll = a > b ? a : b;
    }
    if (scroll > 0) scroll = 0;
}

// ---- input ------------------------------------------------------------------

bool cEdit::OverBox() const { return RectContains(visibleRect, cInput::GetMousePos()); }
bool cEdit::OverLabel() const { return RectContains(labelClipRect, cInput::GetMousePos()); }

// Everything starts out selected, so the first typed character replaces the old value.
void cEdit::Focus() {
    if (parent && !parent->IsActive()) parent->Activate();
    text = ValueToText();
    CaptureWidget(this);
    SetFocusChild(this);
    blinkTime = cTimer::GetTotalTime();
    caret = text.length;
    selStart = 0;
    selLen = text.length;
}

void cEdit::EndEditing(bool commit) {
    if (commit) Commit();
    // Commit can run the parent's handler, which may move the capture, so it is tested again here
    // and released only if this field still holds it.
    if (IsEditing()) ReleaseWidgetCapture();
    undo.Free();
    dragSelecting = false;
}

bool cEdit::OnKeyDown(int key) {
    if (!IsVisible() || !IsEnabled()) return false;
    readOnlyLatched = readOnly;
    if (!IsEditing()) {
        if (key == keys::kRightButton) {
            if (OverBox() || OverLabel()) SetFocusChild(this);
            return false;
        }
        if (key == keys::kLeftButton) {
            if (OverBox()) {
                Focus();
                return true;
            }
            if (OverLabel()) SetFocusChild(this);
        }
        return false;
    }
    const bool mouse = cInput::IsMouseKey(key);
    if (key == keys::kLeftButton && OverBox()) {
        // The click that starts editing selects everything, so a quick second click finds a
        // selection and places the caret. A double click selects all only when nothing is
        // selected.
        if (selLen > 0 || !cInput::IsDoubleClick()) {
            MoveCaret(CaretFromX(cInput::GetMousePos().x), false);
            dragSelecting = true;
        } else {
            selStart = 0;
            selLen = text.length;
            caret = text.length;
        }
        return true;
    }
    // A press outside the box commits, then returns false so that the press is not consumed here.
    if (mouse && !OverBox()) {
        EndEditing(true);
        return false;
    }
    if (dragSelecting) return true;
    const bool control = Held(keys::kControl);
    switch (key) {
    case keys::kEsc: EndEditing(false); return true;
    case keys::kHome: MoveCaret(0, Held(keys::kShift)); return true;
    case keys::kEnd: MoveCaret(text.length, Held(keys::kShift)); return true;
    case keys::kEnter: case keys::kPadA: EndEditing(true); return true;
    case keys::kStart: EndEditing(true); return false;
    case keys::kWheelUp: case keys::kWheelDown: EndEditing(true); return false;
    default: break;
    }
    if (control && key == keys::kA) {
        selStart = 0;
        selLen = text.length;
        caret = text.length;
    } else if (control && key == keys::kC) {
        // Copy works in a read-only field; cut, below, does not.
        if (selLen > 0) SetClipboardText(text.Substring(selStart, selLen).text);
    } else if (control && key == keys::kX && !readOnlyLatched && selLen > 0) {
        PushUndo();
        SetClipboardText(text.Substring(selStart, selLen).text);
        DeleteSelection();
    }
    // While editing, remaining keys are consumed too. Paste and undo are handled in OnChar.
    return true;
}

bool cEdit::OnKeyUp(int key) {
    if (!IsEditing()) return false;
    if (key == keys::kLeftButton) dragSelecting = false;
    return true;
}

bool cEdit::OnMouseMove() {
    if (!IsEditing()) return false;
    if (dragSelecting) {
        const int a = CaretFromX(cInput::GetMousePos().x);
        if (a != caret) {
            // Anchor must see the old caret, which is updated afterwards. Pressing at 5 and
            // dragging to 8 selects 5 to 8; dragging on to 3 still finds 5 as the anchor and
            // selects 3 to 5.
            SelectRange(Anchor(), a);
            caret = a;
            blinkTime = cTimer::GetTotalTime();
        }
    }
    return true;
}

// Receives typed characters (isKey false) and editing keys (isKey true). Each typed character
// pushes its own undo record, so undo steps back one character at a time.
bool cEdit::OnChar(int code, bool isKey) {
    if (!IsEditing()) return false;
    if (dragSelecting) return true;
    readOnlyLatched = readOnly;
    const bool ro = readOnlyLatched;
    if (!isKey) {
        if (ro) return true;
        PushUndo();
        if (selLen > 0) {
            DeleteSelection();
            ScrollToCaret();
        }
        if (text.length < kMaxTextLength) {
            text.InsertChars(caret, char(code), 1);
            ++caret;
        }
        blinkTime = cTimer::GetTotalTime();
        return true;
    }
    const bool control = Held(keys::kControl);
    if (IsUpKey(code) || IsDownKey(code)) {
        // Released before Commit, unlike in EndEditing, so the parent's handler already finds the
        // field out of editing. Focus moves last, after the value is written.
        ReleaseWidgetCapture();
        Commit();
        undo.Free();
        dragSelecting = false;
        if (cWnd* root = GetRoot()) root->MoveFocus(IsDownKey(code) ? 1 : -1);
        return true;
    }
    switch (code) {
    case keys::kBackSpace:
        if (ro) break;
        if (selLen > 0) {
            PushUndo();
            DeleteSelection();
        } else if (caret > 0) {
            PushUndo();
            text.Erase(caret - 1, 1);
            --caret;
        }
        blinkTime = cTimer::GetTotalTime();
        break;
    case keys::kDelete:
        if (ro) break;
        if (selLen > 0) {
            PushUndo();
            DeleteSelection();
        } else if (caret < text.length) {
            PushUndo();
            text.Erase(caret, 1);
        }
        break;
    case keys::kLeft: MoveCaret(caret - 1, Held(keys::kShift)); break;
    case keys::kRight: MoveCaret(caret + 1, Held(keys::kShift)); break;
    case keys::kV:
        if (control && !ro) Paste();
        break;
    case keys::kZ:
        if (control && !ro) Undo();
        break;
    default: break;
    }
    return true;
}

// Returns plain pointer hover, but the highlight also stays on while the field is edited or has
// keyboard focus.
bool cEdit::HitTest(bool covered) {
    const bool hovered = !covered && IsVisible() && IsEnabled() && OverBox();
    const bool editing = IsEditing();
    const bool focused = HasKeyboardFocus(this);
    const bool on = hovered || editing || focused;
    hoverFade.target = on ? 1.f : 0.f;
    growth.target = ThemeValue(this, on ? kMetricHotGrow : kMetricIdleGrow);
    // Focus follows the pointer only in an active parent and while no widget holds the capture, so
    // passing over this field does not disturb an edit or drag elsewhere.
    if (ThemeFlag(this, kMetricFocusFollowsPointer) && hovered && !focused && parent && parent->IsActive() &&
        !IsAnyWidgetCaptured())
        SetFocusChild(this);
    return hovered;
}

bool cEdit::GetCursor(int& cursor) {
    if (!IsEditing()) return false;
    cursor = 7;
    return true;
}

// ---- drawing ----------------------------------------------------------------

void cEdit::OnRender() {
    SyncFromValue();
    hoverFade.Step(ThemeValue(this, kMetricHoverRate));
    growth.Step(ThemeValue(this, kMetricGrowSpeed));
    UpdateFades();
    // The fades are stepped before this exit, so they keep running while the parent has no room
    // for children.
    if (ChildAreaEmpty(parent)) return;
    UpdateLayout();
    const bool editing = IsEditing();
    if (!editing) text = ValueToText();
    ScrollToCaret();
    readOnlyLatched = readOnly;
    ThemeDrawRequest r;
    FillControlRequest(this, r, ElementKind::Edit);
    // The ungrown rectangle goes out together with the growth transform; passing windowRect here
    // would apply the growth twice.
    r.rect = rowRect;
    r.hover = hoverFade.value;
    r.text = text;
    r.text2 = caption;
    r.auxRect = labelScreenRect;
    r.focused = HasKeyboardFocus(this);
    r.down = editing;
    r.caretIndex = caret;
    r.selStart = selStart;
    r.selLength = selLen;
    r.caretTime = blinkTime;
    r.scrollOffset = scroll;
    r.transform = growthTransform;
    r.readOnly = readOnlyLatched;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

}  // namespace comms
