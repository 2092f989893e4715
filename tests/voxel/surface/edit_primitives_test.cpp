// The working mesh's editing primitives: positions and normals everywhere,
// midpoint vertices, added triangles with their refusals and qualities.
#include <gtest/gtest.h>

#include <cmath>

#include "hand_mesh.h"
#include "voxel/surface/edit_primitives.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Both setters change the shared record and also each cell's copy of the vertex. A vertex in three
// cells therefore has four places to keep equal, and a missed copy would let the cells drift apart
// at their seam.
TEST(SurfacePrimitives, PositionAndNormalReachEveryCopy) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell(), &c = h.NewCell();
    const VertexId shared = h.Vertex(cVec3(1, 2, 3), {&a, &b, &c});
    const VertexId alone = h.Vertex(cVec3(0, 0, 0), {});
    SetVertexPosition(h.mesh, shared, 4, 5, 6);
    // The length 2.5 shows that the normal is stored as given; a setter that normalised would
    // leave (0, 0, 1).
    SetVertexNormal(h.mesh, shared, 0, 0, 2.5f);  // unscaled
    for (CellMesh* m : {&a, &b, &c}) {
        const CellVertex& v = m->vertices[h.Local(shared, *m)];
        EXPECT_EQ(cVec3(v.position[0], v.position[1], v.position[2]), cVec3(4, 5, 6));
        EXPECT_EQ(cVec3(v.normal[0], v.normal[1], v.normal[2]), cVec3(0, 0, 2.5f));
    }
    EXPECT_EQ(SurfaceVertexTable::At(shared).position, cVec3(4, 5, 6));
    EXPECT_EQ(SurfaceVertexTable::At(shared).normal, cVec3(0, 0, 2.5f));
    // Without copies only the record changes.
    SetVertexPosition(h.mesh, alone, 7, 7, 7);
    EXPECT_EQ(SurfaceVertexTable::At(alone).position, cVec3(7, 7, 7));
}

TEST(SurfacePrimitives, MidpointVertexInTheFirstCellOfA) {
    HandMesh h;
    CellMesh &first = h.NewCell(), &other = h.NewCell();
    // Two base vertices are added by hand, one here and one below, so the count of 3 at the end
    // means the midpoint appended exactly one.
    first.baseVertices.Add(CellVertex{});
    const VertexId b = h.Vertex(cVec3(2, 0, 4), {&other});
    // Cell entries go in at the head of the chain, so the cell named last is the first one found
    // for a. The midpoint goes there, although the other cell holds both ends of the edge.
    const VertexId a = h.Vertex(cVec3(0, 2, 0), {&other, &first});  // first: entered last
    first.baseVertices.Add(CellVertex{});
    CellMeshLayer* layer = first.GetLayer(5);
    ASSERT_NE(layer, nullptr);
    // Only a has a colour entry, for layer 5. The new vertex is expected to carry that value
    // unchanged, not a blend with b.
    h.mesh.vertexColours.PushFront(a, VertexColourEntry{5, 0x11223344u});
    // Prepares the record the next issued id will use: its high ten bits must survive while the
    // flag bits become kStateAccepted, giving 0xFFC00003.
    SurfaceVertexTable::At(h.volume.vertexIdPool.lastIssued + 1).state = 0xFFC00000u;

    // The id comes back with the changed mark set, so it has to pass through StoredVertexId before
    // it can address a record. The position is the mean of (0, 2, 0) and (2, 0, 4), which is (1,
    // 1, 2).
    const uint32_t marked = AddMidpointVertex(h.mesh, a, b);
    const VertexId id = StoredVertexId(marked);
    EXPECT_NE(marked & kVertexChangedMark, 0u);
    EXPECT_EQ(id, h.volume.vertexIdPool.lastIssued);
    ASSERT_EQ(first.vertices.Count(), 2);
    EXPECT_EQ(h.Local(id, first), 1);
    EXPECT_EQ(h.Local(id, other), -1);
    const CellVertex& v = first.vertices[1];
    EXPECT_EQ(cVec3(v.position[0], v.position[1], v.position[2]), cVec3(1, 1, 2));
    // The normal is left at zero rather than averaged from the two ends.
    EXPECT_EQ(cVec3(v.normal[0], v.normal[1], v.normal[2]), cVec3(0, 0, 0));
    EXPECT_EQ(v.edgeCode, kNoLatticeEdge);
    EXPECT_EQ(v.freeze, 0);
    EXPECT_EQ(first.baseVertices.Count(), 3);
    EXPECT_EQ(first.vertexIds[1], marked);
    EXPECT_EQ(first.FindLayer(5)->Colors[1], 0x11223344u);
    const SurfaceVertex& r = SurfaceVertexTable::At(id);
    EXPECT_EQ(r.state, 0xFFC00000u | kStateAccepted);
    EXPECT_FALSE(r.Boundary());
    EXPECT_EQ(r.normal, cVec3(0, 0, 0));
    // A vertex without cell copies gives nothing.
    const VertexId lone = h.Vertex(cVec3(0, 0, 0), {});
    const int before = h.volume.vertexIdPool.lastIssued;
    // The refusal returns 0 and comes before an id is drawn, so the pool's last issued id stays
    // put.
    EXPECT_EQ(AddMidpointVertex(h.mesh, lone, a), 0u);
    EXPECT_EQ(h.volume.vertexIdPool.lastIssued, before);
}

TEST(SurfacePrimitives, AddTrianglesRefusesPresentEdgesAndKeepsTheRest) {
    HandMesh h;
    CellMesh &m = h.NewCell(), &n = h.NewCell();
    const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(1, 0, 0), {&m}),
                   c = h.Vertex(cVec3(0, 1, 0), {&m});
    // b and c only in n: they get copies in m.
    const VertexId d = h.Vertex(cVec3(1, 1, 0), {&n}), e = h.Vertex(cVec3(2, 1, 0), {&n});
    h.Triangle(m, a, b, c);  // holds a->b, b->c, c->a
    // Taken before the call so that the growth below can be tied to the one accepted triple.
    const int vertices = m.vertices.Count(), indices = m.indices.Count();

    // (b, a, x) would store a->b again: refused. (a, d, e) is added.
    DynArray<VertexTriple> list;
    // Triples are stored reversed: (b, a, c) becomes (c, a, b), whose edges c->a, a->b and b->c
    // are all held by the first triangle.
    list.Add(VertexTriple{{b, a, c}});
    list.Add(VertexTriple{{a, d, e}});
    AddTriangles(h.mesh, list, 0.0f);
    // The list is edited in place: refused triples are dropped and the accepted ones remain for
    // the caller.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].v[1], d);
    EXPECT_EQ(m.indices.Count(), indices + 3);
    // The face goes into m, the cell of a, so only d and e need new copies there; a reuses the one
    // it has.
    EXPECT_EQ(m.vertices.Count(), vertices + 2);
    EXPECT_EQ(m.vertexIds.Count(), vertices + 2);
    for (VertexId id : {d, e}) {
        const int local = h.Local(id, m);
        ASSERT_GE(local, 0);
        EXPECT_EQ(m.vertices[local].edgeCode, kNoLatticeEdge);
        EXPECT_EQ(m.vertices[local].freeze, 0);
        EXPECT_EQ(m.vertexIds[local], MarkedVertexId(id));
    }
    // Stored with the reverse winding: (e, d, a).
    EXPECT_EQ(FaceCorners(FaceRef{&m, indices, 0}), (std::vector<VertexId>{e, d, a}));
    ASSERT_EQ(h.mesh.faces.Count(), 1);
    // The new face starts at the old index count, so the refused triple left no indices behind.
    EXPECT_EQ(h.mesh.faces[0].firstIndex, indices);
    EXPECT_EQ(h.mesh.faces[0].quality, 0.0f);
    for (auto edge : {EdgeKey(e, d), EdgeKey(d, a), EdgeKey(a, e)}) EXPECT_NE(h.mesh.edgeFaces.Get(edge), nullptr);
    for (VertexId id : {a, d, e}) EXPECT_EQ(SurfaceVertexTable::At(id).Flags(), kStateAccepted);
    ExpectConsistent(h, false);
}

// The triangle is equilateral with side 1: area 0.4330 over half perimeter 1.5 gives an inradius
// of 0.2887. Reference 2 halves that to 0.1443, and reference 0 yields quality 0 instead of a
// division.
TEST(SurfacePrimitives, TriangleQualityIsTheInradiusOverTheReference) {
    struct Case {
        float reference;
        float expected;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 0.28867513f}, {2.0f, 0.14433757f}};
    for (const Case& c : cases) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(1, 0, 0), {&m}),
                       d = h.Vertex(cVec3(0.5f, 0.8660254f, 0), {&m});
        DynArray<VertexTriple> list;
        list.Add(VertexTriple{{a, b, d}});
        AddTriangles(h.mesh, list, c.reference);
        ASSERT_EQ(h.mesh.faces.Count(), 1);
        EXPECT_NEAR(h.mesh.faces[0].quality, c.expected, 1e-5f) << c.reference;
    }
    // All corners in one point: quality 0, not a division by zero.
    HandMesh h;
    CellMesh& m = h.NewCell();
    // Three distinct ids share one position, so the edge keys stay valid and only the geometry is
    // degenerate, with zero area and zero perimeter.
    const VertexId a = h.Vertex(cVec3(1, 1, 1), {&m}), b = h.Vertex(cVec3(1, 1, 1), {&m}),
                   d = h.Vertex(cVec3(1, 1, 1), {&m});
    DynArray<VertexTriple> list;
    list.Add(VertexTriple{{a, b, d}});
    AddTriangles(h.mesh, list, 1.0f);
    EXPECT_EQ(h.mesh.faces[0].quality, 0.0f);
}

TEST(SurfacePrimitives, AddingAgainstANonManifoldEdgeFlagsItsEnds) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(1, 0, 0), {&m}),
                   c = h.Vertex(cVec3(0, 1, 0), {&m}), d = h.Vertex(cVec3(0, -1, 0), {&m}),
                   e = h.Vertex(cVec3(1, 1, 1), {&m});
    h.Triangle(m, a, b, c);
    h.Triangle(m, a, b, d);  // a->b twice
    DynArray<VertexTriple> list;
    // Reversed, the triple is (e, b, a). Its edge b->a is not in the table yet, so it is accepted,
    // but it then faces two a->b entries and three faces meet on one edge. Only the ends of that
    // edge are flagged; the edges at e have no reverse, so e stays unflagged.
    list.Add(VertexTriple{{a, b, e}});  // stores b->a
    AddTriangles(h.mesh, list, 0.0f);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(SurfaceVertexTable::At(a).Has(kStateNeedsRepair));
    EXPECT_TRUE(SurfaceVertexTable::At(b).Has(kStateNeedsRepair));
    EXPECT_FALSE(SurfaceVertexTable::At(e).Has(kStateNeedsRepair));
}

TEST(SurfacePrimitives, ClampAndSwap) {
    // NaN fails every ordered comparison, so the result depends on how the clamp orders its tests;
    // here it must come out as 0, not as NaN.
    const float cases[][2] = {{-0.5f, 0}, {1.5f, 1}, {0.25f, 0.25f}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(Clamp01(c[0]), c[1]) << c[0];
    float x = 1, y = 2;
    SwapFloats(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
}

}  // namespace
}  // namespace voxel::testing
