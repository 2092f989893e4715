// The retopology mesh's records, element operations, clusters and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "retopo/uv/chart_preview.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using fixture::Entries;
using fixture::Face;
using fixture::Grid;
using fixture::Ring;
using fixture::Vert;
using fixture::VertRing;

// Gives the Cluster label of each face in face order, so a test can compare a whole labelling at
// once; -1 marks a face that belongs to no cluster.
std::vector<int> Clusters(const ClusteredMesh& m) {
    std::vector<int> out;
    for (const ClusteredFace& f : m.Faces) out.push_back(f.Cluster);
    return out;
}

TEST(ClusteredMesh, StartsEmptyWithItsDefaults) {
    ClusteredMesh m;
    EXPECT_EQ(m.FaceVerts.BucketCount(), 63241u);
    EXPECT_EQ(m.SeamEdges.BucketCount(), 63241u);
    EXPECT_EQ(m.UVEdgeFaces.BucketCount(), 63241u);
    EXPECT_EQ(m.MirrorEdges.BucketCount(), 3517u);
    EXPECT_EQ(m.UVMirrors.BucketCount(), 3517u);
    // Element indices start at -1 because 0 is a valid vertex or face.
    EXPECT_EQ(m.Hover.Vertex, -1);
    EXPECT_EQ(m.Hover.EdgeB, -1);
    EXPECT_EQ(m.UVAspect, 1.0f);
    EXPECT_EQ(m.UVGizmoHandle, -1);
    EXPECT_FALSE(m.Changed || m.DrawWires || m.RetopoMode);
    EXPECT_EQ(m.Groups.GetClassName(), std::string("ClassArray.RetopoGroup"));
    EXPECT_EQ(m.UVSets.GetClassName(), std::string("ClassArray.RetopoUVSet"));
    const ClusteredFace f;
    EXPECT_EQ(f.Cluster, -1);
    EXPECT_EQ(f.Axis, -1);
    EXPECT_EQ(f.PreviewStretch, 0.0f);
    EXPECT_TRUE(f.Shown);
    // Every new face lies in UV set 0, so a fresh mesh has no set borders that would imply seams.
    EXPECT_EQ(f.UVSet, 0);
}

// A stored ring repeats its first entry at the end, so a triangle takes four entries and a quad
// five. A ring that can't be stored leaves the face with no entries at all, rather than with its
// previous ones.
TEST(ClusteredMesh, RingsAreClosedOrAbsent) {
    struct Case {
        const char* what;
        std::vector<int> ring;
        bool uv;
        std::vector<int> entries;
    } cases[] = {
        {"triangle", {4, 5, 6}, false, {4, 5, 6, 4}},
        {"two entries insert nothing", {4, 5}, false, {}},
        {"uv quad", {1, 2, 3, 0}, true, {1, 2, 3, 0, 1}},
        {"a uv ring holding -1 gives no UVs", {1, -1, 3}, true, {}},
    };
    for (const Case& c : cases) {
        ClusteredMesh m;
        UniHash<int, int>& table = c.uv ? m.FaceUVs : m.FaceVerts;
        // Without this stale entry, the cases that expect an empty result would pass even if the
        // setter returned early and left the old ring in place.
        table.Add(7, 99);  // the old ring goes in every case
        if (c.uv)
            m.SetFaceUVs(7, c.ring.data(), int(c.ring.size()));
        else
            m.SetFaceVerts(7, c.ring.data(), int(c.ring.size()));
        EXPECT_EQ(Entries(table, 7), c.entries) << c.what;
    }
}

// The free list is used from its end: with 1 and 3 freed, the next vertices land in 3, then 1, and
// then a new slot 4 is appended. Positions and Normals must stay the same length, since one vertex
// index serves both.
TEST(ClusteredMesh, AddVertexReusesTheLastFreedSlot) {
    ClusteredMesh m;
    for (int i = 0; i < 4; ++i) Vert(m, float(i), 0);
    m.FreeVerts.Add(1);
    m.FreeVerts.Add(3);
    EXPECT_EQ(Vert(m, 7, 7), 3);
    EXPECT_EQ(m.Positions[3].x, 7);
    EXPECT_EQ(Vert(m, 8, 8), 1);
    EXPECT_EQ(Vert(m, 9, 9), 4);
    EXPECT_EQ(m.Positions.Count(), 5);
    EXPECT_EQ(m.Normals.Count(), 5);
    EXPECT_TRUE(m.FreeVerts.Count() == 0);
}

// Valid indices are 0 to 8 for vertices and 0 to 3 for faces. Negative and too large entries both
// go, repeated bad entries too, and the survivors keep their order.
TEST(ClusteredMesh, OutOfRangeSelectionsAreDropped) {
    ClusteredMesh m;
    Grid(m, 2, 2);  // 9 vertices, 4 faces
    m.UVVerts.Add(UVVertex{0, 0, 0, 0});
    for (int f : {2, 9, 9, 1, -3}) m.SelFaces.Add(f);
    for (int v : {4, -1, 9, 8}) m.SelVerts.Add(v);
    // Weights run parallel to SelVerts. Dropping -1 and 9 from the second and third places must
    // remove 0.2 and 0.3 as well, or vertex 8 would take over a weight that was not its own.
    for (float w : {0.1f, 0.2f, 0.3f, 0.4f}) m.SelWeights.Add(w);
    m.SelEdges.Add(IntPair{0, 1});
    // One end out of range is enough to drop an edge: 8 is the last vertex, 9 does not exist. The
    // UV edge below goes for the same reason, as the mesh has a single UV vertex.
    m.SelEdges.Add(IntPair{8, 9});
    m.SelUVEdges.Add(IntPair{0, 1});
    m.SelUVVerts.Add(0);
    m.SelUVVerts.Add(1);
    m.DropOutOfRangeSelections();
    EXPECT_EQ(std::vector<int>(m.SelFaces.begin(), m.SelFaces.end()), (std::vector<int>{2, 1}));
    EXPECT_EQ(std::vector<int>(m.SelVerts.begin(), m.SelVerts.end()), (std::vector<int>{4, 8}));
    EXPECT_EQ(std::vector<float>(m.SelWeights.begin(), m.SelWeights.end()), (std::vector<float>{0.1f, 0.4f}));
    ASSERT_EQ(m.SelEdges.Count(), 1);
    EXPECT_EQ(m.SelEdges[0], (IntPair{0, 1}));
    EXPECT_EQ(m.SelUVEdges.Count(), 0);
    EXPECT_EQ(m.SelUVVerts.Count(), 1);

    // Clearing the selection takes the weights along.
    m.ClearSelections();
    EXPECT_EQ(m.SelVerts.Count() + m.SelWeights.Count() + m.SelFaces.Count() + m.SelEdges.Count(), 0);
}

// Compaction starts above 1024 free faces, so 1024 must leave everything alone and 1025 must close
// the gaps. Face indices change when it runs, so the selection has to be renumbered with them.
TEST(ClusteredMesh, CompactFacesAbove1024FreeKeepsTheSelectedPolygon) {
    for (int freed : {1024, 1025}) {
        ClusteredMesh m;
        Grid(m, 50, 40);  // 2000 quads
        // Every third face of the first ones is kept.
        int f = 0;
        // Here n counts the freed faces while f walks over all of them, two freed and one kept in
        // turn. For 1025 the last one freed is face 1536, still below the selected 1800, so the
        // selected face must move down by the full 1025, to 775.
        for (int n = 0; n < freed; ++f)
            if (f % 3 != 2) {
                m.SetFaceVerts(f, nullptr, 0);
                m.FreeFaces.Add(f);
                ++n;
            }
        const int selected = 1800;
        // The ring is remembered because vertices are not renumbered: the same vertex indices at
        // the new face index prove that the selection still means the same polygon.
        const std::vector<int> ring = VertRing(m, selected);
        m.SelFaces.Add(selected);
        m.CompactFaces();
        if (freed == 1024) {
            EXPECT_EQ(m.Faces.Count(), 2000);
            EXPECT_EQ(m.FreeFaces.Count(), 1024);
            EXPECT_EQ(m.SelFaces[0], selected);
            continue;
        }
        EXPECT_EQ(m.Faces.Count(), 2000 - 1025);
        EXPECT_EQ(m.FreeFaces.Count(), 0);
        EXPECT_TRUE(m.Changed);
        EXPECT_EQ(m.SelFaces[0], selected - 1025);
        EXPECT_EQ(VertRing(m, m.SelFaces[0]), ring);
        // The slots past the end hold nothing, and every kept face has a ring.
        EXPECT_EQ(m.FaceVerts.Count(1999), 0);
        for (int f = 0; f < m.Faces.Count(); ++f) ASSERT_EQ(m.FaceVerts.Count(f), 5) << f;
        // Each quad enters EdgeFaces once for each of its four sides, so 975 faces give 3900
        // nodes; a higher number would mean entries left over from old face indices.
        EXPECT_EQ(m.EdgeFaces.NodesInUse(), 4 * m.Faces.Count());
    }
}

TEST(ClusteredMesh, BuildClustersGrowsBetweenSeams) {
    {
        // Two separate pieces, no seam table: one id each, in face order.
        ClusteredMesh m;
        Grid(m, 2, 1);
        Grid(m, 1, 1);
        m.BuildClusters(nullptr);
        EXPECT_EQ(Clusters(m), (std::vector<int>{1, 1, 2}));
        ASSERT_EQ(m.Clusters.Count(), 2);
        EXPECT_EQ(m.Clusters[1].SeedFace, 2);
        EXPECT_EQ(m.Clusters[1].Id, 2);
    }
    {
        // A closed ring of seams around the middle 2 x 2 of a 4 x 4 grid.
        ClusteredMesh m;
        Grid(m, 4, 4);
        // A 4 x 4 grid has 5 vertices in a row. The loop below adds eight seam edges around the
        // square from vertex 6 to vertex 18, which encloses faces 5, 6, 9 and 10. Face 0 lies
        // outside and is reached first, so the outer part gets id 1.
        auto v = [](int i, int j) { return j * 5 + i; };
        for (int k = 1; k < 3; ++k)
            for (auto [a, b] : {std::pair{v(k, 1), v(k + 1, 1)}, std::pair{v(k, 3), v(k + 1, 3)},
                                std::pair{v(1, k), v(1, k + 1)}, std::pair{v(3, k), v(3, k + 1)}})
                m.SeamEdges.Add(EdgeKey(a, b), 1);
        m.RebuildFaceIndex();
        EXPECT_EQ(m.Clusters.Count(), 2);
        for (int f = 0; f < 16; ++f) {
            const bool inner = f % 4 >= 1 && f % 4 <= 2 && f / 4 >= 1 && f / 4 <= 2;
            EXPECT_EQ(m.Faces[f].Cluster, inner ? 2 : 1) << f;
        }
        // Without the table the seams are ignored.
        m.ClearClusters();
        m.BuildClusters(nullptr);
        EXPECT_EQ(m.Clusters.Count(), 1);
    }
    {
        // Labelled faces keep their ids and grow first; new records follow.
        ClusteredMesh m;
        Grid(m, 2, 1);
        Grid(m, 1, 1);
        m.Clusters.Add(ClusterRec{1, 1, nullptr});
        // The label sits on face 1, not face 0, so face 0 can get id 1 only by growth from the
        // existing record. Face 2 is out of reach and gets a new record with id 2.
        m.Faces[1].Cluster = 1;
        m.BuildClusters(nullptr);
        EXPECT_EQ(Clusters(m), (std::vector<int>{1, 1, 2}));
        EXPECT_EQ(m.Clusters.Count(), 2);
        EXPECT_EQ(m.Clusters[1].SeedFace, 2);
    }
    {
        // Faces of different UV sets are cut apart by the seams they imply.
        ClusteredMesh m;
        Grid(m, 2, 1);
        // Vertices run three to a row, so faces 0 and 1 share edge 1-4. The seam table starts
        // empty; the rebuild itself must add that edge before it grows the clusters.
        m.Faces[1].UVSet = 1;
        m.RebuildFaceIndex();
        EXPECT_EQ(Clusters(m), (std::vector<int>{1, 2}));
        EXPECT_TRUE(m.SeamEdges.Get(EdgeKey(1, 4)));
    }
}

// All 40,000 faces have to be reached from one seed, so a growth that stopped early would leave
// faces at -1 or start a second cluster.
TEST(ClusteredMesh, BuildClustersOverALongQueue) {
    ClusteredMesh m;
    Grid(m, 200, 200);  // 40,000 faces in one piece
    m.BuildClusters(nullptr);
    EXPECT_EQ(m.Clusters.Count(), 1);
    for (int f = 0; f < m.Faces.Count(); ++f) ASSERT_EQ(m.Faces[f].Cluster, 1) << f;
}

TEST(ClusteredMesh, FixedClustersSurviveClearing) {
    ClusteredMesh m;
    Grid(m, 3, 1);
    // An empty mesh keeps its records.
    ClusteredMesh empty;
    empty.Clusters.Add(ClusterRec{0, 1, nullptr});
    empty.RebuildFaceIndex();
    EXPECT_EQ(empty.Clusters.Count(), 1);

    RetopoPick pick;
    pick.Face = 2;
    m.ToggleFixedCluster(pick);
    ASSERT_EQ(m.Clusters.Count(), 1);
    EXPECT_EQ(m.Clusters[0].SeedFace, 2);
    EXPECT_EQ(m.Clusters[0].Id, 1);
    EXPECT_EQ(m.FixedClusters, 1);
    // Seams cut face 0 off; re-seeding keeps the fixed record first.
    m.SeamEdges.Add(EdgeKey(1, 5), 1);
    m.RebuildFaceIndex();
    EXPECT_EQ(Clusters(m), (std::vector<int>{2, 1, 1}));
    ASSERT_EQ(m.Clusters.Count(), 2);
    m.Clusters[0].Cache = new ChartPreview();
    m.Clusters[1].Cache = new ChartPreview();
    // Clearing keeps the fixed record with its cache.
    m.ClearClusters();
    EXPECT_EQ(m.Clusters.Count(), 1);
    EXPECT_NE(m.Clusters[0].Cache, nullptr);
    // Face labels are wiped even for the fixed cluster; its record keeps the seed face, from which
    // the next rebuild labels the faces again.
    EXPECT_EQ(Clusters(m), (std::vector<int>{-1, -1, -1}));
    // Toggling the same face again releases it, and drops every cache.
    m.RebuildFaceIndex();
    m.ToggleFixedCluster(pick);
    // There were two records before the toggle, so releasing the fixed one also clears the
    // ordinary one of face 0.
    EXPECT_EQ(m.Clusters.Count(), 0);
    EXPECT_EQ(m.FixedClusters, 0);
    // No face picked: nothing changes.
    pick.Face = -1;
    m.ToggleFixedCluster(pick);
    EXPECT_EQ(m.Clusters.Count(), 0);
}

TEST(ClusteredMesh, RebuildFreeListsFromTheRings) {
    ClusteredMesh m;
    for (int i = 0; i < 6; ++i) Vert(m, float(i), float(i % 2));
    Face(m, {0, 1, 2});
    Face(m, {});
    Face(m, {2, 3, 4});
    // Vertex 5 is in no ring, but as a loose point it is in use and must not be listed as free.
    // The stale entry 0 below must vanish, because face 0 still uses that vertex.
    m.LoosePoints.Add(5);
    m.FreeVerts.Add(0);
    m.RebuildFreeLists();
    EXPECT_EQ(std::vector<int>(m.FreeFaces.begin(), m.FreeFaces.end()), (std::vector<int>{1}));
    EXPECT_EQ(m.FreeVerts.Count(), 0);
    // Emptying face 0 frees vertices 0 and 1; vertex 2 stays in use through face 2.
    m.SetFaceVerts(0, nullptr, 0);
    m.RebuildFreeLists();
    EXPECT_EQ(std::vector<int>(m.FreeVerts.begin(), m.FreeVerts.end()), (std::vector<int>{0, 1}));
}

TEST(ClusteredMesh, ClearEmptiesAllButTheRetopologyMeshWhileAModelOpens) {
    ClusteredMesh m;
    Grid(m, 2, 2, true);
    m.Groups.Add(new RetopoGroup());
    m.UVSets.Add(new RetopoUVSet());
    m.CurGroup = m.CurUVSet = 0;
    m.Hover.Vertex = 3;
    m.SelVerts.Add(1);
    m.SelWeights.Add(1);
    m.RetopoMode = true;
    // Clear spares the mesh while this global flag and RetopoMode are both set. The flag is put
    // back straight after the call, or the second Clear below would leave the mesh untouched too.
    ModelOpening = true;
    m.Clear();
    ModelOpening = false;
    EXPECT_EQ(m.Faces.Count(), 4);
    EXPECT_EQ(m.Hover.Vertex, 3);

    // A value other than 0 makes the reset of CurGroup visible.
    m.CurGroup = 1;
    m.Clear();
    EXPECT_EQ(m.Faces.Count() + m.Positions.Count() + m.UVVerts.Count() + m.SelVerts.Count(), 0);
    EXPECT_EQ(m.FaceVerts.NodesInUse() + m.EdgeFaces.NodesInUse() + m.VertNeighbours.NodesInUse(), 0);
    EXPECT_EQ(m.Groups.Count() + m.UVSets.Count(), 0);
    EXPECT_EQ(m.CurGroup, 0);
    EXPECT_EQ(m.Hover.Vertex, -1);
    EXPECT_EQ(m.SymmetryStamp, -1000);
    EXPECT_EQ(m.SelWeights.Count(), 0);
    EXPECT_EQ(m.FaceVerts.BucketCount(), 63241u);
    EXPECT_TRUE(m.RetopoMode);
    // It builds again from empty.
    Grid(m, 1, 1);
    // New vertices count from 0 again, which shows that no old slots or free entries survived.
    EXPECT_EQ(VertRing(m, 0), (std::vector<int>{0, 1, 3, 2}));
}

TEST(ClusteredMesh, ListHelpers) {
    DynArray<int> list = Ring({1, 2, 3, 4, 5});
    ReverseIntList(list);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{5, 4, 3, 2, 1}));

    DynArray<IntPair> pairs;
    for (IntPair p : {IntPair{1, 2}, IntPair{3, 4}, IntPair{1, 2}, IntPair{2, 1}}) pairs.Add(p);
    // The first of equal pairs stays in its place, and direction counts: 2, 1 is not a duplicate
    // of 1, 2.
    UniquePairs(pairs);
    ASSERT_EQ(pairs.Count(), 3);
    EXPECT_EQ(pairs[0], (IntPair{1, 2}));
    EXPECT_EQ(pairs[1], (IntPair{3, 4}));
    EXPECT_EQ(pairs[2], (IntPair{2, 1}));

    DynArray<IndexValue> sorted;
    for (IndexValue v : {IndexValue{0, 3.5f}, IndexValue{1, -1}, IndexValue{2, 2}}) sorted.Add(v);
    // Ascending by value, with each index travelling along: -1, 2, 3.5 gives the indices 1, 2, 0.
    SortByValue(sorted);
    EXPECT_EQ(sorted[0].Index, 1);
    EXPECT_EQ(sorted[1].Index, 2);
    EXPECT_EQ(sorted[2].Index, 0);
}

}  // namespace
}  // namespace retopo
