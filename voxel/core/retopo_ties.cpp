// Ties of retopology vertices to the voxel surface.
#include "voxel/core/retopo_ties.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/spinlock.h"
#include "retopo/uv/uv_mapping.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/box_tree.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

// Ties live here between sculpting steps. A refresh compares the vertex count, the cell-set flags
// and a signature of the shown instances with what the last collection saw. On a difference it
// builds a box tree over the cell meshes and searches it for each vertex of a shown face. The
// update then puts the tied vertices back on their triangles as these lie now, so it has to
// refresh first.
DynArray<RetopoSurfaceHit> RetopoSurfaceHits;
int32_t RetopoHitsVertexCount = -1;

namespace {

// Held by the workers of the collection only while they append to RetopoSurfaceHits; the searches
// themselves run without it.
std::atomic<uint8_t> HitListLock{0};
int32_t RememberedSignature = -1;

inline cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

bool SphereMeetsBox(const cVec3& p, float r, const cVec3& mn, const cVec3& mx) {
    return !(r < FLT_MAX) || PointBoxDistanceSq(p, mn, mx) <= r * r;
}

// 0 for a leaf (its box is empty), so leaves keep their order.
float BoxDistanceSq(const cVec3& p, const BoxTreeNode& n) {
    if (n.boxMin.x > n.boxMax.x || n.boxMin.y > n.boxMax.y) return 0;
    return PointBoxDistanceSq(p, n.boxMin, n.boxMax);
}

bool RetopoMode(int mode) { return mode == 16 || mode == 17 || mode == 21; }

// Sums, with unsigned wraparound, the nodes in use and the low address bits of volume and branch
// for each shown instance. With 2 blocks and 700 nodes in use, freeNodes is 324 and 1024 - 324
// gives 700 again. The order of the instances does not matter.
int32_t VolumeSignature() {
    uint32_t sum = 0;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        uint32_t blocks = 0, freeNodes = 0;
        if (e.volume) {
            blocks = uint32_t(e.volume->cells.BlockCount());
            freeNodes = blocks * 512u - uint32_t(e.volume->cells.NodesInUse());
        }
        sum += blocks * 512u + uint32_t(reinterpret_cast<uintptr_t>(e.volume)) +
               uint32_t(reinterpret_cast<uintptr_t>(e.branch)) - freeNodes;
    }
    return int32_t(sum);
}

// The count of -1 matches no real mesh, so the next refresh that gets past the option and mode
// test collects again.
void FreeHits() {
    RetopoSurfaceHits.Free();
    RetopoHitsVertexCount = -1;
    RememberedSignature = -1;
}

}  // namespace

void NearestSurfaceTriangle(const cVec3& p, const BoxTreeNode& node, RetopoSurfaceHit& hit) {
    // An inverted box marks a leaf, whose a and b are then a branch pointer and a slot number, not
    // child nodes. This test must come before the casts below.
    if (node.boxMin.x > node.boxMax.x || node.boxMin.y > node.boxMax.y) {
        if (!node.a) return;
        ClosestTriangleInCell(p, static_cast<VoxTreeBranch*>(node.a), int32_t(reinterpret_cast<intptr_t>(node.b)),
                              hit);
        return;
    }
    if (!SphereMeetsBox(p, hit.best, node.boxMin, node.boxMax)) return;
    // The nearer child first, so that the search radius shrinks early.
    const auto* a = static_cast<const BoxTreeNode*>(node.a);
    const auto* b = static_cast<const BoxTreeNode*>(node.b);
    if (a && b && BoxDistanceSq(p, *b) < BoxDistanceSq(p, *a)) std::swap(a, b);
    if (a) NearestSurfaceTriangle(p, *a, hit);
    // hit is shared by both calls, so this child is tested against the radius the first one may
    // already have shortened.
    if (b) NearestSurfaceTriangle(p, *b, hit);
}

void CollectRetopoSurfaceHits(const retopo::ClusteredMesh& mesh) {
    DynArray<BoxTreeItem> items;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume) continue;
        const comms::cMat4& m = e.transform;
        // Becomes the largest length among the transform's first three rows, so lengths of 1, 2
        // and 1 give 2 and the cubes below cover the most stretched axis.
        float s = 0;
        for (int a = 0; a < 3; ++a) {
            const float l = cVec3(m.m[a * 4], m.m[a * 4 + 1], m.m[a * 4 + 2]).Length();
            if (l > s) s = l;
        }
        VolumeObject::CellTable::Iterator it;
        e.volume->cells.Begin(it);
        for (int k = e.volume->cells.NextIndex(it); k >= 0; k = e.volume->cells.NextIndex(it)) {
            VoxelCell* const* slot = e.volume->cells.EntryAt(k);
            const VoxelCell* cell = slot ? *slot : nullptr;
            if (!cell || !cell->mesh) continue;
            const VolumeBox& b = cell->mesh->bounds;
            if (!(b.min[0] <= b.max[0]) || !(b.min[1] <= b.max[1])) continue;
            cVec3 centre = (Vec(b.min) + Vec(b.max)) * 0.5f;
            TransformPoint(m, centre);
            // Half the diagonal would just enclose the box in any rotation; dividing by 1.8
            // instead of 2 leaves a margin. An 8 x 8 x 8 box at scale 1 has a diagonal of about
            // 13.86, giving 7.70 where 6.93 would do.
            const float h = (Vec(b.max) - Vec(b.min)).Length() / 1.8f * s;
            items.Add(BoxTreeItem{centre, cVec3(h, h, h), reinterpret_cast<intptr_t>(e.branch), intptr_t(k)});
        }
    }
    BoxTreeNode root{};
    BlockPool pool;
    pool.Init(int(sizeof(BoxTreeNode)));
    if (items.NValues > 0) BoxTree::Build(root, &items[0], items.NValues, pool);

    const int vertexCount = mesh.Positions.NValues;
    // Stored even when no tie results, so that an empty outcome is not collected again on each
    // refresh.
    RetopoHitsVertexCount = vertexCount;
    RetopoSurfaceHits.Free();
    BitArray marked;
    // The vertices of the shown faces.
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (!mesh.Faces[f].Shown) continue;
        UniHash<int, int>::Iterator it;
        mesh.FaceVerts.BeginKey(f, it);
        while (const int* v = mesh.FaceVerts.NextValue(it))
            if (*v >= 0 && *v < vertexCount) marked.Set(*v, true);
    }
    if (items.NValues > 0) {
        ParallelForRange(0, vertexCount, [&](int v) {
            // Vertices that belong to no shown face get no tie, and the update leaves them where
            // they are.
            if (!marked.Test(v)) return;
            RetopoSurfaceHit hit;
            hit.triangle = -1;
            // At FLT_MAX SphereMeetsBox accepts any box, so the descent reaches a first leaf
            // before distances begin to prune.
            hit.best = FLT_MAX;
            hit.user = v;
            NearestSurfaceTriangle(mesh.Positions[v], root, hit);
            if (hit.triangle == -1) return;
            SpinLock::Scoped guard(&HitListLock);
            RetopoSurfaceHits.Add(hit);
        });
    }
    // The nodes come from the local pool, so the tree is cleared while that pool still exists.
    BoxTree::Clear(root, pool);
}

void CollectRetopoSurfaceHits() {
    if (const retopo::ClusteredMesh* mesh = retopo::RetopoMesh()) CollectRetopoSurfaceHits(*mesh);
}

void RefreshRetopoSurfaceHits(retopo::ClusteredMesh* mesh, int mode) {
    if (!ui::opt::AutoUpdateRetopoPounts || !RetopoMode(mode) || !mesh) {
        FreeHits();
        return;
    }
    bool changed = mesh->Positions.NValues != RetopoHitsVertexCount;
    for (int i = 0; !changed && i < VolumeList.Count(); ++i)
        if (VolumeList[i] && VolumeList[i]->cellSetChanged) changed = true;
    // Computed even when a change is already known. Otherwise the remembered value would stay old
    // and the next call would collect a second time.
    const int32_t signature = VolumeSignature();
    if (signature != RememberedSignature) {
        RememberedSignature = signature;
        changed = true;
    }
    if (changed) CollectRetopoSurfaceHits(*mesh);
    // Cleared only after the flags were tested above and for the whole list, so one change of a
    // cell set causes one collection.
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i]) VolumeList[i]->cellSetChanged = 0;
}

void UpdateRetopoPointsFromSurface(retopo::ClusteredMesh* mesh, int mode) {
    RefreshRetopoSurfaceHits(mesh, mode);
    if (!mesh || RetopoSurfaceHits.NValues == 0) return;
    const int vertexCount = mesh->Positions.NValues;
    for (int i = 0; i < RetopoSurfaceHits.NValues; ++i) {
        const RetopoSurfaceHit& h = RetopoSurfaceHits[i];
        // Ties outlive the call that made them, so the vertex number is checked against the
        // present mesh and the cell must still have a mesh.
        if (h.user < 0 || h.user >= vertexCount || !h.cell || !h.cell->mesh || !h.branch) continue;
        const CellMesh& cm = *h.cell->mesh;
        // A re-extraction that added no cell keeps the tie, but the mesh may
        // have shrunk under it.
        const int n = cm.vertices.Count();
        if (h.triangle < 0 || h.triangle + 2 >= cm.indices.Count()) continue;
        const int ia = cm.indices[h.triangle], ib = cm.indices[h.triangle + 1], ic = cm.indices[h.triangle + 2];
        if (ia >= n || ib >= n || ic >= n) continue;
        cVec3 A = Vec(cm.vertices[ia].position), B = Vec(cm.vertices[ib].position), C = Vec(cm.vertices[ic].position);
        TransformPoint(h.branch->transform, A);
        TransformPoint(h.branch->transform, B);
        TransformPoint(h.branch->transform, C);
        // Taken after the corners are transformed, so the offset is applied in the space of the
        // retopology mesh. A triangle without area keeps a zero normal, and its offset drops out.
        cVec3 normal = cVec3::Cross(B - A, C - A);
        const float l = normal.Length();
        if (l > 0) normal = normal * (1.0f / l);
        // For A (0, 0, 0), B (2, 0, 0), C (0, 2, 0), s 0.25, t 0.5 and a distance of 0.1 the
        // vertex lands at (0.5, 1, 0.1).
        mesh->Positions[h.user] = A + (B - A) * h.s + (C - A) * h.t + normal * h.signedDistance;
    }
    mesh->Changed = true;
}

void RefreshRetopoSurfaceHits() { RefreshRetopoSurfaceHits(retopo::RetopoMesh(), VoxelToolMode()); }

// Without a retopology mesh the refresh frees the ties and nothing is moved.
void UpdateRetopoPointsFromSurface() { UpdateRetopoPointsFromSurface(retopo::RetopoMesh(), VoxelToolMode()); }

}  // namespace voxel
