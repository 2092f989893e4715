// The pick surface: the fit through picked points and its queries.
#include <gtest/gtest.h>

#include "voxel/brush/brush_dab.h"
#include "voxel/tool/pick_surface.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// Fits a surface through a few picked points and checks the distances, normals and origins that
// the queries report. The points, the options and the fitted result all sit in one global record
// with a few global switches beside it, so the fixture resets them before and after a test. Fit
// fills the record and then runs the fitting, after which the queries read the result. The last
// test writes the record by hand to check the queries without a fit.
class PickSurfaceFit : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        PickSurface = PickSurfaceRecord();
        PickPlaneKind = 0;
        PickSurfaceToolQuery = false;
        PickSurfaceInUse = false;
        DepthLevelLimit = false;
        PickSurfaceInverse = false;
    }
    static void Fit(std::initializer_list<cVec3> points, int kind) {
        PickSurface.points.Free();
        for (const cVec3& p : points) PickSurface.points.Add(p);
        PickPlaneKind = kind;
        PickSurface.curveOption = 1;
        // The fit receives nothing but a matrix, so the points, the kind and the curve option must
        // already be in the global state.
        FitPickSurface(cMat4::Identity);
    }
    // The fitted surface's height distance; 0 on the surface.
    static float Off(const cVec3& p) { return PickSurfaceHeightDistance(p); }
};

TEST_F(PickSurfaceFit, ThreePointsGiveAPlaneThroughThemWithZeroCoefficients) {
    Fit({{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}, 1);
    ASSERT_EQ(PickSurface.coefficients.Count(), 4);
    for (float c : PickSurface.coefficients) EXPECT_NEAR(c, 0, 1e-5f);
    // The absolute value is taken because the normal may point to either side of the plane.
    EXPECT_NEAR(std::fabs(PickSurface.normal.z), 1, 1e-6f);
    EXPECT_TRUE(PickSurface.curved);
    for (const cVec3& p : PickSurface.points) EXPECT_NEAR(Off(p), 0, 1e-5f);
    // The centre is the mean of the points.
    EXPECT_NEAR(PickSurface.centre.x, 4.0f / 3, 1e-6f);
    EXPECT_NEAR(PickSurface.centre.z, 1, 1e-6f);
}

TEST_F(PickSurfaceFit, FourPointsOutOfPlaneAreAllMetByTheBilinearPatch) {
    Fit({{0, 0, 0}, {4, 0, 1}, {4, 4, 0}, {0, 4, 2}}, 2);
    ASSERT_EQ(PickSurface.coefficients.Count(), 4);
    // The heights 0, 1, 0 and 2 do not lie in a plane: the diagonals cross at 0 and at 1.5. The
    // fourth coefficient carries this twist and is 0 for a flat fit.
    EXPECT_GT(std::fabs(PickSurface.coefficients[3]), 1e-4f);
    for (const cVec3& p : PickSurface.points) EXPECT_NEAR(Off(p), 0, 1e-4f);
    // The normal follows the patch's slope.
    const cVec3 n = PickSurfaceNormal(PickSurface.points[0]);
    EXPECT_NEAR(n.Length(), 1, 1e-5f);
    // For unit vectors a product above 0.5 means less than 60 degrees between the patch's normal
    // and the plane's, on either side.
    EXPECT_GT(std::fabs(n.Dot(PickSurface.normal)), 0.5f);
}

TEST_F(PickSurfaceFit, MoreThanFourPointsFitTheFirstFourAboutTheirOwnMean) {
    Fit({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {100, 100, 100}}, 3);
    // With the fifth point included the mean x would be 108 / 5 = 21.6; the first four alone give
    // 2.
    EXPECT_NEAR(PickSurface.centre.x, 2, 1e-5f);
    EXPECT_NEAR(PickSurface.centre.y, 2, 1e-5f);
    EXPECT_NEAR(PickSurface.centre.z, 0, 1e-5f);
}

TEST_F(PickSurfaceFit, ANormalAlongXTakesItsFirstAxisFromY) {
    Fit({{1, 0, 0}, {1, 4, 0}, {1, 0, 4}}, 1);
    EXPECT_NEAR(std::fabs(PickSurface.normal.x), 1, 1e-6f);
    // The expected axis is built from the fitted normal itself, so it holds for either sign. A
    // cross product with the x axis would be zero here, which is why y is used.
    const cVec3 expected = cVec3::Cross(PickSurface.normal, cVec3(0, 1, 0)).Normalized();
    EXPECT_NEAR(PickSurface.firstAxis.Dot(expected), 1, 1e-6f);
    EXPECT_NEAR(PickSurface.secondAxis.Dot(PickSurface.firstAxis), 0, 1e-6f);
}

TEST_F(PickSurfaceFit, OnePointGivesAZeroNormalAndZeroCoefficients) {
    Fit({{3, 2, 1}}, 0);
    EXPECT_FALSE(PickSurface.curved);
    EXPECT_EQ(PickSurface.normal.LengthSq(), 0);
    // Even a fit without a plane leaves four coefficients, all exactly 0.
    ASSERT_EQ(PickSurface.coefficients.Count(), 4);
    for (float c : PickSurface.coefficients) EXPECT_EQ(c, 0);
    // Without the tool's query the direction is the camera's first axis.
    EXPECT_NEAR(PickSurface.direction.x, 1, 1e-6f);
    EXPECT_NEAR(PickSurface.point.x, 3, 1e-6f);
}

TEST_F(PickSurfaceFit, QueriesOfFlatAndCurvedRecords) {
    PickSurfaceRecord& s = PickSurface;
    s.point.Set(0, 0, 0), s.direction.Set(0, 0, 1), s.sign = 1;
    // The distance is negative on the side the direction points to: height 2 along z gives -2.
    EXPECT_FLOAT_EQ(PickSurfaceSignedDistance({0, 0, 2}), -2);
    EXPECT_FLOAT_EQ(PickSurfaceSignedDistance({0, 0, -2}), 2);
    EXPECT_FLOAT_EQ(ReferenceSurfaceDistance(0, 0, 2), -2);
    EXPECT_EQ(PickSurfaceAxis().z, 1);
    EXPECT_FALSE(PickSurfaceBusy());
    // Having a selected point is enough to make the surface count as busy.
    s.selectedPoint = 2;
    EXPECT_TRUE(PickSurfaceBusy());

    s.curved = 1, s.sign = -1;
    s.centre.Set(1, 1, 1), s.normal.Set(0, 0, 1), s.firstAxis.Set(1, 0, 0), s.secondAxis.Set(0, 1, 0);
    for (float c : {1.0f, 0.0f, 0.0f, 0.0f}) s.coefficients.Add(c);
    // The height distance is the fitted height minus the point's own height along the normal: 1 -
    // 0 at the centre. The sign of -1 then turns the signed distance to -1.
    EXPECT_FLOAT_EQ(PickSurfaceHeightDistance(s.centre), 1);
    EXPECT_FLOAT_EQ(PickSurfaceSignedDistance(s.centre), -1);
    // A curved record answers with its centre, whose x is 1, and not with its point, whose x is 0.
    EXPECT_EQ(PickSurfaceOrigin().x, 1);
    // Fewer than three coefficients: the height part is 0.
    s.coefficients.Free();
    s.coefficients.Add(5);
    // The lone 5 is ignored: the point lies 2 above the centre, so the result is 0 - 2 = -2.
    // Counting it would give 3.
    EXPECT_FLOAT_EQ(PickSurfaceHeightDistance({1, 1, 3}), -2);
    EXPECT_NEAR(PickSurfaceNormal({4, 4, 4}).z, 1, 1e-6f);

    // The fill distance: 10000 unless the surface is in use.
    EXPECT_FLOAT_EQ(PickSurfaceFillDistance({0, 0, 50}), 10000);
    PickSurfaceInUse = true;
    // The record is still curved with sign -1, so the height distance of -2 becomes 2.
    EXPECT_FLOAT_EQ(PickSurfaceFillDistance({1, 1, 3}), 2);
}

}  // namespace
}  // namespace voxel
