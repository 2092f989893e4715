// Copies, instances, un-instancing, removal and relinking of layers.
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "scene/file/undo_store.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_records.h"
#include "voxel/settings/tool_settings.h"

namespace voxel {
namespace {

class LayerCopies : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
    }
    void TearDown() override {
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelScene::TearDown();
    }
    static comms::cMat4 I() {
        comms::cMat4 m;
        m.SetIdentity();
        return m;
    }
    static VoxTreeBranch* Layer(VoxTreeBranch* parent, const char* name) {
        VolumeObject* v = NewVolume();
        v->name.Set(name);
        v->GetCell(0, 0, 0, true)->uniform = 0xFFFF;
        VoxTreeBranch* b = AddBranch(parent, v);
        b->Name.Set(name);
        b->VobID = v->volumeId;
        return b;
    }
    testing_support::TempUserDataFolder data;
};

TEST_F(LayerCopies, CopyNamesAndPlacement) {
    VoxTreeBranch* a = Layer(&VoxLayerTree, "Volume3");
    Layer(&VoxLayerTree, "Other");
    VoxTreeBranch* c1 = a->Duplicate(false, nullptr, false, false, I(), false, true, false);
    VoxTreeBranch* c2 = a->Duplicate(false, nullptr, false, false, I(), false, true, false);
    ASSERT_NE(c1, nullptr);
    EXPECT_STREQ(c1->Name.c_str(), "Volume3_copy000");
    EXPECT_STREQ(c2->Name.c_str(), "Volume3_copy001");
    EXPECT_EQ(DuplicateName("Volume3_copy000", "_copy"), "Volume3_copy002");
    // Right after the source among its siblings, with cells of its own.
    EXPECT_EQ(VoxLayerTree.ChildObjects[1], c2);
    EXPECT_EQ(VoxLayerTree.ChildObjects[2], c1);
    EXPECT_NE(c1->volume, a->volume);
    ASSERT_NE(c1->volume->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(c1->volume->FindCell(0, 0, 0)->uniform, 0xFFFF);
    EXPECT_EQ(c1->VobID, c1->volume->volumeId);
    // Without a parent nothing is made.
    EXPECT_EQ(VoxLayerTree.Duplicate(false, nullptr, false, false, I(), false, true, false), nullptr);
}

// A clone, and an instance made a volume of its own, are whole copies:
// the shader with its variables and the id allocator come with the cells
// (a clone of a volume under another shader came out in the default one).
TEST_F(LayerCopies, ClonesAndUnInstancedCopiesKeepTheShaderAndTheIdAllocator) {
    VoxTreeBranch* a = Layer(&VoxLayerTree, "Volume3");
    VolumeObject* v = a->volume;
    v->shaderParams.ShaderName.Set("Wax");
    v->shaderParams.Flag = 5;
    v->shaderParams.Textures[2] = 13;
    v->vertexIdPool.freeIds.Add(7);
    v->vertexIdPool.freeIds.Add(19);
    v->vertexIdPool.lastIssued = 41;
    auto same = [&](VolumeObject* c) {
        ASSERT_NE(c, v);
        EXPECT_STREQ(c->shaderParams.ShaderName.c_str(), "Wax");
        EXPECT_EQ(c->shaderParams.Flag, 5);
        EXPECT_EQ(c->shaderParams.Textures[2], 13);
        ASSERT_EQ(c->vertexIdPool.freeIds.Count(), 2);
        EXPECT_EQ(c->vertexIdPool.freeIds[0], 7);
        EXPECT_EQ(c->vertexIdPool.freeIds[1], 19);
        EXPECT_EQ(c->vertexIdPool.lastIssued, 41);
        ASSERT_NE(c->FindCell(0, 0, 0), nullptr);
        EXPECT_EQ(c->FindCell(0, 0, 0)->uniform, 0xFFFF);
    };
    VoxTreeBranch* clone = a->Duplicate(false, nullptr, false, false, I(), false, true, false);
    ASSERT_NE(clone, nullptr);
    same(clone->volume);
    VoxTreeBranch* inst = a->Duplicate(false, nullptr, true, false, I(), false, false, false);
    inst->UnInstance(true);
    same(inst->volume);
}

TEST_F(LayerCopies, MirrorInstancesTheChildrenAndSelectsTheTransformMode) {
    VoxTreeBranch* a = Layer(&VoxLayerTree, "Body");
    Layer(a, "Arm");
    Layer(a, "Leg");
    CurrentVolume = a->volume;
    const int volumes = VolumeList.Count();
    const bool inSubtree = InstInSubtree;
    InstInSubtree = false;
    GetVoxelTool().NewMirrorX();
    InstInSubtree = inSubtree;
    EXPECT_EQ(VolumeList.Count(), volumes);  // instances share the volumes
    DynArray<VoxTreeBranch*> all;
    CollectBranches(&VoxLayerTree, all);
    int instances = 0;
    for (VoxTreeBranch* b : all) instances += b->Instance;
    EXPECT_EQ(instances, 3);
    EXPECT_EQ(CurrentVoxMode, 22);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
    VoxTreeBranch* mirror = VoxLayerTree.ChildObjects[1];
    EXPECT_FLOAT_EQ(mirror->transform.m[0], -1);
    EXPECT_EQ(mirror->ChildObjects.Count(), 2);
    EXPECT_STREQ(mirror->Name.c_str(), "Body_inst000");
}

TEST_F(LayerCopies, UnInstanceAndDeleteKeepSharedVolumesShown) {
    VoxTreeBranch* owner = Layer(&VoxLayerTree, "Volume3");
    VoxTreeBranch* inst = owner->Duplicate(false, nullptr, true, false, I(), false, false, false);
    ASSERT_STREQ(inst->Name.c_str(), "Volume3_inst000");
    inst->UnInstance(true);
    EXPECT_STREQ(inst->Name.c_str(), "Volume3_000");
    EXPECT_NE(inst->volume, owner->volume);
    EXPECT_FALSE(inst->Instance);
    EXPECT_EQ(inst->volume->FindCell(0, 0, 0)->uniform, 0xFFFF);

    // Deleting the owner of a shared volume: an instance takes it over.
    VoxTreeBranch* inst2 = owner->Duplicate(false, nullptr, true, false, I(), false, false, false);
    VolumeObject* shared = owner->volume;
    owner->Delete();
    EXPECT_EQ(inst2->volume, shared);
    EXPECT_FALSE(inst2->Instance);
    EXPECT_TRUE(Listed(shared));
    // The last volume of the scene is never deleted.
    inst->Delete();
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    inst2->DeleteWithUndo();
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_TRUE(Listed(shared));
}

TEST_F(LayerCopies, RelinkByIdThenNameThenANewVolume) {
    VolumeObject* byId = NewVolume();
    byId->volumeId = 501;
    VolumeObject* byName = NewVolume();
    byName->name.Set("Named");
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, nullptr);
    a->VobID = 501;
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, nullptr);
    b->VobID = 777;
    b->Name.Set("Named");
    VoxTreeBranch* c = AddBranch(&VoxLayerTree, nullptr);
    c->VobID = 888;
    c->Name.Set("Lost");
    c->InCache = true;
    c->CacheName.Set("Cache/Lost_1.volume");
    // The tree as a scene stores it, read back: the reader links each
    // branch to its volume.
    MemoryBinStream text;
    WriteLayerTreeText(VoxLayerTree, text);
    text.SetReadPos(0);
    ASSERT_TRUE(ReadLayerTreeText(VoxLayerTree, text, true));
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    a = VoxLayerTree.ChildObjects[0], b = VoxLayerTree.ChildObjects[1], c = VoxLayerTree.ChildObjects[2];
    EXPECT_EQ(a->volume, byId);
    EXPECT_EQ(b->volume, byName);
    ASSERT_NE(c->volume, nullptr);
    EXPECT_EQ(VolumeList.Count(), 3);
    EXPECT_EQ(c->volume->volumeId, 888);
    EXPECT_STREQ(c->volume->name.c_str(), "Lost");
    EXPECT_EQ(c->volume->inCache, 1);
}

TEST_F(LayerCopies, DropPlacesMovesAndCopies) {
    VoxTreeBranch* a = Layer(&VoxLayerTree, "A");
    VoxTreeBranch* b = Layer(&VoxLayerTree, "B");
    VoxTreeBranch* c = Layer(&VoxLayerTree, "C");
    const DropKeys none{};
    auto order = [] {
        std::string names;
        for (int i = 0; i < VoxLayerTree.ChildObjects.Count(); ++i) names += VoxLayerTree.ChildObjects[i]->Name.c_str();
        return names;
    };
    // The upper half of C's row (top 100, height 21: the half is 10) puts A
    // before C, the lower half after it.
    EXPECT_TRUE(DropBranch(c, a, "Root", "Root", 109.5f, 100, 21, none));
    EXPECT_EQ(order(), "BAC");
    EXPECT_TRUE(DropBranch(c, a, "Root", "Root", 110, 100, 21, none));
    EXPECT_EQ(order(), "BCA");
    // On "+": the last child of the target, Shift and Ctrl not counted.
    Layer(b, "B1");
    EXPECT_TRUE(DropBranch(b, a, "Root", "+", 0, 0, 20, DropKeys{false, true, true}));
    ASSERT_EQ(b->ChildObjects.Count(), 2);
    EXPECT_EQ(b->ChildObjects[1], a);
    EXPECT_EQ(a->Level, 2);
    EXPECT_EQ(a->ParentBranch(), b);
    const int steps = scene::UndoStore().cursor;
    // Nothing for the branch itself, its own subtree, the root, another drag
    // element or another drop element.
    EXPECT_FALSE(DropBranch(a, a, "Root", "Root", 0, 0, 20, none));
    EXPECT_FALSE(DropBranch(a, b, "Root", "+", 0, 0, 20, none));
    EXPECT_FALSE(DropBranch(&VoxLayerTree, c, "Root", "+", 0, 0, 20, none));
    EXPECT_FALSE(DropBranch(c, &VoxLayerTree, "Root", "+", 0, 0, 20, none));
    EXPECT_FALSE(DropBranch(c, a, "Visible", "Root", 0, 0, 20, none));
    EXPECT_FALSE(DropBranch(c, a, "Root", "Ghost", 0, 0, 20, none));
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    EXPECT_EQ(order(), "BC");

    // Alt: a copy of A's cells at C's transform, placed after C, current.
    comms::cMat4 m = I();
    m.m[12] = 5;
    c->SetBranchTransform(m);
    c->volume->SetTransform(m);
    const int volumes = VolumeList.Count();
    EXPECT_TRUE(DropBranch(c, a, "Root", "Root", 50, 0, 20, DropKeys{true, false, false}));
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    VoxTreeBranch* copy = VoxLayerTree.ChildObjects[2];
    EXPECT_STREQ(copy->Name.c_str(), "A_copy");
    EXPECT_EQ(VolumeList.Count(), volumes + 1);
    EXPECT_FLOAT_EQ(copy->transform.m[12], 5);
    EXPECT_FLOAT_EQ(copy->volume->volumeToWorld.m[12], 5);
    EXPECT_EQ(copy->volume->FindCell(0, 0, 0)->uniform, 0xFFFF);
    EXPECT_EQ(CurrentVolume, copy->volume);
    EXPECT_EQ(b->ChildObjects[1], a);  // the source stays
}

TEST_F(LayerCopies, SelectMarksOneBranchAndMakesItCurrent) {
    VoxTreeBranch* a = Layer(&VoxLayerTree, "A");
    VoxTreeBranch* b = Layer(&VoxLayerTree, "B");
    a->current = true;
    const uint16_t counter = VoxelChangeCounter;
    b->Select();
    EXPECT_FALSE(a->current);
    EXPECT_TRUE(b->current);
    EXPECT_EQ(CurrentVolume, b->volume);
    EXPECT_EQ(VoxelChangeCounter, uint16_t(counter + 1));
    VoxLayerTree.Select();  // no volume: nothing
    EXPECT_TRUE(b->current);
}

}  // namespace
}  // namespace voxel
