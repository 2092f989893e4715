/*
 * Routes calls from the widget library to code above it through one table of function pointers, so
 * the library needs no link to that code. A call looks up its slot in the shared table, hands its
 * arguments to the function found there, and takes a fallback when the slot is null. Slots are
 * looked up again at each call, so one filled later takes effect from the next call on. Nothing
 * here locks the table. Theme metrics have the one elaborate fallback, a full set of built-in
 * values.
 */
#include "comms/widgets/widget_hooks.h"

namespace comms::widget_hooks {

// The table is a function-local static, ready at its first use, so start-up code in other source
// files can fill slots whatever the order of static initialisation. Callers get a reference:
// writing through it is how a slot is installed.
Table& Get() {
    static Table table;
    return table;
}

int GetRendererKind() { return Get().getRendererKind ? Get().getRendererKind() : 0; }

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

// The request is lent for the call only. DrawWidgets passes a local variable, so a slot function
// must copy whatever it wants to keep.
void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request) {
    if (auto fn = Get().drawThemeElement) fn(theme, request);
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

// The fallback depends on the slot alone, not on the theme or the answer. A filled slot therefore
// has to answer for each metric itself, or call DefaultThemeMetric for those it lacks; a 0 from it
// is taken as the value.
float GetThemeMetric(cTheme* theme, int metric) {
    if (auto fn = Get().getThemeMetric) return fn(theme, metric);
    return DefaultThemeMetric(metric);
}

// One float carries lengths, seconds, 0 or 1 flags and font handles alike. The switch is on an
// int, so the compiler does not report an enumerator without a case; a new metric silently reads 0
// until it is given one.
float DefaultThemeMetric(int metric) {
    switch (metric) {
    case kMetricBarWidth: case kMetricArrowLength: case kMetricMinThumb: case kMetricLineStep:
    case kMetricGripSize:
        return 16;
    case kMetricRepeatDelay: return 0.5f;
    case kMetricRepeatInterval: return 0.05f;
    case kMetricWheelStep: return 40;
    case kMetricBarsInside: return 1;
    case kMetricBorderWidth: return 4;
    // Large enough to finish a fade in one step: times a frame of 0.016 s it is still 1.6e28.
    // Being finite, it gives 0 for a frame time of 0, where infinity would give NaN.
    // kMetricHoverRate is the same number as kMetricHighlightRate, so a case of its own would not
    // compile.
    case kMetricHighlightRate: case kMetricShowRate: case kMetricEnableRate: case kMetricActiveRate:
    case kMetricGrowSpeed:
        return 1e30f;
    // The controls and forms: the standard look's values.
    case kMetricCaptionPadding: return 6;
    case kMetricFocusScrollMargin: return 10;
    case kMetricFocusWraps: return 1;
    case kMetricFieldGap: return 5;
    case kMetricDragOpacity: return 0.5f;
    case kMetricFormAnchorBoxX: return 200;
    case kMetricFormAnchorBoxY: return 180;
    case kMetricCollapsedFormX: return 160;
    case kMetricCollapsedFormY: return 26;
    case kMetricCloseButtonX: case kMetricMinimizeButtonX: case kMetricMaximizeButtonX: return 16;
    case kMetricCloseButtonY: case kMetricMinimizeButtonY: case kMetricMaximizeButtonY: return 14;
    // From the right the order is close, maximize, minimize: -6, -24, -40. Measured to the same
    // edge of each 16-wide button, that leaves 2 units between the first two and none between the
    // last two, so a wider button needs new offsets as well.
    case kMetricCloseOffsetX: return -6;
    case kMetricMinimizeOffsetX: return -40;
    case kMetricMaximizeOffsetX: return -24;
    case kMetricCloseOffsetY: case kMetricMinimizeOffsetY: case kMetricMaximizeOffsetY: return -6;
    case kMetricCaptionTopLeftX: return 4;
    case kMetricCaptionTopLeftY: return -4;
    case kMetricCaptionBottomRightX: return -4;
    case kMetricCaptionBottomRightY: return -22;
    // Measured from the same top edge, the caption ends at -22 and the client area starts at -25,
    // 3 units lower. Change the two together.
    case kMetricClientTopLeftX: return 6;
    case kMetricClientTopLeftY: return -25;
    case kMetricClientBottomRightX: return -6;
    case kMetricClientBottomRightY: return 26;
    case kMetricSizeGripX: case kMetricSizeGripY: return 20;
    case kMetricSizeGripOffsetX: return -4;
    case kMetricSizeGripOffsetY: return 4;
    case kMetricPanelHeaderHeight: return 20;
    // Fonts need explicit cases, because the default of 0 would pass for a real font handle, while
    // MeasureText answers 0 for -1 without asking its slot.
    case kMetricButtonFont: case kMetricBindButtonFont: case kMetricSliderFont: case kMetricCheckBoxFont:
    case kMetricLabelFont:
        return -1;
    case kMetricButtonPadding: case kMetricBindButtonPadding: case kMetricCheckBoxPadding:
    case kMetricEditPadding: case kMetricLabelPadding:
        return 5;
    case kMetricButtonMinTextWidth: case kMetricBindButtonMinKeyWidth: case kMetricEditNarrowWidth: return 65;
    case kMetricButtonHeight: case kMetricBindButtonHeight: return 23;
    case kMetricIconButtonX: return 32;
    case kMetricIconButtonY: return 30;
    case kMetricToolButtonX: return 29;
    case kMetricToolButtonY: return 23;
    case kMetricBindButtonSideCaption: case kMetricSliderSideCaption: return 1;
    case kMetricSliderMinValueWidth: return 10;
    case kMetricSliderMaxValueWidth: return 11;
    case kMetricSliderWidth: return 261;
    case kMetricSliderHeight: case kMetricLabelHeight: return 21;
    case kMetricSliderDecimals: return 3;
    case kMetricSliderFloatSteps: case kMetricSliderIntSteps: return 20;
    case kMetricCheckBoxBoxSize: return 13;
    case kMetricLabelWidth: return 240;
    case kMetricSeparatorThickness: return 2;
    case kMetricToolBarSeparatorWidth: return 8;
    case kMetricToolBarHeight: return 30;
    // With a form from x = 0 to 200 the bar runs from 6 to 194, in line with the client area's
    // side insets of 6 and -6.
    case kMetricToolBarOffsetLeft: return 6;
    case kMetricToolBarOffsetRight: return -6;
    case kMetricToolBarOffsetTop: return -27;
    case kMetricRowSpacing: case kMetricContentPadding: return 10;
    case kMetricFileButtonGap: return 5;
    case kMetricEditFont: case kMetricComboBoxFont: case kMetricPanelFont: case kMetricImageSwatchFont:
    case kMetricColorSwatchFont:
        return -1;
    case kMetricEditHeight: case kMetricComboBoxHeight: return 21;
    case kMetricEditWidth: return 240;
    case kMetricCaretWidth: return 1;
    case kMetricComboBoxTextIndent: return 5;
    case kMetricComboBoxArrowWidth: return 23;
    case kMetricComboBoxHoldsPress: case kMetricComboListKeepsHover: case kMetricPanelHeadersFocusable: return 1;
    case kMetricComboListBorder: return 1;
    case kMetricComboListRowHeight: return 16;
    // At 16 units a row plus a border of 1 above and below, 8 rows make a list 130 high and 3 rows
    // one of 50.
    case kMetricComboListMaxRows: return 8;
    case kMetricComboListMinRows: return 3;
    case kMetricPanelMarginLeft: case kMetricPanelMarginRight: case kMetricPanelTopAdjust:
    case kMetricPanelMarginBottom: case kMetricPanelToggleOffsetX:
        return 2;
    case kMetricPanelToggleOffsetY: return -2;
    case kMetricPanelCaptionColumnWidth: return 185;
    case kMetricPanelFieldColumnWidth: return 306;
    case kMetricImageSwatchX: case kMetricImageSwatchY: return 165;
    case kMetricImageSwatchRgbaX: case kMetricImageSwatchRgbaY: return 135;
    case kMetricColorSwatchX: case kMetricColorSwatchY: return 64;
    // Also the intended answer for metrics left out above, such as the scroll bar offsets, the
    // pressed and hot growth and the pop-up margin: no offset, no growth, flag off.
    default: return 0;
    }
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

// The guard comes before the slot, so a measuring function never receives a negative font or null
// text.
float MeasureText(int font, const char* text) {
    if (font < 0 || !text) return 0;
    if (auto fn = Get().measureText) return fn(font, text);
    return 0;
}

// The default is stored before the call, so a slot function that leaves the rectangle untouched
// still yields 800 x 600.
cBounds2 GetViewportRect() {
    cBounds2 r{0, 0, 800, 600};
    if (auto fn = Get().getViewportRect) fn(r);
    return r;
}

cViewer* GetCurrentCamera() { return Get().getCurrentCamera ? Get().getCurrentCamera() : nullptr; }

void DrawColoredLine3D(const cVec3& a, const cVec3& b, const cColor& color) {
    if (auto fn = Get().drawColoredLine3D) fn(a, b, color);
}
// The points stay the caller's, and the count goes on unchecked: the array must hold at least that
// many.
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
// The font is a name here, not a handle as in DrawText.
void DrawText3D(const char* font, const cVec3& point, const cColor& color, const char* text) {
    if (auto fn = Get().drawText3D) fn(font, point, color, text);
}
// Neither state setter hands back the former state, so a caller that wants it restored has to set
// it again itself.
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

namespace comms::widget_hooks {

// Unlike MeasureText, this passes a font of -1 on to a filled slot.
float FontHeight(int font) { return Get().fontHeight ? Get().fontHeight(font) : 0; }
// The -1 fits MeasureText: without a font finder, text looked up by name measures 0 wide even when
// the measuring slot is filled.
int FindFont(const char* name) { return Get().findFont ? Get().findFont(name) : -1; }
// The flag is only passed on; the rectangle is not turned here.
void FillRect(const cBounds2& rect, const cColor& colour, bool turned) {
    if (auto fn = Get().fillRect) fn(rect, colour, turned);
}
void DrawSoftBox(const cBounds2& rect, float corner, float softness, float power, const cColor& colour,
                 const cColor& rimColour, bool turned) {
    if (auto fn = Get().drawSoftBox) fn(rect, corner, softness, power, colour, rimColour, turned);
}
// Null text goes on as an empty string, so the slot function gets a valid pointer.
void DrawText(int font, const char* text, float x, float y, const cColor& colour, int flags, bool turned) {
    if (auto fn = Get().drawText) fn(font, text ? text : "", x, y, colour, flags, turned);
}

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

// The commands return nothing, so a caller cannot tell an absent slot from a finished command.
void ReloadTextures() {
    if (auto fn = Get().reloadTextures) fn();
}
void ReloadShaders() {
    if (auto fn = Get().reloadShaders) fn();
}
void GenerateFont() {
    if (auto fn = Get().generateFont) fn();
}
void ImportParticle() {
    if (auto fn = Get().importParticle) fn();
}
void ListUnused(int resourceKind) {
    if (auto fn = Get().listUnused) fn(resourceKind);
}
void PrecompileShaders(int platform) {
    if (auto fn = Get().precompileShaders) fn(platform);
}
void CompressTexturesIPAD(bool ignoreNormalMaps) {
    if (auto fn = Get().compressTexturesIPAD) fn(ignoreNormalMaps);
}
// A null result may go straight to GetThemeMetric, which gives the built-in values if its own slot
// is empty and otherwise passes the null on to it.
cTheme* GetFormTheme() { return Get().getFormTheme ? Get().getFormTheme() : nullptr; }

}  // namespace comms::widget_hooks
