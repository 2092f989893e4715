#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "ClassEngine/unihash.h"

#include "scene/mesh/mesh_tools.h"
#include "scene/mesh/primitive_meshes.h"

namespace scene {
namespace {

using comms::PolyMesh;

std::set<int> UsedVertices(const PolyMesh& m) {
    std::set<int> used;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1)
        for (int k = 1; k <= m.polygons[h].a; ++k) used.insert(m.polygons[h + k].a);
    return used;
}

int PolygonCount(const PolyMesh& m, int n) {
    int count = 0;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) count += m.polygons[h].a == n;
    return count;
}

TEST(PrimitiveGrids, OctantRowsAndQuadGridLoops) {
    comms::cList<cVec3> positions;
    IndexList triangles;
    OctantGridParams g;
    g.count = 1;
    BuildShapedOctantGrid(cVec3(1, 0, 0), cVec3(0, 0, 1), cVec3(0, 1.5f, 0), positions, triangles, g, 0);
    EXPECT_EQ(positions.count, 1);
    EXPECT_EQ(triangles.NValues, 0);
    // A row count below 1 ends like 1.
    g.count = 0;
    BuildShapedOctantGrid(cVec3(1, 0, 0), cVec3(0, 0, 1), cVec3(0, 1.5f, 0), positions, triangles, g, 0);
    EXPECT_EQ(positions.count, 2);
    // A disk sector: first row on the circle, last point the centre.
    positions.Reset();
    g = OctantGridParams();
    g.count = 4;
    g.radius0 = 2;
    g.height = 0;
    BuildShapedOctantGrid(cVec3(1, 0, 0), cVec3(0, 0, 1), cVec3(0, 1.5f, 0), positions, triangles, g, 0);
    EXPECT_EQ(positions.count, 10);
    EXPECT_EQ(triangles.NValues, 9 * 3);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(positions[i].Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(positions[9].Length(), 0.0f, 1e-6f);
    // BuildQuadGrid 3 x 3, f 0.1: loops at 0, 0.05, 0.5, 0.95, 1.
    positions.Reset();
    IndexList quads;
    BitArray interior;
    BuildQuadGrid(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0), positions, quads, 3, 3, false,
                  false, 0, 0.1f, &interior);
    ASSERT_EQ(positions.count, 25);
    EXPECT_EQ(quads.NValues, 16 * 4);
    const float loops[] = {0, 0.05f, 0.5f, 0.95f, 1};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(positions[i].x, loops[i], 1e-6f);
    int inner = 0;
    for (int i = 0; i < 25; ++i) inner += interior.Test(i);
    EXPECT_EQ(inner, 9);
    // A strip of nv = 2 ends f * sv beyond its v end.
    positions.Reset();
    quads.NValues = 0;
    BuildQuadStrip(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(), cVec3(0, 1, 0), positions, quads, 2, 2, false, false, 0,
                   0.1f);
    EXPECT_EQ(positions.count, 12);
    EXPECT_NEAR(positions[positions.count - 1].y, 1.1f, 1e-6f);
}

TEST(PrimitiveMeshes, BoxWeldsAtFaceBordersOnlyAndWindsOneWay) {
    PolyMesh m;
    MakeBoxMesh(m);
    EXPECT_EQ(PolygonCount(m, 4), 96);
    EXPECT_EQ(m.positions.count, 6 * 25);
    // Each face's 9 interior points stay; the 16 border points of each face
    // weld into the 6 * 16 / ... shared ones: the corners go to 8 points and
    // the edge points are shared by two faces.
    const std::set<int> used = UsedVertices(m);
    EXPECT_EQ(int(used.size()), 6 * 9 + 8 + 12 * 3);
    // Seen from outside every quad runs clockwise: its normal points inward.
    PolyMesh copy;
    copy.positions.Copy(m.positions);
    copy.polygons.Copy(m.polygons);
    for (int h = 0; h < copy.polygons.count; h += 5) {
        cVec3 c(0, 0, 0), n(0, 0, 0);
        for (int k = 1; k <= 4; ++k) c += copy.positions[copy.polygons[h + k].a] * 0.25f;
        for (int k = 0; k < 4; ++k) {
            const cVec3 p = copy.positions[copy.polygons[h + 1 + k].a] - c;
            const cVec3 q = copy.positions[copy.polygons[h + 1 + (k + 1) % 4].a] - c;
            n += cVec3::Cross(p, q);
        }
        EXPECT_LT(n.Dot(c), 0.0f) << h;
    }
}

TEST(PrimitiveMeshes, GeoSphereAndCone) {
    PolyMesh sphere;
    MakeGeoSphereMesh(sphere, 0, 0);
    EXPECT_EQ(sphere.positions.count, 60);
    EXPECT_EQ(PolygonCount(sphere, 3), 20);
    EXPECT_EQ(UsedVertices(sphere).size(), 12u);
    for (const cVec3& p : sphere.positions) EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
    PolyMesh fine;
    MakeGeoSphereMesh(fine, 0, 2);
    EXPECT_EQ(PolygonCount(fine, 3), 20 * 9);

    PolyMesh cone;
    MakeConeMesh(cone, 1, 1, 8, 0, 2);
    float top = -1, lowest = 1;
    for (int v : UsedVertices(cone)) {
        top = std::max(top, cone.positions[v].y);
        lowest = std::min(lowest, cone.positions[v].y);
        if (cone.positions[v].y == 0) EXPECT_LE(cone.positions[v].Length(), 1.0f + 1e-5f);
    }
    EXPECT_NEAR(top, 2.0f, 1e-5f);
    EXPECT_EQ(lowest, 0.0f);
}

TEST(PrimitiveMeshes, CylinderTubeAndCapsule) {
    PolyMesh flat;
    MakeCylinderMesh(flat, 2, 6, 2, 0, 0.5f, 3.0f);
    for (const cVec3& p : flat.positions) EXPECT_EQ(p.y, 0.0f);
    float widest = 0;
    for (int h = 0; h < flat.polygons.count; h += flat.polygons[h].a + 1)
        if (flat.polygons[h].a == 3)
            for (int k = 1; k <= 3; ++k) widest = std::max(widest, flat.positions[flat.polygons[h + k].a].Length());
    EXPECT_NEAR(widest, 0.5f, 1e-5f);  // both caps take r0 at height 0

    PolyMesh tube;
    MakeTubeMesh(tube, 1, 0.5f, 0, 2, 2, 1, 8, 0.1f);
    float inner = 2;
    for (const cVec3& p : tube.positions) inner = std::min(inner, cVec3(p.x, 0, p.z).Length());
    EXPECT_NEAR(inner, 0.5f, 1e-5f);
    EXPECT_EQ(PolygonCount(tube, 4), 8 * (4 + 3 + 3) + 8 * 4);

    // Few segments give a one-row cap: the build ends.
    for (int e : {3, 4, 10}) {
        PolyMesh capsule;
        MakeCapsuleMesh(capsule, e, 3, 2, 1, 1, 1, 1);
        EXPECT_GT(PolygonCount(capsule, 4), 0) << e;
    }
}

TEST(MeshTools, WeldMergesCloseCornersButNeverSkippedOnes) {
    PolyMesh m;
    const cVec3 p[] = {{0, 0, 0}, {0.00002f, 0, 0}, {1, 0, 0}, {1, 0.00003f, 0}, {0, 1, 0}, {0, 1, 0.00001f}};
    for (const cVec3& q : p) m.positions.Add(q);
    m.AddHeader(3, 0, 0);
    for (int v : {0, 2, 4}) m.AddCorner(v);
    m.AddHeader(3, 0, 0);
    for (int v : {1, 3, 5}) m.AddCorner(v);
    BitArray skip;
    skip.Set(4, true);
    WeldCloseVertices(m, 20000, &skip);
    EXPECT_EQ(m.polygons[5].a, 0);
    EXPECT_EQ(m.polygons[6].a, 2);
    EXPECT_EQ(m.polygons[7].a, 5);  // 4 was skipped and never stored
    EXPECT_EQ(m.polygons[3].a, 4);
    EXPECT_EQ(m.positions.count, 6);
}

// The weld rule cell by cell: each corner looks through the 27 cells around
// its own, z then y then x from -1 to 1, and takes the first vertex stored
// there, else stores its own.
void WeldByCells(PolyMesh& m, float scale) {
    struct Hash {
        size_t operator()(const std::tuple<uint32_t, uint32_t, uint32_t>& k) const {
            return std::get<0>(k) * 73856093u ^ std::get<1>(k) * 19349663u ^ std::get<2>(k) * 83492791u;
        }
    };
    std::unordered_map<std::tuple<uint32_t, uint32_t, uint32_t>, int, Hash> cells;
    auto cell = [&](float t) { return uint32_t(unihash_detail::RoundHalfDown(t * scale)); };
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1)
        for (int c = h + 1; c <= h + m.polygons[h].a; ++c) {
            int& vertex = m.polygons[c].a;
            const cVec3 p = m.positions[vertex];
            const uint32_t x = cell(p.x), y = cell(p.y), z = cell(p.z);
            int found = -1;
            for (int k = -1; k <= 1 && found < 0; ++k)
                for (int j = -1; j <= 1 && found < 0; ++j)
                    for (int i = -1; i <= 1 && found < 0; ++i) {
                        auto it = cells.find({x + uint32_t(i), y + uint32_t(j), z + uint32_t(k)});
                        if (it != cells.end()) found = it->second;
                    }
            if (found >= 0)
                vertex = found;
            else
                cells[{x, y, z}] = vertex;
        }
}

TEST(MeshTools, WeldFollowsTheCellRuleOnCrowdedPoints) {
    // Points scattered densely over a few cells (so that neighbourhoods hold
    // several stored cells) across zero; points beyond the int range (all in
    // the cell of INT_MIN, next to INT_MAX's); jittered lattice points at the
    // weld scale of the importers, also in numbers that weld in parallel
    // slabs, some lattice columns crowded; a NaN among them; random polygons.
    const struct {
        float origin, spread, scale;
        int points, polygons;
    } cases[] = {{-2.0f, 9.0f, 1.0f, 4000, 3000},
                 {1.0e30f, 9.0f, 1.0f, 4000, 3000},
                 {0.0f, 3.0f, 20000.0f, 4000, 3000},
                 {-2.0f, 9.0f, 1.0f, 100000, 60000},
                 {0.0f, 40.0f, 20000.0f, 150000, 60000}};
    for (const auto& c : cases) {
        PolyMesh m;
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        for (int i = 0; i < c.points; ++i) {
            cVec3 p(c.origin + next() * c.spread, next() * c.spread, next() * c.spread);
            if (c.scale > 1) {
                p = cVec3(std::floor(p.x), std::floor(p.y), std::floor(p.z)) + cVec3(next(), next(), next()) * 0.0002f;
                if (i % 7 == 0) p.x = 5 + float(i % 3) / c.scale;  // neighbouring cells in one place
            }
            m.positions.Add(p);
        }
        m.positions.Add(cVec3(std::nanf(""), 0, 0));
        for (int f = 0; f < c.polygons; ++f) {
            const int n = 3 + f % 3;
            m.AddHeader(n, 0, 0);
            for (int k = 0; k < n; ++k) m.AddCorner(int(next() * float(c.points + 1)) % (c.points + 1));
        }
        PolyMesh expected;
        expected.positions.Copy(m.positions);
        expected.polygons.Copy(m.polygons);
        WeldByCells(expected, c.scale);
        WeldCloseVertices(m, c.scale);
        ASSERT_EQ(m.polygons.count, expected.polygons.count);
        for (int i = 0; i < m.polygons.count; ++i)
            ASSERT_EQ(m.polygons[i].a, expected.polygons[i].a) << c.points << " " << c.scale << " at " << i;
    }
}

TEST(MeshTools, BooleanOfNothingAndFailures) {
    PolyMesh a, b, out;
    EXPECT_TRUE(BuildBoolean(out, a, b, 0));  // no extent
    MakeBoxMesh(a);
    MakeBoxMesh(b);
    for (cVec3& q : b.positions) q.x += 5;
    // Disjoint boxes intersect in nothing; a failed run reports false and
    // leaves the target empty.
    const bool ok = BuildBoolean(out, a, b, 2);
    EXPECT_EQ(out.polygons.count, 0);
    if (!ok) EXPECT_EQ(out.positions.count, 0);
    // Apart, the difference is A and the union both.
    PolyMesh difference, both;
    EXPECT_TRUE(BuildBoolean(difference, a, b, 1));
    EXPECT_EQ(difference.positions.count, a.positions.count);
    EXPECT_TRUE(BuildBoolean(both, a, b, 0));
    EXPECT_EQ(both.positions.count, a.positions.count + b.positions.count);
}

TEST(MeshTools, BooleanOfOverlappingBoxesIsClosed) {
    comms::RandomSeed(3);
    PolyMesh a, b;
    MakeBoxMesh(a);
    MakeBoxMesh(b);
    for (cVec3& q : b.positions) q = q + cVec3(0.31f, 0.27f, 0.45f);
    for (int mode : {0, 1, 2}) {
        PolyMesh out;
        ASSERT_TRUE(BuildBoolean(out, a, b, mode)) << mode;
        ASSERT_GT(out.polygons.count, 0) << mode;
        // Every edge of the triangles is shared by exactly two of them.
        std::map<std::pair<int, int>, int> edges;
        for (int h = 0; h < out.polygons.count; h += 4)
            for (int k = 0; k < 3; ++k) {
                int p = out.polygons[h + 1 + k].a, q = out.polygons[h + 1 + (k + 1) % 3].a;
                if (p > q) std::swap(p, q);
                ++edges[{p, q}];
            }
        for (const auto& [e, n] : edges) EXPECT_EQ(n, 2) << mode << ": " << e.first << "-" << e.second;
    }
}

TEST(MeshTools, TheSameUnionTwiceGivesTheSameMesh) {
    // Two crossing geodesic spheres, united twice in one process with
    // random draws of the program in between: the two results are equal
    // vertex for vertex and face for face.
    PolyMesh a, b;
    MakeGeoSphereMesh(a, 1.0f, 12);
    MakeGeoSphereMesh(b, 1.0f, 11);
    for (cVec3& q : b.positions) q = q * 0.9f + cVec3(0.83f, 0.21f, 0.13f);
    PolyMesh first, second, third;
    ASSERT_TRUE(BuildBoolean(first, a, b, 0));
    comms::RandomSeed(77);
    for (int i = 0; i < 5; ++i) comms::RandomFloat();
    ASSERT_TRUE(BuildBoolean(second, a, b, 0));
    ASSERT_TRUE(BuildBoolean(third, a, b, 0));
    ASSERT_GT(first.polygons.count, a.polygons.count / 2);
    for (const PolyMesh* other : {&second, &third}) {
        ASSERT_EQ(first.positions.count, other->positions.count);
        ASSERT_EQ(first.polygons.count, other->polygons.count);
        for (int i = 0; i < first.positions.count; ++i) {
            ASSERT_EQ(first.positions[i].x, other->positions[i].x) << i;
            ASSERT_EQ(first.positions[i].y, other->positions[i].y) << i;
            ASSERT_EQ(first.positions[i].z, other->positions[i].z) << i;
        }
        for (int h = 0; h < first.polygons.count; ++h) ASSERT_EQ(first.polygons[h].a, other->polygons[h].a) << h;
    }
}

}  // namespace
}  // namespace scene
