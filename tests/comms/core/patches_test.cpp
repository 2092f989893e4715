#include <gtest/gtest.h>

#include "comms/core/patches.h"

namespace {

using comms::cVec3;

void ExpectNear(const cVec3& a, const cVec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PNTriangle, FlatTriangleStaysInPlaneAndHitsCorners) {
    cVec3 P0(0, 0, 2), P1(3, 0, 2), P2(0, 3, 2), n(0, 0, 5);
    comms::PNTriangle tri;
    tri.owner[0] = 0xDEADBEEF, tri.owner[1] = 1, tri.owner[2] = 2;
    tri.Setup(P0, n, P1, n, P2, n);
    EXPECT_EQ(tri.owner[0], 0xDEADBEEFu);
    EXPECT_EQ(tri.owner[2], 2u);
    ExpectNear(tri.E_wu, P0 + (P1 - P0) * 0.334f);
    ExpectNear(tri.E_vu, P2 + (P1 - P2) * 0.334f);
    EXPECT_EQ(tri.Evaluate(1, 0), P1);
    EXPECT_EQ(tri.Evaluate(0, 1), P2);
    EXPECT_EQ(tri.Evaluate(0, 0), P0);
    for (float u = 0; u <= 1.0f; u += 0.25f)
        for (float v = 0; u + v <= 1.0f; v += 0.25f) EXPECT_NEAR(tri.Evaluate(u, v).z, 2, 1e-5f);
    ExpectNear(tri.EvaluateFlat(0.25f, 0.5f), cVec3(0.75f, 1.5f, 2));
}

TEST(PNTriangle, CurvedNormalsBulge) {
    // Normals leaning outwards lift the centre above the flat triangle.
    cVec3 P0(0, 0, 0), P1(1, 0, 0), P2(0, 1, 0);
    comms::PNTriangle tri;
    tri.Setup(P0, cVec3(-1, -1, 1), P1, cVec3(1, 0, 1), P2, cVec3(0, 1, 1));
    EXPECT_GT(tri.Evaluate(1 / 3.0f, 1 / 3.0f).z, 0.01f);
}

TEST(PNEdgePoint, ZeroNormalLeavesEdgeUnprojected) {
    cVec3 a(1, 2, 3), b(4, 6, 3);
    ExpectNear(comms::PNEdgePoint(a, b, cVec3::Zero), a + (b - a) * 0.334f);
    // A normal along the edge removes it entirely.
    ExpectNear(comms::PNEdgePoint(cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(1, 0, 0)), cVec3(0, 0, 0));
}

TEST(BezierQuadPatch, CornersAndPlanarControlPoints) {
    cVec3 P0(1, 1, 5), P1(4, 1, 5), P2(1, 4, 5), P3(4, 4, 5), n(0, 0, 1);
    comms::BezierQuadPatch q;
    q.Setup(P0, n, P1, n, P2, n, P3, n);
    ExpectNear(q.Evaluate(0, 0), P0);
    ExpectNear(q.Evaluate(1, 0), P1);
    ExpectNear(q.Evaluate(0, 1), P2);
    ExpectNear(q.Evaluate(1, 1), P3);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const cVec3& c = q.CP[row * 4 + col];
            EXPECT_NEAR(c.z, 0, 1e-6f);
            float s[4] = {0, 3 * 0.334f, 3 * 0.666f, 3};
            EXPECT_NEAR(c.x, s[col], 1e-4f) << row << "," << col;
            EXPECT_NEAR(c.y, s[row], 1e-4f) << row << "," << col;
        }
    EXPECT_NEAR(q.Evaluate(0.3f, 0.7f).z, 5, 1e-5f);
}

}  // namespace
