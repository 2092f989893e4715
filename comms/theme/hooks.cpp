#include "ClassEngine/hooks.h"
#include "comms/core/winmain.h"
#include "comms/theme/file_dialogs.h"
#include "comms/theme/font_bake.h"
#include "comms/theme/settings_tools.h"
#include "comms/theme/theme.h"
#include "comms/theme/window_services.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {
namespace {

void DrawThemeElement(cTheme* theme, const ThemeDrawRequest& request) {
    if (theme) theme->DrawElement(request);
}

float Flag(bool on) { return on ? 1.0f : 0.0f; }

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
    case kMetricBarsInside: return Flag(t.ScrollBarsInside);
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

    // Controls and forms.
    case kMetricFocusFollowsPointer: return Flag(t.FocusFollowsPointer);
    case kMetricPressedGrow: return t.PressedGrow;
    case kMetricIdleGrow: return t.IdleGrow;
    case kMetricHotGrow: return t.HotGrow;
    case kMetricGrowSpeed: return t.GrowSpeed;
    case kMetricCaptionPadding: return t.CaptionPadding;
    case kMetricFocusScrollMargin: return t.FocusScrollMargin;
    case kMetricFocusWraps: return Flag(t.FocusWraps);
    case kMetricFieldGap: return t.FieldGap;
    case kMetricDragOpacity: return t.DragOpacity;
    case kMetricFormAnchorBoxX: return t.FormAnchorBoxSize.x;
    case kMetricFormAnchorBoxY: return t.FormAnchorBoxSize.y;
    case kMetricCollapsedFormX: return t.CollapsedFormSize.x;
    case kMetricCollapsedFormY: return t.CollapsedFormSize.y;
    case kMetricCloseButtonX: return t.CloseButtonSize.x;
    case kMetricCloseButtonY: return t.CloseButtonSize.y;
    case kMetricCloseOffsetX: return t.CloseButtonOffset.x;
    case kMetricCloseOffsetY: return t.CloseButtonOffset.y;
    case kMetricMinimizeButtonX: return t.MinimizeButtonSize.x;
    case kMetricMinimizeButtonY: return t.MinimizeButtonSize.y;
    case kMetricMinimizeOffsetX: return t.MinimizeButtonOffset.x;
    case kMetricMinimizeOffsetY: return t.MinimizeButtonOffset.y;
    case kMetricMaximizeButtonX: return t.MaximizeButtonSize.x;
    case kMetricMaximizeButtonY: return t.MaximizeButtonSize.y;
    case kMetricMaximizeOffsetX: return t.MaximizeButtonOffset.x;
    case kMetricMaximizeOffsetY: return t.MaximizeButtonOffset.y;
    case kMetricCaptionTopLeftX: return t.CaptionTopLeft.x;
    case kMetricCaptionTopLeftY: return t.CaptionTopLeft.y;
    case kMetricCaptionBottomRightX: return t.CaptionBottomRight.x;
    case kMetricCaptionBottomRightY: return t.CaptionBottomRight.y;
    case kMetricClientTopLeftX: return t.ClientTopLeft.x;
    case kMetricClientTopLeftY: return t.ClientTopLeft.y;
    case kMetricClientBottomRightX: return t.ClientBottomRight.x;
    case kMetricClientBottomRightY: return t.ClientBottomRight.y;
    case kMetricSizeGripX: return t.SizeGripSize.x;
    case kMetricSizeGripY: return t.SizeGripSize.y;
    case kMetricSizeGripOffsetX: return t.SizeGripOffset.x;
    case kMetricSizeGripOffsetY: return t.SizeGripOffset.y;
    // A form's pop-up is its tool bar: the client area starts the bar's
    // height and a margin above and below it lower.
    case kMetricPopupMargin: return t.ToolBarMargin;
    case kMetricPopupHeight: return t.ToolBarHeight;
    case kMetricPanelHeaderHeight: return t.PanelHeaderHeight;

    case kMetricButtonFont: return float(t.ButtonFont);
    case kMetricButtonPadding: return t.ButtonPadding;
    case kMetricButtonMinTextWidth: return t.ButtonMinTextWidth;
    case kMetricButtonHeight: return t.ButtonHeight;
    case kMetricIconButtonX: return t.IconButtonSize.x;
    case kMetricIconButtonY: return t.IconButtonSize.y;
    case kMetricToolButtonX: return t.ToolButtonSize.x;
    case kMetricToolButtonY: return t.ToolButtonSize.y;
    case kMetricBindButtonFont: return float(t.BindButtonFont);
    case kMetricBindButtonPadding: return t.BindButtonPadding;
    case kMetricBindButtonMinCaptionWidth: return t.BindButtonMinCaptionWidth;
    case kMetricBindButtonMinKeyWidth: return t.BindButtonMinKeyWidth;
    case kMetricBindButtonHeight: return t.BindButtonHeight;
    case kMetricBindButtonSideCaption: return Flag(t.BindButtonSideCaption);

    case kMetricSliderFont: return float(t.SliderFont);
    case kMetricSliderMinValueWidth: return t.SliderMinValueWidth;
    case kMetricSliderMaxValueWidth: return t.SliderMaxValueWidth;
    case kMetricSliderWidth: return t.SliderWidth;
    case kMetricSliderHeight: return t.SliderHeight;
    case kMetricSliderValuePadding: return t.SliderValuePadding;
    case kMetricSliderDecimals: return float(t.SliderDecimals);
    case kMetricSliderLeftFit: return float(t.SliderLeftFit);
    case kMetricSliderTrackFit: return float(t.SliderTrackFit);
    case kMetricSliderRightFit: return float(t.SliderRightFit);
    case kMetricSliderSideCaption: return Flag(t.SliderSideCaption);
    case kMetricSliderValueSeparatorWidth:
        return widget_hooks::MeasureText(t.SliderFont, t.SliderValueSeparator.c_str());
    case kMetricSliderFloatSteps: return t.SliderFloatSteps;
    case kMetricSliderIntSteps: return float(t.SliderIntSteps);

    case kMetricCheckBoxFont: return float(t.CheckBoxFont);
    case kMetricCheckBoxPadding: return t.CheckBoxPadding;
    case kMetricCheckBoxMinTextWidth: return t.CheckBoxMinTextWidth;
    case kMetricCheckBoxBoxSize: return t.CheckBoxBoxSize;
    case kMetricEditPadding: return t.EditPadding;
    case kMetricEditNarrowWidth: return t.EditNarrowWidth;
    case kMetricLabelFont: return float(t.LabelFont);
    case kMetricLabelPadding: return t.LabelPadding;
    case kMetricLabelHeight: return t.LabelHeight;
    case kMetricLabelWidth: return t.LabelWidth;

    case kMetricSeparatorThickness: return t.SeparatorThickness;
    case kMetricToolBarSeparatorWidth: return t.ToolBarSeparatorWidth;
    case kMetricToolBarHeight: return t.ToolBarHeight;
    // The tool bar lines up with the client area's sides and sits one
    // margin below the client area's top.
    case kMetricToolBarOffsetLeft: return t.ClientTopLeft.x;
    case kMetricToolBarOffsetRight: return t.ClientBottomRight.x;
    case kMetricToolBarOffsetTop: return t.ClientTopLeft.y - t.ToolBarMargin;

    // Edits, combo boxes, panels, file panels and swatches.
    case kMetricRowSpacing: return t.RowSpacing;
    case kMetricContentPadding: return t.ContentPadding;
    case kMetricFileButtonGap: return t.FileButtonGap;
    case kMetricEditFont: return float(t.EditFont);
    case kMetricEditHeight: return t.EditHeight;
    case kMetricEditWidth: return t.EditWidth;
    case kMetricCaretWidth: return t.CaretWidth;
    case kMetricCaptionsLeftOfFields: return Flag(t.CaptionsLeftOfFields);
    case kMetricComboBoxFont: return float(t.ComboBoxFont);
    case kMetricComboBoxTextIndent: return t.ComboBoxTextIndent;
    case kMetricComboBoxArrowWidth: return t.ComboBoxArrowWidth;
    case kMetricComboBoxMinTextWidth: return t.ComboBoxMinTextWidth;
    case kMetricComboBoxHeight: return t.ComboBoxHeight;
    case kMetricComboBoxHoldsPress: return Flag(t.ComboBoxHoldsPress);
    case kMetricComboListBorder: return t.ComboListBorder;
    case kMetricComboListRowHeight: return t.ComboListRowHeight;
    case kMetricComboListKeepsHover: return Flag(t.ComboListKeepsHover);
    case kMetricComboListMaxRows: return float(t.ComboListMaxRows);
    case kMetricComboListMinRows: return float(t.ComboListMinRows);
    case kMetricPanelFont: return float(t.PanelFont);
    case kMetricPanelMarginLeft: return t.PanelMarginLeft;
    case kMetricPanelMarginRight: return t.PanelMarginRight;
    case kMetricPanelTopAdjust: return t.PanelTopAdjust;
    case kMetricPanelMarginBottom: return t.PanelMarginBottom;
    case kMetricPanelCaptionColumnWidth: return t.PanelCaptionColumnWidth;
    case kMetricPanelFieldColumnWidth: return t.PanelFieldColumnWidth;
    case kMetricPanelHeaderToggles: return Flag(t.PanelHeaderToggles);
    case kMetricPanelHotGrow: return t.PanelHotGrow;
    case kMetricPanelGrowSpeed: return t.PanelGrowSpeed;
    case kMetricPanelToggleOffsetX: return t.PanelToggleOffset.x;
    case kMetricPanelToggleOffsetY: return t.PanelToggleOffset.y;
    case kMetricPanelHeadersFocusable: return Flag(t.PanelHeadersFocusable);
    case kMetricPanelToggleBoxSized: return Flag(t.PanelToggleBoxSized);
    case kMetricPanelToggleOffset2X: return t.PanelToggleOffset2.x;
    case kMetricPanelToggleOffset2Y: return t.PanelToggleOffset2.y;
    case kMetricPanelHeaderInsetX: return t.PanelHeaderInset.x;
    case kMetricPanelHeaderInsetY: return t.PanelHeaderInset.y;
    case kMetricPanelRowsCentred: return Flag(t.PanelRowsCentred);
    case kMetricTextGrow: return t.TextGrow;
    case kMetricImageSwatchFont: return float(t.ImageSwatchFont);
    case kMetricImageSwatchX: return t.ImageSwatchSize.x;
    case kMetricImageSwatchY: return t.ImageSwatchSize.y;
    case kMetricImageSwatchRgbaX: return t.ImageSwatchSizeRGBA.x;
    case kMetricImageSwatchRgbaY: return t.ImageSwatchSizeRGBA.y;
    case kMetricColorSwatchFont: return float(t.ColorSwatchFont);
    case kMetricColorSwatchX: return t.ColorSwatchSize.x;
    case kMetricColorSwatchY: return t.ColorSwatchSize.y;

    // A metric no theme field answers yet takes the library's own value.
    default: return widget_hooks::DefaultThemeMetric(metric);
    }
}

}  // namespace

void InstallThemeHooks() {
    widget_hooks::Table& t = widget_hooks::Get();
    t.drawThemeElement = &DrawThemeElement;
    t.getThemeMetric = &GetThemeMetric;
    // The settings buttons' tools.
    t.generateFont = [] { GenFont(GetMainWindow()); };
    t.listUnused = &ListUnused;
    t.importParticle = &ImportParticle;
    t.compressTexturesIPAD = [](bool ignoreNormalMaps) { CompressTexturesIPAD(ignoreNormalMaps); };
    // The media file choosers show the dialogs with preview panes, and so
    // does every open and save dialog where no dialog program answers; the main
    // window keeps its minimum client size while it is sized.
    hooks::Table& h = hooks::Get();
    h.mediaFileDialog = &cWin32::ShowMediaFileDialog;
    h.fileChooser = &cWin32::ShowFileChooser;
    h.limitSizing = [](void* window, int edge, int rect[4], int minWidth, int minHeight) {
        win32::Rect r{rect[0], rect[1], rect[2], rect[3]};
        EnforceMinWindowSize(static_cast<win32::HWND>(window), edge, &r, minWidth, minHeight);
        rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
    };
}

}  // namespace comms
