// Edge collapse of the working mesh: a collapse in a closed regular mesh,
// the refusals, and a copy of the kept vertex in a cell that lacked it.
#include <gtest/gtest.h>

#include <vector>

#include "hand_mesh.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Everything a refused collapse must leave as it was.
struct Snapshot {
    std::vector<std::vector<uint16_t>> indices;
    std::vector<std::vector<float>> positions;
    int edges = 0;

    explicit Snapshot(HandMesh& h) {
        edges = h.mesh.edgeFaces.NodesInUse();
        for (CellMesh& m : h.cells) {
            indices.emplace_back(m.indices.Data(), m.indices.Data() + m.indices.Count());
            std::vector<float> p;
            for (int i = 0; i < m.vertices.Count(); ++i) p.insert(p.end(), m.vertices[i].position, m.vertices[i].position + 3);
            positions.push_back(p);
        }
    }
    bool operator==(const Snapshot& o) const { return indices == o.indices && positions == o.positions && edges == o.edges; }
};

TEST(SurfaceCollapse, InteriorEdgeOfARegularClosedMesh) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto g = h.Grid(24, 12, a, b, 12, true);
    // Edge (1,1)->(2,1) inside cell a; its opposite corners are (2,2) and (1,0).
    const VertexId keep = g[1][1], gone = g[2][1], c = g[2][2], d = g[1][0];
    const cVec3 P = SurfaceVertexTable::At(keep).position;
    ASSERT_TRUE(h.mesh.CollapseEdge(keep, gone));
    EXPECT_EQ(SurfaceVertexTable::At(keep).valence, 8);
    EXPECT_EQ(SurfaceVertexTable::At(c).valence, 5);
    EXPECT_EQ(SurfaceVertexTable::At(d).valence, 5);
    EXPECT_EQ(SurfaceVertexTable::At(gone).valence, 0);
    EXPECT_EQ(SurfaceVertexTable::At(gone).position, P);
    EXPECT_TRUE(SurfaceVertexTable::At(keep).Has(kStateRelaxMark));
    EXPECT_TRUE(SurfaceVertexTable::At(gone).Has(kStateRelaxMark));
    // b has no edges left; two faces became degenerate.
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it)) {
        EXPECT_NE(VertexId(n->key.k1), gone);
        EXPECT_NE(VertexId(n->key.k2), gone);
    }
    int degenerate = 0;
    for (int t = 0; t < a.indices.Count(); t += 3)
        degenerate += a.indices[t] == a.indices[t + 1] && a.indices[t] == a.indices[t + 2];
    EXPECT_EQ(degenerate, 2);
    ExpectConsistent(h);
}

TEST(SurfaceCollapse, Refusals) {
    struct Case {
        const char* what;
        int kind;
    } cases[] = {{"nothing in the way", -1}, {"a kept", 0}, {"b kept", 1}, {"a boundary", 2}, {"b boundary", 3},
                 {"opposite corner of valence 3", 4}, {"a face turns over", 5}, {"no reverse edge", 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        const auto g = h.Grid(24, 12, a, b, 12, true);
        const VertexId keep = g[1][1], gone = g[2][1];
        switch (k.kind) {
            case 0: SurfaceVertexTable::At(keep).SetKept(true); break;
            case 1: SurfaceVertexTable::At(gone).SetKept(true); break;
            case 2: SurfaceVertexTable::At(keep).SetBoundary(true); break;
            case 3: SurfaceVertexTable::At(gone).SetBoundary(true); break;
            case 4: SurfaceVertexTable::At(g[2][2]).valence = 3; break;
            case 5: {
                // keep moved far beyond gone: the faces on gone's far side fold.
                SurfaceVertex& r = SurfaceVertexTable::At(keep);
                const cVec3 q = SurfaceVertexTable::At(gone).position;
                r.position = q + (q - r.position) * 3.0f;
                break;
            }
            case 6: h.mesh.edgeFaces.RemoveNth(EdgeKey(gone, keep), 0); break;
        }
        const Snapshot before(h);
        if (k.kind < 0) {
            EXPECT_TRUE(h.mesh.CollapseEdge(keep, gone));
            continue;
        }
        EXPECT_FALSE(h.mesh.CollapseEdge(keep, gone));
        EXPECT_TRUE(Snapshot(h) == before);
        EXPECT_EQ(SurfaceVertexTable::At(gone).valence, 6);
    }
}

TEST(SurfaceCollapse, SharedNeighbourOffTheEdgeRefuses) {
    // Three rows around: (i, j) and (i, j + 1) share (i, j + 2) as a
    // neighbour that is not one of the edge's opposite corners.
    HandMesh h;
    CellMesh& a = h.NewCell();
    const auto g = h.Grid(24, 3, a, a, 24, true);
    const Snapshot before(h);
    EXPECT_FALSE(h.mesh.CollapseEdge(g[2][1], g[2][0]));
    EXPECT_TRUE(Snapshot(h) == before);
}

TEST(SurfaceCollapse, KeptVertexGetsACopyWhereItHadNone) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto g = h.Grid(24, 12, a, b, 12, true);
    const VertexId keep = g[11][2], gone = g[12][2];  // column 11 only in cell a, column 12 in both
    ASSERT_LT(h.Local(keep, b), 0);
    ASSERT_GE(h.Local(keep, a), 0);
    // Colour layers and base vertices in both cells.
    for (CellMesh* m : {&a, &b}) {
        ASSERT_NE(m->GetLayer(3), nullptr);
        m->vertices.CopyTo(m->baseVertices);
    }
    a.FindLayer(3)->Colors[h.Local(keep, a)] = 0xABCDEF01u;
    const int bVertices = b.vertices.Count();
    ASSERT_TRUE(h.mesh.CollapseEdge(keep, gone));
    const int local = h.Local(keep, b);
    ASSERT_EQ(local, bVertices);
    EXPECT_EQ(b.vertices.Count(), bVertices + 1);
    EXPECT_EQ(b.baseVertices.Count(), bVertices + 1);
    EXPECT_EQ(b.vertexIds[local], MarkedVertexId(keep));
    EXPECT_EQ(b.FindLayer(3)->Colors[local], 0xABCDEF01u);
    ExpectConsistent(h);
    EXPECT_EQ(SurfaceVertexTable::At(keep).valence, 8);
}

}  // namespace
}  // namespace voxel::testing
