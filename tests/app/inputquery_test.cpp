/*
 * Checks the questions the program asks about its input: keys, the Shift latch, pen tweaks, view
 * navigation, capture by the user interface and the cursor position. The fixture presses keys on
 * fake devices and runs a frame, because the queries look at the snapshot taken there and not at
 * the devices. Navigation and dialog answers come from NavState through the input hook table.
 * Latch, held buttons and cursor override are process-wide, so the query state is reset before and
 * after each test.
 */
#include "app/inputquery.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/keytable.h"
#include "tests/app/input_hooks_scope.h"
#include "tests/comms/core/window_fixture.h"

namespace {

class InputQuery : public testing_support::WindowFixture {
protected:
    // The base fixture comes first, then the key table, then the reset. TearDown resets the query
    // state before the base takes its part down.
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
        // 16 and 1 are the Windows virtual key codes for Shift and the left button; 17 and 18
        // further down are Ctrl and Alt.
        devices.Press(16, shift);
        devices.Press(1, left);
        Frame(0.01);
    }
    // Empties the hook table for the test and restores it afterwards, so hooks set by
    // NavState::Install do not leak.
    app_testing::ScopedInputHooks scope;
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
    // A code with no key behind it and a negative code both read as up, so callers need not check
    // the range.
    EXPECT_FALSE(app::IsKeyPressed(255));
    EXPECT_FALSE(app::IsKeyPressed(-1));
    EXPECT_FALSE(app::IsKeyPressed(1));
    // Held buttons take effect at once, without a new frame, and each affects its own button
    // alone.
    app::SetHeldLeftButton(true);  // a stroke replay
    EXPECT_TRUE(app::IsKeyPressed(1));
    EXPECT_FALSE(app::IsKeyPressed(2));
    app::SetHeldRightButton(true);
    EXPECT_TRUE(app::IsKeyPressed(2));
}

// Once Shift has been down together with the left button, it reads as pressed until the button
// goes up. In the first sequence, step 2 has Shift already released but still expects true, and
// step 3 expects false because the button is up.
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
    // The state is not reset between the sequences, so the second one also relies on the first
    // having ended with the latch released.
    for (size_t q = 0; q < sequences.size(); ++q)
        for (size_t i = 0; i < sequences[q].size(); ++i) {
            const Step& step = sequences[q][i];
            // Each step is one frame followed by one query.
            Keys(step.shift, step.left);
            EXPECT_EQ(app::IsShiftPressed(), step.expected) << "sequence " << q << " step " << i;
        }
}

// Holds the answers in static members, because the hooks are captureless lambdas and could not
// reach an object. The values outlive a test, so a test calls Clear before it uses them.
struct NavState {
    static inline int index = -1, count = 0, kind = 0, cameraMode = 0;
    static inline bool leftInView = false, modal = false, material = false;
    static inline int maskMode = 0;
    static void Install() {
        auto& t = app::input_hooks::Get();
        t.navActionIndex = [] { return index; };
        t.navEventCount = [] { return count; };
        t.navEventKind = [](int) { return kind; };
        t.cameraNavigationMode = [] { return cameraMode; };
        t.leftHeldInView = [] { return leftInView; };
        t.modalDialogOpen = [] { return modal; };
        t.materialMaskMode = [] { return maskMode; };
        t.hasCurrentMaterialOrMask = [] { return material; };
    }
    static void Clear() {
        index = -1, count = 0, kind = 0, cameraMode = 0, maskMode = 0;
        leftInView = modal = material = false;
    }
};

TEST_F(InputQuery, TweakKindsAndNavigation) {
    // The hook table is still empty here, so a query without its hooks must answer false and not
    // call through an empty slot.
    EXPECT_FALSE(app::IsTweakingPenParams());  // no navigation system
    EXPECT_FALSE(app::IsNavigatingView());
    NavState::Clear();
    NavState::Install();
    NavState::count = 30;
    // The kinds sit on both sides of each edge: parameters are tweaked from 16 up to 22, while 15
    // and 23 fall outside. Of the kinds tried, 19 alone is also a rotation.
    const struct {
        int kind;
        bool params, rotation;
    } kinds[] = {{15, false, false}, {16, true, false}, {19, true, true}, {22, true, false}, {23, false, false}};
    for (const auto& k : kinds) {
        NavState::index = 3;
        NavState::kind = k.kind;
        EXPECT_EQ(app::IsTweakingPenParams(), k.params) << k.kind;
        EXPECT_EQ(app::IsTweakingPenRotation(), k.rotation) << k.kind;
        // Valid indices run from 0 to count - 1, here 29. The kind hook would still answer for 30,
        // so the index has to be checked first.
        NavState::index = 30;  // at the count: no action
        EXPECT_FALSE(app::IsTweakingPenParams());
    }
    NavState::index = -1;
    EXPECT_FALSE(app::IsNavigatingView());
    // From here on each cause of navigation is tried by itself: a camera mode, the Alt key, and an
    // action in progress.
    NavState::cameraMode = 2;
    EXPECT_TRUE(app::IsNavigatingView());
    NavState::cameraMode = 0;
    devices.Press(18, true);
    Frame(0.01);
    EXPECT_TRUE(app::IsNavigatingView());
    // Alt must be released and a frame taken, or it would hide whether index 0 counts as an
    // action.
    devices.Press(18, false);
    Frame(0.01);
    NavState::index = 0;
    EXPECT_TRUE(app::IsNavigatingView());
}

// Dragging in the view with mask mode 1 and a current material counts as capture. An open modal
// dialog switches off this one reason, while camera navigation still captures.
TEST_F(InputQuery, UiCaptureIgnoresTheMaterialTestUnderAModalDialog) {
    NavState::Clear();
    NavState::Install();
    NavState::leftInView = true;
    NavState::maskMode = 1;
    NavState::material = true;
    EXPECT_TRUE(app::IsAdjustingMaterialOrMask());
    EXPECT_TRUE(app::IsUiCapturingInput());
    NavState::modal = true;
    EXPECT_FALSE(app::IsUiCapturingInput());
    NavState::cameraMode = 1;
    EXPECT_TRUE(app::IsUiCapturingInput());
    NavState::modal = false;
    NavState::cameraMode = 0;
    // The button and the material are still set, so mask mode 2 alone makes the difference.
    NavState::maskMode = 2;
    EXPECT_FALSE(app::IsUiCapturingInput());
}

TEST_F(InputQuery, CursorOverrideAndRawPosition) {
    // The pointer at client (100, 150) from the top of an 800 x 600 client.
    Send(win32::WM_MOUSEMOVE, 0, win32::LPARAM(100 | (150 << 16)));
    TakeEvents();
    // Static, so the captureless lambda below can read it and later changes to it reach the hook.
    static int viewport[4] = {0, 0, 800, 600};
    hooks::Get().currentViewport = [](int out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = viewport[i];
        return true;
    };
    float p[2];
    ASSERT_TRUE(app::GetRawCursorPos2D(p));
    EXPECT_FLOAT_EQ(p[0], 100);
    // 600 - 150 = 450, since cursor positions count upwards from the bottom.
    EXPECT_FLOAT_EQ(p[1], 450);  // from the bottom
    viewport[1] = 100;           // a viewport 500 high below a 100-pixel bar
    app::GetRawCursorPos2D(p);
    // The viewport's own offset comes off as well: 450 - 100 = 350.
    EXPECT_FLOAT_EQ(p[1], 350);
    // The override changes GetCursorPos2D alone; the raw position goes on following the mouse.
    // Switching it off brings the mouse position back, whatever coordinates are passed along.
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
