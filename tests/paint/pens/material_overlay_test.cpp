// The material overlay step: its one-frame grid commands, the pen radius of
// picture work, the opacity threshold, drag gestures with their undo steps,
// and the mask receiver with its closing question.

#include "paint/pens/material_overlay.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "comms/core/timer.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "paint/pens/texel_paint.h"
#include "paint/pens/pen_styles.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace {

using paint::PatternImage;

// Test time in seconds, which moves only when a test or Frame sets it, so the gesture pauses don't
// depend on the speed of the machine.
double g_now = 0;
double Clock() { return g_now; }

// Holds the global paint state still for each test. savedPen and savedMask are filled by their
// member initialisers, which run before SetUp overwrites those globals, so TearDown can put back
// the values from before the test.
class Overlay : public ::testing::Test {
protected:
    render_testing::RecordingRenderer renderer;
    comms::cViewer viewer;
    std::string folder = testing_support::MakeTempDir("quil_overlay_");
    PatternImage mask;
    ui::opt::GeneralPenOptions savedPen = ui::opt::GeneralPen;
    comms::cMat4 savedMask = paint::MaskPattern.ScreenToPattern;

    // The undo store is emptied between freeing and registering the makers, so the cursor starts
    // at 0 and a test can count its steps as plain numbers.
    void SetUp() override {
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        comms::cRender::SetCurrentCamera(&viewer);
        comms::SetTimeSource(&Clock);
        g_now = 10;
        paint::ResetMaterialOverlayForTesting();
        paint::PaintOrDistortMode = 0;
        paint::NavyTarget = 1;
        paint::OverlayOpacity = 0.5f;
        // The two stored radii and the pen's own 5 all differ, so after a swap the number alone
        // tells which slot a radius came from.
        paint::PictureModeRadius = 100;
        paint::ModelModeRadius = 20;
        paint::PenMaterial = paint::PenMaterialChannels{};
        paint::PenMask.Picture = nullptr;
        ui::opt::GeneralPen.PenRadius = 5;
        // One mask pixel per window pixel.
        paint::MaskPattern.ScreenToPattern = comms::cMat4::Identity;
        // 0.125 is 1/8 for a mask 8 pixels wide: window x 3.5 becomes 0.4375 of the pattern, and
        // 0.4375 * 8 is mask pixel 3.5 again.
        paint::MaskPattern.ScreenToPattern.At(0, 0) = paint::MaskPattern.ScreenToPattern.At(1, 1) = 0.125f;
        mask.Set((folder + "/mask.png").c_str());
        mask.Width = mask.Height = 8;
        mask.Pixels = new uint32_t[64];
        std::fill(mask.Pixels, mask.Pixels + 64, 0xFFFFFFFFu);
        mask.Texture = 0;
        app::Frame().buttons[0] = app::Frame().buttons[1] = false;
    }
    void TearDown() override {
        paint::ActivePaintReceiver = nullptr;
        paint::PaintOrDistortMode = 0;
        // PenMask points at the fixture's own mask, which dies with the fixture, so the global
        // pointer must be cleared first.
        paint::PenMask.Picture = nullptr;
        // The mask painter is shared and outlives the test. A changed flag left set would bring
        // the closing question into a later test.
        paint::GetMaskPainter().Modified = false;
        delete mask.Distortion;
        mask.Distortion = nullptr;
        paint::MaskPattern.ScreenToPattern = savedMask;
        ui::opt::GeneralPen = savedPen;
        app::Frame().buttons[0] = false;
        comms::SetTimeSource(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    // Plays one frame: the clock moves before the step runs, so the step sees ms as the time since
    // the frame before. The default of 16 stays well under the 300 ms pause that ends a gesture.
    void Frame(bool pressed, float x, float y, double ms = 16) {
        g_now += ms / 1000.0;
        app::Frame().buttons[0] = pressed;
        app::Frame().pointer[0] = x, app::Frame().pointer[1] = y;
        paint::MaterialOverlayStep(nullptr);
    }
};

// A tool that offers no map-type choice.
class CameraOnlyTool : public paint::BasicTool {
public:
    bool active = false;
    bool IsActive() override { return active; }
    bool AllowsMapTypeChoice() override { return false; }
};

TEST_F(Overlay, TheCubeProjectionIsSwitchedOffUnderAToolThatOffersNoMapType) {
    // Registered once and never deleted, because the registry keeps the pointer after this test.
    // It must be left inactive at the end, or it would switch the projection off in later tests
    // too.
    static CameraOnlyTool* tool = [] {
        auto* t = new CameraOnlyTool;
        paint::RegisterTool(t, "OverlayCameraOnlyTool");
        return t;
    }();
    const struct {
        bool cameraOnly;
        bool cubeAfter;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cameraOnly);
        tool->active = c.cameraOnly;
        // Set again for each case, since the step itself clears the flag in the second one.
        paint::CubeMapping = true;
        paint::MaterialOverlayStep(nullptr);
        EXPECT_EQ(paint::CubeMapping, c.cubeAfter);
    }
    tool->active = false;
    paint::CubeMapping = false;
}

TEST_F(Overlay, GridCommandsRunOnceAndNeedAPicture) {
    // Without a picture: back to "PAINT_MTL", no dialog (an unanswered one
    // fails the test).
    for (int mode : {3, 4, 2}) {
        paint::PaintOrDistortMode = mode;
        paint::MaterialOverlayStep(nullptr);
        EXPECT_EQ(paint::PaintOrDistortMode, 0) << mode;
    }
    // Both targets: store and restore act on neither.
    paint::PenMask.Picture = &mask;
    paint::NavyTarget = 2;
    paint::PaintOrDistortMode = 3;
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(paint::PaintOrDistortMode, 0);
    // Reset: the grid goes, through one undo step.
    mask.Distortion = paint::DistortionGrid::MakeZero(64);
    paint::PaintOrDistortMode = 2;
    // The cursor goes from 0 to 1 here, which also shows that the commands run before, without a
    // picture or with both targets, pushed no undo step.
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(mask.Distortion, nullptr);
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    // A tiny opacity runs nothing at all.
    paint::OverlayOpacity = 0.005f;
    paint::PaintOrDistortMode = 3;
    paint::MaterialOverlayStep(nullptr);
    // The command is still pending: under the opacity threshold the step returns before it reads
    // the mode, where a command that ran would have set it to 0.
    EXPECT_EQ(paint::PaintOrDistortMode, 3);
    paint::PaintOrDistortMode = 0;
}

// Through the camera, the material's colour-adjustment controls reach the
// picture the overlay shows (its target, the colour picture first).
TEST_F(Overlay, TheAdjustmentControlsReachTheShownPicture) {
    PatternImage colour;
    colour.Width = colour.Height = 2;
    colour.Pixels = new uint32_t[4]{0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    colour.Texture = 0;
    paint::OnePenStyle style;
    paint::OnePenStyle* savedStyle = paint::CurrentPenStyle;
    // The style is a local variable, so the saved pointer has to go back before the test returns.
    paint::CurrentPenStyle = &style;
    paint::CubeMapping = false;
    paint::PenMaterial.StyleIndex = 1;
    paint::PenMaterial.InUse[1] = true;
    paint::PenMaterial.Pictures[1] = &colour;
    paint::MaterialOverlayStep(nullptr);  // a pending reload takes the picture's values once
    // hue, saturation, value, brightness, contrast, gamma
    const float controls[6] = {30, 0.5f, 1.25f, 0.1f, -0.2f, 1.5f};
    // Written only after the first step. Before it, the pending reload would replace these values
    // with the picture's own. The order is that of the array, so 30 must arrive as HueShift and
    // 1.5 as Gamma.
    std::memcpy(style.ColorAdjustments, controls, sizeof controls);
    paint::MaterialOverlayStep(nullptr);
    const float seen[6] = {colour.HueShift, colour.Saturation, colour.Value,
                           colour.Brightness, colour.Contrast, colour.Gamma};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i], controls[i]) << i;
    paint::PenMaterial = paint::PenMaterialChannels{};
    paint::CurrentPenStyle = savedStyle;
    colour.Texture = -1;
}

TEST_F(Overlay, PictureWorkKeepsItsOwnPenRadius) {
    // A reference to the live option, so each check below reads what the last step left there.
    float& radius = ui::opt::GeneralPen.PenRadius;
    paint::PaintOrDistortMode = 1;
    // Entering picture work exchanges radii: the pen's 5 is put away in ModelModeRadius, over the
    // 20 from SetUp, and 100 is loaded.
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(radius, 100.0f);  // the picture radius, the first time
    EXPECT_EQ(paint::ModelModeRadius, 5.0f);
    radius = 30;
    // The mode has not changed since the last step, so the user's 30 must survive. Loading the
    // stored radius on every frame would bring back 100.
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(radius, 30.0f);
    paint::PaintOrDistortMode = 0;
    // Leaving does the reverse: 30 is put away for pictures and 5 comes back for the model.
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(radius, 5.0f);
    EXPECT_EQ(paint::PictureModeRadius, 30.0f);
    paint::PaintOrDistortMode = 1;
    paint::MaterialOverlayStep(nullptr);
    EXPECT_EQ(radius, 30.0f);
}

TEST_F(Overlay, APauseStartsANewGestureAndUndoStep) {
    paint::PenMask.Picture = &mask;
    paint::PaintOrDistortMode = 1;
    // A frame with the button up comes first; it enters the mode, which makes the grid, and gives
    // the pointer a place to start from.
    Frame(false, 10, 10);
    ASSERT_NE(mask.Distortion, nullptr);  // made on entering the grid mode
    EXPECT_EQ(mask.Distortion->Size, 64);
    ui::opt::GeneralPen.PenRadius = 40;
    // Four frames 16 ms apart form one gesture from x 11 to 14, so the undo step is pushed once
    // and not per frame.
    for (int i = 1; i <= 4; ++i) Frame(true, 10.0f + float(i), 10);
    EXPECT_EQ(scene::UndoStore().cursor, 1);  // one step for the gesture
    float moved = 0;
    // Absolute values are summed, so shifts in opposite directions cannot cancel to zero.
    for (const paint::DistortionNode& n : mask.Distortion->Nodes) moved += std::fabs(n.du);
    EXPECT_GT(moved, 0.0f);
    Frame(true, 15, 10, 400);  // over 300 ms: not an edit, the gesture ends
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    // The button was never released, yet this quick frame after the pause opens a second gesture
    // with its own step.
    Frame(true, 17, 10);
    EXPECT_EQ(scene::UndoStore().cursor, 2);
    Frame(false, 17, 10);
    // Releasing the button ends a gesture just as the pause does, so this press leads to the third
    // step.
    Frame(true, 18, 10);
    Frame(true, 19, 10);
    EXPECT_EQ(scene::UndoStore().cursor, 3);
}

TEST_F(Overlay, MaskPainterPaintsThroughThePlacementAndAsksOnFinish) {
    paint::PenMask.Picture = &mask;
    paint::PaintOrDistortMode = 5;
    paint::MaterialOverlayStep(nullptr);
    paint::MaskPainter& painter = paint::GetMaskPainter();
    ASSERT_EQ(paint::ActivePaintReceiver, &painter);
    EXPECT_EQ(ui::opt::GeneralPen.PenRadius, 100.0f);
    painter.BeginStroke();
    // The painter works on the mask's own array, not on a copy, so strokes show in the mask at
    // once.
    EXPECT_EQ(painter.Pixels, mask.Pixels);
    EXPECT_TRUE(painter.GreyMask);
    float s[2] = {3.5f, 2.5f}, p[2], d[3];
    ASSERT_TRUE(painter.ScreenToPicture(s, p, d));
    EXPECT_FLOAT_EQ(p[0], 3.5f);
    EXPECT_FLOAT_EQ(p[1], 2.5f);
    float back[2];
    ASSERT_TRUE(painter.PictureToScreen(p, back));
    EXPECT_FLOAT_EQ(back[0], 3.5f);
    painter.PushUndo();

    ui::opt::GeneralPen.Color[0] = ui::opt::GeneralPen.Color[1] = ui::opt::GeneralPen.Color[2] = 0;
    // Left, top, width and height: pixels 1 and 2 in both directions are filled, so (1, 1) turns
    // black and (0, 0) stays white.
    const float area[4] = {1, 1, 2, 2};
    ASSERT_TRUE(paint::ReferencePainterTakesArea(area));
    EXPECT_EQ(mask.Pixels[1 * 8 + 1], 0xFF000000u);
    EXPECT_EQ(mask.Pixels[0], 0xFFFFFFFFu);
    EXPECT_TRUE(painter.Modified);

    {
        // The answers live only in this block. The second Finish below runs without them, so a
        // question asked there would go unanswered and fail the test.
        testing_support::ModalAnswers answers({3});  // "Discard_mask"
        painter.Finish();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("Mask_was_changed"), std::string::npos);
        ASSERT_EQ(answers.buttons.size(), 1u);
        EXPECT_EQ(answers.buttons[0].size(), 3u);
        EXPECT_FLOAT_EQ(answers.widths[0], 525.0f + 8);  // with the frame's border
    }
    EXPECT_FALSE(painter.Modified);
    EXPECT_EQ(paint::ActivePaintReceiver, nullptr);
    EXPECT_EQ(paint::PaintOrDistortMode, 0);
    EXPECT_EQ(mask.Pixels[1 * 8 + 1], 0xFF000000u);  // shown until reloaded
    // With the mode back at 0 the painter no longer asks to be kept as the current receiver.
    EXPECT_FALSE(painter.StaysCurrent());
    // Without changes nothing is asked.
    painter.Finish();
}

TEST_F(Overlay, SmallRoutines) {
    comms::cMat4 m = comms::cMat4::Identity;
    // The size is the root of the summed squares of the 3 x 3 part: sqrt(4 + 4 + 1) = 3.
    m.At(0, 0) = 2, m.At(1, 1) = 2, m.At(2, 2) = 1;
    EXPECT_FLOAT_EQ(paint::ScaleAtPoint(1, 2, 3, m), 3.0f);  // w = 1: the size of the 3 x 3 part
    comms::cMat4 p = comms::cMat4::Identity;
    p.At(2, 3) = 1, p.At(3, 3) = 0;  // w = z
    // At z = 4 the divisor w is 4, so the scale shrinks to 1 / 4.
    EXPECT_FLOAT_EQ(paint::ScaleAtPoint(0, 0, 4, p), 0.25f);
    comms::cMat4 k = comms::cMat4::Zero;
    k.m[0] = 1.2345f, k.m[5] = -0.0019f, k.m[15] = 2;
    // Each element is multiplied by 1000 and cut towards zero before summing: 1234.5 gives 1234,
    // -1.9 gives -1 and not -2, and 2 gives 2000, in all 3233.
    EXPECT_EQ(paint::MatrixChangeKey(k), 1234 - 1 + 2000);
}

}  // namespace
