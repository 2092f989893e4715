// Showing and ghosting layers, the hidden space of a volume and the
// inversions of hidden matter, vertex marks and the pose selection.
#include "voxel/render/layer_visibility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/paint_undo.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Shares the 16-bit freeze field with the mark weights, so a weight of exactly 1 cannot be told
// from a hidden vertex. Code that computes weights has to step round this value, as
// InvertVertexMarks does.
constexpr uint16_t kHiddenVertex = 1;
// The virtual key code of a letter is its upper-case character, whether Shift is held or not.
constexpr int kVirtualKeyX = 'X';

// The layers the two toggles changed; empty while a toggle is off.
std::vector<VoxTreeBranch*>& ShowOnlyList() {
    static std::vector<VoxTreeBranch*> list;
    return list;
}
std::vector<VoxTreeBranch*>& GhostList() {
    static std::vector<VoxTreeBranch*> list;
    return list;
}

// The order differs by kind of command: ShowAllOf and the two toggles call this before they touch
// the layers, while the commands that edit cells call BackupCell on them first and write the step
// once the edit is done.
void WriteStep() { WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr); }

// Every branch with a volume of the subtree (only the shown ones with
// onlyVisible), pre-order.
std::vector<VoxTreeBranch*> BranchesWithVolume(VoxTreeBranch* tree, bool onlyVisible) {
    DynArray<VoxTreeBranch*> all;
    CollectBranches(tree, all);
    std::vector<VoxTreeBranch*> out;
    for (VoxTreeBranch* b : all)
        if (b->volume && (b->Visible || !onlyVisible)) out.push_back(b);
    return out;
}

// The branch and its volume each hold a shown flag; setting both here keeps them equal. A branch
// without a volume has just its own.
void SetShown(VoxTreeBranch* b, bool on) {
    b->Visible = on;
    if (b->volume) b->volume->visible = on ? 1 : 0;
}

// A remembered branch may have left the tree since.
bool StillInTree(const VoxTreeBranch* b) { return IsInSubtree(&VoxLayerTree, b); }

// Branches without a volume are left out, so a hidden one of those keeps its flag.
void ShowAllOf(VoxTreeBranch* tree) {
    WriteStep();
    for (VoxTreeBranch* b : BranchesWithVolume(tree, false)) SetShown(b, true);
    ++VoxelChangeCounter;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layers

void ShowAllLayers() { ShowAllOf(&VoxLayerTree); }

void ShowSubtree(VoxTreeBranch* branch) {
    if (branch) ShowAllOf(branch);
}

// The list decides the direction, not the argument: while it holds anything, a call with another
// branch also restores the earlier layers instead of isolating the new one.
void ToggleShowOnly(VoxTreeBranch* branch) {
    if (!branch) return;
    WriteStep();
    std::vector<VoxTreeBranch*>& list = ShowOnlyList();
    if (!list.empty()) {
        // The membership test comes first because the list holds bare pointers kept from an
        // earlier call; the branch may be looked into only after the tree has confirmed it.
        for (VoxTreeBranch* b : list)
            if (StillInTree(b) && b->volume) SetShown(b, true);
        list.clear();
    } else {
        // The list is taken before anything is hidden, and holds just the layers shown at this
        // moment. Layers that were already hidden are absent from it and stay hidden when the
        // toggle is taken back.
        list = BranchesWithVolume(&VoxLayerTree, true);
        for (VoxTreeBranch* b : list)
            if (b != branch) SetShown(b, false);
        // Runs after the hiding loop, because that loop may have hidden ancestors that carry
        // volumes themselves. Walking up to the root shows them again, including ancestors that
        // were hidden before the toggle.
        for (VoxTreeBranch* b = branch; b; b = FindParentBranch(&VoxLayerTree, b)) SetShown(b, true);
    }
    ++VoxelChangeCounter;
}

void ToggleGhostOthers(VoxTreeBranch* branch) {
    if (!branch) return;
    WriteStep();
    std::vector<VoxTreeBranch*>& list = GhostList();
    if (!list.empty()) {
        for (VoxTreeBranch* b : list)
            if (StillInTree(b)) b->Ghost = false;
        list.clear();
    } else {
        // With shown layers A, B and C, where C is already a ghost, a call for A lists A and B and
        // ghosts B. The second call clears the flag of A and B, and C remains a ghost as it was
        // before.
        for (VoxTreeBranch* b : BranchesWithVolume(&VoxLayerTree, true)) {
            if (b->Ghost) continue;
            // The branch itself is listed although it is not ghosted. This keeps the list
            // non-empty when there is no other layer to ghost, so that the next call still counts
            // as the second use.
            list.push_back(b);
            if (b != branch) b->Ghost = true;
        }
    }
    ++VoxelChangeCounter;
}

// Returns true when a toggle has dealt with the edit. A plain edit only carries the branch's
// Visible flag over to the volume and returns false. Without a volume nothing happens, even with
// Alt.
bool ApplyBranchMemberChange(VoxTreeBranch& b, const char* member, bool alt) {
    if (!b.volume) return false;
    const bool visible = member && std::strcmp(member, "Visible") == 0;
    const bool ghost = member && std::strcmp(member, "Ghost") == 0;
    if (alt && visible) {
        // The branch is shown before the toggle runs, so that the toggle finds it among the shown
        // layers whatever value the edit left in Visible.
        SetShown(&b, true);
        ToggleShowOnly(&b);
        return true;
    }
    if (alt && ghost) {
        // Cleared first because ToggleGhostOthers skips branches that are ghosts already; the
        // branch would otherwise stay a ghost and be missing from the list.
        b.Ghost = false;
        ToggleGhostOthers(&b);
        return true;
    }
    b.volume->visible = b.Visible ? 1 : 0;
    ++VoxelChangeCounter;
    return false;
}

// The last argument is read as the name of the changed member, a C string; the other three are
// ignored.
bool VoxTreeBranch::OnMemberChanged(void*, void*, void*, void* d) {
    return ApplyBranchMemberChange(*this, static_cast<const char*>(d), app::IsAltPressed());
}

// ---------------------------------------------------------------------------
// The hidden space

VolumeObject* EnsureHiddenSpace(VolumeObject& v) {
    // Made once for each volume and then reused. VolumeList adopts the new object, and the volume
    // keeps a plain pointer to it.
    if (!v.hiddenCompanion) {
        auto* h = new VolumeObject();
        std::string name = v.name.c_str();
        name += "_HiddenSpace";
        h->name.Set(name.c_str());
        h->shaderParams.SetShaderByName("mcubes");
        h->volumeId = FreshVolumeId(h->volumeId);
        h->visible = 0;
        VolumeList.AdoptElement(h);
        v.hiddenCompanion = h;
    }
    // Repeated on each call, since the volume may have been moved after its companion was made.
    // The cells of both are matched by the same x, y, z, which needs equal placement.
    v.hiddenCompanion->SetTransform(v.volumeToWorld);
    return v.hiddenCompanion;
}

HiddenSpaceDab PrepareHiddenSpace(VolumeObject& v, bool hiding) {
    VolumeObject* h = EnsureHiddenSpace(v);
    return hiding ? HiddenSpaceDab{&v, h} : HiddenSpaceDab{h, &v};
}

// Works cell by cell: each hidden cell is added to the cell of the same coordinates in the volume
// and then emptied. The result tells the caller whether a step was written here, which UnhideAll
// relies on.
bool MergeHiddenSpace(VolumeObject& v) {
    VolumeObject* h = v.hiddenCompanion;
    if (!h || v.inCache) return false;
    bool any = false;
    ForEachVolumeCell(*h, [&](VoxelCell* hc, int32_t x, int32_t y, int32_t z) {
        VoxelCell* c = v.GetCell(x, y, z, true, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        h->BackupCell(x, y, z);
        bool changed = false;
        for (int i = 0; i < kSamplesPerCell; ++i) {
            const uint16_t add = hc->SampleAt(i);
            if (add == 0) continue;
            // Summed in 32 bits so that the addition cannot wrap: 40000 + 30000 gives 70000, which
            // is stored as 65535, where 16 bits would have left 4464.
            const uint32_t sum = uint32_t(c->samples[i]) + add;
            const uint16_t value = uint16_t(std::min<uint32_t>(sum, 65535));
            changed |= value != c->samples[i];
            c->samples[i] = value;
        }
        // The hidden cell becomes a uniform empty one: its block is given back to the companion
        // that owns it, the pointer is cleared so that it is not used again, and the flags say
        // outside with no fill pending.
        if (hc->samples) {
            h->FreeSampleBlock(hc->samples);
            hc->samples = nullptr;
        }
        hc->uniform = 0;
        hc->flags = uint8_t((hc->flags & ~(kCellInside | kCellFillPending)) | kCellOutside);
        c->CompactIfUniform(true, false);
        // Nothing changes when the hidden cell held only zeros or the samples it met were already
        // at 65535. The neighbours are then not marked.
        if (!changed) return;
        any = true;
        // Marks the cell and its 26 neighbours, since the surface next to a cell border depends on
        // samples from both sides.
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v.MarkCellChanged(x + dx, y + dy, z + dz, false, false);
    });
    if (any) WriteStep();
    v.RefreshSurface(false);
    return any;
}

void MoveHiddenCellsTo(VolumeObject* volume, VolumeObject* target) {
    if (!volume || !target || target == volume) return;
    VolumeObject* h = volume->hiddenCompanion;
    if (!h || h == target) return;
    // The companion shares the volume's lattice; the target stands where the
    // volume stands, so the cells go over as they are.
    h->CopyCellsTo(target, false);
    ForEachVolumeCell(*h, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) target->MarkCellChanged(x + dx, y + dy, z + dz, false, false);
    });
    // Emptied last: the walk above takes the coordinates to mark from the companion's own cells.
    EmptyVolumeCells(h);
    target->RefreshSurface(false);
}

void UnhideAll() {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    bool backedUp = false;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        bool changed = (c->flags & kCellMark) != 0;
        c->flags &= uint8_t(~kCellMark);
        if (c->mesh) {
            PtrDynArray<CellVertex>& vs = c->mesh->vertices;
            bool marked = false;
            // The vertices are searched before anything is written, so that only cells with a
            // hidden vertex are backed up. Mark weights other than the hidden value are left
            // alone.
            for (int i = 0; i < vs.Count() && !marked; ++i) marked = vs[i].freeze == kHiddenVertex;
            if (marked) {
                v->BackupCell(x, y, z);
                backedUp = changed = true;
                for (int i = 0; i < vs.Count(); ++i)
                    if (vs[i].freeze == kHiddenVertex) vs[i].freeze = 0;
            }
        }
        if (changed) v->MarkCellChanged(x, y, z, c->mesh != nullptr, false);
    });
    // The vertex marks were backed up: they get a step of their own when the
    // merge writes none.
    if (!MergeHiddenSpace(*v) && backedUp) WriteStep();
}

void InvertHide() {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    if (v->surfaceMode) {
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            if (!c->mesh) return;
            v->BackupCell(x, y, z);
            PtrDynArray<CellVertex>& vs = c->mesh->vertices;
            // Every vertex that is not hidden becomes hidden, whatever weight it carried: 0 and
            // 30000 both turn into 1, and a second inversion turns both into 0.
            for (int i = 0; i < vs.Count(); ++i) vs[i].freeze = vs[i].freeze == kHiddenVertex ? 0 : kHiddenVertex;
            v->MarkCellChanged(x, y, z, true, false);
        });
    } else if (CurrentVoxMode == 19) {
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            v->BackupCell(x, y, z);
            c->flags ^= kCellMark;
            v->MarkCellChanged(x, y, z, false, false);
        });
        // Has to be set before the WriteStep at the end of the function, which stores this edit.
        VoxelUndoFlagsOnly = true;  // only the hidden marks changed
    } else {
        VolumeObject* h = EnsureHiddenSpace(*v);
        // Remembers which coordinates have changed places. With cells A and B in the volume and B
        // and C in the hidden space, the first pass swaps B and C and the second only A. Without
        // this set, B would be swapped twice and end where it began.
        std::set<std::tuple<int32_t, int32_t, int32_t>> exchanged;
        std::vector<CellKey> keys;
        // The coordinates are gathered first and swapped afterwards, so that no cell changes hands
        // while its volume is being walked.
        ForEachVolumeCell(*h, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        auto swap = [&](const CellKey& k) {
            SwapCellContents(v, k, h, k);
            v->MarkCellChanged(k.x, k.y, k.z, false, false);
            h->MarkCellChanged(k.x, k.y, k.z, false, false);
            exchanged.insert({k.x, k.y, k.z});
        };
        for (const CellKey& k : keys) swap(k);
        keys.clear();
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
            if (!exchanged.count({x, y, z})) keys.push_back({x, y, z});
        });
        for (const CellKey& k : keys) swap(k);
    }
    WriteStep();
}

// ---------------------------------------------------------------------------
// Pose selection and vertex marks

namespace {

float NormalLength(const CellVertex& v) {
    return std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
}

// Changes the length and keeps the direction. A zero normal has no direction to keep and is left
// as it is; the negated test also turns away a length that is not a number.
void ScaleNormal(CellVertex& v, float length) {
    const float l = NormalLength(v);
    if (!(l > 0)) return;
    const float k = length / l;
    for (float& c : v.normal) c *= k;
}

// Adds the cell to the pending region unless it is listed already. The search is linear, so its
// cost grows with the number of listed cells.
void NoteTouchedCell(VolumeObject& v, int32_t x, int32_t y, int32_t z) {
    for (int i = 0; i < v.pendingRegion.Count(); ++i) {
        const PendingRegionEntry& e = v.pendingRegion[i];
        if (e.x == x && e.y == y && e.z == z) return;
    }
    v.pendingRegion.Add({x, y, z, 1u});
}

// A vertex's pose weight is its normal's length minus one: length 1 is unselected, length 2 fully
// selected. Each cell is read completely before any normal is rescaled, because the choice between
// the two branches below depends on all its vertices.
void InvertPoseOfVolume(VolumeObject& v) {
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh || c->mesh->vertices.Count() == 0) return;
        CellMesh& m = *c->mesh;
        bool anySelected = false;
        std::vector<int> weight(size_t(m.vertices.Count()));
        for (int i = 0; i < m.vertices.Count(); ++i) {
            CellVertex& vx = m.vertices[i];
            const int e = int((NormalLength(vx) - 1.0f) * 65535.0f);
            weight[size_t(i)] = e;
            // Despite its name the flag is set when some vertex lies below full weight, an
            // unselected one included. It stays false only when all are at 65533 or more, which
            // allows for rounding in the length.
            anySelected |= e < 65533;
            // The pose weight lives in the normal; other mark weights go,
            // hidden vertices stay hidden.
            if (vx.freeze != kHiddenVertex) vx.freeze = 0;
        }
        if (anySelected) {
            NoteTouchedCell(v, x, y, z);
            // The ids must run parallel to the vertices. They are assigned anew when the counts
            // differ, and any still lacking are filled up with zeros.
            if (m.vertexIds.Count() != m.vertices.Count()) v.AssignVertexIds();
            while (m.vertexIds.Count() < m.vertices.Count()) m.vertexIds.Add(0u);
            for (int i = 0; i < m.vertices.Count(); ++i) {
                // A normal of length 1.25 gives the weight 16383, inverted 49152, and so the new
                // length 1.75. The clamp keeps lengths below 1 or above 2 within the range of
                // weights.
                const int g = 65535 - std::clamp(weight[size_t(i)], 0, 65535);
                ScaleNormal(m.vertices[i], 1.0f + float(g) / 65535.0f);
            }
        } else {
            // The whole cell was selected, so its inverse is no selection: exact unit length, with
            // no remainder from rounding.
            for (int i = 0; i < m.vertices.Count(); ++i) ScaleNormal(m.vertices[i], 1.0f);
        }
        v.MarkCellChanged(x, y, z, true, false);
    });
}

// The volumes of the step, by id, so that undo inverts the same volumes
// whatever is selected then: an undo that inverted the volumes current at
// undo time would leave these inverted and turn another volume's selection
// over. A step without the list (none is written so now) takes the current
// volume.
void WriteTargets(BinStream& s, const std::vector<VolumeObject*>& volumes) {
    s.WriteDWORD(int(volumes.size()));
    for (VolumeObject* v : volumes) s.WriteDWORD(v->volumeId);
}

void RestorePoseInversion(BinStream& in) {
    std::vector<VolumeObject*> volumes;
    const int64_t left = int64_t(in.Size()) - in.ReadPos();
    // At least the four bytes of the count must be there; a shorter payload counts as a step
    // without a list.
    if (left >= 4) {
        const uint32_t n = uint32_t(in.ReadDWORD());
        // The count is checked against the bytes that follow it, in 64 bits so that the product
        // cannot overflow. With 12 bytes left, a count of 2 fits its 8 bytes of ids, while 3 is
        // refused and no volume is inverted.
        if (uint64_t(n) * 4 <= uint64_t(left - 4))
            for (uint32_t k = 0; k < n; ++k) {
                const int32_t id = in.ReadDWORD();
                // An id that no longer belongs to a volume in the list is passed over, and the
                // remaining volumes are still inverted.
                for (int i = 0; i < VolumeList.Count(); ++i)
                    if (VolumeList[i] && VolumeList[i]->volumeId == id) {
                        volumes.push_back(VolumeList[i]);
                        break;
                    }
            }
    } else if (CurrentVolume) {
        volumes.push_back(CurrentVolume);
    }
    // Goes through the same function as the command, which pushes a new step with the same ids;
    // that step can turn the selection over once more.
    InvertPoseSelectionOf(volumes);
}

}  // namespace

void InvertPoseSelectionOf(const std::vector<VolumeObject*>& volumes) {
    // Only the volume ids are stored, not the cells: inverting the weights a second time brings
    // them back, so the handler needs to know just which volumes to run on.
    MemoryBinStream payload;
    WriteTargets(payload, volumes);
    scene::PushLocalUndo(&RestorePoseInversion, &payload);
    for (VolumeObject* v : volumes)
        if (v) InvertPoseOfVolume(*v);
    ++VoxelChangeCounter;
}

std::vector<VolumeObject*> PoseSelectionTargets() {
    std::vector<VolumeObject*> out;
    // Adding through one place drops nulls and repeats. A volume listed twice would be inverted
    // twice and come out unchanged.
    auto add = [&](VolumeObject* v) {
        if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    };
    add(CurrentVolume);
    DynArray<VoxTreeBranch*> all;
    CollectBranches(&VoxLayerTree, all);
    for (VoxTreeBranch* b : all)
        if (b->current && !b->Instance) add(b->volume);
    return out;
}

void InvertVertexMarks(VolumeObject& v) {
    if (paint::HideMaskMode) {
        // InvertHide works on the current volume alone, so this one takes its place for the call
        // and the former one is put back afterwards.
        VolumeObject* keep = CurrentVolume;
        CurrentVolume = &v;
        InvertHide();
        CurrentVolume = keep;
        return;
    }
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        v.BackupCell(x, y, z);
        PtrDynArray<CellVertex>& vs = c->mesh->vertices;
        for (int i = 0; i < vs.Count(); ++i) {
            const uint16_t mark = vs[i].freeze;
            // The normal takes its length from the mark as it was before the inversion: a mark of
            // 20000 gives a length of about 1.305, while the mark itself becomes 45535.
            ScaleNormal(vs[i], 1.0f + float(mark) / 65535.0f);
            if (mark == kHiddenVertex) continue;
            const uint16_t inverted = uint16_t(65535 - mark);
            // A mark of 65534 would invert to 1, the hidden value, and make the vertex vanish; it
            // becomes 0 instead.
            vs[i].freeze = inverted == kHiddenVertex ? 0 : inverted;
        }
        v.MarkCellChanged(x, y, z, true, false);
    });
}

void VoxelSculptTool::InvertPoseSelection() { InvertPoseSelectionOf(PoseSelectionTargets()); }

namespace {

void ClearPoseSelectionOf(VolumeObject& v) {
    // The weights live in the normals' lengths: back to unit length, the
    // cells that showed a selection backed up first.
    DynArray<CellKey> keys;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        const PtrDynArray<CellVertex>& vs = c->mesh->vertices;
        for (int i = 0; i < vs.Count(); ++i)
            if (std::fabs(NormalLength(vs[i]) - 1.0f) > 1e-4f) {
                keys.Add(CellKey{x, y, z});
                return;
            }
    });
    for (const CellKey& k : keys) {
        VoxelCell* c = v.GetCell(k.x, k.y, k.z, false, true);
        if (!c || !c->mesh) continue;
        PtrDynArray<CellVertex>& vs = c->mesh->vertices;
        for (int i = 0; i < vs.Count(); ++i) ScaleNormal(vs[i], 1.0f);
        v.MarkCellChanged(k.x, k.y, k.z, true, false);
    }
    // The merged mesh is dropped even when no cell showed a selection.
    v.mergedMesh.Clear();
}

}  // namespace

void VoxelSculptTool::ClearPoseSelection() {
    std::vector<VolumeObject*> volumes;
    if (CurrentVolume) volumes.push_back(CurrentVolume);
    if (ThroughAllVolumes)
        for (const VolumeInstance& e : VisibleInstances)
            if (e.volume && std::find(volumes.begin(), volumes.end(), e.volume) == volumes.end())
                volumes.push_back(e.volume);
    for (VolumeObject* v : volumes) ClearPoseSelectionOf(*v);
    // One step covers all the volumes, so a single undo brings their selections back together.
    if (!volumes.empty()) WriteStep();
    ++VoxelChangeCounter;
}

bool HandleVisibilityKey(int key, bool ctrl, bool shift) {
    if (!ctrl) return false;
    if (key == kVirtualKeyX) {
        if (shift)
            InvertHide();
        else
            UnhideAll();
        return true;
    }
    return false;
}

}  // namespace voxel
