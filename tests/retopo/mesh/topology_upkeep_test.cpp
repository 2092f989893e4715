/*
 * Exercises the edits that must keep a ClusteredMesh consistent with itself (validation, edge
 * split, edge collapse and its mirrored form), then surface snapping and the duplicate-free index
 * list. The mesh tests build a few faces with the fixture helpers, run one operation and read the
 * tables back: vertex rings, UV rings, seam flags and neighbours. Rings are stored closed, the
 * first entry repeated at the end, so a quad has five entries. Several tests switch process-wide
 * settings such as AutoSnap, the symmetry flags or the snapping method and set them again at the
 * end, because later tests read the same globals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/marked_index_list.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/scene/topology_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;

// Counts faces by their ring entries, so a slot in Faces whose ring was removed does not count.
int LiveFaces(const ClusteredMesh& m) {
    int n = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) n += m.FaceVerts.Count(f) > 0;
    return n;
}

// Looks in one direction only: b among the neighbours of a, not a among those of b.
bool Linked(const ClusteredMesh& m, int a, int b) {
    bool found = false;
    UniHash<int, int>::Iterator it;
    m.VertNeighbours.BeginKey(a, it);
    while (const int* v = m.VertNeighbours.NextValue(it)) found = found || *v == b;
    return found;
}

// A ring stored as given, closing entry included, as a damaged record or an
// edit may leave it.
int RawFace(ClusteredMesh& m, std::initializer_list<int> closed) {
    // Writes the entries straight into the table instead of going through SetFaceVerts, so the
    // caller supplies the closing entry and nothing tidies the ring on the way in.
    const int f = m.Faces.Add(ClusteredFace());
    for (int v : closed) m.FaceVerts.Add(f, v);
    return f;
}

TEST(ValidateTopology, KeepsSoundFacesAndRemovesBrokenOnes) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so each row carries its own
        // mesh builder.
        void (*build)(ClusteredMesh&);
        bool aggressive;
        int faces;                 // faces left with corners
        std::vector<int> ringOf0;  // face 0's ring afterwards (empty: not checked)
    };
    const Case cases[] = {
        {"a triangle stays",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
             Face(m, {0, 1, 2});
         },
         false, 1, {0, 1, 2, 0}},
        {"two corners go",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
             // Three entries but only two corners, since the last one closes the ring. This is
             // face 0, so the surviving triangle is face 1 and no ring is checked.
             RawFace(m, {0, 1, 0});
             Face(m, {0, 1, 2});
         },
         false, 1, {}},
        {"a vertex outside the list",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
             RawFace(m, {0, 1, 9, 0});
         },
         false, 0, {}},
        {"a duplicate in the same direction goes",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
             Face(m, {0, 1, 2});
             // The ring of face 0 rotated by one: the same corners in the same cyclic order. The
             // earlier face is the one that must survive.
             Face(m, {1, 2, 0});
         },
         false, 1, {0, 1, 2, 0}},
        {"the opposite orientation stays",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
             Face(m, {0, 1, 2});
             // The same three corners in reverse cyclic order, which does not count as a
             // duplicate.
             Face(m, {0, 2, 1});
         },
         false, 2, {}},
        {"a repeated corner",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 1, 1), Vert(m, 0, 1);
             // Corner 1 occurs twice. The whole face goes; the ring is not cut into smaller loops.
             Face(m, {0, 1, 2, 1, 3});
         },
         false, 0, {}},
        {"a straight border corner goes (cosine above 0.9)",
         [](ClusteredMesh& m) {
             // Vertex 1 lies midway between 0 and 2, so the directions into and out of it are both
             // (1, 0) and the cosine is 1. The remaining corners are right angles with cosine 0
             // and stay.
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 2, 0), Vert(m, 2, 1), Vert(m, 0, 1);
             Face(m, {0, 1, 2, 3, 4});
         },
         false, 1, {0, 2, 3, 4, 0}},
        {"a bent border corner stays (cosine 0.8)",
         [](ClusteredMesh& m) {
             // The direction into vertex 1 is (1, 0) and the one out of it is (0.8, 0.6), both of
             // unit length, so the cosine is 0.8 and stays under the border limit of 0.9.
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 1.8f, 0.6f), Vert(m, 1.8f, 2), Vert(m, 0, 2);
             Face(m, {0, 1, 2, 3, 4});
         },
         false, 1, {0, 1, 2, 3, 4, 0}},
        {"aggressive: every two-neighbour corner of a long face goes",
         [](ClusteredMesh& m) {
             // The same pentagon as in the row above. In a lone face each corner has just two
             // neighbours, so the aggressive pass leaves no face at all.
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 1.8f, 0.6f), Vert(m, 1.8f, 2), Vert(m, 0, 2);
             Face(m, {0, 1, 2, 3, 4});
         },
         true, 0, {}},
        {"a corner inside a shared side goes (cosine above 0)",
         [](ClusteredMesh& m) {
             // Two quads sharing the side 1-4-7 whose middle vertex 4 only
             // continues it.
             for (float y : {0.0f, 1.0f, 2.0f})
                 for (float x : {0.0f, 1.0f, 2.0f}) Vert(m, x, y);
             // Bends the shared side so that only the looser limit applies: 1 to 4 is (0.3, 1) and
             // 4 to 7 is (-0.3, 1), giving a cosine of 0.91 / 1.09, about 0.83. That is below the
             // border limit of 0.9 but above 0.
             m.Positions[4].x = 1.3f;
             Face(m, {0, 1, 4, 7, 6});
             Face(m, {1, 2, 8, 7, 4});
         },
         false, 2, {0, 1, 7, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        c.build(m);
        // Derives connectivity and normals from the rings as they are, damage included, so that
        // validation starts from tables that match them.
        Finish(m);
        m.ValidateTopology(c.aggressive);
        EXPECT_EQ(LiveFaces(m), c.faces);
        if (!c.ringOf0.empty()) EXPECT_EQ(Entries(m.FaceVerts, 0), c.ringOf0);
    }
}

TEST(ValidateTopology, DropsUnfitUVRingsAndDeadSeams) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    m.FaceUVs.RemoveNth(1, -1);
    // A closed quad ring has five entries; this one has six, so it no longer fits the vertex ring
    // of face 1.
    for (int t : {1, 2, 5, 4, 1, 1}) m.FaceUVs.Add(1, t);  // one entry too many
    m.FaceUVs.RemoveNth(0, -1);
    for (int t : {0, 1, 44, 3, 0}) m.FaceUVs.Add(0, t);  // a UV vertex beyond the list
    m.SeamEdges.Add(EdgeKey(1, 4), 1);
    m.SeamEdges.Add(EdgeKey(0, 5), 1);  // no face runs there
    m.ValidateTopology(false);
    // An unfit UV ring costs the face its UVs only; both vertex rings survive.
    EXPECT_EQ(LiveFaces(m), 2);
    EXPECT_EQ(m.FaceUVs.Count(0), 0);
    EXPECT_EQ(m.FaceUVs.Count(1), 0);
    EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 4)), 1);
    EXPECT_EQ(m.SeamEdges.Count(EdgeKey(0, 5)), 0);
}

TEST(SplitEdgeAt, InsertsOneVertexIntoEveryFaceAndOneUVPerSideOfASeam) {
    // With snapping off the new vertex stays on the straight edge, so its position can be worked
    // out by hand.
    AutoSnap = false;
    for (bool seam : {false, true}) {
        SCOPED_TRACE(seam);
        ClusteredMesh m;
        Grid(m, 2, 1, true);
        if (seam) {
            // The right quad gets UV vertices of its own along the shared side.
            const int a = m.UVVerts.Add(UVVertex{1, 0, 5, 0}), b = m.UVVerts.Add(UVVertex{4, 0, 5, 1});
            // Corners 1 and 4 of the right quad now use UV vertices at U = 5, while the left quad
            // keeps its own at U = 1. Mesh edge 1-4 thus has two different UV edges.
            m.SetFaceUVs(1, Ring({a, 2, 5, b}));
            m.SeamEdges.Add(EdgeKey(1, 4), 1);
        }
        const int uvsBefore = m.UVVerts.NValues;
        // The fraction runs from the first vertex named: a quarter of the way from (1, 0) to (1,
        // 1) is y = 0.25.
        const IntPair made = m.SplitEdgeAt(1, 4, 0.25f, false);
        ASSERT_GE(made.a, 0);
        // Without a seam both faces share one new UV vertex; across a seam each side needs its
        // own.
        EXPECT_EQ(m.UVVerts.NValues - uvsBefore, seam ? 2 : 1);
        EXPECT_EQ(made.b, m.UVVerts.NValues - 1);
        EXPECT_FLOAT_EQ(m.Positions[made.a].y, 0.25f);
        EXPECT_EQ(Entries(m.FaceVerts, 0), (std::vector<int>{0, 1, made.a, 4, 3, 0}));
        // The right quad runs along the edge from 4 to 1, so the new vertex falls between those
        // two, just before the closing entry.
        EXPECT_EQ(Entries(m.FaceVerts, 1), (std::vector<int>{1, 2, 5, 4, made.a, 1}));
        // Five corners and the closing entry: the UV ring must grow together with the vertex ring.
        EXPECT_EQ(m.FaceUVs.Count(0), 6);
        EXPECT_EQ(m.FaceUVs.Count(1), 6);
        EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(1, made.a)), 2);
        EXPECT_EQ(m.VertNeighbours.Count(made.a), 2);
        EXPECT_FALSE(Linked(m, 1, 4));
        EXPECT_TRUE(Linked(m, 1, made.a) && Linked(m, made.a, 4));
        // The old edge must lose its seam flag and the new half must take it over, or the flag
        // would belong to an edge no face has.
        EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 4)), 0);
        EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, made.a)), seam ? 1 : 0);
        // The UV vertex returned is the one added last, here the right quad's, whose two ends both
        // lie at U = 5.
        if (seam) EXPECT_FLOAT_EQ(m.UVVerts[made.b].TexU, 5.0f);
    }
    // An edge no face uses makes nothing.
    ClusteredMesh m;
    Grid(m, 1, 1);
    EXPECT_EQ(m.SplitEdgeAt(0, 3, 0.5f, false), (IntPair{-1, -1}));  // the diagonal
    AutoSnap = true;
}

TEST(SplitEdgeAt, SplitsTheMirroredEdgeAndPairsTheNewVertices) {
    AutoSnap = false;
    const int flags = paint::SymmetryFlags;
    paint::SymmetryFlags = 1;
    ClusteredMesh m;
    Grid(m, 2, 1);  // x = 0, 1, 2; mirror about x = 1
    // Partner indices are written by hand: 0 pairs with 2 and 3 with 5, while 1 and 4 lie on the
    // plane and are their own partners.
    for (int v : {2, 1, 0, 5, 4, 3}) m.MirrorVerts.Add(v);
    const IntPair made = m.SplitEdgeAt(0, 1, 0.5f, false);
    ASSERT_GE(made.a, 0);
    ASSERT_EQ(m.Positions.NValues, 8);
    // The grid had vertices 0 to 5, so the two new ones are 6 and 7; either may be the one
    // returned.
    const int other = made.a == 6 ? 7 : 6;
    EXPECT_EQ(m.MirrorVerts[made.a], other);
    EXPECT_EQ(m.MirrorVerts[other], made.a);
    // The split lands at x = 0.5, and its image about x = 1 is 2 - 0.5 = 1.5.
    EXPECT_FLOAT_EQ(m.Positions[other].x, 1.5f);
    paint::SymmetryFlags = flags;
    AutoSnap = true;
}

TEST(CollapseEdge, MergesTheEndsAndDropsFacesLeftWithTwoCorners) {
    AutoSnap = false;
    // True puts the merged vertex at the second end, false at the midpoint of the edge.
    for (bool onto : {true, false}) {
        SCOPED_TRACE(onto);
        ClusteredMesh m;
        Grid(m, 2, 1, true);
        m.SeamEdges.Add(EdgeKey(4, 5), 1);
        m.CollapseEdge(1, 4, onto);
        // Vertex 4 turns into 1, so {0, 1, 4, 3} becomes {0, 1, 1, 3} and the doubled corner folds
        // into one.
        EXPECT_EQ(Entries(m.FaceVerts, 0), (std::vector<int>{0, 1, 3, 0}));
        EXPECT_EQ(Entries(m.FaceVerts, 1), (std::vector<int>{1, 2, 5, 1}));
        EXPECT_EQ(Entries(m.FaceUVs, 1), (std::vector<int>{1, 2, 5, 1}));
        EXPECT_FLOAT_EQ(m.Positions[1].y, onto ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(m.UVVerts[1].TexV, onto ? 1.0f : 0.5f);
        // The seam flag set on 4-5 follows the renamed vertex to 1-5.
        EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 5)), 1);
        EXPECT_EQ(m.VertNeighbours.Count(4), 0);
    }
    // A triangle collapsed along a side leaves no face.
    ClusteredMesh t;
    Vert(t, 0, 0), Vert(t, 1, 0), Vert(t, 0, 1);
    Face(t, {0, 1, 2});
    Finish(t);
    // Merging 0 and 1 leaves the triangle with two corners, which is no longer a face.
    t.CollapseEdge(0, 1, false);
    EXPECT_EQ(LiveFaces(t), 0);
    AutoSnap = true;
}

TEST(CollapseEdgeMirrored, AnEndOnThePlaneDrawsTheOtherEndAndItsImage) {
    AutoSnap = false;
    const int flags = paint::SymmetryFlags;
    paint::SymmetryFlags = 1;
    ClusteredMesh m;
    Grid(m, 2, 1);  // 1 and 4 lie on the plane x = 1
    for (int v : {2, 1, 0, 5, 4, 3}) m.MirrorVerts.Add(v);
    m.CollapseEdgeMirrored(0, 1, false);
    // Vertices 0, 1 and 2 all become vertex 2, so each quad loses one corner.
    EXPECT_EQ(Entries(m.FaceVerts, 0), (std::vector<int>{2, 4, 3, 2}));
    EXPECT_EQ(Entries(m.FaceVerts, 1), (std::vector<int>{2, 5, 4, 2}));
    // The merged vertex sits on the plane, where vertex 1 was, and not at the midpoint x = 0.5
    // that a plain collapse would give.
    EXPECT_FLOAT_EQ(m.Positions[2].x, 1.0f);
    EXPECT_FLOAT_EQ(m.Positions[2].y, 0.0f);
    // Off the plane both halves collapse alike: the survivors mirror each other.
    ClusteredMesh w;
    Grid(w, 4, 1);  // x = 0..4, mirror about x = 2
    for (int v : {4, 3, 2, 1, 0, 9, 8, 7, 6, 5}) w.MirrorVerts.Add(v);
    // Edge 0-1 collapses onto x = 1 and its image 4-3 onto x = 3, which is 4 - 1.
    w.CollapseEdgeMirrored(0, 1, true);
    EXPECT_FLOAT_EQ(w.Positions[0].x, 1.0f);
    EXPECT_FLOAT_EQ(w.Positions[4].x, 3.0f);
    paint::SymmetryFlags = flags;
    AutoSnap = true;
}

TEST(SnapToSurface, SnappingOffGivesThePointBack) {
    ClusteredMesh m;
    const comms::cVec3 p(1, 2, 3);
    // A value no check below expects, so the test notices if the call leaves the output unwritten.
    int face = 7;
    AutoSnap = false;
    const comms::cVec3 q = m.SnapToSurface(p, comms::cVec3(0, 0, 1), &face, true);
    EXPECT_EQ(face, kSnapOff);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.z, 3.0f);
    AutoSnap = true;
    // Nothing to snap onto: the point stays, the code tells the search.
    const comms::cVec3 r = m.SnapToSurface(p, comms::cVec3(0, 0, 1), &face, false);
    EXPECT_EQ(face, kSnapNearest);
    EXPECT_EQ(r.y, 2.0f);
}

TEST(SnapToSurface, FollowsTheSnappingMethod) {
    scene::PaintScene& s = scene::AppScene;
    // The scene is global, so it is emptied before the square goes in and again at the end.
    s.Clear(true);
    s.DisplayScale = 1.0f;
    const int v[4] = {s.AddVertex(0, 0, 0), s.AddVertex(1, 0, 0), s.AddVertex(1, 1, 0), s.AddVertex(0, 1, 0)};
    const int square = scene::test::AddFace(s, {v[0], v[1], v[2], v[3]});
    s.PutFacesInCells();
    scene::RefreshInvalidCellBoxes(s);
    const int method = ui::opt::SnappingMethod2;
    struct Case {
        const char* name;
        int method;
        comms::cVec3 p, d, expected;
        int face;
    };
    // The second ray runs down at x = 3, beside the square, and falls back to the closest point
    // (1, 0.5, 0). In the third row the closest point is the middle of a side, not a corner,
    // despite the method's name.
    const Case cases[] = {
        {"along the normal", kSnapToNearestAlongNormal, {0.5f, 0.25f, 3}, {0, 0, -1}, {0.5f, 0.25f, 0}, square},
        {"a miss takes the nearest point", kSnapToNearestAlongNormal, {3, 0.5f, 1}, {0, 0, -1}, {1, 0.5f, 0},
         kSnapNearest},
        {"the nearest point ignores the direction", kSnapToNearestVertex, {0.5f, 3, 1}, {0, 0, -1}, {0.5f, 1, 0},
         kSnapNearest},
    };
    ClusteredMesh m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::opt::SnappingMethod2 = c.method;
        int face = 99;
        const comms::cVec3 q = m.SnapToSurface(c.p, c.d, &face, false);
        EXPECT_EQ(face, c.face);
        EXPECT_NEAR(q.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-4f);
    }
    ui::opt::SnappingMethod2 = method;
    s.Clear(true);
}

TEST(MarkedIndexList, AddsEachIndexOnce) {
    DynArray<int> list;
    list.Add(5), list.Add(9);
    BitArray bits;
    // The bit array starts empty, so the call first marks what the list already holds and then
    // finds 9 there. That is why 5 is marked too.
    EXPECT_FALSE(MarkedIndexList::AddMarked(list, 9, bits));
    EXPECT_TRUE(bits.Test(5) && bits.Test(9));
    EXPECT_TRUE(MarkedIndexList::AddMarked(list, 7, bits));
    EXPECT_EQ(list.NValues, 3);
    EXPECT_EQ(list[2], 7);
    // Bits that hold words are trusted: a listed index without its bit comes again.
    BitArray stale;
    // One set bit is enough to give the array storage, so the marks are not refilled from the list
    // and 5 is appended a second time.
    stale.Set(1, true);
    EXPECT_TRUE(MarkedIndexList::AddMarked(list, 5, stale));
    EXPECT_EQ(list.NValues, 4);
    // A negative index has no bit.
    EXPECT_TRUE(MarkedIndexList::AddMarked(list, -1, bits));
    EXPECT_TRUE(MarkedIndexList::AddMarked(list, -1, bits));
    EXPECT_EQ(list.NValues, 6);
}

}  // namespace
}  // namespace retopo
