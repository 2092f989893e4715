#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/theme_request.h"

namespace comms {
class cTheme;
class cViewer;

// Theme metrics the windows read.
enum ThemeMetric {
    kMetricBarWidth, kMetricArrowLength, kMetricMinThumb, kMetricLineStep,
    kMetricRepeatDelay, kMetricRepeatInterval, kMetricWheelStep, kMetricBarsInside,
    kMetricVBarOffsetX, kMetricVBarOffsetY, kMetricVBarBottomMargin,
    kMetricHBarOffsetX, kMetricHBarOffsetY, kMetricHBarRightMargin,
    kMetricBorderWidth, kMetricGripSize,
    kMetricHighlightRate, kMetricShowRate, kMetricEnableRate, kMetricActiveRate,
    // Controls and forms, named after the theme's fields. Flags answer 0 or
    // 1, fonts a font handle (-1 none), vectors one metric per component.
    // Beyond the theme's own fields: the slider's value separator is asked
    // for as its width in the slider font; the tool bar's left, right and top
    // offsets place it from its form's rectangle; the pop-up margin and height
    // lower a form's client area while its pop-up shows (0 when none).
    kMetricFocusFollowsPointer, kMetricPressedGrow, kMetricIdleGrow, kMetricHotGrow,
    kMetricGrowSpeed, kMetricCaptionPadding, kMetricFocusScrollMargin, kMetricFocusWraps, kMetricFieldGap,
    kMetricDragOpacity,
    kMetricFormAnchorBoxX, kMetricFormAnchorBoxY, kMetricCollapsedFormX, kMetricCollapsedFormY,
    kMetricCloseButtonX, kMetricCloseButtonY, kMetricCloseOffsetX, kMetricCloseOffsetY,
    kMetricMinimizeButtonX, kMetricMinimizeButtonY, kMetricMinimizeOffsetX, kMetricMinimizeOffsetY,
    kMetricMaximizeButtonX, kMetricMaximizeButtonY, kMetricMaximizeOffsetX, kMetricMaximizeOffsetY,
    kMetricCaptionTopLeftX, kMetricCaptionTopLeftY, kMetricCaptionBottomRightX, kMetricCaptionBottomRightY,
    kMetricClientTopLeftX, kMetricClientTopLeftY, kMetricClientBottomRightX, kMetricClientBottomRightY,
    kMetricSizeGripX, kMetricSizeGripY, kMetricSizeGripOffsetX, kMetricSizeGripOffsetY,
    kMetricPopupMargin, kMetricPopupHeight, kMetricPanelHeaderHeight,
    kMetricButtonFont, kMetricButtonPadding, kMetricButtonMinTextWidth, kMetricButtonHeight,
    kMetricIconButtonX, kMetricIconButtonY, kMetricToolButtonX, kMetricToolButtonY,
    kMetricBindButtonFont, kMetricBindButtonPadding, kMetricBindButtonMinCaptionWidth,
    kMetricBindButtonMinKeyWidth, kMetricBindButtonHeight, kMetricBindButtonSideCaption,
    kMetricSliderFont, kMetricSliderMinValueWidth, kMetricSliderMaxValueWidth, kMetricSliderWidth,
    kMetricSliderHeight, kMetricSliderValuePadding, kMetricSliderDecimals, kMetricSliderLeftFit,
    kMetricSliderTrackFit, kMetricSliderRightFit, kMetricSliderSideCaption,
    kMetricSliderValueSeparatorWidth,  // width of the value separator text in the slider font
    kMetricSliderFloatSteps, kMetricSliderIntSteps,
    kMetricCheckBoxFont, kMetricCheckBoxPadding, kMetricCheckBoxMinTextWidth, kMetricCheckBoxBoxSize,
    kMetricEditPadding, kMetricEditNarrowWidth,
    kMetricLabelFont, kMetricLabelPadding, kMetricLabelHeight, kMetricLabelWidth,
    kMetricSeparatorThickness, kMetricToolBarSeparatorWidth, kMetricToolBarHeight,
    kMetricToolBarOffsetLeft, kMetricToolBarOffsetRight, kMetricToolBarOffsetTop,
    // Edits, combo boxes, panels, file panels and swatches.
    kMetricRowSpacing, kMetricContentPadding, kMetricFileButtonGap,
    kMetricEditFont, kMetricEditHeight, kMetricEditWidth, kMetricCaretWidth, kMetricCaptionsLeftOfFields,
    kMetricComboBoxFont, kMetricComboBoxTextIndent, kMetricComboBoxArrowWidth, kMetricComboBoxMinTextWidth,
    kMetricComboBoxHeight, kMetricComboBoxHoldsPress, kMetricComboListBorder, kMetricComboListRowHeight,
    kMetricComboListKeepsHover, kMetricComboListMaxRows, kMetricComboListMinRows,
    kMetricPanelFont, kMetricPanelMarginLeft, kMetricPanelMarginRight, kMetricPanelTopAdjust,
    kMetricPanelMarginBottom, kMetricPanelCaptionColumnWidth, kMetricPanelFieldColumnWidth,
    kMetricPanelHeaderToggles, kMetricPanelHotGrow, kMetricPanelGrowSpeed, kMetricPanelToggleOffsetX,
    kMetricPanelToggleOffsetY, kMetricPanelHeadersFocusable,
    // The panel header's own layout: a toggle box of its own size (corner
    // offsets x2, y2 from the header's top-left) in place of the full-width
    // one, the header strip's insets, children centred in the panel in place
    // of the two-column rows, and the growth of the header's text rectangle.
    kMetricPanelToggleBoxSized, kMetricPanelToggleOffset2X, kMetricPanelToggleOffset2Y,
    kMetricPanelHeaderInsetX, kMetricPanelHeaderInsetY, kMetricPanelRowsCentred, kMetricTextGrow,
    kMetricImageSwatchFont, kMetricImageSwatchX, kMetricImageSwatchY, kMetricImageSwatchRgbaX,
    kMetricImageSwatchRgbaY, kMetricColorSwatchFont, kMetricColorSwatchX, kMetricColorSwatchY,
    kMetricCount
};

// The same theme values under the names the controls use: the hover rate is
// the highlight rate, and a maximised form's frame lies the resize border
// width outside its area.
constexpr int kMetricHoverRate = kMetricHighlightRate;
constexpr int kMetricResizeCornerMargin = kMetricBorderWidth;
}  // namespace comms

namespace comms::widget_hooks {

struct Table {
    // The renderer's kind (1 OpenGL, 2 Direct3D 9).
    int (*getRendererKind)() = nullptr;
    // Has the theme draw one element.
    void (*drawThemeElement)(cTheme* theme, const ThemeDrawRequest& request) = nullptr;
    // One metric of a theme.
    float (*getThemeMetric)(cTheme* theme, int metric) = nullptr;
    // Width in pixels of text in a font (a font handle of the font table).
    float (*measureText)(int font, const char* text) = nullptr;
    // The main viewport rectangle (client pixels, y up) that top-level forms
    // live in.
    void (*getViewportRect)(cBounds2& out) = nullptr;
    // Height in pixels of a UI font's line.
    float (*fontHeight)(int font) = nullptr;
    // The UI font of a name such as "Tahoma 8", -1 for none.
    int (*findFont)(const char* name) = nullptr;
    // 2D overlay drawing in client pixels (y up); `turned` draws in the
    // quarter-turned view.
    void (*fillRect)(const cBounds2& rect, const cColor& colour, bool turned) = nullptr;
    void (*drawSoftBox)(const cBounds2& rect, float corner, float softness, float power, const cColor& colour,
                        const cColor& rimColour, bool turned) = nullptr;
    void (*drawText)(int font, const char* text, float x, float y, const cColor& colour, int flags,
                     bool turned) = nullptr;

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
    // The settings record's commands that reach code above the widgets: the
    // renderer's texture and shader reloads, the font generator, the particle
    // texture import, the unused-resource report of a resource kind, the
    // shader precompilation for a platform index and the tablet texture
    // compression. Absent: the command does nothing.
    void (*reloadTextures)() = nullptr;
    void (*reloadShaders)() = nullptr;
    void (*generateFont)() = nullptr;
    void (*importParticle)() = nullptr;
    void (*listUnused)(int resourceKind) = nullptr;
    void (*precompileShaders)(int platform) = nullptr;
    void (*compressTexturesIPAD)(bool ignoreNormalMaps) = nullptr;
    // The theme that engine forms such as the Class Explorer are drawn with.
    // Absent: no theme (the standard values).
    cTheme* (*getFormTheme)() = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();
// Absent: nothing is drawn.
void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request);
// Absent: DefaultThemeMetric. A filled slot is asked with a null theme too.
float GetThemeMetric(cTheme* theme, int metric);
// The library's own values, used when no theme answers: the standard look
// (sizes 16, wheel step 40, repeat delay 0.5 s and interval 0.05 s, bars
// inside, no offsets, border 4, grip 16, fades at once).
float DefaultThemeMetric(int metric);
// Absent, or a font of -1: 0 (no font system, no text).
float MeasureText(int font, const char* text);
// Absent: the main window's default client area, 800 x 600 from the origin.
cBounds2 GetViewportRect();
// Absent: 0 (no height), -1 (no font); the drawing slots draw nothing.
float FontHeight(int font);
int FindFont(const char* name);
void FillRect(const cBounds2& rect, const cColor& colour, bool turned);
void DrawSoftBox(const cBounds2& rect, float corner, float softness, float power, const cColor& colour,
                 const cColor& rimColour, bool turned);
void DrawText(int font, const char* text, float x, float y, const cColor& colour, int flags, bool turned);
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

// The settings commands; absent slots do nothing.
void ReloadTextures();
void ReloadShaders();
void GenerateFont();
void ImportParticle();
void ListUnused(int resourceKind);
void PrecompileShaders(int platform);
void CompressTexturesIPAD(bool ignoreNormalMaps);
cTheme* GetFormTheme();

}  // namespace comms::widget_hooks
