// Triangle splits at edge midpoints: shared midpoints across cells, the
// resulting triangles, marks, valences and the consistency of the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "hand_mesh.h"
#include "paint/tools/tool_registry.h"
#include "voxel/surface/splits.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Every face once, as the directed edge that leaves its smallest id.
std::vector<std::pair<VertexId, VertexId>> FaceEdges(SurfaceEditMesh& mesh) {
    // The edges are gathered into a list first, because a split rewrites edgeFaces and the torus
    // test splits while it walks the result.
    std::vector<std::pair<VertexId, VertexId>> out;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* n = mesh.edgeFaces.NextNode(it)) {
        const std::vector<VertexId> c = FaceCorners(n->value);
        // A face is found under three directed edges. Asking that the key start at the smallest
        // corner keeps one of them: a face 5, 2, 9 is listed as 2 to 9.
        if (VertexId(n->key.k1) == *std::min_element(c.begin(), c.end())) out.push_back({n->key.k1, n->key.k2});
    }
    return out;
}

// The mark goes into the vertex's shared record, not into a cell's copy, so one call holds for all
// cells that use the vertex.
void Mark(VertexId id) { SurfaceVertexTable::At(id).AddFlags(kStateSplitMark); }

// Counts stored index triples without looking at what they contain, so a split that left its old
// triple behind as well as the new ones would show up here.
int Triangles(HandMesh& h) {
    int n = 0;
    for (CellMesh& m : h.cells) n += m.indices.Count() / 3;
    return n;
}

TEST(SurfaceSplits, WholeTorusInFoursKeepsTheMeshConsistent) {
    // Mode 0 lets the marks decide how a face is cut, mode 1 asks for four parts outright. With
    // every corner marked, both have to end in the same counts and valences.
    for (int mode = 0; mode < 2; ++mode) {
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        const auto grid = h.Grid(6, 4, a, b, 3, true);
        for (const auto& column : grid)
            for (VertexId id : column) Mark(id);
        const int vertices = h.volume.vertexIdPool.lastIssued;
        // The list names edges of the unsplit mesh, yet an entry still finds its face after the
        // neighbours were split, because a split replaces just the directed edges of its own face.
        for (const auto& e : FaceEdges(h.mesh)) {
            const bool done = mode == 0 ? SplitMarkedTriangle(h.mesh, e.first, e.second)
                                        : SplitTriangleInFour(h.mesh, e.first, e.second);
            EXPECT_TRUE(done);
        }
        // 24 quads of two triangles, each cut in four: 192.
        EXPECT_EQ(Triangles(h), 6 * 4 * 2 * 4);
        // One midpoint per edge of the torus (three per quad), shared by both
        // sides; every valence stays 6.
        EXPECT_EQ(h.volume.vertexIdPool.lastIssued, vertices + 6 * 4 * 3);
        ExpectConsistent(h);
        // Ids count up from 1, so the loop covers the 24 grid vertices and the 72 midpoints after
        // them.
        for (VertexId id = 1; id <= h.volume.vertexIdPool.lastIssued; ++id)
            EXPECT_EQ(SurfaceVertexTable::At(id).valence, 6) << id;
    }
}

TEST(SurfaceSplits, NeighboursInTwoCellsShareTheMidpoint) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const VertexId p = h.Vertex(cVec3(0, 0, 0), {}), q = h.Vertex(cVec3(2, 0, 0), {});
    const VertexId c = h.Vertex(cVec3(1, -1, 0), {}), d = h.Vertex(cVec3(1, 1, 0), {});
    h.Triangle(a, p, q, c);
    // The shared edge runs p to q in one triangle and q to p in the other. With the same direction
    // in both, the two faces would compete for one key of the directed edge table.
    h.Triangle(b, q, p, d);
    Mark(p);
    Mark(q);
    ASSERT_TRUE(SplitMarkedTriangle(h.mesh, p, q));
    // Midpoints are filed under the undirected edge, so this call, coming from the other side,
    // finds the vertex made by the first one and only has to give cell b its own copy.
    ASSERT_TRUE(SplitMarkedTriangle(h.mesh, q, p));
    const VertexId* mid = h.mesh.edgeSplitVertices.Get(UndirectedEdgeKey(p, q));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(h.mesh.vertexCells.Count(*mid), 2);
    EXPECT_GE(h.Local(*mid, a), 0);
    EXPECT_GE(h.Local(*mid, b), 0);
    EXPECT_EQ(SurfaceVertexTable::At(*mid).position, cVec3(1, 0, 0));
    EXPECT_EQ(Triangles(h), 4);
    // The whole edge has to leave the directed table. Of its halves, p to the midpoint belongs to
    // the triangle in a, and the midpoint to p to the one in b.
    EXPECT_EQ(h.mesh.edgeFaces.Get(EdgeKey(p, q)), nullptr);
    EXPECT_NE(h.mesh.edgeFaces.Get(EdgeKey(p, *mid)), nullptr);
    EXPECT_NE(h.mesh.edgeFaces.Get(EdgeKey(*mid, p)), nullptr);
    ExpectConsistent(h, false);
}

TEST(SurfaceSplits, MarkedTriangleCases) {
    // An edge is split when both its ends are marked. One marked corner therefore splits nothing,
    // two split one edge (two triangles) and three split all three edges (four triangles); no
    // choice of corners gives exactly two split edges.
    struct Case {
        const char* what;
        int marked;  // corners 0..marked-1 carry splitMark
        int triangles;
        bool inFour;
    } cases[] = {{"no edge", 0, 1, false}, {"one corner", 1, 1, false}, {"two corners", 2, 2, false},
                 {"three corners", 3, 4, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Both operations start from a fresh mesh, since the first one changes marks, qualities
        // and triangles.
        for (int op = 0; op < 2; ++op) {
            HandMesh h;
            CellMesh& m = h.NewCell();
            const VertexId v[3] = {h.Vertex(cVec3(0, 0, 0), {&m}), h.Vertex(cVec3(1, 0, 0), {&m}),
                                   h.Vertex(cVec3(0, 1, 0), {&m})};
            h.Triangle(m, v[0], v[1], v[2]);
            // Quality is stored with the face reference of a directed edge, so one triangle needs
            // it written three times.
            for (int i = 0; i < 3; ++i) h.mesh.edgeFaces.Get(EdgeKey(v[i], v[(i + 1) % 3]))->quality = 0.8f;
            for (int i = 0; i < k.marked; ++i) Mark(v[i]);
            const std::vector<uint16_t> before(m.indices.Data(), m.indices.Data() + 3);
            if (op == 0) {
                // The answer is true even when no edge qualifies: the face has been dealt with,
                // its corners get relax marks and its qualities drop to 0, while the indices stay
                // as they were.
                EXPECT_TRUE(SplitMarkedTriangle(h.mesh, v[0], v[1]));
                EXPECT_EQ(Triangles(h), k.triangles);
                for (VertexId id : v) EXPECT_TRUE(SurfaceVertexTable::At(id).Has(kStateRelaxMark));
                UniHash<UniKey2, FaceRef>::Iterator it;
                h.mesh.edgeFaces.Begin(it);
                while (const FaceRef* f = h.mesh.edgeFaces.NextValue(it)) EXPECT_EQ(f->quality, 0.0f);
                if (k.triangles == 1) {
                    EXPECT_EQ(std::vector<uint16_t>(m.indices.Data(), m.indices.Data() + 3), before);
                }
            } else {
                // Here three marked corners are a precondition, and with fewer the triangle is
                // left whole. The parts share out the old quality, 0.8 / 4 = 0.2, and no relax
                // marks are set. The face is named by its second edge this time, which serves as
                // well as the first.
                EXPECT_EQ(SplitTriangleInFour(h.mesh, v[1], v[2]), k.inFour);
                EXPECT_EQ(Triangles(h), k.inFour ? 4 : 1);
                if (k.inFour) {
                    UniHash<UniKey2, FaceRef>::Iterator it;
                    h.mesh.edgeFaces.Begin(it);
                    while (const FaceRef* f = h.mesh.edgeFaces.NextValue(it)) EXPECT_FLOAT_EQ(f->quality, 0.2f);
                    for (VertexId id : v) EXPECT_FALSE(SurfaceVertexTable::At(id).Has(kStateRelaxMark));
                }
            }
            ExpectConsistent(h, false);
        }
    }
}

TEST(SurfaceSplits, ValencesAfterASplitInFour) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const auto grid = h.Grid(4, 4, m, m, 4, true);
    const VertexId a = grid[1][1], b = grid[2][1], c = grid[2][2];  // triangle (p00, p10, p11)
    for (VertexId id : {a, b, c}) Mark(id);
    ASSERT_TRUE(SplitTriangleInFour(h.mesh, a, b));
    // A corner gives up one triangle and gets one smaller one, so it stays at 6. A midpoint
    // touches two corner parts and the middle one, which makes 3: valence counts triangles, as
    // four edges already meet there.
    for (VertexId id : {a, b, c}) EXPECT_EQ(SurfaceVertexTable::At(id).valence, 6);
    for (auto e : {UndirectedEdgeKey(a, b), UndirectedEdgeKey(b, c), UndirectedEdgeKey(c, a)}) {
        const VertexId* mid = h.mesh.edgeSplitVertices.Get(e);
        ASSERT_NE(mid, nullptr);
        EXPECT_EQ(SurfaceVertexTable::At(*mid).valence, 3);  // the other side is not split yet
    }
    ExpectConsistent(h, false);
}

TEST(SurfaceSplits, KeptEndsPinWeightsAndNormals) {
    paint::HideMaskMode = 0;
    HandMesh h;
    CellMesh &m = h.NewCell(), &other = h.NewCell();
    const VertexId p = h.Vertex(cVec3(0, 0, 0), {&m, &other}), q = h.Vertex(cVec3(2, 0, 0), {&m});
    const VertexId c = h.Vertex(cVec3(1, 1, 0), {&m});
    h.Triangle(m, p, q, c);
    // The ends get different values so that the average shows: (65535 + 0) / 2 is cut down to
    // 32767, and the normals 1 and 2 give 1.5.
    m.vertices[h.Local(p, m)].freeze = 65535;
    m.vertices[h.Local(q, m)].freeze = 0;
    m.vertices[h.Local(p, m)].normal[2] = 1.0f;
    m.vertices[h.Local(q, m)].normal[2] = 2.0f;
    // The vertex p is kept in both cells although the triangle lies in m alone. Splitting at p has
    // to release it in the shared record and in each cell's copy, or the two would disagree.
    for (CellMesh* cell : {&m, &other}) cell->vertices[h.Local(p, *cell)].edgeCode = kKeptEdgeCode;
    SurfaceVertexTable::At(p).SetKept(true);
    Mark(p);
    Mark(q);
    ASSERT_TRUE(SplitMarkedTriangle(h.mesh, p, q));
    EXPECT_FALSE(SurfaceVertexTable::At(p).Kept());
    for (CellMesh* cell : {&m, &other}) EXPECT_EQ(cell->vertices[h.Local(p, *cell)].edgeCode, kNoLatticeEdge);
    const VertexId mid = *h.mesh.edgeSplitVertices.Get(UndirectedEdgeKey(p, q));
    const CellVertex& v = m.vertices[h.Local(mid, m)];
    EXPECT_EQ(v.freeze, 32767);
    EXPECT_EQ(v.edgeCode, kNoLatticeEdge);
    EXPECT_FLOAT_EQ(v.normal[2], 1.5f);  // from the cell copies
    EXPECT_EQ(m.vertexIds[h.Local(mid, m)], MarkedVertexId(mid));
    // An exact comparison: the midpoint must not inherit the split marks of its ends.
    EXPECT_EQ(SurfaceVertexTable::At(mid).Flags(), kStateAccepted);

    // In two: the normal from the records, relax marks, quality 0.65.
    HandMesh t;
    CellMesh& n = t.NewCell();
    const VertexId x = t.Vertex(cVec3(0, 0, 0), {&n}), y = t.Vertex(cVec3(2, 0, 0), {&n}),
                   z = t.Vertex(cVec3(1, 1, 0), {&n});
    t.Triangle(n, x, y, z);
    t.mesh.edgeFaces.Get(EdgeKey(x, y))->quality = 1.0f;
    // Unequal normals in the shared records, 3 and 1, so that the 2 found in the cell copy below
    // proves where the average came from.
    SurfaceVertexTable::At(x).normal.Set(0, 0, 3);
    SurfaceVertexTable::At(y).normal.Set(0, 0, 1);
    EXPECT_FALSE(SplitTriangleInTwo(t.mesh, x, y));  // no marks
    Mark(x);
    Mark(y);
    ASSERT_TRUE(SplitTriangleInTwo(t.mesh, x, y));
    const VertexId tm = *t.mesh.edgeSplitVertices.Get(UndirectedEdgeKey(x, y));
    EXPECT_FLOAT_EQ(n.vertices[t.Local(tm, n)].normal[2], 2.0f);
    for (VertexId id : {x, y, tm}) EXPECT_TRUE(SurfaceVertexTable::At(id).Has(kStateRelaxMark));
    EXPECT_FALSE(SurfaceVertexTable::At(z).Has(kStateRelaxMark));
    // The edge z to x keeps its key but now belongs to a smaller face whose third corner is the
    // midpoint, so its reference has to be rewritten, quality included.
    EXPECT_FLOAT_EQ(t.mesh.edgeFaces.Get(EdgeKey(z, x))->quality, 0.65f);
    EXPECT_EQ(FaceCorners(*t.mesh.edgeFaces.Get(EdgeKey(z, x))), (std::vector<VertexId>{z, x, tm}));
    ExpectConsistent(t, false);
}

TEST(SurfaceSplits, Refusals) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const VertexId p = h.Vertex(cVec3(0, 0, 0), {&m}), q = h.Vertex(cVec3(1, 0, 0), {&m}),
                   c = h.Vertex(cVec3(0, 1, 0), {&m});
    h.Triangle(m, p, q, c);
    for (VertexId id : {p, q, c}) Mark(id);
    EXPECT_FALSE(SplitMarkedTriangle(h.mesh, p, p));
    EXPECT_FALSE(SplitMarkedTriangle(h.mesh, q, p));  // no such directed edge
    // With both ends on the boundary, p to q is taken for a rim edge and refused, even though its
    // corners are marked.
    SurfaceVertexTable::At(p).SetBoundary(true);
    SurfaceVertexTable::At(q).SetBoundary(true);
    EXPECT_FALSE(SplitMarkedTriangle(h.mesh, p, q));
    EXPECT_FALSE(SplitTriangleInFour(h.mesh, p, q));
    EXPECT_FALSE(SplitTriangleInTwo(h.mesh, p, q));
    EXPECT_EQ(Triangles(h), 1);
    // The refusal has to come before a midpoint is created; otherwise the table would hold a
    // vertex that no triangle uses.
    EXPECT_EQ(h.mesh.edgeSplitVertices.NodesInUse(), 0);
}

}  // namespace
}  // namespace voxel::testing
