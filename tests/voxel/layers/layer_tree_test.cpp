/*
 * Exercises the layer tree from the outside: branches are built under the global root, then
 * searched, numbered, collected, dragged, picked and saved to XML. Each test starts from the
 * fixture, which supplies the root and the helpers that create volumes and link branches. The
 * searches and hooks read shared globals such as the current volume and the last picked branch, so
 * a test sets these before the call that depends on them. The XML test loads into a second tree,
 * so what it reads back can come only from the text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/voxel/voxel_fixture.h"
#include "ui/commands/drag_metadata.h"
#include "ui/kit/widget_tree.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

using LayerTree = testing::VoxelScene;

TEST_F(LayerTree, NamesRunOnFromTheRoot) {
    EXPECT_STREQ(VoxLayerTree.Name.c_str(), "Root");
    VoxTreeBranch first, second;
    int a = 0, b = 0;
    // The numbers are parsed and not compared with fixed names, because only their relation is
    // promised: if the first branch is Volume7, the next must be Volume8.
    ASSERT_EQ(std::sscanf(first.Name.c_str(), "Volume%d", &a), 1);
    ASSERT_EQ(std::sscanf(second.Name.c_str(), "Volume%d", &b), 1);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    // Defaults of the record.
    EXPECT_TRUE(first.Visible);
    EXPECT_TRUE(first.OpenState);
    EXPECT_FALSE(first.Ghost || first.VoxSurf || first.InCache || first.Instance || first.mark);
    EXPECT_EQ(first.GizmoZ.z, 1);
    EXPECT_EQ(first.ProxyScale, 0);
}

TEST_F(LayerTree, SearchesSkipInstancesAndLookDeep) {
    VolumeObject* v = NewVolume();
    // Shape used below: the root holds group and owner; group holds instance; owner holds an
    // unnamed branch that holds deep. Both instance and owner refer to v.
    VoxTreeBranch* group = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* instance = AddBranch(group, v, true);
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* deep = AddBranch(AddBranch(owner, nullptr), nullptr);
    deep->Name.Set("Deep");
    // The instance sits under the earlier sibling, so a search that did not skip instances could
    // return it first. Within group there is only the instance, hence null.
    EXPECT_EQ(FindBranchOfVolume(&VoxLayerTree, v), owner);
    EXPECT_EQ(FindBranchOfVolume(group, v), nullptr);
    CurrentVolume = v;
    EXPECT_EQ(CurrentVoxTreeBranch(), owner);

    // Name matching is case-sensitive and limited to the subtree passed in; "Deep" lies two levels
    // below owner, outside group. A null name counts as free.
    EXPECT_FALSE(IsNameFree(&VoxLayerTree, "Deep"));
    EXPECT_TRUE(IsNameFree(&VoxLayerTree, "deep"));
    EXPECT_TRUE(IsNameFree(group, "Deep"));
    EXPECT_TRUE(IsNameFree(&VoxLayerTree, nullptr));

    int index = -1;
    // The index receives the child's position in its parent: instance is the first in group (0),
    // owner the second under the root (1).
    EXPECT_EQ(FindParentBranch(&VoxLayerTree, instance, index), group);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FindParentBranch(&VoxLayerTree, owner, index), &VoxLayerTree);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindParentBranch(group, owner), nullptr);
    EXPECT_TRUE(IsInRootTree(instance));
    EXPECT_FALSE(IsInRootTree(group));  // owns no volume
    // v is in the tree through owner, yet this branch is linked nowhere, so sharing a volume is
    // not enough.
    VoxTreeBranch loose;
    loose.volume = v;
    EXPECT_FALSE(IsInRootTree(&loose));

    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    // Five added branches plus the root itself; the root comes before group.
    EXPECT_EQ(branches.Count(), 6);
    EXPECT_EQ(branches[1], group);
    DynArray<VolumeObject*> volumes;
    CollectVolumes(&VoxLayerTree, volumes);
    // One volume, counted twice: once through instance and once through owner. Duplicates are
    // kept.
    EXPECT_EQ(volumes.Count(), 2);

    v->volumeId = 42;
    RefreshVobIds(&VoxLayerTree);
    EXPECT_EQ(instance->VobID, 42);
    EXPECT_EQ(group->VobID, 0);
    MarkBranchesWithVolume(&VoxLayerTree);
    EXPECT_TRUE(owner->mark && instance->mark);
    EXPECT_FALSE(group->mark || deep->mark);
}

TEST_F(LayerTree, ChildLevelsFollowTheirParent) {
    VoxTreeBranch* top = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* child = AddBranch(top, nullptr);
    VoxTreeBranch* grandchild = AddBranch(child, nullptr);
    AddBranch(top, nullptr);
    // The stale 0 and 9 must be overwritten from top's own level: 3 + 1 = 4, then 4 + 1 = 5.
    top->Level = 3;
    child->Level = 0;
    grandchild->Level = 9;
    EXPECT_EQ(SetChildLevels(top), 2);
    EXPECT_EQ(top->Level, 3);
    EXPECT_EQ(child->Level, 4);
    EXPECT_EQ(grandchild->Level, 5);
}

TEST_F(LayerTree, RemoveVolumeByIdDeletesTheFirstMatchOnly) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    VolumeObject* c = NewVolume();
    // b and c share an id, so one removal must leave c in the list, in order after a.
    a->volumeId = 5, b->volumeId = 7, c->volumeId = 7;
    RemoveVolumeById(99);
    EXPECT_EQ(VolumeList.Count(), 3);
    RemoveVolumeById(7);
    ASSERT_EQ(VolumeList.Count(), 2);
    EXPECT_EQ(VolumeList[0], a);
    EXPECT_EQ(VolumeList[1], c);
}

TEST_F(LayerTree, DragsAndPicksNameOnlyBranches) {
    EXPECT_EQ(DraggedVoxTreeBranch(), nullptr);  // no drag under way
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, nullptr);
    ui::DragMetadata meta;
    meta.owner = b;
    EXPECT_EQ(BranchOfDragObject(&meta), b);
    VoxTreeBranch notMeta;
    EXPECT_EQ(BranchOfDragObject(&notMeta), nullptr);
    ui::DragMetadata other;
    // The metadata is genuine here, so the type of its owner has to be checked as well.
    other.owner = &notMeta.ChildObjects;  // a record that is not a branch
    EXPECT_EQ(BranchOfDragObject(&other), nullptr);
    EXPECT_EQ(BranchOfDragObject(nullptr), nullptr);

    VolumeObject* v = NewVolume();
    b->volume = v;
    LastSurfacePickBranch = b;
    EXPECT_EQ(PickedShownBranch(), b);
    LastSurfacePickBranch = &notMeta;  // not in the tree
    EXPECT_EQ(PickedShownBranch(), nullptr);
    // The global would otherwise keep the address of a local that dies with this test.
    LastSurfacePickBranch = nullptr;
}

TEST_F(LayerTree, PanelHooks) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, nullptr);
    EXPECT_FALSE(b->IsMemberAction("Root", nullptr, nullptr));
    EXPECT_FALSE(b->IsMemberSpecial("Name"));
    // The same queries flip from false to true once the branch has a volume.
    b->volume = NewVolume();
    EXPECT_TRUE(b->IsMemberAction("Root", nullptr, nullptr));
    EXPECT_FALSE(b->IsMemberAction("Name", nullptr, nullptr));
    EXPECT_TRUE(b->IsMemberSpecial("Name"));

    // A dragged row keeps its size while it follows the pointer and goes back
    // to its place when the drag ends (it used to take an empty saved
    // rectangle at the start and vanish).
    ui::BaseWidget row;
    row.X = 1, row.Y = 2, row.Width = 3, row.Height = 4;
    row.Flags = 0x01;
    // The hooks get a null argument and work on the current widget, so the row must be made
    // current first and released at the end.
    ui::SetCurrentWidget(&row);
    b->BeginMemberWidget(nullptr);
    EXPECT_EQ(row.Width, 3);
    EXPECT_EQ(row.Height, 4);
    // Beginning the drag adds bit 0x08 (0x01 | 0x08 = 0x09); ending it takes the bit off.
    EXPECT_EQ(row.Flags, 0x09);
    row.X = 90, row.Y = 70, row.Width = 55;
    b->EndMemberWidget(nullptr);
    EXPECT_EQ(row.X, 1);
    EXPECT_EQ(row.Y, 2);
    EXPECT_EQ(row.Width, 3);
    EXPECT_EQ(row.Flags, 0x01);
    ui::RestoreCurrentWidget();
}

TEST_F(LayerTree, StoredMembersRoundTripThroughXml) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, nullptr);
    b->Name.Set("Ship");
    b->transform = comms::cMat4::TranslationXYZ(1, 2, 3);
    b->Ghost = true;
    b->VoxSurf = true;  // not saved
    b->GizmoCenter.Set(4, 5, 6);
    b->ProxyScale = 0.5f;
    b->CacheName.Set("cache.vox");
    AddBranch(b, nullptr)->Name.Set("Hull");

    _str text;
    VoxLayerTree.SaveXmlToString(&text);
    const std::string xml = text.c_str();
    // Matrix elements are stored singly; element 13 holds the y translation, 2 here.
    EXPECT_NE(xml.find("Tr13"), std::string::npos);
    EXPECT_EQ(xml.find("VoxSurf"), std::string::npos);

    VoxVisualTree loaded;
    loaded.LoadXmlFromString(&text);
    ASSERT_EQ(loaded.ChildObjects.Count(), 1);
    VoxTreeBranch* c = loaded.ChildObjects[0];
    EXPECT_STREQ(c->Name.c_str(), "Ship");
    EXPECT_FLOAT_EQ(c->transform.m[13], 2);
    EXPECT_TRUE(c->Ghost);
    EXPECT_FALSE(c->VoxSurf);
    EXPECT_FLOAT_EQ(c->GizmoCenter.y, 5);
    EXPECT_FLOAT_EQ(c->ProxyScale, 0.5f);
    EXPECT_STREQ(c->CacheName.c_str(), "cache.vox");
    ASSERT_EQ(c->ChildObjects.Count(), 1);
    EXPECT_STREQ(c->ChildObjects[0]->Name.c_str(), "Hull");
    EXPECT_STREQ(loaded.Name.c_str(), "Root");
}

}  // namespace
}  // namespace voxel
