// Surface extraction on the brush device against the CPU polygoniser, the
// normal repair and the mesh update rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "voxel/cuda/gpu_device.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using Triangle = std::array<int64_t, 9>;

// The cell's triangles as sorted corner positions (1/1000 voxel), each
// triangle starting at its smallest corner so that windings compare too.
std::vector<Triangle> Triangles(const VoxelCell* c) {
    std::vector<Triangle> out;
    // A missing cell or mesh gives the same empty list as a mesh without triangles, so a caller
    // that cares about the difference must check the mesh itself.
    if (!c || !c->mesh) return out;
    const CellMesh& m = *c->mesh;
    for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
        std::array<std::array<int64_t, 3>, 3> p;
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) p[k][a] = std::llround(m.vertices[m.indices[t + k]].position[a] * 1000);
        // Corners compare by x, then y, then z. Starting at the smallest and going round with
        // (first + k) % 3 keeps the cyclic order: B, C, A becomes A, B, C, while the flipped B, A,
        // C becomes A, C, B and does not match.
        const int first = int(std::min_element(p.begin(), p.end()) - p.begin());
        Triangle tri;
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) tri[3 * k + a] = p[(first + k) % 3][a];
        out.push_back(tri);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Ball(VolumeObject& v) {
    // The CPU makes the ball in every case, so two volumes built here hold the same field and any
    // later difference comes from the extraction. The ball reaches from 7.7 to 32.3 at most,
    // within cells 0 to 4 of eight voxels each, which the scan of 0 to 5 in CrossedCells covers.
    UseCUDA = false;
    v.applyBrushDab(21.3f, 18.7f, 20.2f, 11, false, false);
}

DynArray<CellKey> CrossedCells(VolumeObject& v) {
    DynArray<CellKey> list;
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const VoxelCell* c = v.FindCell(x, y, z);
                // Both bits together mean that the surface passes through the cell. Uniform cells
                // have no samples and are left out.
                if (c && c->samples && (c->flags & kCellOutside) && (c->flags & kCellInside)) list.Add(CellKey{x, y, z});
            }
    return list;
}

TEST(GpuExtract, MatchesThePolygoniserPerCell) {
    ASSERT_TRUE(InitCudaDevice());
    VolumeObject cpu, gpu;
    Ball(cpu);
    Ball(gpu);
    const DynArray<CellKey> list = CrossedCells(gpu);
    // Guards the &list[0] below, which needs a non-empty list, and keeps the loop over the cells
    // from passing without checking anything.
    ASSERT_GT(list.Count(), 10);
    for (const CellKey& k : list) cpu.PolygoniseCell(k.x, k.y, k.z);
    ASSERT_TRUE(PolygoniseBatchOnDevice(gpu, &list[0], list.Count()));
    int triangles = 0;
    for (const CellKey& k : list) {
        const VoxelCell* a = cpu.FindCell(k.x, k.y, k.z);
        const VoxelCell* b = gpu.FindCell(k.x, k.y, k.z);
        ASSERT_NE(b->mesh, nullptr);
        EXPECT_EQ(a->mesh->vertices.Count(), b->mesh->vertices.Count()) << k.x << k.y << k.z;
        const std::vector<Triangle> ta = Triangles(a), tb = Triangles(b);
        ASSERT_EQ(ta.size(), tb.size());
        // Corners may differ by up to 5/1000 voxel in each coordinate, so exact equality of the
        // sorted lists would be too strict. Every CPU triangle is looked up among the device's,
        // and the equal counts above rule out surplus ones.
        for (const Triangle& t : ta) {
            const bool found = std::any_of(tb.begin(), tb.end(), [&](const Triangle& u) {
                for (int i = 0; i < 9; ++i)
                    if (std::llabs(t[i] - u[i]) > 5) return false;
                return true;
            });
            EXPECT_TRUE(found) << k.x << "," << k.y << "," << k.z;
        }
        triangles += b->mesh->indices.Count() / 3;
        // Edge codes and normals: the device's normals are unit (repaired
        // where it lacked samples) and agree with the CPU's direction.
        std::vector<int> ca, cb;
        // The two sides may emit their vertices in a different order, so the edge codes are
        // collected and sorted before they are compared.
        for (int i = 0; i < a->mesh->vertices.Count(); ++i) ca.push_back(a->mesh->vertices[i].edgeCode);
        for (int i = 0; i < b->mesh->vertices.Count(); ++i) {
            const CellVertex& v = b->mesh->vertices[i];
            cb.push_back(v.edgeCode);
            const float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
            EXPECT_NEAR(l, 1, 0.01f);
            const comms::cVec3 g = cpu.GradientNormal(comms::cVec3(v.position[0], v.position[1], v.position[2]));
            // For unit vectors a dot product of 0.8 is an angle of about 37 degrees, so the
            // direction is checked loosely, but a normal pointing into the wrong side fails.
            EXPECT_GT(g.x * v.normal[0] + g.y * v.normal[1] + g.z * v.normal[2], 0.8f);
        }
        std::sort(ca.begin(), ca.end());
        std::sort(cb.begin(), cb.end());
        EXPECT_EQ(ca, cb);
    }
    EXPECT_GT(triangles, 100);
}

TEST(GpuExtract, BorderNormalIsRepairedAndEmptyBatchEmptiesMeshes) {
    ASSERT_TRUE(InitCudaDevice());
    VolumeObject v;
    Ball(v);
    DynArray<CellKey> one;
    const DynArray<CellKey> all = CrossedCells(v);
    one.Add(all[0]);
    int cursor = 0;
    ASSERT_EQ(PackCellBatch(v, one, cursor, kPackSurfaceCells), 1);
    // The order matters: the record is uploaded, its status computed, and the extraction then
    // works on the device's copy. The mesh in the volume changes only with
    // UpdateCellMeshesFromBatch.
    UploadCellBatch(1, false);
    LaunchCalcStatus();
    const ExtractionResult* r = ExtractBatchSurfaces();
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->vertexCounts[0], 0u);
    UpdateCellMeshesFromBatch(v, *r, 1);
    const CellMesh& m = *v.FindCell(all[0].x, all[0].y, all[0].z)->mesh;
    // Alone in its batch, the cell lacks its neighbours' samples for the
    // vertices on its upper faces: their normals come out broken.
    int broken = 0;
    for (int i = 0; i < m.vertices.Count(); ++i) {
        const float* n = m.vertices[i].normal;
        broken += std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1) > 0.1f;
    }
    EXPECT_GT(broken, 0);
    // Takes no list of vertices: it works through what the steps before it queued. The repair is
    // made in the mesh itself, so m shows the new normals.
    RepairQueuedNormals(v);
    for (int i = 0; i < m.vertices.Count(); ++i) {
        const float* n = m.vertices[i].normal;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 0.02f);
    }

    // Records without surface: zero counts, the mesh emptied.
    VoxelCell* c = v.FindCell(all[0].x, all[0].y, all[0].z);
    // Only the staging record becomes empty space, 100 being far below the surface level; the cell
    // in the volume keeps its ball samples. The record still carries the cell's position from the
    // packing, which is how the update finds the mesh to empty.
    std::fill(Device().staging[0].samples, Device().staging[0].samples + kSamplesPerCell, uint16_t(100));
    UploadCellBatch(1, false);
    LaunchCalcStatus();
    r = ExtractBatchSurfaces();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCounts[0], 0u);
    EXPECT_EQ(r->indexCounts[0], 0u);
    UpdateCellMeshesFromBatch(v, *r, 1);
    // The mesh object outlives the emptying and merely has no vertices, so code must test the
    // count and not just the pointer.
    ASSERT_NE(c->mesh, nullptr);
    EXPECT_EQ(c->mesh->vertices.Count(), 0);
    ReleaseExtractionArrays();
}

TEST(GpuExtract, OversizeOutputIsLeftToTheCpu) {
    // Only the size calculation is tested, from the numbers of cells, vertices and indices, so no
    // device is set up. The two cases lie on either side of the work buffer's size without fixing
    // the exact limit.
    EXPECT_LE(ExtractionOutputBytes(1024, 60000, 300000), kWorkBufferBytes);
    EXPECT_GT(ExtractionOutputBytes(3584, 600000, 3600000), kWorkBufferBytes);
}

}  // namespace
}  // namespace voxel
