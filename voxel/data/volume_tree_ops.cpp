// Copies and instances of layers, un-instancing and removal.
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/input_routing.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

comms::cMat4 Identity() {
    comms::cMat4 m;
    m.SetIdentity();
    return m;
}

// The row vector times the upper 3x3 of p, so translation does not enter, brought back to length
// 1. A vector that p sends to zero stays zero instead of being divided by its length.
void DirectionThrough(const comms::cMat4& p, comms::cVec3& v) {
    comms::cVec3 r(v.x * p.m[0] + v.y * p.m[4] + v.z * p.m[8], v.x * p.m[1] + v.y * p.m[5] + v.z * p.m[9],
                   v.x * p.m[2] + v.y * p.m[6] + v.z * p.m[10]);
    const float l = r.Length();
    v = l > 0 ? r * (1.0f / l) : r;
}

void PointThrough(const comms::cMat4& p, comms::cVec3& v) { TransformPoint(p, v); }

// Every instance-list entry of the whole tree.
InstanceList AllInstances() {
    InstanceList list;
    VoxLayerTree.CollectInstances(list, false, true);
    return list;
}

void InstanceCommand(const comms::cMat4& p) {
    if (VoxTreeBranch* b = CurrentVoxTreeBranch()) b->Duplicate(true, nullptr, true, InstInSubtree, p, true, true, true);
}

}  // namespace

// The name is cut at the first occurrence of the suffix before numbering, so copying
// "Head_copy003" tries "Head_copy000", "Head_copy001" and so on, and the suffixes never pile up.
// The lowest free number wins, which can fill a gap left by a removed layer.
std::string DuplicateName(const char* name, const char* suffix) {
    std::string base = name ? name : "";
    const size_t at = base.find(suffix);
    if (at != std::string::npos) base.resize(at);
    for (int n = 0; n < 1000000; ++n) {
        char tail[32];
        std::snprintf(tail, sizeof tail, "%s%03d", suffix, n);
        const std::string candidate = base + tail;
        if (IsNameFree(&VoxLayerTree, candidate.c_str())) return candidate;
    }
    return base + suffix;
}

namespace {

// Every cell of src into dst, reflected through the origin on the axes of
// the mirror bits (bit 0 x, bit 1 y, bit 2 z): cell c goes to -c - 1, the
// in-cell sample i to 8 - i (lattice point p to -p), vertex positions and
// normals are negated and, under any mirror, every triangle's second and
// third corners change places so that it keeps facing outwards.
void CopyCells(VolumeObject& src, VolumeObject& dst, bool backup, int mirror) {
    // These three flag bits come from the source; the destination cell's other bits stay as they
    // are.
    constexpr uint8_t kept = kCellOutside | kCellInside | kCellMark;
    const bool mx = mirror & 1, my = mirror & 2, mz = mirror & 4;
    // The walk covers the cells of src alone. A cell that exists only in dst keeps its content, so
    // an exact copy needs a destination that starts empty.
    ForEachVolumeCell(src, [&](VoxelCell* c, int32_t sx, int32_t sy, int32_t sz) {
        // Cell 2 spans lattice points 16 to 24; negated they run from -24 to -16, which is cell
        // -3, hence -c - 1 rather than -c.
        const int32_t x = mx ? -sx - 1 : sx, y = my ? -sy - 1 : sy, z = mz ? -sz - 1 : sz;
        VoxelCell* d = dst.GetCell(x, y, z, true, backup, false);
        d->uniform = c->uniform;
        d->flags = uint8_t((d->flags & ~kept) | (c->flags & kept));
        // A cell with a pending fill goes over as one without a block: its uniform value is copied
        // and its samples are not read.
        if (c->samples && !(c->flags & kCellFillPending)) {
            if (!d->samples) d->samples = dst.AllocSampleBlock();
            if (mirror == 0) {
                std::memcpy(d->samples, c->samples, kSampleBlockBytes);
            } else {
                constexpr int n = kSamplesPerEdge;
                for (int k = 0; k < n; ++k)
                    for (int j = 0; j < n; ++j)
                        for (int i = 0; i < n; ++i) {
                            // With nine samples on an edge, a mirrored axis sends sample 0 to 8
                            // and 3 to 5, while 4 stays in the middle.
                            const int ti = mx ? n - 1 - i : i, tj = my ? n - 1 - j : j, tk = mz ? n - 1 - k : k;
                            d->samples[ti + n * (tj + n * tk)] = c->samples[i + n * (j + n * k)];
                        }
            }
            // The destination cell may have been waiting for a fill of its own. The mark has to go
            // once the block is written, since a later copy from this cell would otherwise pass
            // over its samples at the test above.
            d->flags &= uint8_t(~kCellFillPending);
        } else if (d->samples) {
            // Blocks are allocated and freed through dst, so a block stays with the volume that it
            // came from.
            dst.FreeSampleBlock(d->samples);
            d->samples = nullptr;
        }
        if (c->mesh) {
            d->EnsureMesh();
            CellMesh& to = *d->mesh;
            const CellMesh& from = *c->mesh;
            from.vertices.CopyTo(to.vertices);
            from.baseVertices.CopyTo(to.baseVertices);
            from.indices.CopyTo(to.indices);
            from.vertexIds.CopyTo(to.vertexIds);
            // Layers that the destination cell had before are released first, or the copied ones
            // would be added behind them.
            to.FreeLayers();
            if (from.layers.Count() > 0) {
                CellMeshLayer blank{};
                to.layers.AddValues(blank, from.layers.Count());
                for (int i = 0; i < from.layers.Count(); ++i) {
                    to.layers[i].Key = from.layers[i].Key;
                    from.layers[i].Colors.CopyTo(to.layers[i].Colors);
                    from.layers[i].Specular.CopyTo(to.layers[i].Specular);
                    from.layers[i].Emissive.CopyTo(to.layers[i].Emissive);
                }
            }
            to.bounds = from.bounds;
            if (mirror != 0) {
                const bool axes[3] = {mx, my, mz};
                for (PtrDynArray<CellVertex>* list : {&to.vertices, &to.baseVertices})
                    for (int v = 0; v < list->Count(); ++v)
                        for (int a = 0; a < 3; ++a)
                            if (axes[a]) {
                                (*list)[v].position[a] = -(*list)[v].position[a];
                                (*list)[v].normal[a] = -(*list)[v].normal[a];
                            }
                // A reflection in one or three axes turns the triangles inside
                // out, so their corners swap; two reflections make a turn,
                // which keeps the winding (swapping there would leave a
                // surface-mode copy facing inwards).
                if ((int(mx) + int(my) + int(mz)) % 2 == 1)
                    for (int t = 0; t + 2 < to.indices.Count(); t += 3) std::swap(to.indices[t + 1], to.indices[t + 2]);
                for (int a = 0; a < 3; ++a)
                    if (axes[a]) {
                        // Negation turns the range round: 2 to 5 becomes -5 to -2, so the old
                        // maximum gives the new minimum. Both ends are read from the source's
                        // bounds, which the writes below leave alone.
                        const float lo = from.bounds.min[a], hi = from.bounds.max[a];
                        to.bounds.min[a] = -hi;
                        to.bounds.max[a] = -lo;
                    }
            }
            dst.octree.SetNode(0, x, y, z, to.bounds);
        } else {
            // A source cell without a mesh clears the destination's, so that no earlier surface
            // remains there.
            d->FreeMesh();
        }
        // The copied mesh is the cell's surface as it stands: marked as
        // edited, so that it is drawn as copied. A voxel cell that came
        // without a mesh (not polygonised yet) is marked for polygonising,
        // or its copy would stay without a surface.
        dst.MarkCellChanged(x, y, z, c->mesh != nullptr || src.surfaceMode != 0, false);
    });
    // The copied meshes bring their vertex ids along, so the counter may rise but not fall: 500
    // over 200 gives 500, while 800 in dst stays 800. A lower counter could issue an id that a
    // vertex already carries.
    if (src.vertexIdPool.lastIssued > dst.vertexIdPool.lastIssued) dst.vertexIdPool.lastIssued = src.vertexIdPool.lastIssued;
    dst.surfaceMode = src.surfaceMode;
}

// What a whole-volume copy takes beside the cells.
void CopyVolumeState(VolumeObject& src, VolumeObject& dst) {
    // The id allocator is replaced as a whole. Free ids left over from dst could belong to
    // vertices that have just been copied in, and lastIssued below takes the source's value even
    // where CopyCells kept a larger one.
    dst.vertexIdPool.freeIds.Free();
    for (int i = 0; i < src.vertexIdPool.freeIds.Count(); ++i) dst.vertexIdPool.freeIds.Add(src.vertexIdPool.freeIds[i]);
    dst.vertexIdPool.lastIssued = src.vertexIdPool.lastIssued;
    src.shaderParams.CopyTo(dst.shaderParams);
    dst.SetTransform(src.volumeToWorld);
    dst.surfaceMode = src.surfaceMode;
}

}  // namespace

// Copies cells without placement, shader variables or free ids, for callers that give the
// destination a placement of its own, as the Alt copy in DropBranch does. A null destination or
// the volume itself is ignored.
void VolumeObject::CopyCellsTo(VolumeObject* dst, bool backup) {
    if (dst && dst != this) CopyCells(*this, *dst, backup, 0);
}

// The state follows the cells because it sets the id counter outright. The target also takes this
// volume's placement, so a caller that wants another one must set it afterwards, as UnInstance
// does.
void VolumeObject::CopyInto(VolumeObject* target, bool backup) {
    if (!target || target == this) return;
    CopyCells(*this, *target, backup, 0);
    CopyVolumeState(*this, *target);
}

// Reflects about the origin planes of the volume's own cell space on the axes in the symmetry
// flags. With no axis set the target is left untouched, not filled with a plain copy.
void VolumeObject::CopyMirroredInto(VolumeObject* target, bool backup) {
    const int mirror = paint::SymmetryFlags & 7;
    if (!target || target == this || mirror == 0) return;
    CopyCells(*this, *target, backup, mirror);
    CopyVolumeState(*this, *target);
}

// Makes a sibling or child of this branch that either shares its volume (an instance) or gets a
// new one, then repeats itself for the children with the copy as newParent. Returns null when the
// branch has no parent in the tree.
VoxTreeBranch* VoxTreeBranch::Duplicate(bool recurse, VoxTreeBranch* newParent, bool asInstance, bool inSubtree,
                                        const comms::cMat4& p, bool writeUndo, bool copyCells, bool makeCurrent) {
    // The recursive calls pass a newParent, so a whole subtree costs one undo step, written before
    // the tree changes.
    if (writeUndo && !newParent) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    int index = -1;
    VoxTreeBranch* parentBranch = FindParentBranch(&VoxLayerTree, this, index);
    if (!parentBranch || index < 0) return nullptr;
    auto* n = new VoxTreeBranch();
    n->Name.Set(DuplicateName(Name.c_str(), asInstance ? "_inst" : "_copy").c_str());
    n->GizmoCenrtified = GizmoCenrtified;
    n->GizmoDirected = GizmoDirected;
    n->GizmoCenter = GizmoCenter;
    n->GizmoX = GizmoX, n->GizmoY = GizmoY, n->GizmoZ = GizmoZ;
    // With row vectors p acts after the branch's own transform.
    comms::cMat4 m = transform;
    m.MulAssign(p);
    n->SetBranchTransform(m);
    if (volume && !asInstance) {
        n->VobID = AddVolume(volume->volumeToWorld, n->Name.c_str());
        // AddVolume returns the id; the object itself is picked up from the end of the list, so
        // this must come before any other volume is added.
        n->volume = VolumeList[VolumeList.Count() - 1];
        // A clone is a whole copy: its shader and variables, its id
        // allocator and surface mode come along with the cells.
        if (copyCells) volume->CopyInto(n->volume, false);
    } else {
        // A branch without a volume also comes here when cloned, and its copy has none either.
        n->VobID = VobID;
        n->volume = volume;
    }
    n->Level = Level;
    n->Instance = asInstance;
    n->ProxyScale = ProxyScale;
    // The children are listed before the copy is inserted. With inSubtree the copy may join
    // ChildObjects, and a loop over the live list would then duplicate it into itself.
    std::vector<VoxTreeBranch*> children;
    for (int i = 0; i < ChildObjects.Count(); ++i) children.push_back(ChildObjects[i]);
    if (!inSubtree) {
        if (newParent) {
            n->Level = newParent->Level + 1;
            newParent->ChildObjects.AdoptElement(n);
        } else {
            InsertBranchAt(parentBranch->ChildObjects, index + 1, n);
        }
    } else if (parentBranch->volume == volume) {
        // A parent that shows the same volume means this is already an instance below it, so the
        // new one goes beside it. Two instances made in a row from A both end up under A, not one
        // inside the other.
        InsertBranchAt(parentBranch->ChildObjects, index + 1, n);
    } else {
        n->Level = Level + 1;
        ChildObjects.AdoptElement(n);
    }
    if (recurse)
        for (VoxTreeBranch* c : children)
            if (c) c->Duplicate(true, n, asInstance, false, p, writeUndo, true, true);
    // Each child copy has made itself current by now. Setting this one after them leaves the top
    // of the copied subtree selected, provided it has a volume.
    if (makeCurrent && n->volume) SetCurrentBranch(n, false);
    // The gizmo starts again from this branch's frame and goes through p once, the axes as
    // directions and the centre as a point, so that it stands at the copy. The update below must
    // follow these lines.
    n->GizmoCenter = GizmoCenter;
    n->GizmoX = GizmoX, n->GizmoY = GizmoY, n->GizmoZ = GizmoZ;
    DirectionThrough(p, n->GizmoX);
    DirectionThrough(p, n->GizmoY);
    DirectionThrough(p, n->GizmoZ);
    PointThrough(p, n->GizmoCenter);
    if (makeCurrent) UpdateGizmoFrame();
    if (writeUndo) GetVoxelTool().SelectMode(asInstance ? 22 : 21, true);
    return n;
}

// Gives this branch a fresh volume at its own transform and leaves the old one to the other
// branches that show it. Nothing happens without a volume or when no instance entry shows it.
void VoxTreeBranch::UnInstance(bool copyCells) {
    VolumeObject* old = volume;
    if (!old) return;
    const InstanceList all = AllInstances();
    std::vector<VoxTreeBranch*> showing;
    for (const VolumeInstance& e : all)
        if (e.volume == old && e.branch) showing.push_back(e.branch);
    if (showing.empty()) return;
    std::string name = Name.c_str();
    // The underscore is kept: "Head_inst002" becomes "Head_002".
    if (const size_t at = name.find("_inst"); at != std::string::npos) name.erase(at + 1, 4);
    Name.Set(name.c_str());
    const int32_t id = AddVolume(transform, name.c_str());
    VolumeObject* fresh = VolumeList[VolumeList.Count() - 1];
    if (copyCells) old->CopyInto(fresh, false);
    // CopyInto has just set the old volume's placement, which may belong to another instance, so
    // the branch's own is put back.
    fresh->SetTransform(transform);
    // When the branch that leaves is not itself an instance, the first instance found takes over
    // the old volume, which moves to that branch's transform. The remaining ones stay instances of
    // it.
    if (!Instance)
        for (VoxTreeBranch* b : showing)
            if (b != this && b->Instance) {
                old->SetTransform(b->transform);
                b->Instance = false;
                break;
            }
    volume = fresh;
    VobID = id;
    Instance = false;
}

void VoxTreeBranch::Delete() {
    WaitForSurfaceJob();
    int index = -1;
    VoxTreeBranch* parentBranch = FindParentBranch(&VoxLayerTree, this, index);
    if (!parentBranch || index < 0) return;
    bool madeCurrent = false;
    // With a single entry in the tree nothing is removed, though the selection and the volume list
    // are still refreshed below.
    if (AllInstances().Count() > 1) {
        // If the volume lives on in an instance outside this subtree, that instance becomes
        // current. This is done before the removal, while the volume and subtree can still be
        // compared.
        if (!Instance && volume) {
            InstanceList all = AllInstances();
            for (const VolumeInstance& e : all)
                if (e.branch && e.branch != this && e.volume == volume && e.branch->Instance &&
                    !IsInSubtree(this, e.branch)) {
                    SetCurrentBranch(e.branch, false);
                    madeCurrent = true;
                    break;
                }
        }
        parentBranch->ChildObjects.DeleteAt(index);  // the branch and its subtree
    }
    // The branch may be deleted by now, so from here on its members must not be touched. The
    // entries are collected again because the earlier list can name deleted branches.
    if (!madeCurrent) {
        InstanceList all = AllInstances();
        if (all.Count() > 0 && all[0].branch) SetCurrentBranch(all[0].branch, false);
    }
    PruneVolumeList();
}

void VoxTreeBranch::DeleteWithUndo() {
    WaitForSurfaceJob();
    // Tested ahead of the undo step, so that a branch outside the tree leaves none behind.
    if (!ParentBranch() && !FindParentBranch(&VoxLayerTree, this)) return;
    BackupAllCells();
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    Delete();
}

// Appends, then shifts the tail up by one: X at index 1 of A, B, C gives A, X, B, C. A negative
// index means the front and one past the end means the end.
void InsertBranchAt(ClassArray<VoxTreeBranch>& children, int index, VoxTreeBranch* branch) {
    const int at = children.Add(branch);
    const int to = index < 0 ? 0 : index > at ? at : index;
    for (int k = at; k > to; --k) children.Values[k] = children.Values[k - 1];
    children.Values[to] = branch;
}

void VoxTreeBranch::Select() {
    if (!volume) return;
    DynArray<VoxTreeBranch*> all;
    CollectBranches(&VoxLayerTree, all);
    // The marks are cleared over the whole tree first, so that no second branch stays marked.
    for (VoxTreeBranch* b : all) b->current = false;
    current = true;
    SetCurrentBranch(this, false);
    ++VoxelChangeCounter;
}

namespace {

bool Named(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

// Takes the branch out of its parent's children without deleting it.
void Detach(VoxTreeBranch* branch, VoxTreeBranch* from, int index) {
    // Called through the DynArray base because the ClassArray deletes the elements it removes,
    // while this branch goes on into another list.
    from->ChildObjects.DynArray<VoxTreeBranch*>::RemoveRange(index, 1);
    branch->parent = nullptr;
}

}  // namespace

// Drops d on t: Shift or Ctrl select an operation between the two layers, Alt places a copy, and
// no key moves the branch. On "+" it becomes a child of t, otherwise a neighbour. Returns false
// when the drop is refused.
bool DropBranch(VoxTreeBranch* t, VoxTreeBranch* d, const char* dragElement, const char* dropElement,
                float pointerY, float rowTop, float rowHeight, DropKeys keys) {
    if (!t || !d || d == t || !Named(dragElement, "Root")) return false;
    const bool onPlus = Named(dropElement, "+");
    if (!d->volume && !onPlus) return false;
    if (onPlus) keys.shift = keys.ctrl = false;
    // The parents first: nothing happens when the root takes part.
    int di = -1, tj = -1;
    VoxTreeBranch* p = FindParentBranch(&VoxLayerTree, d, di);
    VoxTreeBranch* q = FindParentBranch(&VoxLayerTree, t, tj);
    if (!p || !q) return false;
    if (keys.shift || keys.ctrl) {
        // The pairs are tested before the single keys, and the first match wins: all three keys
        // together give SplitWith.
        if (keys.shift && keys.alt) return d->SplitWith(t);
        if (keys.ctrl && keys.alt) return d->RemoveIntersectionWith(t);
        if (keys.shift && keys.ctrl) return d->IntersectWith(t);
        if (keys.shift) return d->MoveTo(t);
        return d->SubtractFrom(t);
    }
    if (!onPlus && !Named(dropElement, "Root")) return false;
    // A branch moved into its own subtree would leave the tree as a cycle.
    if (!keys.alt && IsInSubtree(d, t)) return false;
    // Written after the refusals above, so a rejected drop adds no undo step, and before the tree
    // changes.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    VoxTreeBranch* moved = d;
    if (keys.alt) {
        moved = new VoxTreeBranch();
        // The copy stands where the target stands: it takes the target's transforms and just the
        // cells of the dragged volume. The children of d are not copied.
        moved->SetBranchTransform(t->transform);
        std::string name = d->Name.c_str();
        name += "_copy";
        moved->Name.Set(name.c_str());
        moved->VobID = AddVolume(t->volume ? t->volume->volumeToWorld : t->transform, name.c_str());
        moved->volume = VolumeList[VolumeList.Count() - 1];
        if (d->volume) d->volume->CopyCellsTo(moved->volume, true);
    } else {
        Detach(d, p, di);
    }
    if (onPlus) {
        t->ChildObjects.Add(moved);
        // q is the parent of t, so t is one level below q and its new child two.
        moved->Level = q->Level + 2;
    } else {
        // The target's place after the branch left it.
        FindParentBranch(&VoxLayerTree, t, tj);
        // The half height is cut to a whole number, so a row of 25 splits at 12. Dropping D on the
        // lower half of T in D, T, E finds T at 0 once D is out and inserts at 1, giving T, D, E;
        // the earlier index 1 would have put D behind E.
        const bool before = pointerY < rowTop + float(int(rowHeight / 2));
        InsertBranchAt(q->ChildObjects, before ? tj : tj + 1, moved);
        moved->Level = q->Level + 1;
    }
    // Above, the level was set for the moved branch alone; its descendants follow here.
    SetChildLevels(moved);
    if (keys.alt && moved->volume) SetCurrentBranch(moved, false);
    ++VoxelChangeCounter;
    return true;
}

void VoxTreeBranch::OnDrop(BaseClass* dragged, const char* dragElement, const char* dropElement, float pointerY,
                           float rowTop, float rowHeight) {
    // Whatever is dragged is first resolved to its branch, then tried as a branch itself. If both
    // fail d is null, which DropBranch refuses.
    VoxTreeBranch* d = BranchOfDragObject(dragged);
    if (!d) d = dynamic_cast<VoxTreeBranch*>(dragged);
    DropBranch(this, d, dragElement, dropElement, pointerY, rowTop, rowHeight,
               DropKeys{app::IsAltPressed(), app::IsShiftPressed(), app::IsCtrlPressed()});
}

// Passes a drop on to OnDrop from untyped arguments: a is the dragged object, b and c the element
// names, e and g point to the row's top and height. A null float pointer reads as 0.
bool VoxTreeBranch::DrawMemberWidget(void* a, void* b, void* c, void*, void* e, void*, void* g) {
    auto value = [](void* p) { return p ? *static_cast<const float*>(p) : 0.0f; };
    OnDrop(static_cast<BaseClass*>(a), static_cast<const char*>(b), static_cast<const char*>(c),
           float(ui::Input().MouseY), value(e), value(g));
    return false;
}

// ---- the options panel's commands

void VoxelSculptTool::NewInstance() { InstanceCommand(Identity()); }
void VoxelSculptTool::NewMirrorX() {
    comms::cMat4 p = Identity();
    // Elements 0, 5 and 10 are the diagonal, that is the x, y and z scales. Duplicate applies p
    // after the branch's transform, so the mirror plane is not the branch's local one.
    p.m[0] = -1;
    InstanceCommand(p);
}
void VoxelSculptTool::NewMirrorY() {
    comms::cMat4 p = Identity();
    p.m[5] = -1;
    InstanceCommand(p);
}
void VoxelSculptTool::NewMirrorZ() {
    comms::cMat4 p = Identity();
    p.m[10] = -1;
    InstanceCommand(p);
}
void VoxelSculptTool::NewInverse() {
    comms::cMat4 p = Identity();
    for (float& e : p.m) e = -e;
    InstanceCommand(p);
}
void VoxelSculptTool::NewMirrorInstance() {
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (!b) return;
    comms::cMat4 mirror = Identity();
    mirror.m[0] = -1;
    if (paint::SymmetryFlags & 7)
        mirror = comms::cMat4::ScalingAround(paint::SymmetryCentre,
                                             comms::cVec3((paint::SymmetryFlags & 1) ? -1.0f : 1.0f,
                                                          (paint::SymmetryFlags & 2) ? -1.0f : 1.0f,
                                                          (paint::SymmetryFlags & 4) ? -1.0f : 1.0f));
    // Duplicate forms transform * p, and with p = inverse * mirror * transform the first two
    // factors cancel. What remains is mirror * transform: the reflection happens in the branch's
    // own space, before its placement.
    comms::cMat4 p = b->inverse;
    p.MulAssign(mirror);
    p.MulAssign(b->transform);
    InstanceCommand(p);
}
void VoxelSculptTool::UnInstanceThis() {
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (!b) return;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    b->UnInstance(true);
}
void VoxelSculptTool::UnInstanceLikeThis() {
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (!b || !b->volume) return;
    // The list is complete before the first UnInstance, which changes b->volume once b's turn
    // comes; comparing during the loop would then miss the rest.
    std::vector<VoxTreeBranch*> list;
    for (const VolumeInstance& e : AllInstances())
        if (e.volume == b->volume && e.branch) list.push_back(e.branch);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    for (VoxTreeBranch* x : list) x->UnInstance(true);
}
void VoxelSculptTool::UnInstanceAll() {
    std::vector<VoxTreeBranch*> list;
    for (const VolumeInstance& e : AllInstances())
        if (e.branch) list.push_back(e.branch);
    // One undo step covers the whole batch. Every listed branch gets a fresh volume, including one
    // whose volume no other branch shows.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    for (VoxTreeBranch* x : list) x->UnInstance(true);
}

}  // namespace voxel
