#include <gtest/gtest.h>

#include <vector>

#include "scene/mesh/limit_surface.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

using comms::cVec3;

// Edges are told apart by their corners' normal indices: one normal per
// vertex, shifted by `offset` on the given faces (a hard edge around them).
void OneNormalPerVertex(PaintScene& s, std::initializer_list<int> faces = {}, int offset = 0) {
    s.Normals.NValues = 0;
    for (int v = 0; v < 2 * s.Vertices.NValues; ++v) s.Normals.Add(cVec3(0, 0, 1));
    for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].NormalIndex = s.Corners[c].VertexIndex;
    for (int f : faces) {
        UniHash<int, int>::Iterator it;
        s.FaceCorners.BeginKey(f, it);
        while (const int* c = s.FaceCorners.NextValue(it)) s.Corners[*c].NormalIndex = s.Corners[*c].VertexIndex + offset;
    }
}

TEST(LimitSurface, FlatGridKeepsItsInteriorAndPullsCornersIn) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 3);  // 4 x 4 vertices
    OneNormalPerVertex(s);
    s.MoveToLimitPositions();
    auto at = [&](int x, int y) { return s.Vertices[y * 4 + x].Position; };
    EXPECT_NEAR(at(1, 1).x, 1.0f, 1e-5f);
    EXPECT_NEAR(at(1, 1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(at(2, 2).x, 2.0f, 1e-5f);
    // Equally spaced border vertices stay; the corner (two border
    // neighbours) moves by the (1, 4, 1) / 6 rule.
    EXPECT_NEAR(at(1, 0).x, 1.0f, 1e-5f);
    EXPECT_NEAR(at(1, 0).y, 0.0f, 1e-5f);
    const float w = 0.166666f / (0.666666f + 2 * 0.166666f);
    EXPECT_NEAR(at(0, 0).x, w, 1e-5f);
    EXPECT_NEAR(at(0, 0).y, w, 1e-5f);
}

// Normals shared by many vertices, as a flat region of a model file gives
// them: one normal index for the faces of each listed group. The borders and
// creases are found all the same.
TEST(LimitSurface, SharedNormalsKeepBordersAndCreases) {
    struct Case {
        const char* name;
        std::vector<int> secondNormalFaces;  // faces whose corners take normal 1
        int vertex;
        cVec3 expected;
    };
    const float corner = 0.166666f / (0.666666f + 2 * 0.166666f);
    const float crease = 0.666666f / (0.666666f + 2 * 0.166666f);
    const Case cases[] = {
        {"one normal for the whole grid: the corner follows the border rule", {}, 0, cVec3(corner, corner, 0)},
        {"one normal per column of faces: the centre lies on a crease", {1, 3}, 4, cVec3(1, 1, crease)},
    };
    for (const Case& c : cases) {
        PaintScene s;
        scene_testing::BuildQuadGrid(s, 2);  // 3 x 3 vertices, centre 4
        s.Vertices[4].Position = cVec3(1, 1, 1);
        s.Normals.NValues = 0;
        s.Normals.Add(cVec3(0, 0, 1));
        s.Normals.Add(cVec3(0, 0, 1));
        for (int cr = 0; cr < s.Corners.NValues; ++cr) s.Corners[cr].NormalIndex = 0;
        for (int f : c.secondNormalFaces) {
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(f, it);
            while (const int* k = s.FaceCorners.NextValue(it)) s.Corners[*k].NormalIndex = 1;
        }
        s.MoveToLimitPositions();
        const cVec3 p = s.Vertices[c.vertex].Position;
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.name;
    }
}

TEST(LimitSurface, HardEdgeActsLikeABorder) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);  // 3 x 3 vertices, centre 4
    s.Vertices[4].Position = cVec3(1, 1, 1);
    // The right column of faces takes normals of its own: the middle column
    // of vertices lies on a hard edge.
    OneNormalPerVertex(s, {1, 3}, 9);
    s.MoveToLimitPositions();
    // The centre follows its two hard-edge neighbours (1, 0) and (1, 2).
    EXPECT_NEAR(s.Vertices[4].Position.z, 0.666666f / (0.666666f + 2 * 0.166666f), 1e-5f);
    EXPECT_NEAR(s.Vertices[4].Position.y, 1.0f, 1e-5f);
}

// A closed cube: every vertex has three edge and three diagonal neighbours.
void MakeCube(comms::PolyMesh& m) {
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (auto& q : p) m.positions.Add(cVec3(q[0], q[1], q[2] * 1.5f));
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& q : quads) {
        m.AddHeader(4, 0, 0);
        for (int v : q) m.AddCorner(v, -1, 0);
    }
}

TEST(LimitSurface, FittedControlPointsHaveTheInputAsLimit) {
    comms::PolyMesh m;
    MakeCube(m);
    comms::cList<cVec3> input;
    input.Copy(m.positions);
    FitCoarseMesh(m);
    EXPECT_GT(m.positions[7].z, input[7].z);  // control points lie outside
    const LimitWeights& w = kLimitWeights[3 - 2];
    const int edges[8][3] = {{1, 2, 4}, {0, 3, 5}, {0, 3, 6}, {1, 2, 7}, {0, 5, 6}, {1, 4, 7}, {2, 4, 7}, {3, 5, 6}};
    for (int v = 0; v < 8; ++v) {
        cVec3 sum = m.positions[v] * w.self;
        for (int e : edges[v]) sum += m.positions[e] * w.edge;
        for (int d = 0; d < 8; ++d) {
            const int diff = __builtin_popcount(unsigned(d ^ v));
            if (diff == 2) sum += m.positions[d] * w.diagonal;
        }
        const cVec3 limit = sum / (w.self + 3 * w.edge + 3 * w.diagonal);
        EXPECT_NEAR(limit.x, input[v].x, 1e-4f) << v;
        EXPECT_NEAR(limit.z, input[v].z, 1e-4f) << v;
    }
}

TEST(LimitSurface, TangentsOfARegularVertexSpanItsPlane) {
    comms::PolyMesh m;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) m.positions.Add(cVec3(float(x), float(y), 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            m.AddHeader(4, 0, 0);
            for (int v : {y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x}) m.AddCorner(v, -1, 0);
        }
    PolyHalfEdgeMesh he;
    he.BuildFromPolyMesh(m, false);
    const PolyHalfEdge* h = nullptr;
    for (const PolyHalfEdge& e : he.halfEdges)
        if (e.origin->index == 4 && e.next->origin->index == 5) h = &e;
    ASSERT_NE(h, nullptr);
    const cVec3 t = LimitTangent(h);
    EXPECT_GT(t.x, 0.0f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_EQ(t.z, 0.0f);
}

}  // namespace
}  // namespace scene
