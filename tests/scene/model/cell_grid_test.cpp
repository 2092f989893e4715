#include "scene/model/cell_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "scene/model/paint_scene.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

using Cell = std::tuple<int, int, int>;

Cell ToCell(const UniKey3& k) { return {int(k.k1), int(k.k2), int(k.k3)}; }
UniKey3 Key(int x, int y, int z) { return UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)); }

template <class V>
std::vector<V> ValuesOf(const UniHash<UniKey3, V>& t, const UniKey3& k) {
    std::vector<V> out;
    typename UniHash<UniKey3, V>::Iterator it;
    t.BeginKey(k, it);
    while (const V* v = t.NextValue(it)) out.push_back(*v);
    return out;
}

template <class K, class V>
std::vector<K> KeysOf(const UniHash<K, V>& t) {
    std::vector<K> out;
    typename UniHash<K, V>::Iterator it;
    t.Begin(it);
    for (int i = t.NextIndex(it); i >= 0; i = t.NextIndex(it)) out.push_back(t.NodeAt(i)->key);
    return out;
}

TEST(CellGridHelpers, FloorDivAndCellCoordinates) {
    struct Case { int a, b, want; } cases[] = {
        {0, 8, 0}, {7, 8, 0}, {8, 8, 1}, {-1, 8, -1}, {-8, 8, -1}, {-9, 8, -2}, {-17, 8, -3}, {3, 1, 3}, {-3, 1, -3}};
    for (const Case& c : cases) EXPECT_EQ(FloorDiv(c.a, c.b), c.want) << c.a << "/" << c.b;

    EXPECT_EQ(CellCoordinate(-0.5f, 1.0f), -1);
    EXPECT_EQ(CellCoordinate(3.2f, 1.0f), 3);
    EXPECT_EQ(CellCoordinate(-2.0f, 1.0f), -2);
    EXPECT_EQ(CellCoordinate(1.5f, 0.5f), 3);
    // Values that make no cell number are pinned, never converted blindly.
    EXPECT_EQ(CellCoordinate(NAN, 1.0f), 0);
    EXPECT_EQ(CellCoordinate(INFINITY, 1.0f), 1 << 30);
    EXPECT_EQ(CellCoordinate(-1e30f, 1.0f), -(1 << 30));
}

// 25 faces around one reference point keep the cell size at 1: the grid is
// already at its target density.
TEST(CellGrid, FilesFacesByLoopMeanIntoFineAndCoarseCells) {
    PaintScene s;
    s.DisplayScale = 2.0f;
    // The loop repeats the first corner, so the reference y is
    // (2 * 4.1 + 2 * 2.3) / 4 = 3.2; the plain mean of the three corners
    // (2.9) would lie in another cell.
    int a = s.AddVertex(-0.5f, 4.1f, 8.0f);
    int b = s.AddVertex(-0.5f, 2.3f, 8.0f);
    int c = s.AddVertex(-0.5f, 2.3f, 8.0f);
    for (int i = 0; i < 25; ++i) test::AddFace(s, {a, b, c});

    s.PutFacesInCells();

    EXPECT_FLOAT_EQ(s.CellSize, 1.0f);
    std::vector<int> faces = ValuesOf(s.CellFaces, Key(-1, 3, 8));
    EXPECT_EQ(faces.size(), 25u);
    EXPECT_EQ(faces.front(), 0);
    EXPECT_EQ(faces.back(), 24);
    for (int f = 0; f < 25; ++f) {
        EXPECT_EQ(s.Faces[f].Cell[0], -1);
        EXPECT_EQ(s.Faces[f].Cell[1], 3);
        EXPECT_EQ(s.Faces[f].Cell[2], 8);
    }
    EXPECT_EQ(ValuesOf(s.CoarseCellFaces, Key(-1, 0, 1)).size(), 25u);
    EXPECT_EQ(ValuesOf(s.CoarseCellFlags, Key(-1, 0, 1)), std::vector<int>{1});
    std::vector<UniKey3> fine = ValuesOf(s.CoarseCellRecords, Key(-1, 0, 1));
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(ToCell(fine[0]), Cell(-1, 3, 8));

    // Boxes are in display units.
    const CellBoundsRecord* box = s.CellBounds.Get(Key(-1, 3, 8));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Valid, 1);
    EXPECT_FLOAT_EQ(box->Box.min.y, 4.6f);
    EXPECT_FLOAT_EQ(box->Box.max.y, 8.2f);
    EXPECT_FLOAT_EQ(box->Box.min.z, 16.0f);
    const CellBoundsRecord* coarseBox = s.CoarseCellBounds.Get(Key(-1, 0, 1));
    ASSERT_NE(coarseBox, nullptr);
    EXPECT_FLOAT_EQ(coarseBox->Box.max.y, 8.2f);

    // Every vertex is marked, and the scene held no other cell.
    for (const SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 1);
    EXPECT_EQ(s.CellFaces.NodesInUse(), 25);
    EXPECT_EQ(s.CellBounds.NodesInUse(), 1);
}

// A plane of 40 x 40 quads: the grid invariants, checked against the cells
// recomputed from the final cell size.
TEST(CellGrid, PlaneOfQuadsKeepsTablesConsistent) {
    PaintScene s;
    const int n = 40;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) s.AddVertex(float(i) * 0.37f - 5.0f, float(j) * 0.37f - 3.0f, 0.25f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int v = j * (n + 1) + i;
            test::AddFace(s, {v, v + 1, v + n + 2, v + n + 1});
        }

    s.PutFacesInCells();

    const float size = s.CellSize;
    ASSERT_GT(size, 0.0f);
    std::map<Cell, std::vector<int>> fine;
    std::map<Cell, std::set<Cell>> coarseToFine;
    std::map<Cell, std::vector<int>> coarseFaces;
    for (int f = 0; f < s.Faces.Count(); ++f) {
        DynArray<int> corners;
        s.GetFaceCorners(f, corners);
        comms::cVec3 sum(0, 0, 0);
        for (int k = 0; k <= corners.Count(); ++k)  // the loop: first corner twice
            sum += s.Vertices[int(s.Corners[corners[k % corners.Count()]].VertexIndex)].Position;
        comms::cVec3 ref = sum / float(corners.Count() + 1);
        Cell c{int(std::floor(ref.x / size)), int(std::floor(ref.y / size)), int(std::floor(ref.z / size))};
        Cell k{FloorDiv(std::get<0>(c), 8), FloorDiv(std::get<1>(c), 8), FloorDiv(std::get<2>(c), 8)};
        fine[c].push_back(f);
        coarseToFine[k].insert(c);
        coarseFaces[k].push_back(f);
        EXPECT_EQ(Cell(s.Faces[f].Cell[0], s.Faces[f].Cell[1], s.Faces[f].Cell[2]), c);
    }
    // Faces per occupied cell are driven towards 25.
    double mean = double(s.Faces.Count()) / double(fine.size());
    EXPECT_GT(mean, 10.0);
    EXPECT_LT(mean, 60.0);

    EXPECT_EQ(int(KeysOf(s.CellFaces).size()), s.Faces.Count());
    for (const auto& [cell, faces] : fine) {
        auto [x, y, z] = cell;
        EXPECT_EQ(ValuesOf(s.CellFaces, Key(x, y, z)), faces);
    }
    int recordCount = 0;
    for (const auto& [coarse, cells] : coarseToFine) {
        auto [x, y, z] = coarse;
        std::vector<UniKey3> listed = ValuesOf(s.CoarseCellRecords, Key(x, y, z));
        std::multiset<Cell> got;
        for (const UniKey3& k : listed) got.insert(ToCell(k));
        EXPECT_EQ(got, std::multiset<Cell>(cells.begin(), cells.end())) << "each fine cell once";
        EXPECT_EQ(ValuesOf(s.CoarseCellFlags, Key(x, y, z)).size(), 1u);
        EXPECT_EQ(ValuesOf(s.CoarseCellFaces, Key(x, y, z)), coarseFaces[coarse]) << "in face order";
        recordCount += int(listed.size());

        // The coarse box is the union of its fine boxes.
        comms::cBounds u = comms::cBounds::Empty();
        for (const Cell& c : cells) {
            auto [cx, cy, cz] = c;
            const CellBoundsRecord* r = s.CellBounds.Get(Key(cx, cy, cz));
            ASSERT_NE(r, nullptr);
            u.Union(r->Box);
        }
        const CellBoundsRecord* cr = s.CoarseCellBounds.Get(Key(x, y, z));
        ASSERT_NE(cr, nullptr);
        EXPECT_EQ(cr->Box.min, u.min);
        EXPECT_EQ(cr->Box.max, u.max);
    }
    EXPECT_EQ(recordCount, int(fine.size()));
    EXPECT_EQ(s.CoarseCellFlags.NodesInUse(), int(coarseToFine.size()));

    // A second filing gives the same cells and keeps the sized tables.
    uint32_t buckets = s.CellFaces.BucketCount();
    s.PutFacesInCells();
    EXPECT_EQ(s.CellFaces.BucketCount(), buckets);
    EXPECT_EQ(s.CellFaces.NodesInUse(), s.Faces.Count());
}

TEST(CellGrid, CrowdedCellShrinksInEachOfThreePasses) {
    PaintScene s;
    // 100 faces inside a box of 0.01 that stays in one cell of sizes 1, 0.5
    // and 0.25: each pass halves the size (sqrt(100 / 25) = 2).
    int a = s.AddVertex(0.20f, 0.20f, 0.20f);
    int b = s.AddVertex(0.21f, 0.20f, 0.20f);
    int c = s.AddVertex(0.20f, 0.21f, 0.20f);
    for (int i = 0; i < 100; ++i) test::AddFace(s, {a, b, c});
    s.PutFacesInCells();
    EXPECT_FLOAT_EQ(s.CellSize, 0.125f);
    // The tables were sized by the occupied-cell count of this first fill.
    EXPECT_EQ(s.CellFaces.BucketCount(), 1u);
}

TEST(CellGrid, UnusableCellSizeStartsOverAtOne) {
    for (float bad : {0.0f, -2.0f, NAN, INFINITY}) {
        PaintScene s;
        int a = s.AddVertex(0.1f, 0.1f, 0.1f);
        for (int i = 0; i < 25; ++i) test::AddFace(s, {a, a, a});
        s.CellSize = bad;
        s.PutFacesInCells();
        EXPECT_FLOAT_EQ(s.CellSize, 1.0f) << bad;
        EXPECT_EQ(ValuesOf(s.CellFaces, Key(0, 0, 0)).size(), 25u);
    }
}

struct UVCase {
    const char* name;
    float u0, u1, v0, v1;
    std::set<std::pair<int, int>> cells;  // empty: not filed
    int entries;                          // one per cell visited, wrapped or not
};

TEST(CellGrid, TextureSpaceGridWrapsAndSkipsHugeRectangles) {
    auto span = [](int i0, int i1, int j0, int j1) {
        std::set<std::pair<int, int>> out;
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) out.insert({((i % 64) + 64) % 64, ((j % 64) + 64) % 64});
        return out;
    };
    const UVCase cases[] = {
        {"wraps past u = 1", 0.99f, 1.02f, 0.5f, 0.5f, {{63, 32}, {0, 32}, {1, 32}}, 3},
        {"negative u", -0.02f, 0.0f, 0.25f, 0.26f, span(-2, 0, 16, 16), 3},
        {"299 cells wide", 0.0f, 299.5f / 64.0f, 0.1f, 0.1f, span(0, 299, 6, 6), 300},
        {"300 cells wide", 0.0f, 300.5f / 64.0f, 0.1f, 0.1f, {}, 0},
        {"300 cells high", 0.1f, 0.1f, 0.0f, 300.5f / 64.0f, {}, 0},
    };
    for (const UVCase& uc : cases) {
        PaintScene s;
        int v0 = s.AddVertex(0, 0, 0), v1 = s.AddVertex(1, 0, 0), v2 = s.AddVertex(1, 1, 0);
        int f = test::AddFace(s, {v0, v1, v2}, {{uc.u0, uc.v0}, {uc.u1, uc.v0}, {uc.u1, uc.v1}});
        int bare = test::AddFace(s, {v0, v1, v2}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
        test::GivePatch(s, f, 2, 2);
        s.PutFacesInCells();

        std::set<std::pair<int, int>> got;
        for (const UniKey2& k : KeysOf(s.UVGridFaces)) got.insert({int(k.k1), int(k.k2)});
        EXPECT_EQ(got, uc.cells) << uc.name;
        EXPECT_EQ(s.UVGridFaces.NodesInUse(), uc.entries) << uc.name;
        (void)bare;  // a face without patch or texel list is never filed
    }
}

TEST(CellGrid, EmptySceneOnlyEmptiesTables) {
    PaintScene s;
    s.CellFaces.Add(Key(1, 2, 3), 7);
    s.UVGridFaces.Add(UniKey2(1, 1), 7);
    s.PutFacesInCells();
    EXPECT_EQ(s.CellFaces.NodesInUse(), 0);
    EXPECT_EQ(s.UVGridFaces.NodesInUse(), 0);
    EXPECT_FLOAT_EQ(s.CellSize, 1.0f);
}

TEST(CellGrid, FacesNamingMissingCornersOrVerticesAreSkipped) {
    PaintScene s;
    int a = s.AddVertex(0.5f, 0.5f, 0.5f);
    int good = test::AddFace(s, {a, a, a});
    // A loop that names a corner past the corner array, and one whose corner
    // names a vertex past the vertex array (as a damaged file could).
    s.AddFaceCorner(1, 9999);
    s.AddFaceCorner(1, 9999);
    int badVertex = s.AddCorner(test::MakeCorner(500));
    s.AddFaceCorner(2, badVertex);
    s.AddFaceCorner(2, badVertex);
    // A loop under a face index with no face record is refused outright.
    s.AddFaceCorner(7, 0);
    EXPECT_EQ(s.Faces.Count(), 3);
    EXPECT_EQ(s.FaceCorners.Count(7), 0);

    s.PutFacesInCells();
    EXPECT_EQ(s.CellFaces.NodesInUse(), 1);
    std::vector<int> listed;
    for (const UniKey3& k : KeysOf(s.CellFaces)) listed = ValuesOf(s.CellFaces, k);
    EXPECT_EQ(listed, std::vector<int>{good});
}

}  // namespace
}  // namespace scene
