#include "retopo/uv/uv_pick_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "paint/strokes/stroke_state.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

// A layout with what makes the picks tie or skip: a 6 x 4 grid of quads,
// a triangle lying over several of them (the later face wins), a triangle
// whose corners sit on grid corners at other indices (equal distances: the
// first index wins, equal edges the first face's), a face of another UV set
// over the grid, a face with a corner off the finite plane and a small face
// far off.
void TrickyLayout(ClusteredMesh& m) {
    fixture::Grid(m, 6, 4, true);
    for (UVVertex& t : m.UVVerts) t.TexU *= 0.15f, t.TexV *= 0.2f;
    const int a = fixture::Vert(m, 0, 0), b = fixture::Vert(m, 1, 0), c = fixture::Vert(m, 0, 1);
    auto uv = [&](int vert, float u, float v, int set = 0) { return m.UVVerts.Add(UVVertex{vert, set, u, v}); };
    fixture::Face(m, {a, b, c}, {uv(a, 0.1f, 0.1f), uv(b, 0.5f, 0.15f), uv(c, 0.2f, 0.55f)});
    fixture::Face(m, {a, b, c}, {uv(a, 0.15f, 0.2f), uv(b, 0.3f, 0.2f), uv(c, 0.3f, 0.4f)});
    const int other = fixture::Face(m, {a, b, c}, {uv(a, 0.0f, 0.0f, 1), uv(b, 0.9f, 0.0f, 1), uv(c, 0, 0.9f, 1)});
    m.Faces[other].UVSet = 1;
    const float inf = std::numeric_limits<float>::infinity();
    fixture::Face(m, {a, b, c}, {uv(a, 0.7f, 0.7f), uv(b, inf, 0.75f), uv(c, 0.75f, 0.9f)});
    fixture::Face(m, {a, b, c}, {uv(a, 2.0f, 2.0f), uv(b, 2.05f, 2.0f), uv(c, 2.0f, 2.04f)});
    m.RebuildConnectivity();
    m.RetopoMode = true;  // the edge picks take every face
    m.Changed = false;
}

// Over points inside, on the lines and corners of and around the layout,
// the grid answers what the walks over every element answer.
TEST(UVPickGrid, AnswersAsTheWalks) {
    const int shape = paint::ShapeMode;
    paint::ShapeMode = 0;
    ClusteredMesh m;
    TrickyLayout(m);
    UVPickGrid grid;
    grid.Build(m);
    ASSERT_GT(grid.Columns(), 1);
    int faces = 0, edges = 0, verts = 0, picks = 0;
    for (int j = -20; j <= 130; ++j)
        for (int i = -20; i <= 130; ++i) {
            // Every 0.0075: on the grid lines and corners too.
            const float u = float(i) * 0.0075f, v = float(j) * 0.01f + (j % 7 == 0 ? 0.0f : 0.0013f);
            const UVPickCandidates all;
            const int f = PickUVFaceAmong(m, u, v, all);
            ASSERT_EQ(grid.Face(m, u, v), f) << u << "," << v;
            faces += f >= 0;
            const int t = PickUVVertexAmong(m, u, v, all);
            ASSERT_EQ(grid.Vertex(m, u, v), t) << u << "," << v;
            verts += t >= 0;
            float d = 0;
            const IntPair e = NearestUVEdgeAmong(m, u, v, false, d, all);
            const IntPair g = grid.Edge(m, u, v);
            ASSERT_TRUE(g.a == e.a && g.b == e.b) << u << "," << v;
            edges += e.a >= 0;
            RetopoPick want, got;
            const bool hit = PickUVAmong(m, u, v, want, all);
            ASSERT_EQ(grid.Pick(m, u, v, got), hit) << u << "," << v;
            ASSERT_TRUE(got.Vertex == want.Vertex && got.Face == want.Face && got.EdgeA == want.EdgeA &&
                        got.EdgeB == want.EdgeB)
                << u << "," << v;
            picks += hit;
        }
    // The points did find things of every kind.
    EXPECT_GT(faces, 1000);
    EXPECT_GT(verts, 500);
    EXPECT_GT(edges, 1000);
    EXPECT_GT(picks, 1000);
    paint::ShapeMode = shape;
}

// The mesh's own picks use a lent grid only while no edit is pending, and
// the preview's grid follows the layout's changes.
TEST(UVPickGrid, LentGridGivesWayToPendingEdits) {
    const int shape = paint::ShapeMode;
    paint::ShapeMode = 0;
    ClusteredMesh m;
    fixture::Grid(m, 2, 1, true);
    m.Changed = false;
    EXPECT_EQ(PreviewPickGrid(m), nullptr);  // first seen: walked
    const UVPickGrid* grid = PreviewPickGrid(m);
    ASSERT_NE(grid, nullptr);
    m.PickGrid = grid;
    EXPECT_EQ(m.PickUVFace(1.3f, 0.6f), 1);
    for (UVVertex& t : m.UVVerts) t.TexU += 1;  // an edit: the walk answers
    m.Changed = true;
    EXPECT_EQ(m.PickUVFace(1.3f, 0.6f), 0);
    EXPECT_EQ(PreviewPickGrid(m), nullptr);
    m.PickGrid = nullptr;
    m.Changed = false;
    ++PreviewLayoutBuilds;  // the preview made its layout meshes again
    EXPECT_EQ(PreviewPickGrid(m), nullptr);
    m.PickGrid = PreviewPickGrid(m);
    ASSERT_NE(m.PickGrid, nullptr);
    EXPECT_EQ(m.PickUVFace(1.3f, 0.6f), 0);
    EXPECT_EQ(m.PickUVVertex(1.01f, 0.0f), 0);
    paint::ShapeMode = 5;  // a selection shape picks nothing
    EXPECT_EQ(m.PickUVFace(1.3f, 0.6f), -1);
    EXPECT_EQ(m.PickUVEdge(1.3f, 0.0f).a, -1);
    m.PickGrid = nullptr;
    paint::ShapeMode = shape;
}

}  // namespace
}  // namespace retopo
