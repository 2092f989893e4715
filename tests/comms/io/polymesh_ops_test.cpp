#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "comms/io/polymesh.h"

namespace comms {
namespace {

void AddPolygon(PolyMesh& m, std::initializer_list<int> vertices, int material = 0, int object = 0) {
    m.AddHeader(int(vertices.size()), material, object);
    for (int v : vertices) m.AddCorner(v, v, -1);
}

// The corner vertex triples of a triangle stream.
std::vector<std::array<int, 3>> Triangles(const cList<RawPolyRecord>& s) {
    std::vector<std::array<int, 3>> out;
    for (int h = 0; h + 3 < s.count + 0 && s[h].a == 3; h += 4) out.push_back({s[h + 1].a, s[h + 2].a, s[h + 3].a});
    return out;
}

TEST(PolyMeshOps, QuadSplitFollowsTheShorterDiagonal) {
    // c1-c3 diagonal is shorter than c0-c2 by the given fraction.
    struct Case {
        float shorter;
        bool splitOn02;
    } cases[] = {{0.0f, true}, {0.005f, true}, {0.02f, false}};
    for (const Case& c : cases) {
        PolyMesh m;
        const float h = 1.0f - c.shorter;
        m.positions.Add(cVec3(-1, 0, 0));
        m.positions.Add(cVec3(0, -h, 0));
        m.positions.Add(cVec3(1, 0, 0));
        m.positions.Add(cVec3(0, h, 0));
        AddPolygon(m, {0, 1, 2, 3}, MakeMaterialWord(5, 2), 7);
        cList<RawPolyRecord> out;
        m.TriangulateTo(out);
        ASSERT_EQ(out.count, 8) << c.shorter;
        using T = std::array<int, 3>;
        if (c.splitOn02)
            EXPECT_EQ(Triangles(out), (std::vector<T>{{0, 1, 2}, {2, 3, 0}})) << c.shorter;
        else
            EXPECT_EQ(Triangles(out), (std::vector<T>{{1, 2, 3}, {3, 0, 1}})) << c.shorter;
        // Header words and whole corner words are copied.
        for (int t : {0, 4}) {
            EXPECT_EQ(out[t].b, MakeMaterialWord(5, 2));
            EXPECT_EQ(out[t].c, 7);
        }
        EXPECT_EQ(out[1].b, out[1].a);
        EXPECT_EQ(m.polygons.count, 5);  // the mesh itself is unchanged
    }
}

TEST(PolyMeshOps, MirroredFoldedQuadsGiveNoTriangleTwice) {
    // Two quads mirrored across x = 0 that share three corners on the plane,
    // whose shorter diagonals both give the triangle of those three.
    PolyMesh m;
    m.positions.Add(cVec3(-0.039f, -0.125f, 0.781f));  // 0: left
    m.positions.Add(cVec3(0, -0.1875f, 0.797f));       // 1
    m.positions.Add(cVec3(0, -0.195f, 0.75f));         // 2
    m.positions.Add(cVec3(0, -0.1406f, 0.742f));       // 3
    m.positions.Add(cVec3(0.039f, -0.125f, 0.781f));   // 4: right
    AddPolygon(m, {0, 1, 2, 3});
    AddPolygon(m, {4, 3, 2, 1});
    cList<RawPolyRecord> out;
    m.TriangulateTo(out);
    std::vector<std::array<int, 3>> t = Triangles(out);
    ASSERT_EQ(t.size(), 4u);
    for (auto& tri : t) std::sort(tri.begin(), tri.end());
    std::sort(t.begin(), t.end());
    EXPECT_EQ(std::adjacent_find(t.begin(), t.end()), t.end());
    // Each quad is still covered by two triangles of its own corners.
    for (int q = 0; q < 2; ++q)
        for (int k = 1; k < 8; ++k)
            if (k != 4) EXPECT_NE(out[q * 8 + k].a, q == 0 ? 4 : 0) << q;
}

TEST(PolyMeshOps, TriangulateDropsPointsAndEdgesAndFansTheRest) {
    PolyMesh m;
    for (int i = 0; i < 6; ++i) m.positions.Add(cVec3(float(i), float(i * i), 0));
    EXPECT_TRUE(m.IsAllTriangles());
    m.Triangulate();
    EXPECT_EQ(m.polygons.count, 0);
    AddPolygon(m, {0});
    AddPolygon(m, {0, 1});
    AddPolygon(m, {0, 1, 2, 3, 4}, 3);
    AddPolygon(m, {5, 4, 3});
    EXPECT_FALSE(m.IsAllTriangles());
    m.Triangulate();
    using T = std::array<int, 3>;
    EXPECT_EQ(Triangles(m.polygons), (std::vector<T>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {5, 4, 3}}));
    EXPECT_EQ(m.polygons.count, 16);
    EXPECT_EQ(m.polygons[0].b, 3);
    EXPECT_TRUE(m.IsAllTriangles());
}

TEST(PolyMeshOps, BrokenStreamsStopOrSkip) {
    PolyMesh m;
    for (int i = 0; i < 3; ++i) m.positions.Add(cVec3(float(i), 0, float(i & 1)));
    AddPolygon(m, {0, 1, 9});  // names a missing position: skipped
    AddPolygon(m, {0, 1, 2});
    m.AddHeader(5, 0, 0);  // runs past the end: the walk stops
    m.AddCorner(0);
    m.Triangulate();
    ASSERT_EQ(m.polygons.count, 4);
    EXPECT_EQ(m.polygons[3].a, 2);
    m.AddHeader(3, 0, 0);
    m.AddCorner(0);
    m.AddCorner(-1);
    m.AddCorner(2);
    m.ComputeNormals();
    EXPECT_EQ(m.normals.count, 3);
    EXPECT_EQ(m.polygons[5].c, -1);  // the broken polygon names no normal
    m.RemoveUnusedVertices();
    EXPECT_EQ(m.positions.count, 3);
}

TEST(PolyMeshOps, NormalsPerPositionFromCentreFans) {
    PolyMesh m;
    m.positions.Add(cVec3(0, 0, 0));
    m.positions.Add(cVec3(1, 0, 0));
    m.positions.Add(cVec3(1, 1, 0));
    m.positions.Add(cVec3(0, 1, 0));
    m.positions.Add(cVec3(5, 5, 5));  // used by no polygon
    AddPolygon(m, {0, 1, 2, 3});
    AddPolygon(m, {4, 4});
    m.ComputeNormals();
    ASSERT_EQ(m.normals.count, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.normals[i], cVec3(0, 0, 1));
    EXPECT_EQ(m.normals[4], cVec3(0, 0, 1));
    for (int k : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(m.polygons[k].c, m.polygons[k].a);
    // Clockwise polygons point the other way.
    m.ReverseWinding();
    EXPECT_EQ(m.polygons[1].a, 3);
    EXPECT_EQ(m.polygons[1].b, 3);  // whole corner words move
    m.ComputeNormals();
    EXPECT_EQ(m.normals[0], cVec3(0, 0, -1));
    m.positions.Reset();
    m.ComputeNormals();
    EXPECT_EQ(m.normals.count, 0);
}

TEST(PolyMeshOps, RemoveUnusedVerticesCompactsAndRenumbers) {
    PolyMesh m;
    for (int i = 0; i < 6; ++i) m.positions.Add(cVec3(float(i), 0, 0));
    AddPolygon(m, {5, 1, 3});
    m.RemoveUnusedVertices();
    ASSERT_EQ(m.positions.count, 3);
    EXPECT_EQ(m.positions[0].x, 1);
    EXPECT_EQ(m.positions[2].x, 5);
    EXPECT_EQ(m.polygons[1].a, 2);
    EXPECT_EQ(m.polygons[2].a, 0);
    EXPECT_EQ(m.polygons[3].a, 1);
    EXPECT_EQ(m.polygons[1].b, 5);  // texture indices stay
    m.RemoveUnusedVertices();        // all used: unchanged
    EXPECT_EQ(m.positions.count, 3);
    EXPECT_EQ(m.polygons[1].a, 2);
}

// The "skipped" report names only polygons whose corners really lie outside
// the list, though the list shrinks between the walk that finds the used
// positions and the one that renumbers the corners.
TEST(PolyMeshOps, RemoveUnusedVerticesReportsOnlyBrokenPolygons) {
    static std::string logged;
    comms::SetLogListener([](const char* entry) { logged += entry; });
    struct Case {
        std::vector<std::vector<int>> polygons;
        int kept;
        const char* report;  // nullptr: no skip report
    } cases[] = {
        // Positions 0-2 unused: the corners 3-5 are past the new end of 3.
        {{{3, 4, 5}}, 3, nullptr},
        {{{5, 4, 3}, {0, 5, 4}}, 4, nullptr},
        // A corner past the old end: the polygon's other corners still count.
        {{{3, 4, 5}, {5, 4, 9}}, 3, "RemoveUnusedVertices: 1 polygon(s)"},
        {{{4, -1, 5}, {9, 3, 5}}, 3, "RemoveUnusedVertices: 2 polygon(s)"},
    };
    for (const Case& c : cases) {
        PolyMesh m;
        for (int i = 0; i < 6; ++i) m.positions.Add(cVec3(float(i), 0, 0));
        for (const std::vector<int>& p : c.polygons) {
            m.AddHeader(int(p.size()), 0, 0);
            for (int v : p) m.AddCorner(v);
        }
        logged.clear();
        m.RemoveUnusedVertices();
        EXPECT_EQ(m.positions.count, c.kept) << c.polygons.size();
        if (c.report)
            EXPECT_NE(logged.find(c.report), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find("skipped"), std::string::npos) << logged;
        // The kept corners name their old positions, the others stay outside.
        int h = 0;
        for (const std::vector<int>& p : c.polygons) {
            for (size_t k = 0; k < p.size(); ++k) {
                const int v = m.polygons[h + 1 + int(k)].a;
                if (p[k] >= 0 && p[k] < 6)
                    EXPECT_EQ(m.positions[v].x, float(p[k]));
                else
                    EXPECT_TRUE(v < 0 || v >= m.positions.count) << v;
            }
            h += int(p.size()) + 1;
        }
    }
    comms::SetLogListener(nullptr);
}

TEST(PolyMeshOps, ClearKeepsMaterialsAndColours) {
    PolyMesh m;
    m.name = "box.obj";
    m.positions.Add(cVec3(1, 2, 3));
    m.uvs.Add(cVec2(0, 0));
    AddPolygon(m, {0, 0, 0});
    m.materials.SetCount(1);
    m.vertexColours.Add(7);
    m.Clear();
    EXPECT_EQ(m.positions.count + m.uvs.count + m.polygons.count, 0);
    EXPECT_TRUE(m.name.IsEmpty());
    EXPECT_EQ(m.materials.count, 1);
    EXPECT_EQ(m.vertexColours.count, 1);
}

}  // namespace
}  // namespace comms
