// The surface cell rebuild and the volume symmetry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/volume_ops.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cVec3;

// Builds small volumes by hand, runs the surface cell rebuild, the mirroring or the cell
// consolidation on them, and checks which cells, triangles, vertex ids and colours remain. Mesh
// vertices and their ids are parallel lists that the tests fill side by side, and they set the
// volume's id pool to match before the call under test. Symmetry flags and the voxel cursor are
// globals, so the fixture resets them around a test; a mirroring test sets the flags and the
// cursor anchor before it calls MakeSymmetric. Results are read back through cell lookups or a
// walk over the volume's cells.
class CellRebuild : public testing::SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        paint::SymmetryFlags = 0;
        paint::SymmetryMode = 0;
        paint::SymmetryCentre = cVec3(0, 0, 0);
        VoxelCursor = VoxelCursorState{};
    }
    void TearDown() override {
        // Mode and centre need no reset here: the tests of this class leave them at the values
        // SetUp gives them.
        paint::SymmetryFlags = 0;
        VoxelCursor = VoxelCursorState{};
        SurfaceScene::TearDown();
    }
    struct Counts {
        int cells = 0, largest = 0, triangles = 0, largestVertices = 0;
    };
    // Skips cells that have no mesh or no indices, so `cells` can be lower than the number of
    // cells the walk visits. The last test relies on that difference to find empty cells.
    static Counts Count(VolumeObject& v) {
        Counts c;
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (!cell->mesh || cell->mesh->indices.Count() == 0) return;
            const int t = cell->mesh->indices.Count() / 3;
            ++c.cells;
            c.triangles += t;
            c.largest = std::max(c.largest, t);
            c.largestVertices = std::max(c.largestVertices, cell->mesh->vertices.Count());
        });
        return c;
    }
    // A (n + 1) x (n + 1) grid of vertices over the cell's xz square with
    // ids from `firstId`, two triangles a square.
    static void Grid(VolumeObject& v, int cx, int n, uint32_t firstId) {
        CellMesh& m = MeshAt(v, cx, 0, 0);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                // Positions run from 0.1 to 7.9 within a cell 8 wide, so no vertex lies on a cell
                // border. With n = 4 and i = 2 the offset is 0.1 + 7.8 * 2 / 4 = 4.0; the float
                // product comes first, so i / n is not an integer division.
                Vertex(m, cx * 8 + 0.1f + 7.8f * i / n, 4.0f, 0.1f + 7.8f * j / n, 0, 1, 0);
                m.vertexIds.Add(firstId + uint32_t(j * (n + 1) + i));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Local index of the square's first corner, counted row by row: with n = 4, i = 2,
                // j = 1 it is 7. This holds only if the mesh was empty when Grid began, as the
                // indices start from 0.
                const int a = j * (n + 1) + i;
                Triangle(m, a, a + n + 1, a + 1);
                Triangle(m, a + 1, a + n + 1, a + n + 2);
            }
        // Keeps the pool's last id from falling behind the ids given by hand, and never lowers it.
        // For n = 4 and firstId = 1 the ids are 1 to 25 and the pool goes to at least 26.
        v.vertexIdPool.lastIssued = std::max(v.vertexIdPool.lastIssued, int32_t(firstId) + (n + 1) * (n + 1));
    }
};

TEST_F(CellRebuild, ACrowdedCellIsSpreadUntilNoCellHoldsMoreThan65000) {
    VolumeObject* v = NewSurfaceVolume();
    // 188 * 188 * 2 = 70,688 triangles, past the limit of 65,000, while the 189 * 189 = 35,721
    // vertices still fit 16-bit indices.
    Grid(*v, 0, 188, 1);  // 70,688 triangles in one cell
    ASSERT_EQ(Count(*v).largest, 70688);
    v->RebuildSurfaceCells(false, true);
    const Counts after = Count(*v);
    // The split must neither lose nor repeat a triangle; the limit alone would also hold if some
    // were dropped.
    EXPECT_EQ(after.triangles, 70688);
    EXPECT_LE(after.largest, 65000);
    EXPECT_GT(after.cells, 1);
    // Every vertex of the new cells is flagged and carries no lattice edge.
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        // The loop below indexes both lists by one counter, so their lengths must agree first. A
        // failed ASSERT leaves just this call of the lambda, and the walk goes on with the next
        // cell.
        ASSERT_EQ(cell->mesh->vertexIds.Count(), cell->mesh->vertices.Count());
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            EXPECT_TRUE(cell->mesh->vertexIds[i] & kLatticeEdgeIdBit);
            EXPECT_EQ(cell->mesh->vertices[i].edgeCode, kNoLatticeEdge);
        }
    });
}

TEST_F(CellRebuild, TrianglesGoToTheCellOfTheirCentroidWithSharedVerticesAndColours) {
    VolumeObject* v = NewSurfaceVolume();
    // One mesh in cell 0 whose two triangles lie in cells 0 and 1.
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // Centroids decide the cell: a, b, c average to x = (2 + 6 + 7) / 3 = 5, in cell 0, and b, d,
    // c to (6 + 14 + 7) / 3 = 9, in cell 1. Vertices b and c lie in cell 0 themselves but are
    // needed by both triangles.
    const int a = Vertex(m, 2, 2, 2), b = Vertex(m, 6, 2, 2), c = Vertex(m, 7, 6, 2), d = Vertex(m, 14, 6, 2);
    for (uint32_t id = 1; id <= 4; ++id) m.vertexIds.Add(id);
    v->vertexIdPool.lastIssued = 4;
    Triangle(m, a, b, c);
    Triangle(m, b, d, c);
    // Asked for after the vertices are in, because the next loop writes four colour entries
    // without adding them.
    CellMeshLayer* layer = m.GetLayer(7);
    // The low byte is the vertex index, which is its id minus one, so a colour tells which vertex
    // it came from.
    for (int i = 0; i < 4; ++i) layer->Colors[i] = 0xFF000000u + uint32_t(i);
    v->RebuildSurfaceCells(false, false);
    VoxelCell* c0 = v->FindCell(0, 0, 0);
    VoxelCell* c1 = v->FindCell(1, 0, 0);
    ASSERT_TRUE(c0 && c0->mesh && c1 && c1->mesh);
    EXPECT_EQ(c0->mesh->indices.Count(), 3);
    EXPECT_EQ(c1->mesh->indices.Count(), 3);
    EXPECT_EQ(c1->mesh->vertices.Count(), 3);  // b, d, c: local copies in the new cell
    const CellMeshLayer* moved = c1->mesh->FindLayer(7);
    ASSERT_NE(moved, nullptr);
    std::map<uint32_t, uint32_t> colourOfId;
    // Keyed by id because the order of the local copies in the new cell is not part of the
    // contract. The mask strips the flag bit that the rebuild sets on ids.
    for (int i = 0; i < 3; ++i) colourOfId[c1->mesh->vertexIds[i] & kVertexIdMask] = moved->Colors[i];
    // Id 4 is d, index 3 in the old mesh; id 2 below is b, index 1.
    EXPECT_EQ(colourOfId[4], 0xFF000003u);
    EXPECT_EQ(colourOfId[2], 0xFF000001u);
}

TEST_F(CellRebuild, ACellPastSixteenBitIndicesLeavesTheVolumeAsItWas) {
    VolumeObject* v = NewSurfaceVolume();
    // 25,000 triangles of their own vertices, all near the origin, from two
    // cells: one new cell would need 75,000 local vertices.
    uint32_t id = 1;
    // Both cells get the same positions near the origin, so the triangles of cell 1 also have
    // their centroid in cell 0. Each source mesh has 12,500 * 3 = 37,500 vertices and fits 16
    // bits, but the 75,000 together do not.
    for (int cx = 0; cx < 2; ++cx) {
        CellMesh& m = MeshAt(*v, cx, 0, 0);
        for (int t = 0; t < 12500; ++t) {
            // Read before the three vertices are added, so that it names the first of them.
            const int base = m.vertices.Count();
            for (int k = 0; k < 3; ++k) {
                Vertex(m, 0.001f + 0.0001f * k, 0.001f, 0.001f);
                m.vertexIds.Add(id++);
            }
            Triangle(m, base, base + 1, base + 2);
        }
    }
    v->vertexIdPool.lastIssued = int32_t(id);
    v->RebuildSurfaceCells(false, false);
    // Cell 1 still holding its own 37,500 indices, although they belong to cell 0 by position,
    // shows that nothing was moved at all.
    EXPECT_EQ(v->FindCell(0, 0, 0)->mesh->vertices.Count(), 37500);
    EXPECT_EQ(v->FindCell(1, 0, 0)->mesh->indices.Count(), 37500);
}

TEST_F(CellRebuild, SymmetryPlaneIsTheLastEnabledAxis) {
    // Bits 1, 2 and 4 enable x, y and z. The normal follows the last enabled axis while the signs
    // flip for the enabled axes together: flags 1 | 4 give normal z, with both x and z negated.
    struct Case {
        int flags;
        cVec3 normal;
        float sx, sz;
    } cases[] = {{1, {1, 0, 0}, -1, 1}, {1 | 4, {0, 0, 1}, -1, -1}, {2 | 4, {0, 0, 1}, 1, -1}, {2, {0, 1, 0}, 1, 1}};
    for (const Case& c : cases) {
        paint::SymmetryFlags = c.flags;
        const SymmetryPlane p = CurrentSymmetryPlane();
        EXPECT_TRUE(p.enabled);
        EXPECT_EQ(p.normal.x, c.normal.x);
        EXPECT_EQ(p.normal.z, c.normal.z);
        EXPECT_EQ(p.signs[0], c.sx);
        EXPECT_EQ(p.signs[2], c.sz);
    }
    paint::SymmetryFlags = 0;
    EXPECT_FALSE(CurrentSymmetryPlane().enabled);
}

TEST_F(CellRebuild, VoxelSymmetryCopiesTheKeptHalfWithPlaneSamplesOnTheNegativeSide) {
    VolumeObject* v = NewVolume();
    comms::PolyMesh box;
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is
    // (12.3, 4.3, 12.3). The box reaches from z = -4.3 to 12.3 and so crosses the plane z = 0.
    for (int i = 0; i < 8; ++i) box.positions.Add(cVec3(i & 1 ? 12.3f : 4.3f, i & 2 ? 12.3f : 4.3f, i & 4 ? 12.3f : -4.3f));
    for (const auto& f : faces) {
        box.AddHeader(4, 0, 0);
        for (int k : f) box.AddCorner(k);
    }
    v->MergePolyMesh(box, 0, -1, 0, false);
    CommitVolumeBackups();
    // 32768 is the middle of the 16-bit range and serves here as the border between filled and
    // empty. This point on the plane must start filled, or the last check of the test would prove
    // nothing.
    ASSERT_GE(v->SampleTrilinear(8, 8, 0, false), 32768.0f);
    ASSERT_GE(v->SampleTrilinear(8, 8, 4, false), 32768.0f);
    // Nothing happens without symmetry.
    v->MakeSymmetric();
    EXPECT_LT(v->SampleTrilinear(-8, 8, -8, false), 32768.0f);

    paint::SymmetryFlags = 1 | 4;  // X and Z: the plane is z = 0, copies flip x and z
    // The anchor's side of the plane is the half that is kept, here z > 0.
    VoxelCursor.anchor = cVec3(8, 8, 8);
    v->MakeSymmetric();
    // (-8, 8, -8) is the image of (8, 8, 8), which lies inside the box.
    EXPECT_GE(v->SampleTrilinear(-8, 8, -8, false), 32768.0f);
    EXPECT_GE(v->SampleTrilinear(8, 8, 4, false), 32768.0f);
    EXPECT_LT(v->SampleTrilinear(8, 8, -8, false), 32768.0f);
    // On the plane the sample takes its mirror's value (x flipped): empty.
    EXPECT_LT(v->SampleTrilinear(8, 8, 0, false), 32768.0f);
}

TEST_F(CellRebuild, SurfaceSymmetryMirrorsCellsAndJoinsTheSeam) {
    VolumeObject* v = NewSurfaceVolume();
    // A strip across x = 0 in cells -1 and 0, sharing the seam vertices.
    CellMesh& left = MeshAt(*v, -1, 0, 0);
    CellMesh& right = MeshAt(*v, 0, 0, 0);
    const int l0 = Vertex(left, -3, 2, 2), l1 = Vertex(left, -0.2f, 2, 2), l2 = Vertex(left, -0.2f, 2, 6);
    left.vertexIds.Add(1), left.vertexIds.Add(2), left.vertexIds.Add(3);
    Triangle(left, l0, l1, l2);
    const int r0 = Vertex(right, 0.2f, 2, 2), r1 = Vertex(right, 5, 2, 2), r2 = Vertex(right, 0.2f, 2, 6);
    right.vertexIds.Add(4), right.vertexIds.Add(5), right.vertexIds.Add(6);
    Triangle(right, r0, r1, r2);
    // These corners repeat the positions and ids 2 and 3 of the left cell's seam. A vertex shared
    // by two cells is a local copy in each, tied together only by its id.
    const int r3 = Vertex(right, -0.2f, 2, 2), r4 = Vertex(right, -0.2f, 2, 6), r5 = Vertex(right, 1.0f, 2, 4);
    right.vertexIds.Add(2), right.vertexIds.Add(3), right.vertexIds.Add(7);
    Triangle(right, r3, r5, r4);  // centroid just right of the plane; two corners shared with the left cell
    v->vertexIdPool.lastIssued = 7;
    paint::SymmetryFlags = 1;
    VoxelCursor.anchor = cVec3(4, 2, 2);
    v->MakeSymmetric();
    // The right half was kept and copied into cell -1.
    VoxelCell* mirrored = v->FindCell(-1, 0, 0);
    ASSERT_TRUE(mirrored && mirrored->mesh);
    // Before the call the left cell had 3 indices and the right one 6, so untouched cells would
    // fail here.
    EXPECT_EQ(mirrored->mesh->indices.Count(), v->FindCell(0, 0, 0)->mesh->indices.Count());
    // Every vertex id has one position wherever it stands.
    std::map<uint32_t, cVec3> at;
    // Guards the comparison below: if no id occurred twice, the loop would compare nothing and
    // still pass.
    bool seamSeen = false;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            const uint32_t id = cell->mesh->vertexIds[i] & kVertexIdMask;
            const float* p = cell->mesh->vertices[i].position;
            auto found = at.find(id);
            if (found == at.end()) {
                at[id] = cVec3(p[0], p[1], p[2]);
                continue;
            }
            seamSeen = true;
            EXPECT_FLOAT_EQ(found->second.x, p[0]) << id;
            EXPECT_FLOAT_EQ(found->second.z, p[2]) << id;
        }
    });
    EXPECT_TRUE(seamSeen);
    // The seam vertices moved onto the plane.
    EXPECT_NEAR(at[2].x, 0.0f, 1e-6f);
}

TEST_F(CellRebuild, ConsolidationFreesEmptiedCellsAndSettlesAfterOnePass) {
    VolumeObject* v = NewSurfaceVolume();
    // Cell 0: two triangles, one naming a vertex past the list, and a vertex
    // no triangle uses; cell 1: a mesh without triangles; cell 2: nothing;
    // cell 3: nothing but a backup copy.
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    const int a = Vertex(m, 1, 1, 1), unused = Vertex(m, 5, 5, 5), b = Vertex(m, 3, 1, 1), c = Vertex(m, 2, 3, 1);
    for (uint32_t id = 1; id <= 4; ++id) m.vertexIds.Add(id);
    Triangle(m, a, b, c);
    // Index 9 is past the four vertices, so this triangle has to be dropped while the other one
    // stays.
    Triangle(m, a, b, 9);
    CellMeshLayer* layer = m.GetLayer(7);
    for (int i = 0; i < 4; ++i) layer->Colors[i] = 0xFF000000u + uint32_t(i);
    (void)unused;
    MeshAt(*v, 1, 0, 0);
    v->GetCell(2, 0, 0, true);
    v->GetCell(3, 0, 0, true);
    v->BackupCell(3, 0, 0);
    CellTriSet set;
    set.volume = v;
    // The walk also hands over cells without a mesh, so the set starts with four entries and
    // consolidation has something to free.
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) { set.AddCell(v, x, y, z, cell); });
    ASSERT_EQ(set.Count(), 4);
    set.ConsolidateCells();

    EXPECT_EQ(v->FindCell(1, 0, 0), nullptr);
    EXPECT_EQ(v->FindCell(2, 0, 0), nullptr);
    ASSERT_NE(v->FindCell(3, 0, 0), nullptr);  // its undo state is kept
    const CellMesh& kept = *v->FindCell(0, 0, 0)->mesh;
    ASSERT_EQ(kept.indices.Count(), 3);
    ASSERT_EQ(kept.vertices.Count(), 3);
    ASSERT_EQ(kept.vertexIds.Count(), 3);
    // Id 2 and its colour go with the unused vertex. The other ids keep their values, and each
    // must still be paired with the colour of its old index.
    const uint32_t ids[3] = {1, 3, 4}, colours[3] = {0xFF000000u, 0xFF000002u, 0xFF000003u};
    const CellMeshLayer* l = const_cast<CellMesh&>(kept).FindLayer(7);
    ASSERT_TRUE(l && l->Colors.Count() == 3);
    for (int k = 0; k < 3; ++k) {
        // Goes through the index list, so the check does not depend on the order in which vertices
        // were compacted.
        const int i = kept.indices[k];
        EXPECT_EQ(kept.vertexIds[i], ids[k]);
        EXPECT_EQ(l->Colors[i], colours[k]);
    }
    EXPECT_EQ(kept.vertices[kept.indices[2]].position[1], 3.0f);
    int listed = set.Count();
    // Cell 0, with its one good triangle, and cell 3, with its backup.
    EXPECT_EQ(listed, 2);

    // A second pass changes nothing.
    std::vector<uint8_t> before(size_t(kept.vertices.Count()) * sizeof(CellVertex));
    // A copy of the bytes, since the second pass may replace the mesh that `kept` refers to; for
    // the same reason the mesh is looked up again afterwards.
    std::memcpy(before.data(), kept.vertices.Data(), before.size());
    set.ConsolidateCells();
    EXPECT_EQ(set.Count(), listed);
    const CellMesh& again = *v->FindCell(0, 0, 0)->mesh;
    ASSERT_EQ(again.vertices.Count(), 3);
    EXPECT_EQ(std::memcmp(before.data(), again.vertices.Data(), before.size()), 0);
}

TEST_F(CellRebuild, CleanupMemoryRepairLeavesNoEmptyCellBehind) {
    VolumeObject* v = NewSurfaceVolume();
    Grid(*v, 0, 4, 1);
    // A cell with an empty mesh: the rebuild leaves it holding nothing.
    MeshAt(*v, 5, 0, 0);
    v->RebuildSurfaceCells(false, true);
    int cells = 0, empty = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        ++cells;
        empty += !cell->mesh || cell->mesh->indices.Count() == 0;
    });
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(Count(*v).triangles, 32);
    // The walk counts every cell and Count only those with triangles, so the two agree only when
    // no empty cell is left.
    EXPECT_EQ(cells, Count(*v).cells);
}

}  // namespace
}  // namespace voxel
