// Quad refinement: grids per quad, support loops beside sharp edges, shared
// edges split once, and meshes it must not touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "tests/support/poly_mesh_checks.h"
#include "comms/io/polymesh.h"
#include "voxel/primitives/quad_refine.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// Appends one polygon: a header with its corner count, then four position indices. The order of
// the indices sets the winding, so callers list the corners round the face.
void AddQuad(comms::PolyMesh& m, int a, int b, int c, int d) {
    m.AddHeader(4, 0, 0);
    for (int v : {a, b, c, d}) m.AddCorner(v);
}

// The unit cube, faces outwards.
void UnitCube(comms::PolyMesh& m) {
    // The bits of i pick the side on x, y and z, so index 5 (binary 101) lands at (1, 0, 1).
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? 1.f : 0.f, i & 2 ? 1.f : 0.f, i & 4 ? 1.f : 0.f));
    // Two faces that share an edge run along it in opposite directions, as 0-1 in the third face
    // and 1-0 in the first. Keep that when reordering corners.
    const int f[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : f) AddQuad(m, q[0], q[1], q[2], q[3]);
}

// The polygon array is flat: a header whose a holds the corner count, then that many corners.
// Counting therefore jumps a + 1 entries, which is 5 for a quad.
int Polygons(const comms::PolyMesh& m) {
    int n = 0;
    for (int i = 0; i < m.polygons.count; i += m.polygons[i].a + 1) ++n;
    return n;
}

TEST(RefineQuadMesh, ACubeBecomesThreeByThreeGridsWithLinesBesideItsSharpEdges) {
    comms::PolyMesh m;
    UnitCube(m);
    // The step is ten times the edge length, so it asks for no points of its own. The two per edge
    // expected below are the minimum.
    RefineQuadMesh(m, cMat4::Identity, 10);
    EXPECT_EQ(Polygons(m), 6 * 9);
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(m));
    // Shared edges are split once: 8 corners, 12 edges x 2, 6 faces x 4.
    EXPECT_EQ(m.positions.count, 8 + 24 + 24);
    // Plain thirds would put points at 0.333 and fail here; beside sharp edges the lines must sit
    // a tenth of the edge away.
    for (int i = 0; i < m.positions.count; ++i) {
        const float x = m.positions[i].x;
        EXPECT_TRUE(std::abs(x) < 1e-5f || std::abs(x - 0.1f) < 1e-5f || std::abs(x - 0.9f) < 1e-5f ||
                    std::abs(x - 1) < 1e-5f)
            << x;
    }
}

TEST(RefineQuadMesh, FlatQuadsSplitInThirdsAndShareTheirEdgePoints) {
    comms::PolyMesh m;
    // Three columns by two rows in one plane, so the quads meet at the edge 1-4 without a crease.
    for (int i = 0; i < 6; ++i) m.positions.Add(cVec3(float(i % 3), float(i / 3), 0));
    AddQuad(m, 0, 1, 4, 3);
    AddQuad(m, 1, 2, 5, 4);
    RefineQuadMesh(m, cMat4::Identity, 10);
    EXPECT_EQ(Polygons(m), 18);
    // 6 corners, 7 edges x 2 points, 2 x 4 interior points.
    EXPECT_EQ(m.positions.count, 6 + 14 + 8);
    std::set<float> xs;
    for (int i = 0; i < m.positions.count; ++i) xs.insert(m.positions[i].x);
    // Coordinates are matched within a tolerance, since interpolated floats need not equal the
    // quotients exactly.
    for (float x : {1 / 3.f, 2 / 3.f, 4 / 3.f, 5 / 3.f})
        EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [&](float v) { return std::abs(v - x) < 1e-5f; })) << x;
}

TEST(RefineQuadMesh, CountsFollowTheStepInTheWorld) {
    comms::PolyMesh m;
    for (int i = 0; i < 4; ++i) m.positions.Add(cVec3(float(i & 1), float(i >> 1), 0));
    AddQuad(m, 0, 1, 3, 2);
    // Scaled by 10, step 2: floor(10 / 2 - 0.5) = 4 extra points per side.
    RefineQuadMesh(m, cMat4::UniformScaling(10), 2);
    // Seven spans need six inner points: the four from the step plus the two that every edge got
    // with the large step above.
    EXPECT_EQ(Polygons(m), 7 * 7);
}

TEST(RefineQuadMesh, MeshesWithOtherPolygonsOrABadStepStayUnchanged) {
    comms::PolyMesh tri;
    // Squaring i gives (0,0), (1,1) and (2,4), which are not on one line, so the triangle has an
    // area.
    for (int i = 0; i < 3; ++i) tri.positions.Add(cVec3(float(i), float(i * i), 0));
    tri.AddHeader(3, 0, 0);
    for (int v : {0, 1, 2}) tri.AddCorner(v);
    // So fine a step would split any quad many times, so an unchanged mesh shows that the triangle
    // stopped it.
    RefineQuadMesh(tri, cMat4::Identity, 0.01f);
    EXPECT_EQ(tri.positions.count, 3);
    EXPECT_EQ(tri.polygons.count, 4);
    comms::PolyMesh cube;
    UnitCube(cube);
    // The step divides the edge length in the point count, so zero has to be turned away before
    // that.
    RefineQuadMesh(cube, cMat4::Identity, 0);
    EXPECT_EQ(cube.positions.count, 8);
}

}  // namespace
}  // namespace voxel
