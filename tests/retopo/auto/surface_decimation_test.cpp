// The coarse working copy of a fine surface (edge collapses that keep the
// surface closed, turned the same way and on its own vertices) and the
// nearest-point search that puts the quads back onto the fine surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "retopo/auto/surface_decimation.h"
#include "tests/retopo/auto/cross_field_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;

struct Copy {
    comms::cList<cVec3> positions;
    comms::cList<int32_t> indices;
};

Copy Decimated(const voxel::ExtractedMesh& m, int target, const std::vector<uint8_t>& keep = {}) {
    Copy c;
    DecimateSurface(m.positions, m.indices, target, keep, c.positions, c.indices);
    return c;
}

// Each undirected edge with the triangles on it, and each vertex's
// neighbours.
std::map<std::pair<int, int>, int> EdgeUses(const comms::cList<int32_t>& indices) {
    std::map<std::pair<int, int>, int> uses;
    for (int t = 0; t + 2 < indices.count; t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = indices[t + k], b = indices[t + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    return uses;
}

// A fine sphere comes down to about the count asked, closed (every edge
// on two triangles), every triangle still facing out, every vertex one of
// the sphere's own (so on it), none with more than ten edges, and no
// triangle a sliver where the sphere had none.
TEST(SurfaceDecimation, AFineSphereComesDownClosedOnItsOwnVertices) {
    voxel::ExtractedMesh sphere;
    fixture::UvSphere(sphere, 128, 64, 20);
    for (int target : {2000, 6000}) {
        SCOPED_TRACE(target);
        const Copy c = Decimated(sphere, target);
        const int triangles = c.indices.count / 3;
        EXPECT_LE(triangles, target + 2);
        EXPECT_GE(triangles, target * 95 / 100);
        std::map<int, std::set<int>> links;
        for (const auto& [edge, count] : EdgeUses(c.indices)) {
            EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;
            links[edge.first].insert(edge.second);
            links[edge.second].insert(edge.first);
        }
        for (const auto& [v, l] : links) {
            EXPECT_GE(l.size(), 3u);
            EXPECT_LE(l.size(), 10u) << v;
        }
        // No vertex is left that no triangle uses.
        EXPECT_EQ(int(links.size()), c.positions.count);
        for (const cVec3& p : c.positions) {
            bool own = false;
            for (const cVec3& q : sphere.positions) own = own || p == q;
            EXPECT_TRUE(own);
        }
        for (int t = 0; t + 2 < c.indices.count; t += 3) {
            const cVec3 &a = c.positions[c.indices[t]], &b = c.positions[c.indices[t + 1]],
                        &d = c.positions[c.indices[t + 2]];
            const cVec3 n = cVec3::Cross(b - a, d - a);
            EXPECT_GT(n.Dot(a + b + d), 0) << t;  // outward, as the sphere's
            const float l = (b - a).LengthSq() + (d - b).LengthSq() + (a - d).LengthSq();
            EXPECT_GT(2 * std::sqrt(3.0f) * n.Length() / l, 0.1f) << t;
        }
    }
}

// The caller's vertices and a border's stay, and a surface already at the
// count is taken as it stands.
TEST(SurfaceDecimation, KeptAndBorderVerticesStay) {
    voxel::ExtractedMesh grid;
    fixture::FlatGrid(grid, 40);
    std::vector<uint8_t> keep(size_t(grid.positions.count), 0);
    const int middleRow = 20 * 41;
    for (int i = 0; i <= 40; ++i) keep[size_t(middleRow + i)] = 1;
    const Copy c = Decimated(grid, 400, keep);
    EXPECT_LT(c.indices.count / 3, 1600);
    std::set<std::pair<float, float>> left;
    for (const cVec3& p : c.positions) left.insert({p.x, p.y});
    for (int i = 0; i <= 40; ++i) {
        EXPECT_TRUE(left.count({float(i), 20.0f})) << "kept " << i;
        EXPECT_TRUE(left.count({float(i), 0.0f})) << "border " << i;
        EXPECT_TRUE(left.count({0.0f, float(i)})) << "border " << i;
    }
    const Copy same = Decimated(grid, 4000);
    EXPECT_EQ(same.indices.count, grid.indices.count);
    EXPECT_EQ(same.positions.count, grid.positions.count);
}

// The nearest point of a surface: on the triangle under the point, within
// the reach asked, on the side that faces the way asked.
TEST(SurfaceNearest, FindsTheNearestPointOnTheSideAsked) {
    // Two parallel squares 2 apart, the lower facing up, the upper down.
    comms::cList<cVec3> positions;
    comms::cList<int32_t> indices;
    for (float z : {0.0f, 2.0f})
        for (const cVec3& p : {cVec3(0, 0, z), cVec3(10, 0, z), cVec3(10, 10, z), cVec3(0, 10, z)}) positions.Add(p);
    for (int t : {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}) indices.Add(t);
    const SurfaceNearest nearest(positions, indices, 1.5f);
    cVec3 q;
    ASSERT_TRUE(nearest.Nearest(cVec3(3, 4, 0.5f), cVec3(0, 0, 0), 2, q));
    EXPECT_LT(q.Distance(cVec3(3, 4, 0)), 1e-5f);
    ASSERT_TRUE(nearest.Nearest(cVec3(3, 4, 0.5f), cVec3(0, 0, -1), 2, q));
    EXPECT_LT(q.Distance(cVec3(3, 4, 2)), 1e-5f);
    // Beyond the square's edge, the edge's nearest point.
    ASSERT_TRUE(nearest.Nearest(cVec3(11, 4, 0.2f), cVec3(0, 0, 1), 2, q));
    EXPECT_NEAR(q.x, 10, 1e-5);
    EXPECT_NEAR(q.z, 0, 1e-5);
    const cVec3 untouched(7, 7, 7);
    q = untouched;
    EXPECT_FALSE(nearest.Nearest(cVec3(3, 4, 5), cVec3(0, 0, 0), 2, q));
    EXPECT_EQ(q, untouched);
}

}  // namespace
}  // namespace retopo
