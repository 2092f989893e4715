#pragma once
// The widget themes: every size, gap, font, animation rate and look switch of
// the window kit, and the one drawing operation that turns a draw request into
// user-interface primitives. Two themes exist once for the whole run.

#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/theme_request.h"

namespace comms {

class cTheme {
public:
    cTheme();
    // Draws one element; see the draw request for the kinds.
    virtual void DrawElement(const ThemeDrawRequest& request) = 0;

    // General fields.
    bool FocusFollowsPointer = false;
    float HoverRate = 0;
    float VisibilityRate = 0;
    float EnableRate = 0;
    float ActivityRate = 0;
    float PressedGrow = 0;
    float IdleGrow = 0;
    float HotGrow = 0;
    float GrowSpeed = 0;
    float RowSpacing = 0;
    float ContentPadding = 0;
    float FieldGap = 0;
    float FileButtonGap = 0;
    float CaptionPadding = 0;
    float CaretBlinkPeriod = 0.5f;
    float FocusScrollMargin = 10;
    bool FocusWraps = true;
    float ScrollBarWidth = 0;
    float ScrollButtonLength = 0;
    float ScrollThumbMinLength = 0;
    float ScrollLineStep = 0;
    float ScrollRepeatDelay = 0;
    float ScrollRepeatInterval = 0;
    bool ScrollBarsInside = false;
    float WheelScrollStep = 0;
    cVec2 VScrollBarOffset{0, 0};
    float VScrollBarInset = 0;
    cVec2 HScrollBarOffset{0, 0};
    float HScrollBarInset = 0;
    float ResizeCornerMargin = 0;
    float ResizeCornerSize = 0;
    float DragOpacity = 0;
    cVec2 FormAnchorBoxSize{0, 0};
    cVec2 CollapsedFormSize{0, 0};
    cVec2 CloseButtonSize{0, 0};
    cVec2 CloseButtonOffset{0, 0};
    cVec2 MinimizeButtonSize{0, 0};
    cVec2 MinimizeButtonOffset{0, 0};
    cVec2 MaximizeButtonSize{0, 0};
    cVec2 MaximizeButtonOffset{0, 0};
    cVec2 CaptionTopLeft{0, 0};
    cVec2 CaptionBottomRight{0, 0};
    cVec2 ClientTopLeft{0, 0};
    cVec2 ClientBottomRight{0, 0};
    cVec2 SizeGripSize{0, 0};
    cVec2 SizeGripOffset{0, 0};

    // Buttons and hot-key buttons.
    int ButtonFont = -1;
    float ButtonPadding = 0;
    float ButtonMinTextWidth = 0;
    float ButtonHeight = 0;
    cVec2 IconButtonSize{0, 0};
    cVec2 ToolButtonSize{0, 0};
    int BindButtonFont = -1;
    float BindButtonPadding = 0;
    float BindButtonMinCaptionWidth = 0;
    float BindButtonMinKeyWidth = 0;
    float BindButtonHeight = 0;
    bool BindButtonSideCaption = false;

    // Sliders.
    int SliderFont = -1;
    float SliderMinValueWidth = 0;
    float SliderMaxValueWidth = 0;
    float SliderWidth = 0;
    float SliderHeight = 0;
    float SliderValuePadding = 0;
    int SliderDecimals = 0;
    int SliderLeftFit = 0;
    int SliderTrackFit = 0;
    int SliderRightFit = 0;
    bool SliderSideCaption = false;
    cStr SliderValueSeparator;
    float SliderFloatSteps = 20;
    int SliderIntSteps = 20;

    // Check boxes, combo boxes, edits and labels.
    int CheckBoxFont = -1;
    float CheckBoxPadding = 0;
    float CheckBoxMinTextWidth = 0;
    float CheckBoxBoxSize = 0;
    int ComboBoxFont = -1;
    float ComboBoxTextIndent = 0;
    float ComboBoxArrowWidth = 0;
    float ComboBoxMinTextWidth = 0;
    float ComboBoxHeight = 0;
    bool ComboBoxHoldsPress = false;
    float ComboListBorder = 0;
    float ComboListRowHeight = 0;
    bool ComboListKeepsHover = false;
    int ComboListMaxRows = 0;
    int ComboListMinRows = 0;
    int EditFont = -1;
    float EditPadding = 0;
    float EditHeight = 0;
    float EditNarrowWidth = 0;
    float EditWidth = 0;
    float CaretWidth = 0;
    int LabelFont = -1;
    float LabelPadding = 0;
    float LabelHeight = 0;
    float LabelWidth = 0;

    // Panels, separators, tool bars and swatches.
    int PanelFont = -1;
    float PanelMarginLeft = 0;
    float PanelMarginRight = 0;
    float PanelTopAdjust = 0;
    float PanelMarginBottom = 0;
    float PanelHeaderHeight = 0;
    cVec2 PanelTitleOffset{0, 0};
    bool PanelTitleAfterToggle = false;
    cVec2 PanelTitleToggleOffset{0, 0};
    float PanelCaptionColumnWidth = 0;
    float PanelFieldColumnWidth = 0;
    bool CaptionsLeftOfFields = false;
    bool PanelHeaderToggles = false;
    float PanelHotGrow = 0;
    float PanelGrowSpeed = 0;
    cVec2 PanelToggleOffset{0, 0};
    bool PanelHeadersFocusable = false;
    // The panel header's further options, left at these values by both
    // themes: a fold toggle box of its own size, from PanelToggleOffset to
    // PanelToggleOffset2 off the header's top-left corner (else the header's
    // full width inset by PanelToggleOffset); the header strip's insets (x
    // inward, y outward); children centred in the panel instead of in the two
    // columns; the growth of a header's text rectangle.
    bool PanelToggleBoxSized = false;
    cVec2 PanelToggleOffset2{0, 0};
    cVec2 PanelHeaderInset{0, 0};
    bool PanelRowsCentred = false;
    float TextGrow = 0;
    float SeparatorThickness = 0;
    float ToolBarSeparatorWidth = 0;
    float ToolBarHeight = 0;
    float ToolBarMargin = 0;
    mutable int ToolBarTexture = -1;
    // Where ToolBarTexture came from and the renderer generation it was
    // loaded under; empty when it was set by hand.
    cStr ToolBarTextureFile;
    mutable uint32_t ToolBarTextureGeneration = 0;
    // ToolBarTexture under the current renderer, loaded again from its file
    // when the renderer changed since.
    int CurrentToolBarTexture() const;
    int ImageSwatchFont = -1;
    cVec2 ImageSwatchSize{0, 0};
    cVec2 ImageSwatchSizeRGBA{0, 0};
    int ColorSwatchFont = -1;
    cVec2 ColorSwatchSize{0, 0};
};

class cTheme_WindowsStandard final : public cTheme {
public:
    cTheme_WindowsStandard();
    void DrawElement(const ThemeDrawRequest& request) override;

    // Fills the rectangle and draws its two-pixel classic bevel.
    static void DrawBevelLines(const cBounds2& rect, const cColor& outerTopLeft, const cColor& innerTopLeft,
                               const cColor& fill, const cColor& innerBottomRight, const cColor& outerBottomRight);
    // A classic frame by style 0..8 (2 dithered from ditherOrigin, 6 with a
    // caption); the palette takes alpha. Other styles draw nothing.
    static void DrawClassicFrame(const cBounds2& rect, unsigned style, const cVec2& ditherOrigin = {0, 0},
                                 bool inverted = false, const char* caption = nullptr, float alpha = 1);
    // One of the glyphs 9..16 placed by the transform; greyed selects the grey
    // check mark. Other ids draw nothing.
    static void DrawGlyph(int glyph, const cMat4& transform, bool greyed);
};

class cTheme_Fragile final : public cTheme {
public:
    cTheme_Fragile();
    void DrawElement(const ThemeDrawRequest& request) override;

    // Height of "Calibri 16" over that of "Calibri 11"; 1 when either font is
    // missing.
    float Scale = 1;
};

// The two themes of the run; null until CreateThemes.
extern cTheme_WindowsStandard* StandardTheme;
extern cTheme_Fragile* FragileTheme;
// Creates each theme unless it exists (the renderer and font table first).
void CreateThemes();

// Fills the widget library's theme slots (draw and metrics) and settings
// tools (font baking, resource reports, particle import, tablet textures),
// and the engine's media file dialog and window sizing slots.
void InstallThemeHooks();

}  // namespace comms
