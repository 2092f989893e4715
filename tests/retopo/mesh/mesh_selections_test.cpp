/*
 * Checks how a mesh keeps its selections valid and how it proposes and admits new faces. The first
 * half puts vertices, edges, faces and weights straight into the selection arrays, calls a
 * clean-up or selection routine, and compares what remains, order included. The second half
 * follows the steps of adding a face: finding open border vertices near a point, putting them in
 * order, and testing the ring against the faces already there. UpdateVisibleVerts runs before
 * every query for a border chain or open vertices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

std::vector<int> List(const DynArray<int>& l) { return std::vector<int>(l.begin(), l.end()); }

TEST(Selections, DropDeadSelectionsKeepsWeightsParallel) {
    ClusteredMesh m;
    Grid(m, 3, 3);
    m.Positions[9].x = ClusteredMesh::kParkX;
    // Two of these fail by range, not by position: NValues is 16 for the 4 x 4 vertices, one past
    // the last index, and -1 lies below the first.
    for (int v : {4, 9, 2, m.Positions.NValues, -1}) m.SelVerts.Add(v);
    for (float w : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) m.SelWeights.Add(w);
    m.SelEdges.Add(IntPair{0, 1});
    m.SelEdges.Add(IntPair{0, 5});  // no face runs there
    m.SelFaces.Add(4);
    m.SelFaces.Add(7);
    m.SetFaceVerts(7, nullptr, 0);
    m.DropDeadSelections();
    EXPECT_EQ(List(m.SelVerts), (std::vector<int>{4, 2}));
    // Vertices 4 and 2 stood at places 0 and 2, so the weights 0.1 and 0.3 must survive.
    // Compacting the vertices alone would leave 0.1 and 0.2.
    ASSERT_EQ(m.SelWeights.NValues, 2);
    EXPECT_FLOAT_EQ(m.SelWeights[0], 0.1f);
    EXPECT_FLOAT_EQ(m.SelWeights[1], 0.3f);
    ASSERT_EQ(m.SelEdges.NValues, 1);
    EXPECT_EQ(m.SelEdges[0], (IntPair{0, 1}));
    EXPECT_EQ(List(m.SelFaces), (std::vector<int>{4}));
}

TEST(Selections, VisibleVertsFollowTheCurrentGroup) {
    ClusteredMesh m;
    Grid(m, 2, 1);  // vertices 0 1 2 / 3 4 5; face 1 holds 1 2 5 4
    // Takes face 1 out of the current group. Vertex 2 belongs to that face alone and goes; vertex
    // 4 is shared with face 0 and stays; the loose vertex has no face and is kept through
    // LoosePoints.
    m.Faces[1].Group = 1;
    const int loose = Vert(m, 9, 9);
    m.LoosePoints.Add(loose);
    for (int v : {0, 2, loose}) m.SelVerts.Add(v), m.SelWeights.Add(float(v));
    m.UpdateVisibleVerts();
    EXPECT_EQ(List(m.SelVerts), (std::vector<int>{0, loose}));
    EXPECT_FLOAT_EQ(m.SelWeights[1], float(loose));
    EXPECT_TRUE(m.VisibleVerts.Test(4));
    EXPECT_FALSE(m.VisibleVerts.Test(2));
}

TEST(Selections, SoftSphereAndConnectedPieces) {
    ClusteredMesh m;
    Grid(m, 2, 1);
    m.UpdateVisibleVerts();
    m.SoftSelectSphere(cVec3(0, 0, 0), 2);
    // (1, 0) at distance 1: 1 - 0.25 * 2.25; (2, 0) at exactly 2 is out.
    ASSERT_GE(m.SelVerts.NValues, 2);
    EXPECT_EQ(m.SelVerts[1], 1);
    EXPECT_FLOAT_EQ(m.SelWeights[1], 0.4375f);
    EXPECT_EQ(std::count(m.SelVerts.begin(), m.SelVerts.end(), 2), 0);
    // A zero radius empties the earlier selection and takes nothing new, not even vertex 0 at the
    // very centre.
    m.SoftSelectSphere(cVec3(0, 0, 0), 0);
    EXPECT_EQ(m.SelVerts.NValues, 0);

    // Two pieces, one face selected in each: both whole pieces.
    ClusteredMesh two;
    Grid(two, 2, 2);
    // Appended behind the first grid's faces 0 to 3, so this piece holds faces 4 to 6.
    Grid(two, 3, 1);
    two.SelectConnectedFaces();
    EXPECT_EQ(two.SelFaces.NValues, 0);
    two.SelFaces.Add(0);
    two.SelFaces.Add(5);
    two.SelFaces.Add(0);
    two.SelectConnectedFaces();
    std::vector<int> got = List(two.SelFaces);
    // The seeds keep their places at the front and the repeated 0 is merged; the sorted comparison
    // below then proves that no face appears twice.
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 5);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    float rect[4];
    // Without a UV selection the rectangle comes back inverted, not zeroed, and slot 2 is
    // negative.
    two.GetUVSelectionRect(rect);
    EXPECT_EQ(rect[0], 1e30f);
    EXPECT_EQ(rect[2], -2e30f);
}

class NewFaces : public testing::RetopoView {};

TEST_F(NewFaces, BorderChains) {
    // A hole of two faces in a 4 x 3 grid: six border vertices.
    ClusteredMesh m;
    Grid(m, 4, 3);
    m.SetFaceVerts(5, nullptr, 0);
    m.SetFaceVerts(6, nullptr, 0);
    Finish(m);
    m.UpdateVisibleVerts();
    DynArray<int> chain;
    // The point lies 0.5 from vertices 7 and 12 of the hole but 1.5 from the outer border, so the
    // hole's chain is the one expected.
    m.FindBorderChain(chain, cVec3(2, 1.5f, 0));
    std::vector<int> got = List(chain);
    ASSERT_EQ(got.size(), 6u);
    std::vector<int> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{6, 7, 8, 11, 12, 13}));
    for (size_t i = 0; i < got.size(); ++i)  // walking order: neighbours follow each other
        EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(got[i], got[(i + 1) % got.size()])), 1);
    // Borders of 80 and 82 vertices: the longer one gives nothing.
    for (auto [nx, want] : {std::pair{20, 80}, std::pair{21, 0}}) {
        ClusteredMesh g;
        // The border of an nx by 20 grid has 2 * (nx + 20) vertices: 80 for nx = 20 and 82 for nx
        // = 21.
        Grid(g, nx, 20);
        g.UpdateVisibleVerts();
        DynArray<int> out;
        // A leftover entry shows that the call replaces the list's content, also when it finds no
        // usable chain.
        out.Add(99);
        g.FindBorderChain(out, cVec3(0, 0, 0));
        EXPECT_EQ(out.NValues, want) << nx;
    }
    // An isolated vertex is open for new faces but starts no chain.
    ClusteredMesh lone;
    lone.LoosePoints.Add(Vert(lone, 0, 0));
    lone.UpdateVisibleVerts();
    DynArray<int> none;
    lone.FindBorderChain(none, cVec3(0, 0, 0));
    EXPECT_EQ(none.NValues, 0);
}

TEST_F(NewFaces, OpenVertsMakeQuadsOrTriangles) {
    ClusteredMesh m;
    Grid(m, 1, 1);
    m.UpdateVisibleVerts();
    DynArray<int> out;
    m.FindOpenVerts(out, cVec3(0.5f, 0.5f, 0), 4);
    EXPECT_EQ(out.NValues, 4);
    out.NValues = 0;
    m.FindOpenVerts(out, cVec3(-0.2f, -0.2f, 0), 4);
    EXPECT_EQ(out.NValues, 3);  // the point lies off the middle: a triangle
    QuadsOnly = true;
    out.NValues = 0;
    m.FindOpenVerts(out, cVec3(-0.2f, -0.2f, 0), 4);
    QuadsOnly = false;
    EXPECT_EQ(out.NValues, 4);
    ClusteredMesh tri;
    const int a = Vert(tri, 0, 0), b = Vert(tri, 1, 0), c = Vert(tri, 0, 1);
    Face(tri, {a, b, c});
    Finish(tri);
    tri.UpdateVisibleVerts();
    out.NValues = 0;
    // The three open vertices already form the one face, so nothing is offered, although the point
    // sits exactly on vertex a.
    tri.FindOpenVerts(out, cVec3(0, 0, 0), 4);
    EXPECT_EQ(out.NValues, 0);
}

TEST_F(NewFaces, OrderAndAdmission) {
    ClusteredMesh m;
    const int A = Vert(m, 0, 0), B = Vert(m, 1, 0), C = Vert(m, 1, 1), D = Vert(m, 0, 1);
    // Given A C B D (a crossing outline), the order loses the crossing and
    // faces the viewer (counter-clockwise seen from +z).
    DynArray<int> quad = Ring({A, C, B, D});
    m.OrderNewFace(quad);
    const comms::cVec3 n = cVec3::Cross(m.Positions[quad[1]] - m.Positions[quad[0]],
                                        m.Positions[quad[2]] - m.Positions[quad[0]]);
    EXPECT_GT(n.z, 0);
    for (int i = 0; i < 4; ++i) {
        // Sides of the unit square measure 1 and its diagonals about 1.414, so four sides of 1
        // rule out a crossing.
        const float d = (m.Positions[quad[i]] - m.Positions[quad[(i + 1) % 4]]).Length();
        EXPECT_FLOAT_EQ(d, 1.0f);
    }
    // A, D, C runs clockwise seen from +z; the order is reversed as a whole, which puts C first.
    DynArray<int> away = Ring({A, D, C});
    m.OrderNewFace(away);
    EXPECT_EQ(List(away), (std::vector<int>{C, D, A}));

    Face(m, {A, B, C, D});
    Finish(m);
    struct Case {
        std::vector<int> ring;
        bool allowed;
    };
    const int E = Vert(m, 2, 0);
    // Rings are passed open, and the step from the last vertex back to the first counts as an
    // edge: C, E, B closes with B -> C. The two-vertex ring is admitted although the quad already
    // runs A -> B.
    const Case cases[] = {
        {{A, B, C, D}, false}, {{D, C, B, A}, false},  // the existing quad, either way
        {{C, E, B}, false},                            // would run B -> C as the quad does
        {{B, E, C}, true},                             // runs C -> B: opposite the quad
        {{A, B}, true},
    };
    for (const Case& c : cases) {
        DynArray<int> ring;
        for (int v : c.ring) ring.Add(v);
        EXPECT_EQ(m.CanAddFace(ring), c.allowed) << c.ring.size();
    }
}

}  // namespace
}  // namespace retopo
