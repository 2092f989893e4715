#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_editing.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_view.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using comms::cVec2;
using comms::cVec3;
using namespace fixture;

class UVEditing : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        radius = paint::PenRadius;
        shape = paint::ShapeMode;
        smooth = paint::SmoothDegree;
        preserve = PreserveEdges;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        paint::PenRadius = radius;
        paint::ShapeMode = shape;
        paint::SmoothDegree = smooth;
        PreserveEdges = preserve;
        app::SetCursorOverride(false, 0, 0);
    }
    static cVec2 UV(const ClusteredMesh& m, int t) { return cVec2(m.UVVerts[t].TexU, m.UVVerts[t].TexV); }
    int flags = 0, shape = 0;
    float radius = 5, smooth = 1;
    bool preserve = false;
};

TEST_F(UVEditing, PicksInUVSpace) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);  // the unit UV square, vertices 0 (0,0) 1 (1,0) 2 (0,1) 3 (1,1)
    struct Case {
        cVec2 at;
        int vertex, face, edgeA, edgeB;
    };
    const Case cases[] = {
        {{0.03f, 0}, 0, -1, -1, -1},      // a vertex 0.03 away
        {{0.06f, 0.02f}, -1, 0, -1, -1},  // 0.063 from it, inside the face
        {{0.5f, 0.05f}, -1, -1, 0, 1},    // 0.05 from the middle of an edge
        {{0.1f, 0.01f}, -1, 0, -1, -1},   // near an edge's end: no edge
        {{2, 2}, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        RetopoPick p;
        const bool any = m.PickUV(c.at.x, c.at.y, p);
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        EXPECT_EQ(any, c.vertex >= 0 || c.face >= 0 || c.edgeA >= 0);
        EXPECT_EQ(p.Vertex, c.vertex);
        EXPECT_EQ(p.Face, c.face);
        EXPECT_EQ(p.EdgeA, c.edgeA);
        EXPECT_EQ(p.EdgeB, c.edgeB);
    }
    EXPECT_EQ(m.PickUVEdge(0.05f, 0.02f), (IntPair{0, 1}));
    EXPECT_EQ(m.PickUVVertex(0.05f, 0), -1);
    EXPECT_EQ(m.PickUVVertex(0.04f, 0), 0);
    paint::ShapeMode = 3;
    EXPECT_EQ(m.PickUVEdge(0.5f, 0.02f), (IntPair{-1, -1}));
    EXPECT_EQ(m.PickUVVertex(0, 0), -1);
}

TEST_F(UVEditing, PullMovesTheSoftSetAndItsMirrors) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);
    m.SoftIndices.Add(0), m.SoftWeights.Add(1.0f);
    m.SoftIndices.Add(3), m.SoftWeights.Add(1.0f);
    m.PullUVs(0.2f, 0.2f, 0.0f, 0.5f);
    EXPECT_EQ(UV(m, 0).x, 0.0f);
    m.PullUVs(0.2f, 0.2f, 1.0f, 0.5f);  // vertex 3 lies outside the radius
    EXPECT_FLOAT_EQ(UV(m, 0).x, 0.2f);
    EXPECT_FLOAT_EQ(UV(m, 3).x, 1.0f);
    EXPECT_TRUE(m.Changed);
    // With symmetry on, the link carries the move through its map.
    paint::SymmetryFlags = 1;
    MirrorUVLink link;
    link.MirrorUV = 1;
    link.Map[0] = -1;
    m.UVMirrors.Add(0, link);
    m.PullUVs(0.3f, 0.4f, 0.5f, 1.0f);  // 0 moves by (0.05, 0.1)
    EXPECT_NEAR(UV(m, 1).x, 1 - 0.05f, 1e-5f);
    EXPECT_NEAR(UV(m, 1).y, 0.1f, 1e-5f);
}

TEST_F(UVEditing, TransformsOfTheSelection) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    m.SelFaces.Add(0), m.SelFaces.Add(1);
    m.TransformUVSelection(0.1f, 0.2f, 0, 1, 1, false, false, true, false, false, true);
    for (int t = 0; t < 6; ++t) {  // shared vertices move once
        EXPECT_NEAR(UV(m, t).x, m.Positions[t].x + 0.1f, 1e-5f);
        EXPECT_NEAR(UV(m, t).y, m.Positions[t].y + 0.2f, 1e-5f);
    }
    // A square on a texture twice as tall as wide: 1 x 0.5 in UV. A quarter
    // turn about its centre lands on its own corners.
    ClusteredMesh q;
    Grid(q, 1, 1, true);
    for (auto& t : q.UVVerts) t.TexV *= 0.5f;
    q.UVAspect = 2;
    q.SelFaces.Add(0);
    q.TransformUVSelection(0, 0, 1.5707964f, 1, 1, false, false, true, false, false, true);
    std::vector<std::pair<float, float>> got;
    for (int t = 0; t < 4; ++t) got.push_back({std::round(UV(q, t).x * 100), std::round(UV(q, t).y * 100)});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{0, 0}, {0, 50}, {100, 0}, {100, 50}}));

    // Mirrors: a vertex that is its own mirror keeps half of its move and
    // the carried one; a link without mirror moves nothing else; another
    // mirror takes the carried move.
    ClusteredMesh s;
    Grid(s, 1, 1, true);
    paint::SymmetryFlags = 1;
    MirrorUVLink self, none, other;
    self.MirrorUV = 0;
    self.Map[0] = -1;  // mirrors u
    none.MirrorUV = -1;
    other.MirrorUV = 3;
    s.UVMirrors.Add(0, self);
    s.UVMirrors.Add(1, none);
    s.UVMirrors.Add(2, other);
    for (int t : {0, 1, 2}) s.SelUVVerts.Add(t);
    s.TransformUVSelection(0.2f, 0.1f, 0, 1, 1, false, false, false, false, true, false);
    EXPECT_NEAR(UV(s, 0).x, 0.0f, 1e-5f);
    EXPECT_NEAR(UV(s, 0).y, 0.1f, 1e-5f);
    EXPECT_NEAR(UV(s, 1).x, 1.2f, 1e-5f);
    EXPECT_NEAR(UV(s, 3).x, 1.2f, 1e-5f);
    EXPECT_NEAR(UV(s, 3).y, 1.1f, 1e-5f);
}

class Relax : public UVEditing {
protected:
    // 2 x 2 quads with UVs three times the positions; every UV vertex movable.
    void Build(ClusteredMesh& m) {
        Grid(m, 2, 2, true);
        for (auto& t : m.UVVerts) t.TexU *= 3, t.TexV *= 3;
        for (int t = 0; t < m.UVVerts.NValues; ++t) m.SoftIndices.Add(t);
        topology.Build(m);
    }
    UVTopology topology;
};

TEST_F(Relax, InteriorStepsWithBordersPinned) {
    ClusteredMesh m;
    Build(m);
    PreserveEdges = true;
    m.UVVerts[4].TexU = 3.4f, m.UVVerts[4].TexV = 3.3f;
    DynArray<UVVertex> before;
    for (const UVVertex& t : m.UVVerts) before.Add(t);
    topology.Relax(2, 1);
    for (int t = 0; t < 9; ++t) {
        if (t == 4) continue;
        EXPECT_EQ(m.UVVerts[t].TexU, before[t].TexU) << t;
        EXPECT_EQ(m.UVVerts[t].TexV, before[t].TexV) << t;
    }
    const float du = m.UVVerts[4].TexU - 3.4f, dv = m.UVVerts[4].TexV - 3.3f;
    EXPECT_NEAR(std::sqrt(du * du + dv * dv), 0.02f, 1e-5f);
    EXPECT_LT(du, 0);  // back towards the middle
    EXPECT_LT(dv, 0);
    topology.Relax(2, 100);
    EXPECT_NEAR(m.UVVerts[4].TexU, 3.0f, 0.05f);
    EXPECT_NEAR(m.UVVerts[4].TexV, 3.0f, 0.05f);
    // Nothing listed: nothing moves.
    m.SoftIndices.Free();
    const float u = m.UVVerts[4].TexU;
    topology.Relax(2, 5);
    EXPECT_EQ(m.UVVerts[4].TexU, u);
}

// The strength a caller hands over changes neither the iterations' steps
// nor the border pass: the layouts after the brush's and the command's
// strengths are the same to the bit.
TEST_F(Relax, TheStrengthLeavesEveryStepAsItIs) {
    PreserveEdges = false;
    paint::SmoothDegree = 1;
    DynArray<UVVertex> results[3];
    const float strengths[3] = {6.0f, 0.5f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        ClusteredMesh m;
        Build(m);
        m.UVVerts[4].TexU = 3.4f, m.UVVerts[4].TexV = 3.3f;
        m.UVVerts[1].TexU = 3.3f, m.UVVerts[1].TexV = 0.3f;
        topology.Relax(strengths[k], 7);
        for (const UVVertex& t : m.UVVerts) results[k].Add(t);
    }
    for (int k = 1; k < 3; ++k)
        for (int t = 0; t < results[0].NValues; ++t) {
            EXPECT_EQ(results[k][t].TexU, results[0][t].TexU) << strengths[k] << " " << t;
            EXPECT_EQ(results[k][t].TexV, results[0][t].TexV) << strengths[k] << " " << t;
        }
    EXPECT_NE(results[0][4].TexU, 3.4f);  // and the relaxation did run
}

TEST_F(Relax, BorderSmoothing) {
    ClusteredMesh m;
    Build(m);
    PreserveEdges = false;  // the borders move only with the switch off
    paint::SmoothDegree = 1;
    m.UVVerts[1].TexU = 3.3f, m.UVVerts[1].TexV = 0.3f;  // a border vertex off its border
    m.UVVerts[0].TexV = 0.3f;                             // a chart corner
    topology.Relax(2, 0);
    EXPECT_NEAR(m.UVVerts[1].TexU, 3.3f + (3.0f - 3.3f) / 15, 1e-5f);
    EXPECT_NEAR(m.UVVerts[1].TexV, 0.3f + (0.15f - 0.3f) / 15, 1e-5f);
    EXPECT_EQ(m.UVVerts[0].TexV, 0.3f);
    PreserveEdges = true;
    const float v = m.UVVerts[1].TexV;
    topology.Relax(2, 0);
    EXPECT_EQ(m.UVVerts[1].TexV, v);
}

TEST_F(UVEditing, SoftSelectionUnderThePen) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    // UV (u, v) at pixel (100 u, 100 v).
    UVViewRect[0] = UVViewRect[1] = 0;
    UVViewScale[0] = UVViewScale[1] = 100;
    UVViewZoom = 1;
    UVViewPan = cVec2(0, 0);
    app::SetCursorOverride(true, 100, 0);
    paint::PenRadius = 0;
    m.SoftSelectUVInPen(false);
    EXPECT_EQ(m.SoftIndices.NValues, 0);
    paint::PenRadius = 150;
    m.SoftSelectUVInPen(false);
    EXPECT_GE(m.SoftIndices.NValues, 3);
    EXPECT_EQ(m.SoftIndices.NValues, m.SoftWeights.NValues);
    m.SelUVEdges.Add(IntPair{1, 2});
    m.SoftSelectUVInPen(false);
    EXPECT_EQ(std::vector<int>(m.SoftIndices.begin(), m.SoftIndices.end()), (std::vector<int>{1, 2}));
    // With symmetry on and no mirror link, each one is listed twice.
    paint::SymmetryFlags = 1;
    MirrorUVLink none;
    m.UVMirrors.Add(1, none);
    m.UVMirrors.Add(2, none);
    m.SoftSelectUVInPen(true);
    EXPECT_EQ(std::vector<int>(m.SoftIndices.begin(), m.SoftIndices.end()), (std::vector<int>{1, 1, 2, 2}));
    // The pick takes a quad's four corners once each.
    paint::SymmetryFlags = 0;
    app::SetCursorOverride(true, 30, 60);
    m.SoftSelectUVPick();
    std::vector<int> corners(m.SoftIndices.begin(), m.SoftIndices.end());
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<int>{0, 1, 3, 4}));
}

}  // namespace
}  // namespace retopo
