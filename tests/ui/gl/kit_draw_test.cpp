// Widgets of the viewport kit drawn into a render target with the shipped
// interface font and skins: the pixels of a label's text and of a button's
// frame lie inside the widget's rectangle.
#include <gtest/gtest.h>

#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "tests/ui/gl/ui_target_fixture.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"

namespace {

using gl_testing::LogText;

class KitDraw : public ui_gl_testing::UiTarget {
protected:
    void SetUp() override {
        UiTarget::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app::UnloadUnicodeFontPages();
    }
    void TearDown() override {
        if (started) app::UnloadUnicodeFontPages();
        UiTarget::TearDown();
    }
    // Pixels lit above `level` (in red, green and blue together) inside the
    // rectangle (x, y, width, height; y down) grown by `slack`, and outside
    // it.
    void Count(const float r[4], int slack, int* inside, int* outside, int level = 3 * 30) {
        *inside = *outside = 0;
        for (const auto& [x, y] : Lit(level - 1)) {
            const bool in =
                x >= r[0] - slack && x < r[0] + r[2] + slack && y >= r[1] - slack && y < r[1] + r[3] + slack;
            (in ? *inside : *outside) += 1;
        }
    }
};

TEST_F(KitDraw, ALabelDrawsItsTextInsideItsRectangle) {
    ASSERT_NE(comms::cIO::GetProgramFolder().text, nullptr);
    ui::TextWidget label;
    label.Text = "Quillom 4";
    label.Align = 0;
    label.ScreenX = 40, label.ScreenY = 30, label.Width = 200, label.Height = 24;
    label.SendEvent(ui::kEventPaint);
    ASSERT_TRUE(app::GlyphTableLoaded()) << "no interface font pages\n" << LogText();
    const float rect[4] = {label.ScreenX, label.ScreenY, label.Width, label.Height};
    int inside = 0, outside = 0;
    Count(rect, 0, &inside, &outside);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // The glyphs lie where the text measures: the left 4-pixel gap, then
    // about the text's width.
    const float textOnly[4] = {label.ScreenX + 4, label.ScreenY, float(app::MeasureTextWidth("Quillom 4")) + 1,
                               label.Height};
    Count(textOnly, 0, &inside, &outside);
    EXPECT_EQ(outside, 0);
}

TEST_F(KitDraw, ACentredLabelWithALineWidthIsCentredOnce) {
    // A wrap width that the text drawer centres the lines in (the start
    // menu's captions, the dialogs' messages): the text stands in the middle.
    ui::TextWidget label;
    label.Text = "Voxel sculpting";
    label.Align = 1;
    label.ScreenX = 20, label.ScreenY = 30, label.Width = 280, label.Height = 24;
    label.WrapWidth = int(label.Width) - 6;
    label.TextInset = 3;
    label.SendEvent(ui::kEventPaint);
    float left = 1e9f, right = -1e9f;
    for (const auto& [x, y] : Lit(3 * 30 - 1)) left = std::min(left, float(x)), right = std::max(right, float(x));
    ASSERT_LT(left, right) << LogText();
    const float before = left - label.ScreenX, after = label.ScreenX + label.Width - right;
    EXPECT_NEAR(before, after, 6) << "left gap " << before << ", right gap " << after;
}

TEST_F(KitDraw, AButtonDrawsItsSkinnedFrameAndText) {
    ui::FrameWidget button;
    button.Text = "OK";
    button.Colour = 0xFF6080A0u;
    button.ScreenX = 60, button.ScreenY = 50, button.Width = 120, button.Height = 40;
    button.SendEvent(ui::kEventPaint);
    const float rect[4] = {button.ScreenX, button.ScreenY, button.Width, button.Height};
    int inside = 0, outside = 0;
    // The skin's outer eighth lies outside the element (its shadow margin).
    Count(rect, 8, &inside, &outside);
    EXPECT_GT(inside, int(0.8f * rect[2] * rect[3])) << LogText();
    EXPECT_EQ(outside, 0);
    // The text, lighter than the tinted frame, sits in its middle.
    const float middle[4] = {button.ScreenX + 40, button.ScreenY + 8, 40, 24};
    Count(middle, 0, &inside, &outside, 3 * 150);
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace
