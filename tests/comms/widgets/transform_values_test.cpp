// Transforms of spline nodes and codecs, the rotation about a centre, and the
// small queries beside them: image dimension, character-set search and the
// frame timer's pause flags.

#include <gtest/gtest.h>

#include "comms/core/image.h"
#include "comms/core/str.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/widgets/values.h"

using namespace comms;

namespace {

void ExpectNear(const cVec3& a, const cVec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Drops w without dividing, which is right only for affine matrices that keep w at 1.
cVec3 Point(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    return {r.x, r.y, r.z};
}

// Going through the matrix gives the quaternion the same turning sense as the `v *
// RotationAxisAngle` products used for the expected values.
cQuat AxisAngle(const cVec3& axis, float deg) { return cMat3::RotationAxisAngle(axis, deg).ToQuat(); }

}  // namespace

TEST(Transforms, FromTransformScalesThenRotatesThenTranslates) {
    Transform t{cVec3(10, 20, 30), AxisAngle(cVec3::AxisZ, 90), cVec3(2, 3, 4)};
    cMat4 m = FromTransform(t);
    // (1, 0, 0) scaled to (2, 0, 0), turned 90 degrees about z, then moved.
    cVec3 want = cVec3(2, 0, 0) * cMat3::RotationAxisAngle(cVec3::AxisZ, 90) + t.translation;
    ExpectNear(Point(m, cVec3(1, 0, 0)), want);
    // A point on the z axis is untouched by the turn about z, so only scale and move show: 1 * 4 +
    // 30 = 34.
    ExpectNear(Point(m, cVec3(0, 0, 1)), cVec3(10, 20, 34));
    EXPECT_FLOAT_EQ(m.m[12], 10);
    EXPECT_FLOAT_EQ(m.m[15], 1);
}

TEST(Transforms, TransformFromMatrixRecoversTheParts) {
    const struct { cVec3 axis; float deg; cVec3 scale; } cases[] = {
        {cVec3::AxisZ, 90, cVec3(2, 3, 4)},
        {cVec3(1, 1, 0).Normalized(), 200, cVec3(1, 1, 1)},  // w < 0 before packing
        {cVec3::AxisX, 0, cVec3(0.5f, 5, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deg);
        Transform in{cVec3(-1, 2, 7), AxisAngle(c.axis, c.deg), c.scale};
        Transform out = TransformFromMatrix(FromTransform(in));
        ExpectNear(out.translation, in.translation);
        ExpectNear(out.scale, in.scale);
        // A turn of 200 degrees has the half angle 100, whose cosine is about -0.17, so w can only
        // be non-negative here if the whole quaternion is negated.
        EXPECT_GE(out.rotation.w, 0);
        // The same rotation (q and -q are one rotation).
        float dot = Abs(out.rotation.Dot(in.rotation));
        EXPECT_NEAR(dot, 1, 1e-4f);
    }
}

TEST(Transforms, RotateAboutCentreRebuildsAStaleRotation) {
    PivotRotation r{cVec3(1, 1, 0), cVec3::AxisZ, 90, cMat3(), false};
    // Using this identity would leave (2, 1, 0) where it is, so the check below would fail.
    r.matrix.SetIdentity();  // stale: must not be used
    cVec3 p = RotateAboutCentre(cVec3(2, 1, 0), r);
    ExpectNear(p, cVec3(1, 1, 0) + cVec3(1, 0, 0) * cMat3::RotationAxisAngle(cVec3::AxisZ, 90));
    // The call rebuilds the matrix inside `r` and marks it valid, so the argument is changed and
    // later calls can reuse it.
    EXPECT_TRUE(r.matrixValid);
    ExpectNear(RotateAboutCentre(r.pivot, r), r.pivot);
}

TEST(ImageDimension, FromHeightAndDepth) {
    // Depth 0 is a case of its own (4), not a missing depth, while a zero height or a negative
    // depth gives 0.
    const struct { int height, depth, want; } cases[] = {
        {1, 1, 1}, {8, 1, 2}, {8, 2, 3}, {8, 0, 4}, {0, 1, 0}, {8, -1, 0},
    };
    for (const auto& c : cases) {
        cImage img;
        img.height = c.height, img.depth = c.depth;
        EXPECT_EQ(img.GetDimension(), c.want) << c.height << " x " << c.depth;
    }
}

TEST(StrFindFirstOf, FirstByteOfTheSetWithinTheRange) {
    cStr s("path/to\\file.ext");
    EXPECT_EQ(s.FindFirstOf("\\/", 0, s.length), 4);
    // The third argument is a count of bytes from the start, not an end index, and the result is
    // counted from the start of the string: 7, not 2.
    EXPECT_EQ(s.FindFirstOf("\\/", 5, s.length - 5), 7);
    EXPECT_EQ(s.FindFirstOf("\\/", 8, s.length - 8), -1);
    EXPECT_EQ(s.FindFirstOf(".", 0, 12), -1);  // the dot lies just past the range
    EXPECT_EQ(s.FindFirstOf("", 0, s.length), -1);
    EXPECT_EQ(cStr().FindFirstOf("a", 0, 5), -1);
    EXPECT_EQ(s.FindCharReverse('/', s.length - 1, s.length), 4);
}

// The inactive flag outlives the test, so it is set at the start and cleared again at the end.
TEST(TimerPause, FlagsFollowTheInactiveApplication) {
    cWinMain_SetInactive(false);
    EXPECT_FALSE(cTimer::GetPause());
    EXPECT_FALSE(cTimer::IsPaused());
    cWinMain_SetInactive(true);
    EXPECT_TRUE(cTimer::GetPause());
    EXPECT_TRUE(cTimer::IsPaused());
    cWinMain_SetInactive(false);
    EXPECT_FALSE(cTimer::IsPaused());
    cTimer::Reset();
}
