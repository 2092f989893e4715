/*
 * Pins down the conventions of the math types with numbers that can be worked out by hand: vectors
 * are rows multiplied from the left, angles are in degrees, and in a * b the left factor acts
 * first. The inversion tests cover both sides of the determinant limit and the rule that a failed
 * call leaves its destination alone. Others compare two routes to one result, such as quaternion
 * and matrix products. Tolerances are wider where a routine only approximates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "comms/core/math.h"

namespace {

using comms::cMat3;
using comms::cMat4;
using comms::cQuat;
using comms::cVec3;
using comms::cVec4;

void ExpectVec3(const cVec3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

cMat4 Diagonal(float a, float b, float c, float d) {
    cMat4 m;
    m.SetIdentity();
    m[0] = a, m[5] = b, m[10] = c, m[15] = d;
    return m;
}

TEST(Mat4, InvertFailsAtTinyDeterminantAndLeavesDestination) {
    cMat4 m = Diagonal(1e-5f, 1e-5f, 1e-5f, 1.0f);  // det 1e-15
    cMat4 dst = cMat4::Identity;
    // A marker value: if Invert wrote partial results before noticing the tiny determinant, this
    // 42 or the 1 in dst[0] would be gone.
    dst[3] = 42;
    EXPECT_FALSE(cMat4::Invert(m, dst));
    EXPECT_EQ(dst[3], 42);
    EXPECT_EQ(dst[0], 1);

    // Only a hundred times larger than the rejected determinant, so the limit must lie between
    // 1e-15 and 1e-13.
    cMat4 ok = Diagonal(1e-4f, 1e-4f, 1e-5f, 1.0f);  // det 1e-13
    EXPECT_TRUE(cMat4::Invert(ok, dst));
    EXPECT_NEAR(dst[0], 1e4f, 1.0f);
    EXPECT_NEAR(dst[10], 1e5f, 10.0f);
}

TEST(Mat4, InvertInPlaceGivesTrueInverse) {
    cMat4 m = cMat4::RotationEuler(10, 20, 30) * cMat4::ScalingXYZ(2, 3, 4) * cMat4::TranslationXYZ(5, -6, 7);
    m[3] = 0.1f;  // not affine: the general inverse is needed
    cMat4 orig = m;
    // Source and destination are the same object, so Invert must not overwrite elements it still
    // has to read. The copy in orig keeps the input for the checks below.
    ASSERT_TRUE(cMat4::Invert(m, m));
    cMat4 p = orig * m, q = m * orig;
    EXPECT_TRUE(p.ApproxEqual(cMat4::Identity, 1e-5f));
    EXPECT_TRUE(q.ApproxEqual(cMat4::Identity, 1e-5f));
    // The determinant of an inverse is the reciprocal of the original's, so the product is 1.
    EXPECT_NEAR(orig.Determinant() * comms::cMat4(m).Determinant(), 1.0f, 1e-4f);
}

TEST(Mat4, DeterminantAndNaNInput) {
    EXPECT_FLOAT_EQ(Diagonal(2, 3, 4, 5).Determinant(), 120.0f);
    cMat4 m = cMat4::Identity;
    m[5] = std::nanf("");
    cMat4 dst = cMat4::Zero;
    // Ordered comparisons with NaN are false, so a check written as "too small, then fail" would
    // let a NaN determinant through. The call must still fail and leave dst at zero.
    EXPECT_FALSE(cMat4::Invert(m, dst));
    EXPECT_EQ(dst[0], 0);
}

TEST(Mat4, ScalarMultiplyScalesEveryElement) {
    cMat4 m = cMat4::RotationEuler(10, 20, 30) * cMat4::TranslationXYZ(5, -6, 7);
    m[3] = 0.25f;
    const cMat4 orig = m;
    m *= -2.0f;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], -2.0f * orig[i]) << i;
    // Undoes the step above, as -2 * -0.5 = 1. Both factors are powers of two, so no rounding
    // error builds up.
    m.Scale(-0.5f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], orig[i]) << i;
}

TEST(Mat3, InvertThreshold) {
    cMat3 m = cMat3::ScalingXYZ(1e-5f, 1e-5f, 1e-5f);  // det 1e-15
    cMat3 dst = cMat3::Identity;
    EXPECT_FALSE(cMat3::Invert(m, dst));
    EXPECT_EQ(dst[0], 1);
    // The scales multiply to 2 * 1 * 0.5 = 1, far above the limit that rejected the matrix before.
    cMat3 r = cMat3::RotationEuler(30, 40, 50) * cMat3::ScalingXYZ(2, 1, 0.5f);
    cMat3 inv = r;
    ASSERT_TRUE(cMat3::Invert(inv, inv));
    cMat3 p = r * inv;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], cMat3::Identity[i], 1e-5f);
}

TEST(Mat3, InvertInPlaceAndNearlyEqual) {
    cMat3 r = cMat3::RotationEuler(10, 20, 30) * cMat3::ScalingXYZ(2, 1, 4);
    cMat3 inv = r;
    ASSERT_TRUE(inv.InvertInPlace());
    EXPECT_TRUE(cMat3::NearlyEqual(r * inv, cMat3::Identity));
    cMat3 singular = cMat3::Zero;
    EXPECT_FALSE(singular.InvertInPlace());
    EXPECT_TRUE(cMat3::NearlyEqual(singular, cMat3::Zero));  // left as it was
    // Entries differing by 0.001 are nearly equal, by 0.0011 not.
    cMat3 a = cMat3::Zero, b = cMat3::Zero;
    b[7] = 0.001f;
    EXPECT_TRUE(cMat3::NearlyEqual(a, b));
    b[7] = 0.0011f;
    EXPECT_FALSE(cMat3::NearlyEqual(a, b));
    // A NaN difference is neither within nor beyond the tolerance, and it has to count as unequal.
    b[7] = NAN;
    EXPECT_FALSE(cMat3::NearlyEqual(a, b));
}

TEST(Mat3, AxisAngleAndQuat) {
    cMat3 m = cMat3::RotationAxisAngle(cVec3(0, 0, 1), 90);
    // With row vectors, row 0 is the image of +X, here +Y, and row 1 the image of +Y, here -X.
    ExpectVec3(m.GetRow(0), 0, 1, 0);
    ExpectVec3(m.GetRow(1), -1, 0, 0);
    ExpectVec3(m.GetRow(2), 0, 0, 1);
    cQuat q = m.ToQuat();
    EXPECT_NEAR(q.x, 0, 1e-5f);
    EXPECT_NEAR(q.y, 0, 1e-5f);
    // A quaternion holds the half angle: sin 45 and cos 45 are both 0.7071.
    EXPECT_NEAR(q.z, 0.7071068f, 1e-5f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-5f);
    // +X turns towards +Y.
    ExpectVec3(cVec3(1, 0, 0) * m, 0, 1, 0);
    // Same rotation as RotationZ.
    cMat3 z = cMat3::RotationZ(90);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(z[i], m[i], 1e-6f);
}

TEST(Mat3, QuatOfHalfTurnsTakesTheNonTraceBranch) {
    struct Case {
        cVec3 axis;
    } cases[] = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
    // At 180 degrees the trace is 1 + 2 * cos 180 = -1 and w is 0, so x, y and z can't be had by
    // dividing by w. Each axis makes a different diagonal element the largest. Signs are dropped
    // because q and -q are the same rotation.
    for (const Case& c : cases) {
        cQuat q = cMat3::RotationAxisAngle(c.axis, 180).ToQuat();
        EXPECT_NEAR(std::fabs(q.x), std::fabs(c.axis.x), 1e-5f);
        EXPECT_NEAR(std::fabs(q.y), std::fabs(c.axis.y), 1e-5f);
        EXPECT_NEAR(std::fabs(q.z), std::fabs(c.axis.z), 1e-5f);
        EXPECT_NEAR(q.w, 0, 1e-5f);
    }
}

TEST(Mat3, EulerRoundTripAndGimbal) {
    comms::cAngles a = cMat3::RotationEuler(10, 20, 30).ToEuler();
    EXPECT_NEAR(a.x, 10, 1e-3f);
    EXPECT_NEAR(a.y, 20, 1e-3f);
    EXPECT_NEAR(a.z, 30, 1e-3f);
    cMat3 g = cMat3::Identity;
    // Puts the Y angle at 90 degrees, where the X and Z angles turn about the same axis and can't
    // be told apart. ToEuler settles this by returning Z as 0.
    g[2] = -1;
    comms::cAngles b = g.ToEuler();
    EXPECT_FLOAT_EQ(b.y, 90);
    EXPECT_EQ(b.z, 0);
}

TEST(Mat3, EulerOrderAppliesXFirst) {
    cMat3 e = cMat3::RotationEuler(90, 0, 90);
    // X first: +Y goes to +Z, then Z rotation leaves it.
    ExpectVec3(cVec3(0, 1, 0) * e, 0, 0, 1);
    // +X: X rotation leaves it, Z rotation turns it to +Y.
    ExpectVec3(cVec3(1, 0, 0) * e, 0, 1, 0);
}

TEST(Mat4, ProjectionsAndOrtho) {
    cMat4 p = cMat4::PerspectiveInfinite(90, 1, 1);
    // For a point at distance d, z / w is 0.999 - 1.999 / d: -1 at the near distance 1, and
    // approaching 0.999 far away, so distant points stay just inside the depth limit of 1.
    EXPECT_FLOAT_EQ(p[10], -0.999f);
    EXPECT_FLOAT_EQ(p[14], -1.999f);
    EXPECT_FLOAT_EQ(p[11], -1);
    EXPECT_NEAR(p[0], 1, 1e-6f);
    cMat4 pf = cMat4::Perspective(60, 2, 1, 100);
    cVec4 nearP = pf.TransformPoint(cVec3(0, 0, -1)), farP = pf.TransformPoint(cVec3(0, 0, -100));
    EXPECT_NEAR(nearP.z / nearP.w, -1, 1e-5f);
    EXPECT_NEAR(farP.z / farP.w, 1, 1e-4f);
    cMat4 o = cMat4::Ortho(4, 2, 1, 11);
    cVec4 on = o.TransformPoint(cVec3(0, 0, -1)), of = o.TransformPoint(cVec3(0, 0, -11));
    // Ortho maps near to far onto 0 to 1, unlike Perspective above, which gives -1 to 1.
    EXPECT_NEAR(on.z, 0, 1e-6f);
    EXPECT_NEAR(of.z, 1, 1e-6f);
}

TEST(Mat4, CompositesAroundAPivot) {
    cMat4 r = cMat4::RotationAround(cVec3(1, 0, 0), cVec3::AxisZ, 90);
    cVec4 p = r.TransformPoint(cVec3(2, 0, 0));
    // Relative to the pivot the point is (1, 0, 0), which turns to (0, 1, 0); adding the pivot
    // back gives (1, 1, 0).
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 1, 1e-5f);
    cMat4 s = cMat4::ScalingAroundUniform2D(comms::cVec2(1, 1), 2);
    cVec4 q = s.TransformPoint(cVec3(2, 2, 3));
    // The offset (1, 1) from the pivot doubles to (2, 2), giving (3, 3). Z is outside the 2D
    // scaling and keeps its 3.
    EXPECT_NEAR(q.x, 3, 1e-6f);
    EXPECT_NEAR(q.y, 3, 1e-6f);
    EXPECT_NEAR(q.z, 3, 1e-6f);
    cMat3 n = (cMat4::ScalingXYZ(2, 1, 1)).GetNormalMatrix();
    // Normals take the inverse scale, 1 / 2, to stay perpendicular to a stretched surface. The
    // singular matrix below has no inverse, yet its element 0 must still come out as 1.
    EXPECT_FLOAT_EQ(n[0], 0.5f);
    cMat3 singular = cMat4::ScalingXYZ(0, 1, 1).GetNormalMatrix();
    EXPECT_EQ(singular[0], 1);
}

TEST(Quat, MultiplyComposesLikeMatrices) {
    cMat3 a = cMat3::RotationX(30), b = cMat3::RotationY(50);
    cQuat q = cQuat::Multiply(a.ToQuat(), b.ToQuat());
    cQuat expect = (a * b).ToQuat();
    // q and -q describe the same rotation, so bring both into the same half before comparing
    // components.
    if (q.w * expect.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    EXPECT_NEAR(q.x, expect.x, 1e-5f);
    EXPECT_NEAR(q.y, expect.y, 1e-5f);
    EXPECT_NEAR(q.z, expect.z, 1e-5f);
    EXPECT_NEAR(q.w, expect.w, 1e-5f);
}

TEST(Vec3, NormalizeForms) {
    cVec3 z(0, 0, 0);
    EXPECT_EQ(z.Normalize(), 0);
    EXPECT_EQ(z, cVec3::Zero);
    // Returns the old length, 0, even though the fallback axis has been stored.
    EXPECT_EQ(z.NormalizeOr(cVec3::AxisY), 0);
    EXPECT_EQ(z, cVec3::AxisY);
    cVec3 v(3, 4, 0);
    EXPECT_FLOAT_EQ(v.Normalize(), 5);
    ExpectVec3(v, 0.6f, 0.8f, 0);
    cVec3 f(3, 4, 12);
    // FastNormalize returns the squared old length, 9 + 16 + 144 = 169, where Normalize returns
    // the length itself.
    EXPECT_FLOAT_EQ(f.FastNormalize(), 169);
    EXPECT_NEAR(f.Length(), 1, 0.002f);
    cVec3 f0 = cVec3::Zero;
    EXPECT_EQ(f0.FastNormalize(), 0);
    EXPECT_EQ(f0, cVec3::Zero);
    cVec3 fn(std::nanf(""), 1, 1);
    EXPECT_TRUE(std::isnan(fn.FastNormalize()));
    EXPECT_EQ(fn.y, 1);  // no number: left as it is
    cVec3 tiny(1e-30f, 0, 0);  // squared length underflows to 0
    tiny.FastNormalize();
    EXPECT_EQ(tiny.x, 1e-30f);
    EXPECT_NEAR(cVec3(3, 4, 12).FastLength(), 13, 13 * 0.06f);
    EXPECT_NEAR(comms::ApproxSqrt(2.0f), 1.41421f, 0.09f);
}

TEST(Vec3, NearZeroAndApproxEqual) {
    EXPECT_FALSE(cVec3(0.00002f, 0, 0).IsNearZero());
    EXPECT_TRUE(cVec3(0.000009f, -0.000009f, 0).IsNearZero());
    // A difference equal to the tolerance still passes: 1.5 - 1 = 0.5. The next line shows that w
    // is compared too, with 0.75.
    EXPECT_TRUE(cVec4(1, 2, 3, 4).ApproxEqual(cVec4(1.5f, 2, 3, 4), 0.5f));
    EXPECT_FALSE(cVec4(1, 2, 3, 4).ApproxEqual(cVec4(1, 2, 3, 4.75f), 0.5f));
}

TEST(Vec, GenericFiveFloats) {
    comms::cVec<float, 5> a, b;
    for (int i = 0; i < 5; ++i) a[i] = float(i), b[i] = 1;
    comms::cVec<float, 5> c = (a + b) * 2.0f - b;
    // (4 + 1) * 2 - 1 = 9; element 0 becomes (0 + 1) * 2 - 1 = 1, halved below to 0.5.
    EXPECT_EQ(c[4], 9);
    c = c / 2.0f;
    EXPECT_EQ(c[0], 0.5f);
    comms::cVec<int, 2> p;
    p.SetAll(7);
    EXPECT_EQ(p[1], 7);
}

TEST(Random, IntInRange) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(comms::RandomIntInRange(3, 3), 3);
    comms::RandomSeed(0);
    for (int i = 0; i < 100; ++i) {
        int v = comms::RandomIntInRange(0, 1);
        EXPECT_TRUE(v == 0 || v == 1);
    }
    // r = 0.8668 for the first draw after seed 0.
    comms::RandomSeed(0);
    // Both ends belong to the range, so a draw that is truncated must be scaled by two values:
    // 0.8668 * 2 = 1.73 gives 1, while 0.8668 * 1 would give 0.
    EXPECT_EQ(comms::RandomIntInRange(0, 1), 1);
}

}  // namespace
