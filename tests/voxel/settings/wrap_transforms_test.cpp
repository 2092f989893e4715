// The wrap mode's bend and twist of points and copies.
#include <cmath>

#include <gtest/gtest.h>

#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/support/vec_expect.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;
using testing_support::ExpectNear;

cVec3 Apply(const cMat4& m, const cVec3& p) {
    const comms::cVec4 r = m.TransformPoint(p);
    return cVec3(r.x, r.y, r.z);
}

class Wrap : public ::testing::Test {
protected:
    void SetUp() override {
        w.ExtentMin = 1;
        w.ExtentMax = 3;  // L = 2
        w.Origin.Set(1, 2, 3);
        volume.volumeToWorld = cMat4::TranslationXYZ(0.5f, 0, 0) * cMat4::UniformScaling(2);
    }
    WrapToolParams w;
    VolumeObject volume;
};

TEST_F(Wrap, FreshRecordAndOneStep) {
    const WrapToolParams fresh;
    EXPECT_EQ(fresh.WrapType, 0);
    EXPECT_EQ(fresh.StartAngle, -180.0f);
    EXPECT_EQ(fresh.EndAngle, 180.0f);
    EXPECT_FALSE(fresh.MergeToSeparateInstances);
    EXPECT_FALSE(fresh.PreviewImmediately);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        w.WrapType = type;
        w.WrapSegments = 1;
        w.StartAngle = 0;
        w.TwistAngle = 45;
        w.StepScale = 1.5f;
        DynArray<cMat4> out;
        w.BuildInstances(&volume, out);
        ASSERT_EQ(out.NValues, 1);
        EXPECT_TRUE(out[0].ApproxEqual(volume.volumeToWorld, 1e-6f));
    }
    // A count of 0 is written back as 1.
    w.WrapSegments = 0;
    DynArray<cMat4> out;
    w.BuildInstances(&volume, out);
    EXPECT_EQ(w.WrapSegments, 1);
    EXPECT_EQ(out.NValues, 1);
}

TEST_F(Wrap, TwistOffsetsFollowTheGrowth) {
    w.WrapType = 1;
    w.WrapSegments = 4;
    w.TwistAngle = 90;
    volume.volumeToWorld = cMat4::Identity;
    struct Case {
        float scale;
        float offsets[4];
    };
    const float l2 = std::log(2.0f);
    const Case cases[] = {
        {1, {0, 2, 4, 6}},                              // i L
        {2, {0, 2 / l2, 3 * 2 / l2, 7 * 2 / l2}},       // (2^i - 1) L / ln 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        w.StepScale = c.scale;
        DynArray<cMat4> out;
        w.BuildInstances(&volume, out);
        ASSERT_EQ(out.NValues, 4);
        cVec3 previous(0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            // The pivot only moves along the axis.
            ExpectNear(Apply(out[i], w.Origin), w.Origin + cVec3(0, 0, c.offsets[i]));
            // Each copy is turned 90 degrees from the one before.
            cVec3 u = Apply(out[i], w.Origin + cVec3(1, 0, 0)) - Apply(out[i], w.Origin);
            u.Normalize();
            if (i > 0) EXPECT_NEAR(u.Dot(previous), 0, 1e-5f);
            if (i == 2) ExpectNear(u, cVec3(-1, 0, 0));
            previous = u;
        }
    }
}

TEST_F(Wrap, BendTurnsAboutTheAxis) {
    w.WrapSegments = 4;
    w.StartAngle = 0;
    w.EndAngle = 360;
    volume.volumeToWorld = cMat4::Identity;
    DynArray<cMat4> out;
    w.BuildInstances(&volume, out);
    ASSERT_EQ(out.NValues, 4);
    for (int i = 0; i < 4; ++i) {
        ExpectNear(Apply(out[i], w.Origin), w.Origin);
        const cVec3 u = Apply(out[i], w.Origin + cVec3(1, 0, 0)) - w.Origin;
        EXPECT_NEAR(u.x, std::cos(i * 3.14159265f / 2), 1e-5f);
        EXPECT_NEAR(std::fabs(u.y), std::fabs(std::sin(i * 3.14159265f / 2)), 1e-5f);
    }
    // A point on the pivot stays there.
    w.ForwardStep = 0;
    ExpectNear(w.WrapPoint(1, 2, 3), w.Origin);
    // Bend of a point: t = 1 step along U, half the sweep, radius 0.5 along V.
    w.WrapSegments = 2;
    const cVec3 bent = w.WrapPoint(3, 2.5f, 3);  // d = (2, 0.5, 0)
    ExpectNear(bent, w.Origin + cVec3(std::cos(3.14159265f) * 0.5f, std::sin(3.14159265f) * 0.5f, 0));
    // Twist of a point one step up the axis: turned by TwistAngle.
    w.WrapType = 1;
    w.TwistAngle = 90;
    ExpectNear(w.WrapPoint(2, 2, 5), w.Origin + cVec3(0, 1, 2));
}

TEST_F(Wrap, DegenerateSettingsStayFinite) {
    // L = 0 (a flat volume, or SelfOverlap 100): points and copies unwrapped.
    w.ExtentMax = w.ExtentMin;
    w.WrapSegments = 3;
    for (int type : {0, 1}) {
        w.WrapType = type;
        EXPECT_EQ(w.WrapPoint(4, 5, 6), cVec3(4, 5, 6));
        DynArray<cMat4> out;
        w.BuildInstances(&volume, out);
        ASSERT_EQ(out.NValues, 3);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(out[i].ApproxEqual(volume.volumeToWorld, 0));
    }
    // StepScale 0 takes a small positive floor: no inf or NaN.
    w.ExtentMax = 3;
    w.StepScale = 0;
    for (int type : {0, 1}) {
        w.WrapType = type;
        const cVec3 p = w.WrapPoint(0, -1, -2);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        DynArray<cMat4> out;
        w.BuildInstances(&volume, out);
        for (int i = 0; i < out.NValues; ++i)
            for (float e : out[i].m) EXPECT_TRUE(std::isfinite(e));
    }
}

}  // namespace
}  // namespace voxel
