#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "scene/mesh/subd_weights.h"

namespace scene {
namespace {

using comms::cVec3;
using comms::PolyMesh;

void AddQuad(PolyMesh& m, int a, int b, int c, int d) {
    m.AddHeader(4, 0, 0);
    for (int v : {a, b, c, d}) m.AddCorner(v);
}

// A closed unit cube, counter-clockwise seen from outside, one normal per
// vertex (so no edge is sharp).
void MakeCube(PolyMesh& m) {
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    AddQuad(m, 0, 2, 3, 1);
    AddQuad(m, 4, 5, 7, 6);
    AddQuad(m, 0, 1, 5, 4);
    AddQuad(m, 2, 6, 7, 3);
    AddQuad(m, 0, 4, 6, 2);
    AddQuad(m, 1, 3, 7, 5);
    m.ComputeNormals();
}

void ExpectNear(const cVec3& a, const cVec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(SubdWeights, SingleQuadKeepsCornersAndSplitsAtMidpoints) {
    PolyMesh quad, out;
    quad.positions.Add(cVec3(0, 0, 0));
    quad.positions.Add(cVec3(2, 0, 0));
    quad.positions.Add(cVec3(2, 2, 0));
    quad.positions.Add(cVec3(0, 2, 0));
    AddQuad(quad, 0, 1, 2, 3);
    SubdWeights w;
    w.Subdivide(quad, out, nullptr, false, false, false);
    EXPECT_EQ(quad.normals.count, 4);  // computed first
    ASSERT_EQ(out.positions.count, 4 + 1 + 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.positions[i], quad.positions[i]);
    ExpectNear(out.positions[4], cVec3(1, 1, 0));
    for (int e = 5; e < 9; ++e) EXPECT_TRUE(out.positions[e].x == 1 || out.positions[e].y == 1) << e;
    EXPECT_EQ(out.polygons.count, 4 * 5);
    EXPECT_EQ(w.targetPolygonWords, 20);
    // Quad of half-edge 0: next's origin, its edge point, the face point, h's edge point.
    EXPECT_EQ(out.polygons[0].a, 4);
    EXPECT_EQ(out.polygons[1].a, 1);
    EXPECT_EQ(out.polygons[3].a, 4);
    EXPECT_EQ(out.polygons[3].c, 4);  // the face point's normal is NN + f
    EXPECT_EQ(out.polygons[1].b, -1);
}

TEST(SubdWeights, CubeUsesTheSmoothRule) {
    PolyMesh cube, out;
    MakeCube(cube);
    SubdWeights w;
    w.Subdivide(cube, out, nullptr, false, false, false);
    ASSERT_EQ(out.positions.count, 8 + 6 + 12);
    EXPECT_EQ(out.polygons.count, 24 * 5);
    // Vertex 0 at the origin, valence 3: its three face points have 0.5 on
    // two axes, its three edge points are (0.5, 0.125, 0.125) and its
    // permutations; per axis the sums are 1 and 0.75.
    const float K = SubdWeights::Smoothing, k = 3;
    const float expected = 1.0f / (k * k) + (K + 1) / (k * k) * 0.75f;
    ExpectNear(out.positions[0], cVec3(expected, expected, expected));
    // Every vertex moved inward by symmetry.
    ExpectNear(out.positions[7], cVec3(1 - expected, 1 - expected, 1 - expected));
}

TEST(SubdWeights, AllSharpIsBilinear) {
    PolyMesh cube, out;
    MakeCube(cube);
    SubdWeights w;
    w.Subdivide(cube, out, nullptr, false, false, true);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.positions[i], cube.positions[i]);
    for (int f = 8; f < 14; ++f) {
        const cVec3& p = out.positions[f];
        int halves = (p.x == 0.5f) + (p.y == 0.5f) + (p.z == 0.5f);
        EXPECT_EQ(halves, 2) << f;
    }
    for (int e = 14; e < 26; ++e) {
        const cVec3& p = out.positions[e];
        EXPECT_EQ((p.x == 0.5f) + (p.y == 0.5f) + (p.z == 0.5f), 1) << e;
    }
}

TEST(SubdWeights, WeightChainsMatchDirectSubdivision) {
    PolyMesh cube, d1, d2;
    MakeCube(cube);
    cube.positions[6] = cVec3(0.2f, 1.4f, 1.1f);  // no symmetry to hide mistakes
    {
        SubdWeights a, b;
        a.Subdivide(cube, d1, nullptr, false, false, false);
        b.Subdivide(d1, d2, nullptr, false, false, false);
    }
    // A chain of levels, each over the previous level's output.
    PolyMesh w1, w2;
    SubdWeights l1, l2;
    l1.Subdivide(cube, w1, nullptr, false, true, false);
    l2.Subdivide(w1, w2, nullptr, false, true, false);
    for (const cVec3& p : w1.positions) EXPECT_EQ(p, cVec3::Zero);
    ASSERT_TRUE(l1.ApplyWeights(cube));
    ASSERT_TRUE(l2.ApplyWeights(l1));
    ASSERT_EQ(l2.output.count, d2.positions.count);
    for (int i = 0; i < d2.positions.count; ++i) ExpectNear(l2.output[i], d2.positions[i]);
    EXPECT_EQ(w2.polygons.count, d2.polygons.count);

    // Composed with its base, level 2 names level-0 vertices only, each at
    // most once per target vertex.
    PolyMesh c1, c2;
    SubdWeights k1, k2;
    k1.Subdivide(cube, c1, nullptr, false, true, false);
    k2.Subdivide(c1, c2, &k1, false, true, false);
    EXPECT_EQ(k2.baseVertexCount, 8);
    std::set<std::pair<int, int>> pairs;
    decltype(k2.table)::Iterator it;
    k2.table.Begin(it);
    while (auto* node = k2.table.NextNode(it)) {
        EXPECT_LT(node->value.source, 8);
        EXPECT_TRUE(pairs.insert({node->key, node->value.source}).second) << node->key << " " << node->value.source;
    }
    EXPECT_LE(int(pairs.size()), 8 * d2.positions.count);
    ASSERT_TRUE(k2.ApplyWeights(cube));
    for (int i = 0; i < d2.positions.count; ++i) ExpectNear(k2.output[i], d2.positions[i]);

    // Fewer positions than the base vertices: refused.
    PolyMesh small;
    small.positions.SetCount(3, cVec3::Zero);
    EXPECT_FALSE(k2.ApplyWeights(small));
}

}  // namespace
}  // namespace scene
