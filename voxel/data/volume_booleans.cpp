// Layer booleans: one layer's volume combined into another's (union,
// subtraction, intersection) by refilling the target's samples from the
// source's surface, or, for a target in surface mode, by the mesh boolean of
// the two surfaces; the layer menu's merges and the drop keys' commands.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/undo_store.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Takes the entry count before adopting, so the loop covers just the children the source had at
// the start, and null entries are passed over. The list is then emptied through the DynArray
// version named explicitly, so the child list's own RemoveRange, if it has one, doesn't run on
// branches that now belong to the other layer. Levels are set last, once the new parent holds them
// all.
void HandChildren(VoxTreeBranch* from, VoxTreeBranch* to) {
    const int n = from->ChildObjects.Count();
    for (int i = 0; i < n; ++i)
        if (VoxTreeBranch* c = from->ChildObjects[i]) to->ChildObjects.AdoptElement(c);
    from->ChildObjects.DynArray<VoxTreeBranch*>::RemoveRange(0, n);
    SetChildLevels(to);
}

namespace {

void UndoStepNow() { WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr); }

// A null pointer counts as not listed. The cast is there only because FindListed takes a pointer
// to non-const.
bool Listed(const VoxTreeBranch* b) { return b && VoxTreeBranch::FindListed(const_cast<VoxTreeBranch*>(b)); }

// What every tree command asks of its pair before it runs.
bool PairUsable(VoxTreeBranch* self, VoxTreeBranch* other) {
    // The wait comes before the tests, so the volumes and their flags are not read while a
    // background surface job is still running.
    WaitForSurfaceJob();
    if (!self || !other || self == other || !Listed(other) || !other->volume || !self->volume) return false;
    if (other->InCache || other->volume->inCache || self->InCache || self->volume->inCache) return false;
    // Two branches may share one volume; such a pair is refused, because the merge would read and
    // rewrite the same cells.
    return self->volume != other->volume;
}

// The cell of a volume-space point: floor(p / 8), the floor taken by
// rounding after subtracting just under a half.
int32_t CellOf(float c) { return int32_t(std::nearbyint(double(c) / 8.0 - 0.49999999999)); }

// The coordinates become unsigned before the multiplication, so negative cells and large products
// wrap in a defined way instead of overflowing a signed integer.
struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        return size_t(uint32_t(k.x) * 73856093u ^ uint32_t(k.y) * 19349663u ^ uint32_t(k.z) * 83492791u);
    }
};
struct CellKeyEq {
    bool operator()(const CellKey& a, const CellKey& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// Vertex colours across a mesh boolean: every vertex of the meshes stored
// by position (target space) with its colour per paint-layer key; the
// nearest stored vertex within 1.5 units gives a new vertex its colours.
class VertexColorStore {
public:
    // Adds to what is already stored, so one store can hold several volumes; m must bring each
    // volume's positions into the same space. Meshes without paint layers add nothing.
    void Store(VolumeObject& v, const cMat4& m) {
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->layers.Count() == 0) return;
            for (int i = 0; i < mesh->vertices.Count(); ++i) {
                cVec3 p(mesh->vertices[i].position[0], mesh->vertices[i].position[1], mesh->vertices[i].position[2]);
                TransformPoint(m, p);
                Entry e{p, {}};
                // The colour list may stay empty when no layer reaches this vertex. The entry is
                // stored all the same, and Nearest can then return an empty list rather than null.
                for (int l = 0; l < mesh->layers.Count(); ++l)
                    if (i < mesh->layers[l].Colors.Count())
                        e.colours.emplace_back(mesh->layers[l].Key, mesh->layers[l].Colors[i]);
                // The index is taken before the entry is added, so it is the entry's own. Indices
                // stay valid when the vector grows, which pointers would not.
                buckets_[Key(p)].push_back(entries_.size());
                entries_.push_back(std::move(e));
            }
        });
    }
    bool Empty() const { return entries_.empty(); }
    // The colours of the nearest stored vertex within 1.5 units, or null.
    const std::vector<std::pair<int32_t, uint32_t>>* Nearest(const cVec3& p) const {
        // Buckets are 1.5 units wide, the same as the search distance, so the bucket of p and its
        // 26 neighbours hold every candidate. With p.x = 1.4 (bucket 0), a vertex at 2.8 lies in
        // bucket 1 and is still found.
        const CellKey k = Key(p);
        // Distances are compared squared. The test below is strict, so a vertex exactly 1.5 units
        // away is not taken, and of two equally near ones the first met wins.
        float best = 1.5f * 1.5f;
        const Entry* found = nullptr;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto it = buckets_.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
                    if (it == buckets_.end()) continue;
                    for (size_t i : it->second) {
                        const float d = (entries_[i].p - p).LengthSq();
                        if (d < best) best = d, found = &entries_[i];
                    }
                }
        return found ? &found->colours : nullptr;
    }

private:
    struct Entry {
        cVec3 p;
        std::vector<std::pair<int32_t, uint32_t>> colours;
    };
    static CellKey Key(const cVec3& p) {
        return CellKey{int32_t(std::floor(p.x / 1.5f)), int32_t(std::floor(p.y / 1.5f)), int32_t(std::floor(p.z / 1.5f))};
    }
    std::vector<Entry> entries_;
    std::unordered_map<CellKey, std::vector<size_t>, CellKeyHash, CellKeyEq> buckets_;
};

// Reads positions without a transform, so v must be in the space the store was filled in. A vertex
// with no stored neighbour keeps the colour it has, and this loop does not lengthen a colour array
// that stops short of the vertex.
void TakeColours(VolumeObject& v, const VertexColorStore& store) {
    if (store.Empty()) return;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        for (int i = 0; i < mesh->vertices.Count(); ++i) {
            const cVec3 p(mesh->vertices[i].position[0], mesh->vertices[i].position[1], mesh->vertices[i].position[2]);
            const auto* colours = store.Nearest(p);
            if (!colours) continue;
            for (const auto& [key, colour] : *colours)
                if (CellMeshLayer* layer = mesh->GetLayer(key))
                    if (i < layer->Colors.Count()) layer->Colors[i] = colour;
        }
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// The surface of a boolean result as the cell meshes

void VolumeObject::SetSurfaceFromCsg(CsgMesh& r, bool flip) {
    // Inverts the caller's mesh in place, so r is changed after the call.
    if (flip) r.Invert();
    // Every cell emptied after its backup; a mesh stays while it holds the
    // snapshot of the cell's surface for undo.
    ClearAllCells(true);
    // Live triangles are grouped by the cell of their centroid, so each goes to one cell whole,
    // even when its corners reach into others. A centroid at x = 15.9 gives cell 1, at 16 cell 2
    // and at -1 cell -1.
    std::unordered_map<CellKey, std::vector<int>, CellKeyHash, CellKeyEq> filed;
    for (int t = 0; t < r.triangles.Count(); ++t) {
        if (!r.TriangleLive(t)) continue;
        const int* c = r.triangles[t].corners;
        const cVec3 m = (r.vertices[c[0]].position + r.vertices[c[1]].position + r.vertices[c[2]].position) *
                        (1.0f / 3.0f);
        filed[CellKey{CellOf(m.x), CellOf(m.y), CellOf(m.z)}].push_back(t);
    }
    int dropped = 0;
    for (const auto& [key, list] : filed) {
        VoxelCell* cell = GetCell(key.x, key.y, key.z, true, true);
        if (!cell) continue;
        cell->EnsureMesh();
        CellMesh* cm = cell->mesh;
        if (!cm) continue;
        // The cell may still have a mesh with old contents, so all its arrays are emptied before
        // the new ones are filled in step.
        cm->vertices.Free();
        cm->indices.Free();
        cm->vertexIds.Free();
        cm->FreeLayers();
        // Maps a vertex of the result to its index in this cell, so triangles of the cell share
        // vertices. A vertex used in two cells is copied into both.
        std::unordered_map<int, int> local;
        for (const int t : list) {
            const int* c = r.triangles[t].corners;
            // Indices are 16 bits wide. The test assumes three new vertices: at 65,532 the
            // triangle still fits, at 65,533 it is left out even if its corners are already
            // present.
            if (int(local.size()) + 3 > 65535) {
                ++dropped;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                auto it = local.find(c[k]);
                if (it == local.end()) {
                    it = local.emplace(c[k], cm->vertices.Count()).first;
                    const CsgVertex& v = r.vertices[c[k]];
                    CellVertex cv{{v.position.x, v.position.y, v.position.z},
                                  {v.normal.x, v.normal.y, v.normal.z},
                                  kNoLatticeEdge,
                                  0};
                    // Vertex and id are added together, so both arrays keep the same index. The id
                    // comes from the index in the whole result, so copies of a vertex in
                    // neighbouring cells carry the same id.
                    cm->vertices.Add(cv);
                    // Ids count from 1.
                    cm->vertexIds.Add(uint32_t(c[k] + 1) | kLatticeEdgeIdBit);
                }
                cm->indices.Add(uint16_t(it->second));
            }
        }
        cell->UpdateMeshBounds(cm->vertices);
        MarkCellChanged(key.x, key.y, key.z, true, false);
    }
    if (dropped) hooks::Log("Boolean: %d triangles left out of cells past 65,535 vertices", dropped);
    DropSurfaceCache();
    surfaceMode = 1;
    // The ids just given run up to the vertex count, apart from the marker bit, so the pool is
    // reset and then told that count. For 100 vertices the last issued id is 100.
    vertexIdPool.Reset();
    vertexIdPool.lastIssued = r.vertices.Count();
}

// ---------------------------------------------------------------------------
// The merges

void VoxTreeBranch::MergeInto(VoxTreeBranch* target, int kind, bool clearFirst, bool noUndo) {
    // This branch is the source and the target is changed: kind 0 adds, 1 subtracts, 2 keeps the
    // common part. No undo step is written here; that is left to the callers. The surface path
    // does not use clearFirst or noUndo.
    if (!target || !target->volume || !volume) return;
    VolumeObject& t = *target->volume;
    // 1.
    if (t.inCache || target->InCache) return;
    // 2. The surface path.
    if (t.surfaceMode) {
        const cMat4 m = transform * target->inverse;
        // Colours are gathered before the boolean, because SetSurfaceFromCsg empties the target's
        // cells and their paint layers.
        VertexColorStore colours;
        colours.Store(t, cMat4::Identity);
        colours.Store(*volume, m);
        CsgMesh a, b, r;
        StartStageTimer(1);
        // The third argument is true for both meshes in a union, for the source alone in a
        // subtraction and for neither in an intersection, while the Boolean call stays the same.
        // Only a union's result is inverted afterwards. This follows A or B = not (not A and not
        // B), so the flags here, below and in SetSurfaceFromCsg must be changed together.
        t.ExportToCsgMesh(cMat4::Identity, a, kind == 0, 0);
        StopStageTimer("VO2MM 1", 1);
        StartStageTimer(1);
        volume->ExportToCsgMesh(m, b, kind != 2, 1);
        StopStageTimer("VO2MM 1", 1);
        StartStageTimer(1);
        CsgMesh::Boolean(r, a, b, true, false);
        // The step just written is undone in the next frame, which also tells
        // the user why the merge did nothing.
        if (r.failed) scene::UndoRequested = 1, BooleanFailedMark = true;
        StopStageTimer("boolean", 1);
        StartStageTimer(1);
        // With no live triangle the target is left as it was, since SetSurfaceFromCsg would start
        // by clearing its cells.
        int live = 0;
        for (int i = 0; i < r.triangles.Count(); ++i) live += r.TriangleLive(i);
        if (live > 0) {
            // Scaling must come before the result is filed into cells 8 units wide and matched to
            // colours within 1.5 units. A coordinate of 32,768 becomes 16 and falls in cell 2.
            r.Scale(1.0f / 2048.0f);
            r.ComputeNormals();
            t.SetSurfaceFromCsg(r, kind == 0);
            TakeColours(t, colours);
        }
        StopStageTimer("merge", 1);
        FlushStageTimes();
        return;
    }
    // 3. The sample path.
    const cMat4& place = Instance ? transform : volume->volumeToWorld;
    // Source and target choose separately: a branch with Instance set uses its own transform,
    // otherwise the volume's matrix applies.
    const cMat4& back = target->Instance ? target->inverse : t.worldToVolume;
    const cMat4 m = place * back;
    // The source's triangles are collected before the target is cleared or refilled.
    TriangleSoup soup;
    AddCellTriangles(soup, *volume, &m);
    if (clearFirst) {
        if (noUndo)
            t.Clear();
        else
            t.ClearAllCells();
    }
    VoxelizeTriangleSoup(&t, soup, kind, false, !noUndo);
    SetCurrentBranch(target, false);
}

// Places both volumes by their own matrices and takes no account of branch transforms.
void VolumeObject::MergeInto(VolumeObject* target, int kind) {
    if (!target || target == this) return;
    const cMat4 m = volumeToWorld * target->worldToVolume;
    TriangleSoup soup;
    AddCellTriangles(soup, *this, &m);
    VoxelizeTriangleSoup(target, soup, kind, false);
    MakeVolumeCurrent(target);
}

// This volume is the target, and the entries are added to it as a union. All triangles are
// gathered first, so the clearing below cannot take away an entry that refers to this same volume.
void VolumeObject::MergeList(const InstanceList& list, bool clearFirst, bool noUndo) {
    TriangleSoup soup;
    for (const VolumeInstance& e : list) {
        if (!e.volume) continue;
        const cMat4 m = e.transform * worldToVolume;
        AddCellTriangles(soup, *e.volume, &m);
    }
    if (clearFirst) {
        if (noUndo)
            Clear();
        else
            ClearAllCells();
    }
    VoxelizeTriangleSoup(this, soup, 0, false, !noUndo);
    MakeVolumeCurrent(this);
}

// ---------------------------------------------------------------------------
// The tree commands

bool VoxTreeBranch::MergeTo(VoxTreeBranch* other) {
    // The source layer stays in the tree. A true result says that the pair was accepted and the
    // merge was run, not that the surface changed.
    if (!PairUsable(this, other)) return false;
    MergeInto(other, 0, false, false);
    UndoStepNow();
    return true;
}

bool VoxTreeBranch::MoveTo(VoxTreeBranch* other) {
    if (!PairUsable(this, other)) return false;
    BackupAllCells();
    MergeInto(other, 0, false, false);
    UndoStepNow();
    // Needed for a target in surface mode, because that path of MergeInto returns before it makes
    // the target current.
    SetCurrentBranch(other, false);
    // The layer is only marked as removed, and its children pass to the other layer so that they
    // do not go with it.
    removed = true;
    HandChildren(this, other);
    return true;
}

bool VoxTreeBranch::SubtractFrom(VoxTreeBranch* other) {
    if (!PairUsable(this, other)) return false;
    BackupAllCells();
    // This layer is the cutting shape: the other one loses the overlap, and this one is then
    // marked as removed.
    MergeInto(other, 1, false, false);
    UndoStepNow();
    SetCurrentBranch(other, false);
    removed = true;
    HandChildren(this, other);
    return true;
}

bool VoxTreeBranch::IntersectWith(VoxTreeBranch* other) {
    if (!PairUsable(this, other)) return false;
    BackupAllCells();
    // An intersection also takes away what lies outside the source, so the target's cells are all
    // backed up too. Here the undo step is written before the merge, and the backups are committed
    // after it.
    other->BackupAllCells();
    UndoStepNow();
    MergeInto(other, 2, false, false);
    CommitVolumeBackups();
    SetCurrentBranch(other, false);
    removed = true;
    HandChildren(this, other);
    return true;
}

bool VoxTreeBranch::RemoveIntersectionWith(VoxTreeBranch* other) {
    if (!PairUsable(this, other)) return false;
    BackupAllCells();
    // The roles are swapped: the other layer cuts this one and stays unchanged, and neither is
    // removed.
    other->MergeInto(this, 1, false, false);
    UndoStepNow();
    SetCurrentBranch(other, false);
    return true;
}

bool VoxTreeBranch::SplitWith(VoxTreeBranch* other) {
    if (!PairUsable(this, other)) return false;
    // Three steps that one undo takes back: the tree before the copy, this
    // layer's cells before the subtraction, the copy's before the
    // intersection.
    UndoStepNow();
    // The copy must be made while this layer is still whole. Afterwards this layer keeps the part
    // outside the other, and the copy keeps the part inside.
    VoxTreeBranch* copy = Duplicate(false, nullptr, false, false, cMat4::Identity, false, true, false);
    if (!copy) return false;
    BackupAllCells();
    other->MergeInto(this, 1, false, false);
    UndoStepNow();
    other->MergeInto(copy, 2, false, false);
    UndoStepNow();
    SetCurrentBranch(this, false);
    // The count must match the UndoStepNow calls above.
    retopo::PushUndoMarker(3);
    return true;
}

bool MergeBranchInto(VoxTreeBranch* branch, VoxTreeBranch* target) { return branch && branch->MergeTo(target); }

void MergeIntoBranch(VoxTreeBranch* branch, bool subtreeOnly) {
    if (!branch || !branch->volume || branch->volume->inCache) return;
    WaitForSurfaceJob();
    SetCurrentBranch(branch, false);
    InstanceList list;
    if (subtreeOnly) {
        branch->BackupAllCells();
        UndoStepNow();
        branch->CollectInstances(list, true, true);
    } else {
        VoxLayerTree.CollectInstances(list, true, true);
    }
    // The branch's own entry is taken out, as its volume is the target and already holds that
    // shape.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].branch == branch) {
            list.RemoveRange(i, 1);
            break;
        }
    branch->volume->MergeList(list, false, false);
    if (subtreeOnly) {
        // Runs from the last child to the first, so the indices still to come stay valid if Delete
        // shortens the list. It must follow MergeList, which reads the children's volumes.
        for (int i = branch->ChildObjects.Count() - 1; i >= 0; --i)
            if (VoxTreeBranch* c = branch->ChildObjects[i]) c->Delete();
    } else {
        UndoStepNow();
    }
}

void CombineChildren(VoxTreeBranch* branch) {
    if (!branch || !branch->volume || branch->volume->inCache) return;
    branch->BackupAllCells();
    DynArray<VoxTreeBranch*> all;
    CollectBranches(branch, all);
    for (VoxTreeBranch* b : all) {
        // Passes over the branch itself and layers sharing its volume. Layers skipped here are not
        // marked as removed.
        if (!b || !b->volume || b->volume == branch->volume || b->volume->inCache) continue;
        b->volume->MergeInto(branch->volume, 0);
        b->removed = true;
    }
    // One step covers all the merges of the loop.
    UndoStepNow();
}

}  // namespace voxel
