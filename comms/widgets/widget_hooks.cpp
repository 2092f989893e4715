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
    auto fn = Get().getThemeMetric;
    if (fn && theme) return fn(theme, metric);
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
