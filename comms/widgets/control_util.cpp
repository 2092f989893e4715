#include "comms/widgets/control_util.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

float StandardControlMetric(int metric) {
    switch (metric) {
    case kThemeHoverRate: case kThemeGrowSpeed: return 1e30f;
    case kThemeRowSpacing: case kThemeContentPadding: return 10;
    case kThemeFieldGap: case kThemeFileButtonGap: return 5;
    case kThemeCaptionPadding: return 6;
    case kThemeScrollBarWidth: return 16;
    case kThemeScrollBarsInside: return 1;
    case kThemeEditPadding: return 5;
    case kThemeEditHeight: return 21;
    case kThemeEditNarrowWidth: return 65;
    case kThemeEditWidth: return 240;
    case kThemeCaretWidth: return 1;
    case kThemeComboBoxTextIndent: return 5;
    case kThemeComboBoxArrowWidth: return 23;
    case kThemeComboBoxHeight: return 21;
    case kThemeComboBoxHoldsPress: return 1;
    case kThemeComboListBorder: return 1;
    case kThemeComboListRowHeight: return 16;
    case kThemeComboListKeepsHover: return 1;
    case kThemeComboListMaxRows: return 8;
    case kThemeComboListMinRows: return 3;
    case kThemePanelMarginLeft: case kThemePanelMarginRight: case kThemePanelTopAdjust:
    case kThemePanelMarginBottom: return 2;
    case kThemePanelHeaderHeight: return 20;
    case kThemePanelCaptionColumnWidth: return 185;
    case kThemePanelFieldColumnWidth: return 306;
    case kThemePanelToggleOffsetX: return 2;
    case kThemePanelToggleOffsetY: return -2;
    case kThemePanelHeadersFocusable: return 1;
    case kThemeSliderWidth: return 261;
    case kThemeToolButtonHeight: return 23;
    case kThemeImageSwatchWidth: case kThemeImageSwatchHeight: return 165;
    case kThemeImageSwatchRgbaWidth: case kThemeImageSwatchRgbaHeight: return 135;
    case kThemeColorSwatchWidth: case kThemeColorSwatchHeight: return 64;
    case kThemeEditFont: case kThemeComboBoxFont: case kThemePanelFont: case kThemeImageSwatchFont:
    case kThemeColorSwatchFont: return -1;
    default: return 0;
    }
}

float ThemeValue(const cWnd* w, int metric) {
    if (widget_hooks::Get().getThemeMetric) return widget_hooks::GetThemeMetric(w ? w->GetTheme() : nullptr, metric);
    return StandardControlMetric(metric);
}

float TextWidth(int font, const char* text) { return text ? TextWidth(font, text, int(std::strlen(text))) : 0; }
float TextWidth(int font, const char* text, int count) { return widget_hooks::MeasureText(font, text, count); }

float Whole(float v) { return std::floor(v + 0.5f); }

cBounds2 WholeRect(const cBounds2& r) { return {Whole(r.x0), Whole(r.y0), Whole(r.x1), Whole(r.y1)}; }

cBounds2 ParentClip(const cWnd* w) { return w && w->parent ? w->parent->childrenClip : EmptyRect(); }

cBounds2 MainViewportArea(bool turned) {
    int vp[4] = {0, 0, 0, 0};
    float width = 0, height = 0;
    if (hooks::CurrentViewport(vp)) {
        width = float(vp[2] - vp[0]);
        height = float(vp[3] - vp[1]);
    }
    return turned ? cBounds2(0, 0, height, width) : cBounds2(0, 0, width, height);
}

}  // namespace comms
