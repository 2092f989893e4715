#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "app/services/threader.h"
#include "scene/mesh/half_edge_mesh.h"
#include "tests/scene/half_edge_fixture.h"

namespace scene {
namespace {

using comms::cVec3;
using test::MakeMesh;

int LiveFaces(HalfEdgeMesh& mesh) {
    int n = 0;
    for (int i = 0; i < mesh.faces.Count(); ++i)
        if (mesh.Face(i)->halfEdge) ++n;
    return n;
}

TEST(HalfEdgeSimplify, ValenceWeights) {
    struct Case {
        int a, b;
        float weight;
    };
    const Case cases[] = {
        {5, 5, 0.33f},   // merged valence 6
        {6, 7, 2.0f},    // a valence-6 vertex, merged 9
        {7, 6, 2.0f},
        {6, 6, 2.0f},    // merged 8
        {8, 8, 10.0f},   // merged 12: 5 x 12 - 50
        {6, 10, 20.0f},  // merged 12 with a valence-6 vertex
        {7, 7, 1.0f},    // merged 10
        {4, 6, 0.33f},   // merged 6: no doubling
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ValenceCostWeight(c.a, c.b), c.weight) << c.a << ", " << c.b;
}

// The best cost of vertex i with valence awareness off and on.
std::pair<float, float> BestCosts(const voxel::ExtractedMesh& source, int i) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(source);
    HalfEdgeVertex& v = *mesh.Vertex(i);
    mesh.ComputeBestCollapse(v);
    float off = v.bestCost;
    mesh.valenceAware = true;
    mesh.ComputeBestCollapse(v);
    return {off, v.bestCost};
}

TEST(HalfEdgeSimplify, ValenceWeightsApplyToTheBestCost) {
    // Every pair of the icosahedron merges to valence 6; every pair of the
    // regular grid's interior has valence 6 and merges to 8.
    auto ico = BestCosts(test::Icosphere(0), 0);
    EXPECT_FLOAT_EQ(ico.second, ico.first * 0.33f);
    auto grid = BestCosts(test::Grid(6, 6), 3 * 7 + 3);
    EXPECT_LT(grid.first, FLT_MAX);
    EXPECT_FLOAT_EQ(grid.second, grid.first * 2);
}

TEST(HalfEdgeSimplify, HighValenceFactor) {
    // A bipyramid over a regular polygon: its apexes have the valence of the
    // polygon, 8 (factor 3), then 6 (factor 1).
    for (int valence : {8, 6}) {
        std::vector<cVec3> p = {{0, 0, 0.5f}, {0, 0, -0.5f}};
        std::vector<int> t;
        for (int i = 0; i < valence; ++i) {
            float a = 6.2831853f * float(i) / float(valence);
            p.push_back({std::cos(a), std::sin(a), 0});
            int r = 2 + i, s = 2 + (i + 1) % valence;
            t.insert(t.end(), {0, r, s, 1, s, r});
        }
        HalfEdgeMesh mesh;
        mesh.BuildFromTriangles(MakeMesh(p, t));
        HalfEdgeVertex& v = *mesh.Vertex(0);
        ASSERT_EQ(v.valence, valence);
        ASSERT_NE(v.bestCollapse, nullptr);
        Quadric q;
        mesh.BuildVertexQuadric(v, q);
        cVec3 d = v.bestCollapse->Target()->position - v.position;
        EXPECT_FLOAT_EQ(v.bestCost, q.Evaluate(d.x, d.y, d.z) * (valence == 8 ? 3.0f : 1.0f));
    }
}

TEST(HalfEdgeSimplify, BoundaryNeverCollapsesWithInterior) {
    for (bool aware : {false, true}) {
        HalfEdgeMesh mesh;
        mesh.valenceAware = aware;
        mesh.BuildFromTriangles(test::Grid(5, 4));
        int boundaryCandidates = 0;
        for (int i = 0; i < mesh.halfEdges.Count(); ++i) {
            HalfEdge* h = mesh.Edge(i);
            if (h->origin->boundary != h->Target()->boundary) {
                EXPECT_FALSE(mesh.IsCollapseLegal(h));
                EXPECT_FALSE(mesh.CheckLinkCondition(h));
            }
        }
        for (int i = 0; i < mesh.vertices.Count(); ++i) {
            HalfEdgeVertex* v = mesh.Vertex(i);
            if (!v->bestCollapse) continue;
            EXPECT_EQ(v->bestCollapse->Target()->boundary, v->boundary);
            if (v->boundary) ++boundaryCandidates;
        }
        if (aware)
            EXPECT_EQ(boundaryCandidates, 0);
        else
            EXPECT_GT(boundaryCandidates, 0);  // along the border, with its own kind
    }
}

TEST(HalfEdgeSimplify, CollapseThatWouldFlipAFaceIsRefused) {
    // A double fan over a ring with a reflex corner (3): moving the top
    // vertex 0 onto ring vertex 2 turns the face (0, 3, 4) upside down,
    // though the collapse is sound topologically.
    const std::vector<cVec3> p = {{0, 0, 0.1f},  {0, 0, -1},      {1, 0, 0},  {0.2f, 0.2f, 0},
                                  {-1, 1, 0},    {-1, -1, 0},     {1, -1, 0}};
    std::vector<int> t;
    for (int i = 0; i < 5; ++i) {
        int r = 2 + i, s = 2 + (i + 1) % 5;
        t.insert(t.end(), {0, r, s});
    }
    for (int i = 0; i < 5; ++i) {
        int r = 2 + i, s = 2 + (i + 1) % 5;
        t.insert(t.end(), {1, s, r});
    }
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh(p, t));
    HalfEdge* h = mesh.Edge(0);
    ASSERT_EQ(h->origin->index, 0);
    ASSERT_EQ(h->Target()->index, 2);
    EXPECT_TRUE(mesh.CheckLinkCondition(h));
    EXPECT_FALSE(mesh.IsCollapseLegal(h));
    HalfEdge* toFar = mesh.Edge(3 * 3);  // 0 -> 5, clear of the reflex corner
    ASSERT_EQ(toFar->Target()->index, 5);
    EXPECT_TRUE(mesh.IsCollapseLegal(toFar));
}

TEST(HalfEdgeSimplify, TetrahedronRefusesEveryCollapse) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(test::Tetrahedron());
    for (int i = 0; i < mesh.halfEdges.Count(); ++i) EXPECT_FALSE(mesh.CheckLinkCondition(mesh.Edge(i)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.Vertex(i)->bestCollapse, nullptr);
        EXPECT_EQ(mesh.Vertex(i)->bestCost, FLT_MAX);
        EXPECT_EQ(mesh.Vertex(i)->key, -1);
    }
    mesh.CollapseStep();
    EXPECT_EQ(mesh.collapseCount, 0);
    EXPECT_EQ(LiveFaces(mesh), 4);
}

TEST(HalfEdgeSimplify, EmptyQueueDoesNothing) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh({}, {}));
    EXPECT_EQ(mesh.PopBestCollapse(), nullptr);
    mesh.CollapseStep();
    EXPECT_EQ(mesh.collapseCount, 0);
}

TEST(HalfEdgeSimplify, StepPopsAtMost21Candidates) {
    // Seven tetrahedra whose every vertex is queued with a collapse that the
    // link condition refuses: one step gives up after 21 of the 28.
    voxel::ExtractedMesh source;
    for (int k = 0; k < 7; ++k) {
        voxel::ExtractedMesh one = test::Tetrahedron(3.0f * float(k));
        const int base = source.positions.count;
        for (const cVec3& p : one.positions) source.positions.Add(p);
        for (int i : one.indices) source.indices.Add(i + base);
    }
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(source);
    for (int i = 0; i < 28; ++i) {
        HalfEdgeVertex* v = mesh.Vertex(i);
        v->bestCollapse = v->halfEdge;
        v->bestCost = 1;
        mesh.Enqueue(v);
    }
    mesh.CollapseStep();
    EXPECT_EQ(mesh.collapseCount, 0);
    int resting = 0, queued = 0;
    for (int i = 0; i < 28; ++i) {
        if (!mesh.Vertex(i)->bestCollapse) ++resting;
        if (mesh.Vertex(i)->key != -1) ++queued;
    }
    EXPECT_EQ(resting, 21);
    EXPECT_EQ(queued, 7);
}

TEST(HalfEdgeSimplify, DirtyVerticesAreRecomputedInBatches) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(test::Icosphere(2));  // 162 vertices: batches above 8
    const int threshold = mesh.initialVertexCount / 20;
    for (int i = 0; i < threshold; ++i) mesh.MarkDirty(mesh.Vertex(i));
    mesh.MarkDirty(mesh.Vertex(0));  // listed twice, computed once
    ASSERT_EQ(mesh.dirty.count, threshold + 1);
    HalfEdge* h = mesh.PopBestCollapse();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mesh.dirty.count, 0);
    for (int i = 0; i < threshold; ++i) {
        HalfEdgeVertex* v = mesh.Vertex(i);
        EXPECT_TRUE(v->bestCollapse != nullptr) << i;
        EXPECT_TRUE(v->key != -1 || h->origin == v) << i;
    }

    // At the threshold itself the dirty vertices stay out of the queue.
    HalfEdgeMesh other;
    other.BuildFromTriangles(test::Icosphere(2));
    for (int i = 0; i < threshold; ++i) other.MarkDirty(other.Vertex(i));
    ASSERT_NE(other.PopBestCollapse(), nullptr);
    EXPECT_EQ(other.dirty.count, threshold);
    for (int i = 0; i < threshold; ++i) {
        EXPECT_EQ(other.Vertex(i)->bestCollapse, nullptr);
        EXPECT_EQ(other.Vertex(i)->key, -1);
    }
}

// Checks that the live faces form a closed two-manifold surface of genus 0
// around the origin with outward faces.
void ExpectClosedManifoldOutward(HalfEdgeMesh& mesh, bool vertexFans = true) {
    std::map<std::pair<int, int>, int> directed;
    std::map<int, int> facesAtVertex;
    int faces = 0;
    for (int f = 0; f < mesh.faces.Count(); ++f) {
        HalfEdge* h = mesh.Face(f)->halfEdge;
        if (!h) continue;
        ++faces;
        HalfEdge* e[3] = {h, h->next, h->next->next};
        ASSERT_EQ(e[2]->next, h);
        int idx[3];
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(e[k]->origin, nullptr);
            ASSERT_TRUE(e[k]->origin->IsLive());
            ASSERT_NE(e[k]->opposite, nullptr) << "open edge";
            ASSERT_EQ(e[k]->opposite->opposite, e[k]);
            ASSERT_EQ(e[k]->face, mesh.Face(f));
            idx[k] = e[k]->origin->index;
        }
        ASSERT_TRUE(idx[0] != idx[1] && idx[1] != idx[2] && idx[0] != idx[2]);
        for (int k = 0; k < 3; ++k) {
            const int uses = ++directed[std::make_pair(idx[k], idx[(k + 1) % 3])];
            EXPECT_EQ(uses, 1) << "edge used twice the same way";
            ++facesAtVertex[idx[k]];
        }
        const cVec3 a = e[0]->origin->position, b = e[1]->origin->position, c = e[2]->origin->position;
        const cVec3 n = cVec3::Cross(b - a, c - a);
        EXPECT_GT(n.Dot(a + b + c), 0) << "flipped face " << f;
    }
    for (const auto& [edge, count] : directed) EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    // One fan per vertex: walking around it meets all of its faces (until
    // flips, which leave the vertices' half-edges behind).
    int vertices = 0;
    for (const auto& [vertex, count] : facesAtVertex) {
        ++vertices;
        if (vertexFans) {
            EXPECT_EQ(mesh.Vertex(vertex)->Valence(), count) << "vertex " << vertex;
        }
    }
    const int edges = int(directed.size()) / 2;
    EXPECT_EQ(vertices - edges + faces, 2);
}

TEST(HalfEdgeSimplify, SphereDecimatedToATenthStaysClosedAndManifold) {
    const int saved = app::WorkerCount;
    app::WorkerCount = 4;
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(test::Icosphere(5));
    const int initialFaces = LiveFaces(mesh);
    ASSERT_EQ(initialFaces, 20480);
    ExpectClosedManifoldOutward(mesh);
    const int target = initialFaces / 10;
    int stalled = 0;
    while (initialFaces - 2 * mesh.collapseCount > target && stalled < 100) {
        const int before = mesh.collapseCount;
        mesh.CollapseStep();
        stalled = mesh.collapseCount == before ? stalled + 1 : 0;
    }
    EXPECT_LE(LiveFaces(mesh), target);
    EXPECT_EQ(LiveFaces(mesh), initialFaces - 2 * mesh.collapseCount);
    ExpectClosedManifoldOutward(mesh);

    // Flips keep it closed and manifold.
    int flips = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < mesh.halfEdges.Count(); ++i)
            if (mesh.Edge(i)->origin && mesh.FlipEdge(mesh.Edge(i))) ++flips;
    EXPECT_GT(flips, 0);
    ExpectClosedManifoldOutward(mesh, false);
    comms::PolyMesh out;
    mesh.ExportToPolyMesh(out);
    EXPECT_EQ(out.polygons.count, 4 * LiveFaces(mesh));
    EXPECT_EQ(out.positions.count, initialFaces / 2 + 2 - mesh.collapseCount);
    app::WorkerCount = saved;
}

// A flat rhombus a (-2, 0), b (2, 0), c0 (0, 1), c1 (0, -1) split along its
// long diagonal a-b, optionally with a triangle outside each outer edge.
voxel::ExtractedMesh Rhombus(bool surrounded, float foldDegrees = 0) {
    const float rad = foldDegrees * 3.1415927f / 180;
    std::vector<cVec3> p = {{-2, 0, 0}, {2, 0, 0}, {0, std::cos(rad), std::sin(rad)}, {0, -1, 0}};
    std::vector<int> t = {0, 1, 2, 1, 0, 3};
    if (surrounded) {
        p.insert(p.end(), {{2, 2, 0}, {-2, 2, 0}, {-2, -2, 0}, {2, -2, 0}});
        t.insert(t.end(), {2, 1, 4, 0, 2, 5, 3, 0, 6, 1, 3, 7});
    }
    return MakeMesh(p, t);
}

TEST(HalfEdgeFlip, RhombusFlipsOnceThenRefuses) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(Rhombus(true));
    HalfEdge* h = mesh.Edge(0);  // a -> b
    ASSERT_TRUE(mesh.FlipEdge(h));
    // The new faces (c1, c0, a) and (c0, c1, b).
    EXPECT_EQ(h->origin, mesh.Vertex(3));
    EXPECT_EQ(h->Target(), mesh.Vertex(2));
    EXPECT_EQ(h->next->next->origin, mesh.Vertex(0));
    EXPECT_EQ(h->opposite->origin, mesh.Vertex(2));
    EXPECT_EQ(h->opposite->next->next->origin, mesh.Vertex(1));
    for (HalfEdge* e : {h, h->opposite}) {
        EXPECT_EQ(e->next->next->next, e);
        for (int k = 0; k < 3; ++k, e = e->next) {
            EXPECT_EQ(e->opposite->opposite, e);
            EXPECT_EQ(e->opposite->origin, e->Target());
        }
    }
    EXPECT_FALSE(mesh.FlipEdge(h));  // its opposite angles now sum to less than pi
}

TEST(HalfEdgeFlip, RefusesOpenOuterEdgesAndFolds) {
    HalfEdgeMesh open;
    open.BuildFromTriangles(Rhombus(false));
    EXPECT_FALSE(open.FlipEdge(open.Edge(0)));
    HalfEdgeMesh folded;
    folded.BuildFromTriangles(Rhombus(true, 10));
    EXPECT_FALSE(folded.FlipEdge(folded.Edge(0)));
    HalfEdgeMesh slight;
    slight.BuildFromTriangles(Rhombus(true, 3));  // cos 3 degrees is above 0.994
    EXPECT_TRUE(slight.FlipEdge(slight.Edge(0)));
}

TEST(HalfEdgeFlip, CapTriangle) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh({{0, 0, 0}, {2, 0, 0}, {1, 0.001f, 0}, {0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}},
                                     {0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(IsCapTriangle(mesh.Edge(0)));
    EXPECT_FALSE(IsCapTriangle(mesh.Edge(1)));  // not its longest edge
    EXPECT_FALSE(IsCapTriangle(mesh.Edge(3)));  // equilateral
    EXPECT_NEAR(AngleBetween(cVec3(1, 0, 0), cVec3(-3, 0, 0)), 3.1415927f, 1e-6f);
    EXPECT_NEAR(AngleBetween(cVec3(1, 0, 0), cVec3(0, 2, 0)), 1.5707964f, 1e-6f);
}

}  // namespace
}  // namespace scene
