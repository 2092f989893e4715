// Show and ghost toggles of the layer tree, the hidden space and the
// inversions of hidden matter, vertex marks and the pose selection.
#include <cmath>

#include <gtest/gtest.h>

#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/render/layer_visibility.h"

namespace voxel {
namespace {

class LayerVisibility : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
    }
    void TearDown() override {
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        paint::HideMaskMode = 0;
        VoxelScene::TearDown();
    }
    static VoxTreeBranch* Layer(VoxTreeBranch* parent, bool visible = true) {
        return AddBranch(parent, NewVolume(), false, visible);
    }
    static int Steps() { return scene::UndoStore().cursor; }
    // A meshed cell (0, 0, 0) whose vertices carry the given pose weights in
    // their normals' length and the given marks.
    static VolumeObject* MeshedVolume(std::initializer_list<float> weights, uint16_t mark = 0) {
        VolumeObject* v = NewVolume();
        VoxelCell* c = v->GetCell(0, 0, 0, true);
        c->EnsureMesh();
        for (float w : weights) {
            CellVertex x{};
            x.normal[2] = 1 + w;
            x.freeze = mark;
            c->mesh->vertices.Add(x);
        }
        return v;
    }
    static float Weight(VolumeObject* v, int i) {
        const CellVertex& x = v->FindCell(0, 0, 0)->mesh->vertices[i];
        return std::sqrt(x.normal[0] * x.normal[0] + x.normal[1] * x.normal[1] + x.normal[2] * x.normal[2]) - 1;
    }
    testing_support::TempUserDataFolder data;
};

TEST_F(LayerVisibility, AltTogglesRestoreWhatTheyChanged) {
    VoxTreeBranch* a = Layer(&VoxLayerTree);
    VoxTreeBranch* b = Layer(&VoxLayerTree);
    VoxTreeBranch* child = Layer(b);
    VoxTreeBranch* hidden = Layer(&VoxLayerTree, false);
    CurrentVolume = a->volume;
    // Alt on the child's Visible: it and its parent stay, the others go.
    EXPECT_TRUE(ApplyBranchMemberChange(*child, "Visible", true));
    EXPECT_FALSE(a->Visible);
    EXPECT_EQ(a->volume->visible, 0);
    EXPECT_TRUE(b->Visible);
    EXPECT_TRUE(child->Visible);
    EXPECT_FALSE(hidden->Visible);
    // The second use brings back exactly the layers the first one hid.
    EXPECT_TRUE(ApplyBranchMemberChange(*child, "Visible", true));
    EXPECT_TRUE(a->Visible);
    EXPECT_EQ(a->volume->visible, 1);
    EXPECT_FALSE(hidden->Visible);
    EXPECT_EQ(Steps(), 2);

    EXPECT_TRUE(ApplyBranchMemberChange(*a, "Ghost", true));
    EXPECT_FALSE(a->Ghost);
    EXPECT_TRUE(b->Ghost);
    EXPECT_TRUE(child->Ghost);
    EXPECT_FALSE(hidden->Ghost);
    EXPECT_TRUE(ApplyBranchMemberChange(*a, "Ghost", true));
    EXPECT_FALSE(b->Ghost);
    EXPECT_FALSE(child->Ghost);

    // Without Alt the volume follows the member and the edit is not taken.
    a->Visible = false;
    EXPECT_FALSE(ApplyBranchMemberChange(*a, "Visible", false));
    EXPECT_EQ(a->volume->visible, 0);
    ShowSubtree(b);
    EXPECT_FALSE(a->Visible);
    ShowAllLayers();
    EXPECT_TRUE(a->Visible);
    EXPECT_TRUE(hidden->Visible);
    EXPECT_EQ(hidden->volume->visible, 1);
}

TEST_F(LayerVisibility, UnhideAllAddsTheHiddenSpaceBackSaturating) {
    VolumeObject* v = NewVolume();
    v->name.Set("Clay");
    CurrentVolume = v;
    v->GetCell(0, 0, 0, true)->uniform = 40000;
    v->GetCell(4, 0, 0, true)->flags |= kCellMark;
    // Without a hidden space only the marks go: no step.
    UnhideAll();
    EXPECT_EQ(v->FindCell(4, 0, 0)->flags & kCellMark, 0);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 40000);
    EXPECT_EQ(Steps(), 0);

    VolumeObject* h = PrepareHiddenSpace(*v, true).to;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(v->hiddenCompanion, h);
    EXPECT_STREQ(h->name.c_str(), "Clay_HiddenSpace");
    EXPECT_EQ(h->visible, 0);
    EXPECT_TRUE(Listed(h));
    EXPECT_EQ(PrepareHiddenSpace(*v, false).from, h);  // unhiding takes from it
    h->GetCell(0, 0, 0, true)->uniform = 30000;
    h->GetCell(7, 0, 0, true)->uniform = 1000;
    UnhideAll();
    EXPECT_EQ(v->FindCell(0, 0, 0)->SampleAt(0), 65535);
    EXPECT_EQ(v->FindCell(7, 0, 0)->SampleAt(100), 1000);
    EXPECT_EQ(h->FindCell(0, 0, 0)->SampleAt(0), 0);
    EXPECT_EQ(h->FindCell(0, 0, 0)->flags & (kCellInside | kCellOutside), kCellOutside);
    EXPECT_EQ(Steps(), 1);
    // A volume parked in the cache is left alone.
    h->GetCell(0, 0, 0)->uniform = 5;
    v->inCache = 1;
    EXPECT_FALSE(MergeHiddenSpace(*v));
    EXPECT_EQ(h->FindCell(0, 0, 0)->uniform, 5);
}

TEST_F(LayerVisibility, InvertHideTwiceRestores) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    v->GetCell(0, 0, 0, true)->uniform = 50000;
    VoxelCell* c = v->GetCell(1, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 50);
    VolumeObject* h = EnsureHiddenSpace(*v);
    h->GetCell(5, 0, 0, true)->uniform = 60000;

    InvertHide();
    EXPECT_EQ(v->FindCell(5, 0, 0)->SampleAt(0), 60000);
    EXPECT_EQ(v->FindCell(0, 0, 0)->SampleAt(0), 0);
    EXPECT_EQ(h->FindCell(0, 0, 0)->SampleAt(0), 50000);
    EXPECT_EQ(h->FindCell(1, 0, 0)->SampleAt(700), 35000);
    InvertHide();
    EXPECT_EQ(v->FindCell(0, 0, 0)->SampleAt(0), 50000);
    EXPECT_EQ(v->FindCell(1, 0, 0)->SampleAt(700), 35000);
    EXPECT_EQ(v->FindCell(5, 0, 0)->SampleAt(0), 0);
    EXPECT_EQ(h->FindCell(5, 0, 0)->SampleAt(0), 60000);
    EXPECT_EQ(h->FindCell(1, 0, 0)->SampleAt(700), 0);
    EXPECT_EQ(Steps(), 2);

    // Tool mode 19 flips the hidden-cell marks, surface mode the vertex marks.
    CurrentVoxMode = 19;
    InvertHide();
    EXPECT_NE(v->FindCell(0, 0, 0)->flags & kCellMark, 0);
    CurrentVoxMode = 0;
    VolumeObject* s = MeshedVolume({0, 0}, 1);
    s->FindCell(0, 0, 0)->mesh->vertices[1].freeze = 300;
    s->surfaceMode = 1;
    CurrentVolume = s;
    InvertHide();
    EXPECT_EQ(s->FindCell(0, 0, 0)->mesh->vertices[0].freeze, 0);
    EXPECT_EQ(s->FindCell(0, 0, 0)->mesh->vertices[1].freeze, 1);
}

TEST_F(LayerVisibility, PoseInversionWithOneRestoringStep) {
    scene::RegisterUndoMakers();
    VolumeObject* v = MeshedVolume({0.25f, 1.0f, 0.0f}, 1);
    VolumeObject* full = MeshedVolume({1.0f, 1.0f});
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, full);
    VoxTreeBranch* inst = AddBranch(&VoxLayerTree, full, true);
    a->current = b->current = inst->current = true;
    CurrentVolume = v;
    // Each selected volume once; the instance adds nothing.
    ASSERT_EQ(PoseSelectionTargets().size(), 2u);
    GetVoxelTool().InvertPoseSelection();
    EXPECT_NEAR(Weight(v, 0), 0.75f, 5e-5f);
    EXPECT_NEAR(Weight(v, 1), 0.0f, 5e-5f);
    EXPECT_NEAR(Weight(v, 2), 1.0f, 5e-5f);
    EXPECT_EQ(v->FindCell(0, 0, 0)->mesh->vertices[0].freeze, 1);  // stays hidden
    EXPECT_EQ(v->pendingRegion.Count(), 1);
    // A cell of full weights ends with all weights 0.
    EXPECT_NEAR(Weight(full, 0), 0.0f, 1e-6f);
    ASSERT_EQ(Steps(), 1);
    // Undo runs the inversion again on the same volumes, whatever is
    // selected now, and stores its own step for redo.
    a->current = b->current = false;
    scene::UndoStep();
    EXPECT_NEAR(Weight(v, 0), 0.25f, 5e-5f);
    EXPECT_NEAR(Weight(v, 2), 0.0f, 5e-5f);
    EXPECT_NEAR(Weight(full, 0), 1.0f, 5e-5f);
    EXPECT_EQ(scene::UndoStore().cursor, 0);
}

TEST_F(LayerVisibility, VertexMarksInvertAroundHiddenVertices) {
    VolumeObject* v = MeshedVolume({0, 0, 0});
    PtrDynArray<CellVertex>& vs = v->FindCell(0, 0, 0)->mesh->vertices;
    vs[0].freeze = 1;
    vs[1].freeze = 65534;  // would become the hidden value: becomes 0
    vs[2].freeze = 1000;
    InvertVertexMarks(*v);
    EXPECT_EQ(vs[0].freeze, 1);
    EXPECT_EQ(vs[1].freeze, 0);
    EXPECT_EQ(vs[2].freeze, 64535);
    EXPECT_NEAR(Weight(v, 2), 1000 / 65535.0f, 1e-5f);
    // With the hide-marks setting on the hidden matter is inverted instead.
    paint::HideMaskMode = 1;
    v->surfaceMode = 1;
    InvertVertexMarks(*v);
    EXPECT_EQ(vs[0].freeze, 0);
    EXPECT_EQ(vs[1].freeze, 1);
}

}  // namespace
}  // namespace voxel
