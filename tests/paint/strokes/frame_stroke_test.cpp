#include "paint/strokes/frame_stroke.h"

#include <gtest/gtest.h>

#include "tests/support/user_data_folder.h"
#include "app/appmain.h"
#include "app/stroke_state.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"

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

}  // namespace
