// What the paint room's tools ask of the voxel surfaces: the surface normal
// the spline replay estimates near a point, and the smoothing of the
// surface marks of the freeze and hide brushes.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

class SurfaceQueries : public testing::SurfaceScene {
protected:
    void TearDown() override {
        paint::SymmetryFlags = 0;
        SurfaceScene::TearDown();
    }
    // A ball of radius 9 about the volume's origin, polygonised, placed at
    // `at` in the world.
    VolumeObject* PlacedBall(const cVec3& at) {
        VolumeObject* v = NewVolume();
        testing::PolygoniseCells(*v, -3, 2, -3, 2, -3, 2, testing::Ball(0, 0, 0, 9));
        BuildOctree(*v);
        v->SetTransform(cMat4::Translation(at));
        return v;
    }
};

TEST_F(SurfaceQueries, ReplayNormalPointsOutOfTheVolumeSurface) {
    const cVec3 at(50, 0, 0);
    PlacedBall(at);
    struct Case {
        cVec3 offset, expected;
    } cases[] = {
        {{0, 9, 0}, {0, 1, 0}},
        {{-9, 0, 0}, {-1, 0, 0}},
        {{0, 0, 9}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const cVec3 n = paint::EstimateSurfaceNormal(at + c.offset, 3, 0);
        EXPECT_GT(n.Dot(c.expected), 0.95f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
    // Far from every surface nothing is found, and the sum stays as it was.
    cVec3 sum(1, 2, 3);
    EXPECT_FALSE(VoxelSurfaceNormalSum(cVec3(500, 0, 0), 3, &sum));
    EXPECT_EQ(sum.x, 1);
    // The replay marks the current volume for its refresh.
    CurrentVolume = VolumeList[0];
    CurrentVolume->changedMark = 0;
    RefreshVoxelAfterStroke();
    EXPECT_EQ(CurrentVolume->changedMark, 1);
}

// The smoothing step of the freeze brush blurs the freeze edge under the pen
// and leaves the rest of the surface as it was.
TEST_F(SurfaceQueries, FreezeBrushSmoothingBlursTheEdgeUnderThePen) {
    VolumeObject* v = PlacedBall(cVec3(0, 0, 0));
    v->surfaceMode = 1;
    CurrentVolume = v;
    ForEachVolumeCell(*v, [](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            CellVertex& cv = c->mesh->vertices[i];
            cv.freeze = cv.position[0] < 0 ? 65535 : 0;
        }
    });
    const cVec3 pen(0, 9, 0);
    v->SurfaceModeBrush(pen, 4, 1);
    int blended = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            const CellVertex& cv = c->mesh->vertices[i];
            const cVec3 p(cv.position[0], cv.position[1], cv.position[2]);
            if ((p - pen).Length() >= 4) {
                EXPECT_EQ(cv.freeze, cv.position[0] < 0 ? 65535 : 0);
            } else if (cv.freeze > 1 && cv.freeze < 65535) {
                ++blended;
            }
        }
    });
    EXPECT_GT(blended, 0);
    EXPECT_EQ(v->changedMark, 1);
}

}  // namespace
}  // namespace voxel
