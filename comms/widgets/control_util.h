#pragma once
// Shared helpers of the edit, combo box, panel, composite, swatch and
// frame-rate widgets: key indices, theme values, text measuring and the
// placement of measured rectangles.

#include "comms/core/geometry.h"
#include "comms/core/str.h"
#include "comms/widgets/anchors.h"
#include "comms/widgets/controls.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

// Key indices of the engine key table that the controls react to.
namespace keys {
constexpr int kEsc = 0, kBackSpace = 25, kTab = 26, kDelete = 29, kHome = 30, kEnd = 31;
constexpr int kUp = 34, kDown = 35, kLeft = 36, kRight = 37, kEnter = 39;
constexpr int kShift = 47, kControl = 48, kSpace = 50;
constexpr int kA = 52, kC = 54, kV = 73, kX = 75, kZ = 77;
constexpr int kLeftButton = 93, kRightButton = 94, kMiddleButton = 95, kWheelUp = 96, kWheelDown = 97;
constexpr int kStart = 102;
constexpr int kLeftThumbUp = 105, kLeftThumbDown = 106, kLeftThumbLeft = 107, kLeftThumbRight = 108;
constexpr int kRightThumbUp = 110, kRightThumbDown = 111, kRightThumbLeft = 112, kRightThumbRight = 113;
constexpr int kPadA = 116, kPadB = 117;
}  // namespace keys

// Whether a key is held: the input state's answer; tests may replace the
// source.
using KeyHeldFn = bool (*)(int key);
KeyHeldFn& KeyHeldSource();
inline bool KeyHeld(int key) { return key >= 0 && KeyHeldSource()(key); }

// A theme value of the window's theme.
float ThemeValue(const cWnd* w, int metric);
inline bool ThemeFlag(const cWnd* w, int metric) { return ThemeValue(w, metric) != 0; }
inline int ThemeFont(const cWnd* w, int metric) { return static_cast<int>(ThemeValue(w, metric)); }

// Width of a text (its first `count` bytes) in a UI font; 0 without a
// measurer.
float TextWidth(int font, const char* text);
float TextWidth(int font, const char* text, int count);

float Whole(float v);

// `r`, measured at the origin, moved so that its point for the anchor code
// `align` lies on (x, y); other codes leave it where it is.
inline cBounds2 PlaceByAlign(const cBounds2& r, int align, float x, float y) {
    cBounds2 out = r;
    AlignToAnchor(out, align, cBounds2(x, y, x, y));
    return out;
}

inline bool ChildAreaEmpty(const cWnd* parent) { return ChildArea(parent).IsEmpty(); }
// The parent's clip rectangle for its children (empty without a parent).
cBounds2 ParentClip(const cWnd* w);
// The fields every control's draw request carries: kind, the parent's clip,
// the parent's activity and opacity (the control's own activity without a
// parent), and the control's enabled and visible states with their fades.
void FillControlRequest(const cWnd* w, ThemeDrawRequest& r, int kind);
// Stores what every control's constructor takes and starts the fades at their
// targets, so that nothing fades in at creation.
void InitControl(cWnd* w, cWnd* parent, float x, float y, int align, bool visible, bool enabled);

// The main viewport as a rectangle from (0, 0), y up; turned by a quarter
// when the 2D view is rotated.
cBounds2 MainViewportArea(bool turned);

}  // namespace comms
