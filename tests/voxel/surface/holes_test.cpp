// Hole passes of the working mesh: corner angles, ear clipping, the
// advancing front, the fairing of a new patch and the closing of holes
// checked on the cell meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <set>

#include "hand_mesh.h"
#include "voxel/surface/holes.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
constexpr float kPi = 3.14159265f;

// The engine's vertex normals point against (b - a) x (c - a): a grid in
// z = 0 wound counter-clockwise from above faces down.
void FaceDown(HandMesh& h) {
    for (VertexId id = 1; id <= h.volume.vertexIdPool.lastIssued; ++id) SetVertexNormal(h.mesh, id, 0, 0, -1);
}

// Vertex normals as the engine computes them: minus the sum of the faces'
// (b - a) x (c - a), normalised.
void VertexNormals(HandMesh& h) {
    std::map<VertexId, cVec3> sum;
    for (CellMesh& m : h.cells)
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            const std::vector<VertexId> c = FaceCorners(FaceRef{&m, t, 0});
            const cVec3 &a = SurfaceVertexTable::At(c[0]).position, &b = SurfaceVertexTable::At(c[1]).position,
                        &d = SurfaceVertexTable::At(c[2]).position;
            const cVec3 n = cVec3::Cross(b - a, d - a);
            for (VertexId v : c) sum.try_emplace(v, cVec3(0, 0, 0)).first->second -= n;
        }
    for (auto& [v, n] : sum) {
        const float l = std::sqrt(n.Dot(n));
        SetVertexNormal(h.mesh, v, n.x / l, n.y / l, n.z / l);
    }
}

// Removes every face with a corner in the set: its edges leave the table
// and its indices become degenerate.
void CutFaces(HandMesh& h, const std::set<VertexId>& around) {
    std::vector<FaceRef> faces;
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it))
        if (around.count(VertexId(n->key.k1))) faces.push_back(n->value);
    for (const FaceRef& f : faces) {
        if (f.mesh->indices[f.firstIndex] == f.mesh->indices[f.firstIndex + 1]) continue;
        const std::vector<VertexId> c = FaceCorners(f);
        for (int k = 0; k < 3; ++k) h.mesh.edgeFaces.RemoveNth(EdgeKey(c[size_t(k)], c[size_t((k + 1) % 3)]), -1);
        const uint16_t third = f.mesh->indices[f.firstIndex + 2];
        f.mesh->indices[f.firstIndex] = f.mesh->indices[f.firstIndex + 1] = third;
    }
}

int OpenEdges(HandMesh& h) {
    int open = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (const auto* n = h.mesh.edgeFaces.NextNode(it))
        open += h.mesh.edgeFaces.Get(EdgeKey(VertexId(n->key.k2), VertexId(n->key.k1))) == nullptr;
    return open;
}

int LiveTriangles(HandMesh& h) {
    int live = 0;
    for (CellMesh& m : h.cells)
        for (int t = 0; t + 2 < m.indices.Count(); t += 3)
            live += !(m.indices[t] == m.indices[t + 1] || m.indices[t + 1] == m.indices[t + 2] ||
                      m.indices[t] == m.indices[t + 2]);
    return live;
}

TEST(SurfaceHoles, CornerAngles) {
    HandMesh h;
    const VertexId p = h.Vertex(cVec3(0, 0, 0), {}), q = h.Vertex(cVec3(1, 0, 0), {}), r = h.Vertex(cVec3(0, 2, 0), {});
    EXPECT_NEAR(VertexAngle(p, q, r), kPi / 2, 1e-6f);
    // (r - p) x (q - p) points down: against the normals (0, 0, 1) the
    // corner is reflex, along (0, 0, -1) it is not.
    EXPECT_NEAR(SignedVertexAngle(p, q, r), 1.5f * kPi, 1e-5f);
    EXPECT_NEAR(SignedVertexAngle(p, r, q), kPi / 2, 1e-6f);
    const VertexId s = h.Vertex(cVec3(-1, 0, 0), {});
    EXPECT_NEAR(VertexAngle(p, q, s), kPi, 1e-6f);
}

TEST(SurfaceHoles, ClipLoopCutsTheSmallestCornerFirst) {
    HandMesh h;
    // A convex quadrilateral whose corner at c is the sharpest.
    const VertexId a = h.Vertex(cVec3(0, 0, 0), {}), b = h.Vertex(cVec3(2, 0, 0), {}),
                   c = h.Vertex(cVec3(5, 1, 0), {}), d = h.Vertex(cVec3(0, 2, 0), {});
    DynArray<VertexId> loop;
    for (VertexId v : {a, b, c, d, a}) loop.Add(v);  // closing id repeated
    DynArray<VertexTriple> out;
    ClipLoop(loop, out, true);
    ASSERT_EQ(out.NValues, 2);
    EXPECT_EQ(out[0].v[2], c);  // (prev, next, apex)
    EXPECT_EQ(out[0].v[0], b);
    EXPECT_EQ(out[0].v[1], d);
    EXPECT_EQ(SurfaceVertexTable::At(b).valence, 1);
    EXPECT_EQ(SurfaceVertexTable::At(d).valence, 1);
    EXPECT_EQ(SurfaceVertexTable::At(c).valence, 0);
    // Three ids: one triangle, no valence change, in either filler.
    DynArray<VertexId> three;
    for (VertexId v : {a, b, d}) three.Add(v);
    out.NValues = 0;
    ClipLoop(three, out, false);
    EXPECT_EQ(out.NValues, 1);
    HoleLoopTable table(16);
    for (VertexId v : {a, b, d}) table.Add(7, uint32_t(v) | kVertexChangedMark);
    DynArray<int32_t> keys;
    keys.Add(7), keys.Add(7);  // a repeated key is filled once
    out.NValues = 0;
    FillHoleLoops(h.mesh, table, out, keys);
    ASSERT_EQ(out.NValues, 1);
    EXPECT_EQ(std::set<VertexId>(out[0].v, out[0].v + 3), (std::set<VertexId>{a, b, d}));
    EXPECT_EQ(SurfaceVertexTable::At(b).valence, 1);
    EXPECT_EQ(SurfaceVertexTable::At(a).Flags() & kStateAccepted, kStateAccepted);
}

TEST(SurfaceHoles, AdvancingFrontGrowsRimSizedVertices) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    // A 24-gon of radius 3 (rim edges about 0.78): every corner is wider
    // than a right angle.
    HoleLoopTable table(64);
    std::vector<VertexId> rim;
    for (int i = 0; i < 24; ++i) {
        const float t = -6.2831853f * float(i) / 24.0f;  // clockwise from above
        rim.push_back(h.Vertex(cVec3(3 * std::cos(t), 3 * std::sin(t), 0), {&m}));
        table.Add(1, uint32_t(rim.back()));
    }
    FaceDown(h);
    for (VertexId v : rim) SurfaceVertexTable::At(v).valence = 2;
    const float edge = std::sqrt(2 * 9 * (1 - std::cos(6.2831853f / 24)));
    const int before = h.volume.vertexIdPool.lastIssued;
    DynArray<VertexTriple> out;
    DynArray<int32_t> keys;
    keys.Add(1);
    FillHoleLoops(h.mesh, table, out, keys);
    const int made = h.volume.vertexIdPool.lastIssued - before;
    EXPECT_GT(made, 0);
    for (VertexId id = before + 1; id <= before + made; ++id) {
        const cVec3& p = SurfaceVertexTable::At(id).position;
        EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y), 3.0f) << "new vertex outside the hole";
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_EQ(SurfaceVertexTable::At(id).normal, cVec3(0, 0, -1));
    }
    // The patch is a disc: every rim edge x -> y is covered once as y -> x
    // by the stored triangles (c, b, a), every inner edge twice.
    std::multiset<std::pair<VertexId, VertexId>> directed;
    for (const VertexTriple& t : out)
        for (int k = 0; k < 3; ++k) directed.insert({t.v[(k + 1) % 3], t.v[k]});
    for (size_t i = 0; i < rim.size(); ++i) {
        const VertexId x = rim[i], y = rim[(i + 1) % rim.size()];
        EXPECT_EQ(directed.count({y, x}), 1u);
        EXPECT_EQ(directed.count({x, y}), 0u);
    }
    for (const auto& e : directed)
        if (!(std::find(rim.begin(), rim.end(), e.first) != rim.end() &&
              std::find(rim.begin(), rim.end(), e.second) != rim.end()))
            EXPECT_EQ(directed.count({e.second, e.first}), 1u) << e.first << "->" << e.second;
    // The triangles are about the size of the rim's edges.
    EXPECT_LT(out.NValues, 4 * 24);
    (void)edge;
}

TEST(SurfaceHoles, FairingPassesRunTogetherMoveAsPassAfterPass) {
    // A 10 x 10 grid patch whose rim is fixed in z = 0 and whose inner
    // vertices start off the plane; its triangles come shuffled, so that
    // slot neighbours lie far apart. With a flat rim and no surrounding
    // edges the curvature stays zero, so the passes of one call must leave
    // every vertex exactly where as many calls of one pass (s = 0) leave it.
    const float strength = 0.012f;
    const int passes = int(std::trunc(500.0 * double(strength) + 1.0));  // 7
    std::vector<cVec3> result[2];
    for (int run = 0; run < 2; ++run) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> lift(-1, 1);
        VertexId id[10][10];
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const bool rim = i == 0 || j == 0 || i == 9 || j == 9;
                id[i][j] = h.Vertex(cVec3(float(i), float(j), rim ? 0.0f : lift(rng)), {&m});
                if (rim) SurfaceVertexTable::At(id[i][j]).AddFlags(kStateFixedMark);
            }
        std::vector<VertexTriple> triangles;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                triangles.push_back({{id[i][j], id[i + 1][j], id[i + 1][j + 1]}});
                triangles.push_back({{id[i][j], id[i + 1][j + 1], id[i][j + 1]}});
            }
        std::shuffle(triangles.begin(), triangles.end(), rng);
        DynArray<VertexTriple> patch;
        for (const VertexTriple& t : triangles) patch.Add(t);
        if (run == 0)
            FairPatch(h.mesh, patch, strength, 0);
        else
            for (int pass = 0; pass < passes; ++pass) FairPatch(h.mesh, patch, 0.0f, 0);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const cVec3& p = SurfaceVertexTable::At(id[i][j]).position;
                result[run].push_back(p);
                EXPECT_EQ(h.mesh.vertexCells.Get(id[i][j])->mesh->vertices[h.Local(id[i][j], m)].position[2], p.z);
            }
    }
    for (size_t k = 0; k < result[0].size(); ++k) EXPECT_EQ(result[0][k], result[1][k]) << k;
    EXPECT_NE(result[0][11].z, 0.0f);  // the inner vertices did move, not all the way flat
}

TEST(SurfaceHoles, FairingMovesOnlyFreeVertices) {
    struct Case {
        int mode;
        float s;
        cVec3 from, to;
    };
    // A square rim in z = 0 and one free vertex above it.
    const Case cases[] = {
        {0, 0.0f, cVec3(0.5f, 0.7f, 1), cVec3(1, 1, 0)},   // the mean of its neighbours
        {0, 0.01f, cVec3(0.5f, 0.7f, 1), cVec3(1, 1, 0)},  // five passes (0.01f is just under 1/100), a flat rim: it stays
        {1, 0.0f, cVec3(1, 1, 1), cVec3(1, 1, 1.0f / 3)},  // the mean of its triangles' centroids
        {2, 0.5f, cVec3(0.5f, 0.7f, 1), cVec3(0.5f, 0.7f, 1)},
    };
    for (const Case& c : cases) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(2, 0, 0), {&m}),
                       d = h.Vertex(cVec3(2, 2, 0), {&m}), e = h.Vertex(cVec3(0, 2, 0), {&m});
        const VertexId x = h.Vertex(c.from, {&m});
        for (VertexId v : {a, b, d, e}) SurfaceVertexTable::At(v).AddFlags(kStateFixedMark);
        SurfaceVertexTable::At(x).valence = 4;
        DynArray<VertexTriple> patch;
        patch.Add({{a, b, x}}), patch.Add({{b, d, x}}), patch.Add({{d, e, x}}), patch.Add({{e, a, x}});
        FairPatch(h.mesh, patch, c.s, c.mode);
        const cVec3 p = SurfaceVertexTable::At(x).position;
        EXPECT_NEAR(p.x, c.to.x, 1e-5f) << c.mode;
        EXPECT_NEAR(p.y, c.to.y, 1e-5f) << c.mode;
        EXPECT_NEAR(p.z, c.to.z, 1e-5f) << c.mode;
        EXPECT_EQ(SurfaceVertexTable::At(a).position, cVec3(0, 0, 0));
        EXPECT_EQ(SurfaceVertexTable::At(d).position, cVec3(2, 2, 0));
        const CellVertex& copy = m.vertices[h.Local(x, m)];
        EXPECT_EQ(cVec3(copy.position[0], copy.position[1], copy.position[2]), p);
        EXPECT_EQ(patch.NValues, 4);
    }
}

TEST(SurfaceHoles, CloseHolesFillsAnInnerHoleInPlane) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto id = h.Grid(10, 10, a, b, 5, false);
    FaceDown(h);
    // A hole of the faces around a 3 x 3 block of vertices across both
    // cells; the outer rim is pinned.
    std::set<VertexId> block;
    for (int i = 4; i <= 6; ++i)
        for (int j = 4; j <= 6; ++j) block.insert(id[size_t(i)][size_t(j)]);
    CutFaces(h, block);
    const int outerRim = 40;
    ASSERT_GT(OpenEdges(h), outerRim);
    const int before = LiveTriangles(h);
    h.mesh.CloseHoles(true, 0.45f, 10000000);
    ExpectConsistent(h, false);
    EXPECT_EQ(OpenEdges(h), outerRim);
    EXPECT_GT(LiveTriangles(h), before);
    // The patch stays in the plane of the grid and inside the hole.
    for (CellMesh& m : h.cells)
        for (int v = 0; v < m.vertices.Count(); ++v) {
            EXPECT_NEAR(m.vertices[v].position[2], 0.0f, 1e-3f) << StoredVertexId(m.vertexIds[v]);
            EXPECT_TRUE(m.vertices[v].position[0] >= 0 && m.vertices[v].position[0] <= 10);
        }
}

TEST(SurfaceHoles, CloseHolesProtectsAPinnedRim) {
    for (const bool protect : {true, false}) {
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        const auto id = h.Grid(16, 10, a, b, 8, true);
        VertexNormals(h);
        // Two holes: one pinned all round, one free.
        std::set<VertexId> cut = {id[4][5], id[12][5]};
        CutFaces(h, cut);
        UniHash<UniKey2, FaceRef>::Iterator it;
        h.mesh.edgeFaces.Begin(it);
        std::set<VertexId> rim;
        while (const auto* n = h.mesh.edgeFaces.NextNode(it)) {
            const VertexId x = VertexId(n->key.k1), y = VertexId(n->key.k2);
            if (!h.mesh.edgeFaces.Get(EdgeKey(y, x))) rim.insert(x);
        }
        for (VertexId v : rim) {
            const comms::cVec3& p = SurfaceVertexTable::At(v).position;
            if (p.y > 0) SurfaceVertexTable::At(v).SetBoundary(true);  // the hole at i = 4
        }
        ASSERT_EQ(OpenEdges(h), 12);
        h.mesh.CloseHoles(protect, 0.45f, 10000000);
        ExpectConsistent(h, false);
        EXPECT_EQ(OpenEdges(h), protect ? 6 : 0) << protect;
        // The patches stay near the torus (tube radius 1.5 about the ring of 4).
        for (CellMesh& m : h.cells)
            for (int v = 0; v < m.vertices.Count(); ++v) {
                const float* p = m.vertices[v].position;
                const float ring = std::sqrt(p[0] * p[0] + p[1] * p[1]) - 4.0f;
                EXPECT_LT(std::sqrt(ring * ring + p[2] * p[2]), 1.6f) << StoredVertexId(m.vertexIds[v]);
            }
    }
}

TEST(SurfaceHoles, CloseHolesLeavesLongLoopsAndClosedMeshes) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    const auto id = h.Grid(8, 6, a, a, 8, true);  // a closed torus
    (void)id;
    const int before = LiveTriangles(h);
    for (VertexId v = 1; v <= h.volume.vertexIdPool.lastIssued; ++v) SurfaceVertexTable::At(v).state = 0xFFC00000u | 0x3FF;
    h.mesh.CloseHoles(true, 0.45f, 10000000);
    EXPECT_EQ(LiveTriangles(h), before);
    for (VertexId v = 1; v <= h.volume.vertexIdPool.lastIssued; ++v)
        EXPECT_EQ(SurfaceVertexTable::At(v).state, 0xFFC00000u) << "state flags cleared, high bits kept";

    // A hole of three open edges: one face; a limit of its size leaves it.
    for (const int limit : {6, 7}) {
        HandMesh g;
        CellMesh& m = g.NewCell();
        const auto grid = g.Grid(8, 6, m, m, 8, true);
        FaceDown(g);
        const FaceRef* f = g.mesh.edgeFaces.Get(EdgeKey(grid[2][2], grid[3][2]));
        ASSERT_NE(f, nullptr);
        const std::vector<VertexId> c = FaceCorners(*f);
        for (int k = 0; k < 3; ++k) g.mesh.edgeFaces.RemoveNth(EdgeKey(c[size_t(k)], c[size_t((k + 1) % 3)]), -1);
        m.indices[f->firstIndex] = m.indices[f->firstIndex + 1] = m.indices[f->firstIndex + 2];
        const int live = LiveTriangles(g);
        // The loop table holds x, y, z, x: four entries.
        g.mesh.CloseHoles(false, 0.45f, limit);
        EXPECT_EQ(LiveTriangles(g), limit == 7 ? live + 1 : live) << limit;
        EXPECT_EQ(OpenEdges(g), limit == 7 ? 0 : 3) << limit;
        ExpectConsistent(g, false);
    }
}

// Two 10 x 10 sheets, z = 0 facing down and z = 2 facing up (pinned outer
// rims), each with a hole of the faces around the 3 x 3 block at its centre:
// the two sides of a slab to be tunnelled.
struct Slab {
    HandMesh h;
    std::vector<std::vector<VertexId>> bottom, top;
    explicit Slab(int holes) {
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        bottom = h.Grid(10, 10, a, a, 10, false);
        top = h.Grid(10, 10, b, b, 10, false);
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) SetVertexPosition(h.mesh, top[size_t(i)][size_t(j)], float(i), float(10 - j), 2);
        h.Finish();
        FaceDown(h);
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) SetVertexNormal(h.mesh, top[size_t(i)][size_t(j)], 0, 0, 1);
        std::set<VertexId> cut;
        for (int i = 4; i <= 6; ++i)
            for (int j = 4; j <= 6; ++j) {
                if (holes >= 1) cut.insert(bottom[size_t(i)][size_t(j)]);
                if (holes >= 2) cut.insert(top[size_t(i)][size_t(j)]);
            }
        if (holes >= 3) cut.insert(bottom[8][2]);
        CutFaces(h, cut);
    }
};

TEST(SurfaceHoles, BridgeJoinsTwoHolesByATube) {
    for (const float spacing : {0.0f, 0.8f}) {
        Slab slab(2);
        HandMesh& h = slab.h;
        const int before = h.volume.vertexIdPool.lastIssued;
        ASSERT_TRUE(BridgeHoles(h.mesh, spacing));
        ExpectConsistent(h, false);
        EXPECT_EQ(OpenEdges(h), 80) << "only the pinned outer rims stay open";
        const int made = h.volume.vertexIdPool.lastIssued - before;
        if (spacing == 0.0f) {
            EXPECT_EQ(made, 0);
        } else {
            EXPECT_GT(made, 0);
            for (VertexId id = before + 1; id <= before + made; ++id) {
                const float z = SurfaceVertexTable::At(id).position.z;
                EXPECT_TRUE(z > 0.0f && z < 2.0f) << z;
            }
        }
    }
    // One hole or three: nothing is added.
    for (const int holes : {1, 3}) {
        Slab slab(holes);
        const int live = LiveTriangles(slab.h), open = OpenEdges(slab.h);
        EXPECT_FALSE(BridgeHoles(slab.h.mesh, 0.5f)) << holes;
        EXPECT_EQ(LiveTriangles(slab.h), live);
        EXPECT_EQ(OpenEdges(slab.h), open);
    }
}

TEST(SurfaceHoles, BridgeRungsDividedAtTheSpacing) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    // One zip face (p0, p1 on loop 0; p2 on loop 1) with rungs of length 2.5.
    const VertexId p0 = h.Vertex(cVec3(0, 0, 0), {&m}), p1 = h.Vertex(cVec3(1, 0, 0), {&m}),
                   p2 = h.Vertex(cVec3(0, 0, 2.5f), {&m});
    UniHash<VertexId, int32_t> loops(16);
    loops.Add(p0, 0), loops.Add(p1, 0), loops.Add(p2, 1);
    DynArray<VertexTriple> triples;
    triples.Add({{p0, p1, p2}});
    const int before = h.volume.vertexIdPool.lastIssued;
    SubdivideBridge(h.mesh, triples, 1.0f, loops);
    // Rung p0-p2 (length 2.5): points at 0.4 and 0.8 of it; rung p1-p2
    // (length 2.69): two more; the polygon of seven corners gives five faces.
    ASSERT_EQ(h.volume.vertexIdPool.lastIssued - before, 4);
    EXPECT_NEAR(SurfaceVertexTable::At(before + 1).position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(SurfaceVertexTable::At(before + 2).position.z, 2.0f, 1e-5f);
    EXPECT_EQ(SurfaceVertexTable::At(before + 1).Flags(), kStateAccepted);
    EXPECT_EQ(triples.NValues, 5);
    // A spacing of 0 leaves the faces as they are.
    DynArray<VertexTriple> same;
    same.Add({{p0, p1, p2}});
    SubdivideBridge(h.mesh, same, 0.0f, loops);
    ASSERT_EQ(same.NValues, 1);
    EXPECT_EQ(same[0].v[2], p2);
}

}  // namespace
}  // namespace voxel::testing
