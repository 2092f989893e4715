// The working mesh's search trees: the face tree against a brute-force
// search for cutting faces, and the vertex tree against a brute-force
// nearest search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "hand_mesh.h"
#include "voxel/surface/face_tree.h"
#include "voxel/surface/predicates.h"
#include "voxel/surface/vertex_tree.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
using HitSet = std::multiset<std::tuple<VertexId, VertexId, VertexId>>;

// Gathers the corner triples filed under one key. The key is used as given, so callers sort it
// first, while the triples keep the corner order they were stored in. A multiset keeps repeats, so
// a face entered twice would show up as a difference.
HitSet TableEntries(FaceHitTable& table, const VertexId key[3]) {
    HitSet out;
    FaceHitTable::Iterator it;
    table.BeginKey(UniKey3(uint32_t(key[0]), uint32_t(key[1]), uint32_t(key[2])), it);
    while (const FaceIds* f = table.NextValue(it)) out.insert({f->v[0], f->v[1], f->v[2]});
    return out;
}

TEST(SurfaceFaceTree, FacesAreListedOnce) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    h.Grid(6, 4, a, b, 3, false);
    h.mesh.BuildFaceTree();
    // Two triangles per unit square: 6 * 4 * 2 = 48. Below, a face is told apart by its mesh and
    // first index together, since two cells may both use the same first index.
    EXPECT_EQ(h.mesh.faces.Count(), 6 * 4 * 2);
    std::set<std::pair<const CellMesh*, int>> seen;
    for (const FaceRef& f : h.mesh.faces) EXPECT_TRUE(seen.insert({f.mesh, f.firstIndex}).second);
    ASSERT_NE(h.mesh.faceTreeRoot, nullptr);
    EXPECT_FLOAT_EQ(h.mesh.faceTreeRoot->min[0], 0);
    EXPECT_FLOAT_EQ(h.mesh.faceTreeRoot->max[0], 6);
    EXPECT_FLOAT_EQ(h.mesh.faceTreeRoot->max[1], 4);
}

// Each face in turn is the query, and the tree must return the same faces as testing it against
// the whole list. The fixed seed makes a failing round repeatable.
TEST(SurfaceFaceTree, QueriesEqualABruteForceSearch) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> centre(0, 6), offset(-1, 1);
    for (int round = 0; round < 3; ++round) {
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        // Loose triangles, a few of them sharing a corner with the one before.
        VertexId previous = 0;
        for (int t = 0; t < 150; ++t) {
            CellMesh& m = t % 2 ? a : b;
            const cVec3 c(centre(rng), centre(rng), centre(rng));
            VertexId id[3];
            for (VertexId& v : id) v = h.Vertex(c + cVec3(offset(rng), offset(rng), offset(rng)), {});
            // Sharing goes by vertex id, so the corner is replaced by the earlier face's id rather
            // than by a new vertex at the same place. At t = 0 there is no earlier face, and the
            // first shared corner comes at t = 5.
            if (previous && t % 5 == 0) id[0] = previous;
            h.Triangle(m, id[0], id[1], id[2]);
            previous = id[2];
        }
        h.Finish();
        h.mesh.BuildFaceTree();
        const int n = h.mesh.faces.Count();
        ASSERT_EQ(n, 150);
        int total = 0;
        for (int q = 0; q < n; ++q) {
            const FaceRef& query = h.mesh.faces[q];
            VertexId qi[3];
            FaceTree::CornerIds(query, qi);
            HitSet expected;
            // The loop also meets the query face itself, which drops out because it shares its
            // corners with itself.
            for (int o = 0; o < n; ++o) {
                VertexId oi[3];
                FaceTree::CornerIds(h.mesh.faces[o], oi);
                bool shares = false;
                for (VertexId x : qi)
                    for (VertexId y : oi) shares |= x == y;
                if (!shares && SurfaceTrianglesIntersect(qi[0], qi[1], qi[2], oi[0], oi[1], oi[2], h.mesh))
                    expected.insert({oi[0], oi[1], oi[2]});
            }
            // A fresh table for each query, so that what lies under the key comes from this query
            // alone.
            FaceHitTable hits(101);
            VertexId out[3] = {0, 0, 0};
            const int found =
                FaceTree::QueryIntersections(h.mesh.faceTreeRoot, FaceTree::FaceBox(query), query, out, hits, h.mesh);
            // The table files hits under the query's corner ids in ascending order. The sorted
            // copy leaves qi in the face's own order.
            VertexId key[3] = {qi[0], qi[1], qi[2]};
            std::sort(key, key + 3);
            EXPECT_EQ(found, int(expected.size())) << q;
            EXPECT_EQ(TableEntries(hits, key), expected) << q;
            if (found) {
                // Only membership is checked: which of several cut faces ends up in out depends on
                // the order in which the tree is walked.
                EXPECT_EQ(expected.count({out[0], out[1], out[2]}), 1u);
            }
            total += found;
        }
        // Two searches that both found nothing would agree as well, so this makes sure that the
        // comparison had hits to work on.
        EXPECT_GT(total, 20);  // the loose triangles cut each other often
    }
}

// The batch query must match single queries in count, in order and in the side marks, even with a
// face emptied after the tree was built.
TEST(SurfaceFaceTree, BatchQueriesFindWhatOneQueryAfterAnotherFinds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> centre(0, 5), offset(-1, 1);
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    VertexId previous = 0;
    for (int t = 0; t < 400; ++t) {
        CellMesh& m = t % 3 ? a : b;
        const cVec3 c(centre(rng), centre(rng), centre(rng));
        VertexId id[3];
        for (VertexId& v : id) v = h.Vertex(c + cVec3(offset(rng), offset(rng), offset(rng)), {});
        if (previous && t % 4 == 0) id[0] = previous;
        h.Triangle(m, id[0], id[1], id[2]);
        previous = id[1];
    }
    h.Finish();
    h.mesh.BuildFaceTree();
    // A face taken out after the build, as the repair removes broken faces
    // before it queries: the tree still holds it, its corners read afresh.
    const FaceRef gone = h.mesh.faces[7];
    // With the same index in all three places the corners are one vertex and the face shrinks to a
    // point. The face list is not rebuilt, so the face still counts in n and is still used as a
    // query.
    gone.mesh->indices[gone.firstIndex] = gone.mesh->indices[gone.firstIndex + 1] =
        gone.mesh->indices[gone.firstIndex + 2] = 0;
    const int n = h.mesh.faces.Count();
    DynArray<FaceIds> ids;
    DynArray<VolumeBox> boxes;
    // Ids and boxes are gathered after the face was emptied and run parallel to the face list. The
    // single queries below reuse the same boxes, so both searches start from equal input.
    for (const FaceRef& f : h.mesh.faces) {
        FaceIds q;
        FaceTree::CornerIds(f, q.v);
        ids.Add(q);
        boxes.Add(FaceTree::FaceBox(f));
    }
    DynArray<FaceHit> found;
    DynArray<int32_t> start;
    ASSERT_TRUE(FaceTree::QueryAll(h.mesh, ids.Values, boxes.Values, n, found, start));
    // The hits of query q are found[start[q]] up to, but not including, found[start[q + 1]].
    // Starts of 0, 2, 2 would mean two hits for the first query and none for the second, hence one
    // entry more than there are queries.
    ASSERT_EQ(start.Count(), n + 1);
    int total = 0;
    for (int q = 0; q < n; ++q) {
        FaceHitTable hits(101);
        VertexId out[3] = {0, 0, 0};
        const int one = FaceTree::QueryIntersections(h.mesh.faceTreeRoot, boxes[q], h.mesh.faces[q], out, hits, h.mesh);
        ASSERT_EQ(start[q + 1] - start[q], one) << q;
        VertexId key[3] = {ids[q].v[0], ids[q].v[1], ids[q].v[2]};
        std::sort(key, key + 3);
        FaceHitTable::Iterator it;
        hits.BeginKey(UniKey3(uint32_t(key[0]), uint32_t(key[1]), uint32_t(key[2])), it);
        for (int k = start[q]; k < start[q + 1]; ++k) {
            const FaceIds* single = hits.NextValue(it);
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(found[k].ids, *single) << q;  // the same faces in the same order
        }
        // Without a hit there is no last entry to read: start[q + 1] - 1 would point into an
        // earlier query's hits, or to -1 at the very beginning.
        if (one == 0) continue;
        total += one;
        // The last hit's sides are the marks the single query left.
        const FaceHit& last = found[start[q + 1] - 1];
        // The marks sit on the shared vertex records, so they are read before the next query,
        // which may mark the same corners anew. Side 1 goes with the above mark and side 0 with
        // the below mark; a corner with another value must carry neither.
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(out[j], last.ids.v[j]);
            const SurfaceVertex& r = SurfaceVertexTable::At(ids[q].v[j]);
            EXPECT_EQ(r.Has(kStateSideAbove), last.sides[j] == 1) << q;
            EXPECT_EQ(r.Has(kStateSideBelow), last.sides[j] == 0) << q;
        }
    }
    EXPECT_GT(total, 50);
}

TEST(SurfaceFaceTree, CoincidingFacesEndInOneLeafAndSharedCornersNeverCut) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    // Three faces in one place (distinct ids): split to depth 20, the leaf
    // keeps the first, every second child stays empty.
    for (int i = 0; i < 3; ++i)
        h.Triangle(m, h.Vertex(cVec3(0, 0, 0), {}), h.Vertex(cVec3(1, 0, 0), {}), h.Vertex(cVec3(0, 1, 0), {}));
    h.mesh.BuildFaceTree();
    const FaceTreeNode* node = h.mesh.faceTreeRoot;
    int depth = 0;
    while (node->first) {
        // An empty child has an inverted box, its minimum above its maximum, so no real box can
        // overlap it.
        EXPECT_EQ(node->second->min[0], 1e30f);
        EXPECT_EQ(node->second->max[0], -1e30f);
        EXPECT_EQ(node->second->first, nullptr);
        node = node->first;
        ++depth;
    }
    EXPECT_EQ(depth, 20);
    EXPECT_EQ(node->face.mesh, h.mesh.faces[0].mesh);
    EXPECT_EQ(node->face.firstIndex, h.mesh.faces[0].firstIndex);

    // A fan folded through itself around a shared corner: no hit.
    HandMesh f;
    CellMesh& c = f.NewCell();
    const VertexId o = f.Vertex(cVec3(0, 0, 0), {}), x = f.Vertex(cVec3(2, 0, 0), {}), y = f.Vertex(cVec3(0, 2, 0), {});
    // The edge from p to q crosses z = 0 at (0.75, 0.75, 0), inside the first triangle because
    // 0.75 + 0.75 is less than 2. The faces do cut each other in space, and only the common id o
    // keeps them from counting as a hit.
    const VertexId p = f.Vertex(cVec3(0.5f, 0.5f, 1), {}), q = f.Vertex(cVec3(1, 1, -1), {});
    const FaceRef first = f.Triangle(c, o, x, y);
    f.Triangle(c, o, p, q);
    f.mesh.BuildFaceTree();
    FaceHitTable hits(11);
    VertexId out[3];
    EXPECT_EQ(FaceTree::QueryIntersections(f.mesh.faceTreeRoot, FaceTree::FaceBox(first), first, out, hits, f.mesh), 0);
    // No node at all is in use, so nothing was filed under some other key either.
    EXPECT_EQ(hits.NodesInUse(), 0);
}

TEST(SurfaceFaceTree, OneEntryPerCutFaceUnderTheQueryKey) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    // A big face in z = 0 and two upright faces through it.
    const FaceRef big = h.Triangle(m, h.Vertex(cVec3(0, 0, 0), {}), h.Vertex(cVec3(10, 0, 0), {}),
                                   h.Vertex(cVec3(0, 10, 0), {}));
    // The upright face at x = 1 meets z = 0 between (1.25, 1) and (1, 1.5), well inside the big
    // face; the one at x = 3 does the same two units further along.
    for (float x : {1.0f, 3.0f})
        h.Triangle(m, h.Vertex(cVec3(x, 1, -1), {}), h.Vertex(cVec3(x + 0.5f, 1, 1), {}), h.Vertex(cVec3(x, 2, 1), {}));
    h.mesh.BuildFaceTree();
    FaceHitTable hits(11);
    VertexId out[3] = {0, 0, 0};
    EXPECT_EQ(FaceTree::QueryIntersections(h.mesh.faceTreeRoot, FaceTree::FaceBox(big), big, out, hits, h.mesh), 2);
    VertexId key[3];
    FaceTree::CornerIds(big, key);
    std::sort(key, key + 3);
    // Both hits lie under the one key, so a second hit must not replace the first.
    EXPECT_EQ(TableEntries(hits, key).size(), 2u);
    // Out started as zeros, so a nonzero id shows that a hit was written there.
    EXPECT_NE(out[0], 0);
    // The query face's corners carry the marks of a cut.
    for (VertexId id : key) EXPECT_TRUE(SurfaceVertexTable::At(id).Has(kStateNeedsRepair));
}

TEST(SurfaceVertexTree, HoldsEachInnerVertexOnceAndFindsTheNearest) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto grid = h.Grid(8, 8, a, b, 4, false);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (const auto& column : grid)
        for (VertexId id : column) {
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            // Only the vertex records are moved, and before the trees are built, so the tree and
            // the brute-force search see the same places.
            r.position += cVec3(jitter(rng), jitter(rng), jitter(rng));
        }
    // The face tree comes first because the vertex tree takes its vertices from the listed faces;
    // the mesh without faces at the end shows the outcome when there are none.
    h.mesh.BuildFaceTree();
    h.mesh.BuildVertexTree();
    ASSERT_NE(h.mesh.vertexTree, nullptr);
    // The 8 by 8 grid has 9 * 9 = 81 vertices, 32 of them on the rim, which leaves 49.
    EXPECT_EQ(h.mesh.vertexTree->Tree()->LeafCount(), 7 * 7);  // the rim is boundary
    std::uniform_real_distribution<float> where(-1, 9);
    for (int q = 0; q < 200; ++q) {
        // The points reach one unit past the grid on each side, where the nearest vertex of all is
        // often on the rim and the tree must still answer with an inner one.
        const cVec3 p(where(rng), where(rng), where(rng) * 0.2f);
        float best = 3.4e38f;
        for (const auto& column : grid)
            for (VertexId id : column) {
                const SurfaceVertex& r = SurfaceVertexTable::At(id);
                if (!r.Boundary()) best = std::min(best, (r.position - p).LengthSq());
            }
        float found = 0;
        const VertexId id = h.mesh.vertexTree->Nearest(p, &found);
        ASSERT_GT(id, 0);
        EXPECT_FALSE(SurfaceVertexTable::At(id).Boundary());
        // Distances are compared rather than ids, so either of two almost equally near vertices is
        // accepted.
        EXPECT_NEAR((SurfaceVertexTable::At(id).position - p).LengthSq(), best, 1e-4f);
    }
    // Without faces the tree is empty and finds nothing.
    HandMesh empty;
    empty.mesh.BuildVertexTree();
    ASSERT_NE(empty.mesh.vertexTree, nullptr);
    // The tree object exists even when it holds nothing, and -1 is its answer for no vertex.
    EXPECT_EQ(empty.mesh.vertexTree->Nearest(cVec3(0, 0, 0)), -1);
    empty.mesh.FreeVertexTree();
    EXPECT_EQ(empty.mesh.vertexTree, nullptr);
}

}  // namespace
}  // namespace voxel::testing
