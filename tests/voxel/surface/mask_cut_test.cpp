// Cutting the working mesh at a marker level: triangles wholly above it go,
// trimmed triangles keep their part below it, and the crossing vertices are
// shared by the triangles on both sides of an edge, also across cells.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"

namespace voxel::testing {
namespace {

constexpr uint16_t kLevel = 32767;

void SetWeight(HandMesh& h, VertexId id, uint16_t w) {
    UniHash<VertexId, VertexCellRef>::Iterator it;
    h.mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* ref = h.mesh.vertexCells.NextValue(it)) ref->mesh->vertices[ref->localIndex].freeze = w;
}

const CellVertex& CopyOf(HandMesh& h, VertexId id, const CellMesh& m) { return m.vertices[h.Local(id, m)]; }

TEST(MaskCut, SingleTriangleCases) {
    const struct {
        uint16_t w[3];
        bool trim;
        int triangles;  // live triangles after the cut
        int crossings;  // vertices made
        int lone;       // the corner the crossings lie next to
    } cases[] = {
        {{40000, 40000, 40000}, false, 0, 0, -1},
        {{40000, 40000, 40000}, true, 0, 0, -1},
        {{0, 0, 65535}, true, 2, 2, 2},        // lone above: the low quad in two
        {{65535, 65535, 0}, true, 1, 2, 2},    // lone below: the corner triangle
        {{32767, 0, 65535}, true, 1, 0, -1},   // a corner at the level: untouched
        {{0, 0, 65535}, false, 1, 0, -1},      // no trimming
    };
    for (const auto& c : cases) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        const VertexId v[3] = {h.Vertex({0, 0, 0}, {&m}), h.Vertex({2, 0, 0}, {&m}), h.Vertex({0, 2, 0}, {&m})};
        h.Triangle(m, v[0], v[1], v[2]);
        h.Finish();
        for (int i = 0; i < 3; ++i) SetWeight(h, v[i], c.w[i]);
        const int verticesBefore = m.vertices.Count();
        h.mesh.CutAtMaskLevel(kLevel, c.trim);
        EXPECT_EQ(LiveTriangles(m), c.triangles);
        EXPECT_EQ(m.vertices.Count() - verticesBefore, c.crossings);
        EXPECT_EQ(h.mesh.edgeFaces.NodesInUse(), 3 * c.triangles);
        ExpectConsistent(h, false);
        if (c.triangles == 0) {
            EXPECT_EQ(h.mesh.faces.Count(), 0);
            EXPECT_EQ(m.indices[0], m.indices[1]);
            EXPECT_EQ(m.indices[1], m.indices[2]);
        }
        for (int k = verticesBefore; k < m.vertices.Count(); ++k) {
            const CellVertex& x = m.vertices[k];
            EXPECT_EQ(x.freeze, kLevel);
            EXPECT_EQ(x.edgeCode, kNoLatticeEdge);
            EXPECT_NE(m.vertexIds[k] & kVertexChangedMark, 0u);
            // Halfway along an edge to the lone corner (0, 2, 0).
            EXPECT_NEAR(x.position[1], 1.0f, 1e-3f);
            const SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m.vertexIds[k]));
            EXPECT_EQ(r.Flags(), kStateAccepted | kStateRelaxMark);
            EXPECT_FALSE(r.Boundary());
        }
        // A trimmed triangle keeps only its part on the low side.
        if (c.crossings > 0)
            for (int t = 0; t + 2 < m.indices.Count(); t += 3)
                for (int i = 0; i < 3; ++i) EXPECT_LE(m.vertices[m.indices[t + i]].freeze, kLevel);
    }
}

TEST(MaskCut, CrossingsStayOffTheEnds) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const VertexId a = h.Vertex({0, 0, 0}, {&m}), b = h.Vertex({1, 0, 0}, {&m}), c = h.Vertex({0, 1, 0}, {&m});
    h.Triangle(m, a, b, c);
    h.Finish();
    SetWeight(h, c, kLevel + 1);  // barely above: the crossing would sit on c
    h.mesh.CutAtMaskLevel(kLevel, true);
    ASSERT_EQ(m.vertices.Count(), 5);
    EXPECT_NEAR(m.vertices[3].position[1], 0.99f, 1e-5f);
    EXPECT_NEAR(m.vertices[4].position[1], 0.99f, 1e-5f);
}

TEST(MaskCut, TwoCellsShareTheCrossingVertex) {
    // Two triangles over the edge (a, b) in two cells; b is marked high.
    HandMesh h;
    CellMesh& m0 = h.NewCell();
    CellMesh& m1 = h.NewCell();
    const VertexId a = h.Vertex({0, 0, 0}, {&m0, &m1}), b = h.Vertex({0, 2, 0}, {&m0, &m1});
    const VertexId c = h.Vertex({-2, 1, 0}, {&m0}), d = h.Vertex({2, 1, 0}, {&m1});
    h.Triangle(m0, a, b, c);
    h.Triangle(m1, b, a, d);
    h.Finish();
    SetWeight(h, b, 65535);
    h.mesh.CutAtMaskLevel(kLevel, true);
    const VertexId* shared = h.mesh.edgeSplitVertices.Get(UndirectedEdgeKey(a, b));
    ASSERT_NE(shared, nullptr);
    EXPECT_GE(h.Local(*shared, m0), 0);
    EXPECT_GE(h.Local(*shared, m1), 0);
    EXPECT_EQ(h.mesh.vertexCells.Count(*shared), 2);
    EXPECT_EQ(std::memcmp(CopyOf(h, *shared, m0).position, CopyOf(h, *shared, m1).position, 12), 0);
    // The crossing on (a, b) is an interior edge end of both sides again.
    EXPECT_NE(h.mesh.edgeFaces.Get(EdgeKey(a, *shared)), nullptr);
    EXPECT_NE(h.mesh.edgeFaces.Get(EdgeKey(*shared, a)), nullptr);
    EXPECT_EQ(LiveTriangles(m0), 2);
    EXPECT_EQ(LiveTriangles(m1), 2);
    ExpectConsistent(h, false);
    // Four triangles, the faces list kept the two it had.
    EXPECT_EQ(h.mesh.faces.Count(), 2);
    EXPECT_EQ(SurfaceVertexTable::At(*shared).valence, 3);
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// The cut on a ball polygonised over eight cells, through the marker build
// and the write-back: the cells stay manifold, every copy of a vertex stays
// with the others, and nothing above the level is left.
class MaskCutOnCells : public SurfaceScene {};

TEST_F(MaskCutOnCells, CutAndWriteBackLeaveAnOpenManifoldBelowTheLevel) {
    VolumeObject* v = NewSurfaceVolume();
    PolygoniseField(*v, -1, 0, Ball(0.3f, -0.2f, 0.1f, 5.5f));
    CellTriSet set;
    set.volume = v;
    VolumeObject::CellTable::Iterator ct;
    v->cells.Begin(ct);
    int marked = 0;
    while (auto* node = v->cells.NextNode(ct)) {
        if (!node->value || !node->value->mesh) continue;
        set.AddCell(v, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value);
        CellMesh& m = *node->value->mesh;
        // The cap beyond x = 2 is painted (border copies alike: same place).
        for (int i = 0; i < m.vertices.Count(); ++i)
            if (m.vertices[i].position[0] > 2.0f) m.vertices[i].freeze = 65535, ++marked;
    }
    ASSERT_GT(marked, 0);
    {
        SurfaceEditMesh mesh;
        mesh.BuildFromMarkers(set, kLevel, 1.0f);
        mesh.CutAtMaskLevel(kLevel, true);
        mesh.WriteBack(set);
    }
    RunParallelTrianglePass(set);

    SurfaceEditMesh after;
    after.BuildWholeVolume(*v);
    int open = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    after.edgeFaces.Begin(it);
    while (auto* n = after.edgeFaces.NextNode(it)) {
        EXPECT_EQ(after.edgeFaces.Count(n->key), 1);
        open += after.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1)) == nullptr;
        const FaceRef& f = n->value;
        for (int c = 0; c < 3; ++c) EXPECT_LE(f.mesh->vertices[f.mesh->indices[f.firstIndex + c]].freeze, kLevel);
    }
    EXPECT_GE(open, 3);  // the rim of the hole
    UniHash<VertexId, VertexCellRef>::Iterator vt;
    after.vertexCells.Begin(vt);
    while (auto* n = after.vertexCells.NextNode(vt)) {
        const VertexCellRef* first = after.vertexCells.Get(n->key);
        EXPECT_EQ(std::memcmp(first->mesh->vertices[first->localIndex].position,
                              n->value.mesh->vertices[n->value.localIndex].position, 12),
                  0)
            << n->key;
    }
    CommitVolumeBackups();
}

}  // namespace
}  // namespace voxel::testing
