// The voxel tool's input services, mode-list merge, branch naming and the
// slot answers that an extension overrides.
#include <gtest/gtest.h>

#include <string>

#include "ClassEngine/baseclass.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/support/dialogs.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/tool/room_services.h"
#include "voxel/brush/tool_input.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/render/voxel_frame.h"

namespace voxel::testing {
namespace {

// Checks the voxel tool's smaller services against global state: the tests set the current mode,
// volume, extension and stroke, call one helper and compare the result by exact value. The
// extension class below answers with whatever its constructor was given, so each test picks the
// anchors, beta mark and stroke flags it needs. Extensions are registered into a shared list whose
// order matters, and the fixture empties that list before and after every test. Geometry tests
// build small meshes by hand so that the expected numbers can be worked out on paper.
class ListedExtension : public VoxelExtension {
public:
    ListedExtension(const char* name, int voxelAnchor, int surfaceAnchor, bool beta, int flags = 1)
        : name_(name), voxelAnchor_(voxelAnchor), surfaceAnchor_(surfaceAnchor), beta_(beta), flags_(flags) {}
    const char* GetName() override { return name_; }
    int VoxelListAnchor() override { return voxelAnchor_; }
    int SurfaceListAnchor() override { return surfaceAnchor_; }
    bool IsBetaTool() override { return beta_; }
    int StrokeFlags() override { return flags_; }
    bool PenOptionQueryA() override { return false; }

private:
    // The pointer is kept and the text is not copied, so the name must outlive the extension. The
    // tests pass string literals.
    const char* name_;
    int voxelAnchor_, surfaceAnchor_;
    bool beta_;
    int flags_;
};

// The extension list, the current extension and the beta switch are globals that outlive a test,
// so the fixture saves or clears them on both sides. The base scene is set up first and torn down
// last.
class ToolInput : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        beta = ui::opt::ShowBetaTools;
    }
    void TearDown() override {
        ui::opt::ShowBetaTools = beta;
        // Dropped before the list is emptied, so the global does not go on pointing at an
        // extension the list no longer holds.
        CurrentVoxExtension = nullptr;
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        SurfaceScene::TearDown();
    }
    bool beta = false;
};

// In the first merge "Both" uses its surface anchor 2 and lands after "two", at index 2; its voxel
// anchor 1 would have put it at index 1. "Beta" is hidden, and "Nowhere" has anchor 7, which
// matches no entry, so it is left out: 2 + 1 = 3 entries.
TEST_F(ToolInput, MergeAnchorsBySurfacePositionFirstAndFiltersBetaTools) {
    RegisterVoxelExtension(new ListedExtension("Both", 1, 2, false));
    RegisterVoxelExtension(new ListedExtension("Beta", 1, 1, true));
    RegisterVoxelExtension(new ListedExtension("Nowhere", 7, 7, false));
    ui::opt::ShowBetaTools = false;
    Enumerator list;
    list.Add("one", 1);
    list.Add("two", 2);
    MergeExtensionsIntoList(list, true, true, false);
    ASSERT_EQ(list.OwnCount(), 3);
    EXPECT_STREQ(list.GetName(2), "Both");
    // The value follows from being registered first, not from the third place in the list.
    EXPECT_EQ(list.GetValue(2), kFirstExtensionMode);
    // The voxel list alone anchors by the voxel position; beta tools shown.
    ui::opt::ShowBetaTools = true;
    Enumerator voxelList;
    voxelList.Add("one", 1);
    voxelList.Add("two", 2);
    MergeExtensionsIntoList(voxelList, true, false, false);
    ASSERT_EQ(voxelList.OwnCount(), 4);
    // Both extensions anchor at 1 here. The one registered later ends up nearer the anchor, giving
    // one, Beta, Both, two.
    EXPECT_STREQ(voxelList.GetName(1), "Beta");
    EXPECT_STREQ(voxelList.GetName(2), "Both");
}

TEST_F(ToolInput, SlotAnswersWithAndWithoutAnExtension) {
    VoxelSculptTool& tool = GetVoxelTool();
    // Without an extension the mode alone decides both answers, and the two are independent: mode
    // 28 has no stroke flags yet allows area strokes, while mode 34 is the reverse.
    struct Case {
        int mode;
        int flags;
        bool area;
    } cases[] = {{0, 1, true}, {9, 10, true}, {14, 0, false}, {28, 0, true}, {34, 9, false}, {33, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CurrentVoxMode = c.mode;
        EXPECT_EQ(tool.GetStrokeFlags(), c.flags);
        EXPECT_EQ(tool.AllowsAreaStrokes(), c.area);
    }
    auto* e = new ListedExtension("Flags", -1, -1, false, 3);
    RegisterVoxelExtension(e);
    CurrentVoxExtension = e;
    // The extension's flags replace those of every mode tried, but area strokes still depend on
    // the mode: 0 and 9 allowed them above and now refuse, while 28 to 30 allow them.
    for (int mode : {0, 9, 14, 28, 29, 30, 34}) {
        SCOPED_TRACE(mode);
        CurrentVoxMode = mode;
        EXPECT_EQ(tool.GetStrokeFlags(), 3);
        EXPECT_EQ(tool.AllowsAreaStrokes(), mode >= 28 && mode <= 30);
    }
    // 210 falls through a false extension answer to the mode test.
    CurrentVoxMode = 5;
    EXPECT_TRUE(tool.VoxelFrameQueryA());
    CurrentVoxMode = 3;
    paint::StrokeMode = 0;
    EXPECT_FALSE(tool.VoxelFrameQueryA());
}

// The digits after the base word are dropped, not counted on from: "Volume003" leads to 000, not
// 004.
TEST_F(ToolInput, BranchNamesCountFromZeroAfterTheBaseWord) {
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, nullptr);
    a->Name.Set("Volume003");
    VoxTreeBranch* b = NewBranchWithUniqueName(a, true, "Volume");
    EXPECT_STREQ(b->Name.c_str(), "Volume000");
    // Number 000 counts as taken once this branch is in the tree, which is why the next name is
    // 001. The other new branches never join the tree, so the test deletes them itself.
    VoxLayerTree.ChildObjects.Add(b);
    VoxTreeBranch* c = NewBranchWithUniqueName(a, true, "Volume");
    EXPECT_STREQ(c->Name.c_str(), "Volume001");
    delete c;
    // A base word that the name lacks keeps the whole name.
    a->Name.Set("Head");
    VoxTreeBranch* d = NewBranchWithUniqueName(a, true, "Volume");
    EXPECT_STREQ(d->Name.c_str(), "HeadVolume000");
    delete d;
}

// The callback returns false whether the text is refused, confirmed or has no branch to go to, so
// the result must be read from the branch name and the row text.
TEST_F(ToolInput, RenameTakesTheConfirmedTextOnly) {
    VoxTreeBranch* branch = AddBranch(&VoxLayerTree, nullptr);
    branch->Name.Set("Body");
    ui::TextWidget* row = new ui::TextWidget();
    row->Text = "Body";
    testing_support::ScriptedDialogs boxes;
    std::string shown;
    bool confirm = false;
    boxes.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        shown = r.text;
        if (confirm) *out = "Head";
        return confirm;
    };
    EXPECT_FALSE(TreeItemRenameCallback(row, branch));
    EXPECT_EQ(shown, "Body");
    EXPECT_STREQ(branch->Name.c_str(), "Body");
    EXPECT_EQ(row->Text, "Body");
    confirm = true;
    EXPECT_FALSE(TreeItemRenameCallback(row, branch));
    EXPECT_STREQ(branch->Name.c_str(), "Head");
    EXPECT_EQ(row->Text, "Head");
    // Emptied so that text left from the earlier calls cannot hide the answer: still empty
    // afterwards means the input box was not opened for a null branch.
    shown.clear();
    EXPECT_FALSE(TreeItemRenameCallback(row, nullptr));
    EXPECT_TRUE(shown.empty());
    delete row;
}

// One volume stands under two branches. The owner takes the volume's transform (x = 1), the
// instance keeps its own (x = 5) but still receives the cache name, and the group, having no
// volume, loses its translation (9 becomes 0).
TEST_F(ToolInput, RefreshKeepsInstanceTransforms) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::TranslationXYZ(1, 2, 3));
    v->cachePath.Set("cache.vox");
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* instance = AddBranch(owner, v, true);
    instance->SetBranchTransform(comms::cMat4::TranslationXYZ(5, 0, 0));
    VoxTreeBranch* group = AddBranch(owner, nullptr);
    group->SetBranchTransform(comms::cMat4::TranslationXYZ(9, 9, 9));
    RefreshBranchesFromVolumes(&VoxLayerTree);
    EXPECT_EQ(owner->transform.m[12], 1);
    EXPECT_EQ(instance->transform.m[12], 5);
    EXPECT_STREQ(instance->CacheName.c_str(), "cache.vox");
    EXPECT_EQ(group->transform.m[12], 0);
}

TEST_F(ToolInput, ContentTestsAndStrokeStateClearing) {
    EXPECT_FALSE(HasVoxelContent());
    VolumeObject* a = NewVolume();
    CurrentVolume = a;
    EXPECT_FALSE(HasVoxelContent());
    NewVolume();
    EXPECT_TRUE(HasVoxelContent());  // two volumes, however empty
    EXPECT_TRUE(IsSceneEmpty());
    // Cells are 8 units wide, so cell (1, 0, 0) begins at x = 8, where the triangle lies. One
    // triangle is enough to end the empty state.
    CellMesh& m = MeshAt(*a, 1, 0, 0);
    Triangle(m, Vertex(m, 8, 0, 0), Vertex(m, 9, 0, 0), Vertex(m, 8, 1, 0));
    EXPECT_FALSE(IsSceneEmpty());

    LockedBrushPlane[2] = 4;
    MirroredPassCount = 3;
    ClearVoxelStrokeState();
    EXPECT_EQ(LockedBrushPlane[2], 0);
    EXPECT_EQ(MirroredPassCount, 0);

    BuildSphereStencils();
    EXPECT_GT(SphereStencilCounts[0], 0);
    for (int t = 0; t < 8; ++t) EXPECT_GT(SphereStencilCounts[t], 0);
    const int first = SphereStencilCounts[0];
    // A second build must start afresh; if it appended to the first, the count would grow.
    BuildSphereStencils();
    EXPECT_EQ(SphereStencilCounts[0], first);
    int rect[4];
    // Coordinates are cut down, not rounded: 10.7 gives 10 - 2 = 8, where rounding would give 9,
    // and 3.2 gives 3 - 2 = 1.
    PixelRectAround(10.7f, 3.2f, rect);
    EXPECT_EQ(rect[0], 8);
    EXPECT_EQ(rect[1], 1);
}

TEST_F(ToolInput, RoomWidgetHelpersAndTetraDirections) {
    // The popup opens on the side away from the panel's middle.
    EXPECT_EQ(LayerTreePopupWidth(0, 400, 350), 350 - 24 - 64);
    // 100 lies left of the middle, 200, so the width is measured to the right edge: 236.
    EXPECT_EQ(LayerTreePopupWidth(0, 400, 100), 400 - 100 - 64);
    EXPECT_EQ(LayerTreePopupWidth(0, 400, 390), 390 - 24 - 64);
    // 200 - 60 - 64 leaves 76, which is raised to the minimum of 128.
    EXPECT_EQ(LayerTreePopupWidth(0, 200, 60), 128);

    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    // Surface mode 0 lowers the top byte from FF to 60 and keeps the other three. Any colour
    // passes unchanged in mode 1 or with no current volume.
    v->surfaceMode = 0;
    EXPECT_EQ(VoxelMenuItemColour(0xFFA0B0C0u), 0x60A0B0C0u);
    v->surfaceMode = 1;
    EXPECT_EQ(VoxelMenuItemColour(0xFFA0B0C0u), 0xFFA0B0C0u);
    CurrentVolume = nullptr;
    EXPECT_EQ(VoxelMenuItemColour(0xFFA0B0C0u), 0xFFA0B0C0u);

    ui::BaseWidget parent;
    ui::BaseWidget* bar = new ui::BaseWidget();
    parent.Width = 300, parent.Height = 200, parent.Flags = 3;
    parent.AddChild(bar);
    // The bar is placed from its parent's size, so it must be added first: Y = 200 - 23 and width
    // = 300 - 1.
    PlaceBottomBar(bar);
    EXPECT_EQ(bar->X, 1);
    EXPECT_EQ(bar->Y, 177);
    EXPECT_EQ(bar->Width, 299);
    EXPECT_EQ(bar->Height, 20);
    // Acts on the parent, not on the bar passed in: 3 loses its lowest bit and becomes 2.
    ClearParentFlag(bar);
    EXPECT_EQ(parent.Flags, 2);
    bar->Flags = 0;
    MarkRowWithSurfaceCache(bar, v);
    EXPECT_EQ(bar->Flags, 0);

    comms::cVec3 c(1, 2, 3);
    ApplySurfaceColourGain(c);
    EXPECT_EQ(c.z, 6);
    BaseClass* held = new BaseClass();
    // Takes the pointer by reference and nulls it, so the caller is not left holding a deleted
    // object.
    DeleteHeldObject(held);
    EXPECT_EQ(held, nullptr);

    // Every volume fixes the four directions: unit length, mean zero.
    comms::cVec3 sum(0, 0, 0);
    for (const comms::cVec3& d : TetraDirectionTable) {
        EXPECT_NEAR(d.Length(), 1, 1e-5f);
        sum = sum + d;
    }
    EXPECT_LT(sum.Length(), 0.05f);
}

TEST_F(ToolInput, BrushPlaneProjectionOnlyInModeFour) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // A square at z = 4 whose normals face -z. Both triangles are wound to agree with that: for a,
    // c, b the cross product of the edges has z = 8 * 0 - 8 * 8 = -64.
    const int a = Vertex(m, 0, 0, 4, 0, 0, -1), b = Vertex(m, 8, 0, 4, 0, 0, -1);
    const int c = Vertex(m, 8, 8, 4, 0, 0, -1), d = Vertex(m, 0, 8, 4, 0, 0, -1);
    Triangle(m, a, c, b);
    Triangle(m, a, d, c);
    // Comes after both triangles are in the mesh, since the tree is built from what the volume
    // then holds.
    BuildOctree(*v);
    CurrentVolume = v;
    paint::PenRadius = 100;
    paint::Stroke.ViewDir.Set(0, 0, -1);
    // The stroke normal points out of the surface, as the pick leaves it.
    paint::Stroke.PenNormal.Set(0, 0, 1);
    comms::cVec3 p(2, 3, 20);
    CurrentVoxMode = 0;
    // Mode 0 leaves the point untouched, so the mode 4 call below starts from the same z = 20 and
    // drops it 16 units along the view direction, with x unchanged.
    GetVoxelTool().VoxelStateHook(&p);
    EXPECT_EQ(p.z, 20);
    CurrentVoxMode = 4;
    GetVoxelTool().VoxelStateHook(&p);
    EXPECT_NEAR(p.z, 4, 1e-4f);
    EXPECT_NEAR(p.x, 2, 1e-4f);
    EXPECT_EQ(paint::Stroke.PenNormal.z, 1);  // the stroke normal is kept
}

}  // namespace
}  // namespace voxel::testing
