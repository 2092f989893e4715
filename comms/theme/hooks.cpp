#include "comms/theme/theme.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {
namespace {

void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request) {
    if (theme) theme->DrawElement(request);
}

float GetThemeMetric(cTheme* theme, int metric) {
    if (!theme) return widget_hooks::DefaultThemeMetric(metric);
    const cTheme& t = *theme;
    switch (metric) {
    case kMetricBarWidth: return t.ScrollBarWidth;
    case kMetricArrowLength: return t.ScrollButtonLength;
    case kMetricMinThumb: return t.ScrollThumbMinLength;
    case kMetricLineStep: return t.ScrollLineStep;
    case kMetricRepeatDelay: return t.ScrollRepeatDelay;
    case kMetricRepeatInterval: return t.ScrollRepeatInterval;
    case kMetricWheelStep: return t.WheelScrollStep;
    case kMetricBarsInside: return t.ScrollBarsInside ? 1.0f : 0.0f;
    case kMetricVBarOffsetX: return t.VScrollBarOffset.x;
    case kMetricVBarOffsetY: return t.VScrollBarOffset.y;
    case kMetricVBarBottomMargin: return t.VScrollBarInset;
    case kMetricHBarOffsetX: return t.HScrollBarOffset.x;
    case kMetricHBarOffsetY: return t.HScrollBarOffset.y;
    case kMetricHBarRightMargin: return t.HScrollBarInset;
    case kMetricBorderWidth: return t.ResizeCornerMargin;
    case kMetricGripSize: return t.ResizeCornerSize;
    case kMetricHighlightRate: return t.HoverRate;
    case kMetricShowRate: return t.VisibilityRate;
    case kMetricEnableRate: return t.EnableRate;
    case kMetricActiveRate: return t.ActivityRate;
    default: return 0;
    }
}

}  // namespace

void InstallThemeHooks() {
    widget_hooks::Table& t = widget_hooks::Get();
    t.drawThemeElement = &DrawThemeElement;
    t.getThemeMetric = &GetThemeMetric;
}

}  // namespace comms
