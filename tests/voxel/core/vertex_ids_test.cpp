#include "voxel/core/vertex_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "tests/voxel/field_fixture.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using testing::FillCells;

// The plane z = 3.5 over cells (0..1, 0..1, 0): the z-edge at x = y = 8 lies
// on the border of all four cells.
void PlaneOverFourCells(VolumeObject& v) {
    FillCells(v, 0, 1, 0, 1, 0, 0, [](int, int, int z) { return uint16_t(z >= 4 ? 55535 : 10000); });
    for (int c = 0; c < 4; ++c) v.PolygoniseCell(c & 1, c >> 1, 0);
}

TEST(VertexIds, SharedLatticeEdgesShareOneIdWithBit31) {
    VolumeObject v;
    PlaneOverFourCells(v);
    // One inner vertex added by surface editing.
    VoxelCell* first = v.FindCell(0, 0, 0);
    CellVertex added{{4, 4, 3}, {0, 0, 1}, kNoLatticeEdge, 0};
    first->mesh->vertices.AddValues(added, 1);
    v.AssignVertexIds();

    std::map<std::tuple<int, int>, std::set<uint32_t>> byColumn;  // world (x, y) of the z-edge
    std::set<uint32_t> all;
    int vertices = 0;
    for (int c = 0; c < 4; ++c) {
        const VoxelCell* cell = v.FindCell(c & 1, c >> 1, 0);
        const CellMesh& m = *cell->mesh;
        ASSERT_EQ(m.vertexIds.Count(), m.vertices.Count());
        for (int i = 0; i < m.vertices.Count(); ++i, ++vertices) {
            const uint32_t id = m.vertexIds[i];
            EXPECT_LE(int32_t(id & kVertexIdMask), v.vertexIdPool.lastIssued);
            EXPECT_GE(id & kVertexIdMask, 1u);
            all.insert(id);
            if (m.vertices[i].edgeCode == kNoLatticeEdge) {
                EXPECT_EQ(id & kLatticeEdgeIdBit, 0u);
                continue;
            }
            EXPECT_NE(id & kLatticeEdgeIdBit, 0u);
            byColumn[{int(m.vertices[i].position[0]), int(m.vertices[i].position[1])}].insert(id);
        }
    }
    for (const auto& [column, ids] : byColumn) EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(byColumn[std::make_tuple(8, 8)].size(), 1u);
    // One id per world edge (17 x 17 of them), plus the added vertex's.
    EXPECT_EQ(vertices, 4 * 81 + 1);
    EXPECT_EQ(int(all.size()), 17 * 17 + 1);
    EXPECT_EQ(v.vertexIdPool.lastIssued, int(all.size()));

    // Ids exist: a second call changes nothing, even for a new mesh.
    FillCells(v, 2, 2, 0, 0, 0, 0, [](int, int, int z) { return uint16_t(z >= 4 ? 55535 : 10000); });
    v.PolygoniseCell(2, 0, 0);
    const int before = v.vertexIdPool.lastIssued;
    v.AssignVertexIds();
    EXPECT_EQ(v.vertexIdPool.lastIssued, before);
    EXPECT_EQ(v.FindCell(2, 0, 0)->mesh->vertexIds.Count(), 0);
}

TEST(VertexIds, NoMeshesNoIdsAndValuesDropped) {
    VolumeObject v;
    v.AssignVertexIds();
    EXPECT_EQ(v.vertexIdPool.lastIssued, 0);  // a later call assigns them
    PlaneOverFourCells(v);
    v.vertexValues.Add(3, 1.5f);
    v.AssignVertexIds();
    EXPECT_GT(v.vertexIdPool.lastIssued, 0);
    EXPECT_EQ(v.vertexValues.NodesInUse(), 0);  // keyed by the old ids
    v.vertexValues.Add(3, 1.5f);
    v.AssignVertexIds();  // ids exist: nothing happens
    EXPECT_EQ(v.vertexValues.NodesInUse(), 1);
}

TEST(VertexIds, ReturnedIdsAreReusedLastFirst) {
    IdPool pool;
    EXPECT_EQ(pool.Take(), 1);
    EXPECT_EQ(pool.Take(), 2);
    pool.Give(1);
    pool.Give(7);
    EXPECT_EQ(pool.Take(), 7);
    EXPECT_EQ(pool.Take(), 1);
    EXPECT_EQ(pool.Take(), 3);
    pool.Reset();
    EXPECT_EQ(pool.Take(), 1);
}

TEST(SurfaceSnapshot, CopiesMeshesInTableOrderWithCorners) {
    VolumeObject v;
    PlaneOverFourCells(v);
    int triangles = 0, vertices = 0;
    {
        VolumeSurfaceSnapshot plain(v);
        for (int c = 0; c < 4; ++c) {
            triangles += v.FindCell(c & 1, c >> 1, 0)->mesh->indices.Count() / 3;
            vertices += v.FindCell(c & 1, c >> 1, 0)->mesh->vertices.Count();
        }
        EXPECT_EQ(plain.vertexCount, vertices);
        EXPECT_EQ(plain.vertices.Count(), vertices);
        EXPECT_EQ(plain.idCorners.Count(), 0);  // no ids yet
        EXPECT_EQ(plain.indexCorners.Count(), 3 * triangles);
        EXPECT_EQ(plain.colours.NodesInUse(), 0);
    }
    v.AssignVertexIds();
    // A painted layer and a damaged triangle in one mesh.
    CellMesh* m = v.FindCell(1, 1, 0)->mesh;
    CellMeshLayer* e = m->GetLayer(4);
    e->Colors[0] = 0xFF0000FFu;
    e->Specular.AddValues(9u, m->vertices.Count());
    for (uint16_t i : {uint16_t(0), uint16_t(1), uint16_t(500)}) m->indices.AddValues(i, 1);

    VolumeSurfaceSnapshot snap(v);
    ASSERT_EQ(snap.idCorners.Count(), 3 * triangles);
    ASSERT_EQ(snap.indexCorners.Count(), 3 * triangles);
    for (int i = 0; i < snap.indexCorners.Count(); ++i) {
        const uint32_t k = snap.indexCorners[i];
        ASSERT_LT(int(k), snap.vertexCount);
        EXPECT_EQ(snap.idCorners[i] & kLatticeEdgeIdBit, 0u);
    }
    // Cell after cell: the first copied vertex is the first vertex of the
    // first cell of the table.
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    const CellMesh* firstMesh = (*v.cells.NextValue(it))->mesh;
    EXPECT_EQ(snap.vertices[0].position[0], firstMesh->vertices[0].position[0]);
    EXPECT_EQ(snap.vertices[0].position[1], firstMesh->vertices[0].position[1]);
    // Colours of the three entries and the specular values of the painted one.
    const uint32_t id0 = m->vertexIds[0] & kVertexIdMask;
    bool painted = false, specular = false;
    LayerValueTable::Iterator ci;
    snap.colours.BeginKey(id0, ci);
    while (const LayerValue* lv = snap.colours.NextValue(ci)) {
        painted |= lv->key == 4 && lv->value == 0xFF0000FFu;
        specular |= lv->key == 4 + 0x10001 && lv->value == 9u;
    }
    EXPECT_TRUE(painted);
    EXPECT_TRUE(specular);
    EXPECT_EQ(snap.colours.NodesInUse(), 4 * m->vertices.Count());
}

TEST(CellMeshRelease, FreeMeshReleasesEverythingAndIsSafeWithout) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->FreeMesh();
    EXPECT_EQ(c->mesh, nullptr);
    c->EnsureMesh();
    CellVertex p{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0};
    c->mesh->vertices.AddValues(p, 4);
    c->mesh->GetLayer(3)->Specular.AddValues(1u, 4);
    c->mesh->auxiliary.AddValues(0u, 4);
    c->mesh->accumulators.AddValues(CellVertexAccumulator{{1, 2, 3, 4}}, 4);
    c->mesh->vertexIds.AddValues(1u, 4);
    c->FreeMesh();  // the sanitizer build checks that nothing leaks
    EXPECT_EQ(c->mesh, nullptr);
}

}  // namespace
}  // namespace voxel
