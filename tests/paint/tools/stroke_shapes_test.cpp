// Stroke shapes and spline strokes: the handlers that edit the points, the
// "SCUN" undo step, the replay plan and its equal-arc redistribution, and the
// per-frame stroke-shape step.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/spline_panel.h"
#include "paint/tools/store_files.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/curve.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"
#include "ui/panels/pen_operation.h"

namespace {

using paint::StrokePoint;
using paint::StrokePointList;

class ShapeTool : public paint::BasicTool {
public:
    bool IsActive() override { return true; }
    void DoDab(float x, float y, float w, float h) override {
        dabs.push_back({x, y, w, h});
        if (onDab) onDab();
    }
    void GetStoreKind(_str* kind, _str* extension) override {
        if (kind) kind->string.Assign("Clip");
        if (extension) extension->string.Assign("clip");
    }
    bool LoadStoreFile(const char* path) override {
        loaded.push_back(path);
        return true;
    }
    struct Dab {
        float x, y, w, h;
    };
    std::vector<Dab> dabs;
    std::vector<std::string> loaded;
    std::function<void()> onDab;  // what the dab reads of the finished shape
};

class StrokeShapes : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::current_path().string() + "/shapes_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::ClearUndoStore();
        paint::AddToolUndoMakers();
        app::ResetInputQueryState();
        paint::ResetStrokeShapes();
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&tool, "Shapes");
        paint::StrokeMode = paint::ShapeMode = 0;
        ui::opt::GeneralPen.PenRadius = 5.0f;
        At(0, 0);
    }
    void TearDown() override {
        paint::ToolUsesBorderMargin = true;
        paint::ResetStrokeShapes();
        paint::ResetToolRegistryForTests();
        paint::StrokeMode = paint::ShapeMode = 0;
        app::ResetInputQueryState();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        paint::ResetRecentStoreFilesForTests();
        WaitForAsyncWrites();
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    void At(float x, float y) {
        pointer[0] = x, pointer[1] = y;
        paint::SetShapePointerForTests(pointer);
    }
    void Click(float x, float y) {
        At(x, y);
        paint::StrokeShapePress();
    }
    static void SetList(const std::vector<StrokePoint>& points) {
        StrokePointList.NValues = 0;
        for (const StrokePoint& p : points) StrokePointList.Add(p);
    }
    static std::vector<float> Xs() {
        std::vector<float> xs;
        for (const StrokePoint& p : StrokePointList) xs.push_back(p.pt2D[0]);
        return xs;
    }

    render_testing::RecordingRenderer renderer;
    std::string folder;
    float pointer[2] = {0, 0};
    ShapeTool tool;
};

TEST_F(StrokeShapes, ClicksAndContourPointsKeepTheirDistance) {
    struct Case {
        int shape;
        bool drag;      // points come from moves with the button held
        float step;     // pixels between the attempts
        int expected;   // points after four attempts, measured from the last point
    };
    const Case cases[] = {
        {paint::kShapeLasso, false, 2.0f, 2},   // 2 px from the last: only every other
        {paint::kShapeLasso, false, 2.1f, 4},
        {paint::kShapeContour, true, 2.4f, 2},  // within sqrt(6)
        {paint::kShapeContour, true, 2.5f, 4},
    };
    for (const Case& c : cases) {
        paint::ResetStrokeShapes();
        paint::ShapeMode = c.shape;
        Click(0, 0);
        app::SetHeldLeftButton(c.drag);
        for (int i = 1; i < 4; ++i) {
            At(c.step * float(i), 0);
            if (c.drag)
                paint::StrokeShapeMove();
            else
                paint::StrokeShapePress();
        }
        app::SetHeldLeftButton(false);
        EXPECT_EQ(StrokePointList.Count(), c.expected) << c.shape << " " << c.step;
    }
}

TEST_F(StrokeShapes, SquareTakesTheSmallerSideAndCircleTheLargerRadius) {
    paint::ShapeMode = paint::kShapeSquare;
    paint::StrokeShapeState& s = paint::ShapeState();
    s.present = true;
    s.rect[0] = 100, s.rect[1] = 100;
    app::SetHeldLeftButton(true);
    At(130, 90);
    paint::StrokeShapeMove();
    EXPECT_EQ(s.rect[2], 10.0f);
    EXPECT_EQ(s.rect[3], -10.0f);

    paint::ShapeMode = paint::kShapeCircle;
    s.centre[0] = s.centre[1] = 50;
    At(53, 40);
    paint::StrokeShapeMove();
    EXPECT_EQ(s.radii[0], 10.0f);
    EXPECT_EQ(s.radii[1], 10.0f);

    // Release finishes the circle into the tool's dab.
    app::SetHeldLeftButton(false);
    paint::StrokeShapeRelease();
    ASSERT_EQ(tool.dabs.size(), 1u);
    // The circle's box grows by the border margin, half the border width.
    EXPECT_EQ(tool.dabs[0].x, 40.0f - paint::BorderWidth / 2);
    EXPECT_EQ(tool.dabs[0].w, 20.0f + paint::BorderWidth);
    EXPECT_FALSE(s.present);
}

TEST_F(StrokeShapes, RightClickCyclesTheNearestPointTiesToTheLowerIndex) {
    paint::ShapeMode = paint::kShapeSpline;
    SetList({paint::MakeStrokePoint(0, 0), paint::MakeStrokePoint(20, 0)});
    for (StrokePoint& p : StrokePointList) p.BSpline = 0;
    At(10, 0);  // as far from both
    struct Kind {
        int sharp, bspline;
    };
    const Kind cycle[] = {{1, 0}, {0, 1}, {0, 0}, {1, 0}};
    for (const Kind& k : cycle) {
        EXPECT_TRUE(paint::SplinePointRightClick());
        EXPECT_EQ(StrokePointList[0].Sharp, k.sharp);
        EXPECT_EQ(StrokePointList[0].BSpline, k.bspline);
        EXPECT_EQ(StrokePointList[1].Sharp, 0);
    }
    At(200, 200);  // beyond 60 px
    EXPECT_FALSE(paint::SplinePointRightClick());
    paint::ShapeMode = paint::kShapeLasso;  // not a spline
    At(10, 0);
    EXPECT_FALSE(paint::SplinePointRightClick());
}

TEST_F(StrokeShapes, EscapeEndsTheSegmentThenClearsWithAnUndoStep) {
    paint::ShapeMode = paint::kShapeSpline;
    Click(0, 0);
    Click(30, 0);
    ASSERT_EQ(StrokePointList.Count(), 2);
    paint::StrokeShapeState& s = paint::ShapeState();
    ASSERT_TRUE(s.present && s.addMode);

    EXPECT_TRUE(paint::StrokeShapeKey(paint::kKeyEscape));
    EXPECT_FALSE(s.addMode);
    EXPECT_TRUE(s.editMode);
    EXPECT_EQ(StrokePointList[1].LastPoint, 1);

    const int before = scene::UndoStore().cursor;
    EXPECT_TRUE(paint::StrokeShapeKey(paint::kKeyEscape));
    EXPECT_EQ(StrokePointList.Count(), 0);
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);

    // The step gives the points back.
    scene::UndoStep();
    ASSERT_EQ(StrokePointList.Count(), 2);
    EXPECT_EQ(StrokePointList[1].pt2D[0], 30.0f);
    EXPECT_EQ(StrokePointList[1].LastPoint, 1);
}

TEST_F(StrokeShapes, ClickOnASegmentsFirstPointContinuesItReversed) {
    paint::StrokeMode = paint::kStrokeModeSplineEx;
    StrokePoint a = paint::MakeStrokePoint(0, 0), b = paint::MakeStrokePoint(50, 0),
                c = paint::MakeStrokePoint(100, 0), d = paint::MakeStrokePoint(0, 80),
                e = paint::MakeStrokePoint(50, 80);
    b.LastPoint = 0;
    c.LastPoint = 1;
    SetList({a, b, c, d, e});
    paint::StrokeShapeState& s = paint::ShapeState();
    s.present = true;
    s.addMode = false;
    s.editMode = true;

    At(1, 1);  // on the first point, released without moving
    EXPECT_TRUE(paint::StrokeShapePress());
    paint::StrokeShapeRelease();
    EXPECT_EQ(Xs(), (std::vector<float>{0, 50, 100, 50, 0}));
    EXPECT_EQ(StrokePointList[1].LastPoint, 1);  // the other segment ends
    EXPECT_EQ(StrokePointList[4].LastPoint, 0);
    EXPECT_EQ(StrokePointList[4].pt2D[1], 0.0f);  // the clicked point is last
    EXPECT_EQ(StrokePointList[4].Radius, 5.0f);
    EXPECT_TRUE(s.addMode);
    EXPECT_FALSE(s.editMode);

    // Adding continues from it.
    Click(-40, 0);
    EXPECT_EQ(StrokePointList.Count(), 6);
    EXPECT_EQ(StrokePointList[5].pt2D[0], -40.0f);
}

TEST_F(StrokeShapes, RedistributionKeepsTheCountOnEqualSteps) {
    std::vector<StrokePoint> samples;
    for (float x : {0.0f, 4.0f, 20.0f}) {
        StrokePoint p = paint::MakeStrokePoint(x, 0);
        p.Radius = x;
        samples.push_back(p);
    }
    paint::RedistributeEqualArc(samples, false, 0, false, 5.0f);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_FLOAT_EQ(samples[0].pt2D[0], 0.0f);
    EXPECT_NEAR(samples[1].pt2D[0], 9.999f, 1e-3f);
    EXPECT_NEAR(samples[2].pt2D[0], 19.998f, 1e-3f);
    EXPECT_NEAR(samples[2].Radius, 19.998f, 1e-3f);
    // Under the constant radius every point takes the pen's.
    paint::RedistributeEqualArc(samples, false, 0, true, 5.0f);
    EXPECT_EQ(samples[1].Radius, 5.0f);
}

TEST_F(StrokeShapes, ReplaySendsTheFirstPointThreeTimesAndPressureFromTheProfile) {
    std::vector<StrokePoint> samples;
    for (int i = 0; i < 3; ++i) {
        StrokePoint p = paint::MakeStrokePoint(float(10 * i), 5);
        p.StrokeParam = 0.5f * float(i);
        p.Radius = 2.0f + float(i);
        samples.push_back(p);
    }
    samples[1].LastPoint = 1;  // point 2 starts a new segment
    const std::vector<paint::ReplayDab> plan = paint::PlanSplineReplay(samples, false, true, false, 4.0f);
    ASSERT_EQ(plan.size(), 5u);
    const bool down[] = {false, false, true, true, false};
    for (size_t j = 0; j < plan.size(); ++j) EXPECT_EQ(plan[j].penDown, down[j]) << j;
    EXPECT_EQ(plan[0].point, 0);
    EXPECT_EQ(plan[1].point, 0);
    EXPECT_EQ(plan[2].point, 0);
    EXPECT_EQ(plan[4].extraRuns, 2);
    EXPECT_TRUE(plan[4].liftBefore);
    EXPECT_FLOAT_EQ(plan[4].radiusFactor, 1.0f);
    EXPECT_EQ(plan[2].pressure, paint::kMaxPenPressure);  // the flat profile

    // A single point gets the maximum pressure whatever the profile says.
    paint::PressureFlowGraph().AddPoint(0, 0.2f, 0);
    paint::PressureFlowGraph().AddPoint(1, 0.2f, 0);
    EXPECT_EQ(paint::PlanSplineReplay(samples, false, true, false, 4).back().pressure, 130);
    samples.resize(1);
    const std::vector<paint::ReplayDab> one = paint::PlanSplineReplay(samples, false, false, false, 0);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[2].pressure, paint::kMaxPenPressure);
    EXPECT_TRUE(one[2].penDown);
}

TEST_F(StrokeShapes, LassoClosesOnItsFirstPointOnlyWithTwoRealPoints) {
    paint::ToolUsesBorderMargin = false;  // the box is the points' own
    paint::ShapeMode = paint::kShapeLasso;
    paint::StrokeShapeState& s = paint::ShapeState();
    Click(100, 100);
    At(101, 101);
    app::SetHeldLeftButton(true);
    paint::StrokeShapeStep();
    EXPECT_TRUE(tool.dabs.empty());
    EXPECT_TRUE(s.present);

    Click(160, 100);
    Click(130, 150);
    ASSERT_EQ(StrokePointList.Count(), 3);
    At(101, 101);
    paint::StrokeShapeStep();
    app::SetHeldLeftButton(false);
    ASSERT_EQ(tool.dabs.size(), 1u);
    EXPECT_EQ(tool.dabs[0].x, 100.0f);
    EXPECT_EQ(tool.dabs[0].y, 100.0f);
    EXPECT_EQ(tool.dabs[0].w, 60.0f);
    EXPECT_EQ(tool.dabs[0].h, 50.0f);
    EXPECT_FALSE(s.present);
    EXPECT_EQ(StrokePointList.Count(), 0);
}

TEST_F(StrokeShapes, SpaceTapOffersTheCircleDiameter) {
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> offered;
    dialogs.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        offered.push_back(r.text);
        *out = "30";
        return true;
    };
    // Without a shape Space does nothing.
    EXPECT_FALSE(paint::StrokeShapeKey(paint::kKeySpace));
    paint::StrokeShapeStep();
    EXPECT_TRUE(offered.empty());

    paint::ShapeMode = paint::kShapeCircle;
    paint::StrokeShapeState& s = paint::ShapeState();
    s.centre[0] = s.centre[1] = 100;
    s.radii[0] = s.radii[1] = 12.5f;
    At(100, 100);
    EXPECT_TRUE(paint::StrokeShapeKey(paint::kKeySpace));
    EXPECT_TRUE(s.moveDrag);
    paint::StrokeShapeStep();  // Space is up again: a tap
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "25.0000");
    EXPECT_EQ(s.radii[0], 15.0f);
    ASSERT_EQ(tool.dabs.size(), 1u);
    EXPECT_EQ(tool.dabs[0].x, 85.0f);
    EXPECT_EQ(tool.dabs[0].w, 30.0f);
}

TEST_F(StrokeShapes, TheStepLoadsAPickedRecentFileIntoTheTool) {
    paint::AddRecentStoreFile("Clip", "/x/one.clip");
    paint::RecentStoreFilePick() = 1;
    paint::StrokeShapeStep();
    ASSERT_EQ(tool.loaded.size(), 1u);
    EXPECT_EQ(tool.loaded[0], "/x/one.clip");
    EXPECT_EQ(paint::RecentStoreFilePick(), 0);
}

TEST_F(StrokeShapes, StrokeModeCheckMovesToAnAllowedEntry) {
    class NoAreas : public ShapeTool {
    public:
        bool AllowsAreaStrokes() override { return false; }
    } other;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&other, "NoAreas");
    paint::StrokeMode = 0, paint::ShapeMode = paint::kShapeLasso;  // the lasso chosen before
    paint::CheckStrokeMode();
    EXPECT_EQ(paint::ShapeMode, 0);
    EXPECT_EQ(paint::StrokeMode, 1);  // entry 1
}

}  // namespace

namespace {

TEST_F(StrokeShapes, PanelMenuFollowsThePressureMode) {
    auto captions = [](int key) {
        std::vector<std::string> out;
        for (const ui::PopupMenuItem& item : paint::SplinePanelItems(key)) out.push_back(item.captionKey);
        return out;
    };
    const std::vector<std::string> shape = captions(2), mode20 = captions(4);
    EXPECT_EQ(shape.size() + 4, mode20.size());
    for (const char* only20 : {"EditPressuerProfile", "Closed_spline", "Hide_radius_preview", "HowToUseSplineStroke"}) {
        EXPECT_EQ(std::count(shape.begin(), shape.end(), only20), 0) << only20;
        EXPECT_EQ(std::count(mode20.begin(), mode20.end(), only20), 1) << only20;
    }
    EXPECT_EQ(shape.front(), "ApplySpl");
    EXPECT_EQ(shape.back(), "LoadSpl");
    EXPECT_EQ(mode20.back(), "HowToUseSplineStroke");
}

TEST_F(StrokeShapes, PanelIconStaysBesideTheSplineInsideTheViewport) {
    const float viewport[4] = {10, 20, 800, 600};
    float at[2];
    EXPECT_FALSE(paint::SplinePanelPlace(viewport, at));  // no points: hidden
    SetList({paint::MakeStrokePoint(100, 300), paint::MakeStrokePoint(200, 250)});
    ASSERT_TRUE(paint::SplinePanelPlace(viewport, at));
    EXPECT_EQ(at[0], 230.0f);
    EXPECT_EQ(at[1], 210.0f);
    SetList({paint::MakeStrokePoint(5000, 0)});  // near the right edge and the top
    ASSERT_TRUE(paint::SplinePanelPlace(viewport, at));
    EXPECT_EQ(at[0], 10.0f + 800 - 57);
    EXPECT_EQ(at[1], 20.0f + 89 - 40);
}

TEST_F(StrokeShapes, ScaleTakesTheIntegerPrefixAndMirrorTwiceRestores) {
    testing_support::ScriptedDialogs dialogs;
    std::string typed;
    dialogs.input = [&](const win32::InputBoxRequest&, std::string* out) {
        *out = typed;
        return true;
    };
    StrokePoint a = paint::MakeStrokePoint(0, 0), b = paint::MakeStrokePoint(20, 10);
    a.OnSurface = b.OnSurface = 1;
    SetList({a, b});
    typed = "150.7";
    paint::ScaleSplinePoints();  // by 1.5 about the centroid (10, 5)
    EXPECT_FLOAT_EQ(StrokePointList[0].pt2D[0], -5.0f);
    EXPECT_FLOAT_EQ(StrokePointList[1].pt2D[1], 12.5f);
    EXPECT_EQ(StrokePointList[0].OnSurface, 0);

    paint::MirrorSplinePoints(-1, 1);
    EXPECT_FLOAT_EQ(StrokePointList[0].pt2D[0], 25.0f);
    paint::MirrorSplinePoints(-1, 1);
    EXPECT_NEAR(StrokePointList[0].pt2D[0], -5.0f, 1e-4f);
    EXPECT_NEAR(StrokePointList[1].pt2D[0], 25.0f, 1e-4f);

    typed = "abc";  // no leading integer: 0 collapses onto the centroid
    paint::ScaleSplinePoints();
    EXPECT_FLOAT_EQ(StrokePointList[0].pt2D[0], 10.0f);
    EXPECT_FLOAT_EQ(StrokePointList[1].pt2D[0], 10.0f);
}

TEST_F(StrokeShapes, SplineFilesRoundTripAndABadFileEmptiesTheList) {
    SetList({paint::MakeStrokePoint(1, 2), paint::MakeStrokePoint(3, 4)});
    const std::string file = folder + "/a.spline";
    {
        FILE_WriteBinStream out(nullptr, false);
        paint::WriteSplineText(out);
        out.SaveAs(file.c_str());
    }
    StrokePointList.NValues = 0;
    paint::LoadSplinePath(file);
    ASSERT_EQ(StrokePointList.Count(), 2);
    EXPECT_EQ(StrokePointList[1].pt2D[1], 4.0f);
    EXPECT_TRUE(paint::ShapeState().editMode);

    testing_support::PutFile(folder, "b.SPLINE", "<SplineGrabber><pts><Spline");
    paint::LoadSplinePath(folder + "/b.SPLINE");
    EXPECT_EQ(StrokePointList.Count(), 0);
    paint::LoadSplinePath(folder + "/missing.spline");
    EXPECT_EQ(StrokePointList.Count(), 0);
    // A failed import leaves the list empty and chooses the spline shape.
    SetList({paint::MakeStrokePoint(1, 2)});
    paint::LoadSplinePath(folder + "/missing.svg");
    EXPECT_EQ(StrokePointList.Count(), 0);
    EXPECT_EQ(paint::ShapeMode, paint::kShapeSpline);
}

}  // namespace

namespace {

TEST_F(StrokeShapes, ScreenReplayTakesFourPixelsForASpacingBelowOne) {
    class Spaced : public ShapeTool {
    public:
        float spacing = 0.333f;
        float GetDabSpacing() override { return spacing; }
    } spaced;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&spaced, "Spaced");
    paint::StrokeMode = paint::kStrokeModeSplineEx;
    struct Case {
        float spacing;
        size_t samples;  // a 100-pixel line: trunc(100 / step + 2) + 1
    };
    const Case cases[] = {{0.333f, 28}, {0.0f, 28}, {4.0f, 28}, {10.0f, 13}};
    for (const Case& c : cases) {
        spaced.spacing = c.spacing;
        SetList({paint::MakeStrokePoint(0, 0), paint::MakeStrokePoint(100, 0)});
        bool screen = false;
        float maxRadius = 0;
        const std::vector<StrokePoint> samples = paint::ReplaySamples(&screen, &maxRadius);
        EXPECT_TRUE(screen);
        EXPECT_EQ(samples.size(), c.samples) << c.spacing;
        EXPECT_NEAR(maxRadius, 5.0f, 1e-4f);  // the control points took the pen radius
        // Equal steps after the redistribution.
        const float step = samples[1].pt2D[0] - samples[0].pt2D[0];
        for (size_t i = 2; i < samples.size(); ++i)
            EXPECT_NEAR(samples[i].pt2D[0] - samples[i - 1].pt2D[0], step, 1e-3f);
    }
}

}  // namespace

namespace {

TEST_F(StrokeShapes, PointTableEditsSurfacePointsInModeTwenty) {
    testing_support::ModalAnswers answers({1});
    paint::StrokeMode = paint::kStrokeModeSplineEx;
    StrokePoint a = paint::MakeStrokePoint(300, 300), b = paint::MakeStrokePoint(400, 300);
    a.OnSurface = b.OnSurface = 1;
    a.Sharp = a.BSpline = 1;
    a.SpacePos[0] = 1, b.SpacePos[0] = 2;
    SetList({a, b});
    const int before = scene::UndoStore().cursor;
    paint::EditSplinePoints();
    ASSERT_EQ(answers.widths.size(), 1u);
    EXPECT_GE(answers.widths[0], 660.0f);
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    ASSERT_EQ(StrokePointList.Count(), 2);
    EXPECT_EQ(StrokePointList[0].OnSurface, 1);
    EXPECT_EQ(StrokePointList[0].Sharp, 1);
    EXPECT_EQ(StrokePointList[0].BSpline, 0);  // a sharp point keeps no B-spline flag
    EXPECT_EQ(StrokePointList[1].SpacePos[0], 2.0f);
    EXPECT_FALSE(paint::ShapeState().pointsDialogOpen);

    // One point off the surface: the screen table.
    StrokePointList[1].OnSurface = 0;
    paint::EditSplinePoints();
    ASSERT_EQ(answers.widths.size(), 2u);
    EXPECT_EQ(answers.widths[0] - answers.widths[1], 660.0f - 525.0f);  // the frame adds the same to both
}

TEST_F(StrokeShapes, CancelledProfileEditKeepsTheOldProfile) {
    testing_support::ModalAnswers answers({2});
    paint::EditPressureProfile();  // an empty profile becomes flat first
    ASSERT_EQ(paint::PressureFlowGraph().PointCount(), 2);
    EXPECT_FLOAT_EQ(paint::PressureProfileAt(0.5f), 1.0f);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("PressureFlowGraph"), std::string::npos);
}

// The area settings of the pen operation drop-down as a new user finds them
// (border width 12, far plane off, depth limit 30) and as its box and sliders
// set them: a finished rectangle then reaches what lies within the depth
// limit behind its picked centre, and nothing beyond the far plane and its
// soft border.
TEST_F(StrokeShapes, TheFarPlaneBoxAndTheDepthSliderLimitAFinishedRectangle) {
    scene::PaintScene& sc = scene::AppScene;
    sc.Clear(true);
    scene_testing::BuildQuadGrid(sc, 4);
    sc.DisplayScale = 1;
    // The 4 x 4 grid fills the 200 x 100 window (x = 50 X, y = 100 - 25 Y);
    // depth = 2 (0.1 z + 0.5): a projection without perspective, doubled by
    // its orthographic scale 1.
    paint::ScreenProjection projection{scene_testing::WholeWindowGridView(), 200, 100, 1};
    paint::SetScreenProjectionOverride(&projection);
    const float border = paint::BorderWidth, limit = paint::DepthLimit;
    const bool far = paint::EnableFarPlane;

    auto* panel = new ui::BaseWidget;
    panel->Width = 640;
    panel->Height = 40;
    // Built without the renderer: the icon sheet, loaded once per process,
    // stays unloaded for the tests that look at it without one.
    comms::cRender::Stub* installed = comms::cRender::GetRenderer();
    comms::cRender::SetRenderer(nullptr);
    ui::FrameWidget* popup = ui::BuildPenOperationSelector(panel, 32);
    comms::cRender::SetRenderer(installed);
    ASSERT_NE(popup, nullptr);
    auto* width = dynamic_cast<ui::SimpleSlider*>(panel->FindChild("$BorderWidth", true));
    auto* depth = dynamic_cast<ui::SimpleSlider*>(panel->FindChild("$DepthLimit", true));
    auto* box = dynamic_cast<ui::TextWidget*>(panel->FindChild("$FarPlane", true));
    ASSERT_TRUE(width && depth && box && box->CheckTarget);
    EXPECT_FLOAT_EQ(width->Value(), 12.0f);
    EXPECT_FLOAT_EQ(depth->Value(), 30.0f);
    EXPECT_FALSE(*box->CheckTarget);

    // The box clicked, the sliders dragged to a border of 4 and a limit of 2.
    box->SendEvent(ui::kEventLeftDown);
    box->SendEvent(ui::kEventLeftUp);
    EXPECT_TRUE(*box->CheckTarget);
    *width->FloatTarget = 4;
    *depth->FloatTarget = 2;

    // A rectangle over the middle of the grid, finished as its release does;
    // its dab reads the area mask at the surface under the centre (depth 1)
    // and at points behind it: the far plane lies at 1 + 2, fading out over
    // the border to 3 + 4.
    float mask[3] = {-1, -1, -1};
    const comms::cVec3 points[3] = {{2, 2, 0}, {2, 2, 10}, {2, 2, 25}};  // depths 1, 3, 6
    tool.onDab = [&] {
        for (int i = 0; i < 3; ++i) mask[i] = paint::MaskAtWorldPoint(paint::Rect{60, 20, 80, 60}, points[i], 0);
    };
    paint::ShapeMode = paint::kShapeRectangle;
    paint::ShapeState().rect[0] = 60, paint::ShapeState().rect[1] = 20;
    paint::ShapeState().rect[2] = 80, paint::ShapeState().rect[3] = 60;
    paint::FinishShape(true, false);
    ASSERT_EQ(tool.dabs.size(), 1u);
    EXPECT_FLOAT_EQ(paint::FarPlaneDepth, 3.0f);
    EXPECT_FLOAT_EQ(mask[0], 1.0f);
    EXPECT_FLOAT_EQ(mask[1], 0.5f);  // on the far plane: half the border left
    EXPECT_FLOAT_EQ(mask[2], 0.0f);  // past the fade

    // With the box off again the whole depth is reached.
    box->SendEvent(ui::kEventLeftDown);
    box->SendEvent(ui::kEventLeftUp);
    paint::FinishShape(true, false);
    EXPECT_FLOAT_EQ(mask[2], 1.0f);

    delete panel;
    paint::BorderWidth = border, paint::DepthLimit = limit, paint::EnableFarPlane = far;
    paint::SetScreenProjectionOverride(nullptr);
    sc.Clear(true);
}

}  // namespace
