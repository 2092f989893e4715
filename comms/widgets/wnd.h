#pragma once
// The framed window base: a window tree with one popup, visibility, enabled
// state and theme along the tree, the layout rectangles, scroll bars, wheel,
// middle-button panning, auto-repeat, auto-scroll and resizing by the frame.
// Rectangles are main-window client pixels, y up.

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/widgets/widget.h"

namespace comms {

struct ThemeDrawRequest;

// Window parts (pressed part, hover part, HitTestPart).
enum WndPart {
    kPartNone = 0,
    kPartVThumb = 3, kPartHThumb = 4,
    kPartPageUp = 5, kPartPageDown = 6, kPartPageLeft = 7, kPartPageRight = 8,
    kPartUpArrow = 9, kPartDownArrow = 10, kPartLeftArrow = 11, kPartRightArrow = 12,
    kPartPan = 16,
    kPartLeftEdge = 24, kPartTopEdge = 25, kPartRightEdge = 26, kPartBottomEdge = 27,
    kPartBottomRight = 28, kPartTopLeft = 29, kPartBottomLeft = 30, kPartTopRight = 31,
};

// Kind numbers the controls answer through GetKind (no control answers 19).
enum WndKind {
    kKindWnd = 0, kKindButton = 1, kKindBindButton = 2, kKindCheckBox = 3, kKindComboBox = 4,
    kKindEdit = 5, kKindEditSlider = 6, kKindForm = 7, kKindPanel = 8, kKindSeparator = 9,
    kKindSlider = 10, kKindSliderRanged = 11, kKindToolBar = 12,
    kKindEditVec2 = 13, kKindEditVec3 = 14, kKindEditVec4 = 15,
    kKindFilePn = 16, kKindImageSwatch = 17, kKindColorSwatch = 18, kKindLabel = 20,
};

// The kind of a vector edit of `components` components.
inline int EditVecKind(int components) {
    return components <= 2 ? kKindEditVec2 : components == 3 ? kKindEditVec3 : kKindEditVec4;
}

// One step of an animated value toward its target at `rate` units per second
// over the frame time; never overshoots (a rate of 1e30 jumps at once).
float StepTowards(float current, float target, float rate);

// Matrices that grow the larger side of `rect` by `margin` (outA) and by
// `themeMargin` (outB) on each side, scaling x and y about its centre. Either
// output may be null.
void HighlightMatrices(const cBounds2& rect, float margin, float themeMargin, cMat4* outA, cMat4* outB);

inline cBounds2 EmptyRect() { return {1e30f, 1e30f, -1e30f, -1e30f}; }

class cWnd : public cWidget {
public:
    cWnd();
    ~cWnd() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    bool GetCursor(int& cursor) override;
    void OnRaise() override;

    // The questions a window asks its parent (state, focus, activity) climb to
    // the enclosing form; a top window answers the defaults itself.
    virtual int GetKind();
    virtual void OnChildChanged(int childId, int change, const void* oldValue, const void* newValue);
    virtual void Activate();
    virtual bool IsActive();
    virtual int GetWindowState();
    virtual float GetActiveFade();
    virtual float GetOpacity();
    virtual cBounds2 GetControlRect();
    virtual bool HasKeyboardFocus(cWnd* child);
    virtual bool IsFocusChild(cWnd* child);
    virtual void SetFocusChild(cWnd* child);
    virtual void OnChildDestroyed(cWnd* child);
    virtual float GetControlWidth();
    virtual void UpdateLayout();
    virtual void Measure();
    virtual void Focus();
    virtual bool IsTabStop();
    virtual void SetTabStop(bool on);
    virtual void MoveFocus(int direction);
    virtual int HitTestPart();
    virtual float GetLineStep();
    virtual float GetWheelStep();
    // A panel answers whether it is open; every other window is.
    virtual bool IsOpen() { return true; }

    bool IsVisible() const;
    bool IsEnabled() const;
    cTheme* GetTheme() const;
    cWnd* GetRoot() const;
    int GetDepth() const;
    int AddChild(cWnd* child);
    int SetPopup(cWidget* widget);
    void CollectDescendants(cList<cWnd*>& out, bool skipClosedPanels);
    bool IsScrollPartPressed() const { return pressedPart >= 3 && pressedPart <= 12; }
    bool IsResizing() const { return pressedPart >= 24 && pressedPart <= 31; }
    bool IsFrameBusy() const { return IsResizing() || IsScrollPartPressed() || pressedPart == kPartPan; }
    void ClampScroll();
    void UpdateFades();
    void StepScrollRepeat();

    struct Fade {
        float value = 0, target = 0;
    };

    // The fields every event and hit test reads come first, so that walking
    // the table touches one cache line of most windows.
    cTheme* theme = nullptr;
    cWnd* parent = nullptr;
    bool visible = false;
    bool enabled = false;
    int pressedPart = 0;
    int hoverPart = 0;
    cBounds2 visibleRect = EmptyRect();
    int reserved = 0;
    cList<cWnd*> children;
    cWidget* popup = nullptr;
    float anchorX = 0, anchorY = 0;
    int anchorCode = -1;
    cBounds2 windowRect = EmptyRect();
    cBounds2 innerRect = EmptyRect();
    cBounds2 scrollRect = EmptyRect();
    cBounds2 clientRect = EmptyRect();
    cBounds2 contentRect = EmptyRect();
    cBounds2 childrenClip = EmptyRect();
    cBounds2 clientClip = EmptyRect();
    Fade show;
    Fade enable;
    Fade active;
    float pressX = 0, pressY = 0;
    float dragX = 0, dragY = 0;
    cBounds2 panStart = EmptyRect();
    bool fitWidth = false;
    float maxContentWidth = 0;
    bool flag = false;
    bool vScroll = false;
    bool hScroll = false;
    bool wheelScroll = false;
    bool wheelAnywhere = false;
    bool wheelWhileCaptured = false;
    bool autoScroll = false;
    int autoScrollPart = 0;
    bool middlePan = false;
    bool vBarShown = false;
    bool hBarShown = false;
    cBounds2 vBar = EmptyRect(), hBar = EmptyRect();
    cBounds2 vThumb = EmptyRect(), vThumbExact = EmptyRect();
    cBounds2 hThumb = EmptyRect(), hThumbExact = EmptyRect();
    cBounds2 pageUp = EmptyRect(), pageDown = EmptyRect(), pageLeft = EmptyRect(), pageRight = EmptyRect();
    cBounds2 upArrow = EmptyRect(), downArrow = EmptyRect(), leftArrow = EmptyRect(), rightArrow = EmptyRect();
    // Vertical thumb, vertical bar, horizontal thumb, horizontal bar, up,
    // down, left and right arrow.
    Fade highlight[8];
    cVec2 trackStart{0, 0}, trackEnd{0, 0};
    float hThumbScale = 0, vThumbScale = 0;
    float repeatTime = 0;
    bool resizable = false;
    cBounds2 leftBand = EmptyRect(), topBand = EmptyRect(), rightBand = EmptyRect(), bottomBand = EmptyRect();
    // Top-left, top-right, bottom-right, bottom-left; each with its inner square.
    cBounds2 grip[4] = {EmptyRect(), EmptyRect(), EmptyRect(), EmptyRect()};
    cBounds2 gripInner[4] = {EmptyRect(), EmptyRect(), EmptyRect(), EmptyRect()};

protected:
    float Metric(int metric) const;
    // Moves the content by one step of a scroll part (5..12).
    void ScrollStep(int part);
    void DrawElement(ThemeDrawRequest& element, int kind, const cBounds2& rect, bool pressed, int fade, bool shown,
                     int barFade);
};

}  // namespace comms
