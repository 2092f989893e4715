#include "comms/widgets/widget_hooks.h"

namespace comms::widget_hooks {

Table& Get() {
    static Table table;
    return table;
}

int GetRendererKind() { return Get().getRendererKind ? Get().getRendererKind() : 0; }

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

void DrawThemeElement(cTheme* theme, const ThemeElement& element) {
    if (auto fn = Get().drawThemeElement) fn(theme, element);
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

float GetThemeMetric(cTheme* theme, int metric) {
    if (auto fn = Get().getThemeMetric) return fn(theme, metric);
    switch (metric) {
    case kMetricBarWidth: case kMetricArrowLength: case kMetricMinThumb: case kMetricLineStep:
    case kMetricGripSize:
        return 16;
    case kMetricRepeatDelay: return 0.5f;
    case kMetricRepeatInterval: return 0.05f;
    case kMetricWheelStep: return 40;
    case kMetricBarsInside: return 1;
    case kMetricBorderWidth: return 4;
    case kMetricHighlightRate: case kMetricShowRate: case kMetricEnableRate: case kMetricActiveRate:
        return 1e30f;
    default: return 0;
    }
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

cViewer* GetCurrentCamera() { return Get().getCurrentCamera ? Get().getCurrentCamera() : nullptr; }

void DrawColoredLine3D(const cVec3& a, const cVec3& b, const cColor& color) {
    if (auto fn = Get().drawColoredLine3D) fn(a, b, color);
}
void DrawMarkers3D(const cVec3* points, int count, float size, const cColor& color) {
    if (auto fn = Get().drawMarkers3D) fn(points, count, size, color);
}
void DrawArcFan3D(const cVec3& centre, float radius, const cVec3& from, const cVec3& to, const cColor& outline,
                  const cColor& fill, float stepDegrees) {
    if (auto fn = Get().drawArcFan3D) fn(centre, radius, from, to, outline, fill, stepDegrees);
}
void DrawCone3D(const cVec3& apex, const cVec3& axis, float radius, float length, const cColor& color, int segments) {
    if (auto fn = Get().drawCone3D) fn(apex, axis, radius, length, color, segments);
}
void DrawFacingCircle3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& color, int segments) {
    if (auto fn = Get().drawFacingCircle3D) fn(centre, radius, normal, color, segments);
}
void DrawArc3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& color, float startDegrees,
               float endDegrees) {
    if (auto fn = Get().drawArc3D) fn(centre, radius, normal, color, startDegrees, endDegrees);
}
void DrawBox3D(const cVec3& centre, float edge, const cColor& color, const cQuat& orientation) {
    if (auto fn = Get().drawBox3D) fn(centre, edge, color, orientation);
}
void DrawText3D(const char* font, const cVec3& point, const cColor& color, const char* text) {
    if (auto fn = Get().drawText3D) fn(font, point, color, text);
}
void SetDepthState(int state) {
    if (auto fn = Get().setDepthState) fn(state);
}
void SetBlendState(int sourceBlend, int destBlend, int writeMask) {
    if (auto fn = Get().setBlendState) fn(sourceBlend, destBlend, writeMask);
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

bool IsGamepadFlightOn() { return Get().isGamepadFlightOn && Get().isGamepadFlightOn(); }

}  // namespace comms::widget_hooks
