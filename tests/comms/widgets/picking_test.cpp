#include "comms/widgets/picking.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace comms;

namespace {

void ExpectVec(const cVec3& a, const cVec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

cSeg Seg(const cVec3& a, const cVec3& b) {
    cSeg s;
    s.Set(a, b, 0.001f);
    return s;
}

}  // namespace

TEST(Seg, SetCachesDirectionAndDegenerateKeepsRawDifference) {
    cSeg s = Seg({1, 2, 3}, {1, 2, 7});
    EXPECT_FALSE(s.IsDegenerate());
    EXPECT_FLOAT_EQ(s.length, 4);
    EXPECT_FLOAT_EQ(s.invLength, 0.25f);
    ExpectVec(s.dir, {0, 0, 1});

    cSeg tiny = Seg({0, 0, 0}, {0.0005f, 0, 0});
    EXPECT_TRUE(tiny.IsDegenerate());
    EXPECT_FLOAT_EQ(tiny.invLength, 1);
    ExpectVec(tiny.dir, {0.0005f, 0, 0}, 0);
    for (cVec3 p : {cVec3(5, 5, 5), cVec3(-3, 0, 0), cVec3(0.0004f, 0, 0)}) {
        cSegClosest c = tiny.ClosestPoint(0x30, p);
        EXPECT_EQ(c.t, 0);
        ExpectVec(c.point, {0, 0, 0}, 0);
    }
    // Exactly 0.001 is not degenerate (strictly below).
    EXPECT_FALSE(Seg({0, 0, 0}, {0.001f, 0, 0}).IsDegenerate());

    cSeg ray;
    ray.SetRay({1, 1, 1}, {0, 3, 0}, 0.001f);
    ExpectVec(ray.end, {1, 4, 1});
    EXPECT_FLOAT_EQ(ray.length, 3);
    ExpectVec(ray.dir, {0, 1, 0});
}

TEST(Seg, ClosestPointFlagsTable) {
    cSeg s = Seg({0, 0, 0}, {1, 0, 0});
    struct Case {
        int flags;
        cVec3 p;
        float t;
        cVec3 point;
    } cases[] = {
        {0, {2, 1, 0}, 2, {2, 0, 0}},         {0x20, {2, 1, 0}, 2, {1, 0, 0}},
        {0x10, {2, 1, 0}, 2, {2, 0, 0}},      {0x10, {-1, 1, 0}, -1, {0, 0, 0}},
        {0x20, {-1, 1, 0}, -1, {-1, 0, 0}},   {0x30, {0.25f, 5, 0}, 0.25f, {0.25f, 0, 0}},
        {1, {2, 1, 0}, 2, {2, 0, 0}},         {0x0f | 0x100, {-1, 1, 0}, -1, {-1, 0, 0}},
        {0x30, {1, 0, 3}, 1, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        cSegClosest r = s.ClosestPoint(c.flags, c.p);
        EXPECT_FLOAT_EQ(r.t, c.t);
        ExpectVec(r.point, c.point);
    }
    EXPECT_FLOAT_EQ(PointToSegmentDistance(0x20, s, {2, 1, 0}), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(PointToSegmentDistance(0, s, {2, 1, 0}), 1);
}

TEST(Seg, ClosestPointsBetweenSegments) {
    // Crossing lines: x axis and a line parallel to y at x = 2, z = 1.
    cSeg a = Seg({0, 0, 0}, {1, 0, 0});
    cSeg b = Seg({2, -1, 1}, {2, 1, 1});
    cVec3 pa, pb;
    ClosestPointsBetweenSegments(0, a, b, pa, pb);
    ExpectVec(pa, {2, 0, 0});
    ExpectVec(pb, {2, 0, 1});
    EXPECT_FLOAT_EQ(SegmentToSegmentDistance(0, a, b), 1);
    // A closed first segment stops at its end.
    ClosestPointsBetweenSegments(0x30, a, b, pa, pb);
    ExpectVec(pa, {1, 0, 0});
    ExpectVec(pb, {2, 0, 1});
    // Bits outside the four flags change nothing.
    cVec3 qa, qb;
    ClosestPointsBetweenSegments(0x30 | 0x0f | 0x200, a, b, qa, qb);
    ExpectVec(qa, pa, 0);
    ExpectVec(qb, pb, 0);

    // The second segment as a ray that points away: clamped to its start.
    cSeg c = Seg({0.5f, 1, 0}, {0.5f, 2, 0});
    ClosestPointsBetweenSegments(0x40, a, c, pa, pb);
    ExpectVec(pb, {0.5f, 1, 0});
    ExpectVec(pa, {0.5f, 0, 0});
    // ... and as a closed segment from the far side.
    cSeg d = Seg({0.5f, 3, 0}, {0.5f, 2, 0});
    ClosestPointsBetweenSegments(0x80, a, d, pa, pb);
    ExpectVec(pb, {0.5f, 2, 0});
    ExpectVec(pa, {0.5f, 0, 0});
}

TEST(Seg, ParallelSegmentsTakeStartOfFirst) {
    cSeg a = Seg({0, 0, 0}, {2, 0, 0});
    cSeg b = Seg({5, 1, 0}, {7, 1, 0});
    cVec3 pa, pb;
    ClosestPointsBetweenSegments(0, a, b, pa, pb);
    // s = 0; t = e / c = (v . w) / (v . v) = (2 * -5) / 4.
    ExpectVec(pa, {0, 0, 0});
    ExpectVec(pb, {0, 1, 0});
    // With the second one closed, t is clamped to 0 and s follows -d / a.
    ClosestPointsBetweenSegments(0x40, a, b, pa, pb);
    ExpectVec(pb, {5, 1, 0});
    ExpectVec(pa, {5, 0, 0});
    ClosestPointsBetweenSegments(0x70, a, b, pa, pb);
    ExpectVec(pa, {2, 0, 0});
    ExpectVec(pb, {5, 1, 0});
}

TEST(Seg, SmallNumeratorSnapsToStart) {
    // b is 0.001 long, so both numerators are tiny (D = 1e-6): both
    // parameters snap to 0 although the true ratios are 0.5 and 0.4.
    cSeg a = Seg({0, 0, 0}, {0, 0, 1});
    cSeg b = Seg({-0.0004f, 1, 0.5f}, {0.0006f, 1, 0.5f});
    cVec3 pa, pb;
    ClosestPointsBetweenSegments(0, a, b, pa, pb);
    ExpectVec(pb, b.start, 0);
    ExpectVec(pa, a.start, 0);
}

TEST(Sphere, FromPoints) {
    cVec3 two[] = {{0, 0, 0}, {2, 0, 0}};
    cSphere s = cSphere::FromPoints(two, 2);
    ExpectVec(s.Centre(), {1, 0, 0});
    EXPECT_FLOAT_EQ(s.radius, 1);

    cVec3 box[8];
    for (int i = 0; i < 8; ++i) box[i] = {i & 1 ? 3.0f : 1.0f, i & 2 ? 4.0f : 0.0f, i & 4 ? 2.0f : -2.0f};
    s = cSphere::FromPoints(box, 8);
    ExpectVec(s.Centre(), {2, 2, 0});
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(1.0f + 4 + 4));

    // The box centre, not the smallest enclosing sphere.
    cVec3 skew[] = {{0, 0, 0}, {10, 0, 0}, {9, 0, 0}, {9.5f, 0, 0}};
    s = cSphere::FromPoints(skew, 4);
    ExpectVec(s.Centre(), {5, 0, 0});
    EXPECT_FLOAT_EQ(s.radius, 5);

    cVec3 one[] = {{1, 2, 3}};
    s = cSphere::FromPoints(one, 1);
    ExpectVec(s.Centre(), {1, 2, 3});
    EXPECT_EQ(s.radius, 0);

    cVec2 flat[] = {{0, 0}, {4, 0}, {0, 2}};
    s = cSphere::FromPoints2D(flat, 3);
    ExpectVec(s.Centre(), {2, 1, 0});
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(5.0f));
}

TEST(Sphere, RayIntersect) {
    cSphere s;
    s.x = 0, s.y = 0, s.z = -10, s.radius = 2;
    float fa = 0, ne = 0;
    ASSERT_TRUE(s.RayIntersect({0, 0, 0}, {0, 0, -2}, fa, ne));
    EXPECT_FLOAT_EQ(ne, 4);  // units of the direction
    EXPECT_FLOAT_EQ(fa, 6);
    // Behind the origin: both negative.
    ASSERT_TRUE(s.RayIntersect({0, 0, 0}, {0, 0, 1}, fa, ne));
    EXPECT_FLOAT_EQ(ne, -12);
    EXPECT_FLOAT_EQ(fa, -8);
    // From inside: near < 0 < far.
    ASSERT_TRUE(s.RayIntersect({0, 0, -10}, {1, 0, 0}, fa, ne));
    EXPECT_FLOAT_EQ(ne, -2);
    EXPECT_FLOAT_EQ(fa, 2);
    // Tangent: far == near.
    ASSERT_TRUE(s.RayIntersect({2, 0, 0}, {0, 0, -1}, fa, ne));
    EXPECT_FLOAT_EQ(fa, ne);
    EXPECT_FLOAT_EQ(fa, 10);
    // A miss leaves the outputs as they were.
    fa = 123, ne = 456;
    EXPECT_FALSE(s.RayIntersect({3, 0, 0}, {0, 0, -1}, fa, ne));
    EXPECT_EQ(fa, 123);
    EXPECT_EQ(ne, 456);
}

namespace {
void ExpectQuat(const cQuat& a, const cQuat& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}
cQuat AxisAngle(const cVec3& axis, float deg) {
    float h = deg * DegToRad * 0.5f, s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}
}  // namespace

TEST(Quat, Slerp) {
    cQuat q = AxisAngle({0, 0, 1}, 40);
    cQuat neg{-q.x, -q.y, -q.z, -q.w};
    for (float t : {0.0f, 0.3f, 1.0f}) ExpectQuat(cQuat::Slerp(q, neg, t), q);

    cQuat a{0, 0, 0, 1}, b = AxisAngle({0, 1, 0}, 90);
    ExpectQuat(cQuat::Slerp(a, b, 0), a);
    ExpectQuat(cQuat::Slerp(a, b, 1), b);
    ExpectQuat(cQuat::Slerp(a, b, 0.5f), AxisAngle({0, 1, 0}, 45));
    // With a negative dot product t = 1 gives -q1 (the shorter arc).
    cQuat bn{-b.x, -b.y, -b.z, -b.w};
    ExpectQuat(cQuat::Slerp(a, bn, 1), b);
    // Not normalised: inputs of length 2 keep their length on the arc.
    cQuat a2{0, 0, 0, 2}, b2{2 * b.x, 2 * b.y, 2 * b.z, 2 * b.w};
    cQuat m = cQuat::Slerp(a2, b2, 0.5f);
    EXPECT_GT(std::sqrt(m.Dot(m)), 1.5f);
}

TEST(Quat, ToMat3AndAngles) {
    cMat3 m = cQuat(0, 0, 0, 2).ToMat3();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], cMat3::Identity[i], 1e-6f);

    // 90 degrees about z takes x to y (row vectors).
    cMat3 r = AxisAngle({0, 0, 1}, 90).ToMat3();
    ExpectVec(cVec3(1, 0, 0) * r, {0, 1, 0});
    // Any non-zero length gives the same rotation.
    cQuat q = AxisAngle(cVec3(1, 2, 3).Normalized(), 50);
    cMat3 m1 = q.ToMat3(), m3 = cQuat(3 * q.x, 3 * q.y, 3 * q.z, 3 * q.w).ToMat3();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m1[i], m3[i], 1e-5f);

    // ToAngles inverts the engine's Euler rotation.
    cQuat e = cMat3::RotationEuler(10, 20, 30).ToQuat();
    cAngles out(0, 0, 0);
    cAngles& ref = e.ToAngles(out);
    EXPECT_EQ(&ref, &out);
    EXPECT_NEAR(out.x, 10, 1e-3f);
    EXPECT_NEAR(out.y, 20, 1e-3f);
    EXPECT_NEAR(out.z, 30, 1e-3f);
}
