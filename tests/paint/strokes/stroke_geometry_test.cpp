#include "paint/strokes/stroke_geometry.h"

#include <cmath>

#include <gtest/gtest.h>

#include "comms/core/half.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "tests/support/vec_expect.h"

namespace {

using comms::cVec3;
using testing_support::ExpectNear;
using paint::Stroke;

class StrokeGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::PenRotation = 0;
    }
    void TearDown() override {
        paint::ResetStrokeState();
        paint::SetScreenProjectionOverride(nullptr);
        paint::CurrentPen = nullptr;
        paint::ShapeRoundProfile = false;
    }
};

TEST_F(StrokeGeometryTest, SegmentOffsets) {
    const cVec3 a(0, 0, 0), b(10, 0, 0);
    float t = -1;
    ExpectNear(paint::SegmentOffset(cVec3(14, 3, 0), a, b, t), cVec3(4, 3, 0));
    EXPECT_FLOAT_EQ(t, 1);
    ExpectNear(paint::SegmentOffsetFree(cVec3(14, 3, 0), a, b, t), cVec3(4, 3, 0));
    EXPECT_FLOAT_EQ(t, 1.4f);
    ExpectNear(paint::SegmentOffset(cVec3(5, 0, 0), a, b, t), cVec3(0, 0, 0));
    EXPECT_FLOAT_EQ(t, 0.5f);
    ExpectNear(paint::SegmentOffset(cVec3(-2, 1, 0), a, b, t), cVec3(-2, 1, 0));
    EXPECT_FLOAT_EQ(t, 0);
    ExpectNear(paint::SegmentOffset(cVec3(1, 2, 3), a, a, t), cVec3(1, 2, 3));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(paint::PointSegmentDistance3D(cVec3(5, 3, 4), a, b, t), 5);

    EXPECT_FLOAT_EQ(paint::PointSegmentDistance2D(13, 4, 0, 0, 10, 0, t), 5);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_FLOAT_EQ(paint::PointSegmentDistance2D(4, 3, 0, 0, 10, 0, t), 3);
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_FLOAT_EQ(paint::PointSegmentDistance2D(3, 4, 0, 0, 0, 0, t), 5);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST_F(StrokeGeometryTest, ConeSegmentOffset) {
    const cVec3 a(0, 0, 0), b(10, 0, 0);
    float t;
    // Equal radii: the nearest axis point is the projection.
    ExpectNear(paint::ConeSegmentOffset(cVec3(4, 2, 0), a, b, 1, 1, t), cVec3(0, 2, 0));
    EXPECT_FLOAT_EQ(t, 0.4f);
    // A wider start pulls the touching point towards the start.
    paint::ConeSegmentOffset(cVec3(4, 2, 0), a, b, 3, 1, t);
    EXPECT_LT(t, 0.4f);
    // One end sphere contains the other.
    ExpectNear(paint::ConeSegmentOffset(cVec3(4, 2, 0), a, b, 20, 1, t), cVec3(4, 2, 0));
    EXPECT_FLOAT_EQ(t, 0);
    ExpectNear(paint::ConeSegmentOffset(cVec3(4, 2, 0), a, b, 1, 20, t), cVec3(-6, 2, 0));
    EXPECT_FLOAT_EQ(t, 1);
}

TEST_F(StrokeGeometryTest, CubicRoots) {
    double r[3];
    ASSERT_EQ(paint::SolveMonicCubic(-6, 11, -6, r), 3);
    EXPECT_NEAR(r[0], 1, 1e-9);
    EXPECT_NEAR(r[1], 2, 1e-9);
    EXPECT_NEAR(r[2], 3, 1e-9);
    ASSERT_EQ(paint::SolveMonicCubic(0, 1, -2, r), 1);  // t^3 + t - 2 = (t - 1)(t^2 + t + 2)
    EXPECT_NEAR(r[0], 1, 1e-9);
    ASSERT_EQ(paint::SolveMonicCubic(0, 0, 0, r), 3);
    EXPECT_EQ(r[0], 0);
}

TEST_F(StrokeGeometryTest, StrokeReferenceCases) {
    Stroke.PrevPoint = cVec3(0, 0, 0);
    Stroke.CurPoint = cVec3(10, 0, 0);
    float t = -1;
    ExpectNear(paint::GetStrokeOffset(cVec3(5, 2, 0), t), cVec3(0, 2, 0));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(paint::GetStrokeDistance(cVec3(12, 0, 0)), 2);
    ExpectNear(paint::StrokePointOffset(cVec3(0, 0, 0), 0.5f), cVec3(-5, 0, 0));

    // Spot mode: from the current centre, t unchanged.
    Stroke.SpotMode = true;
    t = 0.25f;
    ExpectNear(paint::GetStrokeOffset(cVec3(5, 2, 0), t), cVec3(-5, 2, 0));
    EXPECT_FLOAT_EQ(t, 0.25f);
    Stroke.SpotMode = false;

    // Brush path in direct-points mode.
    Stroke.DirectPoints = true;
    // The path is a view of the dab list.
    auto path = [](std::initializer_list<cVec3> centres) {
        paint::DabList.Clear();
        for (const cVec3& c : centres) {
            paint::BrushDab d;
            d.Center = c;
            d.Radius = 1;
            paint::DabList.AddDab(d);
        }
    };
    path({cVec3(0, 0, 0), cVec3(0, 10, 0), cVec3(0, 20, 0)});
    ASSERT_EQ(paint::BrushPath.size(), 3u);
    EXPECT_EQ(paint::BrushPath[1].Position, cVec3(0, 10, 0));
    ExpectNear(paint::GetStrokeOffset(cVec3(1, 11, 0), t), cVec3(1, 1, 0));
    EXPECT_FLOAT_EQ(t, 0.5f);
    ExpectNear(paint::GetStrokeOffset(cVec3(0, 19, 0), t), cVec3(0, -1, 0));
    EXPECT_FLOAT_EQ(t, 1);
    path({cVec3(0, 0, 0)});
    paint::GetStrokeOffset(cVec3(7, 7, 7), t);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(paint::GetStrokeDistance(cVec3(0, 3, 4)), 5);
    paint::DabList.Clear();  // an empty path: the segment again
    EXPECT_FLOAT_EQ(paint::GetStrokeDistance(cVec3(5, 3, 0)), 3);
}

TEST_F(StrokeGeometryTest, CurveParameterIsRemappedBySmoothing) {
    // C(t) = (10 t, 5 t^2, 0); the point at curve parameter 0.5 lies on it.
    Stroke.PrevPoint = cVec3(0, 0, 0);
    Stroke.CurPoint = cVec3(10, 5, 0);
    Stroke.CurveMode = true;
    Stroke.CurveA = cVec3(10, 0, 0);
    Stroke.CurveC = cVec3(0, 5, 0);
    Stroke.CurveASq = 100;
    Stroke.CurveDen = 2 * 25;
    Stroke.CurveLin = 0;
    const struct {
        float smoothing, t;
    } cases[] = {{1, 0.5f}, {0.1f, 0.275f}};
    for (const auto& c : cases) {
        Stroke.Smoothing = c.smoothing;
        float t = -1;
        ExpectNear(paint::GetStrokeOffset(cVec3(5, 1.25f, 0), t), cVec3(0, 0, 0), 1e-3f);
        EXPECT_NEAR(t, c.t, 1e-4f);
    }
    // A point off the curve: the offset is perpendicular to the tangent.
    float t;
    const cVec3 off = paint::GetStrokeOffset(cVec3(5, 1.25f, 0) + cVec3(-1, 2, 0) * 0.3f, t);
    EXPECT_NEAR(off.Dot(paint::StrokeDirectionAt(0.5f)), 0, 1e-3f);
    EXPECT_NEAR(off.Length(), std::sqrt(5.0f) * 0.3f, 1e-3f);
    ExpectNear(paint::StrokePointOffset(cVec3(0, 0, 0), 1), cVec3(-10, -5, 0));
}

TEST_F(StrokeGeometryTest, ClippedProjection) {
    // w = z: points with negative z lie behind the camera.
    comms::cMat4 m = comms::cMat4::Identity;
    m.At(2, 3) = 1;
    m.At(3, 3) = 0;
    const paint::ScreenProjection pr{m, 200, 100, 1};
    paint::SetScreenProjectionOverride(&pr);
    cVec3 p(1, 1, 2);
    paint::WorldToScreenClipped(p);
    ExpectNear(p, cVec3(150, 25, 2));
    cVec3 behind(1, 1, -2);
    paint::WorldToScreenClipped(behind);
    EXPECT_FLOAT_EQ(behind.z, -1000);
    cVec3 onPlane(1, 1, 0);
    paint::WorldToScreenClipped(onPlane);
    EXPECT_FLOAT_EQ(onPlane.z, -1000);
    EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));
    cVec3 q(1, 1, 2);
    paint::WorldToScreenPoint(q);
    EXPECT_FLOAT_EQ(q.z, 1);
}

TEST_F(StrokeGeometryTest, OrthographicDepthAndInverse) {
    comms::cMat4 m = comms::cMat4::Identity;
    const paint::ScreenProjection ortho{m, 100, 100, 3};
    paint::SetScreenProjectionOverride(&ortho);
    ExpectNear(paint::WorldToScreenCopy(cVec3(0, 0, 0.5f)), cVec3(50, 50, 3));

    // A perspective matrix round trip through ScreenToWorld.
    m.At(2, 3) = 1;
    m.At(3, 2) = -0.2f;
    m.At(3, 3) = 0;
    const paint::ScreenProjection persp{m, 640, 480, 1};
    paint::SetScreenProjectionOverride(&persp);
    const cVec3 world(0.3f, -0.2f, 4);
    cVec3 p = world;
    paint::WorldToScreenPoint(p);
    paint::ScreenToWorld(p);
    ExpectNear(p, world, 1e-3f);
}

TEST_F(StrokeGeometryTest, TextureTileWrap) {
    scene::PaintScene s;
    auto* set = new scene::RTUVSet();
    set->TexSizeX = 2048;
    set->TexSizeY = 1024;
    s.UVSets.Add(set);
    s.ActiveTextureSet = 0;
    paint::SetUVWrapOrigin(s, 0.5f, 0.5f, 0);
    int x = -1, y = -1;
    paint::WrapTexelToTile(x, y);
    EXPECT_EQ(x, 2047);
    EXPECT_EQ(y, 1023);
    float uv[2] = {1.7f, -0.2f};
    paint::WrapUVToTile(uv);
    EXPECT_NEAR(uv[0], 0.7f, 1e-5f);
    EXPECT_NEAR(uv[1], 0.8f, 1e-5f);

    // A tile around texel (3072, 512): offset (2048, 0).
    paint::SetUVWrapOrigin(s, 3072, 512, 2);
    EXPECT_EQ(paint::UVWrapState.Offset[0], 2048);
    EXPECT_EQ(paint::UVWrapState.Offset[1], 0);
    x = 10, y = -1;
    paint::WrapTexelToTile(x, y);
    EXPECT_EQ(x, 2058);
    EXPECT_EQ(y, 1023);
    float texel[2] = {10, 1030};
    paint::WrapTexelCoordsToTile(texel);
    EXPECT_NEAR(texel[0], 2058, 1e-2f);
    EXPECT_NEAR(texel[1], 6, 1e-2f);

    // An index beyond the sets is repaired and the wrap left as it was.
    s.ActiveTextureSet = 5;
    paint::SetUVWrapOrigin(s, 0.1f, 0.1f, 0);
    EXPECT_EQ(s.ActiveTextureSet, 0);
    EXPECT_EQ(paint::UVWrapState.Offset[0], 2048);
    s.ActiveTextureSet = -2;
    paint::SetUVWrapOrigin(s, 0.1f, 0.1f, 0);
    EXPECT_EQ(s.ActiveTextureSet, 0);
}

TEST_F(StrokeGeometryTest, RectangleCoverage) {
    const paint::Rect r{10, 10, 20, 10};
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 11, 11, 0), 1);
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 9, 11, 0), 0);
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 10, 15, 0), 1);
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 10, 15, 2), 0);
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 11, 15, 2), 0.5f);
    EXPECT_FLOAT_EQ(paint::RectCoverage(r, 20, 15, 2), 1);
    EXPECT_FLOAT_EQ(paint::RectInsideDistance(r, 12, 15), 2);
    EXPECT_FLOAT_EQ(paint::RectInsideDistance(r, 5, 15), -5);
    paint::ShapeRoundProfile = true;
    // r = 5: m = 2 gives (25 - 9) / 10, the middle (m = r) gives r / 2.
    EXPECT_FLOAT_EQ(paint::RectInsideDistance(r, 12, 15), 1.6f);
    EXPECT_FLOAT_EQ(paint::RectInsideDistance(r, 20, 15), 2.5f);
}

float Handedness(const cVec3& x, const cVec3& n, const cVec3& y) { return cVec3::Cross(x, y).Dot(n); }

TEST_F(StrokeGeometryTest, PenFrameIsOrthonormalAroundThePenAxis) {
    Stroke.ViewUp = cVec3(0, 1, 0);
    struct Case {
        cVec3 normal, axis;
    };
    const Case cases[] = {
        {cVec3(0, 0, 1), cVec3(0, 0, 1)},
        {cVec3(0, 1, 0), cVec3(0, 1, 0)},  // up along the normal: fallback up
        {cVec3(0, 0, 0), cVec3(1, 0, 0)},  // no normal: the X axis
        {cVec3(3, 4, 0), cVec3(0.6f, 0.8f, 0)},
    };
    for (const Case& c : cases) {
        Stroke.PenNormal = c.normal;
        cVec3 x, n, y;
        paint::PenLocalFrame(x, n, y, false);
        ExpectNear(n, c.axis);
        EXPECT_NEAR(x.Length(), 1, 1e-4f);
        EXPECT_NEAR(y.Length(), 1, 1e-4f);
        EXPECT_NEAR(x.Dot(y), 0, 1e-4f);
        EXPECT_NEAR(x.Dot(n), 0, 1e-4f);
        EXPECT_NEAR(y.Dot(n), 0, 1e-4f);
    }
    // Facing the viewer with no rotation: y points down the view's up.
    Stroke.PenNormal = cVec3(0, 0, 1);
    cVec3 x, n, y;
    paint::PenLocalFrame(x, n, y, false);
    const float hand = Handedness(x, n, y);
    // A mirror pass flips the handedness.
    Stroke.MirrorSigns = cVec3(-1, 1, 1);
    paint::PenLocalFrame(x, n, y, false);
    EXPECT_NEAR(Handedness(x, n, y), -hand, 1e-4f);
    // The 2D texture view uses the fixed axis: the pen is over it when the
    // stroke's pick hit the texture (the view itself does not answer yet).
    Stroke.MirrorSigns = cVec3(1, 1, 1);
    scene::SurfacePick pick;
    pick.TextureHit = 1;
    Stroke.Pick = &pick;
    paint::PenLocalFrame(x, n, y, false);
    Stroke.Pick = nullptr;
    ExpectNear(n, cVec3(0, 0, -1));
}

TEST_F(StrokeGeometryTest, PenFrameRandomDrawsRepeatWithTheStrokeSeed) {
    paint::BasicPenShape pen;
    pen.RandomFlipX = pen.RandomFlipY = true;
    paint::CurrentPen = &pen;
    Stroke.PenNormal = cVec3(0, 0, 1);
    Stroke.ViewUp = cVec3(0, 1, 0);

    // Two draws even without jitter: the third draw of the seed comes next.
    comms::RandomSeed(77);
    comms::RandomFloat();
    comms::RandomFloat();
    const float third = comms::RandomFloat();
    comms::RandomSeed(77);
    cVec3 x1, n1, y1;
    paint::PenLocalFrame(x1, n1, y1, true);
    EXPECT_EQ(comms::RandomFloat(), third);

    comms::RandomSeed(77);
    cVec3 x2, n2, y2;
    paint::PenLocalFrame(x2, n2, y2, true);
    ExpectNear(x1, x2);
    ExpectNear(y1, y2);

    // Without the stroke options nothing is drawn and nothing flips.
    comms::RandomSeed(77);
    const float first = comms::RandomFloat();
    comms::RandomSeed(77);
    cVec3 x3, n3, y3;
    paint::PenLocalFrame(x3, n3, y3, false);
    EXPECT_EQ(comms::RandomFloat(), first);

    // Rotation along the motion turns the frame to the stroke direction.
    pen.RandomFlipX = pen.RandomFlipY = false;
    pen.RotateAlongMotion = true;
    Stroke.Direction = cVec3(1, 0, 0);
    paint::PenLocalFrame(x3, n3, y3, true);
    EXPECT_NEAR(std::fabs(y3.Dot(Stroke.Direction)), 1, 1e-4f);
    EXPECT_NEAR(x3.Dot(Stroke.Direction), 0, 1e-4f);
    // No motion, or motion along the pen axis: still a full frame.
    for (const cVec3& d : {cVec3(0, 0, 0), cVec3(0, 0, 2)}) {
        Stroke.Direction = d;
        paint::PenLocalFrame(x3, n3, y3, true);
        EXPECT_NEAR(x3.Length(), 1, 1e-4f);
        EXPECT_NEAR(y3.Length(), 1, 1e-4f);
        EXPECT_NEAR(x3.Dot(y3), 0, 1e-4f);
    }
    pen.RotateAlongMotion = false;
    paint::PenLocalFrame(x3, n3, y3, true);
    EXPECT_NEAR(std::fabs(y3.Dot(Stroke.ViewUp)), 1, 1e-4f);
}

}  // namespace
