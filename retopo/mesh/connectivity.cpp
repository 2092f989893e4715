// The derived connectivity of the retopology mesh (edge, neighbour and UV
// edge tables), the retirement of unused vertices, the normals and the
// vertex count after cutting along the seams.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <tbb/parallel_for.h>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec3;

namespace {

// y and z of a parked vertex: 0 .. 32768, both ends possible. They only keep
// parked vertices apart.
float ParkOffset() {
    thread_local uint32_t state = 0x2545F491u;
    state = state * 1664525u + 1013904223u;
    return float((state >> 8) % 32769u);
}

// A large mesh gets more buckets than the starting count, so that chains
// stay short; a table's values keep their order per key.
void SizeFor(auto& table, int entries) {
    const int wanted = std::max(int(ClusteredMesh::kTableBuckets), entries / 2);
    if (int(table.BucketCount()) < wanted) table.Rehash(wanted);
}

}  // namespace

void ClusteredMesh::RebuildConnectivity() {
    // Emptied keeping their memory: the tables are rebuilt after every edit
    // and every undo step.
    EdgeFaces.Clear();
    VertNeighbours.Clear();
    const int sides = FaceVerts.NodesInUse();
    FaceVerts.GrowIfLoaded();
    SizeFor(EdgeFaces, sides);
    SizeFor(VertNeighbours, 2 * Positions.NValues);  // a chain per vertex
    for (int f = 0; f < Faces.NValues; ++f) {
        int prev = -1;
        bool first = true;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (!first) {
                EdgeFaces.Add(EdgeKey(prev, v), f);
                VertNeighbours.AddUnique(v, prev);
                VertNeighbours.AddUnique(prev, v);
            }
            first = false;
            prev = v;
        });
    }
    int w = 0;
    for (int i = 0; i < LoosePoints.NValues; ++i)
        if (!VertNeighbours.Get(LoosePoints[i])) LoosePoints[w++] = LoosePoints[i];
    LoosePoints.NValues = w;

    const int verts = Positions.NValues;
    BitArray listed;
    for (int v : FreeVerts) listed.Set(v, true);
    for (int v : LoosePoints) listed.Set(v, true);
    for (int j = 0; j < verts; ++j) {
        if (Positions[j].x >= kParkedX || listed.Test(j) || VertNeighbours.Get(j)) continue;
        FreeVerts.Add(j);
        Positions[j] = cVec3(kParkX, ParkOffset(), ParkOffset());
    }
    RebuildUVEdgeFaces();
}

void ClusteredMesh::RebuildUVEdgeFaces() {
    UVEdgeFaces.Clear();
    SizeFor(UVEdgeFaces, FaceUVs.NodesInUse());
    for (int f = 0; f < Faces.NValues; ++f) {
        int prev = -1;
        bool first = true;
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (!first) UVEdgeFaces.PushFront(EdgeKey(prev, t), f);
            first = false;
            prev = t;
        });
    }
}

ClusteredMesh& ClusteredMesh::UpdateNormals(bool unitFaceWeights) {
    const int verts = Positions.NValues;
    if (Normals.NValues < verts) Normals.AddCopies(cVec3(0, 0, 0), verts - Normals.NValues);
    Normals.NValues = verts;
    // The faces in blocks: each block reads its rings once, in parallel, and
    // keeps them with the face normals; the sums then run block after block
    // in face order, so the result is the same as one pass in order.
    constexpr int kBlock = 2048;
    const int faces = Faces.NValues;
    const int blocks = (faces + kBlock - 1) / kBlock;
    struct Block {
        std::vector<int> entries;   // the rings' corners after their first entry
        std::vector<int> ends;      // per face, the end of its corners
        std::vector<cVec3> weights; // per face, the weighted normal
    };
    std::vector<Block> work(size_t(std::max(blocks, 0)));
    tbb::parallel_for(0, blocks, [&](int b) {
        Block& block = work[size_t(b)];
        const int first = b * kBlock, last = std::min(faces, first + kBlock);
        block.ends.reserve(size_t(last - first));
        block.weights.reserve(size_t(last - first));
        DynArray<int> ring;
        for (int f = first; f < last; ++f) {
            ring.NValues = 0;
            ForEachRingEntry(FaceVerts, f, [&](int v) { ring.Add(v); });
            const int k = ring.NValues;
            cVec3 n = RingNormalSum(*this, ring.Values, k);
            const float length = n.Length();
            if (unitFaceWeights) {
                if (length > 0) n = n / length;
                Faces[f].Normal = n;
            } else if (length > 0) {
                Faces[f].Normal = n / length;
            }
            for (int i = 1; i < k; ++i) block.entries.push_back(ring[i]);
            block.ends.push_back(int(block.entries.size()));
            block.weights.push_back(n * 1000000.0f);
        }
    });
    for (const Block& block : work) {
        size_t at = 0;
        for (size_t i = 0; i < block.ends.size(); ++i) {
            const cVec3 weighted = block.weights[i];
            for (; at < size_t(block.ends[i]); ++at) {
                const int v = block.entries[at];
                if (v >= 0 && v < verts) Normals[v] += weighted;
            }
        }
    }
    for (cVec3& n : Normals) n.Normalize();
    return *this;
}

cVec3 ClusteredMesh::VertexNormalFromFaces(int vertex) const {
    cVec3 sum(0, 0, 0);
    ForEachRingEntry(VertNeighbours, vertex, [&](int b) {
        ForEachRingEntry(EdgeFaces, EdgeKey(vertex, b), [&](int f) {
            if (f >= 0 && f < Faces.NValues) sum += Faces[f].Normal;
        });
    });
    sum.Normalize();
    return sum;
}

void ClusteredMesh::UpdateSplitVertCount() {
    const int verts = Positions.NValues;
    // 32-bit counters: a vertex may have any number of seam sides.
    DynArray<int32_t> sides;
    sides.AddCopies(0, verts);
    auto bump = [&](const UniKey2& key, int by) {
        if (key.k1 < uint32_t(verts)) sides[int(key.k1)] += by;
        if (key.k2 < uint32_t(verts)) sides[int(key.k2)] += by;
    };
    PairTable::Iterator it;
    EdgeFaces.Begin(it);
    while (auto* node = EdgeFaces.NextNode(it))
        if (EdgeFaces.Count(node->key) == 1) bump(node->key, 1);
    SeamEdges.Begin(it);
    while (auto* node = SeamEdges.NextNode(it))
        if (EdgeFaces.Count(node->key) == 2) bump(node->key, 2);
    int64_t extra = 0;
    for (int32_t c : sides)
        if (c > 2) extra += (c - 2) / 2;
    SplitVertCount = int32_t(int64_t(verts) + extra - FreeVerts.NValues);
}

}  // namespace retopo
