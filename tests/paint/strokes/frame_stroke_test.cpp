#include "paint/strokes/frame_stroke.h"

#include <gtest/gtest.h>

#include "tests/support/user_data_folder.h"
#include "app/startup/app_main.h"
#include "app/frame/stroke_state.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

class FrameStroke : public ::testing::Test {
protected:
    void SetUp() override {
        savedHit = scene::AppScene.PenHit;
        paint::ResetStrokeState();
        projection = {comms::cMat4::Identity, 200, 100, 1};
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        scene::AppScene.PenHit = savedHit;
        paint::SetScreenProjectionOverride(nullptr);
        paint::ResetStrokeState();
        app::ResetStrokeStepForTesting();
        app::Frame().strokeSeed = 0;
    }
    paint::ScreenProjection projection;
    scene::SurfacePick savedHit;
    testing_support::TempUserDataFolder userData;
};

TEST_F(FrameStroke, FrameDabUsesTheCursorHitSeedAndEffectiveRadius) {
    scene::AppScene.PenHit.Point = cVec3(0.5f, 0.5f, 0);
    scene::AppScene.PenHit.Hit = 1;
    app::StrokeStep().effectiveRadius = 3;
    app::Frame().strokeSeed = 1234;
    paint::ApplyFrameDab();
    EXPECT_EQ(paint::Stroke.Scene, &scene::AppScene);
    EXPECT_EQ(paint::StrokeSeed, 1234);
    EXPECT_FLOAT_EQ(paint::Stroke.Radius, 3);
    float last[3];
    ASSERT_TRUE(paint::LastDabPoint(last));
    EXPECT_FLOAT_EQ(last[0], 0.5f);

    paint::PenFrame pen;
    pen.penDown = true;
    pen.pressureFactor = 0.25f;
    pen.effectiveRadius = 6;
    paint::PublishPen(pen);
    EXPECT_FLOAT_EQ(paint::PenPressure, 0.25f);
    EXPECT_TRUE(paint::PenDown);
    EXPECT_FLOAT_EQ(paint::BrushRadius, 6);
}

TEST_F(FrameStroke, StoredHitGivesThePenAxisOfTheFaceUnderThePen) {
    scene::PaintScene& sc = scene::AppScene;
    const int firstCorner = sc.Corners.NValues, face = sc.Faces.NValues;
    const int normals[3] = {sc.AddNormal(0, 0, 1), sc.AddNormal(0, 1, 1), sc.AddNormal(0, -1, 1)};
    for (int i = 0; i < 3; ++i) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(sc.AddVertex(float(i), float(i == 2), 0));
        c.NormalIndex = uint32_t(normals[i]);
        sc.AddFaceCorner(face, sc.AddCorner(c));
    }
    sc.AddFaceCorner(face, firstCorner);  // the loop is stored closed
    ASSERT_GT(sc.Faces.NValues, face);
    ASSERT_EQ(sc.Corners.NValues, firstCorner + 3);
    sc.PenHit.Hit = 1;
    sc.PenHit.Face = face;
    paint::StoreStrokeHit();
    EXPECT_NEAR(paint::Stroke.PenNormal.x, 0, 1e-5f);
    EXPECT_NEAR(paint::Stroke.PenNormal.y, 0, 1e-5f);
    EXPECT_NEAR(paint::Stroke.PenNormal.z, 1, 1e-5f);

    // A face outside the scene leaves the axis alone.
    paint::Stroke.PenNormal = cVec3(1, 0, 0);
    sc.PenHit.Face = sc.Faces.NValues + 5;
    paint::StoreStrokeHit();
    EXPECT_FLOAT_EQ(paint::Stroke.PenNormal.x, 1);
    sc.Clear(false);
}

// What the stroke shapes and the spline replay set in the stroke engine: the
// stroke centre with its pick and reference depth, the line-stroke count,
// the segment break, the previous dab and the per-dab radius factor.
TEST_F(FrameStroke, TheShapeAndReplayStateOfTheStrokeEngine) {
    scene::PaintScene& sc = scene::AppScene;
    scene_testing::BuildQuadGrid(sc, 4);
    sc.DisplayScale = 1;
    // The 4 x 4 grid fills the 200 x 100 window: x = 50 X, y up = 25 Y.
    projection.viewProjection = scene_testing::WholeWindowGridView();
    const struct {
        float x, y;
        bool hit;
        int face;
    } centres[] = {{75, 62.5f, true, 9}, {10, 10, true, 0}, {199, 99, true, 15}, {260, 50, false, -1}};
    for (const auto& c : centres) {
        sc.PenHit = scene::SurfacePick();
        paint::SetStrokeCentre(c.x, c.y);
        EXPECT_EQ(sc.PenHit.Cursor[0], c.x);
        EXPECT_EQ(bool(sc.PenHit.Hit), c.hit) << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(sc.PenHit.Face, c.face);
        EXPECT_NEAR(sc.PenHit.Point.x, c.x / 50, 1e-4f);
        EXPECT_NEAR(sc.PenHit.Point.y, c.y / 25, 1e-4f);
        EXPECT_NEAR(sc.PenHit.Point.z, 0, 1e-4f);
    }
    sc.PenHit = scene::SurfacePick();
    paint::SetStrokeCentre(75, 62.5f);
    // The far plane lies DepthLimit behind the pick: its screen depth is the
    // clip depth 0.5 at z = 0, doubled by the orthographic scale 1 of a
    // projection without perspective, plus 2 model units.
    const float limit = paint::DepthLimit, far = paint::FarPlaneDepth;
    paint::DepthLimit = 2;
    paint::SetReferenceDepthFromPick();
    EXPECT_NEAR(paint::FarPlaneDepth, 1.0f + 2.0f, 1e-5f);
    paint::DepthLimit = limit, paint::FarPlaneDepth = far;

    paint::SegmentClicks = 2;
    paint::ClearLineStrokeState();
    EXPECT_EQ(paint::SegmentClicks, 0);

    // Two dabs make a segment; with the break on the next dab starts a path
    // of its own, and a reset makes the current dab the previous one.
    app::StrokeStep().effectiveRadius = 1;
    auto dabAt = [&](float x, float y) {
        sc.PenHit.Hit = 1;
        sc.PenHit.Point = cVec3(x, y, 0);
        paint::ApplyFrameDab();
    };
    dabAt(1, 1);
    dabAt(2, 1);
    EXPECT_EQ(paint::Stroke.PrevPoint, cVec3(1, 1, 0));
    paint::SetStrokeSegmentBreak(true);
    dabAt(3, 3);
    EXPECT_EQ(paint::Stroke.PrevPoint, cVec3(3, 3, 0));
    EXPECT_EQ(paint::Stroke.CurPoint, cVec3(3, 3, 0));
    paint::SetStrokeSegmentBreak(false);
    dabAt(3.5f, 3);
    EXPECT_EQ(paint::Stroke.PrevPoint, cVec3(3, 3, 0));
    paint::Stroke.DabPhase = 0.7f;
    paint::ResetPreviousDab(false);
    EXPECT_EQ(paint::Stroke.PrevPoint, cVec3(3.5f, 3, 0));
    EXPECT_FLOAT_EQ(paint::Stroke.DabPhase, 0.7f);
    paint::ResetPreviousDab(true);
    EXPECT_FLOAT_EQ(paint::Stroke.DabPhase, 0);

    // The radius factor scales the frame's dab.
    paint::DabRadiusFactor() = 0.5f;
    app::StrokeStep().effectiveRadius = 4;
    dabAt(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(paint::Stroke.Radius, 2);
    paint::DabRadiusFactor() = 1;
    sc.Clear(false);
}

}  // namespace
