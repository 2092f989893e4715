/*
 * Builds faces on the UV tool's mesh from chains of points, loops of vertices and cap centres, and
 * checks how many appear, with how many corners and facing which way. Free points of a chain
 * become vertices, near ones are merged, and the winding is then chosen to face the viewer. With
 * symmetry on, the other half is built as well, provided that mirrored geometry is not merely
 * displayed and the corners have partners. The mesh belongs to a shared tool, so it is cleared
 * around each test and again between cases.
 */
#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// The camera looks down -z: a face wound towards it turns counter-clockwise
// seen from +z.
class FaceCreation : public testing::RetopoView {
protected:
    void SetUp() override {
        RetopoView::SetUp();
        mirrored = ui::opt::ShowMirrored;
        tool.Mesh.Clear();
    }
    void TearDown() override {
        ui::opt::ShowMirrored = mirrored;
        tool.Mesh.Clear();
        RetopoView::TearDown();
    }
    // Leaves the vertex unset, so that building the face has to find or create one for this
    // position.
    static CutPoint Free(float x, float y) {
        CutPoint p;
        p.Position = cVec3(x, y, 0);
        return p;
    }
    // Counts slots that have a vertex ring, because an emptied face keeps its place in Faces.
    int LiveFaces() const {
        int n = 0;
        for (int f = 0; f < tool.Mesh.Faces.NValues; ++f) n += tool.Mesh.FaceVerts.Count(f) > 0;
        return n;
    }
    float NormalZ(int f) const { return tool.Mesh.GetFaceNormalSum(f).z; }
    UV_map_Tool& tool = *GetUVMapTool();
    bool mirrored = true;
};

// The merging distance lies between the two near cases: an offset of 0.0035 in x and y is about
// 0.005 away and merges, while 0.014 in both is about 0.02 away and stays a corner.
TEST_F(FaceCreation, AChainMakesOneFaceFromItsDistinctCorners) {
    struct Case {
        const char* what;
        std::vector<cVec3> points;  // closed by the test
        int faces, corners;
    } cases[] = {
        {"three corners", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, 1, 3},
        {"two corners", {{0, 0, 0}, {4, 0, 0}}, 0, 0},
        {"a point 0.005 on counts once", {{0, 0, 0}, {4, 0, 0}, {4.0035f, 0.0035f, 0}, {4, 4, 0}}, 1, 3},
        {"a point 0.02 on is a corner", {{0, 0, 0}, {4, 0, 0}, {4.014f, 0.014f, 0}, {4, 4, 0}}, 1, 4},
        {"clockwise is reversed", {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tool.Mesh.Clear();
        DynArray<CutPoint> chain;
        for (const cVec3& p : c.points) chain.Add(Free(p.x, p.y));
        // The chain is closed by repeating its first point, which must not count as another
        // corner.
        chain.Add(chain[0]);
        tool.AddChainPolygon(chain);
        ASSERT_EQ(LiveFaces(), c.faces);
        // Without a face there is no ring 0 to look at.
        if (c.faces == 0) continue;
        EXPECT_EQ(int(VertRing(tool.Mesh, 0).size()), c.corners);
        EXPECT_GT(NormalZ(0), 0);
        // Every free point knows its vertex, and the chain keeps its order.
        for (const CutPoint& p : chain) {
            ASSERT_GE(p.Vertex, 0);
            EXPECT_EQ(tool.Mesh.Positions[p.Vertex].x, p.Position.x);
        }
        EXPECT_EQ(chain[0].Position.x, c.points[0].x);
        EXPECT_EQ(chain[1].Position.y, c.points[1].y);
    }
}

TEST_F(FaceCreation, TheViewerDecidesTheWinding) {
    // The same loop seen from below is stored as drawn there.
    for (const float eye : {50.0f, -50.0f}) {
        tool.Mesh.Clear();
        const float v[4] = {0, 0, float(kWidth), float(kHeight)};
        camera.SetLookAt(cVec3(0, 0, eye), cVec3(0, 0, 0), 60, v, 0.1f, 1000);
        DynArray<int> loop;
        for (int i = 0; i < 4; ++i) loop.Add(Vert(tool.Mesh, float(i == 1 || i == 2), float(i >= 2)));
        tool.Mesh.AddPolygon(loop);
        ASSERT_EQ(LiveFaces(), 1);
        // The loop (0,0), (1,0), (1,1), (0,1) turns counter-clockwise seen from +z. It fits the
        // eye at z = 50 as it stands and has to be reversed for the eye at z = -50.
        EXPECT_EQ(NormalZ(0) > 0, eye > 0);
        EXPECT_EQ(tool.Mesh.SelFaces.NValues, 0);
    }
}

TEST_F(FaceCreation, AnXMirrorBuildsTheOtherHalfOnlyWhenItIsNotJustShown) {
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(0, 0, 0);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        tool.Mesh.Clear();
        ui::opt::ShowMirrored = shown;
        DynArray<CutPoint> chain;
        for (const cVec3& p : {cVec3(1, 0, 0), cVec3(3, 0, 0), cVec3(3, 2, 0), cVec3(1, 0, 0)}) chain.Add(Free(p.x, p.y));
        tool.AddChainPolygon(chain);
        ASSERT_EQ(LiveFaces(), shown ? 1 : 2);
        if (shown) continue;
        // The mirror face came first, on free points reflected at x = 0,
        // and also faces the viewer.
        for (int v : VertRing(tool.Mesh, 0)) EXPECT_LT(tool.Mesh.Positions[v].x, 0);
        // A reflection turns the winding round, so the mirror face only passes if its ring is
        // wound back towards the viewer.
        EXPECT_GT(NormalZ(0), 0);
        EXPECT_GT(NormalZ(1), 0);
    }
}

TEST_F(FaceCreation, ACornerWithoutAPartnerKeepsTheChainOnItsSide) {
    paint::SymmetryFlags = 1;
    ui::opt::ShowMirrored = false;
    const int lone = Vert(tool.Mesh, 1, 0);
    // The entry -1 marks vertex 0 as having no partner. The mirrored chain then lacks a corner,
    // and one face is made instead of two.
    tool.Mesh.MirrorVerts.Add(-1);
    DynArray<CutPoint> chain;
    CutPoint on;
    on.Vertex = lone;
    on.Position = tool.Mesh.Positions[lone];
    chain.Add(on);
    chain.Add(Free(3, 0));
    chain.Add(Free(3, 2));
    chain.Add(on);
    tool.AddChainPolygon(chain);
    EXPECT_EQ(LiveFaces(), 1);
}

TEST_F(FaceCreation, ACapFansTheLoopAndItsMirror) {
    for (const int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        tool.Mesh.Clear();
        paint::SymmetryFlags = flags;
        ClusteredMesh& m = tool.Mesh;
        // A square loop at x in [1, 3] and its mirror image.
        DynArray<int> loop;
        for (const cVec3& p : {cVec3(1, -1, 0), cVec3(3, -1, 0), cVec3(3, 1, 0), cVec3(1, 1, 0)})
            loop.Add(Vert(m, p.x, p.y));
        for (int i = 0; i < 4; ++i) Vert(m, -m.Positions[i].x, m.Positions[i].y);
        const int centre = Vert(m, 2, 0);
        // Vertices 0..3 pair with 4..7, for example 1 with 5 and 5 with 1. The centre, vertex 8,
        // has no partner, so AddCap must create one as vertex 9 at x = -2.
        for (int v = 0; v < m.Positions.NValues; ++v) m.MirrorVerts.Add(v < 8 ? (v + 4) % 8 : -1);
        m.AddCap(loop, centre);
        // Each of the loop's four sides forms a triangle with the centre, and the mirrored loop
        // adds four more.
        ASSERT_EQ(LiveFaces(), flags ? 8 : 4);
        for (int f = 0; f < m.Faces.NValues; ++f) {
            EXPECT_EQ(VertRing(m, f).size(), 3u);
            EXPECT_GT(NormalZ(f), 0);
        }
        if (flags) {
            ASSERT_EQ(m.Positions.NValues, 10);  // the mirrored centre
            EXPECT_EQ(m.Positions[9].x, -2.0f);
        }
    }
}

}  // namespace
}  // namespace retopo
