#include "scene/picks/ray_tests.h"

#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

using comms::cVec3;

TEST(RayTriangle, HitsFromEitherSideWithinTheEdgeTolerance) {
    const cVec3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), down(0, 0, -1);
    struct Case {
        cVec3 origin;
        float t, u, v;  // t = kRayMiss for a miss
    } cases[] = {
        {{0.25f, 0.25f, 5}, 5, 0.25f, 0.25f},
        {{0.25f, 0.25f, -5}, -5, 0.25f, 0.25f},  // behind the origin: reported
        {{1.0005f, 0, 5}, 5, 1.0005f, 0},        // inside the 0.001 tolerance
        {{1.002f, 0, 5}, kRayMiss, 0, 0},
        {{0.6f, 0.6f, 5}, kRayMiss, 0, 0},  // beyond the hypotenuse
        {{-0.01f, 0.5f, 5}, kRayMiss, 0, 0},
    };
    for (const Case& c : cases) {
        float u = -7, v = -7;
        const float t = RayTriangleIntersect(c.origin, down, p0, p1, p2, u, v);
        if (c.t == kRayMiss) {
            EXPECT_EQ(t, kRayMiss) << c.origin.x << "," << c.origin.y;
            continue;
        }
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_NEAR(u, c.u, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
    }
    // From below, and a ray far from the coordinate origin.
    float u, v;
    EXPECT_NEAR(RayTriangleIntersect(cVec3(0.25f, 0.25f, -3), cVec3(0, 0, 1), p0, p1, p2, u, v), 3, 1e-5f);
    const cVec3 far(1000, 1000, 0);
    EXPECT_NEAR(RayTriangleIntersect(cVec3(1000.25f, 1000.25f, 2), down, far + p0, far + p1, far + p2, u, v), 2, 1e-3f);
    // A ray in the triangle's plane and a degenerate triangle miss.
    EXPECT_EQ(RayTriangleIntersect(cVec3(-1, 0.1f, 0), cVec3(1, 0, 0), p0, p1, p2, u, v), kRayMiss);
    EXPECT_EQ(RayTriangleIntersect(cVec3(0, 0, 5), down, p0, p0, p1, u, v), kRayMiss);
}

TEST(ClosestPoint, RegionsAndDegenerateTriangles) {
    float s = -1, t = -1;
    cVec3 p = ClosestPointOnTriangle(cVec3(0.5f, -1, 0), cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(-1, 1, 0), &s, &t);
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6f);
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    EXPECT_EQ(t, 0);
    const cVec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    p = ClosestPointOnTriangle(cVec3(-1, -1, 0), a, b, c, &s, &t);
    EXPECT_EQ(p, a);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);
    p = ClosestPointOnTriangle(cVec3(0.2f, 0.2f, 3), a, b, c);
    EXPECT_NEAR(p.x, 0.2f, 1e-6f);
    EXPECT_NEAR(p.y, 0.2f, 1e-6f);
    EXPECT_EQ(p.z, 0);
    p = ClosestPointOnTriangle(cVec3(2, 2, 0), a, b, c, &s, &t);  // beyond the hypotenuse
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
    EXPECT_NEAR(s + t, 1, 1e-6f);
    // Degenerate: an edge of length 0 and a single point still give finite
    // points of the triangle.
    p = ClosestPointOnTriangle(cVec3(0.5f, 1, 0), a, a, b, &s, &t);
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6f);
    p = ClosestPointOnTriangle(cVec3(3, 4, 5), b, b, b, &s, &t);
    EXPECT_EQ(p, b);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
}

class FaceRays : public ::testing::Test {
protected:
    void SetUp() override {
        scene_testing::BuildQuadGrid(s, 2);
        BakeScanDepthIn = BakeScanDepthOut = 10;
    }
    void TearDown() override { BakeScanDepthIn = BakeScanDepthOut = 10; }
    PaintScene s;
};

TEST_F(FaceRays, IntersectFacePatchParameterNormalsAndSides) {
    s.Normals.Add(cVec3(1, 0, 0));
    s.Corners[2].NormalIndex = 1;  // third corner of face 0
    const cVec3 down(0, 0, -1);
    // The centre of a quad lies on its diagonal: both triangles give (0.5, 0.5).
    for (float dx : {-0.0001f, 0.0001f}) {
        cVec3 hit;
        float st[2], uv[2];
        cVec3 n;
        ASSERT_EQ(s.IntersectFace(cVec3(0.5f + dx, 0.5f - dx, -5), cVec3(0, 0, 1), hit, 0, st, uv, &n, false), 1);
        EXPECT_NEAR(st[0], 0.5f, 1e-3f);
        EXPECT_NEAR(st[1], 0.5f, 1e-3f);
        EXPECT_NEAR(uv[0], 0.25f, 1e-3f);
        EXPECT_NEAR(uv[1], 0.25f, 1e-3f);
    }
    cVec3 hit, n;
    float st[2];
    // A hit at (0.75, 0.25) lies in the first triangle: st = (u + v, v).
    ASSERT_EQ(s.IntersectFace(cVec3(0.75f, 0.25f, -5), cVec3(0, 0, 1), hit, 0, st, nullptr, &n, false), 1);
    EXPECT_NEAR(st[0], 0.75f, 1e-5f);
    EXPECT_NEAR(st[1], 0.25f, 1e-5f);
    EXPECT_NEAR(hit.x, 0.75f, 1e-5f);
    // The corner normals interpolated, not normalised: weight of corner 2 is 0.25.
    EXPECT_NEAR(n.x, 0.25f, 1e-5f);
    EXPECT_NEAR(n.z, 0.75f, 1e-5f);
    // Counter-clockwise quads face +z for a ray going up (direction . normal >= 0).
    EXPECT_EQ(s.IntersectFace(cVec3(0.25f, 0.75f, -5), cVec3(0, 0, 1), hit, 0, st, nullptr, nullptr, false), 1);
    EXPECT_NEAR(st[0], 0.25f, 1e-5f);
    EXPECT_NEAR(st[1], 0.75f, 1e-5f);
    // Seen from the back without acceptBack: passed over, then the second
    // triangle misses: 0 and nothing written.
    hit = cVec3(9, 9, 9);
    EXPECT_EQ(s.IntersectFace(cVec3(0.75f, 0.25f, 5), down, hit, 0, st, nullptr, nullptr, false), 0);
    EXPECT_EQ(hit, cVec3(9, 9, 9));
    EXPECT_EQ(s.IntersectFace(cVec3(0.75f, 0.25f, 5), down, hit, 0, nullptr, nullptr, nullptr, true), -1);
    // The depth window.
    EXPECT_EQ(s.IntersectFace(cVec3(0.5f, 0.5f, -10.5f), cVec3(0, 0, 1), hit, 0, nullptr, nullptr, nullptr, true), 0);
    BakeScanDepthOut = 11;
    EXPECT_EQ(s.IntersectFace(cVec3(0.5f, 0.5f, -10.5f), cVec3(0, 0, 1), hit, 0, nullptr, nullptr, nullptr, true), 1);
    // A face without corners.
    EXPECT_EQ(s.IntersectFace(cVec3(0.5f, 0.5f, 5), down, hit, 99, nullptr, nullptr, nullptr, true), 0);
}

TEST_F(FaceRays, IntersectFaceScalesByTheSceneBeingProcessed) {
    PaintScene other;
    other.DisplayScale = 2;
    CurrentPaintScene = &other;
    cVec3 hit;
    const int r = s.IntersectFace(cVec3(1.5f, 1.5f, -5), cVec3(0, 0, 1), hit, 0, nullptr, nullptr, nullptr, false);
    CurrentPaintScene = &AppScene;
    EXPECT_EQ(r, 1);
    EXPECT_NEAR(hit.x, 1.5f, 1e-5f);
}

// Stacks of parallel unit quads at the given heights, front side facing up
// (+z) or down.
void AddQuadAt(PaintScene& s, float z, bool facingUp) {
    const int base = s.Vertices.NValues;
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& p : xy) {
        SceneVertex v{};
        v.Position = cVec3(p[0] + 5, p[1] + 5, z);
        s.Vertices.Add(v);
    }
    const int f = s.Faces.NValues;
    int first = -1;
    for (int k = 0; k < 4; ++k) {
        FaceCorner c{};
        c.VertexIndex = uint32_t(base + (facingUp ? k : 3 - k));
        const int ci = s.Corners.Add(c);
        if (k == 0) first = ci;
        s.FaceCorners.Add(f, ci);
    }
    s.FaceCorners.Add(f, first);
    s.Faces.Add(FacePatch());
}

TEST_F(FaceRays, BakeRayNearestAndOutermost) {
    // A ray going down from z = 10 meets heights 8, 6 (back) and 4: t = 2,
    // 4 and 6. Front faces face the ray (direction . normal >= 0 means the
    // normal points down here).
    const int f8 = s.Faces.NValues;
    AddQuadAt(s, 8, false);
    const int f6 = s.Faces.NValues;
    AddQuadAt(s, 6, true);
    const int f4 = s.Faces.NValues;
    AddQuadAt(s, 4, false);
    DynArray<int> faces;
    faces.Add(f4);
    faces.Add(f6);
    faces.Add(f8);
    const cVec3 origin(5.5f, 5.5f, 10), down(0, 0, -1);
    cVec3 hit;
    int face = -1;
    float st[2];
    ASSERT_TRUE(s.CastBakeRay(origin, down, hit, face, st, faces, false, nullptr, nullptr, 100));
    EXPECT_EQ(face, f8);
    EXPECT_FALSE(s.CastBakeRay(origin, down, hit, face, st, faces, false, nullptr, nullptr, 1.5f));
    // Outermost: front hits at t = 2 and 6 with a back hit at 4 -> t = 2.
    ASSERT_TRUE(s.CastBakeRay(origin, down, hit, face, st, faces, true, nullptr, nullptr, 0));
    EXPECT_EQ(face, f8);
    EXPECT_NEAR(hit.z, 8, 1e-5f);
    // Without the back hit -> t = 6; a hidden face does not count.
    DynArray<int> fronts;
    fronts.Add(f8);
    fronts.Add(f4);
    ASSERT_TRUE(s.CastBakeRay(origin, down, hit, face, st, fronts, true, nullptr, nullptr, 0));
    EXPECT_EQ(face, f4);
    s.Faces[f4].Visible = 0;
    ASSERT_TRUE(s.CastBakeRay(origin, down, hit, face, st, fronts, true, nullptr, nullptr, 0));
    EXPECT_EQ(face, f8);
}

}  // namespace
}  // namespace scene
