// The live preview's meshes of the voxel surfaces: the cells' triangles in
// world space, a new mesh once more than 60,000 vertices are gathered.
#include <gtest/gtest.h>

#include "paint/pens/pen_styles.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using namespace voxel;

class PreviewMeshes : public voxel::testing::SurfaceScene {};

TEST_F(PreviewMeshes, VoxelSurfacesSplitAfter60000Vertices) {
    VolumeObject* volume = NewSurfaceVolume();
    for (int c = 0; c < 4; ++c) {
        CellMesh& m = MeshAt(*volume, c, 0, 0);
        for (int i = 0; i < 25000; ++i) Vertex(m, float(c * 8 + i % 8), float(i / 8 % 8), 0);
        Triangle(m, 0, 1, 2);
    }
    VisibleInstances.Free();
    VolumeInstance e;
    e.volume = volume;
    e.transform = e.inverse = comms::cMat4::Identity;
    VisibleInstances.Add(e);
    const bool shown = ui::ShowVoxelsInPaintRoom;
    ui::ShowVoxelsInPaintRoom = true;
    paint::DropPreviewMeshes();
    EXPECT_EQ(paint::BuildPreviewMeshes(), 2);
    EXPECT_EQ(paint::PreviewMeshVertexCount(0), 75000);
    EXPECT_EQ(paint::PreviewMeshVertexCount(1), 25000);
    EXPECT_EQ(paint::BuildPreviewMeshes(), 2);  // built once, then kept
    paint::DropPreviewMeshes();
    ui::ShowVoxelsInPaintRoom = shown;
    VisibleInstances.Free();
}

}  // namespace
