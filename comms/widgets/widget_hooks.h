#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/str.h"

namespace comms {
class cTheme;

// What a widget hands its theme to have one element drawn. Only the fields the
// widget library fills so far are here.
struct ThemeElement {
    int kind = 0;            // element kind (38: the pointer hint)
    cStr text;
    float x = 0, y = 0;      // anchor point, client pixels, y up
    int anchor = 0;          // anchor code (8: the hint's corner)
    float opacity = 1.0f;    // opacity factor
    cBounds2 rect{1e30f, 1e30f, -1e30f, -1e30f};
    bool active = false;
    float activeFade = 0;
    bool visible = false;
    float showFade = 0;
    bool pressed = false;
    float highlight = 0;     // highlight fade of a thumb or arrow
    bool barShown = false;
    float barFade = 0;
};

// Theme metrics the windows read.
enum ThemeMetric {
    kMetricBarWidth, kMetricArrowLength, kMetricMinThumb, kMetricLineStep,
    kMetricRepeatDelay, kMetricRepeatInterval, kMetricWheelStep, kMetricBarsInside,
    kMetricVBarOffsetX, kMetricVBarOffsetY, kMetricVBarBottomMargin,
    kMetricHBarOffsetX, kMetricHBarOffsetY, kMetricHBarRightMargin,
    kMetricBorderWidth, kMetricGripSize,
    kMetricHighlightRate, kMetricShowRate, kMetricEnableRate, kMetricActiveRate,
    kMetricCount
};
}  // namespace comms

namespace comms::widget_hooks {

struct Table {
    // The renderer's kind (1 OpenGL, 2 Direct3D 9).
    int (*getRendererKind)() = nullptr;
    // Has the theme draw one element.
    void (*drawThemeElement)(cTheme* theme, const ThemeElement& element) = nullptr;
    // One metric of a theme.
    float (*getThemeMetric)(cTheme* theme, int metric) = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();
// Absent: nothing is drawn.
void DrawThemeElement(cTheme* theme, const ThemeElement& element);
// Absent: the standard theme's value (sizes 16, wheel step 40, repeat delay
// 0.5 s and interval 0.05 s, bars inside, no offsets, border 4, grip 16,
// fades at once).
float GetThemeMetric(cTheme* theme, int metric);

}  // namespace comms::widget_hooks
