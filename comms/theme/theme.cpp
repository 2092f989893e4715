#include "comms/theme/theme.h"

#include <cmath>

#include "comms/render/renderer_cached.h"
#include "comms/theme/painter.h"

namespace comms {

cTheme_WindowsStandard* StandardTheme = nullptr;
cTheme_Fragile* FragileTheme = nullptr;

cTheme::cTheme() {}

int cTheme::CurrentToolBarTexture() const {
    const uint32_t generation = cRender::RendererGeneration();
    if (ToolBarTextureGeneration == generation || !ToolBarTextureFile.text || !*ToolBarTextureFile.text)
        return ToolBarTexture;
    ToolBarTextureGeneration = generation;
    ToolBarTexture = GetThemePainter().LoadTextureWithSampler(ToolBarTextureFile.text, -1);
    return ToolBarTexture;
}

cTheme_WindowsStandard::cTheme_WindowsStandard() {
    ThemePainter& p = GetThemePainter();
    auto tahoma = [&] { return p.LoadUiFont("Tahoma 8"); };

    FocusFollowsPointer = false;
    HoverRate = VisibilityRate = EnableRate = ActivityRate = 1e30f;
    PressedGrow = IdleGrow = HotGrow = 0;
    GrowSpeed = 1e30f;
    RowSpacing = 10;
    ContentPadding = RowSpacing;
    FieldGap = std::floor(RowSpacing / 2 + 0.5f);
    FileButtonGap = 5;
    CaptionPadding = 6;
    ScrollBarWidth = 16;
    ScrollButtonLength = 16;
    ScrollThumbMinLength = 8;
    ScrollLineStep = 16;
    ScrollRepeatDelay = 0.4f;
    ScrollRepeatInterval = 0.06f;
    ScrollBarsInside = true;
    WheelScrollStep = 40;
    VScrollBarOffset = {0, 0};
    VScrollBarInset = 0;
    HScrollBarOffset = {0, 0};
    HScrollBarInset = 0;
    ResizeCornerMargin = 4;
    ResizeCornerSize = 22;
    DragOpacity = 0.5f;
    FormAnchorBoxSize = {200, 180};
    CollapsedFormSize = {160, 26};
    CloseButtonSize = {16, 14};
    CloseButtonOffset = {-6, -6};
    MinimizeButtonSize = {16, 14};
    MinimizeButtonOffset = {-40, -6};
    MaximizeButtonSize = {16, 14};
    MaximizeButtonOffset = {-24, -6};
    CaptionTopLeft = {4, -4};
    CaptionBottomRight = {-4, -22};
    ClientTopLeft = {6, -25};
    ClientBottomRight = {-6, 26};
    SizeGripSize = {20, 20};
    SizeGripOffset = {-4, 4};

    ButtonFont = tahoma();
    ButtonPadding = 5;
    ButtonMinTextWidth = 65;
    ButtonHeight = 23;
    IconButtonSize = {32, 30};
    ToolButtonSize = {29, 23};
    BindButtonFont = tahoma();
    BindButtonPadding = 5;
    BindButtonMinCaptionWidth = 0;
    BindButtonMinKeyWidth = 65;
    BindButtonHeight = 23;
    BindButtonSideCaption = true;

    SliderFont = tahoma();
    SliderMinValueWidth = 10;
    SliderMaxValueWidth = 11;
    SliderWidth = 261;
    SliderHeight = 21;
    int height = 0;
    SliderValuePadding = p.GetUiFontHeight(SliderFont, &height) ? float(height) : 0.0f;
    SliderDecimals = 3;
    SliderLeftFit = 0;
    SliderTrackFit = 0;
    SliderRightFit = 0;
    SliderSideCaption = true;
    SliderValueSeparator.Clear();

    CheckBoxFont = tahoma();
    CheckBoxPadding = 5;
    CheckBoxMinTextWidth = 0;
    CheckBoxBoxSize = 13;
    ComboBoxFont = tahoma();
    ComboBoxTextIndent = 5;
    ComboBoxArrowWidth = 23;
    ComboBoxMinTextWidth = 0;
    ComboBoxHeight = 21;
    ComboBoxHoldsPress = true;
    ComboListBorder = 1;
    ComboListRowHeight = 16;
    ComboListKeepsHover = true;
    ComboListMaxRows = 8;
    ComboListMinRows = 3;
    EditFont = tahoma();
    EditPadding = 5;
    EditHeight = 21;
    EditNarrowWidth = 75 - 2 * EditPadding;
    EditWidth = 250 - 2 * EditPadding;
    CaretWidth = 1;
    LabelFont = tahoma();
    LabelPadding = 5;
    LabelHeight = 21;
    LabelWidth = 250 - 2 * LabelPadding;

    PanelFont = p.LoadUiFont("Tahoma B8");
    PanelMarginLeft = 2;
    PanelMarginRight = 2;
    PanelTopAdjust = 2;
    PanelMarginBottom = 2;
    PanelHeaderHeight = 20;
    PanelTitleOffset = {2, -2};
    PanelTitleAfterToggle = false;
    PanelTitleToggleOffset = {0, 0};
    PanelCaptionColumnWidth = 185;
    PanelFieldColumnWidth = 290 + ScrollBarWidth;
    CaptionsLeftOfFields = false;
    PanelHeaderToggles = false;
    PanelHotGrow = 0;
    PanelGrowSpeed = 0;
    PanelToggleOffset = {2, -2};
    PanelHeadersFocusable = true;
    SeparatorThickness = 2;
    ToolBarSeparatorWidth = 8;
    ToolBarHeight = 30;
    ToolBarMargin = 2;
    ToolBarTextureFile = "Textures/WindowsStandard/ToolBar.bmp";
    ToolBarTexture = p.LoadTextureWithSampler(ToolBarTextureFile.text, -1);
    ToolBarTextureGeneration = cRender::RendererGeneration();
    ImageSwatchFont = tahoma();
    ImageSwatchSize = {165, 165};
    ImageSwatchSizeRGBA = {135, 135};
    ColorSwatchFont = tahoma();
    ColorSwatchSize = {64, 64};
}

cTheme_Fragile::cTheme_Fragile() {
    ThemePainter& p = GetThemePainter();
    const int small = p.LoadUiFont("Calibri 11");
    const int text = p.LoadUiFont("Calibri 16");
    const int title = p.LoadUiFont("Calibri B24");
    int smallHeight = 0, textHeight = 0;
    // Without both heights every field keeps its base default and the scale
    // stays 1, so drawing with it still gives sane sizes.
    if (!p.GetUiFontHeight(small, &smallHeight) || !p.GetUiFontHeight(text, &textHeight)) return;
    const float s = float(textHeight) / float(smallHeight);
    auto R = [s](float k) { return std::floor(k * s + 0.5f); };

    FocusFollowsPointer = true;
    HoverRate = 5;
    VisibilityRate = 4;
    EnableRate = 4;
    ActivityRate = 12;
    PressedGrow = -R(6);
    IdleGrow = 0;
    HotGrow = R(8);
    GrowSpeed = R(200);
    RowSpacing = R(10);
    ContentPadding = R(10) / 2;
    FieldGap = R(10);
    FileButtonGap = R(10);
    CaptionPadding = R(8) + R(2);
    FocusWraps = false;
    ScrollBarWidth = R(20);
    ScrollButtonLength = 0;
    ScrollThumbMinLength = 2 * R(20);
    ScrollLineStep = R(18);
    ScrollRepeatDelay = 0.4f;
    ScrollRepeatInterval = 0.06f;
    ScrollBarsInside = false;
    WheelScrollStep = R(40);
    VScrollBarOffset = {R(20), 0};
    VScrollBarInset = 0;
    HScrollBarOffset = {0, -R(20)};
    HScrollBarInset = 0;
    ResizeCornerMargin = R(8);
    ResizeCornerSize = R(20) + R(8);
    DragOpacity = 1;
    FormAnchorBoxSize = {R(200), R(200)};
    CollapsedFormSize = {R(200), R(20) + R(8)};
    CloseButtonSize = {R(20), R(20)};
    CloseButtonOffset = {-R(8), -R(8)};
    MinimizeButtonSize = {R(30), R(20)};
    MinimizeButtonOffset = {-(R(20) + R(30) + R(8) - R(2)), -R(8)};
    MaximizeButtonSize = {R(30), R(20)};
    MaximizeButtonOffset = {-(R(20) + R(8)), -R(8)};
    CaptionTopLeft = {R(8), -R(8)};
    CaptionBottomRight = {-(R(20) + R(8)), -(R(20) + R(8))};
    ClientTopLeft = {R(8), -(R(20) + R(8))};
    ClientBottomRight = {-(R(20) + R(8)), R(20) + R(8)};
    SizeGripSize = {R(20), R(20)};
    SizeGripOffset = {-R(8), R(8)};

    ButtonFont = text;
    ButtonPadding = R(8);
    ButtonMinTextWidth = R(98);
    ButtonHeight = R(34);
    BindButtonFont = text;
    BindButtonPadding = R(10);
    BindButtonMinCaptionWidth = R(98);
    BindButtonMinKeyWidth = R(32);
    BindButtonHeight = R(34);
    BindButtonSideCaption = false;

    SliderFont = text;
    SliderHeight = R(36);  // the two value widths below take its final value
    SliderMinValueWidth = SliderHeight;
    SliderMaxValueWidth = SliderHeight;
    SliderWidth = R(278);
    SliderValuePadding = R(10);
    SliderDecimals = 2;
    SliderLeftFit = 1;
    SliderTrackFit = 5;
    SliderRightFit = 2;
    SliderSideCaption = false;
    SliderValueSeparator = " ";

    CheckBoxFont = text;
    CheckBoxPadding = R(8);
    CheckBoxMinTextWidth = R(64);
    CheckBoxBoxSize = R(34);
    ComboBoxFont = text;
    ComboBoxTextIndent = R(8);
    ComboBoxArrowWidth = R(42);
    ComboBoxMinTextWidth = R(110);
    ComboBoxHeight = R(34);
    ComboBoxHoldsPress = false;
    ComboListBorder = 0;
    ComboListRowHeight = R(28);
    ComboListKeepsHover = false;
    ComboListMaxRows = 8;
    ComboListMinRows = 3;
    EditFont = text;
    EditPadding = R(8);
    EditHeight = R(34);
    EditNarrowWidth = R(80);
    EditWidth = R(120);
    CaretWidth = 2;

    const float h = std::floor(R(8) / 2 + 0.5f);
    PanelFont = title;
    PanelMarginLeft = 34 * s / 2 + h;
    PanelMarginRight = 0;
    PanelTopAdjust = 0;
    PanelMarginBottom = 0;
    PanelHeaderHeight = std::floor(2 * h + 34 * s + 0.5f);
    PanelTitleOffset = {h, -h};
    PanelTitleAfterToggle = true;
    PanelTitleToggleOffset = {h + 34 * s, -h - 34 * s};
    PanelCaptionColumnWidth = R(100);
    PanelFieldColumnWidth = R(260);
    CaptionsLeftOfFields = true;
    PanelHeaderToggles = true;
    PanelHotGrow = h;
    PanelGrowSpeed = std::floor(R(200) / 2 + 0.5f);
    PanelToggleOffset = {0, 0};
    PanelHeadersFocusable = false;
    SeparatorThickness = R(4.2f);
    ToolBarSeparatorWidth = 0;
    ToolBarHeight = 0;
    ToolBarMargin = 0;

    FocusScrollMargin = 2 * RowSpacing + CheckBoxBoxSize;
    Scale = s;
}

void CreateThemes() {
    if (!FragileTheme) FragileTheme = new cTheme_Fragile();
    if (!StandardTheme) StandardTheme = new cTheme_WindowsStandard();
}

}  // namespace comms
