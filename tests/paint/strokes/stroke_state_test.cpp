#include "paint/strokes/stroke_state.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/tool_registry.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/user_data_folder.h"
#include "scene/model/paint_scene.h"

namespace {

using comms::cVec3;
using paint::Stroke;

// A projection that maps world x, y to window pixels 1:1 (2 x 2 viewport,
// identity matrix), so that screen distances are world distances.
paint::ScreenProjection kFlat;

class StrokeStateTest : public ::testing::Test {
protected:
    // Tool switches read and write tool presets under the user data folder.
    testing_support::TempUserDataFolder userData;
    void SetUp() override {
        paint::ResetStrokeState();
        kFlat = {comms::cMat4::Identity, 2, 2, 1};
        paint::SetScreenProjectionOverride(&kFlat);
        paint::CurrentPen = &pen;
        FarLastDab();
    }
    // The last dab of an earlier stroke lies far from the points used here.
    static void FarLastDab() { Stroke.PrevPoint = cVec3(-100, -100, 0); }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::CurrentPen = nullptr;
        paint::ResetStrokeState();
    }
    // One dab at p (a hit) or a miss.
    void Dab(const cVec3& p, float radius, bool hit = true) {
        scene.PenHit.Point = p;
        scene.PenHit.Hit = hit ? 1 : 0;
        paint::ApplyPenDab(scene, radius);
    }
    static void ExpectNear(const cVec3& a, const cVec3& b, float eps = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }

    scene::PaintScene scene;
    paint::BasicPenShape pen;
};

TEST_F(StrokeStateTest, StartUpValues) {
    EXPECT_EQ(Stroke.Scene, nullptr);
    EXPECT_EQ(Stroke.Pick, nullptr);
    EXPECT_FLOAT_EQ(Stroke.MinRadius, 0.000001f);
    EXPECT_FLOAT_EQ(Stroke.PressureScale, 1);
    EXPECT_FLOAT_EQ(Stroke.Smoothing, 0.85f);
    ExpectNear(Stroke.PenNormal, cVec3(0, 1, 0));
    ExpectNear(Stroke.MirrorSigns, cVec3(1, 1, 1));
}

TEST_F(StrokeStateTest, FirstAndSecondDabOfAStroke) {
    Dab(cVec3(10, 0, 0), 2);
    EXPECT_EQ(Stroke.Scene, &scene);
    EXPECT_EQ(Stroke.Pick, &scene.PenHit);
    ExpectNear(Stroke.PrevPoint, cVec3(10, 0, 0));
    ExpectNear(Stroke.CurPoint, cVec3(10, 0, 0));
    ExpectNear(Stroke.RefPoint, cVec3(10, 0, 0));
    ExpectNear(Stroke.Centre, cVec3(10, 0, 0));
    EXPECT_FLOAT_EQ(Stroke.Radius, 2);
    EXPECT_FLOAT_EQ(Stroke.PrevRadius, 2);

    Dab(cVec3(16, 0, 0), 3);
    ExpectNear(Stroke.PrevPoint, cVec3(10, 0, 0));
    ExpectNear(Stroke.CurPoint, cVec3(16, 0, 0));
    ExpectNear(Stroke.Centre, cVec3(13, 0, 0));
    ExpectNear(Stroke.Direction, cVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(Stroke.Radius, 3);
    EXPECT_FLOAT_EQ(Stroke.PrevRadius, 2);
    EXPECT_FLOAT_EQ(paint::RadiusAt(0.5f, false), 2.5f);
    EXPECT_FLOAT_EQ(Stroke.MaxRadius, 2);  // refreshed by the next curve set-up
    paint::SetupStrokeCurve();
    EXPECT_FLOAT_EQ(Stroke.MaxRadius, 3);
    EXPECT_FLOAT_EQ(paint::RadiusAt(2.0f, true), 3);    // clamped to MaxRadius
    EXPECT_FLOAT_EQ(paint::RadiusAt(-50.0f, true), 1e-10f);
}

TEST_F(StrokeStateTest, RadiusClamps) {
    Stroke.MinRadius = 0.2f;
    Dab(cVec3(0, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(Stroke.Radius, 0.2f);
    EXPECT_FLOAT_EQ(Stroke.PressureScale, 0.5f);
    Dab(cVec3(5, 0, 0), 1);
    EXPECT_FLOAT_EQ(Stroke.PrevPressureScale, 0.5f);
    EXPECT_FLOAT_EQ(Stroke.PressureScale, 1);
    Dab(cVec3(10, 0, 0), 1);
    // Never below half the previous radius, also across a missed pick.
    Dab(cVec3(0, 0, 0), 8, false);
    EXPECT_EQ(Stroke.Pick, nullptr);
    Dab(cVec3(9, 9, 0), 0.1f);
    EXPECT_FLOAT_EQ(Stroke.Radius, 0.5f);
    Dab(cVec3(0, 20, 0), 8);
    Dab(cVec3(0, 40, 0), 8);
    Dab(cVec3(0, 60, 0), 1);  // compared with the radius two dabs back
    EXPECT_FLOAT_EQ(Stroke.Radius, 4);
}

TEST_F(StrokeStateTest, MissEndsThePathAndTheNextHitStartsANewOne) {
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(5, 0, 0), 1);
    Dab(cVec3(7, 0, 0), 1, false);
    EXPECT_EQ(Stroke.Pick, nullptr);
    ExpectNear(Stroke.CurPoint, cVec3(5, 0, 0));  // the miss changes no centre
    Dab(cVec3(30, 0, 0), 1);
    ExpectNear(Stroke.PrevPoint, cVec3(30, 0, 0));
    ExpectNear(Stroke.CurPoint, cVec3(30, 0, 0));
}

TEST_F(StrokeStateTest, PressWhereTheLastDabWasWaitsForTheFirstMove) {
    Stroke.PrevPoint = cVec3(4, 4, 0);
    Dab(cVec3(4, 4, 0), 1);
    EXPECT_EQ(Stroke.Pick, nullptr);
    Dab(cVec3(9, 4, 0), 1);
    ExpectNear(Stroke.PrevPoint, cVec3(9, 4, 0));
    EXPECT_EQ(Stroke.Pick, &scene.PenHit);
}

TEST_F(StrokeStateTest, StillPenCollapsesThePreviousPoint) {
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(6, 0, 0), 1);
    Dab(cVec3(6.01f, 0, 0), 1);
    // The next frame at the same point finds the pen within 0.05 pixels of
    // PrevPoint.
    const cVec3 centre = Stroke.Centre, direction = Stroke.Direction;
    Dab(cVec3(6.01f, 0, 0), 2);
    ExpectNear(Stroke.PrevPoint, cVec3(6.01f, 0, 0));
    ExpectNear(Stroke.CurPoint, cVec3(6.01f, 0, 0));
    ExpectNear(Stroke.Centre, centre);
    ExpectNear(Stroke.Direction, direction);
    EXPECT_FLOAT_EQ(Stroke.PrevRadius, 2);
}

TEST_F(StrokeStateTest, SpotModes) {
    paint::StrokeMode = paint::kStrokeSpots;
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(6, 0, 0), 1);
    EXPECT_TRUE(Stroke.SpotMode);
    ExpectNear(Stroke.Centre, cVec3(6, 0, 0));

    paint::StrokeMode = 0;
    pen.DrawBySpots = true;
    Dab(cVec3(12, 0, 0), 1);
    EXPECT_TRUE(Stroke.SpotMode);
    pen.UseSpacing = true;  // spacing switches spots off for good
    Dab(cVec3(18, 0, 0), 1);
    EXPECT_FALSE(Stroke.SpotMode);
    EXPECT_FALSE(pen.DrawBySpots);
    ExpectNear(Stroke.Centre, cVec3(15, 0, 0));
}

TEST_F(StrokeStateTest, TurningPathBendsTheSegmentIntoACurve) {
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(10, 0, 0), 1);
    Dab(cVec3(20, 5, 0), 1);
    paint::SetupStrokeCurve();
    ASSERT_TRUE(Stroke.CurveMode);
    ExpectNear(paint::StrokeCurvePoint(0), Stroke.PrevPoint);
    ExpectNear(paint::StrokeCurvePoint(1), Stroke.CurPoint);
    // The curve leaves PrevPoint along the previous segment's direction.
    const cVec3 tangent = Stroke.CurveA.Normalized();
    ExpectNear(tangent, cVec3(1, 0, 0));

    // The next dab's tangent reference is the point just before the end.
    const cVec3 before = paint::StrokeCurvePoint(0.99f);
    Dab(cVec3(30, 5, 0), 1);
    ExpectNear(Stroke.RefPoint, before);
}

TEST_F(StrokeStateTest, StraightSegments) {
    struct Case {
        const char* name;
        cVec3 third;
        int mode;
    };
    const Case cases[] = {
        {"short segment", cVec3(12, 2, 0), 0},
        {"line mode", cVec3(20, 5, 0), paint::kStrokeLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint::ResetStrokeState();
        FarLastDab();
        paint::StrokeMode = c.mode;
        Dab(cVec3(0, 0, 0), 1);
        Dab(cVec3(10, 0, 0), 1);
        Dab(c.third, 1);
        paint::SetupStrokeCurve();
        EXPECT_FALSE(Stroke.CurveMode);
    }
}

// A tool whose dab segments stay straight (like the plane and sculpt tools).
class StraightTool : public paint_testing::FakeTool {
public:
    bool ToolAllowsCurves() override { return false; }
};

TEST_F(StrokeStateTest, ToolThatRefusesCurvesKeepsSegmentsStraight) {
    static StraightTool tool;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&tool, "StraightTestTool");
    paint::ActivateToolByName("StraightTestTool");
    ASSERT_EQ(paint::GetActiveTool(), &tool);
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(10, 0, 0), 1);
    Dab(cVec3(20, 5, 0), 1);
    paint::SetupStrokeCurve();
    EXPECT_FALSE(Stroke.CurveMode);
    paint::ResetToolRegistryForTests();
    paint::SetupStrokeCurve();
    EXPECT_TRUE(Stroke.CurveMode);
}

TEST_F(StrokeStateTest, SmoothingFollowsTheTurn) {
    EXPECT_NEAR(paint::CurveSmoothingProfile(0), 0.49f, 1e-5f);
    EXPECT_NEAR(paint::CurveSmoothingProfile(0.3f), 0.87f, 1e-5f);
    EXPECT_NEAR(paint::CurveSmoothingProfile(0.71f), 0.87f, 1e-5f);
    EXPECT_LT(paint::CurveSmoothingProfile(0.9f), 0.1f);
    EXPECT_NEAR(paint::CurveSmoothingProfile(2), 0.06f, 1e-5f);
    EXPECT_NEAR(paint::CurveSmoothingProfile(NAN), 0.49f, 1e-5f);

    // An S-bend: the path turns the other way than before.
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(10, 0, 0), 1);
    Dab(cVec3(20, 5, 0), 1);
    Dab(cVec3(30, 5, 0), 1);
    paint::SetupStrokeCurve();
    EXPECT_NEAR(Stroke.Smoothing, 0.49f, 1e-5f);

    paint::StrokeMode = paint::kStrokeCurves;
    paint::SetupStrokeCurve();
    EXPECT_FLOAT_EQ(Stroke.Smoothing, 1);
}

TEST_F(StrokeStateTest, MirrorCopiesOfEveryCombination) {
    paint::SymmetryFlags = 7;
    paint::SymmetryMode = 0;
    paint::SymmetryCentre = cVec3(1, 1, 1);
    scene.PenHit.Face = 12;
    Dab(cVec3(3, 4, 5), 1);
    // m - centre = (2, 3, 4) mirrored by the copy's signs (bit 0 x, 1 y, 2 z).
    for (int h = 1; h < 8; ++h) {
        const cVec3 m(h & 1 ? -1 : 3, h & 2 ? -2 : 4, h & 4 ? -3 : 5);
        ExpectNear(Stroke.CopyCur[h], m);
        EXPECT_EQ(Stroke.CopyFace[h], 12) << h;  // the cast along the normal finds no face: the pick's face stays
    }
    ExpectNear(Stroke.CopyNormal[1], cVec3(0, 1, 0));
    ExpectNear(Stroke.CopyNormal[2], cVec3(0, -1, 0));

    Dab(cVec3(9, 4, 5), 1);
    ExpectNear(Stroke.CopyPrev[1], cVec3(-1, 4, 5));
    ExpectNear(Stroke.CopyCur[1], cVec3(-7, 4, 5));
    ExpectNear(Stroke.CopyCentre[1], cVec3(-4, 4, 5));
    // The pass put the main state back.
    ExpectNear(Stroke.CurPoint, cVec3(9, 4, 5));
    ExpectNear(Stroke.MirrorSigns, cVec3(1, 1, 1));
}

TEST_F(StrokeStateTest, ACustomTransformIsNotAppliedWhileItCannotBeBuilt) {
    paint::SymmetryFlags = 1;
    Dab(cVec3(3, 0, 0), 1);
    ExpectNear(Stroke.CopyCur[1], cVec3(-3, 0, 0));
    paint::SymmetryMode = -1;
    Dab(cVec3(9, 0, 0), 1);
    ExpectNear(Stroke.CopyCur[1], cVec3(-3, 0, 0));  // no copy this time
    ExpectNear(Stroke.CurPoint, cVec3(9, 0, 0));
}

TEST_F(StrokeStateTest, EndStrokeEmptiesThePendingLayerListAndKeepsThePath) {
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(5, 0, 0), 1);
    scene.LayerListXml.Set("5\n<Layers/>");
    paint::EndStroke();  // also pushes the surface undo step (nothing changed)
    EXPECT_STREQ(scene.LayerListXml.c_str(), "");
    EXPECT_EQ(Stroke.Pick, &scene.PenHit);
    ExpectNear(Stroke.CurPoint, cVec3(5, 0, 0));
    // Without a scene the stroke end does nothing harmful.
    Stroke.Scene = nullptr;
    paint::EndStroke();
}

TEST_F(StrokeStateTest, LinePreviewRestoresThePath) {
    Dab(cVec3(0, 0, 0), 1);
    Dab(cVec3(10, 0, 0), 1);
    const cVec3 prev = Stroke.PrevPoint, cur = Stroke.CurPoint, ref = Stroke.RefPoint;
    paint::StrokeMode = paint::kStrokeLines;
    paint::DrawLinePreview(20, 20, 0, 0);  // no fixed point yet
    paint::DrawLinePreview(20, 20, 0, 1);
    paint::StrokeMode = paint::kStrokeCurves;
    paint::DrawLinePreview(20, 20, 0, 1);  // drawn over the 2D texture view (not on screen here)
    ExpectNear(Stroke.PrevPoint, prev);
    ExpectNear(Stroke.CurPoint, cur);
    ExpectNear(Stroke.RefPoint, ref);
}

TEST_F(StrokeStateTest, StrokeModeSelectorEntries) {
    EXPECT_EQ(paint::kStrokeModeEntries[7].strokeMode, 5);  // "PENPRESS_CURVES"
    EXPECT_EQ(paint::kStrokeModeEntries[7].shapeMode, 0);
    EXPECT_EQ(paint::kStrokeModeEntries[11].strokeMode, 0);  // "DRAW_BY_RECT_HINT"
    EXPECT_EQ(paint::kStrokeModeEntries[11].shapeMode, 11);
    EXPECT_STREQ(paint::kStrokeModeEntries[18].hintKey, "DRAW_BY_SRC_POLY");
    EXPECT_EQ(paint::kStrokeModeEntries[18].strokeMode, 9);
}

}  // namespace
