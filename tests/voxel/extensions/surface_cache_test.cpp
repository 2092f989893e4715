// The surface colour cache: the bake's choice of hit, what it keeps and what
// it creates, the paint test and the carry-over by position.
#include <gtest/gtest.h>

#include "voxel/core/volume.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

CellVertex Vertex(cVec3 p, cVec3 n) {
    CellVertex v{};
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
    return v;
}

// A square of two triangles at height z over x, y in 0..4, every vertex
// painted colour c in layer key.
void AddSquare(CellMesh& m, float z, int32_t key, uint32_t c) {
    const uint16_t base = uint16_t(m.vertices.Count());
    for (cVec3 p : {cVec3(0, 0, z), cVec3(4, 0, z), cVec3(4, 4, z), cVec3(0, 4, z)})
        m.vertices.Add(Vertex(p, cVec3(0, 0, 1)));
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.Add(uint16_t(base + i));
    CellMeshLayer* l = m.GetLayer(key);
    for (int i = base; i < m.vertices.Count(); ++i) l->Colors[i] = c;
}

// A target volume with one cell mesh holding one vertex at p facing up.
struct Target {
    VolumeObject volume;
    CellMesh* mesh;
    explicit Target(cVec3 p) {
        VoxelCell* c = volume.GetCell(0, 0, 0, true);
        c->EnsureMesh();
        mesh = c->mesh;
        mesh->vertices.Add(Vertex(p, cVec3(0, 0, 1)));
        mesh->vertices.Add(Vertex(p + cVec3(1, 0, 0), cVec3(0, 0, 1)));
        mesh->vertices.Add(Vertex(p + cVec3(0, 1, 0), cVec3(0, 0, 1)));
        for (uint16_t i : {0, 1, 2}) mesh->indices.Add(i);
    }
    uint32_t Colour(int32_t key, int v = 0) {
        CellMeshLayer* l = mesh->FindLayer(key);
        return l ? l->Colors[v] : 0xDEADBEEFu;
    }
};

TEST(SurfaceCache, TheHitNearestTheVertexItselfWins) {
    SurfaceCache cache;
    CellMesh source;
    AddSquare(source, 1.0f, 3, 0xFF0000FFu);   // 1 below the vertex, nearer the ray's start
    AddSquare(source, 2.5f, 3, 0xFF00FF00u);   // 0.5 above it
    cache.AddCellMesh(source, cMat4::Identity);
    cache.probeDistance = 5;
    Target t(cVec3(1, 1, 2));
    cache.Bake(t.volume, cMat4::Identity);
    EXPECT_EQ(t.Colour(3), 0xFF00FF00u);
    EXPECT_EQ(cache.owner, &t.volume);
    // The default layers appeared in grey when the mesh had none.
    EXPECT_EQ(t.Colour(0), kLayerGrey);
    EXPECT_EQ(t.Colour(-1), kLayerGrey);
}

TEST(SurfaceCache, MissesAndTransparentColoursKeepTheTarget) {
    SurfaceCache cache;
    CellMesh source;
    AddSquare(source, 0.0f, 3, 0x00FFFFFFu);  // alpha 0 everywhere
    cache.AddCellMesh(source, cMat4::Identity);
    cache.probeDistance = 2;
    Target under(cVec3(1, 1, 1));
    under.mesh->GetLayer(3)->Colors[0] = 0x80112233u;
    cache.Bake(under.volume, cMat4::Identity);
    EXPECT_EQ(under.Colour(3), 0x80112233u);
    // Out of the ray's reach (2p = 4 from p below the vertex).
    SurfaceCache far;
    CellMesh painted;
    AddSquare(painted, 0.0f, 3, 0xFF0000FFu);
    far.AddCellMesh(painted, cMat4::Identity);
    far.probeDistance = 2;
    Target away(cVec3(1, 1, 9));
    away.mesh->GetLayer(3)->Colors[0] = 0x80112233u;
    far.Bake(away.volume, cMat4::Identity);
    EXPECT_EQ(away.Colour(3), 0x80112233u);
}

TEST(SurfaceCache, HalfTransparentColourIsWrittenUnpremultiplied) {
    SurfaceCache cache;
    CellMesh source;
    AddSquare(source, 0.0f, 7, 0x80C86432u);
    cache.AddCellMesh(source, cMat4::Identity);
    cache.probeDistance = 3;
    Target t(cVec3(1, 1, 0.5f));
    cache.Bake(t.volume, cMat4::Identity);
    EXPECT_EQ(t.Colour(7), 0x80C86432u);
    // The parts of the cache give the same cache back.
    SurfaceCache* copy = MakeSurfaceCache(SurfaceCacheParts(&cache));
    ASSERT_EQ(copy->meshes.size(), 1u);
    EXPECT_EQ(copy->meshes[0].positions.size(), 4u);
    EXPECT_EQ(copy->meshes[0].layers.size(), cache.meshes[0].layers.size());
    DeleteSurfaceCache(copy);
}

TEST(SurfaceCache, DefaultLayersHoldNoPaint) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    c->mesh->vertices.Add(Vertex(cVec3(0, 0, 0), cVec3(0, 0, 1)));
    c->mesh->GetLayer(5);  // made transparent black, with grey -1 and 0
    EXPECT_FALSE(v.HasPaint());
    c->mesh->FindLayer(-1)->Colors[0] = 0xFF0000FFu;  // the result entry is ignored
    EXPECT_FALSE(v.HasPaint());
    c->mesh->FindLayer(5)->Colors[0] = 0x01000000u;
    EXPECT_TRUE(v.HasPaint());
}

TEST(SurfaceCache, DropBakesOnlyOutsideSurfaceModeAndResetsTheScale) {
    for (bool surface : {false, true}) {
        Target t(cVec3(1, 1, 0.5f));
        t.volume.surfaceMode = surface;
        auto* cache = new SurfaceCache();
        CellMesh source;
        AddSquare(source, 0.0f, 2, 0xFF0000FFu);
        cache->AddCellMesh(source, cMat4::Identity);
        t.volume.surfaceCache = cache;
        t.volume.surfaceCacheScale = 1.0f;
        t.volume.DropSurfaceCache();
        EXPECT_EQ(t.volume.surfaceCache, nullptr);
        EXPECT_EQ(t.volume.surfaceCacheScale, 1.0f);
        EXPECT_EQ(t.Colour(2), surface ? 0xDEADBEEFu : 0xFF0000FFu) << surface;
        t.volume.CommitBackups(false);
    }
}

TEST(SurfaceCache, PositionCarryOverTakesEveryLayerOfTheNearestPointWithinReach) {
    CellMesh before;
    before.vertices.Add(Vertex(cVec3(0, 0, 0), cVec3(0, 0, 1)));
    before.vertices.Add(Vertex(cVec3(10, 0, 0), cVec3(0, 0, 1)));
    before.GetLayer(4)->Colors[0] = 0xFF000011u;
    before.GetLayer(9)->Colors[0] = 0xFF000022u;
    before.GetLayer(9)->Colors[1] = 0xFF000033u;
    ColoursByPosition table;
    StoreColorsByPosition(table, before, cMat4::Identity);

    CellMesh after;
    after.vertices.Add(Vertex(cVec3(0.4f, 0.3f, 0), cVec3(0, 0, 1)));   // 0.5 from the first
    after.vertices.Add(Vertex(cVec3(11.6f, 0, 0), cVec3(0, 0, 1)));     // 1.6 from the second
    after.vertices.Add(Vertex(cVec3(10.5f, 0.2f, 0), cVec3(0, 0, 1)));  // near the second
    // 1.429 from the second, which the approximate root of the reach test
    // reads as 1.511 (the exponent bits halved): out of reach.
    after.vertices.Add(Vertex(cVec3(10.9f, 1.1f, 0.15f), cVec3(0, 0, 1)));
    RestoreColorsByPosition(table, after, cMat4::Identity);
    EXPECT_EQ(after.FindLayer(4)->Colors[0], 0xFF000011u);
    EXPECT_EQ(after.FindLayer(9)->Colors[0], 0xFF000022u);
    EXPECT_EQ(after.FindLayer(9)->Colors[1], 0u);  // too far: untouched
    EXPECT_EQ(after.FindLayer(9)->Colors[2], 0xFF000033u);
    EXPECT_EQ(after.FindLayer(9)->Colors[3], 0u);
}

TEST(SurfaceCache, IdCarryOverRestoresColoursAndSecondColours) {
    CellMesh before;
    before.vertices.Add(Vertex(cVec3(0, 0, 0), cVec3(0, 0, 1)));
    before.vertexIds.Add(kLatticeEdgeIdBit | 42u);
    CellMeshLayer* l = before.GetLayer(6);
    l->Colors[0] = 0xFF445566u;
    l->Specular.Add(0x7F000001u);
    ColoursById table;
    StoreColorsById(table, before);
    CellMesh after;
    after.vertices.Add(Vertex(cVec3(5, 5, 5), cVec3(0, 0, 1)));
    after.vertexIds.Add(42u);
    RestoreColorsById(table, after);
    ASSERT_NE(after.FindLayer(6), nullptr);
    EXPECT_EQ(after.FindLayer(6)->Colors[0], 0xFF445566u);
    ASSERT_EQ(after.FindLayer(6)->Specular.Count(), 1);
    EXPECT_EQ(after.FindLayer(6)->Specular[0], 0x7F000001u);
}

}  // namespace
}  // namespace voxel
