#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/theme/theme.h"
#include "comms/widgets/combo.h"
#include "comms/widgets/controls.h"
#include "comms/widgets/edit.h"
#include "comms/widgets/form.h"
#include "comms/widgets/panel.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/theme/recording_painter.h"

namespace comms {
namespace {
using testing::ScopedPainter;

// One theme field behind a metric: exactly one of the member pointers is set
// (a vector names its component).
struct Row {
    int metric;
    float cTheme::*f = nullptr;
    int cTheme::*i = nullptr;
    bool cTheme::*b = nullptr;
    cVec2 cTheme::*v = nullptr;
    int component = 0;

    float Read(const cTheme& t) const {
        if (f) return t.*f;
        if (i) return float(t.*i);
        if (b) return t.*b ? 1.0f : 0.0f;
        return component ? (t.*v).y : (t.*v).x;
    }
    // Gives the field a value no other field of the table has.
    void WriteDistinct(cTheme& t, int index) const {
        const float value = 1000.0f + float(index);
        if (f) t.*f = value;
        if (i) t.*i = int(value);
        if (v) (component ? (t.*v).y : (t.*v).x) = value;
    }
};

Row F(int m, float cTheme::*p) { return Row{m, p}; }
Row I(int m, int cTheme::*p) { return Row{m, nullptr, p}; }
Row B(int m, bool cTheme::*p) { return Row{m, nullptr, nullptr, p}; }
Row X(int m, cVec2 cTheme::*p) { return Row{m, nullptr, nullptr, nullptr, p, 0}; }
Row Y(int m, cVec2 cTheme::*p) { return Row{m, nullptr, nullptr, nullptr, p, 1}; }

const std::vector<Row>& FieldRows() {
    static const std::vector<Row> rows = {
        B(kMetricFocusFollowsPointer, &cTheme::FocusFollowsPointer),
        F(kMetricPressedGrow, &cTheme::PressedGrow),
        F(kMetricIdleGrow, &cTheme::IdleGrow),
        F(kMetricHotGrow, &cTheme::HotGrow),
        F(kMetricGrowSpeed, &cTheme::GrowSpeed),
        F(kMetricCaptionPadding, &cTheme::CaptionPadding),
        F(kMetricFocusScrollMargin, &cTheme::FocusScrollMargin),
        B(kMetricFocusWraps, &cTheme::FocusWraps),
        F(kMetricFieldGap, &cTheme::FieldGap),
        F(kMetricDragOpacity, &cTheme::DragOpacity),
        X(kMetricFormAnchorBoxX, &cTheme::FormAnchorBoxSize),
        Y(kMetricFormAnchorBoxY, &cTheme::FormAnchorBoxSize),
        X(kMetricCollapsedFormX, &cTheme::CollapsedFormSize),
        Y(kMetricCollapsedFormY, &cTheme::CollapsedFormSize),
        X(kMetricCloseButtonX, &cTheme::CloseButtonSize),
        Y(kMetricCloseButtonY, &cTheme::CloseButtonSize),
        X(kMetricCloseOffsetX, &cTheme::CloseButtonOffset),
        Y(kMetricCloseOffsetY, &cTheme::CloseButtonOffset),
        X(kMetricMinimizeButtonX, &cTheme::MinimizeButtonSize),
        Y(kMetricMinimizeButtonY, &cTheme::MinimizeButtonSize),
        X(kMetricMinimizeOffsetX, &cTheme::MinimizeButtonOffset),
        Y(kMetricMinimizeOffsetY, &cTheme::MinimizeButtonOffset),
        X(kMetricMaximizeButtonX, &cTheme::MaximizeButtonSize),
        Y(kMetricMaximizeButtonY, &cTheme::MaximizeButtonSize),
        X(kMetricMaximizeOffsetX, &cTheme::MaximizeButtonOffset),
        Y(kMetricMaximizeOffsetY, &cTheme::MaximizeButtonOffset),
        X(kMetricCaptionTopLeftX, &cTheme::CaptionTopLeft),
        Y(kMetricCaptionTopLeftY, &cTheme::CaptionTopLeft),
        X(kMetricCaptionBottomRightX, &cTheme::CaptionBottomRight),
        Y(kMetricCaptionBottomRightY, &cTheme::CaptionBottomRight),
        X(kMetricClientTopLeftX, &cTheme::ClientTopLeft),
        Y(kMetricClientTopLeftY, &cTheme::ClientTopLeft),
        X(kMetricClientBottomRightX, &cTheme::ClientBottomRight),
        Y(kMetricClientBottomRightY, &cTheme::ClientBottomRight),
        X(kMetricSizeGripX, &cTheme::SizeGripSize),
        Y(kMetricSizeGripY, &cTheme::SizeGripSize),
        X(kMetricSizeGripOffsetX, &cTheme::SizeGripOffset),
        Y(kMetricSizeGripOffsetY, &cTheme::SizeGripOffset),
        F(kMetricPopupMargin, &cTheme::ToolBarMargin),
        F(kMetricPopupHeight, &cTheme::ToolBarHeight),
        F(kMetricPanelHeaderHeight, &cTheme::PanelHeaderHeight),
        I(kMetricButtonFont, &cTheme::ButtonFont),
        F(kMetricButtonPadding, &cTheme::ButtonPadding),
        F(kMetricButtonMinTextWidth, &cTheme::ButtonMinTextWidth),
        F(kMetricButtonHeight, &cTheme::ButtonHeight),
        X(kMetricIconButtonX, &cTheme::IconButtonSize),
        Y(kMetricIconButtonY, &cTheme::IconButtonSize),
        X(kMetricToolButtonX, &cTheme::ToolButtonSize),
        Y(kMetricToolButtonY, &cTheme::ToolButtonSize),
        I(kMetricBindButtonFont, &cTheme::BindButtonFont),
        F(kMetricBindButtonPadding, &cTheme::BindButtonPadding),
        F(kMetricBindButtonMinCaptionWidth, &cTheme::BindButtonMinCaptionWidth),
        F(kMetricBindButtonMinKeyWidth, &cTheme::BindButtonMinKeyWidth),
        F(kMetricBindButtonHeight, &cTheme::BindButtonHeight),
        B(kMetricBindButtonSideCaption, &cTheme::BindButtonSideCaption),
        I(kMetricSliderFont, &cTheme::SliderFont),
        F(kMetricSliderMinValueWidth, &cTheme::SliderMinValueWidth),
        F(kMetricSliderMaxValueWidth, &cTheme::SliderMaxValueWidth),
        F(kMetricSliderWidth, &cTheme::SliderWidth),
        F(kMetricSliderHeight, &cTheme::SliderHeight),
        F(kMetricSliderValuePadding, &cTheme::SliderValuePadding),
        I(kMetricSliderDecimals, &cTheme::SliderDecimals),
        I(kMetricSliderLeftFit, &cTheme::SliderLeftFit),
        I(kMetricSliderTrackFit, &cTheme::SliderTrackFit),
        I(kMetricSliderRightFit, &cTheme::SliderRightFit),
        B(kMetricSliderSideCaption, &cTheme::SliderSideCaption),
        F(kMetricSliderFloatSteps, &cTheme::SliderFloatSteps),
        I(kMetricSliderIntSteps, &cTheme::SliderIntSteps),
        I(kMetricCheckBoxFont, &cTheme::CheckBoxFont),
        F(kMetricCheckBoxPadding, &cTheme::CheckBoxPadding),
        F(kMetricCheckBoxMinTextWidth, &cTheme::CheckBoxMinTextWidth),
        F(kMetricCheckBoxBoxSize, &cTheme::CheckBoxBoxSize),
        F(kMetricEditPadding, &cTheme::EditPadding),
        F(kMetricEditNarrowWidth, &cTheme::EditNarrowWidth),
        I(kMetricLabelFont, &cTheme::LabelFont),
        F(kMetricLabelPadding, &cTheme::LabelPadding),
        F(kMetricLabelHeight, &cTheme::LabelHeight),
        F(kMetricLabelWidth, &cTheme::LabelWidth),
        F(kMetricSeparatorThickness, &cTheme::SeparatorThickness),
        F(kMetricToolBarSeparatorWidth, &cTheme::ToolBarSeparatorWidth),
        F(kMetricToolBarHeight, &cTheme::ToolBarHeight),
        F(kMetricRowSpacing, &cTheme::RowSpacing),
        F(kMetricContentPadding, &cTheme::ContentPadding),
        F(kMetricFileButtonGap, &cTheme::FileButtonGap),
        I(kMetricEditFont, &cTheme::EditFont),
        F(kMetricEditHeight, &cTheme::EditHeight),
        F(kMetricEditWidth, &cTheme::EditWidth),
        F(kMetricCaretWidth, &cTheme::CaretWidth),
        B(kMetricCaptionsLeftOfFields, &cTheme::CaptionsLeftOfFields),
        I(kMetricComboBoxFont, &cTheme::ComboBoxFont),
        F(kMetricComboBoxTextIndent, &cTheme::ComboBoxTextIndent),
        F(kMetricComboBoxArrowWidth, &cTheme::ComboBoxArrowWidth),
        F(kMetricComboBoxMinTextWidth, &cTheme::ComboBoxMinTextWidth),
        F(kMetricComboBoxHeight, &cTheme::ComboBoxHeight),
        B(kMetricComboBoxHoldsPress, &cTheme::ComboBoxHoldsPress),
        F(kMetricComboListBorder, &cTheme::ComboListBorder),
        F(kMetricComboListRowHeight, &cTheme::ComboListRowHeight),
        B(kMetricComboListKeepsHover, &cTheme::ComboListKeepsHover),
        I(kMetricComboListMaxRows, &cTheme::ComboListMaxRows),
        I(kMetricComboListMinRows, &cTheme::ComboListMinRows),
        I(kMetricPanelFont, &cTheme::PanelFont),
        F(kMetricPanelMarginLeft, &cTheme::PanelMarginLeft),
        F(kMetricPanelMarginRight, &cTheme::PanelMarginRight),
        F(kMetricPanelTopAdjust, &cTheme::PanelTopAdjust),
        F(kMetricPanelMarginBottom, &cTheme::PanelMarginBottom),
        F(kMetricPanelCaptionColumnWidth, &cTheme::PanelCaptionColumnWidth),
        F(kMetricPanelFieldColumnWidth, &cTheme::PanelFieldColumnWidth),
        B(kMetricPanelHeaderToggles, &cTheme::PanelHeaderToggles),
        F(kMetricPanelHotGrow, &cTheme::PanelHotGrow),
        F(kMetricPanelGrowSpeed, &cTheme::PanelGrowSpeed),
        X(kMetricPanelToggleOffsetX, &cTheme::PanelToggleOffset),
        Y(kMetricPanelToggleOffsetY, &cTheme::PanelToggleOffset),
        B(kMetricPanelHeadersFocusable, &cTheme::PanelHeadersFocusable),
        B(kMetricPanelToggleBoxSized, &cTheme::PanelToggleBoxSized),
        X(kMetricPanelToggleOffset2X, &cTheme::PanelToggleOffset2),
        Y(kMetricPanelToggleOffset2Y, &cTheme::PanelToggleOffset2),
        X(kMetricPanelHeaderInsetX, &cTheme::PanelHeaderInset),
        Y(kMetricPanelHeaderInsetY, &cTheme::PanelHeaderInset),
        B(kMetricPanelRowsCentred, &cTheme::PanelRowsCentred),
        F(kMetricTextGrow, &cTheme::TextGrow),
        I(kMetricImageSwatchFont, &cTheme::ImageSwatchFont),
        X(kMetricImageSwatchX, &cTheme::ImageSwatchSize),
        Y(kMetricImageSwatchY, &cTheme::ImageSwatchSize),
        X(kMetricImageSwatchRgbaX, &cTheme::ImageSwatchSizeRGBA),
        Y(kMetricImageSwatchRgbaY, &cTheme::ImageSwatchSizeRGBA),
        I(kMetricColorSwatchFont, &cTheme::ColorSwatchFont),
        X(kMetricColorSwatchX, &cTheme::ColorSwatchSize),
        Y(kMetricColorSwatchY, &cTheme::ColorSwatchSize),
    };
    return rows;
}

// The metrics that are not a field of their own.
const int kDerived[] = {kMetricSliderValueSeparatorWidth, kMetricToolBarOffsetLeft, kMetricToolBarOffsetRight,
                        kMetricToolBarOffsetTop};

struct Probe final : cTheme {
    void DrawElement(const ThemeDrawRequest&) override {}
};

float MeasureSixPerChar(int font, const char* text) { return font == 3 ? 6.0f * float(std::strlen(text)) : 0.0f; }

// The fonts both themes look up, the theme hooks and a text measure of six
// pixels a character in "Tahoma 8"; everything is reset afterwards.
struct ThemeMetrics : ::testing::Test {
    ScopedPainter scoped;
    void SetUp() override {
        scoped.painter.fontHandles = {{"Calibri 11", 0}, {"Calibri 16", 1}, {"Calibri B24", 2},
                                      {"Tahoma 8", 3}, {"Tahoma B8", 4}};
        scoped.painter.fontHeights = {{0, 14}, {1, 20}, {2, 30}, {3, 13}, {4, 13}};
        InstallThemeHooks();
        widget_hooks::Get().measureText = MeasureSixPerChar;
    }
    void TearDown() override { widget_hooks::Get() = widget_hooks::Table(); }
};

TEST_F(ThemeMetrics, EveryControlMetricAnswersItsField) {
    cTheme_WindowsStandard standard;
    cTheme_Fragile fragile;
    for (cTheme* t : {static_cast<cTheme*>(&standard), static_cast<cTheme*>(&fragile)})
        for (const Row& r : FieldRows())
            EXPECT_EQ(widget_hooks::GetThemeMetric(t, r.metric), r.Read(*t)) << "metric " << r.metric;
    // A few that the standard look must give as such.
    EXPECT_EQ(widget_hooks::GetThemeMetric(&standard, kMetricButtonHeight), 23);
    EXPECT_EQ(widget_hooks::GetThemeMetric(&standard, kMetricButtonFont), 3);
    EXPECT_EQ(widget_hooks::GetThemeMetric(&standard, kMetricFocusWraps), 1);
    EXPECT_EQ(widget_hooks::GetThemeMetric(&standard, kMetricPopupHeight), 30);
    EXPECT_EQ(widget_hooks::GetThemeMetric(&fragile, kMetricFocusFollowsPointer), 1);
    EXPECT_EQ(widget_hooks::GetThemeMetric(&fragile, kMetricLabelFont), -1);
}

TEST_F(ThemeMetrics, EachMetricReadsItsOwnField) {
    // With every numeric field distinct, a metric reading a neighbour's field
    // shows. (The pop-up height is the tool bar's height by design.)
    Probe p;
    const std::vector<Row>& rows = FieldRows();
    for (size_t k = 0; k < rows.size(); ++k) rows[k].WriteDistinct(p, int(k));
    for (const Row& r : rows) {
        if (r.b) continue;
        EXPECT_EQ(widget_hooks::GetThemeMetric(&p, r.metric), r.Read(p)) << "metric " << r.metric;
        EXPECT_GE(r.Read(p), 1000);
    }
    // Flags: turning one on turns on its metric alone.
    for (const Row& on : rows) {
        if (!on.b) continue;
        Probe q;
        for (const Row& r : rows) {
            if (r.b) q.*r.b = false;
        }
        q.*on.b = true;
        for (const Row& r : rows) {
            if (!r.b) continue;
            EXPECT_EQ(widget_hooks::GetThemeMetric(&q, r.metric), r.metric == on.metric ? 1 : 0);
        }
    }
    // The table and the derived metrics cover the whole control block once.
    std::vector<int> seen(kMetricCount, 0);
    for (const Row& r : rows) ++seen[r.metric];
    for (int m : kDerived) ++seen[m];
    for (int m = kMetricFocusFollowsPointer; m < kMetricCount; ++m) EXPECT_EQ(seen[m], 1) << "metric " << m;
}

TEST_F(ThemeMetrics, DerivedMetrics) {
    cTheme_WindowsStandard standard;
    cTheme_Fragile fragile;
    using widget_hooks::GetThemeMetric;
    // The separator measured in the slider font: empty in the standard look,
    // one space in the Fragile look (font 1, which this measure gives 0).
    EXPECT_EQ(GetThemeMetric(&standard, kMetricSliderValueSeparatorWidth), 0);
    Probe p;
    p.SliderFont = 3;
    p.SliderValueSeparator = cStr(" / ");
    EXPECT_EQ(GetThemeMetric(&p, kMetricSliderValueSeparatorWidth), 18);
    p.SliderFont = -1;
    EXPECT_EQ(GetThemeMetric(&p, kMetricSliderValueSeparatorWidth), 0);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricSliderValueSeparatorWidth), 0);
    // The standard tool bar spans the client width and sits one margin below
    // the client top: 6, -6 and -25 - 2.
    EXPECT_EQ(GetThemeMetric(&standard, kMetricToolBarOffsetLeft), 6);
    EXPECT_EQ(GetThemeMetric(&standard, kMetricToolBarOffsetRight), -6);
    EXPECT_EQ(GetThemeMetric(&standard, kMetricToolBarOffsetTop), -27);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricToolBarOffsetTop), fragile.ClientTopLeft.y);
    // A metric beyond the theme's knowledge takes the library's own value.
    EXPECT_EQ(GetThemeMetric(&standard, kMetricCount + 5), widget_hooks::DefaultThemeMetric(kMetricCount + 5));
}

TEST_F(ThemeMetrics, ControlsLaidOutUnderTheStandardThemeTakeItsSizes) {
    cTheme_WindowsStandard standard;
    ClearWidgets();
    auto* form = new cForm(nullptr, "Form", {100, 100, 500, 500}, &standard);
    AddWidget(form, 3);
    auto* button = new cButton(form, "OK", 0, 0, 0, true, true);
    form->AddChild(button);
    float value = 0.5f, lo = 0, hi = 1;
    auto* slider = new cSlider(form, &value, &lo, &hi, "Amount", 0, -40, 0, true, true);
    form->AddChild(slider);
    cStr text("name");
    auto* edit = new cEdit(form, &text, "", 0, -80, 0, true, true);
    form->AddChild(edit);
    int choice = 0;
    cList<cStr> items;
    items.Add(cStr("one"));
    auto* combo = new cComboBox(form, &choice, "", items, 0, -120, 0, true, true);
    form->AddChild(combo);
    form->UpdateLayout();
    for (cWnd* w : {static_cast<cWnd*>(button), static_cast<cWnd*>(slider), static_cast<cWnd*>(edit),
                    static_cast<cWnd*>(combo)})
        w->UpdateLayout();

    // The client area loses the standard frame: 25 at the top, 26 at the bottom.
    EXPECT_EQ(form->innerRect.y1, 500 - 25);
    EXPECT_EQ(form->innerRect.y0, 100 + 26);
    EXPECT_EQ(form->innerRect.x0, 106);
    const cBounds2 b = button->windowRect;
    EXPECT_EQ(b.y1 - b.y0, standard.ButtonHeight);
    EXPECT_EQ(b.x1 - b.x0, 2 * standard.ButtonPadding + standard.ButtonMinTextWidth);
    const cBounds2 s = slider->GetControlRect();
    EXPECT_GT(s.x1 - s.x0, standard.SliderWidth);  // the side caption adds its own width
    EXPECT_EQ(s.y1 - s.y0, standard.SliderHeight);
    EXPECT_GT(slider->windowRect.x1 - slider->windowRect.x0, 0);
    EXPECT_EQ(slider->windowRect.y1 - slider->windowRect.y0, standard.SliderHeight);
    EXPECT_EQ(edit->windowRect.y1 - edit->windowRect.y0, standard.EditHeight);
    EXPECT_EQ(edit->windowRect.x1 - edit->windowRect.x0, 2 * standard.EditPadding + standard.EditWidth);
    EXPECT_EQ(combo->windowRect.y1 - combo->windowRect.y0, standard.ComboBoxHeight);
    EXPECT_GT(combo->windowRect.x1 - combo->windowRect.x0, standard.ComboBoxArrowWidth);
    ClearWidgets();
}

void ExpectRect(const cBounds2& got, const cBounds2& want) {
    EXPECT_FLOAT_EQ(got.x0, want.x0);
    EXPECT_FLOAT_EQ(got.y0, want.y0);
    EXPECT_FLOAT_EQ(got.x1, want.x1);
    EXPECT_FLOAT_EQ(got.y1, want.y1);
}

// A panel's header and rows under a theme that sets the header's own options:
// a toggle box of its own size, strip insets, centred rows and text growth.
TEST_F(ThemeMetrics, PanelsFollowTheThemesHeaderOptions) {
    cTheme_WindowsStandard standard;
    ClearWidgets();
    auto* form = new cForm(nullptr, "Form", {100, 100, 500, 500}, &standard);
    AddWidget(form, 3);
    auto* outer = new cPanel(form, "Outer", true, true);
    form->AddChild(outer);
    auto* inner = new cPanel(outer, "Inner", true, true);
    outer->AddChild(inner);
    inner->expanded = true;
    cStr text("name");
    auto* edit = new cEdit(inner, &text, "", 0, 0, 0, true, true);
    inner->AddChild(edit);
    auto layout = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            form->UpdateLayout();
            for (cWnd* w : {static_cast<cWnd*>(outer), static_cast<cWnd*>(inner), static_cast<cWnd*>(edit)})
                w->UpdateLayout();
        }
    };
    layout();
    ASSERT_FALSE(inner->headerless);
    const float W = inner->panelRect.Width();
    ASSERT_GT(W, 100);
    const float top = inner->panelRect.y1, H = standard.PanelHeaderHeight;
    // The standard look: the full-width box inset by (2, -2), the strip the
    // whole header row, the rows in the caption column.
    ExpectRect(inner->headerBox, {2, top - H + 2, W - 2, top - 2});
    ExpectRect(inner->headerStrip, {0, top - H, W, top});
    EXPECT_EQ(edit->anchorCode, 0);
    ExpectRect(inner->textRect, inner->headerBoxScreen);

    standard.PanelToggleBoxSized = true;
    standard.PanelToggleOffset = {10, -8};
    standard.PanelToggleOffset2 = {26, -22};
    standard.PanelHeaderInset = {3, 1};
    standard.PanelRowsCentred = true;
    standard.TextGrow = 5;
    layout();
    ExpectRect(inner->headerBox, {10, top - 22, 26, top - 8});
    ExpectRect(inner->headerStrip, {3, top - H - 1, W - 3, top + 1});
    // The box is 16 x 14: grown about its centre by (2 x 5 + 16) / 16 (still
    // inside the clip).
    const cBounds2 box = inner->headerBoxScreen;
    EXPECT_EQ(box.Width(), 16);
    EXPECT_FLOAT_EQ(inner->textRect.Width(), 26);
    EXPECT_FLOAT_EQ(inner->textRect.Height(), 14 * 26.0f / 16);
    EXPECT_FLOAT_EQ(inner->textRect.x0 + inner->textRect.x1, box.x0 + box.x1);
    // The edit's centre on the middle of the panel's child area.
    EXPECT_EQ(edit->anchorCode, 1);
    const cBounds2 area = inner->clientRect, e = edit->windowRect;
    ASSERT_FALSE(area.IsEmpty());
    EXPECT_NEAR((e.x0 + e.x1) / 2, (area.x0 + area.x1) / 2, 0.5f);
    EXPECT_LT(e.x0 - area.x0, 185);  // not in the caption column any more
    ClearWidgets();
}

}  // namespace
}  // namespace comms
