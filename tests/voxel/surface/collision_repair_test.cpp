// Collision repair of the working mesh: broken and folded faces, two boxes
// pushed into each other and fused or kept apart, a filling refused cycle
// after cycle, a pinned rim, and the weighted ear clipping of the filling.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "hand_mesh.h"
#include "tests/voxel/box_surface.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/face_tree.h"
#include "voxel/surface/holes.h"
#include "voxel/surface/predicates.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// A closed box surface from lo to hi in cell mesh m, n x n quads a side,
// the vertex normals pointing inwards.
void Box(HandMesh& h, CellMesh& m, const cVec3& lo, const cVec3& hi, int n) {
    auto vertex = [&](const cVec3& p) {
        const VertexId id = h.Vertex(p, {});
        // Cell meshes keep normals pointing inwards.
        cVec3 inwards = (lo + hi) * 0.5f - p;
        inwards.Normalize();
        SurfaceVertexTable::At(id).normal = inwards;
        return id;
    };
    BoxSurface(lo, hi, n, vertex, [&](VertexId a, VertexId b, VertexId c) { h.Triangle(m, a, b, c); });
}

// Every directed edge once, with its reverse: a closed manifold.
int OpenOrDoubledEdges(HandMesh& h) {
    int bad = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it))
        bad += h.mesh.edgeFaces.Count(n->key) != 1 || !h.mesh.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1));
    return bad;
}


// A flat grid of size x size quads in z = 0 with its rim pinned, in cell a,
// and a box from lo to hi through it, in cell b.
void SheetAndBox(HandMesh& h, int size, const cVec3& lo, const cVec3& hi, int n) {
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    h.Grid(size, size, a, a, size, false);
    Box(h, b, lo, hi, n);
    h.Finish();
}

TEST(CollisionRepair, TheFaceTreeFindsEveryFaceOfAFlatGrid) {
    // The faces of a flat grid have boxes as wide as deep: each must reach a
    // leaf of its own, or the repair misses the cuts through it.
    HandMesh h;
    SheetAndBox(h, 4, cVec3(1.3f, 1.2f, -0.5f), cVec3(2.7f, 2.6f, 0.5f), 1);
    h.mesh.CollectFaces();
    int cutting = 0;
    for (const FaceRef& f : h.mesh.faces) {
        const std::vector<VertexId> q = FaceCorners(f);
        bool cuts = false;
        for (const FaceRef& g : h.mesh.faces) {
            const std::vector<VertexId> o = FaceCorners(g);
            bool shares = false;
            for (VertexId x : q)
                for (VertexId y : o) shares |= x == y;
            cuts |= !shares && SurfaceTrianglesIntersect(q[0], q[1], q[2], o[0], o[1], o[2], h.mesh);
        }
        cutting += cuts;
    }
    ASSERT_GT(cutting, 8);
    EXPECT_EQ(CuttingFaces(h.mesh), cutting);
}

TEST(CollisionRepair, WithoutIntersectionsOnlyBrokenAndFoldedFacesGo) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    Box(h, m, cVec3(0, 0, 0), cVec3(3, 3, 3), 3);
    const int closed = LiveTriangles(h);
    // A fin on one edge of the box (three faces on the edge) and a
    // triangle glued back to back onto another (folded).
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    const auto* e = h.mesh.edgeFaces.NextNode(it);
    ASSERT_NE(e, nullptr);
    const VertexId a = VertexId(e->key.k1), b = VertexId(e->key.k2);
    const VertexId tip = h.Vertex(cVec3(9, 9, 9), {});
    h.Triangle(m, a, b, tip);
    h.Finish();
    // The fin's edges to the tip are open, so its corners are boundary now;
    // the test is about the edge a -> b, whose ends stay unpinned.
    for (VertexId id : {a, b}) SurfaceVertexTable::At(id).SetBoundary(false);
    h.mesh.BuildFaceTree();
    h.mesh.RepairSelfIntersections(true, false);
    // The fin and the two box faces on a-b are broken; nothing is filled.
    EXPECT_EQ(LiveTriangles(h), closed + 1 - 3);
    EXPECT_EQ(h.mesh.faces.Count(), closed + 1 - 3);
    ExpectConsistent(h, false);

    HandMesh g;
    CellMesh& n = g.NewCell();
    Box(g, n, cVec3(0, 0, 0), cVec3(3, 3, 3), 3);
    const VertexId p = g.Vertex(cVec3(5, 5, 5), {}), q = g.Vertex(cVec3(6, 5, 5), {}), r = g.Vertex(cVec3(5, 6, 5), {});
    g.Triangle(n, p, q, r);
    g.Triangle(n, p, r, q);
    g.Finish();
    g.mesh.BuildFaceTree();
    g.mesh.RepairSelfIntersections(false, false);
    EXPECT_EQ(LiveTriangles(g), closed);
    EXPECT_EQ(OpenOrDoubledEdges(g), 0);
}

struct BoxCase {
    bool joinLoops;  // "MERGE", else "REPEL"
    int pieces;
};

class CollidingBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CollidingBoxes, AreRepairedIntoAClosedManifoldWithoutCuts) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    Box(h, a, cVec3(0, 0, 0), cVec3(4, 4, 4), 6);
    Box(h, b, cVec3(2.31f, 2.17f, 2.09f), cVec3(6.31f, 6.17f, 6.09f), 6);
    h.Finish();
    ASSERT_GT(CuttingFaces(h.mesh), 0);
    h.mesh.BuildFaceTree();
    h.mesh.RepairSelfIntersections(GetParam().joinLoops, false);
    EXPECT_EQ(OpenOrDoubledEdges(h), 0);
    ExpectConsistent(h, false);
    EXPECT_EQ(h.mesh.faces.Count(), LiveTriangles(h));
    EXPECT_EQ(CuttingFaces(h.mesh), 0);
    // Kept apart, each box is closed on both sides of the cut, an outer and
    // an inner piece each; fused, the outer pieces become one and so do the
    // inner ones.
    EXPECT_EQ(ConnectedPieces(h.mesh), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(MergeAndRepel, CollidingBoxes, ::testing::Values(BoxCase{true, 2}, BoxCase{false, 4}));

TEST(CollisionRepair, AFillThatKeepsBeingRefusedStopsAfterFourCycles) {
    // A thin ring whose section is a triangle, 24 sections round, and a box
    // pushed through its outer ridge, kept apart. A hole the cut leaves in
    // the ring runs through the three corners of one section, and its
    // cheapest ear is a chord across that section, an edge the ring has
    // already: the triple is refused and its corners are marked, the next
    // cycle takes the faces around them away and meets the same kind of
    // hole one section further on. Closing it takes more cycles than the
    // repair runs.
    HandMesh h;
    CellMesh &ring = h.NewCell(), &box = h.NewCell();
    const std::vector<std::vector<VertexId>> sections = h.Grid(24, 3, ring, ring, 24, true);
    const VertexId firstBoxVertex = h.volume.vertexIdPool.lastIssued + 1;
    for (size_t i = 0; i < sections.size(); ++i)
        for (const VertexId id : sections[i]) {
            // Inwards, towards the centre line of the ring (radius 4).
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            const float u = 6.2831853f * float(i) / float(sections.size());
            cVec3 inwards = cVec3(4.0f * std::cos(u), 4.0f * std::sin(u), 0) - r.position;
            inwards.Normalize();
            r.normal = inwards;
        }
    Box(h, box, cVec3(5.0f, -0.2f, -0.4f), cVec3(6.0f, 0.8f, 0.6f), 3);
    h.Finish();
    ASSERT_GT(CuttingFaces(h.mesh), 0);
    h.mesh.BuildFaceTree();
    EXPECT_EQ(h.mesh.RepairSelfIntersections(false, false), 4);

    // The last cycle's refusals are still marked on faces that are left: a
    // fifth cycle would have had work, so the limit stopped the repair and
    // left the hole open.
    int marked = 0;
    for (const FaceRef& f : h.mesh.faces)
        for (const VertexId id : FaceCorners(f)) marked += SurfaceVertexTable::At(id).Has(kStateNeedsRepair);
    EXPECT_GT(marked, 0);

    // What is left is consistent: no directed edge twice, no face cutting
    // another, the face list and the cell meshes agree; the box is closed
    // again, and the open edges left on the ring chain into closed rims
    // (as many open edges leave each vertex as end there).
    ExpectConsistent(h, false);
    EXPECT_EQ(h.mesh.faces.Count(), LiveTriangles(h));
    EXPECT_EQ(CuttingFaces(h.mesh), 0);
    EXPECT_EQ(ConnectedPieces(h.mesh), 2);
    std::map<VertexId, int> leaving;
    int open = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(n->key.k1), b = VertexId(n->key.k2);
        if (h.mesh.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1))) continue;
        ++open;
        EXPECT_LT(a, firstBoxVertex) << "open edge on the box";
        ++leaving[a];
        --leaving[b];
    }
    EXPECT_GT(open, 0);
    for (const auto& [id, balance] : leaving) EXPECT_EQ(balance, 0) << id;
}

TEST(CollisionRepair, APinnedRimIsNotClosedAsALoop) {
    HandMesh h;
    // A sheet with its pinned rim and a box pushed through its middle.
    SheetAndBox(h, 8, cVec3(2.6f, 2.7f, -1.3f), cVec3(5.6f, 5.7f, 1.7f), 3);
    int rim = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it)) rim += !h.mesh.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1));
    ASSERT_EQ(rim, 32);
    h.mesh.BuildFaceTree();
    h.mesh.RepairSelfIntersections(true, false);
    // Only the pinned rim stays open; the holes around the box are closed.
    int open = 0;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it))
        if (!h.mesh.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1))) {
            ++open;
            EXPECT_TRUE(SurfaceVertexTable::At(VertexId(n->key.k1)).Boundary());
            EXPECT_TRUE(SurfaceVertexTable::At(VertexId(n->key.k2)).Boundary());
        }
    EXPECT_EQ(open, 32);
    ExpectConsistent(h, false);
}

TEST(CollisionRepair, FillingWeighsEarsAcrossJoinedLoops) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    // A triangle loop: one face, no valence changes.
    VertexId t[3];
    for (int i = 0; i < 3; ++i) t[i] = h.Vertex(cVec3(float(i == 1), float(i == 2), 0), {&m});
    HoleLoopTable loops(16);
    UniHash<VertexId, int32_t> vertexLoops(16);
    DynArray<int32_t> list;
    for (VertexId id : {t[0], t[1], t[2], t[0]}) loops.Add(0, uint32_t(id)), vertexLoops.Add(id, 0);
    list.Add(0);
    list.Add(0);  // a repeated number is filled once
    DynArray<VertexTriple> out;
    h.mesh.FillLoops(loops, vertexLoops, out, list, 10000000);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0].v[0] + out[0].v[1] + out[0].v[2], t[0] + t[1] + t[2]);
    for (VertexId id : t) EXPECT_EQ(SurfaceVertexTable::At(id).valence, 0);
    // The size limit leaves a loop open.
    out.NValues = 0;
    h.mesh.FillLoops(loops, vertexLoops, out, list, 3);
    EXPECT_EQ(out.Count(), 0);

    // A square of two former loops (0: p0; 1: p1, p2, p3): the first ear
    // spans them, so its diagonal joins a vertex of each.
    VertexId p[4];
    const cVec3 corner[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    HoleLoopTable square(16);
    UniHash<VertexId, int32_t> former(16);
    for (int i = 0; i < 4; ++i) {
        p[i] = h.Vertex(corner[i], {&m});
        square.Add(5, uint32_t(p[i]));
        former.Add(p[i], i < 1 ? 0 : 1);
    }
    DynArray<int32_t> five;
    five.Add(5);
    out.NValues = 0;
    h.mesh.FillLoops(square, former, out, five, 10000000);
    ASSERT_EQ(out.Count(), 2);
    const VertexTriple& first = out[0];
    EXPECT_NE(former.Get(first.v[0]) ? *former.Get(first.v[0]) : -1,
              former.Get(first.v[2]) ? *former.Get(first.v[2]) : -1);
    // The two vertices of the cut-off diagonal gained one valence each.
    EXPECT_EQ(SurfaceVertexTable::At(first.v[0]).valence, 1);
    EXPECT_EQ(SurfaceVertexTable::At(first.v[2]).valence, 1);
    EXPECT_EQ(SurfaceVertexTable::At(first.v[1]).valence, 0);
}

}  // namespace
}  // namespace voxel::testing
