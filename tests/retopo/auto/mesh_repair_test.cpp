// Repair of polygon meshes: hole filling with quads or fans, the dropping
// of faces on non-manifold edges, the boundary loop search, and the clean-up
// of imported models before voxelisation.
#include <gtest/gtest.h>

#include <algorithm>

#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/support/recording_hooks.h"

namespace retopo {
namespace {

using comms::cVec3;
using fixture::AddPolygon;
using fixture::Polygons;

std::vector<int> Sizes(const std::vector<std::vector<int>>& polygons, size_t from) {
    std::vector<int> sizes;
    for (size_t i = from; i < polygons.size(); ++i) sizes.push_back(int(polygons[i].size()));
    return sizes;
}

TEST(CloseMeshHoles, HolesBecomeQuadsAndOnePolygon) {
    struct Case {
        int sides;
        std::vector<int> added;
    };
    const Case cases[] = {{4, {4}}, {5, {5}}, {6, {4, 4}}, {8, {4, 4, 4}}, {3, {3}}};
    for (const Case& c : cases) {
        comms::PolyMesh m;
        fixture::Prism(m, c.sides, true, false);
        const size_t before = Polygons(m).size();
        CloseMeshHoles(m, false, 1000000);
        const auto after = Polygons(m);
        EXPECT_EQ(Sizes(after, before), c.added) << c.sides << " sides";
        EXPECT_TRUE(fixture::ClosedAndOriented(m)) << c.sides << " sides";
        EXPECT_EQ(m.positions.count, 2 * c.sides);
    }
}

TEST(CloseMeshHoles, SixSidedHoleTakesTheClosestOppositeCornersFirst) {
    comms::PolyMesh m;
    fixture::Prism(m, 6, true, false);
    // Pull top corners 7 and 10 together: the first quad runs 7, 8, 9, 10.
    m.positions[7] = m.positions[7] * 0.5f + cVec3(0, 0, 2.5f);
    m.positions[10] = m.positions[10] * 0.5f + cVec3(0, 0, 2.5f);
    const size_t before = Polygons(m).size();
    CloseMeshHoles(m, false, 1000000);
    const auto after = Polygons(m);
    ASSERT_EQ(after.size(), before + 2);
    std::vector<int> first = after[before];
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{7, 8, 9, 10}));
}

TEST(CloseMeshHoles, FanAroundTheMeanOfTheLoop) {
    comms::PolyMesh m;
    fixture::Prism(m, 6, true, false);
    const size_t before = Polygons(m).size();
    CloseMeshHoles(m, true, 1000000);
    EXPECT_EQ(Sizes(Polygons(m), before), std::vector<int>(6, 3));
    ASSERT_EQ(m.positions.count, 13);
    const cVec3 c = m.positions[12];
    EXPECT_NEAR(c.x, 0, 1e-4);
    EXPECT_NEAR(c.y, 0, 1e-4);
    EXPECT_NEAR(c.z, 5, 1e-4);
    EXPECT_TRUE(fixture::ClosedAndOriented(m));
}

TEST(CloseMeshHoles, ClosedMeshKeepsItsPolygonsAndLongHolesStayOpen) {
    comms::PolyMesh closed;
    fixture::Prism(closed, 5);
    const auto before = Polygons(closed);
    CloseMeshHoles(closed, false, 1000000);
    EXPECT_EQ(Polygons(closed), before);
    EXPECT_EQ(closed.normals.count, closed.positions.count);

    comms::PolyMesh open;
    fixture::Prism(open, 8, true, false);
    const size_t count = Polygons(open).size();
    CloseMeshHoles(open, false, 8);  // the limit is exclusive
    EXPECT_EQ(Polygons(open).size(), count);
}

TEST(CloseMeshHoles, EdgeWithThreeFacesLosesThemAndTheHoleIsFilled) {
    comms::PolyMesh m;
    fixture::Prism(m, 4);
    // A fin on the side edge 1-5 (bottom 1, top 5).
    const int a = m.positions.Add(cVec3(30, 0, 0)), b = m.positions.Add(cVec3(30, 0, 5));
    AddPolygon(m, {1, a, b, 5});
    CloseMeshHoles(m, false, 1000000);
    for (const std::vector<int>& p : Polygons(m)) {
        EXPECT_EQ(std::count(p.begin(), p.end(), a), 0);
        EXPECT_EQ(std::count(p.begin(), p.end(), b), 0);
    }
    EXPECT_TRUE(fixture::ClosedAndOriented(m));
}

TEST(CloseMeshHoles, DamagedPolygonListIsSurvived) {
    comms::PolyMesh m;
    fixture::Prism(m, 4, true, false);
    AddPolygon(m, {0, 1, 999});  // a corner outside the positions
    m.AddHeader(50, 0, 0);       // corners run past the list
    m.AddCorner(0);
    CloseMeshHoles(m, false, 1000000);
    CleanUpMeshFirstPass(m, 3);
    CleanUpMeshSecondPass(m, 10);
    SUCCEED();
}

// Squares that touch only at their corners, as on the black fields of a
// chessboard: every inner corner has two border edges in and two out, so
// the borders branch everywhere and the simple paths along them are too
// many to walk. The filling ends, says so, and keeps the model's faces.
TEST(CloseMeshHoles, BordersThatBranchEverywhereEndWithAMessage) {
    testing_support::RecordingHooks hooks;
    comms::PolyMesh m;
    const int n = 24;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.positions.Add(cVec3(float(i), float(j), 0));
    auto at = [&](int i, int j) { return j * (n + 1) + i; };
    int squares = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if ((i + j) % 2 == 0) {
                AddPolygon(m, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                ++squares;
            }
    CloseMeshHoles(m, false, 1000000);
    EXPECT_TRUE(hooks.Logged("Closing holes")) << "the filling ran out of time without a word";
    const auto after = Polygons(m);
    ASSERT_GE(int(after.size()), squares);
    for (int k = 0; k < squares; ++k) EXPECT_EQ(after[size_t(k)].size(), 4u);
}

TEST(BoundaryLoop, ShortestLoopWinsAndNoneWhenOpen) {
    BoundaryTable t(64);
    // From 1 a long way (3, 4, 5) back to 0 is filed before the short one (2).
    for (auto [f, to] : std::initializer_list<std::pair<int, int>>{{0, 1}, {1, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 2}, {2, 0}})
        t.Add(f, to);
    auto loop = FindShortestBoundaryLoop(1, {0, 1}, t);
    ASSERT_TRUE(loop);
    EXPECT_EQ(*loop, (std::vector<int32_t>{0, 1, 2}));

    BoundaryTable open(64);
    open.Add(0, 1);
    open.Add(1, 2);
    EXPECT_FALSE(FindShortestBoundaryLoop(1, {0, 1}, open));

    // A long ordinary loop is followed without running out of stack.
    BoundaryTable ring(4096);
    const int n = 200000;
    for (int i = 0; i < n; ++i) ring.Add(i, (i + 1) % n);
    loop = FindShortestBoundaryLoop(1, {0, 1}, ring);
    ASSERT_TRUE(loop);
    EXPECT_EQ(int(loop->size()), n);
}

// ---- clean-up before voxelisation

// A closed box (six quads), a loose triangle and a loose pair of triangles.
void BoxWithLooseBits(comms::PolyMesh& m) {
    fixture::Prism(m, 4);
    const int base = m.positions.count;
    for (int i = 0; i < 7; ++i) m.positions.Add(cVec3(50.0f + float(i), float(i % 2), 0));
    AddPolygon(m, {base, base + 1, base + 2});
    AddPolygon(m, {base + 3, base + 4, base + 5});
    AddPolygon(m, {base + 3, base + 5, base + 6});
}

TEST(CleanUpFirstPass, PiecesAtOrBelowTheThresholdGo) {
    // A piece of two or more polygons counts one more than it has.
    const int cases[][2] = {{0, 9}, {1, 8}, {2, 8}, {3, 6}, {6, 6}, {7, 0}};
    for (const auto& c : cases) {
        comms::PolyMesh m;
        BoxWithLooseBits(m);
        const int positions = m.positions.count;
        CleanUpMeshFirstPass(m, c[0]);
        EXPECT_EQ(int(Polygons(m).size()), c[1]) << "threshold " << c[0];
        EXPECT_EQ(m.positions.count, positions);
    }
    comms::PolyMesh m;
    BoxWithLooseBits(m);
    CleanUpMeshFirstPass(m, 3);
    comms::PolyMesh box;
    fixture::Prism(box, 4);
    EXPECT_EQ(Polygons(m), Polygons(box));
}

TEST(CleanUpSecondPass, ShortBorderLoopsGetAFan) {
    // A tetrahedron without one face: a triangular hole.
    auto holed = [](comms::PolyMesh& m) {
        for (const cVec3& p : {cVec3(0, 0, 0), cVec3(6, 0, 0), cVec3(0, 6, 0), cVec3(0, 0, 6)}) m.positions.Add(p);
        AddPolygon(m, {0, 2, 1});
        AddPolygon(m, {0, 1, 3});
        AddPolygon(m, {1, 2, 3});
    };
    comms::PolyMesh m;
    holed(m);
    CleanUpMeshSecondPass(m, 4);
    ASSERT_EQ(Polygons(m).size(), 6u);
    ASSERT_EQ(m.positions.count, 5);
    EXPECT_NEAR(m.positions[4].x, 0, 1e-5);
    EXPECT_NEAR(m.positions[4].y, 2, 1e-5);
    EXPECT_NEAR(m.positions[4].z, 2, 1e-5);
    EXPECT_TRUE(fixture::ClosedAndOriented(m));

    comms::PolyMesh tight;
    holed(tight);
    CleanUpMeshSecondPass(tight, 3);  // the loop has maxLoop vertices: open
    EXPECT_EQ(Polygons(tight).size(), 3u);

    comms::PolyMesh closed;
    fixture::Prism(closed, 4);
    const auto before = Polygons(closed);
    CleanUpMeshSecondPass(closed, 100);
    EXPECT_EQ(Polygons(closed), before);
}

}  // namespace
}  // namespace retopo
