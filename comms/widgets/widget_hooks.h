#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/str.h"
#include "comms/widgets/theme_request.h"

namespace comms {
class cTheme;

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
    void (*drawThemeElement)(cTheme* theme, const ThemeDrawRequest& request) = nullptr;
    // One metric of a theme.
    float (*getThemeMetric)(cTheme* theme, int metric) = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();
// Absent: nothing is drawn.
void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request);
// Absent, or no theme: the standard theme's value (sizes 16, wheel step 40, repeat delay
// 0.5 s and interval 0.05 s, bars inside, no offsets, border 4, grip 16,
// fades at once).
float GetThemeMetric(cTheme* theme, int metric);

}  // namespace comms::widget_hooks
