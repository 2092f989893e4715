// The thirteen-view hull fill: where the filled surface lands, what is
// never raised or lowered, and the two-depth buffer's own rules.
#include <gtest/gtest.h>

#include "voxel/core/volume.h"
#include "voxel/extensions/hull_fill.h"

namespace voxel {
namespace {

using comms::cVec3;

// The closed surface of the box lo..hi (lattice units) as one cell mesh.
void AddBox(VolumeObject& v, float lo, float hi) {
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellMesh& m = *c->mesh;
    for (int k = 0; k < 8; ++k) {
        CellVertex cv{};
        cv.position[0] = k & 1 ? hi : lo, cv.position[1] = k & 2 ? hi : lo, cv.position[2] = k & 4 ? hi : lo;
        m.vertices.Add(cv);
    }
    const uint16_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces)
        for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) m.indices.Add(i);
}

uint16_t Sample(VolumeObject& v, int x, int y, int z) {
    SampleCache cache;
    return v.GetLatticeSample(x, y, z, cache, false);
}

TEST(HullFill, TheFilledSurfaceSitsTwoUnitsInsideAndNothingOutsideIsRaised) {
    VolumeObject source, target;
    AddBox(source, 2, 14);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) target.GetCell(x, y, z, true);
    VoxelCell* far = target.GetCell(4, 4, 4, true);
    // A sample already above what the fill gives stays as it was.
    SampleCache cache;
    target.SetLatticeSample(3, 8, 8, 40000, cache);
    CloseInnerTunnels(source, target);
    EXPECT_EQ(Sample(target, 8, 8, 8), 65535);
    EXPECT_NEAR(Sample(target, 4, 8, 8), 32767, 2);  // 2 inside the face at x = 2
    EXPECT_NEAR(Sample(target, 5, 8, 8), 32767 + 16384, 2);
    EXPECT_EQ(Sample(target, 3, 8, 8), 40000);
    EXPECT_EQ(Sample(target, 2, 8, 8), 0);   // on the surface: d = 0
    EXPECT_EQ(Sample(target, 0, 8, 8), 0);   // outside the box
    EXPECT_EQ(Sample(target, 16, 16, 16), 0);
    EXPECT_EQ(target.FindCell(4, 4, 4), far);
    EXPECT_EQ(far->samples, nullptr);  // compacted back to uniform 0
    EXPECT_EQ(target.FindCell(2, 2, 2), nullptr);  // no cell is created
    target.CommitBackups(false);
}

TEST(HullFill, AVolumeWithoutMeshesLeavesTheBuffersUnsetAndRaisesNothing) {
    VolumeObject source, target;
    target.GetCell(0, 0, 0, true);
    DoubleZBuffer b;
    b.FitBounds(source, HullView::Along(kHullViewDirections[3]));
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    CloseInnerTunnels(source, target);
    EXPECT_EQ(Sample(target, 4, 4, 4), 0);
    target.CommitBackups(false);
}

TEST(HullFill, PlotKeepsTheWidestIntervalAndOutsideReadsEmpty) {
    DoubleZBuffer b;
    b.x0 = -1, b.y0 = 0, b.width = 3, b.height = 3;
    b.pixels.assign(9, {1e6f, -1e6f});
    b.Plot(0, 1, 5);
    b.Plot(0, 1, 2);
    b.Plot(7, 1, 0);  // outside: nothing
    EXPECT_EQ(b.Texel(0, 1).nearDepth, 2);
    EXPECT_EQ(b.Texel(0, 1).farDepth, 5);
    EXPECT_EQ(b.Texel(5, 5).nearDepth, 100000);
    EXPECT_EQ(b.Texel(5, 5).farDepth, -100000);
    b.Plot(1, 1, 9);
    b.Widen();
    // Only the centre pixel (0, 1) is interior: it takes its neighbour's far.
    EXPECT_EQ(b.Texel(0, 1).farDepth, 9);
    EXPECT_EQ(b.Texel(1, 1).nearDepth, 9);
}

}  // namespace
}  // namespace voxel
