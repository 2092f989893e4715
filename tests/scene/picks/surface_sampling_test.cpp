#include <cmath>

#include <gtest/gtest.h>

#include "app/services/ring_offsets.h"
#include "paint/pens/general_pen.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/topology_fixture.h"
#include "ui/commands/commands.h"

namespace {

using comms::cVec3;
using scene::test::AddFace;
using scene::test::GivePatch;

void ExpectNear(const cVec3& a, const cVec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A flat unit quad over vertices 0..3 with texture corners (0, 0), (1, 0),
// (1, 1), (0, 1), filed under its edges.
class SurfaceSampling : public ::testing::Test {
protected:
    void SetUp() override {
        s.AddNormal(0, 0, 1);
        for (int i = 0; i < 4; ++i) v[i] = s.AddVertex(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f, 0);
        quad = AddFace(s, {v[0], v[1], v[2], v[3]}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        s.AddFaceEdges(quad);
    }
    scene::PaintScene s;
    int v[4] = {};
    int quad = -1;
};

TEST_F(SurfaceSampling, AFlatEdgeBulgesAtItsFirstSample) {
    float t = -1;
    cVec3 n(0, 0, 0);
    cVec3 p = s.FindEdgeBulge(v[1], v[2], &t, &n);
    EXPECT_FLOAT_EQ(t, 0.0625f);
    ExpectNear(p, cVec3(1, 0.0625f, 0));
    ExpectNear(n, cVec3(0, 0, 1));
    // Against the loop's direction the parameter counts from the other end.
    p = s.FindEdgeBulge(v[2], v[1], &t, &n);
    EXPECT_FLOAT_EQ(t, 0.9375f);
    ExpectNear(p, cVec3(1, 0.0625f, 0));
    // No face has the diagonal: nothing found, nothing written.
    t = -1;
    EXPECT_EQ(s.FindEdgeBulge(v[0], v[2], &t, &n), cVec3(0, 0, 0));
    EXPECT_EQ(t, -1);
}

TEST_F(SurfaceSampling, EdgePointsAreTheSameFromEitherEnd) {
    cVec3 n1, n2;
    const cVec3 a = s.EvaluateEdgePoint(v[3], v[0], 0.25f, &n1);
    const cVec3 b = s.EvaluateEdgePoint(v[0], v[3], 0.75f, &n2);
    ExpectNear(a, cVec3(0, 0.75f, 0));
    ExpectNear(a, b);
    ExpectNear(n1, n2);
    // The fifth side of a pentagon is not searched.
    const int w[5] = {s.AddVertex(5, 0, 0), s.AddVertex(6, 0, 0), s.AddVertex(6, 1, 0), s.AddVertex(5.5f, 2, 0),
                      s.AddVertex(5, 1, 0)};
    s.AddFaceEdges(AddFace(s, {w[0], w[1], w[2], w[3], w[4]}));
    EXPECT_EQ(s.EvaluateEdgePoint(w[4], w[0], 0.5f, &n1), cVec3(0, 0, 0));
    EXPECT_NE(s.EvaluateEdgePoint(w[3], w[4], 0.5f, &n1), cVec3(0, 0, 0));
}

TEST_F(SurfaceSampling, TexelFrameInterpolatesAtTexelCentres) {
    GivePatch(s, quad, 4, 4);
    const float tangents[4] = {0, 1, 1, 0};  // the x of corner k's tangent
    int k = 0;
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(quad, it);
    while (const int* c = s.FaceCorners.NextValue(it))
        if (k < 4) s.Corners[*c].Tangent = cVec3(tangents[k++], 0, 0), s.Corners[*c].Bitangent = cVec3(0, 2, 0);
    scene::PatchTexelRef ref = s.ResolvePatchTexel(quad, 0, 0);
    cVec3 t, n, b;
    s.GetTexelFrame(ref, &t, &n, &b);
    ExpectNear(t, cVec3(0.125f, 0, 0));  // m = 0.125, not normalised
    ExpectNear(b, cVec3(0, 2, 0));
    ExpectNear(n, cVec3(0, 0, 1));
    // While a map export runs: the base normal, and the frame orthonormal.
    ref.Point->BaseNormal = cVec3(0, 0, 3);
    ui::MapExportRunning = 1;
    s.GetTexelFrame(ref, &t, &n, &b);
    ui::MapExportRunning = 0;
    ExpectNear(n, cVec3(0, 0, 1));
    ExpectNear(t, cVec3(1, 0, 0));
    ExpectNear(b, cVec3(0, 1, 0));
}

TEST_F(SurfaceSampling, CurvatureIsZeroOnAPlaneAndAtAnOpenBorder) {
    if (app::RingOffsetTable.count == 0) app::BuildRingOffsets(app::RingOffsetTable);
    const float saved = paint::CurvatureRingRadius;
    paint::CurvatureRingRadius = 3.7f;  // ring 3
    GivePatch(s, quad, 16, 16);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) s.Faces[quad].MicroVertices[j * 16 + i].Position = cVec3(float(i), float(j), 0);
    EXPECT_EQ(s.EstimateCurvature(quad, 8, 8), 0.0f);
    // A patch smaller than the ring, open all round: no ring point, however
    // bent its normals are.
    const int small = AddFace(s, {v[0], v[1], v[2]});
    GivePatch(s, small, 2, 2);
    for (int i = 0; i < 4; ++i) s.Faces[small].MicroVertices[i].Normal = cVec3(float(i), 1, 1).Normalized();
    EXPECT_EQ(s.EstimateCurvature(small, 0, 0), 0.0f);
    // A dome bends the normals away from its top: a curvature of one sign,
    // and the opposite one for the bowl.
    auto shape = [&](float k) {
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const float x = float(i) - 8, y = float(j) - 8;
                scene::PatchMicroVertex& m = s.Faces[quad].MicroVertices[j * 16 + i];
                m.Position = cVec3(x, y, -k * (x * x + y * y));
                m.Normal = cVec3(2 * k * x, 2 * k * y, 1).Normalized();
            }
    };
    shape(0.05f);
    const float dome = s.EstimateCurvature(quad, 8, 8);
    shape(-0.05f);
    const float bowl = s.EstimateCurvature(quad, 8, 8);
    EXPECT_NE(dome, 0.0f);
    EXPECT_NEAR(dome, -bowl, std::fabs(dome) * 0.01f);
    paint::CurvatureRingRadius = saved;
}

TEST_F(SurfaceSampling, FaceCirclesAndSpheres) {
    const comms::cVec4 c = s.GetFaceUVCircle(quad);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_NEAR(c.w, 0.70710678f, 1e-6f);
    const comms::cVec4 b = s.GetFaceSphere(quad);
    EXPECT_FLOAT_EQ(b.x, 0.5f);
    EXPECT_FLOAT_EQ(b.y, 0.5f);
    EXPECT_NEAR(b.w, 0.70710678f, 1e-6f);
    for (const comms::cVec4& none : {s.GetFaceUVCircle(7), s.GetFaceSphere(7)}) {
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.w, 0.0f);
    }
}

}  // namespace
