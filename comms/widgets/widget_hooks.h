#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {
class cTheme;
class cViewer;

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

    // The camera the viewport draws with.
    cViewer* (*getCurrentCamera)() = nullptr;
    // World-space handle shapes of the manipulators and the spline editor.
    void (*drawColoredLine3D)(const cVec3& a, const cVec3& b, const cColor& color) = nullptr;
    void (*drawMarkers3D)(const cVec3* points, int count, float size, const cColor& color) = nullptr;
    void (*drawArcFan3D)(const cVec3& centre, float radius, const cVec3& from, const cVec3& to, const cColor& outline,
                         const cColor& fill, float stepDegrees) = nullptr;
    void (*drawCone3D)(const cVec3& apex, const cVec3& axis, float radius, float length, const cColor& color,
                       int segments) = nullptr;
    void (*drawFacingCircle3D)(const cVec3& centre, float radius, const cVec3& normal, const cColor& color,
                               int segments) = nullptr;
    void (*drawArc3D)(const cVec3& centre, float radius, const cVec3& normal, const cColor& color, float startDegrees,
                      float endDegrees) = nullptr;
    void (*drawBox3D)(const cVec3& centre, float edge, const cColor& color, const cQuat& orientation) = nullptr;
    // Text centred on the screen point of a world point, in a font named like "Calibri 11".
    void (*drawText3D)(const char* font, const cVec3& point, const cColor& color, const char* text) = nullptr;
    // The renderer's depth state (-1 off).
    void (*setDepthState)(int state) = nullptr;
    // A blend state made once from two renderer blend codes and a write mask, then set.
    void (*setBlendState)(int sourceBlend, int destBlend, int writeMask) = nullptr;
    // Whether the orbit viewer may fly by gamepad: the engine setting
    // "ControlViewerWithGamepad" is on and the class explorer is not active.
    bool (*isGamepadFlightOn)() = nullptr;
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
// Absent: null (no camera: the manipulators neither pick nor draw).
cViewer* GetCurrentCamera();
// The drawing forwarders; absent slots draw nothing.
void DrawColoredLine3D(const cVec3& a, const cVec3& b, const cColor& color);
void DrawMarkers3D(const cVec3* points, int count, float size, const cColor& color);
void DrawArcFan3D(const cVec3& centre, float radius, const cVec3& from, const cVec3& to, const cColor& outline,
                  const cColor& fill, float stepDegrees);
void DrawCone3D(const cVec3& apex, const cVec3& axis, float radius, float length, const cColor& color, int segments);
void DrawFacingCircle3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& color, int segments);
void DrawArc3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& color, float startDegrees,
               float endDegrees);
void DrawBox3D(const cVec3& centre, float edge, const cColor& color, const cQuat& orientation);
void DrawText3D(const char* font, const cVec3& point, const cColor& color, const char* text);
void SetDepthState(int state);
void SetBlendState(int sourceBlend, int destBlend, int writeMask);
// Absent: false (no gamepad flight).
bool IsGamepadFlightOn();

}  // namespace comms::widget_hooks
