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
    // Width in pixels of the first `count` bytes of a text in a UI font.
    float (*measureText)(int font, const char* text, int count) = nullptr;
    // Height in pixels of a UI font's line.
    float (*fontHeight)(int font) = nullptr;
    // The UI font of a name such as "Tahoma 8", -1 for none.
    int (*findFont)(const char* name) = nullptr;
    // Facts of a renderer texture: level-0 width, height and depth (0 for a
    // cube), pixel format (cImage::Format) and level count. False when unknown.
    bool (*textureInfo)(int texture, int* width, int* height, int* depth, int* format, int* levels) = nullptr;
    // 2D overlay drawing in client pixels (y up); `turned` draws in the
    // quarter-turned view.
    void (*fillRect)(const cBounds2& rect, const cColor& colour, bool turned) = nullptr;
    void (*drawSoftBox)(const cBounds2& rect, float corner, float softness, float segments, const cColor& colour,
                        const cColor& rimColour, bool turned) = nullptr;
    void (*drawText)(int font, const char* text, float x, float y, const cColor& colour, int flags,
                     bool turned) = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();
// Absent: nothing is drawn.
void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request);
// Absent: the standard theme's value (sizes 16, wheel step 40, repeat delay
// 0.5 s and interval 0.05 s, bars inside, no offsets, border 4, grip 16,
// fades at once).
float GetThemeMetric(cTheme* theme, int metric);
// Absent: 0 (no text width), 0 (no height), -1 (no font), false (unknown
// texture); the drawing slots draw nothing.
float MeasureText(int font, const char* text, int count);
float FontHeight(int font);
int FindFont(const char* name);
bool TextureInfo(int texture, int* width, int* height, int* depth, int* format, int* levels);
void FillRect(const cBounds2& rect, const cColor& colour, bool turned);
void DrawSoftBox(const cBounds2& rect, float corner, float softness, float segments, const cColor& colour,
                 const cColor& rimColour, bool turned);
void DrawText(int font, const char* text, float x, float y, const cColor& colour, int flags, bool turned);

}  // namespace comms::widget_hooks
