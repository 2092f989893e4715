/*
 * Splits faces into quads around a centre vertex and counts the resulting shapes, vertices, UVs
 * and seams. SplitFacesToQuads works on a list of faces and lets the selection follow, whereas
 * SubdivideCurrentGroup takes the faces of the current group and leaves nothing selected.
 * Midpoints are shared between neighbouring faces that are both split, which is why exact vertex
 * counts are compared. Snapping is off throughout, and the global settings are restored after each
 * test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class QuadSplits : public ::testing::Test {
protected:
    void SetUp() override {
        snap = AutoSnap, flags = paint::SymmetryFlags, centre = paint::SymmetryCentre;
        showMirrored = ui::opt::ShowMirrored;
        AutoSnap = false;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        AutoSnap = snap, paint::SymmetryFlags = flags, paint::SymmetryCentre = centre;
        ui::opt::ShowMirrored = showMirrored;
    }
    bool snap, showMirrored;
    int flags;
    cVec3 centre;
};

// Live faces by corner count: [3] triangles, [4] quads, ...
std::vector<int> Shapes(const ClusteredMesh& m) {
    // Emptied slots have no corners and are left out, as are rings of 12 corners or more, which
    // would not fit the table.
    std::vector<int> count(12, 0);
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const int n = int(VertRing(m, f).size());
        if (n > 0 && n < 12) ++count[size_t(n)];
    }
    return count;
}

// A face with n real corners gives n quads and needs n midpoints and a centre: 4 + 1 = 5 new
// vertices for the quad, 3 + 1 = 4 for the triangle. In the last case vertex 1 already halves the
// side from 0 to 2, so four real corners need only three midpoints and a centre.
TEST_F(QuadSplits, SplitFaceToQuadsKeepsRealCornersAndUsesStraightVertices) {
    struct Case {
        const char* name;
        std::function<void(ClusteredMesh&)> build;
        int quads;     // quads afterwards
        int newVerts;  // vertices added
    };
    const Case cases[] = {
        {"a quad gives four quads", [](ClusteredMesh& m) { Grid(m, 1, 1); }, 4, 5},
        {"a triangle gives three quads",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 2, 0), Vert(m, 0, 2);
             Face(m, {0, 1, 2});
             Finish(m);
         },
         3, 4},
        {"a vertex straight on a side is that side's midpoint",
         [](ClusteredMesh& m) {
             Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 2, 0), Vert(m, 2, 2), Vert(m, 0, 2);
             Face(m, {0, 1, 2, 3, 4});
             Finish(m);
         },
         4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        c.build(m);
        const int before = m.Positions.NValues;
        m.SelFaces.Add(0);
        DynArray<int> list;
        list.Add(0);
        SplitFacesToQuads(m, list);
        const std::vector<int> shapes = Shapes(m);
        EXPECT_EQ(shapes[4], c.quads);
        EXPECT_EQ(shapes[3] + shapes[5] + shapes[6], 0);
        EXPECT_EQ(m.Positions.NValues - before, c.newVerts);
        EXPECT_EQ(m.SelFaces.NValues, c.quads);  // the selection follows
    }
}

TEST_F(QuadSplits, MirroredFacesSplitAlikeAndOnce) {
    paint::SymmetryFlags = 1;
    // The mirror plane runs through the strip's middle edge, which makes the two faces each
    // other's partners.
    paint::SymmetryCentre = cVec3(1, 0, 0);
    ui::opt::ShowMirrored = false;
    ClusteredMesh m;
    Grid(m, 2, 1);
    m.BuildMirrorVerts(true);
    DynArray<int> both;
    both.Add(0), both.Add(1);
    // Both partners are in the list, and splitting either one also splits the other. The result
    // must still be 4 + 4 quads, with neither face divided twice.
    SplitFacesToQuads(m, both);
    EXPECT_EQ(Shapes(m)[4], 8);
    // One shared midpoint on the middle edge: 6 + 5 + 5 - 1 vertices.
    int used = 0;
    // Vertices are counted through the rings, each at its first use, so one that no face uses
    // would not disturb the count.
    std::vector<bool> seen(size_t(m.Positions.NValues), false);
    for (int f = 0; f < m.Faces.NValues; ++f)
        for (int v : VertRing(m, f)) used += !seen[size_t(v)], seen[size_t(v)] = true;
    EXPECT_EQ(used, 15);
}

TEST_F(QuadSplits, SubdivideTouchesOnlyTheCurrentGroup) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    m.Faces[1].Group = 1;
    m.SeamEdges.Add(EdgeKey(0, 1), 1);
    const std::vector<int> other = VertRing(m, 1);
    m.SelFaces.Add(0);
    SubdivideCurrentGroup(m);
    // Face 1 belongs to another group and keeps its four corners, even though the side it shares
    // with face 0 has been halved.
    EXPECT_EQ(VertRing(m, 1), other);
    EXPECT_EQ(Shapes(m)[4], 5);
    // 6 corners + 4 midpoints + a centre; 6 + 4 + 1 UV vertices.
    EXPECT_EQ(m.Positions.NValues, 11);
    EXPECT_EQ(m.UVVerts.NValues, 11);
    for (int f = 0; f < m.Faces.NValues; ++f)
        if (f != 1) {
            // A quad's UV list has five entries, one more than its corners.
            EXPECT_EQ(Entries(m.FaceUVs, f).size(), 5u);
        }
    // The seam is halved, the shared side's midpoint is the subdivided side's only.
    EXPECT_EQ(m.SeamEdges.Get(EdgeKey(0, 1)), nullptr);
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 2);
    EXPECT_EQ(m.SelFaces.NValues, 0);
}

TEST_F(QuadSplits, SubdivideWithAShortUVListMakesQuadsWithoutUVs) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);
    const int shortRing[3] = {0, 1, 2};
    // Three UVs for four corners cannot be matched to the ring. The shape is still divided, but no
    // UV vertices are added and the new faces stay without UVs.
    m.SetFaceUVs(0, shortRing, 3);
    const int uvs = m.UVVerts.NValues;
    SubdivideCurrentGroup(m);
    EXPECT_EQ(Shapes(m)[4], 4);
    EXPECT_EQ(m.UVVerts.NValues, uvs);
    for (int f = 1; f < m.Faces.NValues; ++f) EXPECT_EQ(m.FaceUVs.Count(f), 0);
}

}  // namespace
}  // namespace retopo
