#pragma once
// The layer tree of volumes. Every branch may show one volume and holds any
// number of child branches; one branch owns a volume and shows it under the
// volume's own transform, instance branches show the same volume under
// transforms of their own. Rendering, picking and most whole-scene commands
// work on the flat instance list that CollectInstances builds from the tree,
// not on the tree itself; the list holds raw pointers and is rebuilt after
// every tree change.
//
// Every volume also stands in VolumeList, which owns it; a branch does not
// own its volume. A branch owns its children.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/settings/extension.h"
#include "voxel/core/volume.h"

namespace comms {
class PolyMesh;
}
namespace scene {
class BasicUndoMaker;
}

namespace voxel {

// What a resampling did: the doubling steps, the factor left for the
// resample through the matrix and whether that ran.
struct ResamplePlan {
    bool valid = false;
    int doublings = 0;
    float factor = 1.0f;
    bool resample = false;
};

class VoxTreeBranch : public BaseClass {
    QUIL_REFLECTED(VoxTreeBranch)
    // Named "Root" when it is the first branch made in the run, else
    // "Volume%d" with a running number 1, 2, ... (branches made for loading
    // use up numbers too).
    VoxTreeBranch();
    // A panel may still show the branch (the layers panel until it is built
    // again): its widgets no longer reach the members of a branch that went.
    ~VoxTreeBranch() override;
    VoxTreeBranch(const VoxTreeBranch&) = delete;
    VoxTreeBranch& operator=(const VoxTreeBranch&) = delete;

    BaseClass* link = nullptr;       // a second link of the branch, not used here
    VolumeObject* volume = nullptr;  // null for a pure grouping branch
    _str Name;                       // shown in the layer panel
    _str spareText;
    bool Visible = true;
    bool Ghost = false;  // drawn as a ghost
    bool spareFlag = false;
    bool VoxSurf = false;    // the volume is in surface mode
    bool syncedSurface = false;  // VoxSurf as last brought in line with the volume
    bool OpenState = true;   // expanded in the layer panel
    bool current = false;    // holds the current volume
    bool spareFlag2 = false;
    bool mark = false;       // set by MarkBranchesWithVolume
    bool InCache = false;    // the volume's data is parked in the volume cache
    bool Instance = false;   // shows a volume that another branch owns
    bool spareFlag3 = false;
    bool mirrored = false;   // the frame's entry of the branch mirrors (set by the cursor pick)
    _str CacheName;  // file name of the cached volume
    _str ExData;     // extra data text
    int32_t VobID = 0;       // the owned volume's id
    int32_t Level = 0;       // depth below the root (the root has 0)
    float ProxyScale = 0;    // scale of the proxy (reduced) volume
    // "Tr0" .. "Tr15": branch space to world (row vectors), used when the
    // branch is an instance; `inverse` is kept in step with it.
    comms::cMat4 transform;
    comms::cMat4 inverse;
    // Set by the layer operations that merge or delete a branch; the next
    // walk unlinks the branch.
    bool removed = false;
    // The branch's own transform-gizmo frame, once computed (world space).
    comms::cVec3 GizmoCenter{0, 0, 0};
    bool GizmoCenrtified = false;
    bool GizmoDirected = false;
    comms::cVec3 GizmoX{1, 0, 0}, GizmoY{0, 1, 0}, GizmoZ{0, 0, 1};
    ClassArray<VoxTreeBranch> ChildObjects;  // in panel order
    // The layout of the branch's row while the layer panel rebuilds it:
    // x, y, width, height.
    float savedRect[4] = {0, 0, 0, 0};

    // ---- tree-panel hooks
    // "Root" acts only on a branch that owns a volume.
    bool IsMemberAction(const char* name, int* outA, int* outB) override;
    // A branch with a volume is drawn as a layer row.
    bool IsMemberSpecial(const char* name) override;
    // The row widget being laid out takes the saved layout (and bit 3 of its
    // flags); at the end the layout is saved back and the bit cleared.
    bool BeginMemberWidget(void* a) override;
    bool EndMemberWidget(void* a) override;
    // The drop hook: a = the dragged row's record, b = the name of the row
    // element the drag began on, c = the name of the element of this row
    // that took the drop, d..g = pointers to this row's screen x, y, width
    // and height (floats). Runs OnDrop with the pointer's y. Always false.
    bool DrawMemberWidget(void* a, void* b, void* c, void* d, void* e, void* f, void* g) override;
    // After a panel edit of a member (d = the member's name): the volume's
    // shown flag follows Visible; with Alt held "Visible" shows this layer
    // alone and "Ghost" ghosts the others (toggles). True when handled.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // While the whole tree is written or read as XML every member takes
    // part; otherwise an expanded branch with children shows ChildObjects
    // (3), an expanded leaf does not (2), a collapsed branch neither (8).
    int GetMemberMask() override;
    // The stored forms (XML, binary, member copies) raise LayerTreeXmlPass
    // for their duration, so that a collapsed branch or one whose children
    // are still being read keeps them.
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
    void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                     Enumerator* exclusions) override;
    void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) override;
    // The indent of a member's row: Level for "OpenState", else 0.
    int GetMemberState(const char* name) override;
    // Decorates the rows the layer panel builds for the branch (a = the
    // member's label, b = the row widget).
    void OnMemberWidget(void* a, void* b) override;
    // With a branch: clears the current flag of it and its descendants; with
    // null: of the whole tree this branch belongs to. Always false.
    bool ClearCurrent(VoxTreeBranch* branch);

    // ---- the panel's buttons
    // "Root": this branch alone is selected and its volume becomes current
    // (nothing for a branch without a volume).
    void Select();
    // "+": adds a child branch with a new empty volume.
    void AddChildVolume();
    // Writes a voxel undo step, then appends a child branch (one level
    // down, the transform, the name or the branch's default name) showing a
    // new empty volume of the same name, which becomes current.
    VoxTreeBranch* AddChildVolume(const comms::cMat4& transform, const char* name);
    // A copy (a new volume, "_copy000" names; its cells with copyCells) or
    // an instance ("_inst000") of the branch, placed by p (the new transform
    // is this one times p): after this branch among its siblings, under
    // newParent, or with inSubtree below it; recurse copies the children
    // too. Null without a parent.
    VoxTreeBranch* Duplicate(bool recurse, VoxTreeBranch* newParent, bool asInstance, bool inSubtree,
                             const comms::cMat4& p, bool writeUndo, bool copyCells, bool makeCurrent);
    // Gives an instance (or the owner) a volume of its own, "_inst" leaving
    // its name; an owner hands the old volume to its first instance.
    void UnInstance(bool copyCells);
    // Removes the branch and its subtree, never the last volume of the
    // scene; another branch becomes current and unshown volumes go.
    void Delete();
    // The same after an undo step of every cell of the subtree.
    void DeleteWithUndo();
    // The retopology mesh merged into the paint model (by the
    // after-retopology choice) with this branch's volume alone shown and the
    // paint model's existing objects and faces hidden meanwhile; then the
    // paint tool "StdPen" is activated.
    void MergeRetopoIntoPaint(int choice);

    // The branch whose children hold this one, null for the root or a
    // branch outside any tree.
    VoxTreeBranch* ParentBranch() const;
    // Sets the transform and its inverse (a singular matrix keeps the old
    // inverse).
    void SetBranchTransform(const comms::cMat4& m);

    // Appends the instances of this branch and its subtree. onlyVisible
    // restricts the walk to visible branches and leaves out hidden-space
    // companions; keepRemoved skips marked branches instead of unlinking
    // them. The result is the sum of (Level + 1) over the entries that the
    // branches produced (companions not counted).
    int CollectInstances(InstanceList& list, bool onlyVisible, bool keepRemoved);
    // For a marked branch that owns its volume: another live branch that
    // shows the volume becomes its owner (a visible one first, taking its
    // transform to the volume) and this branch turns into an instance.
    void HandOverVolume();
    // A row dropped on this one (see DropBranch) with the keys held now.
    void OnDrop(BaseClass* dragged, const char* dragElement, const char* dropElement, float pointerY, float rowTop,
                float rowHeight);
    // The layer booleans of a drop with Shift or Ctrl: this branch is the
    // one acted on, other the branch it was dropped on. False when nothing
    // was done.
    bool MoveTo(VoxTreeBranch* other);
    // "MergeTo": this layer added to the other; both stay.
    bool MergeTo(VoxTreeBranch* other);
    // This branch's volume combined into the target's by kind (0 union,
    // 1 subtraction, 2 intersection): a target in surface mode through the
    // mesh boolean of the two surfaces, else by refilling its samples from
    // this volume's surface (clearFirst empties it first; noUndo frees
    // without backups). Nothing for a target in the cache.
    void MergeInto(VoxTreeBranch* target, int kind, bool clearFirst, bool noUndo);
    bool SubtractFrom(VoxTreeBranch* other);
    bool IntersectWith(VoxTreeBranch* other);
    bool RemoveIntersectionWith(VoxTreeBranch* other);
    bool SplitWith(VoxTreeBranch* other);
    // Removes the marked branches of the subtree in one walk.
    void PurgeRemovedChildren();
    // Appends every entry of the whole tree's list that shows this branch's
    // volume.
    void CollectSameVolumeInstances(InstanceList& out);
    // Re-parents the branch under target (the root when target is no longer
    // listed). Moving a branch under itself or one of its descendants is
    // refused. Always false.
    bool MoveUnder(VoxTreeBranch* target);
    // ---- meshes into layers (voxel/data/mesh_merges.cpp)
    // The mesh (mesh space to world by matrix) carried into this branch's
    // space and merged there (MergeMesh, facing as given), then given back
    // unchanged; while the merge keeps meshes (MergeWithoutVoxelizing) a
    // whole mesh is imported as the surface instead. Nothing without
    // vertices or without a volume.
    void MergeMeshTransformed(comms::PolyMesh& mesh, const comms::cMat4& matrix, int kind, bool splitGroups,
                              int negativeHandling, int group);
    // The mesh, in this branch's space, into the layer by kind (0 union,
    // 1 subtraction): one group (or every group, with negative handling 0
    // and no splitting) into this volume; with splitGroups every group into
    // a child layer of its name (an existing one reused), negative groups
    // ("_negative" in any letter case) subtracted first from this volume or,
    // with "CutThroughVolumes", from every volume of the subtree; without,
    // negative handling 1 subtracts the negative groups first and 2 takes
    // the groups in order, the negative ones by subtraction.
    // invertedFacing turns every polygon round for the write.
    void MergeMesh(comms::PolyMesh& mesh, int kind, bool invertedFacing, bool splitGroups, int negativeHandling,
                   int group);
    // With reuse, the first child named exactly so; else a new child one
    // level down with a new volume, both named so, placed by the matrix, or
    // without one by this branch's volume placement (the identity when the
    // volume's two matrices disagree or there is no volume). Never null.
    VoxTreeBranch* FindOrAddChild(const char* name, bool reuse, const comms::cMat4* matrix);
    // A new child placed as FindOrAddChild does without a matrix, keeping
    // its default name, inserted at the position (appended past the end).
    void InsertChild(int position);

    // ---- resampling (voxel/data/resample.cpp)
    // The layer menu's "Resample": the polygon count, the dialog
    // "ResamplingDescription" with ResampleParams, then ResampleVolume.
    void ResampleCommand();
    // The volume resampled by the linear factor at the quality ("ResmQuality"
    // 0 linear .. 3 smooth) while its size in the world stays: doubling steps
    // first (voxel mode, quality not 0), then the rest through the matrix,
    // skipped in voxel mode for a rest within 0.99..1.01.
    ResamplePlan ResampleVolume(float factor, int quality);

    // ---- spline profile export (voxel/data/spline_profile.cpp)
    // The layer's surface into the spline-profile library as
    // "zvox_spl_%08X.obj" after the period dialog ("ExportCurvesParams");
    // a period of length 0 is refused. True when a file was written.
    bool ExportSplineProfile();

    // ---- model import into the layer tree (voxel/data/model_import.cpp)
    // An undo step, the import with the placement (mesh to world), one more
    // per enabled symmetry axis mirrored alone, and the end of the edit.
    void ImportModelWithMirrors(comms::PolyMesh& mesh, const comms::cMat4& placement);
    // One import as a child layer named after the mesh ("Model" for no
    // name), voxelised at the placement's scale; a child of that name with
    // two numbers in ExData gets an instance instead ("_inst"), sized by
    // the scale the child was voxelised at. False when nothing was imported
    // (logged).
    bool ImportModel(comms::PolyMesh& mesh, const comms::cMat4& placement);

    // ---- layer operations (voxel/data/wrap_and_cut.cpp)

    // This layer's volume combined into the target layer's by intersection
    // (what both hold stays), this layer's children handed to the target
    // and this layer marked for removal; the target becomes current. False,
    // with a log line, for a target in surface mode or either volume in the
    // cache.
    bool CombineInto(VoxTreeBranch* target);
    // The layer menu's space changes: the volume re-expressed in uniform or
    // global space, every other branch that shows it re-placed so that its
    // copy stays where it was.
    void ToUniformSpace();
    void ToGlobalSpace();
    // Backs up every cell of every volume of the subtree and marks each
    // volume as wholly backed up (before a layer merge, for undo).
    void BackupAllCells();

    // `branch` when some entry of the whole tree's list was produced by it,
    // else null (validates branch pointers held by menus and dialogs).
    static VoxTreeBranch* FindListed(VoxTreeBranch* branch);

private:
    // A new branch one level down showing a new empty volume, placed as
    // FindOrAddChild says; not yet a child.
    VoxTreeBranch* NewChildBranch(const comms::cMat4* matrix);
    // Unlinks the marked child at index i, handing its volume over first and
    // deleting the volume when no other branch shows it.
    void UnlinkRemovedChild(int i);
};

// The branch class of the tree's root; it adds no data.
class VoxVisualTree : public VoxTreeBranch {
    QUIL_REFLECTED(VoxVisualTree)
    VoxVisualTree() = default;
};

// The root of the layer tree.
extern VoxVisualTree VoxLayerTree;
// Raised while a tree is written, read or copied in one of its stored forms
// (GetMemberMask).
extern bool LayerTreeXmlPass;
// The layer menu's clone callbacks: a copy of the branch with its cells, an
// instance of it, and its mirrored copy. Each writes an undo step; false.
bool CloneVoxTree(VoxTreeBranch* branch);
bool CloneInstance(VoxTreeBranch* branch);
bool CloneSymm(VoxTreeBranch* branch);
// Adds a child branch with a new empty volume; false.
bool AddVoxTree(VoxTreeBranch* branch);

// Tree searches: depth first, a branch before its children, children in
// order; a subtree includes the branch itself.

// The first branch of the subtree that shows the volume and is not an
// instance; null when none.
VoxTreeBranch* FindBranchOfVolume(VoxTreeBranch* tree, const VolumeObject* volume);
// The owner branch of the current volume in the layer tree, or null.
VoxTreeBranch* CurrentVoxTreeBranch();
// Turns the branch's volume into the representation its VoxSurf asks for
// (surface or voxels), refusing what cannot be done or asking first, as the
// layer panel's checkbox does; callers read the volume's surface byte after.
// With forceBake, leaving surface mode converts every cell mesh, moved or
// not, at once.
void SyncSurfaceMode(VoxTreeBranch* branch, bool forceBake = false);
// The branch of the subtree whose children hold `child` (and its index
// there), or null.
VoxTreeBranch* FindParentBranch(VoxTreeBranch* tree, const VoxTreeBranch* child);
VoxTreeBranch* FindParentBranch(VoxTreeBranch* tree, const VoxTreeBranch* child, int& index);
// True when the branch is the tree itself or lies anywhere below it.
bool IsInSubtree(const VoxTreeBranch* tree, const VoxTreeBranch* branch);
// True when the branch owns a volume and lies in the layer tree.
bool IsInRootTree(const VoxTreeBranch* branch);
// False when some branch of the subtree has exactly this name (a null name
// matches nothing).
bool IsNameFree(const VoxTreeBranch* tree, const char* name);
// Appends every branch of the subtree, and every volume a branch shows.
void CollectBranches(VoxTreeBranch* tree, DynArray<VoxTreeBranch*>& list);
void CollectVolumes(VoxTreeBranch* tree, DynArray<VolumeObject*>& list);
// Every descendant's Level becomes its parent's + 1 (the tree's own stays);
// returns the number of the tree's children.
int SetChildLevels(VoxTreeBranch* tree);
// "VobID" of every branch of the subtree that shows a volume = its id.
void RefreshVobIds(VoxTreeBranch* tree);
// Sets the mark of every branch of the subtree that shows a volume (never
// clears one).
void MarkBranchesWithVolume(VoxTreeBranch* tree);
// Deletes the first volume of VolumeList with the id (it is destroyed).
void RemoveVolumeById(int32_t id);
// The branch the voxel tool's last surface pick found when it produces an
// entry of the instance list, else null.
VoxTreeBranch* PickedShownBranch();
// The branch being dragged in the widget kit: the dragged row carries a
// DragMetadata whose record is a branch; else, and without a drag, null.
VoxTreeBranch* DraggedVoxTreeBranch();
// The branch a drag source's object names: a DragMetadata whose record is a
// branch; null for anything else.
VoxTreeBranch* BranchOfDragObject(BaseClass* carried);
// Appends, pre-order with children in order, every branch of the subtree
// whose volume is the given one.
void CollectBranchesOfVolume(VoxTreeBranch* tree, const VolumeObject* volume, DynArray<VoxTreeBranch*>& list);

// ---- volume placement and list upkeep

// The change counter of the voxel view; any increment makes the next surface
// refresh treat the view as changed.
extern uint16_t VoxelChangeCounter;

// While the spline-profile export dialog is open the walk lists the current
// volume five times, moved by -2, -1, 0, 1 and 2 times the export offset.
extern bool ProfileExportPreview;
extern comms::cVec3 ProfileExportOffset;  // (0, 128, 0)

// M acts first on every branch of the volume (only its instance branches
// with instancesOnly); an owner branch also moves the volume and its
// hidden-space companion.
void ApplyMatrixToVolumeBranches(const comms::cMat4& m, VolumeObject* volume, bool instancesOnly);

// What a volume menu item acts on.
struct VolumeMenuAction {
    VolumeObject* volume = nullptr;
};
// Scale the action's volume by 2 or 0.5 in its own space; false always.
bool DoubleVolumeScale(VolumeMenuAction* action);
bool HalveVolumeScale(VolumeMenuAction* action);

// A new empty volume at the end of VolumeList: the name, shader "mcubes",
// a fresh id, the transform; it becomes current. Its id.
int32_t AddVolume(const comms::cMat4& transform, const char* name);
// The name with everything from the suffix on replaced by the suffix and
// the first free number of three digits ("Volume3_copy000").
std::string DuplicateName(const char* name, const char* suffix);

// Makes the volume the voxel tool's current one (null: none): the job is
// waited for, the bounds recomputed, the paint colour follows the volume's
// colour, the gizmo of modes 21 and 22 is kept per branch. No transform is
// applied and no ownership moves.
void MakeVolumeCurrent(VolumeObject* volume);
// Makes the branch's volume current: a shared volume's ownership moves to
// the branch and the volume takes the branch's transform; keepBounds leaves
// the bounds alone.
void SetCurrentBranch(VoxTreeBranch* branch, bool keepBounds);
// The keys held at a drop of a layer row.
struct DropKeys {
    bool alt = false, shift = false, ctrl = false;
};
// A branch row dropped on a row of target. Only a drag begun on "Root" is
// taken; a drop on "Root" or "+" moves the branch (with Alt: a copy of its
// cells in a new layer "<name>_copy" at the target's transform): on "+" it
// becomes the target's last child, on "Root" it goes before the target when
// pointerY lies in the upper half of the row, else after it. Shift or Ctrl
// (not on "+") runs a layer boolean instead. Drops on the branch itself,
// into its own subtree, of the root or onto the root change nothing. True
// when the tree changed.
bool DropBranch(VoxTreeBranch* target, VoxTreeBranch* dragged, const char* dragElement, const char* dropElement,
                float pointerY, float rowTop, float rowHeight, DropKeys keys);
// Inserts the branch into the array at index (clamped to 0..count).
void InsertBranchAt(ClassArray<VoxTreeBranch>& children, int index, VoxTreeBranch* branch);

// Extension number `index` of VoxelExtensionList shows its parameters in
// the panel, after the branch (when given) was made current; its answer,
// false for an index out of range.
bool ShowExtensionParamsForBranch(int index, ui::BaseWidget* panel, VoxTreeBranch* branch);

// Pushes the "VFLI" step of a flip of the current volume along the set axes.
void PushVoxelFlipUndo(bool flipX, bool flipY, bool flipZ);
// The undo maker of "VFLI": the named volume is made current and flipped
// again; a step cut short or naming no volume changes nothing.
scene::BasicUndoMaker* NewVoxFlipUndo();

// Deletes the volumes that no branch shows any more (never the current or
// the backed-up volume) after unlinking the marked branches; a current
// volume that is no longer shown gives way to the first shown one.
void PruneVolumeList();

// Releases the render data of every volume the visible branches show.
void ReleaseVisibleVolumeRenderData();

}  // namespace voxel
