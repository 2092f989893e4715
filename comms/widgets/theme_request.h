#pragma once
// The record a widget fills to have its theme draw one element. The widget
// sets what its kind uses; every other field keeps the defined default given
// here, so a theme may read any field without meeting garbage.

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

// Element kinds; 24-31 are not used.
namespace ElementKind {
enum : int32_t {
    ScrollTrackH = 1,
    ScrollTrackV = 2,
    ScrollThumbH = 3,
    ScrollThumbV = 4,
    ScrollPageH1 = 5,
    ScrollPageH2 = 6,
    ScrollPageV1 = 7,
    ScrollPageV2 = 8,
    ScrollArrowH1 = 9,
    ScrollArrowH2 = 10,
    ScrollArrowV1 = 11,
    ScrollArrowV2 = 12,
    FormBody = 13,
    FormSizeGrip = 14,
    FormCloseButton = 15,
    FormClientArea = 16,
    FormCaptionBar = 17,
    FormMinimiseButton = 18,
    FormMaximiseButton = 19,
    FormRestoreButton = 20,
    FormRestoreButton2 = 21,
    FormCaptionText = 22,
    FormEdgeHighlight = 23,
    Button = 32,
    BindButton = 33,
    Slider = 34,
    CheckBox = 35,
    ComboField = 36,
    ComboDropDown = 37,
    Hint = 38,
    Edit = 39,
    Panel = 40,
    Separator = 41,
    ImageSwatch = 42,
    ColorSwatch = 43,
    Label = 44,
};
}  // namespace ElementKind

struct ThemeDrawRequest {
    int32_t kind = 0;
    cBounds2 clipRect{0, 0, 0, 0};  // parent window's client rectangle
    cBounds2 rect{0, 0, 0, 0};      // the element's rectangle
    bool down = false;
    bool windowActive = false;
    float activity = 0;
    float hover = 0;
    bool hot = false;
    bool pressed = false;
    cStr text;
    bool collapsed = false;
    cMat4 transform = Identity();
    float amount = 0;
    cStr text2;
    cBounds2 auxRect{0, 0, 0, 0};
    cBounds2 labelRect{0, 0, 0, 0};
    cStr sideTexts[2];
    cBounds2 partRects[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    bool checked = false;
    bool enabled = false;
    float enableAmount = 0;
    bool visible = false;
    float visibility = 0;
    cList<cStr> items;
    cList<cBounds2> itemRects;
    int32_t selectedItem = -1;
    bool focused = false;
    cVec2 hintPoint{0, 0};
    int32_t hintAnchor = 0;
    bool listScrolls = false;
    int32_t caretIndex = 0;
    int32_t selStart = 0;
    int32_t selLength = 0;
    float caretTime = 0;
    float scrollOffset = 0;
    bool readOnly = false;
    bool expanded = false;
    bool hasToolBar = false;
    int32_t icon = -1;
    bool vertical = false;
    float opacity = 1;
    int32_t texture = -1;
    cColor swatchColour{0, 0, 0, 0};
    bool fixedPanel = false;

    static cMat4 Identity() {
        cMat4 m;
        m.SetIdentity();
        return m;
    }
};

}  // namespace comms
