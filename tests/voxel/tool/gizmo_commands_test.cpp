#include "voxel/tool/gizmo_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/voxel/surface_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cMat4;
using comms::cVec3;

class GizmoCommands : public SurfaceScene {
protected:
    void TearDown() override {
        BoxCommands = BoxHandleCommands();
        GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
        CubePlacer& box = GetVoxelTool().CHandler.CP;
        box.SetBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 50, 50, 50);
        VisibleInstances.Free();
        SurfaceScene::TearDown();
    }
    // The twelve triangles of the box from -h to h.
    static void Box(VolumeObject& v, const cVec3& h) {
        CellMesh& m = MeshAt(v, 0, 0, 0);
        int c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = Vertex(m, (i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            Triangle(m, c[f[0]], c[f[1]], c[f[2]]);
            Triangle(m, c[f[0]], c[f[2]], c[f[3]]);
        }
    }
};

TEST(MergeKind, InversionAndShift) {
    EXPECT_EQ(MergeKindFor(false, false), 0);
    EXPECT_EQ(MergeKindFor(false, true), 0);
    EXPECT_EQ(MergeKindFor(true, false), 1);
    EXPECT_EQ(MergeKindFor(true, true), 2);
}

TEST_F(GizmoCommands, PrincipalAxesOfABoxAreItsAxes) {
    VolumeObject* v = NewSurfaceVolume();
    Box(*v, {5, 2, 1});
    CubPrim& handle = GetVoxelTool().CHandler;
    handle.CP.Pos = {3, 3, 3};
    BoxCommands.pivot = 4;
    RunPivotCommand(*v, handle);
    EXPECT_EQ(BoxCommands.pivot, 0);
    EXPECT_TRUE(BoxCommands.placed);
    // The smallest moment lies along the longest side (the diagonals that
    // split the faces tilt the axes a little).
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][0]), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][5]), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][10]), 1, 5e-3);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 3);  // the pivot stays
    // The box itself turns with the transform it carries.
    EXPECT_NEAR(std::fabs(handle.CP.AxisX.x), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.AxisZ.z), 1, 5e-3);
    // A cube is symmetric, yet the scaled offsets still give three axes.
    VolumeObject* cube = NewSurfaceVolume();
    Box(*cube, {1, 1, 1});
    BoxCommands.pivot = 4;
    RunPivotCommand(*cube, handle);
    for (int r = 0; r < 3; ++r) {
        const cVec3 a{handle.CP.placement[3][4 * r], handle.CP.placement[3][4 * r + 1], handle.CP.placement[3][4 * r + 2]};
        EXPECT_NEAR(a.Length(), 1, 1e-4) << r;
    }
}

TEST_F(GizmoCommands, PivotAtTheVertexCentres) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (float x : {0.0f, 1.0f, 8.0f}) Vertex(m, x, 2, 4);
    CubPrim& handle = GetVoxelTool().CHandler;
    BoxCommands.pivot = 2;
    RunPivotCommand(*v, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 3);
    BoxCommands.pivot = 3;
    RunPivotCommand(*v, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 4);
    EXPECT_FLOAT_EQ(handle.CP.placement[3][12], 4);
    // Without vertices the pivot stays.
    VolumeObject* empty = NewSurfaceVolume();
    BoxCommands.pivot = 2;
    RunPivotCommand(*empty, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 4);
}

TEST_F(GizmoCommands, BranchMovesFollowTheGizmo) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* copy = AddBranch(&VoxLayerTree, v, true);
    owner->transform.SetIdentity();
    copy->transform.SetIdentity();
    CurrentVolume = v;
    VisibleInstances.RemoveRange(0, VisibleInstances.Count());
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    cMat4 previous, working;
    previous.SetIdentity();
    working.SetIdentity();
    // Less than 1e-6 on every probe point: no change.
    working[12] = 1e-9f;
    EXPECT_FALSE(GizmoChanged(working, previous));
    working[12] = 2;
    EXPECT_TRUE(GizmoChanged(working, previous));
    EXPECT_EQ(MoveBranchesByGizmo(previous, working), 1);
    EXPECT_FLOAT_EQ(owner->transform[12], 2);
    EXPECT_FLOAT_EQ(v->volumeToWorld[12], 2);
    EXPECT_FLOAT_EQ(owner->GizmoCenter.x, 2);
    EXPECT_FLOAT_EQ(copy->transform[12], 0);  // not a branch of the current volume's own
    // A previous matrix that cannot be inverted moves nothing.
    cMat4 flat;
    flat.SetIdentity();
    flat[0] = 0;
    EXPECT_EQ(MoveBranchesByGizmo(flat, working), 0);
    EXPECT_FLOAT_EQ(owner->transform[12], 2);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(v->volumeToWorld[i]));
}

}  // namespace
}  // namespace voxel::testing
