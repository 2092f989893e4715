/*
 * Checks the per-cell mesh records on small hand-made meshes: the colour layers that run parallel
 * to the vertices, the upkeep that drops, restores or re-shades vertices, the copy into a render
 * mesh, and the walks that run a brush function over a set of cells. Tests fill a mesh through the
 * small builders, call one operation and compare the arrays with values worked out by hand. The
 * layer and render tests use a bare mesh, while upkeep and walks mostly need a volume's cell. The
 * walk settings, stamp table, sphere shading, current pen and volume list are globals, so the
 * tests that set them reset them at the end.
 */
#include "voxel/cells/cell_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/render/mesh.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/modificators.h"
#include "voxel/core/cell_set.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/cells/merged_mesh.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

// The normal starts as +z, opposite to the -z that the flat test triangles produce, so a
// recomputed normal can be told from one that was never touched.
CellVertex Vertex(float x, float y, float z, uint16_t edgeCode = kNoLatticeEdge, uint16_t freeze = 0) {
    return CellVertex{{x, y, z}, {0, 0, 1}, edgeCode, freeze};
}

// Appends the corners as given, without a check against the vertex count. Several tests rely on
// this to put in degenerate triangles and corners beyond the vertices.
void AddTriangle(CellMesh& m, uint16_t a, uint16_t b, uint16_t c) {
    for (uint16_t i : {a, b, c}) m.indices.AddValues(i, 1);
}

// A pool-less mesh record of n vertices (vertex i at (i, 0, 0)).
struct Mesh {
    CellMesh m;
    explicit Mesh(int n) {
        // The vertices go in before a test asks for a layer, because a new layer takes its length
        // from the vertex count. The x coordinate equals the index, so a vertex can still be
        // recognised after it has been moved to another slot.
        for (int i = 0; i < n; ++i) m.vertices.AddValues(Vertex(float(i), 0, 0), 1);
    }
    CellMesh* operator->() { return &m; }
};

// Copies into a standard vector so that length and contents are compared in one expectation.
std::vector<uint32_t> Values(const PtrDynArray<uint32_t>& a) {
    std::vector<uint32_t> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(a[i]);
    return out;
}

// ---------------------------------------------------------------------------
// Colour layers

TEST(CellMeshLayers, GetLayerMakesResultBaseAndTheKey) {
    // Asking for key 5 on a mesh without layers makes three entries: the result (-1) and the base
    // (0) come first, both grey, and the asked key follows in transparent black. Other tests count
    // on this order when they use layers[0], layers[1] and layers[2].
    Mesh mesh(12);
    CellMeshLayer* e = mesh->GetLayer(5);
    ASSERT_EQ(mesh->layers.Count(), 3);
    EXPECT_EQ(e, &mesh->layers[2]);
    EXPECT_EQ(mesh->layers[0].Key, -1);
    EXPECT_EQ(mesh->layers[1].Key, 0);
    EXPECT_EQ(Values(mesh->layers[0].Colors), std::vector<uint32_t>(12, kLayerGrey));
    EXPECT_EQ(Values(mesh->layers[1].Colors), std::vector<uint32_t>(12, kLayerGrey));
    EXPECT_EQ(Values(e->Colors), std::vector<uint32_t>(12, 0u));
    // Specular and emissive values are optional: a new layer leaves both arrays empty rather than
    // filling them with zeros.
    EXPECT_EQ(e->Specular.Count(), 0);
    EXPECT_EQ(e->Emissive.Count(), 0);
    EXPECT_EQ(mesh->GetLayer(5), e);  // found, not made again

    // The result layer is one of the two standing entries, so asking for it adds no third one.
    Mesh fresh(12);
    CellMeshLayer* result = fresh->GetLayer(-1);
    EXPECT_EQ(result, &fresh->layers[0]);
    EXPECT_EQ(fresh->layers.Count(), 2);

    // Without vertices there is nothing to size a layer by: the request returns null and does not
    // even make the two standing entries.
    Mesh empty(0);
    EXPECT_EQ(empty->GetLayer(5), nullptr);
    EXPECT_EQ(empty->FindLayer(-1), nullptr);
    EXPECT_EQ(empty->layers.Count(), 0);
}

TEST(CellMeshLayers, FindLayerFitsToTheVertexCount) {
    Mesh mesh(12);
    mesh->GetLayer(7);
    // Both colour arrays are now two short of the 12 vertices and the emissive array is two too
    // long, so the lookup has to pad in one case and cut in the other. The pad value follows the
    // key: grey for the base, 0 for a painted layer.
    mesh->GetLayer(0)->Colors.Truncate(10);
    mesh->layers[2].Colors.Truncate(10);
    mesh->layers[2].Emissive.AddValues(uint8_t(9), 14);
    CellMeshLayer* base = mesh->FindLayer(0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(Values(base->Colors), std::vector<uint32_t>(12, kLayerGrey));
    EXPECT_EQ(base->Specular.Count(), 0);  // empty stays empty
    CellMeshLayer* painted = mesh->FindLayer(7);
    EXPECT_EQ(painted->Colors.Count(), 12);
    EXPECT_EQ(painted->Colors[11], 0u);  // transparent black pad
    EXPECT_EQ(painted->Emissive.Count(), 12);
    // A lookup that misses returns null and, unlike GetLayer, adds no entry.
    EXPECT_EQ(mesh->FindLayer(8), nullptr);
    EXPECT_EQ(mesh->layers.Count(), 3);
}

// The append calls grow the layer arrays alone; the mesh keeps its two vertices throughout, so a
// caller has to append the matching vertex itself. Slots 2 to 7 are filled in turn by an
// interpolation, three copies, a list of given colours and the defaults.
TEST(CellMeshLayers, AppendVertexOperationsExtendEveryArray) {
    Mesh mesh(2);
    CellMeshLayer* e = mesh->GetLayer(3);
    e->Colors[0] = kLayerGrey;
    e->Colors[1] = 0xFFFFFFFFu;
    e->Specular.AddValues(0u, 2);
    e->Specular[1] = 0x000000FFu;
    e->Emissive.AddValues(uint8_t(0), 2);
    e->Emissive[1] = 100;

    mesh->AppendInterpolatedVertexValues(0, 1, 0.25f);
    EXPECT_EQ(e->Colors[2], 0xFFA0A0A0u);  // 0.75 * 128 + 0.25 * 255 = 159.75 -> 160
    // 0.75 * 0 + 0.25 * 255 = 63.75, which rounds to 64 = 0x40. The channels are mixed one by one,
    // so the zero bytes stay zero.
    EXPECT_EQ(e->Specular[2], 0x00000040u);
    EXPECT_EQ(e->Emissive[2], 25);
    EXPECT_EQ(mesh->layers[0].Colors.Count(), 3);
    EXPECT_EQ(mesh->layers[0].Specular.Count(), 0);
    // A negative source index turns the whole call into a no-op, so no array grows.
    mesh->AppendInterpolatedVertexValues(-1, 1, 0.5f);  // nothing
    EXPECT_EQ(e->Colors.Count(), 3);

    // Source and target may be the same mesh: the values of vertex 1 are read from the arrays that
    // are being extended.
    mesh->AppendCopiedVertexValues(mesh.m, 1);
    EXPECT_EQ(e->Colors[3], 0xFFFFFFFFu);
    EXPECT_EQ(e->Emissive[3], 100);

    Mesh other(1);
    other->GetLayer(3)->Colors[0] = 0x11223344u;
    mesh->AppendCopiedVertexValues(other.m, 0);
    EXPECT_EQ(e->Colors[4], 0x11223344u);
    // The array still has to grow by one zero here. If it were skipped, later specular values
    // would slide onto the wrong vertices.
    EXPECT_EQ(e->Specular[4], 0u);  // the source has no specular values
    other->RemoveLayer(3);
    mesh->AppendCopiedVertexValues(other.m, 0);
    EXPECT_EQ(e->Colors[5], 0u);  // no such entry: the default

    // The array holds one colour per layer entry in list order, so the painted layer at index 2
    // takes the 3. The result entry ignores its own value, 1, and gets grey.
    const uint32_t colours[3] = {1, 2, 3};
    mesh->AppendVertexValues(colours, 3);
    EXPECT_EQ(mesh->layers[0].Colors[6], kLayerGrey);
    EXPECT_EQ(e->Colors[6], 3u);
    mesh->AppendDefaultVertexValues();
    EXPECT_EQ(mesh->layers[1].Colors[7], kLayerGrey);
    EXPECT_EQ(e->Colors[7], 0u);
    // Two starting values and six appended ones make eight; the call with the negative index added
    // none.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->layers[i].Colors.Count(), 8) << i;
    EXPECT_EQ(e->Specular.Count(), 8);
    EXPECT_EQ(e->Emissive.Count(), 8);
}

TEST(CellMeshLayers, RemoveLayerRemovesEveryEntryOfTheKey) {
    Mesh mesh(3);
    mesh->GetLayer(4);
    mesh->GetLayer(6);
    // A second entry with key 4 at the end of the list, behind key 6, so that a removal that stops
    // at the first match, or looks at neighbours alone, would fail.
    CellMeshLayer twin{};
    twin.Key = 4;
    mesh->layers.AddValues(twin, 1);
    mesh->RemoveLayer(4);
    ASSERT_EQ(mesh->layers.Count(), 3);
    EXPECT_EQ(mesh->layers[2].Key, 6);
    mesh->FreeLayers();
    EXPECT_EQ(mesh->layers.Count(), 0);
    // The second member alone decides: 2 < 5 gives -1, 5 = 5 gives 0 although the first members 3
    // and 1 differ, and 6 > 5 gives 1.
    EXPECT_EQ(CompareByPosition({0, 2}, {1, 5}), -1);
    EXPECT_EQ(CompareByPosition({3, 5}, {1, 5}), 0);
    EXPECT_EQ(CompareByPosition({3, 6}, {1, 5}), 1);
}

// ---------------------------------------------------------------------------
// Upkeep

TEST(CellMeshUpkeep, CompactionDropsDegenerateTrianglesAndUnusedVertices) {
    // Compaction renumbers vertices only in a mesh that has vertex ids. Without ids it still drops
    // the bad triangles but leaves the vertices and the surviving corner numbers as they were.
    for (bool ids : {true, false}) {
        VolumeObject v;
        VoxelCell* c = v.GetCell(0, 0, 0, true);
        c->EnsureMesh();
        CellMesh& m = *c->mesh;
        for (int i = 0; i < 8; ++i) m.vertices.AddValues(Vertex(float(i), 0, 0), 1);
        m.vertices.CopyTo(m.baseVertices);
        if (ids)
            for (uint32_t i = 0; i < 8; ++i) m.vertexIds.AddValues(100 + i, 1);
        // All the parallel arrays carry a value derived from the vertex's old index, so an array
        // that was not moved along with the vertices shows up at once.
        CellMeshLayer* e = m.GetLayer(2);
        for (int i = 0; i < 8; ++i) e->Colors[i] = uint32_t(i);
        e->Specular.AddValues(0u, 8);
        m.auxiliary.AddValues(0u, 8);
        for (int i = 0; i < 8; ++i) m.auxiliary[i] = uint32_t(10 * i);
        AddTriangle(m, 0, 1, 2);
        AddTriangle(m, 3, 3, 7);
        AddTriangle(m, 5, 6, 4);
        AddTriangle(m, 1, 2, 9);  // a corner beyond the vertices
        CompactCellMesh(c);
        ASSERT_EQ(m.indices.Count(), 6) << ids;
        if (!ids) {
            EXPECT_EQ(m.vertices.Count(), 8);
            EXPECT_EQ(m.indices[3], 5);
            continue;
        }
        ASSERT_EQ(m.vertices.Count(), 6);
        // Vertices 3 and 7 are used by the degenerate triangle alone and go. The rest close up in
        // their old order, 4 to 3, 5 to 4 and 6 to 5, so the triangle 5, 6, 4 becomes 4, 5, 3.
        const uint16_t want[6] = {0, 1, 2, 4, 5, 3};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(m.indices[i], want[i]) << i;
        // The old index of the vertex now in slot i; it also gives the expected id, auxiliary
        // value and colour.
        const float kept[6] = {0, 1, 2, 4, 5, 6};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(m.vertices[i].position[0], kept[i]) << i;
            EXPECT_EQ(m.baseVertices[i].position[0], kept[i]) << i;
            EXPECT_EQ(m.vertexIds[i], 100 + uint32_t(kept[i])) << i;
            EXPECT_EQ(m.auxiliary[i], 10 * uint32_t(kept[i])) << i;
            EXPECT_EQ(e->Colors[i], uint32_t(kept[i])) << i;
        }
        EXPECT_EQ(e->Colors.Count(), 6);
        EXPECT_EQ(e->Specular.Count(), 6);
        EXPECT_EQ(m.layers[0].Colors.Count(), 6);
        EXPECT_EQ(m.baseVertices.Count(), 6);
    }
    // A null cell is accepted and does nothing.
    CompactCellMesh(nullptr);
}

// A cell backed up for an edit keeps the mesh it had before the edit (the
// reference vertices and triangles its undo step writes) when the edit's
// compaction drops vertices from the current mesh.
TEST(CellMeshUpkeep, CompactionLeavesTheMeshAsItWasBeforeTheEdit) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellMesh& m = *c->mesh;
    for (int i = 0; i < 4; ++i) m.vertices.AddValues(Vertex(float(i), float(i % 2), 0), 1);
    for (uint32_t i = 0; i < 4; ++i) m.vertexIds.AddValues(200 + i, 1);
    AddTriangle(m, 0, 1, 2);
    AddTriangle(m, 1, 3, 2);
    // The backup must be taken before the edit below: it fills the reference arrays with the mesh
    // as it stands at this moment.
    ASSERT_NE(v.BackupCell(0, 0, 0), nullptr);
    // The edit collapses the second triangle onto the first: vertex 3 goes.
    m.indices[4] = 2;
    CompactCellMesh(c);
    ASSERT_EQ(m.vertices.Count(), 3);
    // The corner numbers from before the edit, still naming vertex 3. They fit the four reference
    // vertices and not the three that remain, which is why vertices and triangles have to be kept
    // together.
    const uint16_t before[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(m.referenceIndices.Count(), 6);
    ASSERT_EQ(m.referenceVertices.Count(), 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.referenceIndices[i], before[i]) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.referenceVertices[i].position[0], float(i)) << i;
        EXPECT_EQ(m.referenceVertices[i].position[1], float(i % 2)) << i;
    }
    v.CommitBackups(false);
}

TEST(CellMeshUpkeep, UpdateMeshBoundsAlwaysChangesTheStamp) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    // 5 - 10012 = -10007. The stamp changes even for an empty vertex list and before EnsureMesh is
    // called, so the expected value goes through uint16_t to wrap like a 16-bit counter.
    c->stamp = 5;
    c->UpdateMeshBounds(PtrDynArray<CellVertex>());
    EXPECT_EQ(c->stamp, int16_t(uint16_t(5 - 10012)));
    c->EnsureMesh();
    c->mesh->vertices.AddValues(Vertex(1, -2, 3), 1);
    c->mesh->vertices.AddValues(Vertex(-1, 4, 0), 1);
    c->UpdateMeshBounds(c->mesh->vertices);
    EXPECT_EQ(c->mesh->bounds.min[0], -1);
    EXPECT_EQ(c->mesh->bounds.max[1], 4);
    EXPECT_EQ(c->mesh->bounds.min[2], 0);
}

// A code packs a lattice position and a direction as x + 9 * y + 81 * z + 729 * axis. Across the
// edge's own axis a coordinate c runs over 0..8 and mirrors to 8 - c; along it the edge starts at
// 0..7 and mirrors to 7 - c.
TEST(CellMeshUpkeep, MirrorEdgeCodes) {
    struct Case {
        uint16_t code;
        bool fx, fy, fz;
        uint16_t want;
    };
    // In the case with three flips the edge at (3, 2, 5) runs along y: x becomes 8 - 3 = 5, y
    // becomes 7 - 2 = 5 and z becomes 8 - 5 = 3. Codes from 3 * 729 = 2187 up name no axis and
    // stay unchanged, as 3000 does.
    const Case cases[] = {
        {0, true, false, false, 7},            // along x at x 0 -> 7
        {0, false, true, false, 72},           // across y: y 0 -> 8
        {0, false, false, false, 0},
        {729, true, false, false, 8 + 729},    // along y, across x
        {1458, false, false, true, 7 * 81 + 1458},
        {3 + 9 * 2 + 81 * 5 + 729, true, true, true, 5 + 9 * 5 + 81 * 3 + 729},
        {kNoLatticeEdge, true, true, true, kNoLatticeEdge},
        {kNoLatticeEdge2, true, false, false, kNoLatticeEdge2},
        {3000, true, false, false, 3000},  // damaged: no lattice edge
    };
    for (const Case& c : cases) {
        uint16_t code = c.code;
        MirrorEdgeCode(code, c.fx, c.fy, c.fz);
        EXPECT_EQ(code, c.want) << c.code;
    }
}

// A vertex on a cell border has faces in the neighbouring cells too, so this step leaves it with
// the raw sum of its own cell's faces and the weld finishes it. Interior vertices are normalised
// here, with the freeze value stored in the length.
TEST(CellMeshUpkeep, RecomputeNormalsFinishesOnlyUnsharedVertices) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellMesh& m = *c->mesh;
    m.vertices.AddValues(Vertex(0, 0, 0), 1);
    m.vertices.AddValues(Vertex(1, 0, 0, 5), 1);  // on a lattice edge
    m.vertices.AddValues(Vertex(0, 1, 0, kNoLatticeEdge, 65535), 1);
    AddTriangle(m, 0, 1, 2);
    CellTriSet set;
    set.AddCell(&v, 0, 0, 0, c);
    RecomputeCellNormals(set, true);
    // (c - a) x (b - a) = (0, 0, -1): into the matter below the front face.
    EXPECT_NEAR(m.vertices[0].normal[2], -1.0f, 3e-3f);
    // Fully frozen, so the length is 1 + 65535 / 65535 = 2.
    EXPECT_NEAR(m.vertices[2].normal[2], -2.0f, 5e-3f);  // 1 + freeze / 65535
    EXPECT_EQ(m.vertices[1].normal[2], -1.0f);            // left to the weld
    EXPECT_EQ(m.vertices[1].normal[0], 0.0f);
    // With ids, bit 31 marks the shared vertices instead.
    m.vertexIds.AddValues(1u, 1);
    m.vertexIds.AddValues(2u, 1);
    m.vertexIds.AddValues(3u | kLatticeEdgeIdBit, 1);
    RecomputeCellNormals(set, true);
    // Vertex 1 still has edge code 5, but once ids are present the code no longer counts and the
    // vertex is finished. Vertex 2 now carries the bit and keeps the raw sum of length 1, without
    // its freeze length.
    EXPECT_NEAR(m.vertices[1].normal[2], -1.0f, 3e-3f);
    EXPECT_EQ(m.vertices[2].normal[2], -1.0f);
}

TEST(CellMeshUpkeep, RestoreReferenceVertices) {
    auto* v = new VolumeObject();
    // The restore takes no argument and finds its cells through the global volume list, so the
    // volume has to be in it.
    VolumeList.Add(v);
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    c->mesh->vertices.AddValues(Vertex(9, 9, 9), 2);
    c->mesh->referenceVertices.AddValues(Vertex(1, 2, 3), 2);
    c->mesh->auxiliary.AddValues(7u, 2);
    // A cell without reference vertices was not edited: its vertices and its auxiliary values must
    // survive the restore.
    VoxelCell* untouched = v->GetCell(1, 0, 0, true);
    untouched->EnsureMesh();
    untouched->mesh->vertices.AddValues(Vertex(4, 4, 4), 1);
    untouched->mesh->auxiliary.AddValues(7u, 1);
    RestoreReferenceVertices();
    EXPECT_EQ(c->mesh->vertices[1].position[2], 3);
    EXPECT_EQ(c->mesh->referenceVertices.Count(), 0);
    EXPECT_EQ(c->mesh->auxiliary.Count(), 0);
    EXPECT_EQ(untouched->mesh->vertices[0].position[0], 4);
    EXPECT_EQ(untouched->mesh->auxiliary.Count(), 1);
    // Empties the shared list again so that later tests do not meet this volume.
    VolumeList.ResetMembers(&VolumeList);

    uint32_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    Swap3(a, b);
    EXPECT_EQ(a[2], 6u);
    EXPECT_EQ(b[0], 1u);
}

// ---------------------------------------------------------------------------
// Render meshes

struct RenderTarget {
    // Carries the counts and capacities alone; the values are written to the plain vectors below,
    // where a test can read them back.
    comms::BaseMesh mesh;
    std::vector<CellRenderVertex> vertices;
    std::vector<uint32_t> indices32;
    std::vector<uint16_t> indices16;
    explicit RenderTarget(int vertexCapacity, int indexCapacity = 300)
        : vertices(size_t(vertexCapacity)), indices32(size_t(indexCapacity)), indices16(size_t(indexCapacity)) {
        mesh.vertexCapacity = vertexCapacity;
        mesh.indexCapacity = indexCapacity;
    }
    bool Append(const CellMesh& m) {
        // The append gets an untyped pointer and picks the index width from the vertex capacity,
        // so the same limit has to be used here. A capacity of 100 means 16-bit indices, 70000
        // means 32-bit ones.
        void* out = mesh.GetVertexCapacity() >= 65000 ? static_cast<void*>(indices32.data()) : indices16.data();
        return AppendCellMeshToRenderMesh(mesh, vertices.data(), out, m);
    }
};

// The alpha byte serves two purposes. With an emissive value above 2 it holds half of it, at most
// 127; otherwise it holds the layer's alpha squeezed into 128..255. Red and blue change places in
// all the cases, so 112233 becomes 332211.
TEST(CellRenderMesh, ColourSwapAlphaAndEmissiveTable) {
    struct Case {
        uint32_t colour;
        int emissive;  // -1: no emissive values
        uint32_t want;
    };
    const Case cases[] = {
        {0xFF112233u, -1, 0xFF332211u},  // alpha 255 stays 128 + 127
        {0x00112233u, -1, 0x80332211u},  // alpha 0 gives 128
        {0x80112233u, 200, 0x64332211u}, // emissive 200 gives 100
        {0x00112233u, 2, 0x80332211u},   // emissive up to 2 is no emissive
    };
    for (const Case& c : cases) {
        Mesh mesh(3);
        AddTriangle(mesh.m, 0, 1, 2);
        CellMeshLayer* r = mesh->GetLayer(-1);
        r->Colors[1] = c.colour;
        r->Specular.AddValues(0x12345678u, 3);
        if (c.emissive >= 0) r->Emissive.AddValues(uint8_t(c.emissive), 3);
        RenderTarget t(100);
        // The target already holds 4 vertices and 6 indices. The mesh's vertex 1 therefore lands
        // in slot 5, and its corners 0, 1, 2 are written from index 6 on as 4, 5, 6.
        t.mesh.SetNumVertices(4);
        t.mesh.SetNumIndices(6);
        ASSERT_TRUE(t.Append(mesh.m));
        EXPECT_EQ(t.vertices[5].colour, c.want) << std::hex << c.colour;
        EXPECT_EQ(t.vertices[5].specular, 0x12345678u);
        EXPECT_EQ(t.vertices[5].position[0], 1.0f);
        EXPECT_EQ(t.mesh.GetNumVertices(), 7);
        EXPECT_EQ(t.mesh.GetNumIndices(), 9);
        EXPECT_EQ(t.indices16[6], 4);  // re-based
        EXPECT_EQ(t.indices16[8], 6);
    }
    // Without layers: grey and no specular word.
    Mesh plain(3);
    RenderTarget t(10);
    ASSERT_TRUE(t.Append(plain.m));
    EXPECT_EQ(t.vertices[0].colour, kLayerGrey);
    EXPECT_EQ(t.vertices[0].specular, 0u);
}

TEST(CellRenderMesh, HiddenVerticesRoomAndWideIndices) {
    Mesh mesh(4);
    AddTriangle(mesh.m, 0, 1, 2);
    AddTriangle(mesh.m, 1, 3, 2);
    AddTriangle(mesh.m, 0, 1, 7);  // a corner beyond the vertices
    mesh->vertices[3].freeze = 1;
    RenderTarget t(70000);
    t.mesh.SetNumVertices(65000);
    ASSERT_TRUE(t.Append(mesh.m));
    // All four vertices are copied, the hidden one included, so that corner numbers need nothing
    // more than the base added. Hiding works by leaving out the triangles that touch a hidden
    // vertex.
    EXPECT_EQ(t.mesh.GetNumVertices(), 65004);
    ASSERT_EQ(t.mesh.GetNumIndices(), 3);  // the hidden vertex's triangle is left out
    EXPECT_EQ(t.indices32[0], 65000u);
    EXPECT_EQ(t.indices32[2], 65002u);

    for (int i = 0; i < 4; ++i) mesh->vertices[i].freeze = 1;
    // Having nothing to draw is a success, not a lack of room: the call returns true and adds no
    // vertices.
    ASSERT_TRUE(t.Append(mesh.m));  // all hidden: nothing at all
    EXPECT_EQ(t.mesh.GetNumVertices(), 65004);

    Mesh big(20);
    AddTriangle(big.m, 0, 1, 2);
    RenderTarget small(10);
    // Twenty vertices do not fit into ten. The room is checked before the counts change, so a
    // caller can go on with another render mesh.
    EXPECT_FALSE(small.Append(big.m));  // no room: nothing written
    EXPECT_EQ(small.mesh.GetNumVertices(), 0);
}

// ---------------------------------------------------------------------------
// Walk bodies

class CellWalks : public ::testing::Test {
protected:
    void SetUp() override {
        cell = volume.GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        CellMesh& m = *cell->mesh;
        // Two triangles of the plane z = 0, normals (0, 0, -2) stored.
        for (float p : {0.0f, 1.0f, 2.0f, 3.0f}) {
            // Gives the corners (0, 0), (1, 0), (0, 1) and (1, 1) in this order. Vertices 1 and 2
            // belong to both triangles, 0 and 3 to one.
            CellVertex vx = Vertex(p < 2 ? p : p - 2, p < 2 ? 0 : 1, 0);
            // Length 2 on purpose: a vertex that a walk has finished shows length 1, one it left
            // alone still shows 2.
            vx.normal[2] = -2;
            m.vertices.AddValues(vx, 1);
        }
        AddTriangle(m, 0, 1, 2);
        AddTriangle(m, 1, 3, 2);
        // The surface before the stroke, against which a walk can tell whether a vertex has moved;
        // it must be copied before a brush function runs.
        m.vertices.CopyTo(m.referenceVertices);
        set.AddCell(&volume, 0, 0, 0, cell);
        CurrentCellWalk = CellVertexWalk{};
        CurrentCellWalk.cells = &set;
        CurrentCellWalk.frontFacesOnly = false;
        calls = 0;
    }
    // The global walk points at this fixture's cell set, so the pointer has to go before the set
    // does.
    void TearDown() override { CurrentCellWalk = CellVertexWalk{}; }

    // Static because the brush functions are lambdas without captures and could not reach a member
    // of the fixture. SetUp puts it back to 0.
    static inline int calls = 0;
    VolumeObject volume;
    VoxelCell* cell = nullptr;
    CellTriSet set;
};

TEST_F(CellWalks, BodyBRecomputesMovedNormalsAndKeepsTheOthers) {
    CurrentCellWalk.functionB = [](CellVertex* current, CellVertex*, CellVertex*) {
        ++calls;
        if (current->position[0] == 1 && current->position[1] == 0) current->position[2] = 1;
    };
    CellVertexWalkBodyB(0);
    EXPECT_EQ(calls, 4);
    const CellMesh& m = *cell->mesh;
    // The moved vertex 1 gets the sum of its faces, normalised; unmoved
    // vertices keep their direction (length 1 after finishing).
    comms::cVec3 moved(m.vertices[1].normal[0], m.vertices[1].normal[1], m.vertices[1].normal[2]);
    EXPECT_NEAR(moved.Length(), 1.0f, 3e-3f);
    // With vertex 1 raised to z = 1 its faces give (1, 0, -1) and (0, -1, -1). Their sum (1, -1,
    // -2) has length 2.449, so x comes to about 0.41.
    EXPECT_GT(moved.x, 0.1f);
    // Vertex 0 belongs to a face that is now tilted, yet it did not move itself and so keeps its
    // direction; only the length goes from 2 to 1.
    EXPECT_NEAR(m.vertices[0].normal[2], -1.0f, 3e-3f);
    EXPECT_NEAR(m.vertices[0].normal[0], 0.0f, 3e-3f);
    EXPECT_NEAR(m.vertices[3].normal[2], -1.0f, 3e-3f);
    CellVertexWalkBodyB(5);  // outside the list: nothing
    EXPECT_EQ(calls, 4);
}

TEST_F(CellWalks, BodyCHasAThresholdAndFrontFacesOnlySkipsVertices) {
    CurrentCellWalk.functionC = [](CellVertex*, CellVertex* current, uint16_t) {
        ++calls;
        current->position[2] += 0.001f;  // below the threshold
    };
    CurrentCellWalk.frontFacesOnly = true;
    // The product with the reference normal is (-1) * (-2) = 2, positive, so all four vertices
    // count as facing away and the function is not called. With +1 it is -2 and all four are
    // visited.
    CurrentCellWalk.viewDirection[2] = -1;  // reference normals (0, 0, -2) face along the view
    CellVertexWalkBodyC(0);
    EXPECT_EQ(calls, 0);
    CurrentCellWalk.viewDirection[2] = 1;
    // A broken normal must not survive the walk. All four vertices rise by the same 0.001, so the
    // surface stays flat and -z is the right answer for this vertex as well.
    cell->mesh->vertices[2].normal[0] = std::nanf("");
    CellVertexWalkBodyC(0);
    EXPECT_EQ(calls, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cell->mesh->vertices[i].normal[2], -1.0f, 3e-3f) << i;
        EXPECT_TRUE(std::isfinite(cell->mesh->vertices[i].normal[0])) << i;
    }
}

TEST_F(CellWalks, MainWalkGivesRecordsAndRecomputesClearedNormals) {
    for (int i = 0; i < 4; ++i) cell->mesh->accumulators.AddValues(CellVertexAccumulator{{0, 0, 0, 0}}, 1);
    // A global setting, kept here and put back right after the walk. The expected four calls
    // belong to the setting turned off.
    const bool frontOnly = paint::IgnoreBackfaces;
    paint::IgnoreBackfaces = false;
    RunCellVertexWalk(
        set,
        [](SurfaceBrushVertex& v, uint16_t) {
            ++calls;
            EXPECT_NE(v.accum, nullptr);
            // The record hands over the rest normal as stored, with its length of 2, and not
            // normalised.
            EXPECT_FLOAT_EQ(v.restNormal.z, -2);
            if (v.restPos.x == 1 && v.restPos.y == 0) v.normal.Set(0, 0, 0);  // recompute, not moved
            if (v.restPos.x == 0 && v.restPos.y == 1) v.pos.z = 0.5f;         // moved
        },
        false);
    paint::IgnoreBackfaces = frontOnly;
    EXPECT_EQ(calls, 4);
    const CellMesh& m = *cell->mesh;
    EXPECT_FLOAT_EQ(m.vertices[2].position[2], 0.5f);
    // Vertex 1 takes its faces' normal, tilted by the moved vertex 2; vertex
    // 3, unmoved and kept, keeps -z.
    const comms::cVec3 n1(m.vertices[1].normal[0], m.vertices[1].normal[1], m.vertices[1].normal[2]);
    EXPECT_NEAR(n1.Length(), 1.0f, 3e-3f);
    // With vertex 2 raised to 0.5 the faces give (0, 0.5, -1) and (-0.5, 0, -1). The sum (-0.5,
    // 0.5, -2) has length 2.121, so |x| + |y| is about 0.47. Vertex 2 lies on the same two faces,
    // so the last check holds for the same reason.
    EXPECT_GT(std::fabs(n1.x) + std::fabs(n1.y), 0.1f);
    EXPECT_NEAR(m.vertices[3].normal[2], -1.0f, 3e-3f);
    EXPECT_GT(std::fabs(m.vertices[2].normal[0]) + std::fabs(m.vertices[2].normal[1]), 0.1f);
}

TEST_F(CellWalks, WeldTakesTheLastCopysPositionAndTheSummedNormal) {
    // One lattice edge (x = 8 along y) in cells 0 and 1, seen by both.
    VoxelCell* other = volume.GetCell(1, 0, 0, true);
    other->EnsureMesh();
    CellVertex a = Vertex(8, 0.5f, 0), b = Vertex(8, 0.6f, 0);
    // The same edge gets a different code in each cell: x is 8 seen from cell 0 and 0 seen from
    // cell 1. The weld has to match the two through the cells' places, not by equal codes.
    a.edgeCode = uint16_t(8 + 729), b.edgeCode = uint16_t(0 + 729);
    a.normal[0] = 1, a.normal[1] = a.normal[2] = 0;
    b.normal[1] = 1, b.normal[0] = b.normal[2] = 0;
    const int ia = cell->mesh->vertices.AddValues(a, 1);
    other->mesh->vertices.AddValues(b, 1);
    // The order of adding matters: cell 1 comes last, so its position 0.6 wins over 0.5 from cell
    // 0.
    set.AddCell(&volume, 1, 0, 0, other);
    WeldCellBorders(set);
    const CellVertex& wa = cell->mesh->vertices[ia];
    const CellVertex& wb = other->mesh->vertices[0];
    EXPECT_FLOAT_EQ(wa.position[1], 0.6f);  // the copy met last
    // The normals are summed over both copies and normalised: (1, 0, 0) + (0, 1, 0) gives 0.7071
    // in x and y. Both copies get the same result, without which the border would show a seam in
    // the shading.
    EXPECT_NEAR(wa.normal[0], std::sqrt(0.5f), 2e-3f);
    EXPECT_NEAR(wa.normal[1], std::sqrt(0.5f), 2e-3f);
    EXPECT_NEAR(wb.normal[0], wa.normal[0], 1e-6f);
    // Interior vertices are left alone.
    EXPECT_FLOAT_EQ(cell->mesh->vertices[0].normal[2], -2);
}

TEST(SurfaceSamples, StampFreezeAndSphereShading) {
    paint::SimplePen pen;
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::CurrentPen = &pen;
    SurfaceStamps.count = 1;
    SurfaceStamps.radius = 2;
    SurfaceStamps.additive = false;
    SurfaceStamps.stamps[0] = SurfaceStamp{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 3}};
    // Preset to a value that is not expected, so that a call which writes nothing fails the check.
    comms::cVec3 out(9, 9, 9);
    StampDisplacement(comms::cVec3(0, 0, 0), out, 0);  // the pen's centre: the full offset
    EXPECT_NEAR(out.z, 3 * pen.Depth(0, 0, 0), 1e-5f);
    EXPECT_GT(out.z, 0);
    StampDisplacement(comms::cVec3(0, 0, 0), out, 65535);  // frozen: the rest point
    EXPECT_EQ(out.z, 0);
    // The global pointer must leave the local pen before the test returns.
    paint::CurrentPen = saved;
    SurfaceStamps = SurfaceStampTable{};

    SphereShading = SphereShade{{0, 0, 0}, 16, {0, 0, 1}};
    float o[2];
    SphereShadeSample(o, 0, 0, 0);
    // (0 + 8) / 16 = 0.5 at the centre. The check three units away adds the squared distance 9
    // instead and passes 1, where the first value is cut to 0.
    EXPECT_FLOAT_EQ(o[0], 0.5f);
    EXPECT_FLOAT_EQ(o[1], 1);
    SphereShadeSample(o, 0, 0, 3);  // (9 + 8) / 16 > 1: no light term
    EXPECT_EQ(o[0], 0);
    SphereShading = SphereShade{};
}

}  // namespace
}  // namespace voxel
