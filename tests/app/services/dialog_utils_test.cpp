#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClassEngine/members.h"
#include "app/services/dialog_utils.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

TEST(AskYesNo, YesOnlyForTheFirstButton) {
    testing_support::ModalAnswers answers({1, 2});
    EXPECT_TRUE(app::AskYesNo("TEXT", "CAP"));
    EXPECT_FALSE(app::AskYesNo("TEXT", "CAP"));
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[0], "TEXT|CAP");  // the first key is the body, the second the caption
    EXPECT_EQ(answers.buttons[0],
              (std::vector<std::string>{ui::GetLocalizedText("Yes"), ui::GetLocalizedText("No")}));
    EXPECT_GE(answers.widths[0], 525.0f);
    EXPECT_EQ(app::GetLastButtonIndex(), 2);  // the button that closed the last one
}

TEST(PromptText, OkCopiesCancelKeeps) {
    testing_support::ScriptedDialogs boxes;
    bool ok = true;
    std::string entered;
    boxes.input = [&](const win32::InputBoxRequest&, std::string* out) {
        if (ok) *out = entered;
        return ok;
    };
    testing_support::ModalAnswers frames({});  // the new frame after the box
    char buf[8] = "old";
    entered = "a long entered text";
    EXPECT_TRUE(app::PromptText("L", "C", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "a long ");  // cut to the buffer
    entered = "";
    EXPECT_TRUE(app::PromptText("L", "C", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "keep");
    ok = false;
    EXPECT_FALSE(app::PromptText("L", "C", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "keep");
}

// The dialog loop's turns, and the frames the renderer ends and begins, counted
// (a frame is in progress at the start).
struct CountingFrames : render_testing::RecordingRenderer {
    static inline int turns = 0, ends = 0, begins = 0;
    ui::DialogPlatform saved = ui::GetDialogPlatform();
    CountingFrames() {
        turns = ends = begins = 0;
        ui::DialogPlatform& p = ui::GetDialogPlatform();
        p.runModalLoop = [](bool (*check)()) {
            while (!check()) ++turns;
        };
        comms::cRender::SetInFrame(true);
    }
    ~CountingFrames() override {
        ui::GetDialogPlatform() = saved;
        comms::cRender::SetInFrame(false);
    }
    void EndFrame() override { ++ends; }
    void BeginFrame() override { ++begins; }
};

// The box says what to type: the label above the edit, the caption as its
// title ("#" keys are literal texts).
TEST(PromptText, ShowsLabelAndCaption) {
    testing_support::ScriptedDialogs boxes;
    std::string label = "unset", title = "unset", initial;
    boxes.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        label = r.label;
        title = r.title;
        initial = r.text;
        *out = "2.5";
        return true;
    };
    testing_support::ModalAnswers frames({});
    char buf[16] = "1.0";
    EXPECT_TRUE(app::PromptText("#Displacement factor", "#Loading the map", buf, sizeof(buf)));
    EXPECT_EQ(label, "Displacement factor");
    EXPECT_EQ(title, "Loading the map");
    EXPECT_EQ(initial, "1.0");
    EXPECT_STREQ(buf, "2.5");
}

TEST(RefreshScreen, ExactlyOneMoreFrame) {
    CountingFrames frames;
    app::RefreshScreen();
    EXPECT_EQ(CountingFrames::turns, 1);
    EXPECT_EQ(CountingFrames::ends, 1);
    EXPECT_EQ(CountingFrames::begins, 1);
    app::RunFramesOfCountdown(2);
    EXPECT_EQ(CountingFrames::turns, 3);
}

TEST(GreyLabel, UsesFontColour1WhenRowInactive) {
    ui::opt::FontColor1 = 0xFFADADADu;  // the theme's grey
    ui::BaseWidget row;
    ui::BaseWidget* cell = row.AddChild(new ui::BaseWidget);
    auto* label = static_cast<ui::TextWidget*>(cell->AddChild(new ui::TextWidget));
    label->TextColour = 7;
    ui::SetCurrentWidget(label);
    row.State &= uint8_t(~ui::kStateEnabled);
    app::GreyLabelIfInactive();
    EXPECT_EQ(label->TextColour, 0xFFADADADu);
    row.State |= ui::kStateEnabled;
    app::GreyLabelIfInactive();
    EXPECT_EQ(label->TextColour, 0u);
    ui::RestoreCurrentWidget();
}

TEST(BindingTarget, StringsAndContainersMustMatch) {
    _str s, other;
    _int i;
    EXPECT_TRUE(app::IsBindingTargetValid(&s, &other));
    EXPECT_FALSE(app::IsBindingTargetValid(&s, &i));
    EXPECT_TRUE(app::IsBindingTargetValid(&i, &s));  // plain values always
    EXPECT_FALSE(app::IsBindingTargetValid(&i, nullptr));
}

// Region editing on a widget at (10, 20) of 100 x 50 showing a 200 x 100 viewport.
struct RegionTest : ::testing::Test {
    render_testing::RecordingRenderer renderer;  // the outline and handles are drawn
    app::UploadRegionState s;
    void SetUp() override {
        s.vw = 200;
        s.vh = 100;
        s.x = 20;
        s.y = 20;
        s.w = 100;
        s.h = 40;
    }
    // Window position of a region point.
    float WX(float x) const { return 10 + x * 100 / 200; }
    float WY(float y) const { return 20 + y * 50 / 100; }
};

TEST_F(RegionTest, GrabAndDragBottomRight) {
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(121), WY(61), true);
    EXPECT_EQ(s.grabbed, 3);
    // One flush: the outline's four lines and the four handles.
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].vertexCount, 4 * 6);  // handles: two triangles each
    EXPECT_EQ(renderer.draws[1].vertexCount, 4 * 2);  // outline: four lines
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(150), WY(80), true);
    EXPECT_FLOAT_EQ(s.w, 130);
    EXPECT_FLOAT_EQ(s.h, 60);
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(150), WY(80), false);
    EXPECT_EQ(s.grabbed, -1);
}

TEST_F(RegionTest, PastTheOppositeCornerGivesOne) {
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(120), WY(60), true);
    ASSERT_EQ(s.grabbed, 3);
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(0), WY(0), true);
    EXPECT_FLOAT_EQ(s.w, 1);
    EXPECT_FLOAT_EQ(s.h, 1);
}

TEST_F(RegionTest, ClippedToTheViewport) {
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(20), WY(20), true);
    ASSERT_EQ(s.grabbed, 0);
    app::EditUploadRegionStep(s, 10, 20, 100, 50, WX(-40), WY(-30), true);
    EXPECT_FLOAT_EQ(s.x, 0);
    EXPECT_FLOAT_EQ(s.y, 0);
    EXPECT_FLOAT_EQ(s.w, 120);  // right edge kept at 120
    EXPECT_FLOAT_EQ(s.h, 60);
    // Far from every corner: nothing grabbed.
    app::UploadRegionState t = s;
    t.grabbed = -1;
    app::EditUploadRegionStep(t, 10, 20, 100, 50, WX(60), WY(30), true);
    EXPECT_EQ(t.grabbed, -1);
}

}  // namespace
