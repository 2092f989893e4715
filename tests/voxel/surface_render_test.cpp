/*
 * Checks the order and shadow flags of the surface instance list, then one volume's draw through a
 * recording renderer. Both tests take their volumes from one helper, which hangs each on the layer
 * tree with the wanted ghost flag. It fills a 2 x 2 x 2 block of cells and marks each one changed
 * before refreshing the surface.
 */
#include <gtest/gtest.h>

#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/surface_frame.h"
#include "voxel/volume.h"

namespace voxel {
namespace {

class SurfaceRender : public testing::VoxelScene {
protected:
    VolumeObject* Ball(bool ghost) {
        VolumeObject* v = NewVolume();
        AddBranch(&VoxLayerTree, v)->Ghost = ghost;
        testing::FillCells(*v, 0, 1, 0, 1, 0, 1, testing::Ball(8, 8, 8, 5));
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) v->MarkCellChanged(x, y, z, false, false);
        v->RefreshSurface(true);
        return v;
    }
};

TEST_F(SurfaceRender, TransparentInstancesLastAndFaintOnesCastNoShadow) {
    VolumeObject* ghost = Ball(true);
    VolumeObject* solid = Ball(false);
    auto* opacity = new ExShaderParam();
    opacity->ID.Set("Opacity");
    opacity->Type = 3;
    opacity->Value[0] = 0.4f;
    solid->shaderParams.ExParams.Add(opacity);
    VolumeObject* plain = Ball(false);
    DynArray<SurfaceInstanceRecord> list;
    BuildSurfaceInstanceList(list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].instance.volume, plain);  // opaque first
    EXPECT_FALSE(list[0].noShadow);
    // Found by volume, since only the opaque one, made last, has a fixed place; -1 fails the check
    // below.
    int faint = -1;
    for (int i = 0; i < 3; ++i)
        if (list[i].instance.volume == solid) faint = i;
    ASSERT_GE(faint, 1);
    EXPECT_TRUE(list[faint].noShadow);
    (void)ghost;

    opacity->Value[0] = 0.5f;  // transparent but casting its shadow
    // The list is reused and only three records are read, so the call must replace the old ones,
    // where solid still has noShadow set.
    BuildSurfaceInstanceList(list);
    for (int i = 0; i < 3; ++i)
        if (list[i].instance.volume == solid) EXPECT_FALSE(list[i].noShadow);
}

TEST_F(SurfaceRender, DrawsEveryBlockAndGhostsGetNoGrid) {
    render_testing::RecordingRenderer renderer;
    VolumeObject* ghost = Ball(true);
    ghost->shaderParams.Load("mcubes");
    CurrentVolume = ghost;
    // Both start at values the draw has to change.
    FullRedraw = 1;
    RedrawRect = comms::cRect(0, 0, 100, 100);
    ghost->DrawSurface();
    EXPECT_EQ(renderer.Constant("GridConst"), (std::vector<float>{0.0f}));
    EXPECT_GT(DrawnTriangles, 0);
    EXPECT_EQ(FullRedraw, 0);
    EXPECT_EQ(RedrawRect.width, -20000);
}

}  // namespace
}  // namespace voxel
