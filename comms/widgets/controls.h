#pragma once
// The engine's pressable and passive controls: push buttons, check boxes,
// key-binding buttons, sliders, tool bars, labels and separators. Each is a
// child window of a form or panel. Controls edit values they do not own
// through the pointers given at construction, read them every frame and report
// each user change to the parent chain with OnChildChanged (sender id, change
// code, old value, new value; the values are pointers whose type follows the
// code, see ChangeCode). None draws by itself: each hands one theme draw
// request per frame to its theme.
//
// Placement: a control is measured at the origin (Measure) and placed with the
// point named by its anchor code at its anchor point (anchorX, anchorY), in the
// coordinates of its parent's child area (ChildOrigin, y up, so rows below the
// top have negative y).

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/wnd.h"

namespace comms {

// Change codes of OnChildChanged and what its two value pointers point to.
enum ChangeCode {
    kChangePressed = 0,     // button pressed: null, null
    kChangeKey = 1,         // key bound: const int* previous key, int* bound key
    kChangeBool = 2,        // check box toggled: bool* bound value (new value), null
    kChangeIndex = 3,       // list index
    kChangeSliderFloat = 4, // slider drag ended: const float* start, float* bound value
    kChangeSliderInt = 5,   // slider drag ended: const int* start, int* bound value
    kChangeEditInt = 6,
    kChangeEditFloat = 7,
    kChangeText = 8,        // old and new text as const char*
    kChangePanel = 9,       // panel expanded or collapsed: null, null
    kChangeFileName = 10,   // old and new text as const char*
};

// Key indices the controls react to.
enum ControlKey {
    kKeyEsc = 0, kKeyTab = 26, kKeyHome = 30, kKeyEnd = 31, kKeyUp = 34, kKeyDown = 35, kKeyLeft = 36,
    kKeyRight = 37, kKeyEnter = 39, kKeySpace = 50,
    kKeyRightButton = 94, kKeyMiddleButton = 95,
    kKeyLeftThumbUp = 105, kKeyLeftThumbDown = 106, kKeyLeftThumbLeft = 107, kKeyLeftThumbRight = 108,
    kKeyRightThumbUp = 110, kKeyRightThumbDown = 111, kKeyRightThumbLeft = 112, kKeyRightThumbRight = 113,
    kKeyPadA = 116,
};

// A (current, target) pair that eases toward its target.
struct Ease {
    float value = 0, target = 0;
    void Set(float v) { value = target = v; }
    void Step(float rate) { value = StepTowards(value, target, rate); }
};

// Whole-pixel rounding of each corner.
cBounds2 RoundRect(const cBounds2& r);
// The rectangle in which parent lays out its children (screen pixels); empty
// when there is no parent or the parent has no content area.
cBounds2 ChildArea(const cWnd* parent);
// Top-left corner of the parent's child area, moved by its scrolling.
cVec2 ChildOrigin(const cWnd* parent);
// Whether p lies in r (edges included).
bool RectContains(const cBounds2& r, const cVec2& p);
// The widget table id of w, -1 when it is not registered.
int WidgetId(const cWidget* w);

// Push button: a caption, or an icon of the theme's icon set with the caption
// as its hint.
class cButton : public cWnd {
public:
    cButton(cWnd* parent, const char* caption, float x, float y, int align, bool visible, bool enabled);
    ~cButton() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    bool GetHint(cStr& text, cTheme*& theme) override;
    int GetKind() override { return kKindButton; }
    cBounds2 GetControlRect() override { return layoutRect; }
    float GetControlWidth() override;
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override { return image == -1; }

    cStr caption;
    int image = -1;      // icon index; -1 = text button
    bool compact = false;
    Ease hoverFade;
    Ease growth;
    cBounds2 layoutRect = EmptyRect();
    cBounds2 placedRect = EmptyRect();
    cBounds2 releaseRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    int pressKey = -1;
    // A second window told of presses before the parent (not owned).
    cWnd* listener = nullptr;
};

// Check box toggling a bound bool.
class cCheckBox : public cWnd {
public:
    cCheckBox(cWnd* parent, bool* value, const char* caption, float x, float y, int align, bool visible,
              bool enabled);
    ~cCheckBox() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindCheckBox; }
    cBounds2 GetControlRect() override { return layoutRect; }
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override { return true; }

    cStr caption;
    bool* value = nullptr;
    Ease hoverFade;
    Ease growth;
    Ease checkFade;
    cBounds2 placedRect = EmptyRect();
    cBounds2 releaseRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    cBounds2 layoutRect = EmptyRect();
    int pressKey = -1;
};

// Shows the key bound to an action and captures a new key.
// States: 0 idle, 1 pressed, 2 listening (the next key becomes the binding),
// 3 bound (waiting for the new key's release).
class cBindButton : public cWnd {
public:
    cBindButton(cWnd* parent, int* key, const char* caption, float x, float y, int align, bool visible,
                bool enabled);
    ~cBindButton() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindBindButton; }
    cBounds2 GetControlRect() override { return fullRect; }
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override { return true; }

    // The text shown in the key part: "..." while listening, else the key's name.
    cStr KeyText() const;

    cStr caption;
    int* key = nullptr;
    Ease hoverFade;
    Ease growth;
    cBounds2 releaseRect = EmptyRect();
    cBounds2 outerRect = EmptyRect();
    cBounds2 captionRect = EmptyRect();
    cBounds2 captionPlacedRect = EmptyRect();
    cBounds2 captionScreenRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    // Measured parts (origin) and placed parts (screen).
    cBounds2 labelPart = EmptyRect(), keyPart = EmptyRect();
    cBounds2 placedRect = EmptyRect(), placedLabel = EmptyRect(), placedKey = EmptyRect();
    int state = 0;
    cBounds2 fullRect = EmptyRect();
    int pressKey = -1;
};

// Drags or steps a bound float or int between bound limits. A slider is an
// int slider when its int value pointer is set.
class cSlider : public cWnd {
public:
    cSlider(cWnd* parent, int* value, int* min, int* max, const char* caption, float x, float y, int align,
            bool visible, bool enabled);
    cSlider(cWnd* parent, float* value, float* min, float* max, const char* caption, float x, float y, int align,
            bool visible, bool enabled);
    ~cSlider() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnChar(int code, bool isKey) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindSlider; }
    cBounds2 GetControlRect() override { return fullRect; }
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override { return true; }

    // The value, minimum and maximum as floats (0 when unbound).
    float Value() const;
    float Min() const;
    float Max() const;
    // "%d" for an int, the theme's decimal count for a float.
    cStr ValueText(float v) const;
    // One keyboard step down (negative) or up.
    void Step(int direction);

    float* floatValue = nullptr;
    float* floatMin = nullptr;
    float* floatMax = nullptr;
    float startValue = 0;
    int* intValue = nullptr;
    int* intMin = nullptr;
    int* intMax = nullptr;
    cStr caption;
    int startInt = 0;
    Ease hoverFade;
    Ease growth;
    Ease maxEndFade;
    cBounds2 rightEndRect = EmptyRect();
    cBounds2 layoutRect = EmptyRect();
    cBounds2 captionRect = EmptyRect(), captionPlacedRect = EmptyRect(), captionScreenRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    // Placed parts (screen): the slider, its fill and its two ends.
    cBounds2 placedRect = EmptyRect(), fillRect = EmptyRect(), leftEnd = EmptyRect(), rightEnd = EmptyRect();
    cStr minText, maxText;
    float leftEndWidth = 0, rightEndWidth = 0;
    bool besideEdit = false;
    bool stepping = false;
    int stepKey = -1;
    cBounds2 fullRect = EmptyRect();
};

// A strip along the top of its parent form that lines up its visible children
// from left to right and scrolls them sideways with the middle button.
class cToolBar : public cWnd {
public:
    cToolBar(cWnd* parent, bool visible, bool enabled);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    bool GetCursor(int& cursor) override;
    int GetKind() override { return kKindToolBar; }
    void UpdateLayout() override;

    float scroll = 0;     // in [minScroll, 0]
    float minScroll = 0;
    float scrollAtGrab = 0;
    float grabX = 0;
    float rowX = 0;
    float rowY = 0;

private:
    void LayRow();
};

// Shows a bound text in a box of the theme's label size, with an optional
// caption to its left.
class cLabel : public cWnd {
public:
    cLabel(cWnd* parent, cStr* text, const char* caption, float x, float y, int align, bool visible, bool enabled);
    ~cLabel() override;

    bool OnKeyDown(int) override { return false; }
    void OnRender() override;
    int GetKind() override { return kKindLabel; }
    cBounds2 GetControlRect() override { return fullRect; }
    void UpdateLayout() override;
    void Measure() override;

    cStr caption;
    cStr* text = nullptr;
    cBounds2 fullRect = EmptyRect();
    cBounds2 layoutRect = EmptyRect();
    cBounds2 captionRect = EmptyRect();
    cBounds2 captionPlacedRect = EmptyRect();
};

// A dividing line across its parent, or a narrow divider inside a tool bar.
class cSeparator : public cWnd {
public:
    cSeparator(cWnd* parent, bool visible);

    bool OnKeyDown(int) override { return false; }
    void OnRender() override;
    int GetKind() override { return kKindSeparator; }
    cBounds2 GetControlRect() override { return layoutRect; }
    float GetControlWidth() override;
    void UpdateLayout() override;
    void Measure() override;

    bool InToolBar() const;

    cBounds2 layoutRect = EmptyRect();
};

}  // namespace comms
