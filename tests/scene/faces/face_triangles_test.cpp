/*
 * Checks how faces become triangles and how faces are gathered into grids per polygon. The scenes
 * store a face as a loop of corner indices in FaceCorners, closed by repeating the first corner,
 * and the tests that add their own faces keep to that form. AppendFaceTriangles turns such a loop
 * into corner triples. BuildPolygonGrids needs PolygonCorners filled beforehand, and for
 * subdivided polygons the face index maps too; it lays the faces, vertices and corners out row by
 * row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "scene/model/cell_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

// Copies the list into a vector, which gtest can compare and print.
std::vector<int> Triangles(const app::TriangulatedPolygon& p) {
    return std::vector<int>(p.triangles.begin(), p.triangles.end());
}

// Adds a face of the given corner positions (z = 0) and returns its index;
// corner indices are consecutive from the returned first corner.
int AddPolygonFace(PaintScene& s, const std::vector<std::pair<float, float>>& points, int* firstCorner) {
    // Faces are appended at the end, so the present count is the index the new face will get; its
    // corners are filed under that key before the face exists.
    const int f = s.Faces.NValues;
    int first = -1;
    for (auto [x, y] : points) {
        SceneVertex v{};
        v.Position = comms::cVec3(x, y, 0);
        FaceCorner c{};
        c.VertexIndex = uint32_t(s.Vertices.Add(v));
        const int ci = s.Corners.Add(c);
        if (first < 0) first = ci;
        s.FaceCorners.Add(f, ci);
    }
    // Closes the loop: a triangle has four entries, the last equal to the first.
    s.FaceCorners.Add(f, first);
    s.Faces.Add(FacePatch());
    *firstCorner = first;
    return f;
}

TEST(FaceTriangles, QuadsTrianglesAndLongerPolygons) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);  // face 1 has corners 4..7
    app::TriangulatedPolygon p;
    // A marker value that shows whether a call appends to the list or starts it afresh.
    p.triangles.Add(42);
    s.AppendFaceTriangles(p, 1, true);
    // The quick path splits the quad 4 5 6 7 along the diagonal 4-6 and leaves the 42 in front.
    EXPECT_EQ(Triangles(p), (std::vector<int>{42, 4, 5, 6, 4, 6, 7}));
    // Without the quick path the polygon holds this face alone.
    s.AppendFaceTriangles(p, 1, false);
    // Six indices, not nine: the earlier content is gone. Which diagonal is used is left open, so
    // the corners are only checked for their range.
    ASSERT_EQ(p.triangles.count, 6);
    EXPECT_EQ(p.points3D.count, 4);
    for (int c : Triangles(p)) EXPECT_TRUE(c >= 4 && c <= 7) << c;

    int first = 0;
    const int tri = AddPolygonFace(s, {{0, 0}, {1, 0}, {0, 1}}, &first);
    s.AppendFaceTriangles(p, tri, true);  // not a quad: triangulated
    EXPECT_EQ(Triangles(p), (std::vector<int>{first, first + 1, first + 2}));

    // A concave pentagon: three triangles over its own corners, covering
    // every corner, none outside the face.
    const int pent = AddPolygonFace(s, {{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}}, &first);
    s.AppendFaceTriangles(p, pent, false);
    // A polygon of n corners gives n - 2 triangles: 5 - 2 = 3, thus 9 indices. The corner at (1,
    // 0.5) makes the outline concave.
    ASSERT_EQ(p.triangles.count, 9);
    std::set<int> used(p.triangles.begin(), p.triangles.end());
    EXPECT_EQ(used, (std::set<int>{first, first + 1, first + 2, first + 3, first + 4}));

    // A face without corners gives nothing.
    s.AppendFaceTriangles(p, 999, false);
    EXPECT_EQ(p.triangles.count, 0);
}

}  // namespace
}  // namespace scene

namespace scene {
namespace {

TEST(FaceIndexMaps, OutsideTheMapsIsMinusOne) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);
    UniHash<int, int>::Iterator it;
    for (int f = 0; f < 4; ++f) {
        // BeginKey restarts the shared iterator for face f. Copying the loops makes each face a
        // polygon of its own, with the same index.
        s.FaceCorners.BeginKey(f, it);
        while (const int* c = s.FaceCorners.NextValue(it)) s.PolygonCorners.Add(f, *c);
    }
    EXPECT_EQ(s.MapFaceIndex(3), 3);  // identity maps made on first use
    EXPECT_EQ(s.UnmapFaceIndex(2), 2);
    // Below the first index, one past the last of the four faces, and far outside.
    for (int i : {-1, 4, 1000}) {
        EXPECT_EQ(s.MapFaceIndex(i), -1);
        EXPECT_EQ(s.UnmapFaceIndex(i), -1);
    }
}

TEST(PolygonGrids, OneCellPerPolygonWithoutSubdivision) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);
    UniHash<int, int>::Iterator it;
    for (int f = 0; f < 4; ++f) {
        s.FaceCorners.BeginKey(f, it);
        while (const int* c = s.FaceCorners.NextValue(it)) s.PolygonCorners.Add(f, *c);
    }
    s.BuildPolygonGrids(s.SubFaceLists);
    ASSERT_EQ(s.SubFaceLists.NValues, 4);
    SubFaceList& l = *s.SubFaceLists[3];  // face 3: vertices 4, 5, 8, 7 of the 3 x 3 lattice
    EXPECT_EQ(l.GridWidth, 1);
    EXPECT_EQ(l.GridHeight, 1);
    EXPECT_EQ(std::vector<int>(l.Faces.begin(), l.Faces.end()), std::vector<int>{3});
    EXPECT_EQ(std::vector<int>(l.Vertices.begin(), l.Vertices.end()), (std::vector<int>{4, 5, 7, 8}));
    // The loop runs around the face, the grid runs row by row, so the last two entries trade
    // places: vertices 4, 5, 8, 7 become 4, 5, 7, 8, and corners 12 to 15 become 12, 13, 15, 14.
    EXPECT_EQ(std::vector<int>(l.CornerIndices.begin(), l.CornerIndices.end()), (std::vector<int>{12, 13, 15, 14}));
    EXPECT_EQ(l.GetParent(), static_cast<BaseClass*>(&s.SubFaceLists));
}

TEST(PolygonGrids, TwoSubdivisionPassesGiveFourByFourGrids) {
    // One imported quad cut twice: faces numbered as uniform subdivision
    // numbers them, laid out on a 5 x 5 vertex lattice.
    PaintScene s;
    DynArray<int> layout;
    layout.Add(0);
    // The second argument is the number of faces before the cut: 1 grows to 4, then 4 to 16.
    ExpandFaceGrid(layout, 1);
    ExpandFaceGrid(layout, 4);
    ASSERT_EQ(layout.NValues, 16);
    // A cut face keeps its number for one quarter and gets three new ones: those of face 0 start
    // at 4, those of face 1 at 4 + 3 = 7.
    EXPECT_EQ((std::vector<int>{layout[0], layout[1], layout[2], layout[3]}), (std::vector<int>{0, 4, 1, 7}));
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x) {
            SceneVertex v{};
            v.Position = comms::cVec3(float(x), float(y), 0);
            s.Vertices.Add(v);
        }
    std::vector<int> cellOf(16);
    // The inverse of layout: layout gives the face in a cell, cellOf the cell of a face.
    for (int i = 0; i < 16; ++i) cellOf[layout[i]] = i;
    for (int f = 0; f < 16; ++f) {
        const int r = cellOf[f] / 4, q = cellOf[f] % 4;
        // The cell's corners in loop order on a lattice five vertices wide. Cell 5 has r = 1 and q
        // = 1, giving 6, 7, 12, 11.
        const int vs[4] = {r * 5 + q, r * 5 + q + 1, (r + 1) * 5 + q + 1, (r + 1) * 5 + q};
        int first = -1;
        for (int v : vs) {
            FaceCorner c{};
            c.VertexIndex = uint32_t(v);
            // The face number serves as normal index, so a grid entry later reveals which face it
            // was taken from.
            c.NormalIndex = uint32_t(f);
            const int ci = s.Corners.Add(c);
            if (first < 0) first = ci;
            s.FaceCorners.Add(f, ci);
        }
        s.FaceCorners.Add(f, first);
        s.Faces.Add(FacePatch());
        // All 16 faces map to polygon 0, which is why a single grid is expected.
        s.FaceIndexMap.Add(0);
    }
    for (int k = 0; k < 5; ++k) s.PolygonCorners.Add(0, k);
    s.FaceIndexUnmap.Add(15);
    s.BuildPolygonGrids(s.SubFaceLists);
    ASSERT_EQ(s.SubFaceLists.NValues, 1);
    const SubFaceList& l = *s.SubFaceLists[0];
    EXPECT_EQ(l.GridWidth, 4);
    ASSERT_EQ(l.Vertices.count, 25);
    // The lattice was numbered row by row, so entry i must be vertex i; a skipped or repeated
    // point would shift the rest.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(l.Vertices[i], i) << i;  // no gaps
    // Vertex 24 is the far corner of the lattice and belongs to cell 15 alone, so its normal can
    // only come from that cell's face.
    EXPECT_EQ(l.NormalIndices[24], layout[15]);
    EXPECT_EQ(l.Faces.count, 16);
}

}  // namespace
}  // namespace scene
