#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "comms/core/rawmesh.h"

namespace {

using comms::cList;
using comms::cVec2;
using comms::cVec3;
using comms::RawPolyRecord;

struct Mesh {
    cList<cVec3> positions;
    cList<cVec2> uvs;
    cList<cVec3> normals;
    cList<comms::RawTangentPair> tangents;
    cList<RawPolyRecord> polygons;
    comms::RawMeshView View() { return {positions, uvs, normals, tangents, polygons}; }

    // Positions (0,0,0), (1,0,0), (0,1,0) and the UVs (0,0), (1,0), (0,1).
    void UnitTriangle(bool withUvs) {
        positions.Add(cVec3(0, 0, 0));
        positions.Add(cVec3(1, 0, 0));
        positions.Add(cVec3(0, 1, 0));
        if (withUvs) UnitUvs();
    }
    void UnitUvs() {
        uvs.Add(cVec2(0, 0));
        uvs.Add(cVec2(1, 0));
        uvs.Add(cVec2(0, 1));
    }

    // A polygon over the given position indices (uv index = position index).
    void Poly(std::initializer_list<int> corners, int material = 0) {
        polygons.Add({int(corners.size()), material, 0});
        for (int c : corners) polygons.Add({c, c, -1});
    }
};

void ExpectNear(const cVec3& a, const cVec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(RawMesh, FanTriangulation) {
    Mesh m;
    m.Poly({0, 1, 2, 3}, 7);
    m.Poly({4, 5});
    m.Poly({0, 1, 2, 3, 4}, 2);
    m.Poly({9});
    EXPECT_EQ(m.View().PolygonCount(), 4);
    EXPECT_FALSE(m.View().IsAllTriangles());
    cList<RawPolyRecord> out;
    out.Add({1, 1, 1});  // emptied first
    m.View().Triangulate(out);
    ASSERT_EQ(out.count, 5 * 4);
    int expect[5][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    int materials[5] = {7, 7, 2, 2, 2};
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(out[4 * t].Count(), 3);
        EXPECT_EQ(out[4 * t].Material(), materials[t]);
        EXPECT_EQ(out[4 * t].c, 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[4 * t + 1 + k].Position(), expect[t][k]);
    }
    Mesh tris;
    EXPECT_TRUE(tris.View().IsAllTriangles());
    tris.Poly({0, 1, 2});
    tris.Poly({2, 1, 3});
    EXPECT_TRUE(tris.View().IsAllTriangles());
}

TEST(RawMesh, MalformedStreamEndsSafely) {
    Mesh m;
    m.Poly({0, 1, 2});
    m.polygons.Add({50, 0, 0});  // claims more corners than the stream holds
    m.polygons.Add({0, 0, 0});
    EXPECT_EQ(m.View().PolygonCount(), 1);
    EXPECT_FALSE(m.View().IsAllTriangles());
    cList<RawPolyRecord> out;
    m.View().Triangulate(out);
    EXPECT_EQ(out.count, 4);
    Mesh neg;
    neg.polygons.Add({-3, 0, 0});
    EXPECT_EQ(neg.View().PolygonCount(), 0);
}

TEST(RawMesh, TriangleNormalBothModes) {
    for (bool perPolygon : {false, true}) {
        Mesh m;
        m.positions.Add(cVec3(0, 0, 0));
        m.positions.Add(cVec3(2, 0, 0));
        m.positions.Add(cVec3(0, 2, 0));
        m.Poly({0, 1, 2});
        m.View().ComputeNormals(perPolygon);
        ASSERT_EQ(m.normals.count, perPolygon ? 1 : 3);
        for (const cVec3& n : m.normals) ExpectNear(n, cVec3(0, 0, 1));
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.polygons[k].Normal(), perPolygon ? 0 : k - 1);
    }
}

TEST(RawMesh, LargeFacesDominateSmoothNormals) {
    Mesh m;
    // Shared vertex 0; a big triangle in the XY plane and a small one in the XZ plane.
    m.positions.Add(cVec3(0, 0, 0));
    m.positions.Add(cVec3(10, 0, 0));
    m.positions.Add(cVec3(0, 10, 0));
    m.positions.Add(cVec3(0, 0, -1));
    m.positions.Add(cVec3(1, 0, 0));
    m.Poly({0, 1, 2});  // normal +Z, |n| = 100
    m.Poly({0, 3, 4});  // normal (0,-1,0)... |n| = 1
    m.View().ComputeNormals(false);
    const cVec3& n = m.normals[0];
    // Area weighting would tilt it by atan(1/100); the cubic weight leaves far less.
    EXPECT_GT(n.z, 0.99999f);
    EXPECT_LT(std::fabs(n.y), 1e-4f);
    // Unused or degenerate positions get the fallback.
    m.positions.Add(cVec3(5, 5, 5));
    m.View().ComputeNormals(false);
    ExpectNear(m.normals[5], cVec3(0, 0, 1));
}

TEST(RawMesh, OutOfRangeCornersAreSkipped) {
    Mesh m;
    m.UnitTriangle(false);
    m.Poly({0, 1, 2});
    m.Poly({0, 1, 99});
    m.Poly({-5, 1, 2, 1000000});
    m.View().ComputeNormals(false);
    EXPECT_EQ(m.normals.count, 3);
    ExpectNear(m.normals[1], cVec3(0, 0, 1));
    m.View().ComputeNormals(true);
    EXPECT_EQ(m.normals.count, 3);
    ExpectNear(m.normals[1], cVec3(0, 0, 1));  // a skipped polygon takes the fallback
    m.UnitUvs();
    m.View().ComputeTangents();
    EXPECT_EQ(m.tangents.count, 3);
    ExpectNear(m.tangents[0].tangent, cVec3(1, 0, 0));
}

TEST(RawMesh, TangentsFollowUvs) {
    Mesh m;
    m.UnitTriangle(false);
    m.Poly({0, 1, 2});
    m.View().ComputeTangents();  // no normals yet
    EXPECT_EQ(m.tangents.count, 0);
    m.View().ComputeNormals(false);
    m.View().ComputeTangents();  // no UVs
    EXPECT_EQ(m.tangents.count, 0);
    m.UnitUvs();
    m.View().ComputeTangents();
    ASSERT_EQ(m.tangents.count, 3);
    for (const auto& t : m.tangents) {
        ExpectNear(t.tangent, cVec3(1, 0, 0));
        ExpectNear(t.bitangent, cVec3(0, 1, 0));
    }
    // Mirrored and scaled UVs: the directions follow them.
    m.uvs[1] = cVec2(-2, 0);
    m.uvs[2] = cVec2(0, 3);
    m.View().ComputeTangents();
    ExpectNear(m.tangents[0].tangent, cVec3(-1, 0, 0));
    ExpectNear(m.tangents[0].bitangent, cVec3(0, 1, 0));
    // No U direction: the tangent falls back to (0, 0, 1).
    m.uvs[1] = cVec2(0, 0);
    m.View().ComputeTangents();
    ExpectNear(m.tangents[0].tangent, cVec3(0, 0, 1));
}

struct Node {
    Node* next;
};
struct Table {
    int bucketCount;
    int count;
    Node** buckets;
};

TEST(RawMesh, FreeCornerHashes) {
    cList<Table> tables;
    Table t{4, 3, new Node*[4]{}};
    t.buckets[1] = new Node{new Node{nullptr}};
    t.buckets[3] = new Node{nullptr};
    tables.Add(t);
    tables.Add(Table{0, 0, nullptr});
    comms::FreeCornerHashes(tables);  // leaks show under the sanitizer build
    EXPECT_EQ(tables.count, 0);
}

}  // namespace
