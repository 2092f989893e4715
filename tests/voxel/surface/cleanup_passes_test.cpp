// Whole-mesh clean-up: the shortest-first collapse queue, the collapses under
// the dabs (everywhere or only where flat), the interior rebuilt inside a
// pinned rim, and the connected pieces. The volume cases run on polygonised
// balls and check the cells afterwards: a closed manifold whose vertex copies
// agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <algorithm>
#include <vector>

#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/surface/cleanup_passes.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

TEST(CollapseQueue, BucketsByLengthNewestFirstAndTheTopNeverTaken) {
    // Keys go in twentieths of a doubling, cut off towards zero: 1.5 gives 20 * log2(1.5) = 11.7,
    // so 11, and 0.7 gives -10.3, so -10. Zero has no logarithm and gets a fixed -200. Negative
    // lengths, NaN and 2^50 all share the key that is never taken.
    const struct {
        float length;
        int key;
    } keys[] = {{0.0f, -200}, {1.0f, 0}, {2.0f, 20}, {0.5f, -20}, {1.5f, 11}, {0.7f, -10},
                {std::ldexp(1.0f, 50), kNeverTakenKey}, {std::numeric_limits<float>::quiet_NaN(), kNeverTakenKey},
                {-1.0f, kNeverTakenKey}, {std::numeric_limits<float>::denorm_min(), -2980}};
    for (const auto& k : keys) EXPECT_EQ(CollapseLengthKey(k.length), k.key) << k.length;

    CollapseQueue q;
    q.Push(1, 2, 2.0f);
    q.Push(3, 4, 1.0f);
    // 20 * log2(1.01) is about 0.29, which is cut to key 0. Within a bucket the later entry comes
    // out first, so 5 is expected ahead of 3.
    q.Push(5, 6, 1.01f);              // the same bucket as 1.0, queued later
    q.Push(7, 8, std::ldexp(1.0f, 51));  // never taken
    q.Push(9, 10, 0.0f);
    std::vector<VertexId> order;
    CollapseEntry e;
    // Pop reports false although the entry of length 2^51 was pushed and not handed out; that is
    // how the loop comes to its end.
    while (q.Pop(e)) {
        order.push_back(e.a);
        // Length 0.25 has key -40, below the bucket 0 now being emptied. The queue has to step
        // back for it, so 11 comes out before 3.
        if (e.a == 5) q.Push(11, 12, 0.25f);  // below the bucket being taken: still next
    }
    EXPECT_EQ(order, (std::vector<VertexId>{9, 5, 11, 3, 1}));
    q.Push(1, 2, 1.0f);
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.Pop(e));
}

// A snapshot of the indices and positions of every cell.
std::vector<std::vector<float>> CellState(HandMesh& h) {
    std::vector<std::vector<float>> out;
    for (CellMesh& m : h.cells) {
        std::vector<float> s;
        // Indices are 16 bits wide, and a float holds such numbers exactly, so one vector can
        // carry both kinds of value without hiding a change.
        for (int i = 0; i < m.indices.Count(); ++i) s.push_back(float(m.indices[i]));
        for (int i = 0; i < m.vertices.Count(); ++i) s.insert(s.end(), m.vertices[i].position, m.vertices[i].position + 3);
        out.push_back(s);
    }
    return out;
}

TEST(CleanupCollapse, NothingOutsideTheDabsAndOnlyShortEdgesInside) {
    DabGuard dabs;
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    // The ring is closed and shared between two cells, so collapses may also fall on edges where
    // the cells meet and vertices have copies.
    const auto g = h.Grid(24, 12, a, b, 12, true);
    const auto before = CellState(h);
    // A scale of 100 would take these edges if a dab were near, so an unchanged ring shows that
    // the falloff alone holds them back.
    h.mesh.CollapseShortestEdgesFirst(100.0f);
    h.mesh.CollapseFlatShortEdges(100.0f);
    EXPECT_EQ(CellState(h), before) << "no dab: the falloff is 0 everywhere";

    // A dab over one side of the ring: edges there are collapsed, the far
    // side keeps every vertex.
    const cVec3 centre = SurfaceVertexTable::At(g[0][0]).position;
    dabs.Add(centre, 2.5f);
    const int faces = LiveTriangles(h);
    h.mesh.CollapseShortestEdgesFirst(8.0f);
    EXPECT_LT(LiveTriangles(h), faces);
    ExpectConsistent(h, false);
    // Column 12 is half-way round from the dab at column 0, and 8 to 15 are its neighbours. A
    // regular vertex of the ring has valence 6, and a collapse next to it would change that
    // number.
    for (int i = 8; i < 16; ++i)
        for (int j = 0; j < 12; ++j) EXPECT_EQ(SurfaceVertexTable::At(g[size_t(i)][size_t(j)]).valence, 6) << i << "," << j;
    // A scale too small for any edge changes nothing.
    const auto after = CellState(h);
    h.mesh.CollapseShortestEdgesFirst(0.5f);
    EXPECT_EQ(CellState(h), after);
}

TEST(CleanupCollapse, AGrownEdgeWaitsAgainThenCollapses) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto g = h.Grid(24, 12, a, b, 12, true);
    // The two edges lie well apart on the ring, so collapsing one does not alter the length or the
    // faces of the other.
    const VertexId x = g[3][3], y = g[4][3], u = g[10][5], w = g[11][5];
    const float now = (SurfaceVertexTable::At(y).position - SurfaceVertexTable::At(x).position).Length();
    CollapseQueue q;
    q.Push(y, x, now * 0.5f);  // queued when it was half as long
    q.Push(w, u, (SurfaceVertexTable::At(w).position - SurfaceVertexTable::At(u).position).Length());
    const CollapseQueueRun run = RunCollapseQueue(h.mesh, q, false);
    // The first edge is taken twice: once at its outdated half length, when it is put back with
    // its real one, and once to collapse. With the second edge that makes three taken, one
    // requeued and two collapsed.
    EXPECT_EQ(run.taken, 3);
    EXPECT_EQ(run.requeued, 1);
    EXPECT_EQ(run.collapsed, 2);
    // The second vertex of a pushed pair is the one that disappears: x for (y, x) and u for (w,
    // u).
    EXPECT_EQ(SurfaceVertexTable::At(x).valence, 0);
    EXPECT_EQ(SurfaceVertexTable::At(u).valence, 0);
    EXPECT_EQ(h.mesh.edgeFaces.Get(EdgeKey(y, x)), nullptr);
    ExpectConsistent(h);
}

TEST(CleanupCollapse, FlatOnlyWhereBothFacesLieInOnePlane) {
    struct Case {
        const char* what;
        bool torus;
        bool openEdge;
        bool collapses;
    } cases[] = {{"interior edge of a flat sheet", false, false, true},
                 {"open edge of the sheet, ends unpinned", false, true, false},
                 {"edge of a bent ring", true, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HandMesh h;
        CellMesh& a = h.NewCell();
        // Both cell arguments are the same and the column 100 lies past the grid's last one, so
        // the whole grid is in one cell and no seam can influence the answer.
        const auto g = h.Grid(k.torus ? 24 : 8, k.torus ? 12 : 8, a, a, 100, k.torus);
        VertexId p = g[4][4], q = g[5][4];
        if (k.openEdge) {
            // The sheet's rim vertices are marked as boundary. Clearing the marks leaves the
            // missing second face as the one reason for refusing the open edge.
            for (const auto& column : g)
                for (VertexId id : column) SurfaceVertexTable::At(id).SetBoundary(false);
            p = g[4][0], q = g[5][0];
        }
        // Whichever direction of the edge is entered.
        const VertexId from = h.mesh.edgeFaces.Get(EdgeKey(q, p)) ? q : p, to = from == q ? p : q;
        CollapseQueue queue;
        queue.Push(from, to, (SurfaceVertexTable::At(to).position - SurfaceVertexTable::At(from).position).Length());
        // The third argument restricts the run to flat places; the test above passes false and
        // collapses edges of the bent ring.
        EXPECT_EQ(RunCollapseQueue(h.mesh, queue, true).collapsed, k.collapses ? 1 : 0);
    }
}

// ---- rebuilding the interior

TEST(CleanupRemesh, WithoutPinnedVerticesEveryFaceGoes) {
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "free" : "placed");
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        // A closed ring has no rim and so no pinned vertex. Both rebuilds therefore clear the
        // interior, which is everything, and have no front from which to grow new faces.
        h.Grid(12, 8, a, b, 6, true);
        if (free)
            h.mesh.RemeshInteriorFree();
        else
            h.mesh.RemeshInterior();
        EXPECT_EQ(h.mesh.edgeFaces.NodesInUse(), 0);
        EXPECT_EQ(h.mesh.faces.Count(), 0);
        EXPECT_EQ(LiveTriangles(h), 0);
        EXPECT_EQ(h.mesh.vertexTree, nullptr);
    }
}

class CleanupOnCells : public SurfaceScene {
protected:
    // A polygonised ball of radius r at (cx, 0, 0) over the cells x0..x0+1,
    // -1..0, -1..0 of v, with ids.
    static void AddBall(VolumeObject& v, int x0, float cx, float r) {
        PolygoniseCells(v, x0, x0 + 1, -1, 0, -1, 0, Ball(cx, -0.2f, 0.1f, r));
    }
    // After the volume's finishing passes, the cells hold a closed manifold
    // whose copies of a vertex agree; the vertex positions by id.
    static std::map<VertexId, cVec3> ExpectClosedManifold(VolumeObject& v) {
        // Normals are recomputed and dead triangles dropped before the check, so it judges the
        // cells as a finished edit leaves them.
        RecomputeVolumeNormals(v);
        CompactVolumeTriangles(v);
        return ExpectVolumeClosedAndWelded(v);
    }
    static std::map<VertexId, cVec3> Positions(SurfaceEditMesh& mesh) {
        // The positions are copied out of the shared vertex table, so the map keeps the old places
        // after the mesh is edited or destroyed.
        std::map<VertexId, cVec3> out;
        UniHash<VertexId, VertexCellRef>::Iterator vt;
        mesh.vertexCells.Begin(vt);
        while (auto* n = mesh.vertexCells.NextNode(vt)) out[n->key] = SurfaceVertexTable::At(n->key).position;
        return out;
    }
};

TEST_F(CleanupOnCells, ShortEdgesUnderADabCollapseAndTheBallStaysClosed) {
    DabGuard dabs;
    VolumeObject* v = NewSurfaceVolume();
    AddBall(*v, -1, 0.3f, 5.5f);
    // Ids are given out before the edit mesh is built, because its tables and the before-and-after
    // comparison both go by vertex id.
    v->AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(*v);
    const std::map<VertexId, cVec3> before = Positions(mesh);
    const cVec3 centre(5.8f, -0.2f, 0.1f);
    dabs.Add(centre, 3.0f);
    mesh.CollapseShortestEdgesFirst(3.0f);
    mesh.CollapseFlatShortEdges(3.0f);
    mesh.Destroy();
    const std::map<VertexId, cVec3> after = ExpectClosedManifold(*v);
    EXPECT_LT(after.size(), before.size());
    for (const auto& [id, p] : before) {
        // The dab has radius 3. The extra half unit leaves out vertices at its edge, and beyond
        // that the positions have to match exactly and not just nearly.
        if ((p - centre).Length() < 3.5f) continue;
        // Away from the dab every vertex stays where it was.
        auto it = after.find(id);
        ASSERT_NE(it, after.end()) << id;
        EXPECT_EQ(it->second, p) << id;
    }
    CommitVolumeBackups();
}

TEST_F(CleanupOnCells, ThePinnedRimKeepsItsBandAndTheInteriorIsRebuiltOnTheOldSurface) {
    VolumeObject* v = NewSurfaceVolume();
    AddBall(*v, -1, 0.3f, 5.5f);
    v->AssignVertexIds();
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "free" : "placed");
        // Ids rise as they are issued, so anything above this number was made by the rebuild. It
        // is read again on each pass, since the second one starts from the ball that the first has
        // rebuilt.
        const VertexId lastOld = v->vertexIdPool.lastIssued;
        SurfaceEditMesh mesh;
        mesh.BuildWholeVolume(*v);
        const std::map<VertexId, cVec3> old = Positions(mesh);
        // Everything left of x = 2 is pinned: the cap beyond it is rebuilt.
        int pinned = 0;
        for (const auto& [id, p] : old)
            if (p.x < 2.0f) SurfaceVertexTable::At(id).SetBoundary(true), ++pinned;
        // Both checks are needed: with no pins everything would vanish, and with pins everywhere
        // there would be no interior to rebuild.
        ASSERT_GT(pinned, 0);
        ASSERT_LT(pinned, int(old.size()));
        if (free)
            mesh.RemeshInteriorFree();
        else
            mesh.RemeshInterior();
        mesh.Destroy();
        const std::map<VertexId, cVec3> after = ExpectClosedManifold(*v);
        int made = 0, off = 0;
        for (const auto& [id, p] : after) {
            if (id <= lastOld) {
                // The pinned vertices all stay where they were.
                if (old.at(id).x < 2.0f) {
                    EXPECT_EQ(p, old.at(id)) << id;
                }
                continue;
            }
            ++made;
            float nearest = 1e30f;
            // A plain search over all old vertices. RemeshInterior has to place each new vertex on
            // an old one, hence the 1e-5, while the free variant only has to show that some lie
            // more than 1e-3 away.
            for (const auto& [o, q] : old) nearest = std::min(nearest, (q - p).Length());
            if (!free) {
                EXPECT_LT(nearest, 1e-5f) << "new vertex " << id << " off the old vertices";
            } else {
                off += nearest > 1e-3f;
            }
        }
        // The loop above sees only surviving vertices. This one goes through the old ones, so a
        // pinned vertex that was lost is noticed too.
        for (const auto& [id, p] : old) {
            if (p.x < 2.0f) {
                EXPECT_TRUE(after.count(id)) << "pinned vertex " << id << " lost";
            }
        }
        EXPECT_GT(made, 0);
        if (free) {
            EXPECT_GT(off, 0) << "the free front keeps its own places";
        }
        // The marks are kept in the shared vertex table and not in the mesh, so they outlast
        // Destroy and would still be set in the next pass.
        for (const auto& [id, p] : old) SurfaceVertexTable::At(id).SetBoundary(false);
    }
    CommitVolumeBackups();
}

// ---- connected pieces

TEST_F(CleanupOnCells, ComponentsCountShellsAndMarkedOnlyCountsMarkedOnes) {
    VolumeObject* v = NewSurfaceVolume();
    AddBall(*v, -1, 0.3f, 5.5f);
    // The second ball spans x from 18.5 to 29.5 and the first ends at 5.8, so x = 12 tells their
    // vertices apart.
    AddBall(*v, 2, 24.0f, 5.5f);
    v->AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(*v);
    ComponentTable table(kEditTableBuckets);
    ASSERT_EQ(mesh.LabelComponents(table, false), 2);
    // Every vertex once, numbered by its ball.
    std::map<int, bool> ballOfPiece;  // piece -> whether it is the second ball
    std::set<VertexId> vertices;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (auto* n = mesh.edgeFaces.NextNode(it)) {
        const VertexId id = VertexId(n->key.k1);
        // A vertex starts several directed edges and turns up once for each. The set lets only the
        // first through, and its size is later compared with the table's.
        if (!vertices.insert(id).second) continue;
        ASSERT_EQ(table.Count(id), 1) << id;
        const ComponentEntry& e = *table.Get(id);
        EXPECT_EQ(e.spare, -1);
        const bool second = SurfaceVertexTable::At(id).position.x > 12.0f;
        // The first vertex met of a piece decides which ball the piece stands for; the others have
        // to agree. Which ball gets which number is left open.
        if (!ballOfPiece.count(e.component)) ballOfPiece[e.component] = second;
        EXPECT_EQ(ballOfPiece[e.component], second) << "the balls' vertices mixed";
    }
    EXPECT_EQ(ballOfPiece.size(), 2u);
    EXPECT_EQ(table.NodesInUse(), int(vertices.size()));

    // Marked pieces only: a pin weight on one vertex of the second ball.
    EXPECT_EQ(mesh.LabelComponents(table, true), 0);
    bool marked = false;
    mesh.edgeFaces.Begin(it);
    while (auto* n = mesh.edgeFaces.NextNode(it)) {
        if (marked || SurfaceVertexTable::At(VertexId(n->key.k1)).position.x < 12.0f) continue;
        const FaceRef& f = n->value;
        // The face belongs to an edge that starts on the second ball, so its first corner is on
        // that ball as well. One weight on one corner has to bring in the whole piece.
        f.mesh->vertices[f.mesh->indices[f.firstIndex]].freeze = 900;
        marked = true;
    }
    ASSERT_TRUE(marked);
    ASSERT_EQ(mesh.LabelComponents(table, true), 1);
    UniHash<VertexId, ComponentEntry>::Iterator ti;
    table.Begin(ti);
    int entered = 0;
    while (auto* n = table.NextNode(ti)) {
        ++entered;
        // Numbering counts marked pieces only, so the single one is 0 whatever number it had in
        // the full count.
        EXPECT_EQ(n->value.component, 0);
        EXPECT_GT(SurfaceVertexTable::At(n->key).position.x, 12.0f);
    }
    EXPECT_GT(entered, 0);
    SurfaceEditMesh empty;
    // The table still holds the entries of the last call. An empty mesh has to clear them, or a
    // caller would read pieces that belong to another mesh.
    EXPECT_EQ(empty.LabelComponents(table, false), 0);
    EXPECT_EQ(table.NodesInUse(), 0);
}

}  // namespace
}  // namespace voxel::testing
