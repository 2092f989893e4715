// The instance list of the layer tree and the tree operations built on it.
#include <cmath>

#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/shading_record.h"

namespace voxel {
namespace {

using InstanceWalk = testing::VoxelScene;
using HandOver = testing::VoxelScene;
using TreeOps = testing::VoxelScene;
using ListUpkeep = testing::VoxelScene;

// A pure translation. In the row-vector layout that Apply reads, the offsets sit in elements 12 to
// 14, so Move(0, 5, 0) has 5 in m[13].
comms::cMat4 Move(float x, float y, float z) { return comms::cMat4::TranslationXYZ(x, y, z); }

// p taken through a row-vector matrix.
comms::cVec3 Apply(const comms::cMat4& m, const comms::cVec3& p) {
    // The point counts as a row with w = 1 and there is no divide by w, so this holds for affine
    // matrices. In a product A * B under this convention A acts first.
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Where the instance puts the point p.
comms::cVec3 Place(const VolumeInstance& e, comms::cVec3 p) {
    // InstanceToWorld rewrites its argument. Because p is taken by value, callers can pass a
    // temporary or reuse their own point.
    e.InstanceToWorld(p);
    return p;
}

// Each axis is a separate EXPECT, so one failure still reports the other two. The tolerance is
// absolute: near 256, the largest offset used here, neighbouring floats are about 3e-5 apart, so
// 1e-4 leaves room for a few rounding steps.
void ExpectNear(const comms::cVec3& a, const comms::cVec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(InstanceWalk, EmptyRootYieldsNothing) {
    InstanceList list;
    // The root itself adds neither an entry nor anything to the returned sum.
    EXPECT_EQ(VoxLayerTree.CollectInstances(list, true, false), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(InstanceWalk, VisibilityHidesSubtreesOnlyWhenAsked) {
    // hidden parent (level 1) with a visible child, and a visible parent with
    // a hidden child
    VoxTreeBranch* hidden = AddBranch(&VoxLayerTree, NewVolume(), false, false);
    // Visible by its own flag, so it can drop out of the first walk only through its hidden
    // parent.
    VoxTreeBranch* underHidden = AddBranch(hidden, NewVolume());
    VoxTreeBranch* shown = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* hiddenChild = AddBranch(shown, NewVolume(), false, false);

    InstanceList visible;
    // The return value is not the number of entries: a listed branch adds its level + 1. The one
    // visible branch sits at level 1 and gives 2.
    EXPECT_EQ(VoxLayerTree.CollectInstances(visible, true, false), 2);  // level 1 + 1
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(visible.Count(), 1);
    EXPECT_EQ(visible[0].branch, shown);

    InstanceList all;
    // Level 1 branches add 2 and level 2 branches add 3, in the order of the entries checked
    // below.
    EXPECT_EQ(VoxLayerTree.CollectInstances(all, false, false), 2 + 3 + 2 + 3);
    ASSERT_EQ(all.Count(), 4);
    // The order is depth first, a parent directly before its own children, with siblings as they
    // were added.
    EXPECT_EQ(all[0].branch, hidden);
    EXPECT_EQ(all[1].branch, underHidden);
    EXPECT_EQ(all[2].branch, shown);
    EXPECT_EQ(all[3].branch, hiddenChild);
    EXPECT_FALSE(all[0].extra);
}

TEST_F(InstanceWalk, OwnerUsesTheVolumeTransformAndAnInstanceItsOwn) {
    VolumeObject* v = NewVolume();
    v->SetTransform(Move(1, 2, 3));
    AddBranch(&VoxLayerTree, v);
    // The third argument makes this branch an instance: it shows the same volume as the owner
    // above but is placed by its own branch transform.
    VoxTreeBranch* instance = AddBranch(&VoxLayerTree, v, true);
    instance->SetBranchTransform(Move(-5, 0, 0));
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    ASSERT_EQ(list.Count(), 2);
    // The owner's entry takes its placement from the volume, the instance's entry from the branch.
    // If the instance also picked up the volume's move, its origin would land at (-4, 2, 3).
    ExpectNear(Place(list[0], {0, 0, 0}), {1, 2, 3});
    ExpectNear(Place(list[1], {0, 0, 0}), {-5, 0, 0});
    comms::cVec3 back(-5, 0, 0);
    // The entry must carry a matching inverse, so the world point (-5, 0, 0) comes back to the
    // local origin.
    list[1].WorldToInstance(back);
    ExpectNear(back, {0, 0, 0});
}

TEST_F(InstanceWalk, CompanionFollowsEachEntryOnlyWithHiddenContent) {
    VolumeObject* v = NewVolume();
    VolumeObject* companion = NewVolume();
    // The companion gets no branch of its own. The walk can reach it only through this pointer.
    v->hiddenCompanion = companion;
    v->SetTransform(Move(0, 7, 0));
    AddBranch(&VoxLayerTree, v);

    InstanceList all;
    // Two entries but a sum of 2, not 4: the sum counts the level 1 branch once.
    EXPECT_EQ(VoxLayerTree.CollectInstances(all, false, false), 2);  // the companion adds nothing
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(all[0].volume, v);
    EXPECT_EQ(all[1].volume, companion);
    // The companion's own transform was never set, so the 7 in y shows that its entry uses the
    // placement of the volume it accompanies.
    ExpectNear(Place(all[1], {0, 0, 0}), {0, 7, 0});

    InstanceList visible;
    // With the first flag true the companion is left out, although its volume is visible.
    VoxLayerTree.CollectInstances(visible, true, false);
    ASSERT_EQ(visible.Count(), 1);
    EXPECT_EQ(visible[0].volume, v);
}

TEST_F(InstanceWalk, AxialCloneModeTurnsTargetVolumesAboutTheAxis) {
    VolumeObject* target = NewVolume();
    VolumeObject* other = NewVolume();
    AddBranch(&VoxLayerTree, target);
    AddBranch(&VoxLayerTree, other);
    // Membership here decides which volumes are multiplied. The other volume is in the same tree
    // and keeps its single entry.
    CloneTargetVolumes.Add(target);
    CurrentVoxMode = 24;
    NumAxialClones = 4;
    AxialAxisStart.Set(0, 0, 0);
    // The axis runs along z through the origin, so the four clones are turns of 360 / 4 = 90
    // degrees and the origin stays in place.
    AxialAxisEnd.Set(0, 0, 5);
    // Deliberately not the target, so that the check after the walk can tell whether the current
    // volume was restored.
    CurrentVolume = other;

    InstanceList list;
    // Unlike a companion, a clone does count in the sum: four clones and the other volume make 5
    // entries of 2, hence 10.
    EXPECT_EQ(VoxLayerTree.CollectInstances(list, true, false), 5 * 2);  // five entries of level 1
    ASSERT_EQ(list.Count(), 5);
    // 0, 90, 180 and 270 degrees about z: (1, 0, 0) goes round the circle.
    const comms::cVec3 e0 = Place(list[0], {1, 0, 0});
    const comms::cVec3 e1 = Place(list[1], {1, 0, 0});
    const comms::cVec3 e2 = Place(list[2], {1, 0, 0});
    const comms::cVec3 e3 = Place(list[3], {1, 0, 0});
    ExpectNear(e0, {1, 0, 0});
    EXPECT_NEAR(e1.x, 0, 1e-5f);
    // The sense of the turn is left open: the second clone may land at y = 1 or y = -1. The fourth
    // is then required to land on the opposite side, which rules out two equal clones.
    EXPECT_NEAR(std::fabs(e1.y), 1, 1e-5f);
    ExpectNear(e2, {-1, 0, 0});
    ExpectNear(e3, {0, -e1.y, 0});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list[k].volume, target);
    EXPECT_EQ(list[4].volume, other);
    EXPECT_EQ(CurrentVolume, other);  // put back after the generator ran

    // The generator relative to the volume starts at the identity.
    DynArray<comms::cMat4> relative;
    CurrentVolume = target;
    target->SetTransform(Move(10, 0, 0));
    // The flag asks for matrices relative to the current volume. The volume now stands at x = 10,
    // yet the first matrix must still be the identity, so its placement must not leak into the
    // result.
    GetVoxelTool().GetAxialCloneTransforms(relative, true);
    ASSERT_EQ(relative.Count(), 4);
    EXPECT_TRUE(relative[0].ApproxEqual(comms::cMat4::Identity, 1e-5f));
    NumAxialClones = 0;
    // Emptied first, so the count of 0 below speaks for the call with zero clones alone and not
    // for the four matrices from before.
    relative.Free();
    GetVoxelTool().GetAxialCloneTransforms(relative, false);
    EXPECT_EQ(relative.Count(), 0);
}

TEST_F(InstanceWalk, ExportPreviewListsTheCurrentVolumeFiveTimes) {
    VolumeObject* current = NewVolume();
    VolumeObject* other = NewVolume();
    current->SetTransform(Move(0, 1, 0));
    AddBranch(&VoxLayerTree, current);
    AddBranch(&VoxLayerTree, other);
    CurrentVolume = current;
    ProfileExportPreview = true;

    InstanceList list;
    // The preview replaces the normal listing: the second branch is in the tree but yields no
    // entry.
    VoxLayerTree.CollectInstances(list, false, false);
    ASSERT_EQ(list.Count(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(list[k].volume, current);
        // The copies are 128 apart in y and centred on the volume's own place: k = 0 gives 1 - 256
        // = -255, k = 2 gives 1, and k = 4 gives 257.
        ExpectNear(Place(list[k], {0, 0, 0}), {0, 1 + 128.0f * float(k - 2), 0});
        comms::cVec3 p = Place(list[k], {3, 4, 5});
        // The shift has to be in both directions of the entry. An inverse left at the volume's own
        // would miss by up to 256 here.
        list[k].WorldToInstance(p);
        ExpectNear(p, {3, 4, 5});
    }
}

TEST_F(InstanceWalk, MarkedChildrenAreUnlinkedOrKeptAsAsked) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    VolumeObject* c = NewVolume();
    VoxTreeBranch* first = AddBranch(&VoxLayerTree, a);
    VoxTreeBranch* second = AddBranch(&VoxLayerTree, b);
    AddBranch(second, NewVolume());  // below a marked branch: skipped with it
    VoxTreeBranch* kept = AddBranch(&VoxLayerTree, c);
    first->removed = second->removed = true;

    InstanceList skipping;
    // With the third flag true the marked branches are passed over but stay linked, so the child
    // count is still 3. This walk has to come first, since the next one changes the tree.
    VoxLayerTree.CollectInstances(skipping, false, true);
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    ASSERT_EQ(skipping.Count(), 1);
    EXPECT_EQ(skipping[0].branch, kept);

    InstanceList list;
    VoxLayerTree.CollectInstances(list, false, false);
    // The two marks are neighbours on purpose. Unlinking index 0 moves the next child into that
    // slot, and a loop that then stepped on to index 1 would miss it.
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);  // both consecutive marks unlinked
    EXPECT_EQ(VoxLayerTree.ChildObjects[0], kept);
    EXPECT_FALSE(Listed(a));
    EXPECT_FALSE(Listed(b));
    EXPECT_TRUE(Listed(c));
    ASSERT_EQ(list.Count(), 1);
}

TEST_F(InstanceWalk, UnlinkingKeepsVolumesOtherBranchesShow) {
    VolumeObject* shared = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, shared);
    VoxTreeBranch* instance = AddBranch(&VoxLayerTree, shared, true);
    VoxTreeBranch* second = AddBranch(&VoxLayerTree, shared, true);
    instance->removed = true;

    InstanceList list;
    VoxLayerTree.CollectInstances(list, false, false);
    EXPECT_TRUE(Listed(shared));  // a marked instance leaves its volume
    // The unmarked owner and the second instance remain. The volume is still shown by both, so it
    // must not leave the volume list.
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 2);

    owner->removed = true;  // the owner goes; the other instance takes over
    // The entries hold branch pointers from the previous walk, so the list is emptied before it is
    // filled again.
    list.Free();
    VoxLayerTree.CollectInstances(list, false, false);
    EXPECT_TRUE(Listed(shared));
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0], second);
    // A cleared Instance flag marks the owner. Without the handover the volume would be left with
    // instances and no owning branch.
    EXPECT_FALSE(second->Instance);
}

TEST_F(InstanceWalk, RemovedCurrentVolumeGivesWayToAShownOne) {
    VolumeObject* gone = NewVolume();
    VolumeObject* stays = NewVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, gone);
    AddBranch(&VoxLayerTree, stays);
    CurrentVolume = gone;
    // Both globals point at the volume that is about to go, and the walk has to deal with each.
    // The current volume moves to one still shown, while the backed-up one becomes null.
    BackedUpVolume = gone;
    b->removed = true;
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    EXPECT_FALSE(Listed(gone));
    EXPECT_EQ(CurrentVolume, stays);
    EXPECT_EQ(BackedUpVolume, nullptr);
}

// Appends one preview copy of the first entry.
class PreviewExtension : public VoxelExtension {
public:
    int calls = 0;
    void EditInstanceList(InstanceList& list) override {
        ++calls;
        // An empty list has no first entry to copy, but the call is still counted.
        if (list.Count() == 0) return;
        // A copy by value, not a reference: Add may have to move the array's storage, which would
        // leave a reference into it dangling.
        VolumeInstance copy = list[0];
        copy.extra = true;
        list.Add(copy);
    }
};

TEST_F(InstanceWalk, CurrentExtensionEditsTheWholeTreesListOnce) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, NewVolume());
    AddBranch(b, NewVolume());
    PreviewExtension extension;
    CurrentVoxExtension = &extension;
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    EXPECT_EQ(extension.calls, 1);
    // Two entries from the tree plus the copy. Being last, it shows that the extension ran after
    // the nested branch had been listed too.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list[2].extra);

    InstanceList subtree;
    b->CollectInstances(subtree, true, false);  // not the root: no edit
    EXPECT_EQ(extension.calls, 1);
    EXPECT_EQ(subtree.Count(), 2);
}

// ---------------------------------------------------------------------------

TEST_F(HandOver, VisibleInstanceBecomesOwnerWithItsTransform) {
    VolumeObject* v = NewVolume();
    v->SetTransform(Move(1, 0, 0));
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    // Added before the visible instance, so a choice by tree order alone would pick this one and
    // fail the test.
    VoxTreeBranch* hidden = AddBranch(&VoxLayerTree, v, true, false);
    hidden->SetBranchTransform(Move(0, 2, 0));
    VoxTreeBranch* visible = AddBranch(&VoxLayerTree, v, true);
    visible->SetBranchTransform(Move(0, 0, 3));

    owner->HandOverVolume();  // not marked: nothing
    EXPECT_FALSE(owner->Instance);

    owner->removed = true;
    // The flags swap: the old owner becomes an instance, and the first visible one becomes the
    // owner.
    owner->HandOverVolume();
    EXPECT_TRUE(owner->Instance);
    EXPECT_FALSE(visible->Instance);
    EXPECT_TRUE(hidden->Instance);
    comms::cVec3 p(0, 0, 0);
    v->VolumeToWorld(p);
    // An owner is placed by its volume, so the volume must take over the chosen branch's
    // transform. It moves from (1, 0, 0) to (0, 0, 3), where that instance already stood.
    ExpectNear(p, {0, 0, 3});
}

TEST_F(HandOver, AllOthersHiddenKeepsTheVolumeTransform) {
    VolumeObject* v = NewVolume();
    v->SetTransform(Move(1, 0, 0));
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* first = AddBranch(&VoxLayerTree, v, true, false);
    first->SetBranchTransform(Move(0, 2, 0));
    VoxTreeBranch* second = AddBranch(&VoxLayerTree, v, true, false);
    VoxTreeBranch* marked = AddBranch(&VoxLayerTree, v, true);  // marked ones never take over
    marked->removed = true;

    owner->removed = true;
    owner->HandOverVolume();
    EXPECT_TRUE(owner->Instance);
    // With no visible candidate the first hidden, unmarked instance in tree order becomes the
    // owner.
    EXPECT_FALSE(first->Instance);
    EXPECT_TRUE(second->Instance);
    EXPECT_TRUE(marked->Instance);
    comms::cVec3 p(0, 0, 0);
    v->VolumeToWorld(p);
    // Here the new owner's own move of (0, 2, 0) is not applied to the volume, unlike in the
    // handover to a visible instance.
    ExpectNear(p, {1, 0, 0});
}

TEST_F(HandOver, NoOtherBranchLeavesTheOwner) {
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, NewVolume());
    // Shows a different volume, so it is no candidate. The mark on the owner alone does not turn
    // it into an instance.
    AddBranch(&VoxLayerTree, NewVolume());
    owner->removed = true;
    owner->HandOverVolume();
    EXPECT_FALSE(owner->Instance);
}

// ---------------------------------------------------------------------------

TEST_F(TreeOps, MoveUnderRefusesItsOwnSubtree) {
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* child = AddBranch(a, NewVolume());
    VoxTreeBranch* grandchild = AddBranch(child, NewVolume());
    // Linking a branch below its own descendant would cut the subtree off the root and close a
    // loop. False is also what a completed move returns, so the refusal has to be read from the
    // links checked below.
    EXPECT_FALSE(a->MoveUnder(grandchild));
    EXPECT_FALSE(a->MoveUnder(a));
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(a->ParentBranch(), &VoxLayerTree);
    EXPECT_EQ(grandchild->ParentBranch(), child);
    InstanceList list;
    // Levels 1, 2 and 3 give 2 + 3 + 4 = 9.
    EXPECT_EQ(VoxLayerTree.CollectInstances(list, false, false), 2 + 3 + 4);  // the walk still ends
}

TEST_F(TreeOps, MoveUnderListedTargetOrTheRoot) {
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* moving = AddBranch(a, NewVolume());
    AddBranch(a, NewVolume());
    EXPECT_FALSE(moving->MoveUnder(b));
    EXPECT_EQ(moving->ParentBranch(), b);
    // The level follows from the new parent: b is at level 1, so its child is at 2.
    EXPECT_EQ(moving->Level, 2);
    EXPECT_EQ(a->ChildObjects.Count(), 1);
    ASSERT_EQ(b->ChildObjects.Count(), 1);

    // A target that is no longer in the tree sends the branch to the root.
    VoxTreeBranch stale;
    stale.volume = NewVolume();
    moving->MoveUnder(&stale);
    EXPECT_EQ(moving->ParentBranch(), &VoxLayerTree);
    // Here the level really changes, from 2 to 1. The branch is appended behind a and b, which
    // makes it child 2 of the root.
    EXPECT_EQ(moving->Level, 1);
    EXPECT_EQ(b->ChildObjects.Count(), 0);
    EXPECT_EQ(VoxLayerTree.ChildObjects[2], moving);
}

TEST_F(TreeOps, FindListedAndSameVolumeInstances) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    // A branch without a volume: it only groups its children.
    VoxTreeBranch* group = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* instance = AddBranch(group, v, true);
    AddBranch(&VoxLayerTree, NewVolume());
    EXPECT_EQ(VoxTreeBranch::FindListed(instance), instance);
    EXPECT_EQ(VoxTreeBranch::FindListed(group), nullptr);  // produces no entry
    EXPECT_EQ(VoxTreeBranch::FindListed(nullptr), nullptr);

    InstanceList same;
    // The search covers the whole tree, not just the subtree of the branch it is called on: the
    // instance lies inside a sibling group. The calling branch is part of the result.
    owner->CollectSameVolumeInstances(same);
    ASSERT_EQ(same.Count(), 2);
    EXPECT_EQ(same[0].branch, owner);
    EXPECT_EQ(same[1].branch, instance);
}

TEST_F(TreeOps, PurgeRemovesMarkedBranchesOfTheSubtree) {
    VolumeObject* shared = NewVolume();
    VolumeObject* own = NewVolume();
    VolumeObject* deep = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, shared);
    VoxTreeBranch* inst = AddBranch(&VoxLayerTree, shared, true);
    VoxTreeBranch* ownBranch = AddBranch(&VoxLayerTree, own);
    VoxTreeBranch* group = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* deepBranch = AddBranch(group, deep);
    inst->removed = ownBranch->removed = deepBranch->removed = true;

    // One call on the root must also reach the mark inside the group. The group itself is unmarked
    // and stays, even with no children left.
    VoxLayerTree.PurgeRemovedChildren();
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0], owner);
    EXPECT_EQ(VoxLayerTree.ChildObjects[1], group);
    EXPECT_EQ(group->ChildObjects.Count(), 0);
    EXPECT_TRUE(Listed(shared));  // the instance's volume stays
    EXPECT_FALSE(Listed(own));
    EXPECT_FALSE(Listed(deep));

    // A removed owner that hands over to an instance leaves the volume listed.
    VoxTreeBranch* second = AddBranch(&VoxLayerTree, shared, true);
    owner->removed = true;
    // The handover has to happen before the owner is unlinked. Otherwise the volume would be
    // dropped from the list while an instance still shows it.
    VoxLayerTree.PurgeRemovedChildren();
    EXPECT_TRUE(Listed(shared));
    EXPECT_FALSE(second->Instance);
}

TEST_F(TreeOps, BackupAllCellsCoversTheSubtree) {
    VolumeObject* top = NewVolume();
    VolumeObject* below = NewVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, top);
    AddBranch(b, below);
    top->GetCell(0, 0, 0, true);
    top->GetCell(1, 0, 0, true);
    // A cell at a negative coordinate in the child's volume checks that the backup goes by the
    // cells that exist and descends below the branch it is called on.
    below->GetCell(-3, 2, 1, true);
    b->BackupAllCells();
    EXPECT_NE(top->FindCell(0, 0, 0)->backup, nullptr);
    EXPECT_NE(top->FindCell(1, 0, 0)->backup, nullptr);
    EXPECT_NE(below->FindCell(-3, 2, 1)->backup, nullptr);
    EXPECT_EQ(top->allBackedUp, 1);
    EXPECT_EQ(below->allBackedUp, 1);
    CommitVolumeBackups();
}

// ---------------------------------------------------------------------------

TEST_F(ListUpkeep, ApplyMatrixToTheBranchesOfAVolume) {
    VolumeObject* v = NewVolume();
    VolumeObject* companion = NewVolume();
    v->hiddenCompanion = companion;
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    // A known starting value, so the exact comparison below can show that the first call left the
    // owner's matrix alone.
    owner->SetBranchTransform(comms::cMat4::Identity);
    VoxTreeBranch* instance = AddBranch(&VoxLayerTree, v, true);
    instance->SetBranchTransform(Move(0, 5, 0));

    // M acts first: scaling by 2, then the instance's own move.
    ApplyMatrixToVolumeBranches(comms::cMat4::UniformScaling(2), v, true);
    // (1, 0, 0) is scaled to (2, 0, 0) and then moved to (2, 5, 0). In the other order the move
    // would be scaled as well and give (2, 10, 0).
    ExpectNear(Apply(instance->transform, {1, 0, 0}), {2, 5, 0});
    EXPECT_TRUE(owner->transform.ApproxEqual(comms::cMat4::Identity, 0));
    // With the flag true the matrix goes to the instances alone, so the scaling must not reach the
    // volume.
    EXPECT_FLOAT_EQ(v->scale, 1.0f);

    // With the flag false the volume itself moves, and its hidden companion must move by the same
    // amount or the two would drift apart.
    ApplyMatrixToVolumeBranches(Move(0, 0, 4), v, false);
    comms::cVec3 o(0, 0, 0), c(0, 0, 0);
    v->VolumeToWorld(o);
    companion->VolumeToWorld(c);
    ExpectNear(o, {0, 0, 4});
    ExpectNear(c, {0, 0, 4});
    // The branch's stored inverse must be renewed together with its transform. A stale identity
    // would leave the point at z = 4.
    ExpectNear(Apply(owner->inverse, {0, 0, 4}), {0, 0, 0});
}

TEST_F(ListUpkeep, DoubleAndHalveTheVolumeScale) {
    VolumeObject* v = NewVolume();
    // Not scaled and not in the tree. It is there so that the change counter, which goes up by 2
    // per call, can be told from a count of scaled volumes.
    NewVolume();
    VolumeMenuAction action{v};
    EXPECT_FALSE(DoubleVolumeScale(&action));
    EXPECT_FLOAT_EQ(v->scale, 2.0f);
    EXPECT_EQ(VoxelChangeCounter, 2);  // once per volume of the list
    EXPECT_FALSE(HalveVolumeScale(&action));
    EXPECT_FLOAT_EQ(v->scale, 1.0f);
    EXPECT_EQ(VoxelChangeCounter, 4);
    VolumeMenuAction none;
    // An action without a volume changes no scale. The result is false as in the successful calls,
    // so it does not tell the two cases apart.
    EXPECT_FALSE(DoubleVolumeScale(&none));
    EXPECT_FLOAT_EQ(v->scale, 1.0f);
}

TEST_F(ListUpkeep, PruneKeepsShownCurrentAndBackedUpVolumes) {
    VolumeObject* shown = NewVolume();
    VolumeObject* orphan = NewVolume();
    VolumeObject* current = NewVolume();
    VolumeObject* backedUp = NewVolume();
    VolumeObject* marked = NewVolume();
    AddBranch(&VoxLayerTree, shown);
    AddBranch(&VoxLayerTree, marked)->removed = true;
    CurrentVolume = current;
    BackedUpVolume = backedUp;
    PruneVolumeList();
    EXPECT_TRUE(Listed(shown));
    EXPECT_FALSE(Listed(orphan));
    EXPECT_FALSE(Listed(marked));
    EXPECT_TRUE(Listed(current));
    EXPECT_TRUE(Listed(backedUp));
    // The three left are the shown, the current and the backed-up volume. Being current was enough
    // to stay listed, even though the current volume is then switched to the shown one.
    EXPECT_EQ(VolumeList.Count(), 3);
    EXPECT_EQ(CurrentVolume, shown);  // the current volume was not shown
    // Pruning also unlinks the marked branch, which is why its volume no longer counts as shown.
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
}

TEST_F(ListUpkeep, ReleaseRenderDataOfTheVisibleVolumes) {
    VolumeObject* v = NewVolume();
    VolumeObject* hidden = NewVolume();
    AddBranch(&VoxLayerTree, v);
    AddBranch(&VoxLayerTree, v, true);  // listed twice: the second release finds nothing
    AddBranch(&VoxLayerTree, hidden, false, false);
    v->shadingRecord = new VolumeShadingRecord();
    v->linkedVolume = new VolumeObject();
    hidden->shadingRecord = new VolumeShadingRecord();
    // Goes by visible entries, so the shared volume comes up twice. The pointers must be null
    // after the first release, or the second would delete the same objects again.
    ReleaseVisibleVolumeRenderData();
    EXPECT_EQ(v->shadingRecord, nullptr);
    EXPECT_EQ(v->linkedVolume, nullptr);
    // The hidden branch is not among the visible entries, so its volume keeps its record.
    EXPECT_NE(hidden->shadingRecord, nullptr);
}

}  // namespace
}  // namespace voxel
