// The mesh boolean: the working mesh's tables and walks, the exact crossing
// test, the plane triangulator, and whole booleans of boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/modal_answers.h"
#include "voxel/extensions/csg_debug_canvas.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/extensions/csg_plane_triangulation.h"
#include "voxel/extensions/csg_work.h"
#include "voxel/cells/field_surface.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// A box as 12 triangles winding counter-clockwise seen from outside.
void AddBox(CsgMesh& m, const cVec3& lo, const cVec3& hi, int tag = 0) {
    const int base = m.vertices.Count();
    for (int i = 0; i < 8; ++i)
        m.AddVertex(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, -1, 1, 0, 0);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.AddTriangle(base + q[0], base + q[1], base + q[2], tag);
        m.AddTriangle(base + q[0], base + q[2], base + q[3], tag);
    }
}

// A box whose faces are split into n x n quads, so that the box's own
// vertices are not all corners.
void AddGridBox(CsgMesh& m, const cVec3& lo, const cVec3& hi, int n) {
    std::map<std::tuple<int, int, int>, int> index;
    auto vertex = [&](int i, int j, int k) {
        const auto key = std::make_tuple(i, j, k);
        const auto it = index.find(key);
        if (it != index.end()) return it->second;
        const cVec3 p(lo.x + (hi.x - lo.x) * float(i) / float(n), lo.y + (hi.y - lo.y) * float(j) / float(n),
                      lo.z + (hi.z - lo.z) * float(k) / float(n));
        const int v = m.AddVertex(p.x, p.y, p.z, -1, 1, 0, 0);
        index[key] = v;
        return v;
    };
    // Each face: axis a fixed at 0 or n, (u, v) over the other two, wound
    // outward.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int u = 0; u < n; ++u)
                for (int w = 0; w < n; ++w) {
                    int q[4][3];
                    const int uu[4] = {u, u + 1, u + 1, u}, ww[4] = {w, w, w + 1, w + 1};
                    for (int c = 0; c < 4; ++c) {
                        q[c][axis] = side * n;
                        q[c][(axis + 1) % 3] = uu[c];
                        q[c][(axis + 2) % 3] = ww[c];
                    }
                    int id[4];
                    for (int c = 0; c < 4; ++c) id[c] = vertex(q[c][0], q[c][1], q[c][2]);
                    if (side == 1) {
                        m.AddTriangle(id[0], id[1], id[2], 0);
                        m.AddTriangle(id[0], id[2], id[3], 0);
                    } else {
                        m.AddTriangle(id[0], id[2], id[1], 0);
                        m.AddTriangle(id[0], id[3], id[2], 0);
                    }
                }
}

double Volume(const CsgMesh& m) {
    double v = 0;
    for (int t = 0; t < m.triangles.Count(); ++t) {
        if (m.triangles[t].tag == -1) continue;
        const int* c = m.triangles[t].corners;
        const cVec3 a = m.vertices[c[0]].position, b = m.vertices[c[1]].position, d = m.vertices[c[2]].position;
        v += double(a.Dot(cVec3::Cross(b, d))) / 6.0;
    }
    return v;
}

// Every edge of a live triangle is used once in each direction.
bool ClosedAndOriented(const CsgMesh& m, std::string* why = nullptr) {
    std::map<std::pair<int, int>, int> directed;
    int live = 0;
    for (int t = 0; t < m.triangles.Count(); ++t) {
        if (m.triangles[t].tag == -1) continue;
        ++live;
        const int* c = m.triangles[t].corners;
        for (int k = 0; k < 3; ++k) ++directed[{c[k], c[(k + 1) % 3]}];
    }
    for (const auto& [e, n] : directed) {
        const auto back = directed.find({e.second, e.first});
        if (n != 1 || back == directed.end() || back->second != 1) {
            if (why) *why = std::to_string(e.first) + "-" + std::to_string(e.second) + " used " + std::to_string(n);
            return false;
        }
    }
    return live > 0;
}

// ---- the working mesh

TEST(CsgMeshTables, FillingRemovingAndEdges) {
    CsgMesh m;
    EXPECT_EQ(m.AddVertex(1, 2, 3, 10, 5, 0, 0), 10);
    ASSERT_EQ(m.vertices.Count(), 11);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.vertices[i].sourceId, -1);
    for (int i = 0; i < 5; ++i) m.AddVertex(float(i), float(i * i), 1, i, 1, 0, 0);
    EXPECT_EQ(m.AddTriangle(3, 3, 5, 1), 0);
    EXPECT_EQ(m.triangles.Count(), 0);
    EXPECT_EQ(m.AddTriangle(0, 1, 2, 1), 0);
    EXPECT_EQ(m.AddTriangle(0, 2, 3, 2), 1);
    EXPECT_EQ(m.EdgeSlots(), 5);  // ids in creation order
    EXPECT_EQ(m.FindEdge(1, 0), 0);
    EXPECT_EQ(m.FindEdge(2, 0), 2);
    EXPECT_EQ(m.vertices[0].useCount, 2);
    EXPECT_EQ(m.TriangleAcross(0, 2), 1);  // across 2-0
    EXPECT_EQ(m.TriangleAcross(0, 0), -1);
    m.RemoveTriangle(1);
    EXPECT_EQ(m.triangles[1].tag, -1);
    EXPECT_EQ(m.FindEdge(2, 3), -1);  // its own edges went with it
    EXPECT_EQ(m.FindEdge(0, 2), 2);   // the shared one stays
    EXPECT_EQ(m.vertices[0].useCount, 1);
    const int reused = m.EdgeId(2, 3);
    EXPECT_LT(reused, 5);  // a freed slot
    EXPECT_TRUE(m.CheckOrientation());

    // Compacting drops the blank vertices and the removed triangle.
    CsgMesh c;
    m.CompactInto(c);
    EXPECT_EQ(c.vertices.Count(), 6);
    ASSERT_EQ(c.triangles.Count(), 1);
    EXPECT_EQ(c.triangles[0].tag, 1);
    EXPECT_EQ(c.vertices[c.triangles[0].corners[0]].position.y, 0.0f);
    EXPECT_EQ(c.vertices[0].useCount, 1);

    // Release twice is safe.
    m.Free();
    m.Free();
    EXPECT_EQ(m.vertices.Count(), 0);
    EXPECT_EQ(m.EdgeSlots(), 0);
}

// A compacted copy numbers and lists its edges as a mesh built afresh from
// the copy's triangles would, also after removals freed and reused slots.
TEST(CsgMeshTables, CompactedCopyHasTheEdgesOfAFreshBuild) {
    CsgMesh m;
    AddGridBox(m, cVec3(0, 0, 0), cVec3(8, 8, 8), 3);
    for (int t = 0; t < m.triangles.Count(); t += 5) m.RemoveTriangle(t);
    // Refill some holes the other way round, so freed edge ids come back
    // for other edges.
    for (int t = 0; t < m.triangles.Count(); t += 10) {
        const int* c = m.triangles[t + 1].corners;
        m.AddTriangle(c[2], c[1], c[0], 3);
    }
    CsgMesh copy, fresh;
    m.CompactInto(copy);
    for (int v = 0; v < copy.vertices.Count(); ++v) fresh.SetVertex(copy.vertices[v], -1);
    for (int t = 0; t < copy.triangles.Count(); ++t) {
        const int* c = copy.triangles[t].corners;
        fresh.AddTriangle(c[0], c[1], c[2], copy.triangles[t].tag);
    }
    ASSERT_EQ(copy.EdgeSlots(), fresh.EdgeSlots());
    for (int e = 0; e < fresh.EdgeSlots(); ++e) {
        EXPECT_EQ(copy.EdgeStart(e), fresh.EdgeStart(e));
        EXPECT_EQ(copy.EdgeEnd(e), fresh.EdgeEnd(e));
        EXPECT_EQ(std::vector<int>(copy.EdgeTriangles(e).begin(), copy.EdgeTriangles(e).end()),
                  std::vector<int>(fresh.EdgeTriangles(e).begin(), fresh.EdgeTriangles(e).end()));
    }
    for (int t = 0; t < fresh.triangles.Count(); ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(copy.TriangleEdge(t, k), fresh.TriangleEdge(t, k));
}

TEST(CsgMeshTables, InvertNormalsOrientationAndFans) {
    CsgMesh box;
    AddBox(box, cVec3(0, 0, 0), cVec3(10, 10, 10));
    EXPECT_TRUE(box.CheckOrientation());
    EXPECT_NEAR(Volume(box), 1000.0, 1e-3);
    box.ComputeNormals();
    // Vertex normals point into the solid.
    EXPECT_GT(box.vertices[0].normal.Dot(cVec3(1, 1, 1)), 0.9f);
    const CsgTriangle first = box.triangles[0];
    box.Invert();
    EXPECT_NEAR(Volume(box), -1000.0, 1e-3);
    box.Invert();
    EXPECT_EQ(box.triangles[0].corners[0], first.corners[0]);
    EXPECT_EQ(box.triangles[0].normal.z, first.normal.z);

    // A closed fan around a corner, none around a border vertex.
    std::vector<int> fan;
    box.CollectFan(0, 1, fan);
    EXPECT_EQ(int(fan.size()), box.vertices[0].useCount);
    box.RemoveTriangle(fan[0]);
    box.CollectFan(0, 1, fan);
    EXPECT_TRUE(fan.empty());
    EXPECT_TRUE(box.CheckOrientation());  // a hole is allowed

    // A doubled directed edge is not.
    CsgMesh twice;
    for (int i = 0; i < 3; ++i) twice.AddVertex(float(i), float(i == 2), 0, -1, 1, 0, 0);
    twice.AddTriangle(0, 1, 2, 0);
    twice.AddTriangle(0, 1, 2, 0);
    EXPECT_FALSE(twice.CheckOrientation());
}

TEST(CsgMeshTables, CollapseCostForbidsThreeUsesAndCollapsesSlivers) {
    // A tetrahedron: every vertex has three uses.
    CsgMesh tet;
    tet.AddVertex(0, 0, 0, -1, 1, 0, 0);
    tet.AddVertex(10, 0, 0, -1, 1, 0, 0);
    tet.AddVertex(0, 10, 0, -1, 1, 0, 0);
    tet.AddVertex(0, 0, 10, -1, 1, 0, 0);
    tet.AddTriangle(0, 2, 1, 0);
    tet.AddTriangle(0, 1, 3, 0);
    tet.AddTriangle(0, 3, 2, 0);
    tet.AddTriangle(1, 2, 3, 0);
    EXPECT_EQ(tet.CollapseCost(0, 1), 1e20);
    EXPECT_EQ(tet.CollapseCost(0, 5), 1e20);  // no such edge

    // A flat fan of six around a centre, with one vertex a hair away from
    // the centre: moving it onto the centre is nearly free.
    CsgMesh flat;
    flat.AddVertex(0, 0, 0, -1, 1, 0, 0);
    for (int i = 0; i < 6; ++i) {
        const float a = float(i) * 3.14159265f / 3.0f;
        flat.AddVertex(100 * std::cos(a), 100 * std::sin(a), 0, -1, 1, 0, 0);
    }
    flat.AddVertex(0.5f, 0.2f, 0, -1, 1, 0, 0);  // 7: the sliver vertex
    // 7 sits inside triangle (0, 1, 2): split it.
    flat.AddTriangle(0, 1, 7, 0);
    flat.AddTriangle(7, 1, 2, 0);
    flat.AddTriangle(0, 7, 2, 0);
    for (int i = 1; i < 6; ++i) flat.AddTriangle(0, 1 + i, 1 + (i + 1) % 6, 0);
    // Close it below so that no vertex is on a border.
    const int below = flat.AddVertex(0, 0, -50, -1, 1, 0, 0);
    for (int i = 0; i < 6; ++i) flat.AddTriangle(below, 1 + (i + 1) % 6, 1 + i, 0);
    ASSERT_TRUE(flat.CheckOrientation());
    const double cost = flat.CollapseCost(0, 7);
    EXPECT_LT(cost, 3e-5);
    EXPECT_TRUE(flat.CollapseEdge(0, 7));
    EXPECT_EQ(flat.vertices[0].sourceId, -1);
    EXPECT_TRUE(flat.CheckOrientation());
}

TEST(CsgBuckets, CostsGroupInStepsOfOneAndAHalf) {
    const struct {
        double cost;
        int bucket;
    } cases[] = {{4e-5, 0}, {3e-5, 0}, {0, 19}, {1.9e-5, 1}, {1e-5, 2}, {1e-9, 19}, {3e-5 / 1.5 / 1.5 / 1.01, 2}};
    for (const auto& c : cases) EXPECT_EQ(BucketOf(c.cost, 3e-5), c.bucket) << c.cost;
}

// ---- exact crossings

TEST(ExactCrossing, CasesOnTheGrid) {
    const int64_t t0[3] = {0, 0, 0}, t1[3] = {10, 0, 0}, t2[3] = {0, 10, 0};
    const struct {
        int64_t p0[3], d[3];
        double t;
        int flags;
    } cases[] = {
        {{2, 3, -5}, {0, 0, 10}, 0.5, 0},                       // straight through
        {{2, 3, 0}, {0, 0, 10}, 0.0, kStartsOnTriangle},         // starts on it
        {{2, 3, -10}, {0, 0, 10}, 1.0, kEndsOnTriangle},         // ends on it
        {{5, 0, -1}, {0, 0, 2}, 0.5, kOnEdge01},                 // through an edge
        {{0, 0, -1}, {0, 0, 2}, 0.5, kOnEdge01 | kOnEdge20},     // through a corner
        {{2, 3, 1}, {5, 0, 0}, -1, 0},                           // parallel
        {{20, 20, -1}, {0, 0, 2}, -1, 0},                        // beside it
    };
    for (const auto& c : cases) {
        ExactHit hit;
        const double t = ExactSegmentTriangle(c.p0, c.d, t0, t1, t2, hit);
        EXPECT_DOUBLE_EQ(t, c.t) << c.p0[0] << "," << c.p0[1] << "," << c.p0[2];
        if (c.t >= 0) EXPECT_EQ(hit.flags, c.flags) << c.p0[0] << "," << c.p0[1];
    }
    ExactHit hit;
    const int64_t p[3] = {2, 3, -5}, d[3] = {0, 0, 10};
    ExactSegmentTriangle(p, d, t0, t1, t2, hit);
    EXPECT_EQ(hit.bary1, 20000000);  // weight of t1
    EXPECT_EQ(hit.bary2, 30000000);  // weight of t2
}

// A second triangle against the triangle (0, 0, 0) (10, 0, 0) (0, 10, 0) of
// vertex ids 0 1 2, each pair's answer plain from the figure: the same id
// is the same corner.
TEST(ExactCrossing, TrianglePairsCrossWhereTheyMeetBeyondWhatTheyShare) {
    using P = std::array<int64_t, 3>;
    const P t[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const int ti[3] = {0, 1, 2};
    const struct {
        const char* what;
        P u[3];
        int ui[3];
        bool cross;
    } cases[] = {
        {"apart", {{0, 0, 5}, {10, 0, 5}, {0, 10, 5}}, {3, 4, 5}, false},
        {"through each other", {{2, 2, -5}, {3, 2, 5}, {2, 3, 5}}, {3, 4, 5}, true},
        {"corner on the face", {{2, 2, 0}, {3, 2, 5}, {2, 3, 5}}, {3, 4, 5}, true},
        {"one plane, overlapping", {{2, 2, 0}, {12, 2, 0}, {2, 12, 0}}, {3, 4, 5}, true},
        {"one plane, apart", {{20, 20, 0}, {30, 20, 0}, {20, 30, 0}}, {3, 4, 5}, false},
        {"edge, bent", {{10, 0, 0}, {0, 0, 0}, {3, 0, 8}}, {1, 0, 6}, false},
        {"edge, flat", {{10, 0, 0}, {0, 0, 0}, {3, -6, 0}}, {1, 0, 6}, false},
        {"edge, folded over", {{10, 0, 0}, {0, 0, 0}, {3, 4, 0}}, {1, 0, 6}, true},
        {"corner, apart", {{0, 0, 0}, {-5, 0, 3}, {0, -5, 3}}, {0, 7, 8}, false},
        {"corner, one plane, overlapping", {{0, 0, 0}, {5, 1, 0}, {1, 5, 0}}, {0, 7, 8}, true},
        {"corner, one plane, apart", {{0, 0, 0}, {-5, -1, 0}, {-1, -5, 0}}, {0, 7, 8}, false},
        {"corner, far edge through", {{0, 0, 0}, {3, 3, -5}, {3, 3, 5}}, {0, 7, 8}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrianglesCross(t, ti, c.u, c.ui), c.cross) << c.what;
        EXPECT_EQ(TrianglesCross(c.u, c.ui, t, ti), c.cross) << c.what << ", the other way";
    }
}

// A fan of 30 thin triangles round one corner in the plane z = 0, far from
// the origin (float steps of 8), each triangle's angle apart from the
// others'; one corner lies rounded into its neighbour's angle, 80 units
// (ten float steps) beyond that angle's side from its exact place. The
// repair moves it back near its exact place, keeps its z, leaves every
// other corner, and then no two angles overlap: told here by the sign of
// integer cross products.
TEST(CsgRepair, RoundedCornerMovesOutOfItsNeighboursAngle) {
    constexpr double kRadius = 67108864.0;  // 2^26
    auto onFloat = [](double x) { return 8.0 * std::round(x / 8.0); };
    CsgMesh m;
    const int centre = m.AddVertex(0, 0, 0, -1, 1, 0, 0);
    auto corner = [&](double angle) {
        return m.AddVertex(float(onFloat(kRadius * std::cos(angle))), float(onFloat(kRadius * std::sin(angle))), 0,
                           -1, 1, 0, 0);
    };
    std::vector<std::array<int, 2>> fans;
    for (int i = 0; i < 30; ++i) {
        const int a = corner(0.1 * i), b = corner(0.1 * i + 0.05);
        m.AddTriangle(centre, a, b, 1);
        fans.push_back({a, b});
    }
    // The first triangle's far side runs along 0.05; the rounded corner's
    // exact place lies beyond it, its position inside.
    const int side = fans[0][1];
    const double sx = m.vertices[side].position.x, sy = m.vertices[side].position.y;
    const double len = std::sqrt(sx * sx + sy * sy);
    const double exact[3] = {sx - 80 * sy / len + 1000 * sx / len, sy + 80 * sx / len + 1000 * sy / len, 0};
    const int rounded = corner(0.025);
    const int far = corner(0.08);
    m.AddTriangle(centre, rounded, far, 1);
    fans.push_back({rounded, far});
    std::vector<cVec3> before;
    for (int v = 0; v < m.vertices.Count(); ++v) before.push_back(m.vertices[v].position);
    auto overlapping = [&]() {
        auto turn = [&](int p, int q) {
            const cVec3 &a = m.vertices[p].position, &b = m.vertices[q].position;
            return int64_t(a.x) * int64_t(b.y) - int64_t(a.y) * int64_t(b.x);
        };
        // Direction d within the angle from a to b (counter-clockwise, less
        // than half a turn), sides included.
        auto within = [&](int a, int b, int d) { return turn(a, d) >= 0 && turn(d, b) >= 0; };
        int pairs = 0;
        for (size_t i = 0; i < fans.size(); ++i)
            for (size_t j = i + 1; j < fans.size(); ++j) {
                const auto &f = fans[i], &g = fans[j];
                pairs += within(f[0], f[1], g[0]) || within(f[0], f[1], g[1]) || within(g[0], g[1], f[0]) ||
                         within(g[0], g[1], f[1]);
            }
        return pairs;
    };
    ASSERT_EQ(overlapping(), 1);
    const int n = m.vertices.Count();
    std::vector<uint8_t> movable(size_t(n), 0), fixed(size_t(n), 7);
    std::vector<std::array<double, 3>> places(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) {
        const cVec3& p = m.vertices[v].position;
        places[size_t(v)] = {p.x, p.y, p.z};
    }
    movable[size_t(rounded)] = 1;
    fixed[size_t(rounded)] = 4;  // z
    places[size_t(rounded)] = {exact[0], exact[1], exact[2]};
    EXPECT_EQ(RepairRounding(m, movable, places, fixed), 0);
    EXPECT_EQ(overlapping(), 0);
    const cVec3& p = m.vertices[rounded].position;
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_LE(std::fabs(p.x - exact[0]), 24.0);
    EXPECT_LE(std::fabs(p.y - exact[1]), 24.0);
    for (int v = 0; v < n; ++v)
        if (v != rounded) EXPECT_TRUE(m.vertices[v].position == before[size_t(v)]) << v;
    // Lists shorter than the mesh are refused.
    movable.pop_back();
    EXPECT_EQ(RepairRounding(m, movable, places, fixed), -1);
}

TEST(PlaneTriangulator, OneCutGivesThreeTrianglesAndCrossingsAreRefused) {
    const int64_t S = kCsgScale;
    FaceTriangulator tri;
    const int c0 = tri.AddPoint(0, 0, 100), c1 = tri.AddPoint(0, S, 101), c2 = tri.AddPoint(S, 0, 102);
    const int m01 = tri.AddPoint(0, S / 2, 200), m12 = tri.AddPoint(S / 2, S / 2, 201);
    EXPECT_EQ(tri.AddPoint(7, 7, 200), m01);  // told apart by id only
    tri.AddConstraint(c0, m01, true);
    tri.AddConstraint(m01, c1, true);
    tri.AddConstraint(c1, m12, true);
    tri.AddConstraint(m12, c2, true);
    tri.AddConstraint(c2, c0, true);
    tri.AddConstraint(m01, m12, false);
    tri.Triangulate();
    ASSERT_EQ(tri.output.size(), 9u);
    // Every triangle has the corners' orientation and the cut is an edge of
    // two of them.
    int onCut = 0;
    for (size_t i = 0; i < 9; i += 3) {
        int64_t p[3][2];
        for (int k = 0; k < 3; ++k)
            for (const auto& pt : tri.points)
                if (pt.node == tri.output[i + size_t(k)]) p[k][0] = pt.c[0], p[k][1] = pt.c[1];
        const double z = double(p[1][0] - p[0][0]) * double(p[2][1] - p[0][1]) -
                         double(p[1][1] - p[0][1]) * double(p[2][0] - p[0][0]);
        EXPECT_LT(z, 0);
        int hits = 0;
        for (int k = 0; k < 3; ++k) hits += tri.output[i + size_t(k)] == 200 || tri.output[i + size_t(k)] == 201;
        onCut += hits == 2;
    }
    EXPECT_EQ(onCut, 2);

    // A second cut across the first is dropped.
    const int64_t a[2] = {0, 0}, b[2] = {10, 10}, c[2] = {0, 10}, d[2] = {10, 0}, e[2] = {20, 20};
    EXPECT_TRUE(SegmentsCross(a, b, c, d));
    EXPECT_FALSE(SegmentsCross(a, b, b, e));  // a shared end
    EXPECT_FALSE(SegmentsCross(a, b, c, e));  // beside it
    const int n0 = tri.AddPoint(S / 4, S / 8, 300);
    (void)n0;
    FaceTriangulator crossing;
    const int p0 = crossing.AddPoint(S / 10, S / 10, 1), p1 = crossing.AddPoint(S / 2, S / 3, 2);
    const int p2 = crossing.AddPoint(S / 10, S / 3, 3), p3 = crossing.AddPoint(S / 2, S / 10, 4);
    crossing.AddConstraint(p0, p1, false);
    crossing.AddConstraint(p2, p3, false);
    EXPECT_TRUE(crossing.HasEdge(p0, p1));
    EXPECT_FALSE(crossing.HasEdge(p2, p3));
}

TEST(PlaneTriangulator, ACutOfManySegmentsIsCoveredWhole) {
    // A closed cut of 200 segments around a circle and 40 loose points: the
    // triangles have the corners' orientation, cover the triangle's area
    // exactly once (2 n - 5 of them for n points, three on the hull), and
    // every cut segment lies on two of them.
    const int64_t S = kCsgScale;
    FaceTriangulator tri;
    tri.AddPoint(0, 0, 0), tri.AddPoint(0, S, 1), tri.AddPoint(S, 0, 2);
    tri.AddConstraint(0, 1, true), tri.AddConstraint(1, 2, true), tri.AddConstraint(2, 0, true);
    constexpr int kCut = 200, kLoose = 40;
    for (int i = 0; i < kCut; ++i) {
        const double a = 6.283185307179586 * i / kCut;
        tri.AddPoint(int64_t(0.3 * S + 0.2 * S * std::cos(a)), int64_t(0.3 * S + 0.2 * S * std::sin(a)), 3 + i);
    }
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < kLoose; ++i) {
        const int64_t x = int64_t(next() % uint32_t(S / 2)) + 1, y = int64_t(next() % uint32_t(S / 3)) + 1;
        tri.AddPoint(x, y, 3 + kCut + i);
    }
    for (int i = 0; i < kCut; ++i) tri.AddConstraint(3 + i, 3 + (i + 1) % kCut, false);
    tri.Triangulate();
    const int n = 3 + kCut + kLoose;
    ASSERT_EQ(tri.output.size(), size_t(3 * (2 * n - 5)));
    std::map<int, const FaceTriangulator::Point*> byNode;
    for (const auto& pt : tri.points) byNode[pt.node] = &pt;
    double area = 0;
    std::map<std::pair<int, int>, int> uses;
    for (size_t i = 0; i < tri.output.size(); i += 3) {
        const int64_t* p[3];
        for (int k = 0; k < 3; ++k) p[k] = byNode.at(tri.output[i + size_t(k)])->c;
        const double z = double(p[1][0] - p[0][0]) * double(p[2][1] - p[0][1]) -
                         double(p[1][1] - p[0][1]) * double(p[2][0] - p[0][0]);
        EXPECT_LT(z, 0) << i / 3;
        area -= z / 2;
        for (int k = 0; k < 3; ++k) {
            const int a = tri.output[i + size_t(k)], b = tri.output[i + size_t(k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    EXPECT_NEAR(area, double(S) * double(S) / 2, 1e-9 * double(S) * double(S));
    for (int i = 0; i < kCut; ++i) {
        const int a = 3 + i, b = 3 + (i + 1) % kCut;
        EXPECT_EQ((uses[{std::min(a, b), std::max(a, b)}]), 2) << i;
    }
}

// Cut faces of many points, each judged by exact integer arithmetic: every
// triangle turns clockwise, the doubled areas add up to S^2 exactly, an
// edge on the border is used once and any other edge twice, in opposite
// directions (so the triangles tile the face without overlap), no point lies
// inside a triangle or an edge, every point is a corner, Euler's count of
// 2 n - 2 - h triangles holds for h points on the border, and every cut
// that was taken in is an edge.
struct ManyCutCase {
    const char* name;
    int kind;
};

void PrintTo(const ManyCutCase& c, std::ostream* os) { *os << c.name; }

class ManyCutFace : public ::testing::TestWithParam<ManyCutCase> {};

// Fills tri with one case's points and cuts; the border of the face is
// split by its own points, as a cut face's border is by the crossings.
void FillManyCuts(FaceTriangulator& tri, int kind) {
    const int64_t S = kCsgScale;
    tri.Clear();
    uint32_t seed = 977 + uint32_t(kind);
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int node = 0;
    auto add = [&](int64_t x, int64_t y) { return tri.AddPoint(x, y, node++); };
    const int c0 = add(0, 0), c1 = add(0, S), c2 = add(S, 0);
    // Points on the three border lines, joined in order along each.
    std::vector<std::pair<int64_t, int>> left, bottom, slant;  // by second, first, first
    const int perSide = 30;
    for (int i = 1; i <= perSide; ++i) {
        const int64_t t = S / (perSide + 1) * i + int64_t(next() % 1000);
        left.emplace_back(t, add(0, t));
        bottom.emplace_back(t, add(t, 0));
        slant.emplace_back(t, add(t, S - t));
    }
    auto chain = [&](std::vector<std::pair<int64_t, int>> list, int from, int to) {
        std::sort(list.begin(), list.end());
        int prev = from;
        for (const auto& [key, p] : list) tri.AddConstraint(prev, p, true), prev = p;
        tri.AddConstraint(prev, to, true);
    };
    chain(left, c0, c1);
    chain(bottom, c0, c2);
    chain(slant, c1, c2);
    const double pi = 3.14159265358979323846;
    if (kind == 0) {
        // A 2000-sided polygon, as a prism's foot on a box's face.
        const int m = 2000;
        const int first = int(tri.points.size());
        for (int i = 0; i < m; ++i)
            add(int64_t(0.3 * S + 0.2 * S * std::cos(2 * pi * i / m)),
                int64_t(0.3 * S + 0.2 * S * std::sin(2 * pi * i / m)));
        for (int i = 0; i < m; ++i) tri.AddConstraint(first + i, first + (i + 1) % m, false);
    } else if (kind == 1) {
        // A straight cut of 500 collinear segments across the face, and loose
        // points on both sides of it.
        const int m = 500;
        int prev = add(S / 2 / m, S / 2 - S / 4 / m);
        for (int i = 2; i < m; ++i) {
            const int64_t x = S / 2 / m * i;
            const int p = add(x, S / 2 - x / 2);
            tri.AddConstraint(prev, p, false), prev = p;
        }
        tri.AddConstraint(prev, add(S / 2, S / 4), false);
        for (int i = 0; i < 300; ++i) add(int64_t(next() % uint32_t(S / 2)) + 1, int64_t(next() % uint32_t(S / 2)) + 1);
    } else if (kind == 2) {
        // A square lattice (four points on every little circle) with its
        // diagonals cut along every other row.
        const int g = 40;
        const int64_t step = S / 2 / (g + 1);
        std::vector<int> at(size_t(g * g));
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) at[size_t(i * g + j)] = add(step * (i + 1), step * (j + 1));
        for (int i = 0; i + 1 < g; i += 2)
            for (int j = 0; j + 1 < g; ++j) tri.AddConstraint(at[size_t(i * g + j)], at[size_t((i + 1) * g + j + 1)], false);
    } else {
        // Random points and random short cuts; those crossing an earlier
        // one are refused as they come.
        const int m = 1500;
        const int first = int(tri.points.size());
        for (int i = 0; i < m; ++i)
            add(int64_t(next() % uint32_t(S / 2)) + 1, int64_t(next() % uint32_t(S / 2)) + 1);
        for (int i = 0; i < m; ++i) {
            const int p = first + int(next() % uint32_t(m)), q = first + int(next() % uint32_t(m));
            const int64_t* P = tri.points[size_t(p)].c;
            const int64_t* Q = tri.points[size_t(q)].c;
            if (std::llabs(P[0] - Q[0]) + std::llabs(P[1] - Q[1]) < S / 20) tri.AddConstraint(p, q, false);
        }
    }
}

TEST_P(ManyCutFace, IsTiledExactlyWithEveryCutAnEdge) {
    using i128 = __int128;
    const int64_t S = kCsgScale;
    FaceTriangulator tri;
    FillManyCuts(tri, GetParam().kind);
    const std::vector<std::pair<int, int>> cuts = tri.Edges();
    const int n = int(tri.points.size());
    ASSERT_GT(n, 300);
    // The fast triangulation takes this layout (the greedy one is not what
    // is judged here).
    {
        std::vector<int64_t> xy;
        for (const auto& p : tri.points) xy.push_back(p.c[0]), xy.push_back(p.c[1]);
        std::vector<PlaneTriangle> direct;
        ASSERT_TRUE(ConstrainedPlaneTriangulation(xy, S, cuts, direct));
    }
    tri.Triangulate();
    std::map<int, int> indexOfNode;
    for (int i = 0; i < n; ++i) indexOfNode[tri.points[size_t(i)].node] = i;
    auto at = [&](int node) { return tri.points[size_t(indexOfNode.at(node))].c; };
    auto onBorder = [&](const int64_t* p) { return p[0] == 0 || p[1] == 0 || p[0] + p[1] == S; };
    int h = 0;
    for (const auto& p : tri.points) h += onBorder(p.c);
    ASSERT_EQ(tri.output.size() % 3, 0u);
    const size_t count = tri.output.size() / 3;
    EXPECT_EQ(count, size_t(2 * n - 2 - h));
    i128 doubledArea = 0;
    std::map<std::pair<int, int>, int> directed;
    std::vector<int> corners(size_t(n), 0);
    std::vector<std::array<const int64_t*, 3>> triangles;
    for (size_t t = 0; t < count; ++t) {
        std::array<const int64_t*, 3> p;
        for (int k = 0; k < 3; ++k) p[size_t(k)] = at(tri.output[t * 3 + size_t(k)]);
        const i128 z = i128(p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - i128(p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
        EXPECT_TRUE(z < 0) << "flipped or flat triangle " << t;
        doubledArea -= z;
        triangles.push_back(p);
        for (int k = 0; k < 3; ++k) {
            const int a = tri.output[t * 3 + size_t(k)], b = tri.output[t * 3 + size_t(k + 1) % 3];
            EXPECT_EQ(++directed[std::make_pair(a, b)], 1) << "a directed edge used twice: overlap";
            ++corners[size_t(indexOfNode.at(a))];
        }
    }
    EXPECT_TRUE(doubledArea == i128(S) * S) << "the triangles do not cover the face exactly";
    for (const auto& [edge, uses] : directed) {
        (void)uses;
        const int64_t* a = at(edge.first);
        const int64_t* b = at(edge.second);
        const bool border = (a[0] == 0 && b[0] == 0) || (a[1] == 0 && b[1] == 0) || (a[0] + a[1] == S && b[0] + b[1] == S);
        EXPECT_EQ(directed.count(std::make_pair(edge.second, edge.first)), border ? 0u : 1u) << edge.first << "-" << edge.second;
    }
    for (int i = 0; i < n; ++i) EXPECT_GT(corners[size_t(i)], 0) << "point " << i << " is no corner";
    for (const auto& [p, q] : cuts)
        EXPECT_TRUE(directed.count(std::make_pair(tri.points[size_t(p)].node, tri.points[size_t(q)].node)) ||
                    directed.count(std::make_pair(tri.points[size_t(q)].node, tri.points[size_t(p)].node)))
            << "cut " << p << "-" << q << " is no edge";
    // No point strictly inside a triangle or on the inside of its edges.
    int inside = 0;
    for (const auto& T : triangles) {
        const int64_t lo0 = std::min({T[0][0], T[1][0], T[2][0]}), hi0 = std::max({T[0][0], T[1][0], T[2][0]});
        const int64_t lo1 = std::min({T[0][1], T[1][1], T[2][1]}), hi1 = std::max({T[0][1], T[1][1], T[2][1]});
        for (const auto& pt : tri.points) {
            const int64_t* r = pt.c;
            if (r[0] < lo0 || r[0] > hi0 || r[1] < lo1 || r[1] > hi1) continue;
            if (r == T[0] || r == T[1] || r == T[2]) continue;
            bool in = true;
            for (int k = 0; k < 3 && in; ++k) {
                const int64_t* a = T[size_t(k)];
                const int64_t* b = T[size_t(k + 1) % 3];
                in = i128(b[0] - a[0]) * (r[1] - a[1]) - i128(b[1] - a[1]) * (r[0] - a[0]) <= 0;
            }
            inside += in;
        }
    }
    EXPECT_EQ(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ManyCutFace,
                         ::testing::Values(ManyCutCase{"polygon", 0}, ManyCutCase{"collinear", 1},
                                           ManyCutCase{"lattice", 2}, ManyCutCase{"random", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// With hundreds of edges the crossing test of a new cut goes through a grid:
// it must refuse exactly the cuts a test against every earlier edge
// refuses, long ones reaching over many cells among them.
TEST(PlaneTriangulator, ManyCutsAreRefusedExactlyWhereTheyCrossAnEarlierOne) {
    const int64_t S = kCsgScale;
    FaceTriangulator tri;
    tri.AddPoint(0, 0, 0), tri.AddPoint(0, S, 1), tri.AddPoint(S, 0, 2);
    tri.AddConstraint(0, 1, true), tri.AddConstraint(1, 2, true), tri.AddConstraint(2, 0, true);
    uint32_t seed = 4242;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const int m = 1500;
    for (int i = 0; i < m; ++i) tri.AddPoint(int64_t(next() % uint32_t(S / 2)) + 1, int64_t(next() % uint32_t(S / 2)) + 1, 3 + i);
    std::vector<std::pair<int, int>> kept = {{0, 1}, {1, 2}, {2, 0}};
    int refused = 0, taken = 0;
    for (int k = 0; k < 8000; ++k) {
        const int p = 3 + int(next() % uint32_t(m)), q = 3 + int(next() % uint32_t(m));
        if (p == q) continue;
        const int64_t* P = tri.points[size_t(p)].c;
        const int64_t* Q = tri.points[size_t(q)].c;
        // Mostly short cuts, one in ten as long as it comes.
        if (k % 10 != 0 && std::llabs(P[0] - Q[0]) + std::llabs(P[1] - Q[1]) > S / 16) continue;
        bool crosses = false;
        for (const auto& [a, b] : kept) {
            const int64_t* A = tri.points[size_t(a)].c;
            const int64_t* B = tri.points[size_t(b)].c;
            const bool sameEnds = (A == P && B == Q) || (A == Q && B == P);
            crosses = crosses || (!sameEnds && SegmentsCross(P, Q, A, B));
        }
        const bool was = tri.HasEdge(p, q);
        tri.AddConstraint(p, q, false);
        EXPECT_EQ(tri.HasEdge(p, q), was || !crosses) << k;
        if (!crosses && !was) kept.emplace_back(p, q), ++taken;
        refused += crosses;
    }
    // Enough of both to mean something.
    EXPECT_GT(taken, 200) << refused;
    EXPECT_GT(refused, 100) << taken;
}

// Layouts the fast triangulation hands back: the greedy search takes them.
TEST(PlaneTriangulatorFast, RefusesLayoutsItCannotTake) {
    const int64_t S = kCsgScale;
    const std::vector<int64_t> base = {0, 0, 0, S, S, 0, S / 10, S / 10, S / 2, S / 3, S / 10, S / 3, S / 2, S / 10};
    struct Refused {
        const char* what;
        std::vector<int64_t> extra;
        std::vector<std::pair<int, int>> cuts;
    };
    const std::vector<Refused> cases = {
        {"cuts that cross", {}, {{3, 4}, {5, 6}}},
        {"a point inside a cut", {S / 5, S / 5, 3 * S / 10, 3 * S / 10}, {{3, 8}}},
        {"two points on one place", {S / 10, S / 10}, {}},
        {"a point outside", {S, S}, {}},
    };
    for (const Refused& c : cases) {
        std::vector<int64_t> xy = base;
        xy.insert(xy.end(), c.extra.begin(), c.extra.end());
        std::vector<PlaneTriangle> out;
        EXPECT_FALSE(ConstrainedPlaneTriangulation(xy, S, c.cuts, out)) << c.what;
    }
    // Without a corner there is no face to fill.
    std::vector<PlaneTriangle> out;
    const std::vector<int64_t> noCorner(base.begin() + 2, base.end());
    EXPECT_FALSE(ConstrainedPlaneTriangulation(noCorner, S, {}, out));
    // The same points without the trouble are taken.
    EXPECT_TRUE(ConstrainedPlaneTriangulation(base, S, std::vector<std::pair<int, int>>{{3, 4}}, out));
    EXPECT_EQ(out.size(), size_t(2 * 7 - 2 - 3));
}

// ---- whole booleans

struct BoxCase {
    const char* name;
    int mode;  // 0 union, 1 A minus B, 2 intersection
    double volume;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxBoolean : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxBoolean, GivesAClosedSolidOfTheRightVolume) {
    const BoxCase& c = GetParam();
    comms::RandomSeed(11);
    CsgMesh a, b, result;
    AddBox(a, cVec3(0, 0, 0), cVec3(1000, 1000, 1000), 1);
    AddBox(b, cVec3(500, 430, 370), cVec3(1500, 1430, 1370), 2);
    if (c.mode == 0) a.Invert();
    if (c.mode <= 1) b.Invert();
    CsgMesh::Boolean(result, a, b, true, false);
    ASSERT_FALSE(result.failed);
    if (c.mode == 0) result.Invert();
    std::string why;
    EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
    // B stays where the shifts moved it.
    const cVec3 lo = b.vertices[0].position, hi = b.vertices[7].position;
    const double overlap = double(1000 - lo.x) * double(1000 - lo.y) * double(1000 - lo.z);
    const double volume = c.mode == 0 ? 2e9 - overlap : c.mode == 1 ? 1e9 - overlap : overlap;
    // The seam copies move up to 32 units off the cut: along the about
    // 7000 units of cut curve that takes or adds a few million.
    EXPECT_NEAR(Volume(result), volume, 1e7);
    EXPECT_NEAR(volume, c.volume, c.volume * 0.03);
    bool fromA = false, fromB = false;
    for (int t = 0; t < result.triangles.Count(); ++t) {
        fromA = fromA || result.triangles[t].tag == 1;
        fromB = fromB || result.triangles[t].tag == 2;
    }
    EXPECT_TRUE(fromA && fromB);  // tags carried to the pieces
}

// Overlap 500 x 570 x 630.
INSTANTIATE_TEST_SUITE_P(Modes, BoxBoolean,
                         ::testing::Values(BoxCase{"Union", 0, 2e9 - 1.7955e8},
                                           BoxCase{"Difference", 1, 1e9 - 1.7955e8},
                                           BoxCase{"Intersection", 2, 1.7955e8}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(MeshBoolean, FinelySplitBoxesGiveAClosedSolid) {
    comms::RandomSeed(5);
    CsgMesh a, b, result;
    AddGridBox(a, cVec3(0, 0, 0), cVec3(1000, 1000, 1000), 6);
    AddGridBox(b, cVec3(310, 270, 450), cVec3(1310, 1270, 1450), 5);
    b.Invert();
    CsgMesh::Boolean(result, a, b, true, false);
    ASSERT_FALSE(result.failed);
    std::string why;
    EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
    EXPECT_NEAR(Volume(result), 1e9 - 690.0 * 730.0 * 550.0, 1e9 * 0.01);
}

TEST(MeshBoolean, SharedFacePlanesAreMovedApartByTheShift) {
    // B shares four face planes and the edges along them with A.
    comms::RandomSeed(21);
    CsgMesh a, b, result;
    AddBox(a, cVec3(0, 0, 0), cVec3(1000, 1000, 1000));
    AddBox(b, cVec3(500, 0, 0), cVec3(1500, 1000, 1000));
    a.Invert();
    b.Invert();
    CsgMesh::Boolean(result, a, b, true, false);
    ASSERT_FALSE(result.failed);
    result.Invert();
    std::string why;
    EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
    EXPECT_NEAR(Volume(result), 1.5e9, 1.5e9 * 0.02);
}

float BallA(const cVec3& p) { return 5.0f - p.Length(); }
float BallB(const cVec3& p) { return 4.0f - (p - cVec3(3.3f, 1.1f, 0.7f)).Length(); }

TEST(MeshBoolean, FineSpheresSplitIntoDifferenceAndIntersection) {
    // Polygonised balls of voxel-sized triangles: many short cut pieces to
    // collapse, and a seam all round. A minus B and A with B add up to A.
    comms::cMat4 grid;
    grid.SetIdentity();
    auto ball = [&](CsgMesh& m, float (*f)(const cVec3&), const cVec3& lo, const cVec3& hi) {
        BuildFieldSurface(m, grid, f, lo, hi, 2048.0f);
        if (Volume(m) < 0) m.Invert();  // outward
    };
    double parts[2];
    for (int mode = 0; mode < 2; ++mode) {
        comms::RandomSeed(17);
        CsgMesh a, b, result;
        ball(a, BallA, cVec3(-7, -7, -7), cVec3(7, 7, 7));
        ball(b, BallB, cVec3(-7, -7, -7), cVec3(9, 9, 9));
        if (mode == 0) b.Invert();
        CsgMesh::Boolean(result, a, b, true, false);
        ASSERT_FALSE(result.failed) << mode;
        std::string why;
        EXPECT_TRUE(ClosedAndOriented(result, &why)) << mode << ": " << why;
        parts[mode] = Volume(result);
        if (mode == 1) {
            EXPECT_NEAR(parts[0] + parts[1], Volume(a), Volume(a) * 0.002);
            EXPECT_GT(parts[1], Volume(a) * 0.2);  // the lens is a good part of A
        }
    }
}

float FineBallA(const cVec3& p) { return 32.0f - p.Length(); }
float FineBallB(const cVec3& p) { return 30.0f - (p - cVec3(21.3f, 7.1f, 4.7f)).Length(); }

TEST(MeshBoolean, CrossingFineSpheresGiveAResult) {
    // Two balls of more than 25,000 triangles each crossing along a long
    // cut curve.
    comms::cMat4 grid;
    grid.SetIdentity();
    comms::RandomSeed(23);
    CsgMesh a, b, result;
    BuildFieldSurface(a, grid, FineBallA, cVec3(-40, -40, -40), cVec3(40, 40, 40), 2048.0f);
    BuildFieldSurface(b, grid, FineBallB, cVec3(-40, -40, -40), cVec3(60, 60, 60), 2048.0f);
    if (Volume(a) < 0) a.Invert();
    if (Volume(b) < 0) b.Invert();
    ASSERT_GT(a.triangles.Count(), 25000);
    ASSERT_GT(b.triangles.Count(), 25000);
    const double whole = Volume(a);
    b.Invert();  // A minus B
    CsgMesh::Boolean(result, a, b, true, false);
    ASSERT_FALSE(result.failed);
    std::string why;
    EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
    EXPECT_GT(Volume(result), whole * 0.2);
    EXPECT_LT(Volume(result), whole * 0.9);
}

// A tetrahedron wound outward.
void AddTetra(CsgMesh& m, const cVec3 (&p)[4], int tag) {
    CsgMesh t;
    for (const cVec3& v : p) t.AddVertex(v.x, v.y, v.z, -1, 1, 0, 0);
    const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
    for (const auto& f : faces) t.AddTriangle(f[0], f[1], f[2], tag);
    const bool inward = Volume(t) < 0;
    const int base = m.vertices.Count();
    for (const cVec3& v : p) m.AddVertex(v.x, v.y, v.z, -1, 1, 0, 0);
    for (const auto& f : faces) m.AddTriangle(base + f[0], base + (inward ? f[2] : f[1]), base + (inward ? f[1] : f[2]), tag);
}

// The volume of the part of a closed convex mesh inside the box lo..hi:
// each face is clipped by the box's six planes, and each plane closes the
// clipped solid with a cap through the points it cut. The truth the
// booleans of a box with a convex solid are judged by.
double ConvexPartInBox(const CsgMesh& m, const cVec3& lo, const cVec3& hi) {
    using P = std::array<double, 3>;
    std::vector<std::vector<P>> faces;
    for (int t = 0; t < m.triangles.Count(); ++t) {
        if (m.triangles[t].tag == -1) continue;
        std::vector<P> f;
        for (int c : m.triangles[t].corners) {
            const cVec3 v = m.vertices[c].position;
            f.push_back({double(v.x), double(v.y), double(v.z)});
        }
        faces.push_back(f);
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // Kept: sign * (p[axis] - bound) <= 0.
            const double bound = side ? double(hi[axis]) : double(lo[axis]), sign = side ? 1 : -1;
            auto dist = [&](const P& p) { return sign * (p[size_t(axis)] - bound); };
            std::vector<std::vector<P>> kept;
            std::vector<P> cut;
            bool outside = false;  // a face on the plane itself needs no cap
            for (const auto& f : faces) {
                std::vector<P> out;
                for (size_t i = 0; i < f.size(); ++i) {
                    const P& a = f[i];
                    const P& b = f[(i + 1) % f.size()];
                    const double da = dist(a), db = dist(b);
                    outside = outside || da > 0;
                    if (da <= 0) out.push_back(a);
                    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                        const double s = da / (da - db);
                        P x{a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s, a[2] + (b[2] - a[2]) * s};
                        x[size_t(axis)] = bound;
                        out.push_back(x);
                    }
                    if (da == 0 || ((da < 0 && db > 0) || (da > 0 && db < 0))) cut.push_back(out.back());
                }
                if (out.size() >= 3) kept.push_back(out);
            }
            if (outside && cut.size() >= 3) {
                // The cap, its points in order round their middle, wound
                // outward (along +sign on the axis).
                P mid{0, 0, 0};
                for (const P& p : cut)
                    for (int k = 0; k < 3; ++k) mid[size_t(k)] += p[size_t(k)] / double(cut.size());
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                std::sort(cut.begin(), cut.end(), [&](const P& a, const P& b) {
                    return std::atan2(a[size_t(v)] - mid[size_t(v)], a[size_t(u)] - mid[size_t(u)]) <
                           std::atan2(b[size_t(v)] - mid[size_t(v)], b[size_t(u)] - mid[size_t(u)]);
                });
                if (sign < 0) std::reverse(cut.begin(), cut.end());
                kept.push_back(cut);
            }
            faces = kept;
        }
    double volume = 0;
    for (const auto& f : faces)
        for (size_t i = 1; i + 1 < f.size(); ++i) {
            const P &a = f[0], &b = f[i], &c = f[i + 1];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) /
                      6.0;
        }
    return volume;
}

// Exact contacts of a convex solid B with the box A = [0, 10000]^3, in
// tenths of the box's side.
struct ContactCase {
    const char* name;
    bool tetra;      // else B is the box corners[0]..corners[1]
    cVec3 corners[4];
    double manifold;  // the volume of A and B by manifold-3d, unshifted
    bool oneRun;      // whether one run on the exact contact gives the result
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

const ContactCase kContacts[] = {
    // A corner of the tetrahedron on a face of the box.
    {"VertexOnAFace", true, {{1000, 420, 380}, {1400, 300, 250}, {1400, 650, 300}, {650, 520, 640}}, 746796296.3,
     true},
    // A corner of the tetrahedron on a corner of the box.
    {"VertexOnAVertex", true, {{1000, 1000, 1000}, {700, 800, 850}, {1300, 900, 1200}, {900, 1300, 1150}},
     798768472.9, false},
    // An edge of the tetrahedron through a corner of the box.
    {"EdgeThroughAVertex", true, {{700, 750, 800}, {1300, 1250, 1200}, {1250, 800, 1350}, {900, 1350, 750}},
     70005743.5, false},
    // An edge of the tetrahedron in the plane of a face of the box.
    {"EdgeInAFacePlane", true, {{1000, -200, 300}, {1000, 1200, 500}, {700, 500, 400}, {1300, 500, 450}},
     1709183673.5, false},
    // A box whose top face lies in the plane of the box's top face.
    {"CoplanarFaces", false, {{500, 200, 300}, {1500, 800, 1000}}, 2.1e11, false},
};

void AddContactSolid(CsgMesh& m, const ContactCase& c, const cVec3& offset, int tag) {
    if (c.tetra) {
        cVec3 p[4];
        for (int i = 0; i < 4; ++i) p[i] = c.corners[i] * 10.0f - offset;
        AddTetra(m, p, tag);
    } else {
        AddBox(m, c.corners[0] * 10.0f - offset, c.corners[1] * 10.0f - offset, tag);
    }
}

// The first shift of an operation, drawn as the operation draws it.
cVec3 FirstShift() {
    RestartCsgRandom();
    CsgMesh probe;
    probe.AddVertex(0, 0, 0, -1, 1, 0, 0);
    CsgMesh::RandomShift(probe, 3.0f);
    return probe.vertices[0].position;
}

class ExactContact : public ::testing::TestWithParam<ContactCase> {};

// One run on the contact as it is, without a shift: the contact's nodes are
// made where the contact lies and no vertex of either operand moves; the
// run gives the closed intersection, or fails and is left to the retry.
TEST_P(ExactContact, OneRunMovesNoVertexAndNeverGivesAWrongResult) {
    const ContactCase& c = GetParam();
    CsgMesh a, b;
    AddBox(a, cVec3(0, 0, 0), cVec3(10000, 10000, 10000), 1);
    AddContactSolid(b, c, cVec3(0, 0, 0), 2);
    // The clipping that judges the whole booleans below agrees with
    // manifold-3d.
    EXPECT_NEAR(ConvexPartInBox(b, cVec3(0, 0, 0), cVec3(10000, 10000, 10000)), c.manifold, c.manifold * 1e-8);
    CsgWork work;
    work.meshA = &a;
    work.meshB = &b;
    const bool done = work.Run() == CsgWork::RunEnd::kDone;
    EXPECT_EQ(done, c.oneRun);
    for (int v = 0; v < a.vertices.Count() + b.vertices.Count(); ++v) {
        const cVec3 was = v < a.vertices.Count() ? a.vertices[v].position : b.vertices[v - a.vertices.Count()].position;
        const cVec3 now = work.merged.vertices[v].position;
        EXPECT_TRUE(was.x == now.x && was.y == now.y && was.z == now.z) << "vertex " << v << " moved";
    }
    if (!done) return;
    std::string why;
    EXPECT_TRUE(ClosedAndOriented(work.result, &why)) << why;
    EXPECT_NEAR(Volume(work.result), c.manifold, c.manifold * 0.03);
    // The corner on the face makes crossing nodes at the ends of its edges,
    // all of one contact group.
    int ends = 0, group = -2;
    for (const CsgNode& n : work.nodes) {
        if (n.kind != 1 || (n.t != 0 && n.t != 1)) continue;
        ++ends;
        if (group == -2) group = n.group;
        EXPECT_EQ(n.group, group);
    }
    EXPECT_EQ(ends, 3);
    EXPECT_GE(group, 0);
}

// The whole boolean, with B placed so that the engine's first shift lands
// it on the exact contact: a closed solid of the volume of A and B (or A
// minus B) where the shifts left B, and every vertex of A off the seam
// where it was, bit for bit. A's faces are split into squares of 500 units:
// the seam copies move up to 32 units, and on a face of a few thousand
// units that alone would take or add more than the small part cut out.
TEST_P(ExactContact, TheBooleanIsClosedAndLeavesTheVerticesOfA) {
    const ContactCase& c = GetParam();
    for (const bool difference : {false, true}) {
        SCOPED_TRACE(difference ? "A minus B" : "A and B");
        const cVec3 first = FirstShift();
        CsgMesh a, b, result;
        AddGridBox(a, cVec3(0, 0, 0), cVec3(10000, 10000, 10000), 20);
        const int nA = a.vertices.Count();
        for (int i = 0; i < nA; ++i) a.vertices[i].sourceId = 100 + i;
        AddContactSolid(b, c, first, 2);
        {
            // The first run's grid points are the exact contact's.
            CsgMesh exact, landed;
            AddContactSolid(exact, c, cVec3(0, 0, 0), 2);
            b.AppendTo(landed, false);
            for (int i = 0; i < landed.vertices.Count(); ++i) {
                const cVec3 p = landed.vertices[i].position + first, q = exact.vertices[i].position;
                for (int k = 0; k < 3; ++k) ASSERT_EQ(std::floor(p[k] + 0.5f), q[k]);
            }
        }
        if (difference) b.Invert();
        CsgMesh::Boolean(result, a, b, true, false);
        ASSERT_FALSE(result.failed);
        std::string why;
        EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
        // B as the shifts left it, wound outward again.
        CsgMesh outward;
        b.AppendTo(outward, false);
        if (difference) outward.Invert();
        const double inside = ConvexPartInBox(outward, cVec3(0, 0, 0), cVec3(10000, 10000, 10000));
        EXPECT_NEAR(inside, c.manifold, c.manifold * 0.06);  // the shifts are a few units
        // The seam copies take or add a few million.
        const double expected = difference ? 1e12 - inside : inside;
        EXPECT_NEAR(Volume(result), expected, std::max(inside * 0.03, 4e6));
        std::vector<uint8_t> used(size_t(result.vertices.Count()), 0);
        for (int t = 0; t < result.triangles.Count(); ++t)
            if (result.triangles[t].tag != -1)
                for (int k : result.triangles[t].corners) used[size_t(k)] = 1;
        int kept = 0;
        for (int v = 0; v < result.vertices.Count(); ++v) {
            const CsgVertex& r = result.vertices[v];
            if (!used[size_t(v)] || r.seamMark || r.sourceId < 100 || r.sourceId >= 100 + nA) continue;
            const cVec3 was = a.vertices[r.sourceId - 100].position;
            EXPECT_TRUE(was.x == r.position.x && was.y == r.position.y && was.z == r.position.z)
                << "vertex " << r.sourceId - 100 << " of A moved";
            ++kept;
        }
        if (difference) {
            EXPECT_GT(kept, nA / 2);  // most of A is outside B
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactContact, ::testing::ValuesIn(kContacts),
                         [](const ::testing::TestParamInfo<ContactCase>& info) { return info.param.name; });

TEST(MeshBoolean, FacesTouchingExactlyGiveAClosedUnionAndDifference) {
    // B's face x = 10000 lies on A's face, placed so that the first shift
    // lands it there: the corners of B's face are ends of B's edges on A's
    // face and the faces around them lie in one plane. A run on that
    // contact gave an open shell once; the result must be the closed union
    // (or difference) of the boxes where the shifts left B.
    const cVec3 lo(10000, 2000, 1000), hi(16000, 8000, 9000);
    for (const bool difference : {false, true}) {
        SCOPED_TRACE(difference ? "A minus B" : "A or B");
        const cVec3 first = FirstShift();
        CsgMesh a, b, result;
        AddBox(a, cVec3(0, 0, 0), cVec3(10000, 10000, 10000), 1);
        const int nA = a.vertices.Count();
        for (int i = 0; i < nA; ++i) a.vertices[i].sourceId = 100 + i;
        AddBox(b, lo - first, hi - first, 2);
        ASSERT_EQ(std::floor(b.vertices[0].position.x + first.x + 0.5f), 10000.0f);  // on A's face
        if (!difference) a.Invert();
        b.Invert();
        CsgMesh::Boolean(result, a, b, true, false);
        ASSERT_FALSE(result.failed);
        if (!difference) result.Invert();
        std::string why;
        EXPECT_TRUE(ClosedAndOriented(result, &why)) << why;
        // The boxes' overlap where the shifts left B: B's first vertex is
        // its low corner.
        const cVec3 at = b.vertices[0].position;
        const cVec3 size = hi - lo;
        double overlap = 1;
        for (int k = 0; k < 3; ++k)
            overlap *= std::max(0.0, std::min(10000.0, double(at[k]) + size[k]) - std::max(0.0, double(at[k])));
        const double boxB = double(size.x) * size.y * size.z;
        // The seam copies move up to 32 units, out of faces 10000 units
        // wide: a few parts in 10000 of the whole.
        const double expected = difference ? 1e12 - overlap : 1e12 + boxB - overlap;
        EXPECT_NEAR(Volume(result), expected, expected * 1e-3);
        std::vector<uint8_t> used(size_t(result.vertices.Count()), 0);
        for (int t = 0; t < result.triangles.Count(); ++t)
            if (result.triangles[t].tag != -1)
                for (int k : result.triangles[t].corners) used[size_t(k)] = 1;
        int kept = 0;
        for (int v = 0; v < result.vertices.Count(); ++v) {
            const CsgVertex& r = result.vertices[v];
            if (!used[size_t(v)] || r.seamMark || r.sourceId < 100 || r.sourceId >= 100 + nA) continue;
            const cVec3 was = a.vertices[r.sourceId - 100].position;
            EXPECT_TRUE(was.x == r.position.x && was.y == r.position.y && was.z == r.position.z)
                << "vertex " << r.sourceId - 100 << " of A moved";
            ++kept;
        }
        EXPECT_EQ(kept, nA);  // all of A's corners are outside B
    }
}

TEST(MeshBoolean, BoxesOnACoarseGridMeetingExactlyGiveClosedSolids) {
    // Pairs of boxes with corners on a grid of 1000 units, so that faces
    // share planes, touch and cross at edges and corners, each placed so
    // that the first run sees those contacts exactly. Every boolean gives a
    // closed solid; where the boxes cross by 500 units or more on every
    // axis its volume is the exact one but for the seam, whose copies move
    // at most 32 units: by no more than 32 times the result's area.
    uint32_t seed = 777;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    int judged = 0;
    for (int pair = 0; pair < 300; ++pair) {
        cVec3 lo[2], hi[2];
        for (int k = 0; k < 2; ++k)
            for (int axis = 0; axis < 3; ++axis) {
                int p = next(5), q = next(5);
                if (p == q) q = p + 1;
                if (p > q) std::swap(p, q);
                lo[k][axis] = float(p * 1000), hi[k][axis] = float(q * 1000);
            }
        for (int mode = 0; mode < 3; ++mode) {  // union, A minus B, intersection
            SCOPED_TRACE("pair " + std::to_string(pair) + " mode " + std::to_string(mode));
            const cVec3 first = FirstShift();
            CsgMesh a, b, result;
            AddBox(a, lo[0], hi[0], 1);
            AddBox(b, lo[1] - first, hi[1] - first, 2);
            if (mode == 0) a.Invert();
            if (mode <= 1) b.Invert();
            CsgMesh::Boolean(result, a, b, true, false);
            ASSERT_FALSE(result.failed);
            if (mode == 0) result.Invert();
            std::string why;
            ASSERT_TRUE(ClosedAndOriented(result, &why)) << why;
            const cVec3 at = b.vertices[0].position;  // B's low corner where the shifts left it
            double overlap = 1, va = 1, vb = 1, thinnest = 1e30;
            for (int axis = 0; axis < 3; ++axis) {
                const double from = std::max(double(lo[0][axis]), double(at[axis]));
                const double to = std::min(double(hi[0][axis]), double(at[axis]) + hi[1][axis] - lo[1][axis]);
                overlap *= std::max(0.0, to - from);
                thinnest = std::min(thinnest, to - from);
                va *= hi[0][axis] - lo[0][axis];
                vb *= hi[1][axis] - lo[1][axis];
            }
            const bool nested = overlap == std::min(va, vb);
            if (thinnest < 500 || nested) continue;
            double area = 0;
            for (int t = 0; t < result.triangles.Count(); ++t) {
                if (result.triangles[t].tag == -1) continue;
                const int* c = result.triangles[t].corners;
                const cVec3 p0 = result.vertices[c[0]].position;
                area += 0.5 * double(cVec3::Cross(result.vertices[c[1]].position - p0,
                                                  result.vertices[c[2]].position - p0).Length());
            }
            const double expected = mode == 0 ? va + vb - overlap : mode == 1 ? va - overlap : overlap;
            EXPECT_NEAR(Volume(result), expected, 32 * area);
            ++judged;
        }
    }
    EXPECT_GT(judged, 100);
}

TEST(MeshBoolean, ApartOperandsAndAnEmptyB) {
    comms::RandomSeed(2);
    CsgMesh a, b, result;
    AddBox(a, cVec3(0, 0, 0), cVec3(100, 100, 100));
    AddBox(b, cVec3(500, 0, 0), cVec3(600, 100, 100));
    CsgMesh::Boolean(result, a, b, true, false);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.vertices.Count(), 8);
    EXPECT_EQ(result.triangles.Count(), 12);
    EXPECT_NEAR(Volume(result), 1e6, 1);

    CsgMesh both;
    CsgMesh::Boolean(both, a, b, false, false);
    EXPECT_EQ(both.vertices.Count(), 16);
    EXPECT_EQ(both.triangles.Count(), 24);

    // No vertices in B: nothing happens at all.
    CsgMesh empty;
    CsgMesh untouched;
    untouched.AddVertex(1, 2, 3, -1, 1, 0, 0);
    untouched.failed = 1;
    CsgMesh::Boolean(untouched, a, empty, true, false);
    EXPECT_EQ(untouched.failed, 0);
    EXPECT_EQ(untouched.vertices.Count(), 1);
}

TEST(MeshBoolean, EveryRunFailingMarksTheResultAndKeepsA) {
    comms::RandomSeed(4);
    CsgMesh a, b, result;
    AddBox(a, cVec3(0, 0, 0), cVec3(100, 100, 100));
    // A doubled triangle far away: every run ends with a doubled edge.
    for (int i = 0; i < 3; ++i) b.AddVertex(500.0f + float(i) * 10, float(i == 2) * 10, 0, -1, 1, 0, 0);
    b.AddTriangle(0, 1, 2, 0);
    b.AddTriangle(0, 1, 2, 0);
    const cVec3 before = b.vertices[0].position;
    CsgMesh::Boolean(result, a, b, false, false);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.triangles.Count(), 12);
    EXPECT_NEAR(Volume(result), 1e6, 1);
    EXPECT_GT((b.vertices[0].position - before).Length(), 0.0f);  // B stays shifted

    // Beyond the exact grid: refused at once, A kept.
    CsgMesh far, out;
    AddBox(far, cVec3(3e9f, 0, 0), cVec3(3e9f + 100, 100, 100));
    CsgMesh::Boolean(out, a, far, true, false);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.triangles.Count(), 12);
    CsgMesh broken, out2;
    AddBox(broken, cVec3(50, 50, 50), cVec3(150, 150, 150));
    broken.vertices[3].position.y = std::nanf("");
    CsgMesh::Boolean(out2, a, broken, true, false);
    EXPECT_EQ(out2.failed, 1);
    EXPECT_EQ(out2.triangles.Count(), 12);
}

TEST(MeshBoolean, FailureMessageUntilTheBoxIsCleared) {
    ShowBoolFail = true;
    {
        testing_support::ModalAnswers answers({1});
        ShowBooleanFailure();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |BooleanFailure");
        ShowBoolFail = false;  // what clearing "DontShowAgain" does
        ShowBooleanFailure();
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    ShowBoolFail = true;
}

TEST(MeshBoolean, TheFailureBoxEditsTheProgramWideFlag) {
    // The box's "DontShowAgain" is the flag itself: a value written through
    // the record reaches the next failure report.
    BaseClass& record = NoMoreBSRecord();
    BaseClass* handler = nullptr;
    void* address = nullptr;
    void* extra = nullptr;
    ASSERT_TRUE(record.FindMemberByName("DontShowAgain", handler, address, extra, &record));
    EXPECT_EQ(address, static_cast<void*>(&ShowBoolFail));
    EXPECT_TRUE(ShowBoolFail);  // the program starts showing the message
    *static_cast<bool*>(address) = false;
    {
        testing_support::ModalAnswers answers({1});
        ShowBooleanFailure();
        EXPECT_TRUE(answers.asked.empty());
    }
    ShowBoolFail = true;
}

TEST(MeshBoolean, RandomShiftIsAtLeastHalfTheAmount) {
    comms::RandomSeed(9);
    for (int i = 0; i < 50; ++i) {
        CsgMesh m;
        m.AddVertex(0, 0, 0, -1, 1, 0, 0);
        m.AddVertex(5, 5, 5, 5, -1, 0, 0);  // deleted ones move too
        CsgMesh::RandomShift(m, 3.0f);
        const cVec3 d = m.vertices[0].position;
        EXPECT_GE(d.Length(), 1.5f);
        EXPECT_LE(std::fabs(d.x), 3.0f);
        EXPECT_EQ(m.vertices[5].position.x - 5, d.x);
    }
}


// ---- the debug canvas

TEST(BooleanDebugCanvas, PixelsDigitsAndTheSwitch) {
    // Off: a boolean with cuts allocates no canvas.
    ASSERT_FALSE(BooleanDebugPictures);
    comms::RandomSeed(1);
    CsgMesh a, b, result;
    AddBox(a, cVec3(0, 0, 0), cVec3(1000, 1000, 1000));
    AddBox(b, cVec3(500, 430, 370), cVec3(1500, 1430, 1370));
    CsgMesh::Boolean(result, a, b, true, false);
    EXPECT_EQ(BooleanDebugCanvas().width, 0);

    DebugCanvas c;
    c.Create(40, 20);
    c.BlendPixel(-1, 0, 0xff000000u, 1);
    c.BlendPixel(40, 5, 0xff000000u, 1);
    c.PutPixel(1, 1, 0xff0000ffu);  // opaque: written as it is
    EXPECT_EQ(c.image.data[(1 * 40 + 1) * 4 + 0], 0xff);
    EXPECT_EQ(c.image.data[(1 * 40 + 1) * 4 + 1], 0);
    c.PutPixel(2, 1, 0x80000000u);  // half black over white
    EXPECT_NEAR(c.image.data[(1 * 40 + 2) * 4], 127, 1);
    EXPECT_EQ(c.image.data[(1 * 40 + 2) * 4 + 3], 255);
    // -12: the glyphs of 1 and 2 only, from x + 4, two advances of 4.
    DebugCanvas n;
    n.Create(40, 20);
    n.Number(0, 10, -12, 0xff000000u);
    auto dark = [&](int x, int y) { return n.image.data[(y * 40 + x) * 4] == 0; };
    EXPECT_TRUE(dark(5, 7));   // the top of the 1
    EXPECT_FALSE(dark(4, 7));
    EXPECT_TRUE(dark(8, 7));   // the top row of the 2
    EXPECT_TRUE(dark(10, 7));
    int columns = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            if (dark(x, y)) {
                ++columns;
                EXPECT_LT(x, 11);
                break;
            }
    EXPECT_EQ(columns, 6);
}

}  // namespace
}  // namespace voxel::testing
