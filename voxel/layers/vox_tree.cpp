// The layer tree's instance list and the upkeep that keeps branch transforms,
// volume transforms and VolumeList consistent.
#include "voxel/layers/vox_tree.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "ui/commands/drag_metadata.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Holds the tree of layer branches and flattens it into a list of placed volumes. CollectInstances
// adds an entry for each placement and, unless told to keep them, unlinks branches marked removed,
// which can pass a volume on to another branch or delete it from VolumeList. Branches may share a
// volume: its owner is placed by the volume's own matrices, the ones marked Instance by theirs.
// CurrentVolume is shared state that the walk borrows and the list upkeep may replace. The later
// part registers a branch's stored members and serves the layer menu.
VoxVisualTree VoxLayerTree;
uint16_t VoxelChangeCounter = 0;
bool ProfileExportPreview = false;
comms::cVec3 ProfileExportOffset{0, 128, 0};

namespace {

// One draw in 32768 / 1000 looks after the entry's volume: spreads the upkeep
// of long-edited volumes over ordinary walks. Tables holding more than three
// nodes a bucket get more buckets first (their lookups would otherwise walk
// ever longer chains), then the pools are compacted.
void MaybeCompact(VolumeObject* volume) {
    if (comms::RandomIntInRange(0, 32768) < 1000) {
        volume->RehashCrowdedTables();
        volume->CompactTables();
    }
}

void Append(InstanceList& list, VoxTreeBranch* branch, VolumeObject* volume, const comms::cMat4& transform,
            const comms::cMat4& inverse) {
    VolumeInstance e;
    e.branch = branch;
    e.volume = volume;
    e.transform = transform;
    e.inverse = inverse;
    e.extra = false;
    list.Add(e);
}

comms::cMat4 InverseOf(const comms::cMat4& m) {
    comms::cMat4 inv;
    // A matrix without an inverse, such as one with zero scale, is handed back unchanged in place
    // of its inverse.
    if (!comms::cMat4::Invert(m, inv)) inv = m;
    return inv;
}

// The first volume some branch of the whole tree shows, or null.
VolumeObject* FirstShownVolume() {
    InstanceList list;
    // Hidden branches count too. Marked branches must be kept here, because this runs in the
    // middle of unlinking one and a purging walk would start unlinking again.
    VoxLayerTree.CollectInstances(list, false, true);
    return list.Count() > 0 ? list[0].volume : nullptr;
}

// Deletes the volume from VolumeList (the first position holding it). The
// volume takes the current and backed-up pointers with it; a current volume
// gives way to the first one still shown.
void DeleteFromVolumeList(VolumeObject* volume) {
    if (!volume) return;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        if (VolumeList[i] != volume) continue;
        // Read before DeleteAt, since the volume is gone afterwards and its pointer no longer
        // means anything.
        const bool wasCurrent = CurrentVolume == volume;
        VolumeList.DeleteAt(i);
        if (wasCurrent && !CurrentVolume) CurrentVolume = FirstShownVolume();
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The branch record and the tree searches

namespace {

// Branches made so far in this run; only the constructor touches it.
int BranchesMade = 0;

}  // namespace

VoxTreeBranch::VoxTreeBranch() {
    // The counter has a constant initial value, so it is already 0 when the global tree above is
    // constructed. The first branch made is thus named "Root" and the next ones "Volume1",
    // "Volume2" and so on; numbers of deleted branches are not used again.
    if (BranchesMade == 0) {
        Name.Set("Root");
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "Volume%d", BranchesMade);
        Name.Set(text);
    }
    ++BranchesMade;
    transform.SetIdentity();
    inverse.SetIdentity();
    // ParentBranch climbs from a child through this array to the branch, so the array has to know
    // its owner.
    ChildObjects.SetParent(this);
}

bool VoxTreeBranch::IsMemberAction(const char* name, int*, int*) {
    // A branch without a volume gives false even for "Root". The name has to match the one the
    // Select command is registered under.
    return volume && name && std::strcmp(name, "Root") == 0;
}

bool VoxTreeBranch::IsMemberSpecial(const char*) { return volume != nullptr; }

// A dragged row keeps its place and size while it follows the pointer (drawn
// in the pop-up layer) and goes back to them when the drag ends.
bool VoxTreeBranch::BeginMemberWidget(void*) {
    if (ui::BaseWidget* w = ui::GetCurrentWidget()) {
        // There is one saved rectangle per branch, so a second begin before the end would
        // overwrite the place to return to.
        savedRect[0] = w->X, savedRect[1] = w->Y, savedRect[2] = w->Width, savedRect[3] = w->Height;
        w->Flags |= 0x08;
    }
    return false;
}

bool VoxTreeBranch::EndMemberWidget(void*) {
    if (ui::BaseWidget* w = ui::GetCurrentWidget()) {
        w->X = savedRect[0], w->Y = savedRect[1], w->Width = savedRect[2], w->Height = savedRect[3];
        w->Flags &= uint8_t(~0x08);
    }
    return false;
}

VoxTreeBranch* VoxTreeBranch::ParentBranch() const {
    if (!parent) return nullptr;
    // The link may lead straight to a branch or to the array that holds this one; in the second
    // case the array's own parent is the answer. Null when neither is a branch.
    if (auto* b = dynamic_cast<VoxTreeBranch*>(parent)) return b;
    return dynamic_cast<VoxTreeBranch*>(parent->parent);  // parent is the ChildObjects array
}

void VoxTreeBranch::SetBranchTransform(const comms::cMat4& m) {
    // Both matrices are set together because CollectInstances hands them out as a pair for an
    // Instance branch, without computing the inverse again.
    transform = m;
    comms::cMat4::Invert(m, inverse);
}

VoxTreeBranch* FindBranchOfVolume(VoxTreeBranch* tree, const VolumeObject* volume) {
    if (!tree) return nullptr;
    // Instance branches are passed over, so the result is the owner. A null volume would match the
    // first branch that has none, often the root itself, which is why CurrentVoxTreeBranch tests
    // the pointer first.
    if (tree->volume == volume && !tree->Instance) return tree;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (VoxTreeBranch* found = FindBranchOfVolume(tree->ChildObjects[i], volume)) return found;
    return nullptr;
}

VoxTreeBranch* CurrentVoxTreeBranch() {
    return CurrentVolume ? FindBranchOfVolume(&VoxLayerTree, CurrentVolume) : nullptr;
}

VoxTreeBranch* FindParentBranch(VoxTreeBranch* tree, const VoxTreeBranch* child, int& index) {
    if (!tree) return nullptr;
    // Direct children are compared before any subtree is entered. The index is written only on
    // success, so a caller that needs to tell should preset it.
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (tree->ChildObjects[i] == child) {
            index = i;
            return tree;
        }
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (VoxTreeBranch* found = FindParentBranch(tree->ChildObjects[i], child, index)) return found;
    return nullptr;
}

VoxTreeBranch* FindParentBranch(VoxTreeBranch* tree, const VoxTreeBranch* child) {
    int index = -1;
    return FindParentBranch(tree, child, index);
}

bool IsInSubtree(const VoxTreeBranch* tree, const VoxTreeBranch* branch) {
    if (!tree || !branch) return false;
    // A branch belongs to its own subtree; MoveUnder relies on this to refuse a drop onto itself.
    if (tree == branch) return true;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (IsInSubtree(tree->ChildObjects[i], branch)) return true;
    return false;
}

bool IsInRootTree(const VoxTreeBranch* branch) {
    // The branch is read here before it is searched for, so it must still exist. FindListed is the
    // one to use for a pointer that may be stale.
    return branch && branch->volume && IsInSubtree(&VoxLayerTree, branch);
}

bool IsNameFree(const VoxTreeBranch* tree, const char* name) {
    if (!tree || !name) return true;
    // The comparison is case-sensitive: "volume1" is free while "Volume1" is taken. A null child
    // counts as free, so empty slots do not block a name.
    if (std::strcmp(tree->Name.c_str(), name) == 0) return false;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (!IsNameFree(tree->ChildObjects[i], name)) return false;
    return true;
}

void CollectBranches(VoxTreeBranch* tree, DynArray<VoxTreeBranch*>& list) {
    if (!tree) return;
    // Parents come before their children, and branches marked removed are included.
    list.Add(tree);
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) CollectBranches(tree->ChildObjects[i], list);
}

void CollectVolumes(VoxTreeBranch* tree, DynArray<VolumeObject*>& list) {
    if (!tree) return;
    // A shared volume is added once for each branch showing it: an owner with two instances gives
    // three entries.
    if (tree->volume) list.Add(tree->volume);
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) CollectVolumes(tree->ChildObjects[i], list);
}

int SetChildLevels(VoxTreeBranch* tree) {
    if (!tree) return 0;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) {
        VoxTreeBranch* child = tree->ChildObjects[i];
        if (!child) continue;
        // The level of the given branch is the base and is not changed itself: under a branch at 2
        // the children get 3 and theirs 4. The returned number is that of the direct children, not
        // the depth.
        child->Level = tree->Level + 1;
        SetChildLevels(child);
    }
    return tree->ChildObjects.Count();
}

void RefreshVobIds(VoxTreeBranch* tree) {
    if (!tree) return;
    // A branch without a volume keeps the id it had, which matters after loading, when the id may
    // be known before the volume is attached.
    if (tree->volume) tree->VobID = tree->volume->volumeId;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) RefreshVobIds(tree->ChildObjects[i]);
}

void MarkBranchesWithVolume(VoxTreeBranch* tree) {
    if (!tree) return;
    if (tree->volume) tree->mark = true;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) MarkBranchesWithVolume(tree->ChildObjects[i]);
}

void RemoveVolumeById(int32_t id) {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        if (VolumeList[i] && VolumeList[i]->volumeId == id) {
            // Only the list is changed; a caller has to deal with the branches that still point at
            // the volume.
            VolumeList.DeleteAt(i);
            return;
        }
    }
}

void CollectBranchesOfVolume(VoxTreeBranch* tree, const VolumeObject* volume, DynArray<VoxTreeBranch*>& list) {
    if (!tree) return;
    // Owner and instances are both taken, unlike in FindBranchOfVolume.
    if (tree->volume == volume) list.Add(tree);
    for (int i = 0; i < tree->ChildObjects.Count(); ++i) CollectBranchesOfVolume(tree->ChildObjects[i], volume, list);
}

// The picked branch may have been deleted since, so it is looked up by address and given back only
// if still listed.
VoxTreeBranch* PickedShownBranch() { return VoxTreeBranch::FindListed(LastSurfacePickBranch); }

VoxTreeBranch* BranchOfDragObject(BaseClass* carried) {
    auto* meta = dynamic_cast<ui::DragMetadata*>(carried);
    return meta ? dynamic_cast<VoxTreeBranch*>(meta->owner) : nullptr;
}

VoxTreeBranch* DraggedVoxTreeBranch() { return BranchOfDragObject(ui::DragSourceObject()); }


// ---------------------------------------------------------------------------
// The instance list

int VoxTreeBranch::CollectInstances(InstanceList& list, bool onlyVisible, bool keepRemoved) {
    int result = 0;
    // With onlyVisible a hidden branch hides its whole subtree as well, yet its marked children
    // are still unlinked below.
    const bool shown = Visible || !onlyVisible;
    if (shown && volume) {
        VolumeObject* v = volume;
        // Appends one entry and, when hidden content is wanted, the
        // companion's beside it.
        auto produce = [&](const comms::cMat4& t, const comms::cMat4& inv, bool compact) {
            Append(list, this, v, t, inv);
            if (compact) MaybeCompact(v);
            // The sum weighs each placement by depth: a branch at level 1 with three array copies
            // adds 3 x 2 = 6. Companion entries add nothing.
            result += Level + 1;
            if (!onlyVisible && v->hiddenCompanion) {
                Append(list, this, v->hiddenCompanion, t, inv);
                if (compact) MaybeCompact(v->hiddenCompanion);
            }
        };
        // The array and axial-clone copies come from their generators with
        // the volume made current for the call.
        auto produceCopies = [&](bool axial) {
            DynArray<comms::cMat4> copies;
            VolumeObject* previous = CurrentVolume;
            // The generators work on the current volume, so it is swapped in and put back before
            // any entry is produced.
            CurrentVolume = v;
            if (axial)
                GetVoxelTool().GetAxialCloneTransforms(copies, false);
            else
                GetVoxelTool().WrapParams.BuildInstances(v, copies);
            CurrentVolume = previous;
            for (int k = 0; k < copies.Count(); ++k) produce(copies[k], InverseOf(copies[k]), false);
        };
        if (v == CurrentVolume && ProfileExportPreview) {
            // Five copies, from two offsets back to two ahead: with the starting offset of 128
            // they stand at -256, -128, 0, 128 and 256 along y.
            for (int k = -2; k <= 2; ++k) {
                comms::cMat4 t = v->volumeToWorld * comms::cMat4::Translation(ProfileExportOffset * float(k));
                produce(t, InverseOf(t), false);
            }
        } else if (CurrentVoxMode == 23 && IsCloneTargetVolume(v)) {
            produceCopies(false);
        } else if (CurrentVoxMode == 24 && IsCloneTargetVolume(v)) {
            produceCopies(true);
        } else if (!ProfileExportPreview) {
            // The owner's entry comes from the volume, so moving an owner means calling
            // SetTransform on the volume, not just changing the branch. During the export preview
            // this branch is not reached, and other volumes outside the two clone modes add no
            // entry.
            if (Instance)
                produce(transform, inverse, true);
            else
                produce(v->volumeToWorld, v->worldToVolume, true);
        }
    }
    for (int i = 0; i < ChildObjects.Count(); ++i) {
        VoxTreeBranch* child = ChildObjects[i];
        if (!child) continue;
        if (child->removed) {
            // Walks started while a branch is being unlinked pass keepRemoved, so they skip marked
            // branches and leave the arrays alone. Any other walk may delete branches, and
            // pointers to marked ones are invalid after it.
            if (keepRemoved) continue;
            UnlinkRemovedChild(i);
            // The next child has moved into slot i, so the index steps back to meet it.
            --i;
            continue;
        }
        if (shown) result += child->CollectInstances(list, onlyVisible, keepRemoved);
    }
    // Only the walk from the root passes its list on, once it is complete; the recursive calls and
    // walks of other trees do not.
    if (this == &VoxLayerTree && CurrentVoxExtension) CurrentVoxExtension->EditInstanceList(list);
    return result;
}

VoxTreeBranch::~VoxTreeBranch() { ui::ForgetLiveRecord(this); }

void VoxTreeBranch::UnlinkRemovedChild(int i) {
    VoxTreeBranch* child = ChildObjects[i];
    // The handover must come before Instance is read: when another branch takes the volume, it
    // turns this child into an instance, and the volume then survives the deletion below.
    child->HandOverVolume();
    VolumeObject* shown = child->volume;
    const bool owner = !child->Instance;
    child->volume = nullptr;
    ChildObjects.DeleteAt(i);  // the branch and its subtree
    // The volume of an owner leaves the list and is freed with it: nothing
    // holds it once its branch is gone, so kept it would only be lost memory.
    if (owner) DeleteFromVolumeList(shown);
}

void VoxTreeBranch::HandOverVolume() {
    if (!removed || Instance || !volume) return;
    InstanceList list;
    // Hidden branches are listed as well, since the second pass may need one. Marked ones are
    // kept, because the caller is still holding an index into its child array.
    VoxLayerTree.CollectInstances(list, false, true);
    auto candidate = [&](const VolumeInstance& e) {
        VoxTreeBranch* r = e.branch;
        return r && r != this && r->volume == volume && !r->removed;
    };
    // A visible branch is preferred as the new owner. From now on it is placed by the volume's
    // matrices, so its own transform is written into the volume; otherwise it would jump to where
    // the old owner stood.
    for (int i = 0; i < list.Count(); ++i) {
        VoxTreeBranch* r = list[i].branch;
        if (!candidate(list[i]) || !r->Visible) continue;
        r->Instance = false;
        volume->SetTransform(r->transform);
        Instance = true;
        return;
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (!candidate(list[i])) continue;
        list[i].branch->Instance = false;
        Instance = true;
        return;
    }
}

void VoxTreeBranch::PurgeRemovedChildren() {
    for (int i = 0; i < ChildObjects.Count(); ++i) {
        VoxTreeBranch* child = ChildObjects[i];
        if (child && child->removed) {
            UnlinkRemovedChild(i);
            --i;
        }
    }
    // Descending only after this level is purged avoids walking subtrees that have just been
    // deleted.
    for (int i = 0; i < ChildObjects.Count(); ++i)
        if (ChildObjects[i]) ChildObjects[i]->PurgeRemovedChildren();
}

VoxTreeBranch* VoxTreeBranch::FindListed(VoxTreeBranch* branch) {
    if (!branch) return nullptr;
    InstanceList list;
    // This walk purges marked branches first, so the answer is never one of them. The argument is
    // only compared, not read, which lets callers pass a pointer to a deleted branch. A branch
    // that adds no entry, for instance one without a volume, gives null.
    VoxLayerTree.CollectInstances(list, false, false);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].branch == branch) return branch;
    return nullptr;
}

void VoxTreeBranch::CollectSameVolumeInstances(InstanceList& out) {
    InstanceList list;
    VoxLayerTree.CollectInstances(list, false, false);
    // The branch's own entries are among the results, and out is added to without being cleared.
    // Hidden companions have a different volume and stay out.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume == volume) out.Add(list[i]);
}

bool VoxTreeBranch::MoveUnder(VoxTreeBranch* target) {
    // A marked branch would be unlinked (and deleted) by the walk below.
    if (removed) return false;
    VoxTreeBranch* to = FindListed(target);
    // A target that is null or not listed means the top of the tree.
    if (!to) to = &VoxLayerTree;
    // Under itself or its own subtree the branch would leave the tree as a
    // cycle that every walk follows forever.
    if (IsInSubtree(this, to)) return false;
    VoxTreeBranch* from = ParentBranch();
    if (!from) return false;
    for (int i = 0; i < from->ChildObjects.Count(); ++i) {
        if (from->ChildObjects[i] != this) continue;
        // The base array's RemoveRange takes out just the pointer; DeleteAt of the child array
        // would delete the branch that is about to be added elsewhere.
        from->ChildObjects.DynArray<VoxTreeBranch*>::RemoveRange(i, 1);
        parent = nullptr;
        to->ChildObjects.Add(this);
        Level = to->Level + 1;
        return false;
    }
    return false;
}

void VoxTreeBranch::BackupAllCells() {
    if (volume) {
        // The keys are gathered first so that the table is not being iterated while BackupCell
        // works on the volume. They are cast back to signed numbers because cells lie on both
        // sides of zero.
        DynArray<CellKey> keys;
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        for (int n = volume->cells.NextIndex(it); n >= 0; n = volume->cells.NextIndex(it)) {
            const UniKey3& k = volume->cells.NodeAt(n)->key;
            keys.Add({int32_t(k.k1), int32_t(k.k2), int32_t(k.k3)});
        }
        for (int i = 0; i < keys.Count(); ++i) volume->BackupCell(keys[i].x, keys[i].y, keys[i].z);
        volume->allBackedUp = 1;
    }
    for (int i = 0; i < ChildObjects.Count(); ++i)
        if (ChildObjects[i]) ChildObjects[i]->BackupAllCells();
}

// ---------------------------------------------------------------------------
// Volume placement and list upkeep

void ApplyMatrixToVolumeBranches(const comms::cMat4& m, VolumeObject* volume, bool instancesOnly) {
    if (!volume) return;
    DynArray<VoxTreeBranch*> branches;
    CollectBranchesOfVolume(&VoxLayerTree, volume, branches);
    for (int i = 0; i < branches.Count(); ++i) {
        VoxTreeBranch* b = branches[i];
        if (instancesOnly && !b->Instance) continue;
        // The new matrix is built from the branch's stored transform, not from the volume's. For
        // the owner the result then replaces the volume's matrix, so the two should agree before
        // the call.
        b->SetBranchTransform(m * b->transform);
        if (b->Instance) continue;
        volume->SetTransform(b->transform);
        // The companion is listed with the same matrices as its volume, so it has to follow it.
        if (volume->hiddenCompanion) volume->hiddenCompanion->SetTransform(b->transform);
    }
}

namespace {

bool ScaleVolume(VolumeMenuAction* action, float factor) {
    // The counter moves even when there is no volume to scale. It wraps at 65536: 65534 with 5
    // volumes gives 3, so compare it for change, not for order.
    VoxelChangeCounter = uint16_t(VoxelChangeCounter + VolumeList.Count());
    if (!action || !action->volume) return false;
    VolumeObject* v = action->volume;
    v->SetTransform(v->volumeToWorld * comms::cMat4::UniformScaling(factor));
    return false;
}

}  // namespace

bool DoubleVolumeScale(VolumeMenuAction* action) { return ScaleVolume(action, 2.0f); }
bool HalveVolumeScale(VolumeMenuAction* action) { return ScaleVolume(action, 0.5f); }

void PruneVolumeList() {
    InstanceList list;
    // The walk can itself shorten VolumeList by unlinking marked branches, so it has to finish
    // before the loop below takes its first index.
    VoxLayerTree.CollectInstances(list, false, false);
    auto listed = [&](const VolumeObject* v) {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].volume == v) return true;
        return false;
    };
    VolumeObject* firstListed = nullptr;
    bool currentListed = false;
    for (int i = 0; i < VolumeList.Count();) {
        VolumeObject* v = VolumeList[i];
        const bool shown = listed(v);
        if (shown && !firstListed) firstListed = v;
        if (shown && v == CurrentVolume) currentListed = true;
        // Current and backed-up volumes survive unlisted, since global pointers still refer to
        // them.
        if (!shown && v != CurrentVolume && v != BackedUpVolume) {
            VolumeList.DeleteAt(i);
            continue;
        }
        ++i;
    }
    // An unlisted current volume gives way to the first listed one but stays in VolumeList until
    // another call. With nothing listed, CurrentVolume is unchanged.
    if (firstListed && !currentListed) CurrentVolume = firstListed;
}

void ReleaseVisibleVolumeRenderData() {
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    // A volume with several visible placements is released once for each, so the release must bear
    // being repeated.
    for (int i = 0; i < list.Count(); ++i) list[i].volume->ReleaseRenderData();
}

}  // namespace voxel

// ---------------------------------------------------------------------------
// The stored members of a branch

namespace {

template <class H, class F>
void AddHidden(voxel::VoxTreeBranch* b, F* field, const char* name) {
    // The flag is raised anew before each hidden member, here and at the direct registrations
    // below.
    PendingFlags().hiddenInPanel = 1;
    b->RegisterMember(b, GetTypeHandler<H>(), field, name, nullptr, b->GetClassName(), 0, -1);
}

void AddCommand(voxel::VoxTreeBranch* b, const char* name, void (voxel::VoxTreeBranch::*function)()) {
    // The member's storage is the branch itself, so that a row's button runs
    // the command on the branch the row shows (a static member would hand the
    // command object in place of the branch).
    auto* command = new _method<voxel::VoxTreeBranch>(b, function);
    b->RegisterMember(b, command, b, name, nullptr, b->GetClassName(), 0, -1);
}

}  // namespace

QUIL_MEMBERS(voxel::VoxTreeBranch)
// Children are made by class name when a tree is loaded.
RegisterPrototype(this, nullptr);
{
    static const char* const kTr[16] = {"Tr0", "Tr1", "Tr2",  "Tr3",  "Tr4",  "Tr5",  "Tr6",  "Tr7",
                                        "Tr8", "Tr9", "Tr10", "Tr11", "Tr12", "Tr13", "Tr14", "Tr15"};
    // Only the transform is registered. The inverse and the volume pointer are not, so they have
    // to be set again after a tree is loaded.
    for (int i = 0; i < 16; ++i) AddHidden<_float>(this, &transform.m[i], kTr[i]);
}
// One row of the next six members, relative widths 1, 1, 1, 1, 7, 1.
SetPendingStatic();
SetPendingNoSave();
::RegisterMember<Delimiter>(this, &GlobalDelimiter(), "1711116");
// GetMemberState compares against this member's name; renaming it would lose the row indent.
QUIL_MEMBER(_bool, OpenState);
QUIL_MEMBER(_bool, Visible);
QUIL_MEMBER(_bool, Ghost);
SetPendingNoSave();
QUIL_MEMBER(_bool, VoxSurf);
AddCommand(this, "Root", &voxel::VoxTreeBranch::Select);
AddCommand(this, "+", &voxel::VoxTreeBranch::AddChildVolume);
PendingFlags().hiddenInPanel = 1;
::RegisterMember<_str>(this, &Name, "Name");
AddHidden<_int>(this, &Level, "Level");
// Since the volume pointer is not stored, this id is what links a saved branch to its volume;
// RefreshVobIds brings it up to date.
AddHidden<_int>(this, &VobID, "VobID");
AddHidden<_bool>(this, &GizmoCenrtified, "GizmoCenrtified");
AddHidden<_float>(this, &GizmoCenter.x, "GizmoCenter.x");
AddHidden<_float>(this, &GizmoCenter.y, "GizmoCenter.y");
AddHidden<_float>(this, &GizmoCenter.z, "GizmoCenter.z");
AddHidden<_bool>(this, &GizmoDirected, "GizmoDirected");
AddHidden<_float>(this, &GizmoX.x, "GizmoX.x");
AddHidden<_float>(this, &GizmoX.y, "GizmoX.y");
AddHidden<_float>(this, &GizmoX.z, "GizmoX.z");
AddHidden<_float>(this, &GizmoY.x, "GizmoY.x");
AddHidden<_float>(this, &GizmoY.y, "GizmoY.y");
AddHidden<_float>(this, &GizmoY.z, "GizmoY.z");
AddHidden<_float>(this, &GizmoZ.x, "GizmoZ.x");
AddHidden<_float>(this, &GizmoZ.y, "GizmoZ.y");
AddHidden<_float>(this, &GizmoZ.z, "GizmoZ.z");
AddHidden<_bool>(this, &InCache, "InCache");
AddHidden<_bool>(this, &Instance, "Instance");
PendingFlags().hiddenInPanel = 1;
::RegisterMember<_str>(this, &CacheName, "CacheName");
PendingFlags().hiddenInPanel = 1;
::RegisterMember<_str>(this, &ExData, "ExData");
AddHidden<_float>(this, &ProxyScale, "ProxyScale");
AddObjectMember(ChildObjects, "ChildObjects", 1);
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(voxel::VoxVisualTree, voxel::VoxTreeBranch)
QUIL_MEMBERS_END

// ---------------------------------------------------------------------------
// Member visibility, row indent and the layer menu's callbacks

namespace voxel {

bool LayerTreeXmlPass = false;

int VoxTreeBranch::GetMemberMask() {
    // -1 has all bits set, so a saved or copied branch keeps its members whether its row is open
    // or closed. Otherwise the mask follows the row: 3 when open with children, 2 when open
    // without, 8 when closed.
    if (LayerTreeXmlPass) return -1;
    if (OpenState) return ChildObjects.Count() > 0 ? 3 : 2;
    return 8;
}

namespace {

// Passes nest, because writing a branch writes its children through the same methods. Restoring
// the earlier value instead of false keeps the flag up for the rest of the parent after its first
// child is done. The flag is a plain global, so such passes must not overlap on different threads.
struct StoredFormPass {
    bool kept = LayerTreeXmlPass;
    StoredFormPass() { LayerTreeXmlPass = true; }
    ~StoredFormPass() { LayerTreeXmlPass = kept; }
};

}  // namespace

void VoxTreeBranch::SaveToXml(XmlNode* node, void* obj, void* extra) {
    StoredFormPass pass;
    BaseClass::SaveToXml(node, obj, extra);
}

bool VoxTreeBranch::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) {
    StoredFormPass pass;
    return BaseClass::LoadFromXml(node, obj, errors, extra);
}

// Copying needs the full mask too, or a clone of a closed branch would lack members.
bool VoxTreeBranch::CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                                LinkHandleList* links) {
    StoredFormPass pass;
    return BaseClass::CopyMembers(src, srcExtra, dstHandler, dst, dstExtra, links);
}

void VoxTreeBranch::WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                                Enumerator* exclusions) {
    StoredFormPass pass;
    BaseClass::WriteBinary(obj, extra, stream, dictionary, exclusions);
}

void VoxTreeBranch::ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) {
    StoredFormPass pass;
    BaseClass::ReadBinary(obj, extra, stream, dictionary);
}

int VoxTreeBranch::GetMemberState(const char* name) {
    return name && std::strcmp(name, "OpenState") == 0 ? Level : 0;
}

bool VoxTreeBranch::ClearCurrent(VoxTreeBranch* branch) {
    if (!branch) {
        VoxTreeBranch* top = this;
        // Without an argument the marks are cleared in the whole tree, so the climb goes to its
        // topmost branch first.
        for (VoxTreeBranch* p = top->ParentBranch(); p; p = p->ParentBranch()) top = p;
        // A branch outside the layer tree has no parent link of its own.
        if (top != &VoxLayerTree && IsInSubtree(&VoxLayerTree, this)) top = &VoxLayerTree;
        return ClearCurrent(top);
    }
    branch->current = false;
    for (int i = 0; i < branch->ChildObjects.Count(); ++i)
        if (branch->ChildObjects[i]) ClearCurrent(branch->ChildObjects[i]);
    return false;
}

bool AddVoxTree(VoxTreeBranch* branch) {
    if (branch) GetVoxelTool().AddNewVolume(branch);
    return false;
}

namespace {

bool CloneBranch(VoxTreeBranch* branch, bool instance) {
    // The search only compares addresses, so a branch that has left the tree is turned down
    // without being read.
    if (!branch || !IsInSubtree(&VoxLayerTree, branch)) return false;
    comms::cMat4 identity;
    identity.SetIdentity();
    branch->Duplicate(true, nullptr, instance, false, identity, true, true, true);
    return false;
}

}  // namespace

bool CloneVoxTree(VoxTreeBranch* branch) { return CloneBranch(branch, false); }
bool CloneInstance(VoxTreeBranch* branch) { return CloneBranch(branch, true); }
bool CloneSymm(VoxTreeBranch* branch) {
    if (branch) CloneSymmetric(branch);
    return false;
}

}  // namespace voxel
