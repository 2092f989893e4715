#include <gtest/gtest.h>

#include "comms/render/renderer_cached.h"
#include "comms/theme/theme.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/theme/recording_painter.h"

namespace comms {
namespace {
using testing::ScopedPainter;

struct Fonts : ScopedPainter {
    Fonts() {
        painter.fontHandles = {{"Calibri 11", 0}, {"Calibri 16", 1}, {"Calibri B24", 2},
                               {"Tahoma 8", 3}, {"Tahoma B8", 4}};
        painter.fontHeights = {{0, 14}, {1, 20}, {2, 30}, {3, 13}, {4, 13}};
        painter.textures = {{"Textures/WindowsStandard/ToolBar.bmp", 7}};
    }
};

TEST(ThemeModel, FragileMetricsFromTheFontHeights) {
    Fonts f;
    cTheme_Fragile t;
    EXPECT_NEAR(t.Scale, 20.0f / 14.0f, 1e-6);
    EXPECT_EQ(t.ButtonHeight, 49);
    EXPECT_EQ(t.RowSpacing, 14);
    EXPECT_EQ(t.ContentPadding, 7);
    EXPECT_EQ(t.HotGrow, 11);
    EXPECT_EQ(t.PressedGrow, -9);
    EXPECT_EQ(t.GrowSpeed, 286);
    EXPECT_EQ(t.SeparatorThickness, 6);
    EXPECT_EQ(t.FocusScrollMargin, 77);
    EXPECT_EQ(t.PanelHeaderHeight, 61);
    EXPECT_NEAR(t.PanelMarginLeft, 30.2857f, 1e-4);
    EXPECT_EQ(t.PanelHotGrow, 6);  // h
    EXPECT_EQ(t.MinimizeButtonOffset.x, -80);
    EXPECT_EQ(t.SliderMinValueWidth, t.SliderHeight);
    EXPECT_EQ(t.ButtonFont, 1);
    EXPECT_EQ(t.PanelFont, 2);
    EXPECT_EQ(t.LabelFont, -1);
    EXPECT_EQ(t.ToolBarTexture, -1);
    EXPECT_STREQ(t.SliderValueSeparator.c_str(), " ");
    EXPECT_FALSE(t.FocusWraps);
    EXPECT_EQ(t.CaretBlinkPeriod, 0.5f);
}

TEST(ThemeModel, FragileWithAMissingFontKeepsTheBaseAndScaleOne) {
    for (const char* missing : {"Calibri 11", "Calibri 16"}) {
        Fonts f;
        f.painter.fontHandles.erase(missing);
        cTheme_Fragile t;
        EXPECT_EQ(t.Scale, 1.0f) << missing;
        EXPECT_EQ(t.ButtonHeight, 0);
        EXPECT_EQ(t.ButtonFont, -1);
        EXPECT_EQ(t.HoverRate, 0);
        EXPECT_TRUE(t.FocusWraps);
        EXPECT_FALSE(t.FocusFollowsPointer);
        EXPECT_EQ(t.FocusScrollMargin, 10);
        EXPECT_EQ(t.SliderIntSteps, 20);
        EXPECT_EQ(t.SliderFloatSteps, 20);
    }
}

TEST(ThemeModel, StandardFixedValuesFontsAndToolBar) {
    Fonts f;
    cTheme_WindowsStandard t;
    EXPECT_EQ(t.EditNarrowWidth, 65);
    EXPECT_EQ(t.EditWidth, 240);
    EXPECT_EQ(t.LabelWidth, 240);
    EXPECT_EQ(t.PanelFieldColumnWidth, 306);
    EXPECT_EQ(t.FieldGap, 5);
    EXPECT_EQ(t.ContentPadding, 10);
    EXPECT_EQ(t.SliderValuePadding, 13);
    EXPECT_EQ(t.ButtonFont, 3);
    EXPECT_EQ(t.PanelFont, 4);
    EXPECT_EQ(t.ToolBarTexture, 7);
    EXPECT_EQ(t.HoverRate, 1e30f);
    EXPECT_TRUE(t.SliderValueSeparator.IsEmpty());
    // A form of height 180 keeps a client area 129 high.
    EXPECT_EQ(180 + t.ClientTopLeft.y - t.ClientBottomRight.y, 129);
}

TEST(ThemeModel, ToolBarSheetIsLoadedAgainForANewRenderer) {
    Fonts f;
    cTheme_WindowsStandard t;
    f.painter.textures["Textures/WindowsStandard/ToolBar.bmp"] = 9;
    EXPECT_EQ(t.CurrentToolBarTexture(), 7);  // same renderer: kept
    cRender::NewRendererGeneration();
    EXPECT_EQ(t.CurrentToolBarTexture(), 9);
    EXPECT_EQ(t.ToolBarTexture, 9);
    // A sheet set by hand is kept across renderers.
    cTheme_WindowsStandard own;
    own.ToolBarTextureFile = cStr();
    own.ToolBarTexture = 3;
    cRender::NewRendererGeneration();
    EXPECT_EQ(own.CurrentToolBarTexture(), 3);
}

TEST(ThemeModel, StandardWithoutFontsOrToolBar) {
    Fonts f;
    f.painter.fontHandles.clear();
    f.painter.textures.clear();
    cTheme_WindowsStandard t;
    EXPECT_EQ(t.SliderValuePadding, 0);
    EXPECT_EQ(t.ButtonFont, -1);
    EXPECT_EQ(t.ColorSwatchFont, -1);
    EXPECT_EQ(t.ToolBarTexture, -1);
    EXPECT_EQ(t.ButtonHeight, 23);
}

TEST(ThemeModel, CreateThemesMakesEachOnce) {
    Fonts f;
    ASSERT_EQ(StandardTheme, nullptr);
    CreateThemes();
    cTheme_WindowsStandard* s = StandardTheme;
    cTheme_Fragile* g = FragileTheme;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(g, nullptr);
    const size_t requests = f.painter.fontRequests.size();
    CreateThemes();
    EXPECT_EQ(StandardTheme, s);
    EXPECT_EQ(FragileTheme, g);
    EXPECT_EQ(f.painter.fontRequests.size(), requests);
    delete StandardTheme;
    delete FragileTheme;
    StandardTheme = nullptr;
    FragileTheme = nullptr;
}

TEST(ThemeHooks, WindowsReadTheirThemesMetrics) {
    Fonts f;
    cTheme_Fragile fragile;
    cTheme_WindowsStandard standard;
    InstallThemeHooks();
    using widget_hooks::GetThemeMetric;
    EXPECT_EQ(GetThemeMetric(&standard, kMetricBarWidth), 16);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricBarWidth), 29);
    EXPECT_EQ(GetThemeMetric(&standard, kMetricGripSize), 22);
    EXPECT_EQ(GetThemeMetric(&standard, kMetricBorderWidth), 4);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricBarsInside), 0);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricVBarOffsetX), 29);
    EXPECT_EQ(GetThemeMetric(&fragile, kMetricHighlightRate), 5);
    EXPECT_EQ(GetThemeMetric(nullptr, kMetricWheelStep), 40);  // no theme: the library's own answer
    widget_hooks::Get() = widget_hooks::Table();
}

}  // namespace
}  // namespace comms
