#include "app/input/input_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/input/key_table.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "tests/comms/core/window_fixture.h"

namespace {

class InputQuery : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
    }
    void TearDown() override {
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // Sets the keys and takes the frame's snapshot.
    void Keys(bool shift, bool left) {
        devices.Press(16, shift);
        devices.Press(1, left);
        Frame(0.01);
    }
};

TEST_F(InputQuery, KeysComeFromTheFrameSnapshot) {
    devices.Press('S', true);
    EXPECT_FALSE(app::IsKeyPressed('S'));  // not before the next frame
    Frame(0.01);
    EXPECT_TRUE(app::IsKeyPressed('S'));
    devices.Press(17, true);
    devices.Press(18, true);
    Frame(0.01);
    EXPECT_TRUE(app::IsCtrlPressed());
    EXPECT_TRUE(app::IsAltPressed());
    EXPECT_FALSE(app::IsKeyPressed(255));
    EXPECT_FALSE(app::IsKeyPressed(-1));
    EXPECT_FALSE(app::IsKeyPressed(1));
    app::SetHeldLeftButton(true);  // a stroke replay
    EXPECT_TRUE(app::IsKeyPressed(1));
    EXPECT_FALSE(app::IsKeyPressed(2));
    app::SetHeldRightButton(true);
    EXPECT_TRUE(app::IsKeyPressed(2));
}

TEST_F(InputQuery, ShiftLatchHoldsForTheWholeDrag) {
    struct Step {
        bool shift, left, expected;
    };
    const std::vector<std::vector<Step>> sequences = {
        // Shift first, then the button, then Shift released during the drag.
        {{true, false, true}, {true, true, true}, {false, true, true}, {false, false, false}},
        // Button first, Shift later, Shift released while the button is down;
        // then a new drag without Shift.
        {{false, true, false}, {true, true, true}, {false, true, true}, {false, false, false}, {false, true, false}},
    };
    for (size_t q = 0; q < sequences.size(); ++q)
        for (size_t i = 0; i < sequences[q].size(); ++i) {
            const Step& step = sequences[q][i];
            Keys(step.shift, step.left);
            EXPECT_EQ(app::IsShiftPressed(), step.expected) << "sequence " << q << " step " << i;
        }
}

TEST(NavigationKinds, TheTweakKindsOfTheActionInProgress) {
    const int count = 30;
    const struct {
        int kind;
        bool params, rotation;
    } kinds[] = {{15, false, false}, {16, true, false}, {19, true, true}, {22, true, false}, {23, false, false}};
    for (const auto& k : kinds) {
        EXPECT_EQ(app::NavActionKindIn(3, count, k.kind, app::kNaviStartTweakPenParams, app::kNaviStartTweakSpecular),
                  k.params)
            << k.kind;
        EXPECT_EQ(app::NavActionKindIn(3, count, k.kind, app::kNaviStartTweakRotation, app::kNaviStartTweakRotation),
                  k.rotation)
            << k.kind;
        // At the count or below 0: no action in progress.
        EXPECT_FALSE(app::NavActionKindIn(count, count, k.kind, 0, 99));
        EXPECT_FALSE(app::NavActionKindIn(-1, count, k.kind, 0, 99));
    }
}

// No navigation action was started, so none is in progress; a drag of the
// current camera and Alt count as navigating.
TEST_F(InputQuery, CameraDragsAndAltNavigate) {
    EXPECT_FALSE(app::IsTweakingPenParams());
    EXPECT_FALSE(app::IsNavigatingView());
    comms::cFreeViewer viewer;
    comms::cRender::SetCurrentCamera(&viewer);
    for (int mode : {comms::cFreeViewer::kPan, comms::cFreeViewer::kOrbit, comms::cFreeViewer::kDolly}) {
        viewer.dragMode = mode;
        EXPECT_TRUE(app::IsNavigatingView()) << mode;
        EXPECT_TRUE(app::IsUiCapturingInput()) << mode;
    }
    viewer.dragMode = comms::cFreeViewer::kWaitAlt;  // waiting, no drag yet
    EXPECT_FALSE(app::IsNavigatingView());
    viewer.dragMode = comms::cFreeViewer::kIdle;
    EXPECT_FALSE(app::IsNavigatingView());
    comms::cRender::SetCurrentCamera(nullptr);
    devices.Press(18, true);
    Frame(0.01);
    EXPECT_TRUE(app::IsNavigatingView());
    EXPECT_TRUE(app::IsUiCapturingInput());
    devices.Press(18, false);
    Frame(0.01);
    EXPECT_FALSE(app::IsUiCapturingInput());
    // No material or mask is current and the button is up: no adjustment.
    EXPECT_FALSE(app::IsAdjustingMaterialOrMask());
}

TEST_F(InputQuery, CursorOverrideAndRawPosition) {
    // The pointer at client (100, 150) from the top of an 800 x 600 client.
    Send(win32::WM_MOUSEMOVE, 0, win32::LPARAM(100 | (150 << 16)));
    TakeEvents();
    static int viewport[4] = {0, 0, 800, 600};
    hooks::Get().currentViewport = [](int out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = viewport[i];
        return true;
    };
    float p[2];
    ASSERT_TRUE(app::GetRawCursorPos2D(p));
    EXPECT_FLOAT_EQ(p[0], 100);
    EXPECT_FLOAT_EQ(p[1], 450);  // from the bottom
    float back[2];
    app::CursorPos2DToClient(p, back);  // where text drawn at the pointer goes
    EXPECT_FLOAT_EQ(back[0], 100);
    EXPECT_FLOAT_EQ(back[1], 150);
    viewport[1] = 100;           // a viewport 500 high below a 100-pixel bar
    app::GetRawCursorPos2D(p);
    EXPECT_FLOAT_EQ(p[1], 350);
    app::ClientToCursorPos2D(30, 40, p);
    app::CursorPos2DToClient(p, back);
    EXPECT_FLOAT_EQ(back[1], 40);
    app::GetRawCursorPos2D(p);
    app::SetCursorOverride(true, 7, 9);
    app::GetCursorPos2D(p);
    EXPECT_FLOAT_EQ(p[0], 7);
    EXPECT_FLOAT_EQ(p[1], 9);
    app::GetRawCursorPos2D(p);
    EXPECT_FLOAT_EQ(p[0], 100);
    app::SetCursorOverride(false, 0, 0);
    app::GetCursorPos2D(p);
    EXPECT_FLOAT_EQ(p[0], 100);
}

}  // namespace
