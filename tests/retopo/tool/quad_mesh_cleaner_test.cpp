#include "retopo/tool/quad_mesh_cleaner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

#include "comms/io/polymesh.h"

namespace retopo {
namespace {

using comms::cVec3;

int AddFace(comms::PolyMesh& m, std::initializer_list<int> corners) {
    const int at = m.AddHeader(int(corners.size()), 0, 0);
    for (int v : corners) m.AddCorner(v);
    return at;
}

// A polygon of n corners on the unit circle, its vertices first.
int Ring(comms::PolyMesh& m, int n) {
    const int base = m.positions.count;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        m.positions.Add(cVec3(std::cos(a), std::sin(a), 0));
    }
    const int at = m.AddHeader(n, 0, 0);
    for (int i = 0; i < n; ++i) m.AddCorner(base + i);
    return at;
}

// Corner count -> number of live polygons.
std::map<int, int> Sides(const comms::PolyMesh& m) {
    std::map<int, int> out;
    for (int a = 0; a < m.polygons.count;) {
        const int n = m.polygons[a].a;
        if (n <= 0) {
            ++a;
            continue;
        }
        ++out[n];
        a += n + 1;
    }
    return out;
}

// Raises the valence of v by one with a quad of new vertices far away.
void Pad(comms::PolyMesh& m, int v) {
    const int b = m.positions.count;
    for (int i = 0; i < 3; ++i) m.positions.Add(cVec3(50.0f + float(b + i), 50.0f, 0));
    AddFace(m, {v, b, b + 1, b + 2});
}

TEST(QuadMeshCleaner, LargeFacesSplitIntoQuads) {
    const struct {
        int corners;
        std::map<int, int> after;
    } cases[] = {{8, {{4, 3}}}, {7, {{4, 1}, {5, 1}}}, {6, {{4, 2}}}, {5, {{5, 1}}}, {4, {{4, 1}}}};
    for (const auto& c : cases) {
        comms::PolyMesh m;
        Ring(m, c.corners);
        QuadMeshCleaner cleaner;
        cleaner.Attach(m);
        cleaner.SplitLargeFaces();
        EXPECT_EQ(Sides(m), c.after) << c.corners;
        cleaner.CompactFaces();
        EXPECT_EQ(Sides(m), c.after) << c.corners;
    }
}

TEST(QuadMeshCleaner, AHexagonWithThreePolesBecomesThreeQuads) {
    comms::PolyMesh m;
    const int hex = Ring(m, 6);
    for (int v : {1, 3, 5})
        for (int k = 0; k < 2; ++k) Pad(m, v);
    QuadMeshCleaner cleaner;
    cleaner.Attach(m);
    ASSERT_EQ(cleaner.Valence(1), 3);
    const int vertices = m.positions.count;
    cleaner.SplitHexagon(hex, true);
    EXPECT_EQ(Sides(m), (std::map<int, int>{{4, 9}}));  // 6 pads and 3 new
    ASSERT_EQ(m.positions.count, vertices + 1);
    const cVec3 centre = m.positions[vertices];
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    for (int v : {1, 3, 5}) EXPECT_EQ(cleaner.Valence(v), 4);
    EXPECT_EQ(cleaner.Valence(vertices), 3);
}

// A pentagon and a triangle with one quad between them:
//
//        Y ---- Z
//        |  U   | V
//   E -- X ---- C1 -- D
//   |  P |  Q1  | T /
//   A0 - B0 --- C0
//
// B1 (the pentagon's valence-3 corner) sits between B0 and X.
TEST(QuadMeshCleaner, APentagonAndATriangleVanishThroughTheirQuadRing) {
    comms::PolyMesh m;
    enum { A0, B0, B1, X, E, C0, C1, Y, Z, D, kCount };
    const cVec3 at[kCount] = {{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0, 1, 0},
                              {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1, 0}};
    for (const cVec3& p : at) m.positions.Add(p);
    const int pentagon = AddFace(m, {A0, B0, B1, X, E});
    AddFace(m, {B0, C0, C1, B1});  // Q1
    AddFace(m, {X, B1, C1, Y});    // U
    AddFace(m, {C1, D, Z, Y});     // V
    AddFace(m, {C0, D, C1});       // T
    Pad(m, B0);
    Pad(m, B0);

    {
        comms::PolyMesh shallow;
        shallow.Copy(m);
        QuadMeshCleaner cleaner;
        cleaner.Attach(shallow);
        EXPECT_FALSE(cleaner.FixPentagon(pentagon, 1));  // the triangle is two steps away
        EXPECT_EQ(Sides(shallow), Sides(m));
    }
    QuadMeshCleaner cleaner;
    cleaner.Attach(m);
    ASSERT_EQ(cleaner.Valence(B1), 3);
    ASSERT_EQ(cleaner.Valence(B0), 4);
    EXPECT_EQ(cleaner.FixPentagons(2), 1);
    EXPECT_EQ(Sides(m), (std::map<int, int>{{4, 5}}));  // P, U, V and the two pads
    // The collapsed edges met at their midpoints.
    EXPECT_NEAR(m.positions[B0].y, 0.25f, 1e-6f);
    EXPECT_NEAR(m.positions[C0].y, 0.5f, 1e-6f);
    EXPECT_EQ(cleaner.FixTriangles(8), 0);
}

TEST(QuadMeshCleaner, SubdivisionAndRelaxation) {
    comms::PolyMesh m;
    Ring(m, 4);
    m.positions.Add(cVec3(7, 7, 7));  // used by no polygon
    QuadMeshCleaner cleaner;
    cleaner.Attach(m);
    cleaner.Relax(0.0f);
    EXPECT_FLOAT_EQ(m.positions[0].x, 1.0f);
    cleaner.SubdivideToQuads(true);
    EXPECT_EQ(Sides(m), (std::map<int, int>{{4, 4}}));
    EXPECT_EQ(m.positions.count, 5 + 4 + 1);
    EXPECT_GE(cleaner.FaceOfEdge(0, m.polygons[2].a), 0);
    cleaner.Relax(1.0f);
    // The loose vertex stays where it was instead of falling to the origin.
    EXPECT_EQ(m.positions[4].x, 7.0f);
    EXPECT_LT(m.positions[0].x, 1.0f);
}

}  // namespace
}  // namespace retopo
