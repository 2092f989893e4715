// The stroke stretch of the frame step against the real services: the
// application scene with a 4 x 4 quad model and its cursor hit, the main
// kind of camera (a free viewer), the real tool registry with recording
// tools, the real pen shape, pressure curves, options and pen values, the
// stroke engine and the renderer that the overlays draw with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "app/frame/stroke_state.h"
#include "paint/strokes/stroke_state.h"
#include "comms/render/batches.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/free_viewer.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/frame_tools.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/pressure_curves.h"
#include "scene/file/undo_store.h"
#include "tests/app/frame_world.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/grid2d.h"
#include "voxel/extensions/csg_mesh.h"

namespace {

using app::PaintRoom;
using app::StrokeStep;
using app_testing::FrameTool;
using app_testing::Log;
using comms::cVec3;

int g_random = 16384;

class StrokeStepTest : public app_testing::FrameWorld {
protected:
    void SetUp() override {
        FrameWorld::SetUp();
        app::SetStrokeStepRandomSource([] { return g_random; });
        g_random = 16384;
        viewer.viewProjection = comms::cMat4::Identity;
        viewer.right = cVec3(1, 0, 0);
        comms::cRender::SetCurrentCamera(&viewer);
        HitAt(1, 2, 3);
    }

    // One frame of the stretch after ms milliseconds.
    void Step(uint32_t ms = 16) {
        Advance(ms);
        app::Frame().buttons[0] = app::IsKeyPressed(1);
        app::Frame().buttons[1] = app::IsKeyPressed(2);
        app::RunStrokeStep();
    }
    static void EditRadiusCurve(float value) {
        paint::PressureCurve& c = paint::GetPressureCurve(paint::kRadiusCurve);
        c.points = {{0, value, paint::kCurveEndPoint}, {1, value, paint::kCurveEndPoint}};
        c.edited = true;
    }
    // The pen's radius variation switch (the pressure may change the radius).
    static void RadiusVariation(bool on) { ui::AllowRadiusVariation = on; }

    comms::cFreeViewer viewer;
};

// ---------------------------------------------------------------- pivot

TEST_F(StrokeStepTest, PivotTypes) {
    struct Case {
        int type;
        bool left, right, capture, shiftA;
        bool moves;
        float expected[3];
    } cases[] = {
        {0, false, false, false, false, true, {1, 2, 3}},
        {0, true, false, false, false, false, {}},
        {0, false, true, false, false, false, {}},
        {1, true, true, true, false, true, {0, 0, 0}},
        {2, true, false, false, false, true, {1, 2, 3}},
        {2, true, false, true, false, false, {}},
        {2, false, false, false, false, false, {}},
        {3, false, false, false, false, true, {kQuads / 2.0f, kQuads / 2.0f, 0}},  // the tool's focus box
        {4, false, false, false, true, true, {1, 2, 3}},
        {4, false, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        const cVec3 away(-9, -9, -9);
        viewer.centre = away;
        ui::opt::PivotType = c.type;
        PaintRoom().uiCaptures = c.capture;
        devices.Press(1, c.left);
        devices.Press(2, c.right);
        devices.Press(16, c.shiftA);
        devices.Press('A', c.shiftA);
        Step();
        if (c.moves) {
            EXPECT_EQ(viewer.centre, cVec3(c.expected[0], c.expected[1], c.expected[2])) << "type " << c.type;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(app::Frame().pivot[k], c.expected[k]) << "type " << c.type;
        } else {
            EXPECT_EQ(viewer.centre, away) << "type " << c.type << " buttons " << c.left << c.right;
        }
        devices.Press(1, false);
        devices.Press(2, false);
        Step();  // let go of the buttons between cases
    }
    // Type 3 waits for a tool switch to have taken a focus box.
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&brush, "Brush");
    const cVec3 away(-9, -9, -9);
    viewer.centre = away;
    ui::opt::PivotType = 3;
    Step();
    EXPECT_EQ(viewer.centre, away);
}

TEST_F(StrokeStepTest, NonFinitePivotCandidateLeavesTheOrbitCentre) {
    ui::opt::PivotType = 0;
    Step();
    EXPECT_EQ(viewer.centre, cVec3(1, 2, 3));
    HitAt(1, std::numeric_limits<float>::infinity(), 3);
    Step();
    EXPECT_EQ(viewer.centre, cVec3(1, 2, 3));
    EXPECT_EQ(app::Frame().pivot[1], 2.0f);
    // A pivot that went bad elsewhere becomes the origin.
    app::Frame().pivot[0] = std::numeric_limits<float>::quiet_NaN();
    NoHit();
    Step();
    EXPECT_EQ(app::Frame().pivot[0], 0.0f);
}

// ---------------------------------------------------------------- pressure and radius

TEST_F(StrokeStepTest, PressureFactorFromSensitivity) {
    app::Frame().penDown = app::Frame().tabletInput = true;
    struct Case {
        float sensitivity;
        int pressure;
        float factor;
    } cases[] = {{1.75f, 325, 0.5f}, {0.75f, 325, 0.25f}, {0.75f, 650, 1.0f}, {1.75f, 650, 1.0f}};
    Step();  // the first frame keeps the factors at 1
    EXPECT_FLOAT_EQ(StrokeStep().pressureFactor, 1.0f);
    EXPECT_FLOAT_EQ(paint::PenPressure, 1.0f);
    for (const Case& c : cases) {
        ui::opt::PenSensivity = c.sensitivity;
        app::Frame().pressure = c.pressure;
        Step();
        EXPECT_FLOAT_EQ(StrokeStep().pressureFactor, c.factor) << c.sensitivity << " " << c.pressure;
        EXPECT_FLOAT_EQ(StrokeStep().pressureRatio, c.factor);
        EXPECT_FLOAT_EQ(paint::PenPressure, c.factor);  // handed to the stroke engine
        EXPECT_TRUE(paint::PenDown);
    }
    // Stroke modes outside 0, 1, 7, 8 and 20 keep the factor at 1; the ratio
    // follows the pen all the same.
    ui::opt::PenSensivity = 1.75f;
    app::Frame().pressure = 325;
    paint::StrokeMode = 3;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().pressureFactor, 1.0f);
    EXPECT_FLOAT_EQ(StrokeStep().pressureRatio, 0.5f);
    // Pen up: both 1.
    paint::StrokeMode = 0;
    app::Frame().penDown = false;
    app::Frame().tabletInput = false;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().pressureFactor, 1.0f);
    EXPECT_FLOAT_EQ(StrokeStep().pressureRatio, 1.0f);
    EXPECT_FALSE(paint::PenDown);
}

TEST_F(StrokeStepTest, PressureShareOfTheRadius) {
    ui::opt::GeneralPen.PenRadius = 4.0f;
    ui::opt::PenSensivity = 1.75f;  // 325 gives 0.5
    app::Frame().penDown = app::Frame().tabletInput = true;
    app::Frame().pressure = 325;
    RadiusVariation(true);
    pen.ZeroPressureRadius = 0.5f;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f);  // first frame: factor 1
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f * (0.5f + 0.5f * 0.5f));
    EXPECT_FLOAT_EQ(paint::BrushRadius, StrokeStep().effectiveRadius);  // handed to the stroke engine
    // The user's radius curve replaces the pen shape's rule, clamped to 1.
    EditRadiusCurve(1.01f);
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f);
    EditRadiusCurve(0.2f);
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 0.8f);
    RadiusVariation(false);
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f);
    // A tool with a fixed radius refuses the variation.
    struct Fixed : FrameTool {
        using FrameTool::FrameTool;
        bool IsRadiusFixed() override { return true; }
    } fixed(0.5f);
    paint::RegisterTool(&fixed, "Fixed");
    MakeCurrent(fixed);
    RadiusVariation(true);
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f);
}

TEST_F(StrokeStepTest, StrokeModeEightRadius) {
    ui::opt::GeneralPen.PenRadius = 4.0f;
    ui::opt::PenSensivity = 1.75f;
    paint::StrokeMode = 8;
    RadiusVariation(true);
    app::Frame().penDown = app::Frame().tabletInput = true;
    app::Frame().pressure = 325;
    Step();
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 4.0f * 0.25f);
}

// The stroke's two distances, straight from its first dab and along its path,
// and the paint colour of colour mode 3 that the paint-room stretch makes of
// them: secondary + primary * t * (1 - t), t = distance / pen radius.
TEST_F(StrokeStepTest, ColourModeThreeFollowsTheStrokeDistances) {
    const float primary[4] = {0.8f, 0.4f, 0.2f, 1.0f}, secondary[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    for (int i = 0; i < 4; ++i) ui::opt::GeneralPen.Color[i] = primary[i], ui::opt::GeneralPen.Color2[i] = secondary[i];
    ui::opt::GeneralPen.PenRadius = 10.0f;
    paint::ColorChoice = 3;
    float first = -1, second = -1;
    EXPECT_FALSE(paint::StrokeDistances(&first, &second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    PaintRoom().strokeActive = true;
    devices.Press(1, true);
    HitAt(1, 1, 0);
    Step();
    struct {
        cVec3 at;
        float first, second;
    } drag[] = {{{4, 5, 0}, 5, 5}, {{4, 5, 12}, 13, 17}, {{1, 1, 0}, 0, 30}};
    for (const auto& d : drag) {
        HitAt(d.at.x, d.at.y, d.at.z);
        Step();
        ASSERT_TRUE(paint::StrokeDistances(&first, &second));
        EXPECT_NEAR(first, d.first, 1e-4f);
        EXPECT_NEAR(second, d.second, 1e-4f);
        for (int i = 0; i < 4; ++i) paint::CurrentColor[i] = PaintRoom().current2[i] = -1;
        app::RunPaintRoomStep();
        if (!(d.first > 0)) {
            // No first distance: both colours stay as they were.
            EXPECT_EQ(paint::CurrentColor[0], -1) << d.second;
            EXPECT_EQ(PaintRoom().current2[0], -1) << d.second;
            continue;
        }
        const float t1 = std::min(d.first / 10.0f, 1.0f), t2 = std::min(d.second / 10.0f, 1.0f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(paint::CurrentColor[i], secondary[i] + primary[i] * t1 * (1 - t1), 1e-5f) << d.first << " " << i;
            EXPECT_NEAR(PaintRoom().current2[i], secondary[i] + primary[i] * t2 * (1 - t2), 1e-5f) << d.second << " " << i;
        }
    }
    // A pen that keeps its colour along the stroke holds it.
    HitAt(4, 5, 0);
    Step();
    pen.KeepColorAlongStroke = true;
    paint::CurrentColor[0] = 0.7f;
    app::RunPaintRoomStep();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 0.7f);
    pen.KeepColorAlongStroke = false;
}

TEST_F(StrokeStepTest, TheStrokeLengthGrowsAlongADrag) {
    float length = -1, start[3], anchor[2];
    Step();
    EXPECT_FALSE(paint::StrokeLength(&length));  // hovering: no stroke
    PaintRoom().strokeActive = true;
    devices.Press(1, true);
    HitAt(1, 1, 0);
    Step();
    ASSERT_TRUE(paint::StrokeLength(&length));
    EXPECT_FLOAT_EQ(length, 0);
    ASSERT_TRUE(paint::StrokeStart(start, anchor));
    EXPECT_EQ(cVec3(start[0], start[1], start[2]), cVec3(1, 1, 0));
    EXPECT_EQ(anchor[0], paint::StrokeAnchor[0]);
    const struct {
        cVec3 at;
        float length;
    } drag[] = {{{4, 5, 0}, 5}, {{4, 5, 2}, 7}, {{4, 5, 2}, 7}, {{1, 1, 2}, 12}};
    for (const auto& d : drag) {
        HitAt(d.at.x, d.at.y, d.at.z);
        Step();
        ASSERT_TRUE(paint::StrokeLength(&length));
        EXPECT_NEAR(length, d.length, 1e-4f) << d.at.x << " " << d.at.y << " " << d.at.z;
    }
    // A frame off the model keeps the stroke and its length.
    NoHit();
    Step();
    ASSERT_TRUE(paint::StrokeLength(&length));
    EXPECT_NEAR(length, 12, 1e-4f);
    // The stroke ends: no length, and the next one starts from 0.
    PaintRoom().strokeActive = false;
    devices.Press(1, false);
    HitAt(1, 1, 0);
    Step();
    EXPECT_FALSE(paint::StrokeLength(&length));
    EXPECT_FALSE(paint::StrokeStart(start, anchor));
    PaintRoom().strokeActive = true;
    HitAt(3, 1, 0);
    Step();
    ASSERT_TRUE(paint::StrokeLength(&length));
    EXPECT_FLOAT_EQ(length, 0);
    PaintRoom().strokeActive = false;
}

TEST_F(StrokeStepTest, StrokeModeEightRadiusGrowsWithTheStroke) {
    // Radius 4 x (1 - 0.5)^2 = 1, limited by the length drawn so far.
    ui::opt::GeneralPen.PenRadius = 4.0f;
    ui::opt::PenSensivity = 1.75f;
    paint::StrokeMode = 8;
    RadiusVariation(true);
    app::Frame().penDown = app::Frame().tabletInput = true;
    app::Frame().pressure = 325;
    Step();
    PaintRoom().strokeActive = true;
    HitAt(1, 1, 0);
    Step();  // the stroke starts here: no length yet to limit the radius
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 1.0f);
    HitAt(1.5f, 1, 0);
    Step();  // nothing drawn before this frame's dab
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 0.0f);
    HitAt(1.5f, 2, 0);
    Step();  // 0.5 drawn
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 0.5f);
    HitAt(3, 2, 0);
    Step();  // 1.0 drawn: the pressure's radius again
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 1.0f);
    PaintRoom().strokeActive = false;
}

TEST_F(StrokeStepTest, SmoothStrokeTrailsThePointer) {
    // Smoothing 8 with a dab radius of 1: the drawn point follows the
    // pointer 2 units behind; when the pen lets go the rest follows.
    paint::SetSmoothStroke(true, 8);
    ui::opt::GeneralPen.PenRadius = 1.0f;
    PaintRoom().strokeActive = true;
    devices.Press(1, true);
    const struct {
        float pointer, drawn;
    } path[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 2}, {5.5f, 3}, {6, 3}};
    for (const auto& p : path) {
        HitAt(p.pointer, 1, 0);
        Step();
        EXPECT_FLOAT_EQ(scene::AppScene.PenHit.Point.x, p.drawn) << "pointer at " << p.pointer;
        EXPECT_TRUE(scene::AppScene.PenHit.Hit);
    }
    devices.Press(1, false);
    HitAt(6, 1, 0);
    Step();
    EXPECT_FLOAT_EQ(scene::AppScene.PenHit.Point.x, 4);
    paint::SetSmoothStroke(false, 8);
    PaintRoom().strokeActive = false;
}

TEST_F(StrokeStepTest, ASmoothedStrokeReachesThePointerWhereTheButtonComesUp) {
    // Smoothing 8 with a dab radius of 1: the drawn point trails the
    // pointer (at 3 with the pointer at 6). The button comes up with the pointer at 6 (the stroke ends
    // there): the frame draws to 6 at once and takes it as the stroke's last
    // segment, the pointer gone off the model since.
    paint::SetSmoothStroke(true, 8);
    ui::opt::GeneralPen.PenRadius = 1.0f;
    PaintRoom().strokeActive = true;
    devices.Press(1, true);
    for (const float x : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
        HitAt(x, 1, 0);
        Step();
    }
    EXPECT_FLOAT_EQ(scene::AppScene.PenHit.Point.x, 3);
    devices.Press(1, false);
    PaintRoom().strokeActive = false;
    NoHit();
    Step();
    EXPECT_FLOAT_EQ(scene::AppScene.PenHit.Point.x, 6);
    EXPECT_TRUE(scene::AppScene.PenHit.Hit);
    EXPECT_TRUE(StrokeStep().releaseFrame);
    // The frame after has nothing left to draw.
    PaintRoom().strokeActive = false;
    Step();
    EXPECT_TRUE(StrokeStep().smoothRecords.empty());
    paint::SetSmoothStroke(false, 8);
}

TEST_F(StrokeStepTest, RadiusJitter) {
    ui::opt::GeneralPen.PenRadius = 2.0f;
    pen.RadiusVariation = 0.5f;
    pen.RadiusVariationDependsOnPressure = false;
    g_random = 32767;
    Step();
    const float up = 1.0f + 0.5f * 16383.0f / 1639000.0f;
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f * up);
    g_random = 0;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f * (1.0f - 0.5f * 16384.0f / 1639000.0f));
    // Tied to pressure: the jitter scales with the previous frame's ratio.
    pen.RadiusVariationDependsOnPressure = true;
    ui::opt::PenSensivity = 1.75f;
    app::Frame().penDown = app::Frame().tabletInput = true;
    app::Frame().pressure = 325;
    g_random = 32767;
    Step();  // ratio of the previous frame was 1
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f * up);
    Step();  // now 0.5
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f * (1.0f + 0.25f * 16383.0f / 1639000.0f));
    // No jitter in stroke mode 6, nor without a pen shape.
    paint::StrokeMode = 6;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f);
    paint::StrokeMode = 0;
    paint::CurrentPen = nullptr;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().effectiveRadius, 2.0f);
}

TEST_F(StrokeStepTest, FirstPressureSamplesOfAStrokeAreSmoothed) {
    ui::opt::PenSensivity = 1.75f;
    app::Frame().penDown = app::Frame().tabletInput = true;
    Step();
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().previousFactors[0], 1.0f);
    app::Frame().pressure = 325;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().pressureFactor, 0.5f);
    // The published values are those of the frame (the history then moves on).
    EXPECT_FLOAT_EQ(StrokeStep().previousFactors[1], 0.5f);
    app::Frame().pressure = 650 * 3 / 4;
    Step();
    EXPECT_FLOAT_EQ(StrokeStep().previousFactors[1], 0.5f);
    EXPECT_GT(StrokeStep().pressureFactor, 0.5f);
}

TEST_F(StrokeStepTest, PenUpAfter400msWithoutPressureOrStroke) {
    app::Frame().penDown = app::Frame().tabletInput = true;
    Step();
    app::Frame().tabletInput = false;
    Step(390);
    EXPECT_TRUE(app::Frame().penDown);
    Step(20);
    EXPECT_FALSE(app::Frame().penDown);
    // An active stroke keeps the pen down.
    app::Frame().penDown = true;
    PaintRoom().strokeActive = true;
    Step(1000);
    EXPECT_TRUE(app::Frame().penDown);
    // Nothing under the cursor: the pen is up at once.
    PaintRoom().strokeActive = false;
    NoHit();
    Step(1);
    EXPECT_FALSE(app::Frame().penDown);
}

TEST_F(StrokeStepTest, TheModificatorFollowsShiftSmoothing) {
    Step();
    EXPECT_EQ(paint::CurrentModificator, &paint::TheDrawingModificator());
    PaintRoom().shiftSmoothing = true;
    Step();
    EXPECT_EQ(paint::CurrentModificator, &paint::TheSmoothModificator());
}

TEST(StrokeScreenScale, PerspectiveAndOrthographic) {
    comms::cMat4 persp = comms::cMat4::Identity;
    persp[11] = -1;  // w = -z
    persp[15] = 0;
    const float p[3] = {0, 0, -4};
    EXPECT_FLOAT_EQ(app::ScreenScale(p, persp), 0.25f);
    comms::cMat4 ortho = comms::cMat4::Identity;
    ortho[0] = ortho[5] = ortho[10] = 2;
    ortho[12] = 5;  // translation does not count
    EXPECT_FLOAT_EQ(app::ScreenScale(p, ortho), std::sqrt(12.0f));
    const float behind[3] = {0, 0, 0};
    EXPECT_EQ(app::ScreenScale(behind, persp), 0.0f);
}

TEST_F(StrokeStepTest, RadiusLockKeepsTheSizeOnScreen) {
    comms::cMat4 persp = comms::cMat4::Identity;
    persp[11] = -1;
    persp[15] = 0;
    viewer.viewProjection = persp;
    const float near[3] = {0, 0, -4}, far[3] = {0, 0, -8}, behind[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(app::LockPenRadius(1.0f, true, near, true), 1.0f);  // takes the reference
    // Twice as far: s halves, the radius doubles.
    EXPECT_FLOAT_EQ(app::LockPenRadius(1.0f, true, far, true), 2.0f);
    // Orthographic zoom in by 2 halves the radius.
    comms::cMat4 ortho = comms::cMat4::Identity;
    viewer.viewProjection = ortho;
    EXPECT_FLOAT_EQ(app::LockPenRadius(2.0f, true, far, false), 2.0f);  // lock off: the reference is renewed
    ortho[0] = ortho[5] = ortho[10] = 2;
    viewer.viewProjection = ortho;
    EXPECT_FLOAT_EQ(app::LockPenRadius(2.0f, true, far, true), 1.0f);
    // A point behind the camera scales nothing.
    viewer.viewProjection = persp;
    EXPECT_FLOAT_EQ(app::LockPenRadius(1.0f, true, behind, true), 1.0f);

    // The stretch runs it with the lock toggle off (no slider panel yet):
    // the radius stays, and a negative radius becomes 0.
    HitAt(0, 0, -8);
    ui::opt::GeneralPen.PenRadius = 3.0f;
    Step();
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.PenRadius, 3.0f);
    ui::opt::GeneralPen.PenRadius = -3.0f;
    Step();
    EXPECT_EQ(ui::opt::GeneralPen.PenRadius, 0.0f);
}

TEST_F(StrokeStepTest, PickRequestsEndTheStroke) {
    PaintRoom().strokeActive = true;
    PaintRoom().pickNow[app::kPickColor] = true;
    devices.Press(1, true);
    Step();
    EXPECT_FALSE(PaintRoom().strokeActive);
    PaintRoom().pickNow[app::kPickColor] = false;
    PaintRoom().pickNow[app::kPickDepth] = true;
    PaintRoom().strokeActive = true;
    Step();
    EXPECT_FALSE(PaintRoom().strokeActive);
    // The layer pick is not the voxel tool's.
    PaintRoom().pickNow[app::kPickDepth] = false;
    PaintRoom().pickNow[app::kPickLayer] = true;
    FrameTool voxels(0.5f);
    paint::RegisterTool(&voxels, paint::kVoxelToolName);
    MakeCurrent(voxels);
    PaintRoom().strokeActive = true;
    Step();
    EXPECT_TRUE(PaintRoom().strokeActive);
    MakeCurrent(brush);
    Step();
    EXPECT_FALSE(PaintRoom().strokeActive);
    // The area operation modes end a running stroke.
    PaintRoom().pickNow[app::kPickLayer] = false;
    paint::AreaOperationMode = 1;
    PaintRoom().strokeActive = true;
    Step();
    EXPECT_FALSE(PaintRoom().strokeActive);
}

// ---------------------------------------------------------------- feeding and segments

TEST(StrokeDabs, PerFrame) {
    EXPECT_EQ(app::FrameDabCount(false, false), 2);  // once, and once more without a stroke
    EXPECT_EQ(app::FrameDabCount(true, false), 3);   // first frame of the contact
    EXPECT_EQ(app::FrameDabCount(true, true), 1);
    EXPECT_EQ(app::FrameDabCount(false, true), 2);
}

TEST_F(StrokeStepTest, TheDabsLandOnTheCursorHit) {
    app::Frame().strokeSeed = 77;
    HitAt(2.5f, 1.5f, 0);
    Step();
    EXPECT_EQ(paint::Stroke.Scene, &scene::AppScene);
    EXPECT_EQ(paint::StrokeSeed, 77);
    EXPECT_EQ(paint::Stroke.CurPoint, cVec3(2.5f, 1.5f, 0));
    float last[3];
    ASSERT_TRUE(paint::LastDabPoint(last));
    EXPECT_FLOAT_EQ(last[0], 2.5f);
    // Nothing under the cursor: no dab.
    NoHit();
    paint::ResetStrokeState();
    Step();
    EXPECT_FALSE(paint::LastDabPoint(last));
}

TEST_F(StrokeStepTest, ADragRadiusStrokeGivesBackItsRadiusAndAngle) {
    paint::StrokeMode = 6;
    ui::opt::GeneralPen.PenRadius = 3.0f;
    ui::opt::GeneralPen.PenRotation = 0.7f;
    PaintRoom().strokeActive = true;
    devices.Press(1, true);
    Step();
    EXPECT_TRUE(StrokeStep().dragRadiusStroke);
    EXPECT_FLOAT_EQ(StrokeStep().savedRadius, 3.0f);
    ui::opt::GeneralPen.PenRadius = 0.5f;  // as a drag sets them
    ui::opt::GeneralPen.PenRotation = 1.5f;
    Step();
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.PenRadius, 0.5f);
    // The stroke ends: radius and angle come back.
    PaintRoom().strokeActive = false;
    devices.Press(1, false);
    Step();
    EXPECT_FALSE(StrokeStep().dragRadiusStroke);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.PenRadius, 3.0f);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.PenRotation, 0.7f);
}

TEST(StrokeDragRadius, Formula) {
    EXPECT_FLOAT_EQ(app::DragRadius(50, 10, 3), 0.501f);
    EXPECT_FLOAT_EQ(app::DragRadius(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(app::DragRadius(50, 0, 3), 3.0f);
    EXPECT_FLOAT_EQ(app::DragRadius(0.01f, 10, 3), 0.002f);
}

TEST_F(StrokeStepTest, SegmentClicks) {
    paint::StrokeMode = 4;
    Step();
    EXPECT_EQ(paint::SegmentClicks, 0);
    float last[3];
    EXPECT_FALSE(paint::LastDabPoint(last));  // no dab without a click
    devices.Press(1, true);
    Step();
    EXPECT_EQ(paint::SegmentClicks, 1);
    EXPECT_TRUE(paint::LastDabPoint(last));  // the first click placed its dabs
    Step();  // held: no new click
    EXPECT_EQ(paint::SegmentClicks, 1);
    devices.Press(1, false);
    Step();
    devices.Press(1, true);
    Log().clear();
    Step();
    // The second click completes the segment: the count goes back to 1 and
    // the tools' input runs with the stroke flag set.
    EXPECT_EQ(paint::SegmentClicks, 1);
    EXPECT_TRUE(Called("Brush.input"));
    EXPECT_TRUE(brush.strokeActiveAtInput);
    EXPECT_FALSE(PaintRoom().strokeActive);
    // Clicks while the interface captures input or the symmetry plane
    // follows the cursor are not counted.
    for (int blocked = 0; blocked < 2; ++blocked) {
        devices.Press(1, false);
        Step();
        paint::SegmentClicks = 0;
        PaintRoom().uiCaptures = blocked == 0;
        PaintRoom().symmetryPlaneFollows = blocked == 1;
        devices.Press(1, true);
        Step();
        EXPECT_EQ(paint::SegmentClicks, 0) << blocked;
    }
}

TEST_F(StrokeStepTest, SymmetryPlaneFollowsTheCursor) {
    PaintRoom().symmetryPlaneFollows = true;
    paint::SymmetryFlags = 7;
    HitAt(5, 6, 7);
    Step();
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[0], 5.0f);
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[1], 6.0f);
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[2], 7.0f);
    devices.Press(17, true);  // Ctrl: x and y to 0, z still follows
    HitAt(5, 6, 9);
    Step();
    EXPECT_EQ(paint::SymmetryCentre[0], 0.0f);
    EXPECT_EQ(paint::SymmetryCentre[1], 0.0f);
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[2], 9.0f);
    // Only the masked axes move.
    devices.Press(17, false);
    paint::SymmetryFlags = 2;
    Step();
    EXPECT_EQ(paint::SymmetryCentre[0], 0.0f);
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[1], 6.0f);
    // Not while the interface captures input.
    PaintRoom().uiCaptures = true;
    HitAt(5, 50, 9);
    Step();
    EXPECT_FLOAT_EQ(paint::SymmetryCentre[1], 6.0f);
}

// ---------------------------------------------------------------- tools, overlays

TEST_F(StrokeStepTest, ToolInputOrder) {
    FrameTool still(1.0f, true);
    paint::RegisterTool(&still, "Still");
    Step();
    // The stays-active tools first, then the current tool and its operation.
    const std::vector<std::string> order = {"Still.input", "Brush.input", "Brush.operation"};
    std::vector<std::string> seen;
    for (const auto& c : Log())
        if (c == order[0] || c == order[1] || c == order[2]) seen.push_back(c);
    EXPECT_EQ(seen, order);
    // A curve stroke skips the input (the voxel tool's flag is not set).
    Log().clear();
    app::Frame().syntheticStroke = true;
    Step();
    EXPECT_FALSE(Called("Brush.input"));
    EXPECT_FALSE(Called("Still.input"));
}

TEST_F(StrokeStepTest, PanelShapeChangesRebuildTheirPanel) {
    struct Panels : FrameTool {
        using FrameTool::FrameTool;
        bool BuildOptionsPanel(ui::BaseWidget*) override {
            Note("optionsPanel");
            return true;
        }
    } tool(0.5f);
    paint::RegisterTool(&tool, "Panels");
    MakeCurrent(tool);
    ui::BaseWidget panel;
    ui::OptionsPanel = &panel;
    Step();  // takes the answers
    EXPECT_FALSE(Called("Panels.penPanel"));
    // The menu shape also rebuilds the top menu (no tool hook, nothing logged) before the pen panel.
    const std::vector<std::vector<std::string>> rebuilt = {
        {"Panels.penPanel"}, {"Panels.penPanel"}, {"optionsPanel"}};
    for (int k = 0; k < 3; ++k) {
        tool.shapes[k] = 1;
        Log().clear();
        Step();
        std::vector<std::string> seen;
        for (const auto& c : Log())
            if (c == "Panels.penPanel" || c == "Panels.optionsPanel")
                seen.push_back(c == "Panels.optionsPanel" ? "optionsPanel" : c);
        EXPECT_EQ(seen, rebuilt[size_t(k)]) << k;
        Log().clear();
        Step();
        EXPECT_FALSE(Called("Panels.penPanel") || Called("Panels.optionsPanel")) << k;
    }
    ui::OptionsPanel = nullptr;
}

std::vector<std::string>* g_order = nullptr;
void CallbackA() { g_order->push_back("A"); }
void CallbackB() { g_order->push_back("B"); }

TEST_F(StrokeStepTest, FrameCallbacksRunInOrderAfterTheOverlay) {
    std::vector<std::string> order;
    g_order = &order;
    struct Overlay : FrameTool {
        using FrameTool::FrameTool;
        void DrawOverlay() override { g_order->push_back("overlay"); }
    } tool(0.5f);
    paint::RegisterTool(&tool, "Overlay");
    MakeCurrent(tool);
    app::AppendFrameCallback(CallbackA);
    app::AppendFrameCallback(CallbackB);
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"overlay", "A", "B"}));
    order.clear();
    app::DropLastFrameCallback();
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"overlay", "A"}));
    app::DropLastFrameCallback();
    app::DropLastFrameCallback();  // nothing left to drop
    order.clear();
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"overlay"}));
    g_order = nullptr;
}

// The world lines that reached the renderer: "(a)-(b) colour colour", the
// colours back in ARGB (the device takes them as ABGR).
struct PosColor {
    float x, y, z;
    uint32_t colour;
};

uint32_t Argb(uint32_t abgr) { return (abgr & 0xFF00FF00u) | ((abgr & 0xFFu) << 16) | ((abgr >> 16) & 0xFFu); }

std::vector<std::string> WorldLines(const render_testing::RecordingRenderer& r) {
    std::vector<std::string> lines;
    for (const auto& d : r.draws) {
        if (d.primitive != comms::PrimLines || d.stride != int(sizeof(PosColor))) continue;
        for (int i = 0; i + 1 < d.vertexCount; i += 2) {
            const PosColor& a = d.Vertex<PosColor>(i);
            const PosColor& b = d.Vertex<PosColor>(i + 1);
            char t[128];
            std::snprintf(t, sizeof t, "(%g %g %g)-(%g %g %g) %08X %08X", a.x, a.y, a.z, b.x, b.y, b.z,
                          Argb(a.colour), Argb(b.colour));
            lines.push_back(t);
        }
    }
    return lines;
}

// Hides the pen cursor (the options "HidePenConstantly" and
// "HidePenConstantlyInCapsMode"), so that only the drawing under test is seen.
struct HiddenPenCursor {
    bool hide = ui::opt::HidePenConstantly, inCaps = ui::opt::HidePenConstantlyInCapsMode;
    HiddenPenCursor() { ui::opt::HidePenConstantly = ui::opt::HidePenConstantlyInCapsMode = true; }
    ~HiddenPenCursor() {
        ui::opt::HidePenConstantly = hide;
        ui::opt::HidePenConstantlyInCapsMode = inCaps;
    }
};

TEST_F(StrokeStepTest, PivotCrossOnlyWhileTheInterfaceCaptures) {
    const HiddenPenCursor hidden;
    ui::opt::PivotType = 1;
    Step();
    EXPECT_TRUE(WorldLines(renderer).empty());
    PaintRoom().uiCaptures = true;
    app::Frame().pivot[0] = 1;
    ui::opt::PivotType = 3;
    paint::ResetToolRegistryForTests();  // no tool box: the pivot stays
    paint::RegisterTool(&brush, "Brush");
    renderer.Clear();
    Step();
    EXPECT_EQ(WorldLines(renderer), (std::vector<std::string>{
                                        "(-1 0 0)-(3 0 0) FF00FFFF FFFF0000",
                                        "(1 -2 0)-(1 2 0) FFFFFF00 FF0000FF",
                                        "(1 0 -2)-(1 0 2) FFFF00FF FF00FF00",
                                    }));
}

TEST_F(StrokeStepTest, ScreenGridConditions) {
    const HiddenPenCursor hidden;
    struct Case {
        bool show;
        int size, sub;
        bool drawn;
    } cases[] = {{true, 64, 0, true},  {true, 64, 3, true},   {false, 64, 0, false},
                 {true, 0, 0, false},  {true, 64, -1, false},
                 {true, -8, 0, false}};  // asked for, but the grid draws nothing for a negative size
    const float viewport[4] = {0, 0, float(kWidth), float(kHeight)};
    for (int i = 0; i < 4; ++i) viewer.params.viewport[i] = viewport[i];
    for (const Case& c : cases) {
        renderer.Clear();
        ui::Grid2D().shown = c.show;
        ui::opt::Grid2DSize = c.size;
        ui::opt::Grid2DSub = c.sub;
        Step();
        EXPECT_EQ(!renderer.draws.empty(), c.drawn) << c.show << " " << c.size << " " << c.sub;
    }
}

}  // namespace

namespace {

// A volume merge or subtraction whose boolean failed asks for its step to be
// undone in the next frame and marks the failure: that frame shows the
// failure message before the undo, once, and only while the message is
// wanted; an undo asked for any other reason shows nothing.
TEST_F(StrokeStepTest, AFailedVolumeBooleanIsExplainedBeforeItsUndo) {
    struct Case {
        bool undo, failed, wanted;
        size_t messages;
    };
    const Case cases[] = {
        {true, true, true, 1},    // the failed merge's undo
        {true, false, true, 0},   // another undo request
        {true, true, false, 0},   // "DontShowAgain" cleared
        {false, true, true, 0},   // no undo asked: the mark waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.undo << c.failed << c.wanted);
        testing_support::ModalAnswers answers({1});
        scene::UndoRequested = c.undo ? 1 : 0;
        voxel::BooleanFailedMark = c.failed;
        voxel::ShowBoolFail = c.wanted;
        Step();
        ASSERT_EQ(answers.asked.size(), c.messages);
        if (c.messages) EXPECT_EQ(answers.asked[0], " |BooleanFailure");
        EXPECT_EQ(scene::UndoRequested, 0);
        EXPECT_EQ(voxel::BooleanFailedMark, c.failed && !c.undo);
        // A second frame asks nothing more.
        Step();
        EXPECT_EQ(answers.asked.size(), c.messages);
        voxel::BooleanFailedMark = false;
    }
    voxel::ShowBoolFail = true;
}

}  // namespace
