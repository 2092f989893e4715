// The records every surface-engine pass shares: vertex ids and the changed
// mark, the global vertex table and its default records, the working mesh's
// tables and the boundary marking.
#include <gtest/gtest.h>

#include <cstring>

#include "comms/widgets/record_pool.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel::testing {
namespace {

TEST(SurfaceDataModel, StoredIdsMaskTheChangedMark) {
    EXPECT_EQ(StoredVertexId(0x80000005u), 5);
    EXPECT_EQ(StoredVertexId(5u), 5);
    EXPECT_EQ(MarkedVertexId(5), 0x80000005u);
    EXPECT_EQ(StoredVertexId(MarkedVertexId(0x7FFFFFFF)), 0x7FFFFFFF);
    // A marked id addresses the record of its plain id.
    SurfaceVertexTable::At(5).valence = 9;
    EXPECT_EQ(&SurfaceVertexTable::At(StoredVertexId(0x80000005u)), &SurfaceVertexTable::At(5));
}

TEST(SurfaceDataModel, VertexRecordLayoutAndStateBits) {
    static_assert(sizeof(SurfaceVertex) == 32);
    EXPECT_EQ(offsetof(SurfaceVertex, state), 4u);
    EXPECT_EQ(offsetof(SurfaceVertex, position), 8u);
    EXPECT_EQ(offsetof(SurfaceVertex, normal), 20u);
    SurfaceVertex r{};
    r.state = 0xFFC00000u;  // the high 10 bits mean nothing to the engine
    r.SetFlags(kStateAccepted);
    EXPECT_EQ(r.state, 0xFFC00003u);
    r.AddFlags(kStateRelaxMark | 0x80000000u);  // high bits are not flags
    EXPECT_EQ(r.state, 0xFFC00403u);
    r.ClearFlags(kStateInRegion);
    EXPECT_EQ(r.Flags(), 0x402u);
    r.SetFlags(0);
    EXPECT_EQ(r.state, 0xFFC00000u);
    r.SetBoundary(true);
    r.SetKept(true);
    r.SetBoundary(false);
    EXPECT_EQ(r.pinFlags, kVertexKept);
    EXPECT_EQ(kStateWholeVolume, 7u);
}

TEST(SurfaceDataModel, TableGrowsWithDefaultRecordsAndNeverMoves) {
    comms::RecordPool32& pool = comms::GetRecordPool32();
    const int before = pool.count;
    const VertexId far = before + 3000;
    SurfaceVertex& first = SurfaceVertexTable::At(before);
    first.valence = 77;
    SurfaceVertexTable::At(far);
    EXPECT_EQ(pool.count, far + 1);
    EXPECT_EQ(&SurfaceVertexTable::At(before), &first);  // paged: growing never moves a record
    EXPECT_EQ(first.valence, 77);
    for (VertexId id = before + 1; id <= far; ++id) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        ASSERT_EQ(r.valence, 0) << id;
        ASSERT_EQ(r.pinFlags & (kVertexBoundary | kVertexKept), 0) << id;
        ASSERT_EQ(r.Flags(), 0u) << id;
    }
    // The record of id i is slot i mod 1024 of page i / 1024.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&SurfaceVertexTable::At(far)), pool.pages[far / 1024] + (far % 1024) * 32);
    SurfaceVertexTable::Cover(far + 10);
    EXPECT_EQ(SurfaceVertexTable::Count(), far + 11);
}

TEST(SurfaceDataModel, NewMeshHasEmptyTablesAndEmptiesThemForABuild) {
    SurfaceEditMesh m;
    EXPECT_FALSE(m.vertexCells.HasBuckets());
    // A new table takes the count of the cells: 300 n + 1, and 6 (300 n + 1) + 1
    // for the aux table.
    m.PrepareTables(4, true);
    EXPECT_EQ(m.vertexCells.BucketCount(), 1201u);
    EXPECT_EQ(m.edgeFaces.BucketCount(), 1201u);
    EXPECT_EQ(m.edgeSplitVertices.BucketCount(), 1201u);
    EXPECT_EQ(m.auxTable.BucketCount(), 7207u);
    EXPECT_EQ(m.vertexColours.BucketCount(), 3517u);  // emptied, never sized
    // A table that has its bucket array keeps its count.
    m.vertexCells.PushFront(3, VertexCellRef{});
    m.edgeFaces.PushFront(EdgeKey(1, 2), FaceRef{});
    m.PrepareTables(10, false);
    EXPECT_EQ(m.vertexCells.BucketCount(), 1201u);
    EXPECT_EQ(m.vertexCells.NodesInUse(), 0);
    EXPECT_EQ(m.edgeFaces.Get(EdgeKey(1, 2)), nullptr);
    // One freed whole (10 node pages or more) takes the new count.
    for (int i = 0; i < 5200; ++i) m.vertexCells.PushFront(i, VertexCellRef{});
    m.PrepareTables(10, false);
    EXPECT_EQ(m.vertexCells.BucketCount(), 3001u);
    m.Destroy();
    EXPECT_FALSE(m.edgeFaces.HasBuckets());
    // An empty set: the edge tables take 32.
    SurfaceEditMesh e;
    e.PrepareTables(0, false);
    EXPECT_EQ(e.edgeFaces.BucketCount(), 32u);
}

TEST(SurfaceDataModel, HeadInsertionMakesTheLastEntryFirst) {
    SurfaceEditMesh m;
    CellMesh a, b;
    m.vertexCells.PushFront(8, VertexCellRef{&a, 1});
    m.vertexCells.PushFront(8, VertexCellRef{&b, 4});
    // A vertex shared by two cells: two entries, one record.
    EXPECT_EQ(m.vertexCells.Count(8), 2);
    EXPECT_EQ(m.vertexCells.Get(8)->mesh, &b);
}

// Directed edges of triangles given by their vertex ids, entered as a build
// would (head of chain, FaceRef without a mesh).
void AddTriangleEdges(SurfaceEditMesh& m, VertexId a, VertexId b, VertexId c) {
    m.edgeFaces.PushFront(EdgeKey(a, b), FaceRef{});
    m.edgeFaces.PushFront(EdgeKey(b, c), FaceRef{});
    m.edgeFaces.PushFront(EdgeKey(c, a), FaceRef{});
}

TEST(SurfaceDataModel, MarkBoundaryCountsEachUndirectedEdgeOnce) {
    const VertexId base = SurfaceVertexTable::Count() + 10;
    auto rec = [&](int i) -> SurfaceVertex& { return SurfaceVertexTable::At(base + i); };
    for (int i = 0; i < 4; ++i) {
        rec(i).valence = 0;
        rec(i).pinFlags = 0;
        rec(i).state = 0xC0000003u;
    }
    {
        // A single triangle: every corner valence 2, all boundary, flags 0.
        SurfaceEditMesh m;
        AddTriangleEdges(m, base + 2, base + 0, base + 1);
        MarkBoundary(m, true);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rec(i).valence, 2) << i;
            EXPECT_TRUE(rec(i).Boundary()) << i;
            EXPECT_EQ(rec(i).state, 0xC0000000u) << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        rec(i).valence = 0;
        rec(i).pinFlags = 0;
        rec(i).state = 3;
    }
    {
        // Two triangles sharing the edge 0-1: 0 and 1 have valence 3; without
        // the recount valences stay.
        SurfaceEditMesh m;
        AddTriangleEdges(m, base + 0, base + 1, base + 2);
        AddTriangleEdges(m, base + 1, base + 0, base + 3);
        MarkBoundary(m, false);
        EXPECT_EQ(rec(0).valence, 0);
        MarkBoundary(m, true);
        EXPECT_EQ(rec(0).valence, 3);
        EXPECT_EQ(rec(1).valence, 3);
        EXPECT_EQ(rec(2).valence, 2);
        EXPECT_EQ(rec(3).valence, 2);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(rec(i).Boundary()) << i;
    }
}

}  // namespace
}  // namespace voxel::testing
