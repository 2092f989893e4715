#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "scene/model/cell_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

std::vector<int> FacesOnEdge(const PaintScene& s, uint32_t a, uint32_t b) {
    std::vector<int> out;
    UniHash<UniKey2, int>::Iterator it;
    s.EdgeFaces.BeginKey(UniKey2(a, b), it);
    while (const int* f = s.EdgeFaces.NextValue(it)) out.push_back(*f);
    return out;
}

std::set<std::pair<int, int>> CornerEdgeSet(const PaintScene& s) {
    std::set<std::pair<int, int>> out;
    decltype(s.CornerEdges)::Iterator it;
    s.CornerEdges.Begin(it);
    for (int i = s.CornerEdges.NextIndex(it); i >= 0; i = s.CornerEdges.NextIndex(it))
        out.insert({int(s.CornerEdges.NodeAt(i)->key.k1), int(s.CornerEdges.NodeAt(i)->key.k2)});
    return out;
}

TEST(SceneTopology, AddVertexNormalCornerAndFace) {
    PaintScene s;
    EXPECT_EQ(s.AddVertex(1, 2, 3), 0);
    EXPECT_EQ(s.AddVertex(-4, 5, 0), 1);
    const SceneVertex& v = s.Vertices[1];
    EXPECT_EQ(v.Weight, 1.0f);
    EXPECT_EQ(v.Mark, 0);
    EXPECT_EQ(v.Level, 0);
    // The first point makes the inverted box its own.
    EXPECT_EQ(s.Bounds.min, comms::cVec3(-4, 2, 0));
    EXPECT_EQ(s.Bounds.max, comms::cVec3(1, 5, 3));

    EXPECT_EQ(s.AddNormal(0, 3, 4), 0);
    EXPECT_FLOAT_EQ(s.Normals[0].y, 0.6f);
    EXPECT_FLOAT_EQ(s.Normals[0].z, 0.8f);

    int c0 = s.AddCorner(test::MakeCorner(0, 0.25f, 0.5f));
    EXPECT_EQ(s.Corners[c0].U, 0.25f);

    // The first corner of face n (n = face count) makes the face record.
    s.AddFaceCorner(0, c0);
    ASSERT_EQ(s.Faces.Count(), 1);
    EXPECT_EQ(s.Faces[0].Width, 0);
    EXPECT_EQ(s.Faces[0].Visible, 1);
    s.AddFaceCorner(0, c0);
    EXPECT_EQ(s.Faces.Count(), 1);
    // Indices beyond the next face, or negative ones, are refused.
    s.AddFaceCorner(5, c0);
    s.AddFaceCorner(-1, c0);
    EXPECT_EQ(s.Faces.Count(), 1);
    EXPECT_EQ(s.FaceCorners.Count(5), 0);
    EXPECT_EQ(s.FaceCorners.Count(-1), 0);
}

TEST(SceneTopology, GetFaceCornersDropsTheClosingRepeat) {
    PaintScene s;
    for (int i = 0; i < 4; ++i) s.AddVertex(float(i), 0, 0);
    int quad = test::AddFace(s, {0, 1, 2, 3});
    int tri = test::AddFace(s, {0, 1, 2});
    EXPECT_EQ(s.FaceCorners.Count(quad), 5);

    DynArray<int> list;
    list.Add(42);
    EXPECT_EQ(s.GetFaceCorners(quad, list), 4);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list[0], 42);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[4], 3);
    EXPECT_EQ(s.GetFaceCorners(tri, list), 3);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(s.GetFaceCorners(99, list), 0);
    EXPECT_EQ(list.Count(), 8);
}

// Two quads sharing the edge of vertices 1-4, built on shared corners:
//   3---4---5
//   | A | B |
//   0---1---2
TEST(SceneTopology, EdgeTableAndCornerEdges) {
    PaintScene s;
    for (int i = 0; i < 6; ++i) s.AddVertex(float(i % 3), float(i / 3), 0);
    for (int i = 0; i < 6; ++i) s.AddCorner(test::MakeCorner(i));
    int a = test::AddFaceOnCorners(s, {0, 1, 4, 3});
    int b = test::AddFaceOnCorners(s, {1, 2, 5, 4});
    s.AddFaceEdges(a);
    s.AddFaceEdges(b);
    s.AddFaceEdges(a);  // each (edge, face) pair once

    EXPECT_EQ(FacesOnEdge(s, 1, 4), (std::vector<int>{a, b}));
    EXPECT_EQ(FacesOnEdge(s, 0, 3), std::vector<int>{a});  // closing edge, smaller index first
    EXPECT_EQ(FacesOnEdge(s, 3, 0), std::vector<int>{});
    EXPECT_EQ(s.EdgeFaces.NodesInUse(), 8);

    s.BuildCornerEdges();
    const std::set<std::pair<int, int>> want = {{0, 1}, {1, 4}, {3, 4}, {0, 3}, {1, 2}, {2, 5}, {4, 5}};
    EXPECT_EQ(CornerEdgeSet(s), want);
    EXPECT_EQ(s.CornerEdges.NodesInUse(), 7) << "the shared pair is stored once";

    s.RemoveFaceTopology(a);
    EXPECT_EQ(FacesOnEdge(s, 1, 4), std::vector<int>{b});
    EXPECT_EQ(FacesOnEdge(s, 0, 1), std::vector<int>{});
    EXPECT_EQ(s.FaceCorners.Count(a), 0);
    EXPECT_EQ(s.FaceCorners.Count(b), 5);
    EXPECT_EQ(s.Faces.Count(), 2);  // the record stays for the caller

    // PutFacesInCells rebuilds the corner edges from what is left.
    s.PutFacesInCells();
    EXPECT_EQ(CornerEdgeSet(s), (std::set<std::pair<int, int>>{{1, 2}, {2, 5}, {4, 5}, {1, 4}}));
}

TEST(SceneTopology, CountPolygons) {
    PaintScene s;
    EXPECT_EQ(s.CountPolygons(), 0);
    s.PolygonCorners.Add(3, 0);
    s.PolygonCorners.Add(0, 1);
    EXPECT_EQ(s.CountPolygons(), 4);
}

TEST(ExpandFaceGrid, SplitsEachFaceIntoItsSubFaceBlock) {
    DynArray<int> one;
    one.Add(7);
    ExpandFaceGrid(one, 10);
    EXPECT_EQ(std::vector<int>(one.begin(), one.end()), (std::vector<int>{7, 31, 32, 33}));

    // A 2 x 2 grid [0 1; 2 3] with four faces: the new faces start at 4.
    DynArray<int> grid;
    for (int i = 0; i < 4; ++i) grid.Add(i);
    ExpandFaceGrid(grid, 4);
    const std::vector<int> want = {0, 4, 1, 7,     //
                                   5, 6, 8, 9,     //
                                   2, 10, 3, 13,   //
                                   11, 12, 14, 15};
    EXPECT_EQ(std::vector<int>(grid.begin(), grid.end()), want);

    // Two levels of a single face: the second level's first new face is 4x.
    DynArray<int> twice;
    twice.Add(0);
    ExpandFaceGrid(twice, 1);
    ExpandFaceGrid(twice, 4);
    std::vector<int> got(twice.begin(), twice.end());
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), 16u);

    DynArray<int> odd;
    for (int i = 0; i < 3; ++i) odd.Add(i);
    ExpandFaceGrid(odd, 3);
    EXPECT_EQ(odd.Count(), 3) << "not a square grid: left alone";
}

TEST(FaceIndexMapTest, IdentityMapsForAModelWithoutSubdivision) {
    PaintScene s;
    s.AddVertex(0, 0, 0);
    for (int f = 0; f < 3; ++f) {
        test::AddFace(s, {0, 0, 0});
        s.PolygonCorners.Add(f, f);
    }
    s.RefreshFaceIndexMaps();
    EXPECT_EQ(std::vector<int>(s.FaceIndexMap.begin(), s.FaceIndexMap.end()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::vector<int>(s.FaceIndexUnmap.begin(), s.FaceIndexUnmap.end()), (std::vector<int>{0, 1, 2}));
    // A filled map is kept.
    s.FaceIndexMap[1] = 9;
    s.RefreshFaceIndexMaps();
    EXPECT_EQ(s.FaceIndexMap[1], 9);
}

TEST(FaceIndexMapTest, SubdividedModelUnmapsWhatTheMapBuilderGives) {
    PaintScene s;
    s.AddVertex(0, 0, 0);
    for (int f = 0; f < 4; ++f) test::AddFace(s, {0, 0, 0});
    s.SubdivisionWeights.Add(SubdivisionWeight{0, 0, 1.0f});

    // The model holds no polygons, so the map builder fills nothing: the maps
    // stay as they are.
    s.RefreshFaceIndexMaps();
    EXPECT_EQ(s.FaceIndexMap.Count(), 0);
    EXPECT_EQ(s.FaceIndexUnmap.Count(), 0);

    // Faces 0 and 2 come from polygon 0, face 1 from polygon 1, face 3 from
    // none; the unmap names the highest face of each polygon.
    for (int p : {0, 1, 0, -1}) s.FaceIndexMap.Add(p);
    s.AppendFaceIndexUnmap();
    EXPECT_EQ(std::vector<int>(s.FaceIndexUnmap.begin(), s.FaceIndexUnmap.end()),
              (std::vector<int>{2, 1, -1, -1}));
    // A full map is kept.
    s.RefreshFaceIndexMaps();
    EXPECT_EQ(std::vector<int>(s.FaceIndexMap.begin(), s.FaceIndexMap.end()), (std::vector<int>{0, 1, 0, -1}));

    // A map that names polygons past the unmap's end does no harm.
    PaintScene t;
    t.FaceIndexMap.Add(1000);
    t.AppendFaceIndexUnmap();
    EXPECT_EQ(std::vector<int>(t.FaceIndexUnmap.begin(), t.FaceIndexUnmap.end()), std::vector<int>{-1});
}

}  // namespace
}  // namespace scene
