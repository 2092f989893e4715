// Volume statistics, the format filler of their message, and the surface
// curvature of volumes.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <memory>

#include "paint/strokes/surface_ops.h"
#include "paint/tools/colour_dependence.h"
#include "paint/tools/length_units.h"
#include "comms/core/half.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/core/volume.h"
#include "voxel/extensions/volume_stats.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

CellMesh& MeshOf(VolumeObject& v) {
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    return *c->mesh;
}

void AddVertex(CellMesh& m, cVec3 p, cVec3 n) {
    CellVertex cv{};
    cv.position[0] = p.x, cv.position[1] = p.y, cv.position[2] = p.z;
    n.Normalize();
    cv.normal[0] = n.x, cv.normal[1] = n.y, cv.normal[2] = n.z;
    cv.edgeCode = kNoLatticeEdge;
    m.vertices.Add(cv);
}

TEST(VolumeStats, AClosedBoxGivesItsAreaVolumeAndSizeInSceneUnits) {
    VolumeObject v;
    CellMesh& m = MeshOf(v);
    for (int k = 0; k < 8; ++k) AddVertex(m, cVec3(k & 1 ? 12.f : 0.f, k & 2 ? 12.f : 0.f, k & 4 ? 12.f : 0.f), cVec3(0, 0, 1));
    // Outward windings.
    const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) m.indices.Add(i);
    const float scale = paint::GeneralPen::SceneScale;
    paint::GeneralPen::SceneScale = 2;
    VolumeStatsSum sum;
    VolumeHoleReport holes{5, 5, 5};
    AccumulateVolumeStats(v, cMat4::Identity, sum, &holes);
    paint::GeneralPen::SceneScale = scale;
    EXPECT_NEAR(sum.area, 864.0f / 4, 1e-3f);
    EXPECT_NEAR(std::fabs(sum.volume), 1728.0f / 8, 1e-2f);
    EXPECT_NEAR(sum.boundsMax.x - sum.boundsMin.x, 6.0f, 1e-5f);
    EXPECT_EQ(holes.count, 0);  // voxel mode: no hole report
    EXPECT_EQ(v.CountSurfaceVertices(), 8);

    // A volume without meshed cells adds nothing.
    VolumeObject empty;
    VolumeStatsSum none;
    AccumulateVolumeStats(empty, cMat4::Identity, none, nullptr);
    EXPECT_EQ(none.area, 0);
    EXPECT_TRUE(none.Empty());
}

TEST(VolumeStats, FormatFillerTakesOnlyKnownConversions) {
    EXPECT_EQ(FillFormat("%.1f %s x %d", {2.25, std::string("mm"), 3.0}), "2.2 mm x 3");
    // A number for %s, a text for %f, a missing argument and a foreign
    // conversion never read beyond the list.
    EXPECT_EQ(FillFormat("%s|%.0f|%d|%n%p|100%%", {7.0, std::string("x")}), "7.000000|0|0|%n%p|100%");
    EXPECT_EQ(FillFormat(nullptr, {}), "");
}

// A 9 x 9 grid z = f(x, y) with exact normals, in one cell mesh.
VolumeObject* Surface(float curve) {
    auto* v = new VolumeObject();
    v->surfaceMode = 1;
    CellMesh& m = MeshOf(*v);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const float x = float(i) - 4, y = float(j) - 4;
            AddVertex(m, cVec3(float(i), float(j), 2 + curve * (x * x + y * y)),
                      cVec3(-2 * curve * x, -2 * curve * y, 1));
        }
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const uint16_t a = uint16_t(j * 9 + i), b = uint16_t(a + 1), c = uint16_t(a + 10), d = uint16_t(a + 9);
            for (uint16_t k : {a, b, c, a, c, d}) m.indices.Add(k);
        }
    return v;
}

float CentreCurvature(VolumeObject& v) {
    v.ComputeCurvature();
    return v.GetCurvature(MeshOf(v).vertexIds[40]);
}

TEST(Curvature, FlatIsZeroAndBumpAndDentHaveOppositeSigns) {
    std::unique_ptr<VolumeObject> flat(Surface(0)), bump(Surface(-0.1f)), dent(Surface(0.1f));
    EXPECT_NEAR(CentreCurvature(*flat), 0.0f, 1e-6f);
    const float b = CentreCurvature(*bump), d = CentreCurvature(*dent);
    EXPECT_GT(std::fabs(b), 1e-3f);
    EXPECT_LT(b * d, 0.0f);
    EXPECT_EQ(bump->GetCurvature(99999), 0.0f);  // no entry
    bump->ClearCurvature();
    EXPECT_EQ(bump->GetCurvature(MeshOf(*bump).vertexIds[40]), 0.0f);
}

TEST(Curvature, OnlySurfaceModeVolumesAreComputed) {
    VolumeList.ResetMembers(&VolumeList);
    VolumeObject* surface = Surface(0.1f);
    VolumeObject* voxels = Surface(0.1f);
    voxels->surfaceMode = 0;
    VolumeList.Add(surface);
    VolumeList.Add(voxels);
    ComputeMissingCurvature();
    EXPECT_GT(surface->vertexValues.NodesInUse(), 0);
    EXPECT_EQ(voxels->vertexValues.NodesInUse(), 0);
    ClearAllCurvature();
    EXPECT_EQ(surface->vertexValues.NodesInUse(), 0);
    VolumeList.ResetMembers(&VolumeList);
}

// The pen's cavity choices read a voxel surface vertex's curvature.
TEST(Curvature, CavityDependenceOfAVoxelVertexReadsItsCurvature) {
    std::unique_ptr<VolumeObject> dent(Surface(0.1f)), bump(Surface(-0.1f));
    const int mode = paint::DependenceMode;
    const float scale = paint::CavityScale;
    paint::CavityScale = 2;
    struct Case {
        VolumeObject* volume;
        int mode;
    };
    for (const Case& c : {Case{dent.get(), 14}, Case{dent.get(), 15}, Case{bump.get(), 14}, Case{bump.get(), 15}}) {
        const float k = CentreCurvature(*c.volume);
        ASSERT_GT(std::fabs(k), 1e-3f);
        VoxelPaintVertex extras;
        extras.volume = c.volume;
        extras.mesh = &MeshOf(*c.volume);
        extras.vertex = 40;
        paint::TexelTarget t;
        t.Voxel = &extras;
        paint::DependenceMode = c.mode;
        float w = 0.9f;
        paint::ApplyColorDependence(w, t);
        // Worked by hand: a surface vertex takes k s^2 / 3 (14) and -k s^2 / 3
        // (15), each held to 0..1.
        const float f = c.mode == 14 ? k * 4 / 3 : -k * 4 / 3;
        EXPECT_NEAR(w, 0.9f * std::clamp(f, 0.0f, 1.0f), 1e-5f) << "mode " << c.mode << " curvature " << k;
    }
    paint::DependenceMode = mode;
    paint::CavityScale = scale;
}

// The walks of the instance list look after crowded tables now and then: a
// table with more than three nodes a bucket grows, one with exactly three
// keeps its buckets.
TEST(VolumeStats, InstanceWalksGrowCrowdedTablesOnly) {
    VolumeObject crowded, full;
    crowded.cells.Rehash(4);
    full.cells.Rehash(4);
    for (int i = 0; i < 13; ++i) crowded.GetCell(i, 0, 0, true);  // 13 > 3 x 4
    for (int i = 0; i < 12; ++i) full.GetCell(i, 0, 0, true);     // exactly 3 x 4
    ASSERT_EQ(crowded.cells.BucketCount(), 4u);
    VoxTreeBranch a, b;
    a.volume = &crowded;
    b.volume = &full;
    comms::RandomSeed(5);
    for (int walk = 0; walk < 400; ++walk) {
        InstanceList list;
        a.CollectInstances(list, true, true);
        b.CollectInstances(list, true, true);
        ASSERT_EQ(list.Count(), 2);
    }
    EXPECT_GT(crowded.cells.BucketCount(), 4u);
    EXPECT_EQ(full.cells.BucketCount(), 4u);
    EXPECT_EQ(crowded.cells.NodesInUse(), 13);
    a.volume = b.volume = nullptr;
}

}  // namespace
}  // namespace voxel
