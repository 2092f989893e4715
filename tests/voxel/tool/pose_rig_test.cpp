#include "voxel/tool/pose_rig.h"

#include <gtest/gtest.h>

namespace voxel {
namespace {

using comms::cVec3;

class PoseRigTest : public ::testing::Test {
protected:
    void TearDown() override { PoseRig = PoseRigState{}; }
    static void Joints(std::initializer_list<cVec3> at) {
        PoseRig.joints = at;
        PoseRig.rest = at;
        PoseRig.moved = at;
    }
    static cVec3 At(float x, float y, float z, int copy = 0) {
        float out[3];
        PoseDisplacement(out, x, y, z, copy);
        return {out[0], out[1], out[2]};
    }
};

TEST_F(PoseRigTest, WithoutSegmentsAPointOnAJointFollowsIt) {
    Joints({{0, 0, 0}, {50, 0, 0}});
    PoseRig.moved[0].Set(0, 2, 0);
    const cVec3 d = At(0, 0, 0);
    EXPECT_NEAR(d.y, 2, 1e-5f);
    EXPECT_NEAR(At(50, 0, 0).y, 0, 1e-5f);
    // Far from every joint nothing weighs, so nothing moves.
    EXPECT_EQ(At(1000, 1000, 1000).LengthSq(), 0);
    // The copy's tables take the point in and the result back out.
    comms::cMat4 mirror = comms::cMat4::Identity;
    mirror[5] = -1;
    PoseRig.toPose = {mirror};
    PoseRig.fromPose = {mirror};
    EXPECT_NEAR(At(0, 0, 0).y, -2, 1e-5f);
}

TEST_F(PoseRigTest, SegmentsBlendTheirEndsAndZeroLengthSegmentsWeighNothing) {
    Joints({{0, 0, 0}, {10, 0, 0}});
    PoseRig.moved[0].Set(0, 2, 0);
    PoseRig.moved[1].Set(10, 4, 0);
    PoseRig.segments = {PoseSegment{0, 1, 0, 0}};
    // The middle of a linear segment: half of each motion; the point lies on
    // the weighted joint, so the rotation term adds nothing.
    EXPECT_NEAR(At(5, 0, 0).y, 3, 1e-5f);
    // Both ends smooth: wa = (1 - t)^2 (1 + t)^2 at t = 1/2.
    PoseRig.segments[0].endA = PoseRig.segments[0].endB = 2;
    // Both ends smooth: wa = (1 - t)^2 (1 + t)^2 at t = 1/2; the point now
    // lies off the weighted joint by m, and the joints' offsets from their
    // centre (-5 and 5) along m add their motions.
    const float wa = 0.25f * 2.25f, m = 5 - 10 * (1 - wa);
    EXPECT_NEAR(At(5, 0, 0).y, 2 * wa + 4 * (1 - wa) + m * (-5 * 2 + 5 * 4), 1e-4f);
    // A zero-length segment weighs nothing: both weights stay 1.
    Joints({{0, 0, 0}, {0, 0, 0}});
    PoseRig.moved[1].Set(0, 4, 0);
    PoseRig.segments = {PoseSegment{0, 1, 0, 0}};
    EXPECT_NEAR(At(0, 0, 0).y, 2, 1e-5f);
}

}  // namespace
}  // namespace voxel
