#include "voxel/tool/ruler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "voxel/tool/tool_services.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

class RulerFrames : public ::testing::Test {
protected:
    void SetUp() override { Ruler = RulerState(); }
    void TearDown() override { Ruler = RulerState(); }
    RulerOutput Frame(int subMode, const cVec3& hit, bool left) {
        RulerInput in;
        in.subMode = subMode;
        in.hit = true;
        in.hitPoint = hit;
        in.left = left;
        return RulerFrame(in);
    }
};

TEST(RulerVectors, TheSubModesKeepTheirComponents) {
    const cVec3 d{1, 2, 3};
    const cVec3 expected[] = {{1, 2, 3}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 2, 0}, {0, 2, 3}, {1, 0, 3}, {1, 2, 3}};
    for (int m = 0; m < 8; ++m) {
        const cVec3 v = RulerVector(m, d);
        EXPECT_EQ(v.x, expected[m].x) << m;
        EXPECT_EQ(v.y, expected[m].y) << m;
        EXPECT_EQ(v.z, expected[m].z) << m;
    }
}

TEST_F(RulerFrames, AlongAnAxisShowsLengthAndHeight) {
    Frame(2, {0, 0, 0}, false);  // the start follows the pointer
    EXPECT_FALSE(Frame(2, {0, 0, 0}, false).measured);
    const RulerOutput out = Frame(2, {3, 4, 0}, true);
    EXPECT_FLOAT_EQ(out.length, 4);
    EXPECT_FLOAT_EQ(out.height, 3);
    EXPECT_EQ(out.text, "Length: 4.000000, Height: 3.000000");
    EXPECT_EQ(out.linePasses, 2);
    EXPECT_TRUE(out.drawMarkers);
}

TEST_F(RulerFrames, PolylineSumsItsPointsAndNamesOnlyTheLength) {
    Frame(7, {0, 0, 0}, true);
    Frame(7, {10, 0, 0}, true);
    const RulerOutput out = Frame(7, {10, 10, 0}, true);
    EXPECT_EQ(Ruler.points.Count(), 3);
    EXPECT_FLOAT_EQ(out.length, 20);
    EXPECT_EQ(out.text, "Length: 20.000000");
    EXPECT_EQ(out.linePasses, 1);
    EXPECT_FALSE(out.drawMarkers);
    EXPECT_EQ(out.segments.Count(), 4);
    // Within 3 pixels of the last point on screen: not added.
    Frame(7, {10, 10.0001f, 0}, true);
    EXPECT_EQ(Ruler.points.Count(), 3);
    // Released: the list stays.
    Frame(7, {50, 50, 0}, false);
    EXPECT_EQ(Ruler.points.Count(), 3);
    // A new sub-mode empties it.
    Frame(8, {50, 50, 0}, false);
    EXPECT_EQ(Ruler.points.Count(), 0);
    // Sub-mode 8 restarts at every press and draws no measured line.
    Frame(8, {0, 0, 0}, true);
    Frame(8, {1, 0, 0}, false);
    const RulerOutput restarted = Frame(8, {5, 0, 0}, true);
    EXPECT_EQ(Ruler.points.Count(), 1);
    EXPECT_EQ(restarted.linePasses, 0);
    // An empty polyline measures 0 and shows no text.
    ClearRulerPoints();
    const RulerOutput empty = Frame(7, {0, 0, 0}, false);
    EXPECT_FLOAT_EQ(empty.length, 0);
    EXPECT_TRUE(empty.text.empty());
}

TEST(SizeEstimates, PolycountAndAutoScale) {
    comms::cMat4 m;
    m.SetIdentity();
    const float areas[3] = {10, 20, 30};
    // 2 x (1 x 30 + 1 x 10 + 1 x 20), the square roots from the float bits.
    EXPECT_NEAR(EstimatePolycount(m, areas), 120, 1);
    m[0] = m[5] = m[10] = 2;
    EXPECT_NEAR(EstimatePolycount(m, areas), 480, 20);
    // sqrt(4 n / estimate) scales once.
    comms::cMat4 handle;
    handle.SetIdentity();
    AutoScaleRequested = true;
    EXPECT_TRUE(ApplyAutoScale(handle, 100, 100));
    EXPECT_FLOAT_EQ(handle[0], 2);
    EXPECT_FALSE(AutoScaleRequested);
    // An estimate of 0 would divide by zero: no scaling, the request cleared.
    AutoScaleRequested = true;
    EXPECT_FALSE(ApplyAutoScale(handle, 100, 0));
    EXPECT_FALSE(AutoScaleRequested);
    EXPECT_FLOAT_EQ(handle[0], 2);
}

TEST(SizeEstimates, SketchPlaneBox) {
    SketchPlaneRecord planes[3];
    float areas[3] = {1, 1, 1};
    SketchPlaneAreas(planes, areas);  // no image: the box stays empty
    EXPECT_EQ(areas[0], 0);
    // The planes are pushed 10000 out along their normals, so one plane alone
    // gives an extent of 10000 or more: the areas are 0.
    planes[0].hasImage = true;
    planes[0].width = planes[0].height = 100;
    planes[0].worldWidth = planes[0].worldHeight = 10;
    planes[0].crop[2] = planes[0].crop[3] = 100;
    SketchPlaneAreas(planes, areas);
    EXPECT_EQ(areas[0], 0);
    EXPECT_EQ(areas[2], 0);
}

}  // namespace
}  // namespace voxel::testing
