#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/triangulate.h"
#include "scene/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

std::vector<int> Triangles(const app::TriangulatedPolygon& p) {
    return std::vector<int>(p.triangles.begin(), p.triangles.end());
}

// Adds a face of the given corner positions (z = 0) and returns its index;
// corner indices are consecutive from the returned first corner.
int AddPolygonFace(PaintScene& s, const std::vector<std::pair<float, float>>& points, int* firstCorner) {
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
    s.FaceCorners.Add(f, first);
    s.Faces.Add(FacePatch());
    *firstCorner = first;
    return f;
}

TEST(FaceTriangles, QuadsTrianglesAndLongerPolygons) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);  // face 1 has corners 4..7
    app::TriangulatedPolygon p;
    p.triangles.Add(42);
    s.AppendFaceTriangles(p, 1, true);
    EXPECT_EQ(Triangles(p), (std::vector<int>{42, 4, 5, 6, 4, 6, 7}));
    // Without the quick path the polygon holds this face alone.
    s.AppendFaceTriangles(p, 1, false);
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
    ASSERT_EQ(p.triangles.count, 9);
    std::set<int> used(p.triangles.begin(), p.triangles.end());
    EXPECT_EQ(used, (std::set<int>{first, first + 1, first + 2, first + 3, first + 4}));

    // A face without corners gives nothing.
    s.AppendFaceTriangles(p, 999, false);
    EXPECT_EQ(p.triangles.count, 0);
}

}  // namespace
}  // namespace scene
