// The retopology and UV mesh: construction, the element operations, the
// clusters and the clearing of the mesh.
#include "retopo/mesh/clustered_mesh.h"

#include <algorithm>
#include <cstdlib>

#include "comms/render/mesh.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "retopo/uv/uv_pick_grid.h"

namespace retopo {

// While this and RetopoMode are both set, Clear returns at once and the mesh stays as it is.
bool ModelOpening = false;

namespace {

// The queue of the cluster growth drops its read part in steps of this size.
constexpr int kQueueStep = 32768;
// More free faces than this make CompactFaces renumber.
constexpr int kCompactAbove = 1024;

// The minimum lies above the maximum on each axis, so an empty box can't be mistaken for a real
// box of zero size.
void SetEmptyBox(voxel::BoxTreeNode& node) {
    node.boxMin = comms::cVec3(1, 1, 1);
    node.boxMax = comms::cVec3(-1, -1, -1);
}

}  // namespace

ClusteredMesh::ClusteredMesh()
    : FaceVerts(kTableBuckets),
      FaceUVs(kTableBuckets),
      VertNeighbours(kTableBuckets),
      EdgeFaces(kTableBuckets),
      SeamEdges(kTableBuckets),
      UVEdgeFaces(kTableBuckets),
      MirrorEdges(kMirrorBuckets),
      MirrorFaces(kMirrorBuckets),
      UVMirrors(kMirrorBuckets) {
    SetEmptyBox(FaceTree);
    FaceTreePool.Init(int(sizeof(voxel::BoxTreeNode)));
    Groups.SetParent(this);
    UVSets.SetParent(this);
}

ClusteredMesh::~ClusteredMesh() {
    ++PreviewLayoutBuilds;  // the preview's kept picks go with the mesh, whose address may come again
    DeleteRenderMeshes();
    delete UVLineMesh;
    delete UVFaceMesh;
    FreeClusterCaches();
}

void ClusteredMesh::DeleteRenderMeshes() {
    for (comms::BaseMesh* m : RenderBatches) delete m;
    RenderBatches.Free();
}

// ---------------------------------------------------------------------------
// Elements

int ClusteredMesh::AddVertex(const comms::cVec3& position, const comms::cVec3& normal) {
    // The normals stay parallel to the positions.
    if (Normals.NValues < Positions.NValues) Normals.AddCopies(comms::cVec3(0, 0, 0), Positions.NValues - Normals.NValues);
    // Freed slots are reused before the arrays grow; the indices of the other vertices don't move.
    while (FreeVerts.NValues > 0) {
        const int v = FreeVerts.Pop();
        if (v < 0 || v >= Positions.NValues) continue;  // a stale entry names no slot
        Positions[v] = position;
        Normals[v] = normal;
        return v;
    }
    // Trims surplus normals so that both appends land on the same index.
    Normals.NValues = Positions.NValues;
    Normals.Add(normal);
    return Positions.Add(position);
}

// Replaces the whole ring of the face. It is stored closed, with the first vertex repeated: 5, 6,
// 7 becomes 5, 6, 7, 5, so each side is a pair of successive entries. A null ring or fewer than
// three corners leaves the face without a ring, which RebuildFreeLists takes as a free slot.
void ClusteredMesh::SetFaceVerts(int face, const int* ring, int count) {
    FaceVerts.RemoveNth(face, -1);
    if (!ring || count < 3) return;
    for (int i = 0; i < count; ++i) FaceVerts.Add(face, ring[i]);
    FaceVerts.Add(face, ring[0]);
    FaceVerts.GrowIfLoaded();
}

void ClusteredMesh::SetFaceUVs(int face, const int* ring, int count) {
    FaceUVs.RemoveNth(face, -1);
    if (!ring || count < 3) return;
    // A single corner of -1 leaves the face with no UV ring; checking every corner before the
    // first is added avoids storing a partial ring.
    for (int i = 0; i < count; ++i)
        if (ring[i] == -1) return;
    for (int i = 0; i < count; ++i) FaceUVs.Add(face, ring[i]);
    FaceUVs.Add(face, ring[0]);
    FaceUVs.GrowIfLoaded();
}

namespace {

// Filters in place and keeps the order. The write index never passes the read index, so no unread
// entry is overwritten.
template <class T, class Keep>
void KeepIf(DynArray<T>& list, Keep keep) {
    int w = 0;
    for (int i = 0; i < list.NValues; ++i)
        if (keep(list[i])) list[w++] = list[i];
    list.NValues = w;
}

// One compare covers both ends: a negative index wraps to a huge unsigned value, -1 to 4294967295,
// and fails the test.
bool Below(int index, int count) { return uint32_t(index) < uint32_t(count); }

}  // namespace

void ClusteredMesh::DropOutOfRangeSelections() {
    const int uvs = UVVerts.NValues, verts = Positions.NValues, faces = Faces.NValues;
    KeepIf(SelUVEdges, [&](const IntPair& e) { return Below(e.a, uvs) && Below(e.b, uvs); });
    KeepIf(SelUVVerts, [&](int v) { return Below(v, uvs); });
    KeepIf(SelEdges, [&](const IntPair& e) { return Below(e.a, verts) && Below(e.b, verts); });
    // Each kept vertex takes its weight along.
    int w = 0;
    for (int i = 0; i < SelVerts.NValues; ++i) {
        if (!Below(SelVerts[i], verts)) continue;
        // The weight list may be shorter than the vertex list, hence the check here and the
        // separate cut below.
        if (i < SelWeights.NValues) SelWeights[w] = SelWeights[i];
        SelVerts[w++] = SelVerts[i];
    }
    SelVerts.NValues = w;
    if (SelWeights.NValues > w) SelWeights.NValues = w;
    KeepIf(SelFaces, [&](int f) { return Below(f, faces); });
}

void ClusteredMesh::ClearSelections() {
    SelUVEdges.Free();
    SelEdges.Free();
    SelUVVerts.Free();
    SelVerts.Free();
    SelFaces.Free();
    // The weights belong to the selected vertices, entry for entry: left
    // behind, the old weights would pair with the next vertices selected and
    // drag them by the weights of vertices no longer selected.
    SelWeights.NValues = 0;
}

// Closes the gaps of freed faces by moving later faces down in order, rings included, then
// rebuilds the connectivity because face indices have changed. Face indices a caller held from
// before may no longer name the same face.
void ClusteredMesh::CompactFaces() {
    if (FreeFaces.NValues <= kCompactAbove) return;
    const int count = Faces.NValues;
    BitArray isFree;
    for (int f : FreeFaces)
        if (Below(f, count)) isFree.Set(f, true);
    DynArray<int> map;
    map.AddCopies(-1, count);
    DynArray<int> verts, uvs;
    int w = 0;
    for (int k = 0; k < count; ++k) {
        // Maps old index to new. With slot 1 of four free, the map reads 0, 1, 1, 2.
        map[k] = w;
        if (isFree.Test(k)) {
            // A free slot holds no rings; drop any left behind.
            FaceVerts.RemoveNth(k, -1);
            FaceUVs.RemoveNth(k, -1);
            continue;
        }
        if (k != w) {
            // Both rings are copied out before their entries are removed. Slot w lies below k and
            // was either free or already moved, so overwriting it loses nothing.
            GetFaceVertRing(k, verts);
            GetFaceUVRing(k, uvs);
            FaceVerts.RemoveNth(w, -1);
            FaceUVs.RemoveNth(w, -1);
            FaceVerts.RemoveNth(k, -1);
            FaceUVs.RemoveNth(k, -1);
            SetFaceVerts(w, verts);
            SetFaceUVs(w, uvs);
            Faces[w] = Faces[k];
        }
        ++w;
    }
    if (w < count) {
        Faces.NValues = w;
        FreeFaces.Free();
    }
    // The range filter must come first, since the next loop indexes the map without a check.
    KeepIf(SelFaces, [&](int f) { return Below(f, count); });
    for (int& f : SelFaces) f = map[f];
    Changed = true;
    RebuildConnectivity();
}

// Spreads cluster ids from face to face, breadth first, stopping at seams. Faces that already have
// an id grow first and keep it; every face still at -1 then starts a region of its own under a
// temporary id, which finally becomes a new cluster record. Without a seam table, growth is
// bounded only by the neighbour relation and by faces already taken.
void ClusteredMesh::BuildClusters(const PairTable* seams, const FaceSideTable* table) {
    AddUVSetSeams();
    const int count = Faces.NValues;
    DynArray<int> queue;
    DynArray<FaceNeighbour> sides;
    int highest = -1;
    for (int f = 0; f < count; ++f) {
        const int id = Faces[f].Cluster;
        if (id == -1) continue;
        queue.Add(f);
        if (id > highest) highest = id;
    }
    auto grow = [&]() {
        int read = 0;
        while (read < queue.NValues) {
            const int f = queue[read++];
            const int id = Faces[f].Cluster;
            const FaceNeighbour* begin = nullptr;
            const FaceNeighbour* end = nullptr;
            // The table is used only if it has one offset per face plus an end offset: First[f] to
            // First[f + 1] bounds the sides of face f. Otherwise the neighbours are queried face
            // by face.
            if (table && table->First.size() == size_t(count) + 1) {
                begin = table->Sides.data() + table->First[size_t(f)];
                end = table->Sides.data() + table->First[size_t(f) + 1];
            } else {
                GetFaceNeighbours(f, sides);
                begin = sides.begin(), end = sides.end();
            }
            for (const FaceNeighbour* side = begin; side != end; ++side) {
                const FaceNeighbour& s = *side;
                // A face that has an id is never taken over, so where two regions meet the first
                // to arrive keeps it, and growth must end.
                if (!Below(s.Face, count) || Faces[s.Face].Cluster != -1) continue;
                if (seams && seams->Get(UniKey2(uint32_t(s.A), uint32_t(s.B)))) continue;
                Faces[s.Face].Cluster = id;
                queue.Add(s.Face);
            }
            // Once 32768 entries are read they are cut from the front and the cursor moves back by
            // as much, so it still points at the next unread face.
            if (read >= kQueueStep) {
                queue.RemoveRange(0, kQueueStep);
                read -= kQueueStep;
            }
        }
    };
    grow();
    for (int i = 0; i < count; ++i) {
        if (Faces[i].Cluster != -1) continue;
        queue.NValues = 0;
        // The id is unique and above every existing one: with highest 4, face 7 gets 12, and 12 -
        // 4 - 1 leads back to slot 7 below. With no ids yet, highest is -1 and face i gets i,
        // never the unassigned -1.
        Faces[i].Cluster = int(int64_t(highest) + i + 1);
        queue.Add(i);
        grow();
    }
    // Temporary ids H + 1 .. H + count become record ids in face order.
    DynArray<int> fresh;
    fresh.AddCopies(-1, count);
    for (int f = 0; f < count; ++f) {
        const int id = Faces[f].Cluster;
        if (id <= highest) continue;
        const int t = int(int64_t(id) - highest - 1);
        if (!Below(t, count)) continue;
        // The first face met with a temporary id creates the record and becomes its seed; later
        // faces of that region take the same id.
        if (fresh[t] == -1) {
            ClusterRec rec;
            rec.SeedFace = f;
            rec.Id = Clusters.NValues + 1;
            Clusters.Add(rec);
            fresh[t] = rec.Id;
        }
        Faces[f].Cluster = fresh[t];
    }
    UpdateSplitVertCount();
}

// Clusters the mesh anew: only the fixed records survive, their seed faces are marked, and
// BuildClusters grows them up to the seams and adds records for the rest. A mesh without faces
// returns early and keeps its records.
void ClusteredMesh::RebuildFaceIndex() {
    if (Faces.NValues == 0) return;
    ClearClusters();
    for (int i = 0; i < Clusters.NValues; ++i) {
        const int seed = Clusters[i].SeedFace;
        // Ids are position plus one, the same numbering BuildClusters continues for new records.
        if (Below(seed, Faces.NValues)) Faces[seed].Cluster = i + 1;
        Clusters[i].Id = i + 1;
    }
    BuildClusters(&SeamEdges);
    Changed = true;
}

// ---------------------------------------------------------------------------
// Clearing and bookkeeping

void ClusteredMesh::ResetTables() {
    for (UniHash<int, int>* t : {&FaceVerts, &FaceUVs, &VertNeighbours}) {
        t->Free();
        t->Rehash(int(kTableBuckets));
    }
    for (PairTable* t : {&EdgeFaces, &SeamEdges}) {
        t->Free();
        t->Rehash(int(kTableBuckets));
    }
}

// Empties the mesh for reuse, fixed clusters included. Vertices, faces, free lists, selections and
// hover pick go together, because each of the latter holds indices into the former.
void ClusteredMesh::Clear() {
    if (ModelOpening && RetopoMode) return;
    Changed = false;
    voxel::BoxTree::Clear(FaceTree, FaceTreePool);
    SetEmptyBox(FaceTree);
    DeleteRenderMeshes();
    PathCursor = 0;
    PathPoints.Free();
    PathVerts.Free();
    ClearSelections();
    Faces.Free();
    Positions.Free();
    Normals.Free();
    LoosePoints.Free();
    UVVerts.Free();
    ResetTables();
    FreeFaces.Free();
    FreeVerts.Free();
    SymmetryStamp = -1000;
    // No pair of the old vertices may answer for the new mesh's.
    MirrorVerts.Free();
    SymmetryMatch = 0;
    // Must come before the records are freed, as the caches are deleted through the records'
    // pointers.
    FreeClusterCaches();
    Clusters.Free();
    FixedClusters = 0;
    VisibleVerts.Reset();
    Groups.ResetMembers(&Groups);
    UVSets.ResetMembers(&UVSets);
    CurGroup = 0;
    CurUVSet = 0;
    Hover = RetopoPick();
}

// Derives both free lists from the rings: a face without a ring is free, and so is a vertex that
// no ring and no loose point uses. With four vertices, one triangle 0, 1, 2 and no loose points,
// vertex 3 is listed.
void ClusteredMesh::RebuildFreeLists() {
    FreeFaces.Free();
    FreeVerts.Free();
    BitArray usedFaces, usedVerts;
    const int faces = Faces.NValues, verts = Positions.NValues;
    UniHash<int, int>::Iterator it;
    for (int f = 0; f < faces; ++f) {
        FaceVerts.BeginKey(f, it);
        const int* v = FaceVerts.NextValue(it);
        if (!v) continue;
        usedFaces.Set(f, true);
        for (; v; v = FaceVerts.NextValue(it))
            if (Below(*v, verts)) usedVerts.Set(*v, true);
    }
    for (int v : LoosePoints)
        if (Below(v, verts)) usedVerts.Set(v, true);
    for (int f = 0; f < faces; ++f)
        if (!usedFaces.Test(f)) FreeFaces.Add(f);
    for (int v = 0; v < verts; ++v)
        if (!usedVerts.Test(v)) FreeVerts.Add(v);
}

// Unassigns every face and drops the records after the fixed ones, which sit at the front of the
// list. Dropped records lose their caches first, since cutting the count alone deletes nothing.
void ClusteredMesh::ClearClusters() {
    for (ClusteredFace& f : Faces) f.Cluster = -1;
    const int keep = std::clamp(FixedClusters, 0, Clusters.NValues);
    for (int i = keep; i < Clusters.NValues; ++i) {
        delete Clusters[i].Cache;
        Clusters[i].Cache = nullptr;
    }
    Clusters.NValues = keep;
}

void ClusteredMesh::FreeClusterCaches() {
    for (ClusterRec& r : Clusters) {
        delete r.Cache;
        r.Cache = nullptr;
    }
}

// Makes the picked face the seed of a fixed cluster, or removes the fixed record already seeded
// there. Computed records are dropped either way, while the faces keep their old ids until the
// clusters are rebuilt.
void ClusteredMesh::ToggleFixedCluster(const RetopoPick& pick) {
    const int f = pick.Face;
    if (!Below(f, Faces.NValues)) return;
    FreeClusterCaches();
    Clusters.NValues = std::clamp(FixedClusters, 0, Clusters.NValues);
    FixedClusters = Clusters.NValues;
    uint32_t largest = 0;
    for (int j = 0; j < Clusters.NValues; ++j) {
        if (Clusters[j].SeedFace == f) {
            Clusters.RemoveRange(j, 1);
            --FixedClusters;
            return;
        }
        largest = std::max(largest, uint32_t(Clusters[j].Id));
    }
    ClusterRec rec;
    rec.SeedFace = f;
    // One above the largest fixed id, so it stays distinct after a removal: with 1 and 3 left, the
    // new id is 4, where the count plus one would repeat 3.
    rec.Id = int32_t(largest + 1);
    Clusters.Add(rec);
    ++FixedClusters;
}

// ---------------------------------------------------------------------------
// Lists

void ReverseIntList(DynArray<int>& list) {
    for (int i = 0, j = list.NValues - 1; i < j; ++i, --j) std::swap(list[i], list[j]);
}

// Removes duplicates by using the pairs as hash keys; the stored index is not read back. The
// result follows the table's order, not the list's. The extra one in the size keeps it above zero
// for an empty list.
void UniquePairs(DynArray<IntPair>& list) {
    UniHash<UniKey2, int> last(uint32_t(list.NValues + 1));
    for (int i = 0; i < list.NValues; ++i) last.Replace(UniKey2(uint32_t(list[i].a), uint32_t(list[i].b)), i);
    list.NValues = 0;
    UniHash<UniKey2, int>::Iterator it;
    last.Begin(it);
    while (auto* node = last.NextNode(it)) list.Add(IntPair{int32_t(node->key.k1), int32_t(node->key.k2)});
}

// Sorts ascending. Entries with equal values may end in either order, as qsort is not stable.
void SortByValue(DynArray<IndexValue>& list) {
    if (list.NValues < 2) return;
    std::qsort(list.Values, size_t(list.NValues), sizeof(IndexValue), [](const void* x, const void* y) {
        const float a = static_cast<const IndexValue*>(x)->Value, b = static_cast<const IndexValue*>(y)->Value;
        return a > b ? 1 : (a < b ? -1 : 0);
    });
}

// Goes through Clear, so it leaves the mesh alone while ModelOpening and that mesh's RetopoMode
// are both set.
void ClearUVToolMesh() {
    // The tool's own mesh, whether or not the tool is in use: a mesh left
    // from the previous model would be taken up again by the next activation,
    // which keeps a mesh that has faces.
    GlobalUVMapTool().Mesh.Clear();
}

}  // namespace retopo
