#include "comms/widgets/widget_hooks.h"

namespace comms::widget_hooks {

Table& Get() {
    static Table table;
    return table;
}

int GetRendererKind() { return Get().getRendererKind ? Get().getRendererKind() : 0; }

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request) {
    if (auto fn = Get().drawThemeElement) fn(theme, request);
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

float MeasureText(int font, const char* text, int count) {
    if (!text || count <= 0) return 0;
    if (auto fn = Get().measureText) return fn(font, text, count);
    return 0;
}
float FontHeight(int font) { return Get().fontHeight ? Get().fontHeight(font) : 0; }
int FindFont(const char* name) { return Get().findFont ? Get().findFont(name) : -1; }
bool TextureInfo(int texture, int* width, int* height, int* depth, int* format, int* levels) {
    if (auto fn = Get().textureInfo) return fn(texture, width, height, depth, format, levels);
    return false;
}
void FillRect(const cBounds2& rect, const cColor& colour, bool turned) {
    if (auto fn = Get().fillRect) fn(rect, colour, turned);
}
void DrawSoftBox(const cBounds2& rect, float corner, float softness, float segments, const cColor& colour,
                 const cColor& rimColour, bool turned) {
    if (auto fn = Get().drawSoftBox) fn(rect, corner, softness, segments, colour, rimColour, turned);
}
void DrawText(int font, const char* text, float x, float y, const cColor& colour, int flags, bool turned) {
    if (auto fn = Get().drawText) fn(font, text ? text : "", x, y, colour, flags, turned);
}

}  // namespace comms::widget_hooks
