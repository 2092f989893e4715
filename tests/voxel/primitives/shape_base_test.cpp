// The shape base: the detail level, the preset key, the preview passes, the
// point record, and the road's ends in the voxel tool: Enter's merge mode,
// the region of the edit and the tool's own scheme.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/xmlnode.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "comms/render/vertexformat.h"
#include "platform/win32/keyboard.h"
#include "tests/voxel/handle_view.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/primitives/primitives.h"
#include "voxel/primitives/transform_gizmos.h"
#include "voxel/layers/model_preview.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cVec3;

// Keeps the base's defaults for everything except its class name and the merge, which only notes
// the volume and mode it was given. Tests can thus check the call without any cell being changed.
class SpherePrim : public BasePrim {
public:
    const char* GetClassName() const override { return "SpherePrim"; }
    std::vector<std::pair<VolumeObject*, int>> merges;
    void MergeIntoVolume(VolumeObject* v, int mode) override { merges.emplace_back(v, mode); }
};

class ShapeBase : public testing::HandleView {
protected:
    // The current shape, the detail level and the inversion of mode 38 are shared beyond a single
    // test, so they are put back here even when a test stops early at a failed assertion.
    void TearDown() override {
        CurrentPrimitive.ResetMembers(&CurrentPrimitive);
        BasePrim::DetailsLevel = 1;
        SetInvertActionOfMode(38, false);
        HandleView::TearDown();
    }
};

TEST_F(ShapeBase, TheDetailLevelIsRepairedOnEveryReadAndIsOneOutsideSurfaceMode) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    v->surfaceMode = 1;
    struct Case {
        // Zero becomes 1 rather than the lower limit; any other value is clamped to 0.01 to 32, so
        // -3 reads as 0.01 and 100 as 32.
        float stored, read;
    } cases[] = {{0, 1}, {100, 32}, {0.001f, 0.01f}, {-3, 0.01f}, {2.5f, 2.5f}, {32, 32}};
    for (const Case& c : cases) {
        BasePrim::DetailsLevel = c.stored;
        EXPECT_FLOAT_EQ(GetPrimDetailsLevel(), c.read) << c.stored;
        // The read also writes the repaired value back into the stored level.
        EXPECT_FLOAT_EQ(BasePrim::DetailsLevel, c.read) << c.stored;
    }
    EXPECT_TRUE(IsCurrentVolumeInSurfaceMode());
    v->surfaceMode = 0;
    BasePrim::DetailsLevel = 0;
    EXPECT_EQ(GetPrimDetailsLevel(), 1);
    // Outside surface mode the answer is 1 whatever is stored, and a valid stored level must
    // survive for the return to surface mode.
    BasePrim::DetailsLevel = 3;
    EXPECT_EQ(GetPrimDetailsLevel(), 1);
    EXPECT_EQ(BasePrim::DetailsLevel, 3);
    CurrentVolume = nullptr;
    EXPECT_FALSE(IsCurrentVolumeInSurfaceMode());
}

TEST_F(ShapeBase, TheBaseOperationsAnswerTheirDefaults) {
    SpherePrim s;
    comms::cStr key;
    s.GetPresetKey(key);
    EXPECT_STREQ(key.c_str(), "prm_SpherePrim");
    // The key still holds the preset key from the call above, so the empty result proves that the
    // text is replaced and not left or appended to.
    s.GetPresetSubKey(key);
    EXPECT_STREQ(key.c_str(), "");
    EXPECT_EQ(s.GetPlacer(), nullptr);
    EXPECT_EQ(s.GetVariantIndex(), 0);
    EXPECT_TRUE(s.MergesAsMesh());
    EXPECT_STREQ(s.GetGroupName(), "");
    EXPECT_FALSE(s.PlacerKey(' '));
    EXPECT_FALSE(s.PlacerPress());
    // Four different values, so that a swapped or skipped field would show in the copy.
    s.GeneralIndex = 4, s.BaseIndex = 3, s.SubIndex = 2, s.CurIndex = 1;
    SpherePrim other;
    s.CopyIdentityTo(other);
    EXPECT_EQ(other.GeneralIndex, 4);
    EXPECT_EQ(other.BaseIndex, 3);
    EXPECT_EQ(other.SubIndex, 2);
    EXPECT_EQ(other.CurIndex, 1);
}

TEST_F(ShapeBase, ThePreviewDrawsTwoGreyPassesAndNothingWhileHidden) {
    // One triangle drawn from memory, so the recording renderer sees it.
    auto mesh = std::make_unique<comms::BaseMesh>();
    mesh->Create(3, 3, comms::VF_PosNormalTex);
    auto* v = static_cast<PreviewVertex*>(mesh->GetVertices());
    for (int i = 0; i < 3; ++i) v[i] = PreviewVertex{{float(i), float(i == 2), 0}, {0, 0, 1}, 0, 0};
    uint16_t* idx = mesh->GetIndices16();
    for (int i = 0; i < 3; ++i) idx[i] = uint16_t(i);
    mesh->SetNumVertices(3);
    mesh->SetNumIndices(3);
    SpherePrim s;
    // The translation sits in elements 12 to 14 of the matrix, so the draws below must carry 1 in
    // element 12 and 3 in element 14.
    const comms::cMat4 at = comms::cMat4::TranslationXYZ(1, 2, 3);
    s.DrawPreviewMesh(mesh.get(), at);
    const std::vector<std::vector<float>> colours = renderer.ConstantValues("Color");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], (std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(colours[1], (std::vector<float>{0.5f, 0.5f, 0.5f, 0.7f}));
    ASSERT_EQ(renderer.draws.size(), 2u);
    // The passes must differ in depth state as well as in colour; with the same state the second
    // would not treat covered parts differently from the first.
    EXPECT_NE(renderer.draws[0].depthState, renderer.draws[1].depthState);
    for (const auto& d : renderer.draws) {
        EXPECT_EQ(d.world[12], 1);
        EXPECT_EQ(d.world[14], 3);
        EXPECT_EQ(d.cullMode, 0);
    }
    // Drawing must not leave the shape's placement behind as the world matrix for whatever is
    // drawn next.
    EXPECT_EQ(comms::cRender::GetWorldMatrix()[12], 0);
    renderer.draws.clear();
    s.Hidden = 1;
    s.DrawPreviewMesh(mesh.get(), at);
    EXPECT_TRUE(renderer.draws.empty());
}

// Only the names of the registered members are compared: one entry named 3, then one % for each
// coordinate. The row number 5 does not appear among them.
TEST_F(ShapeBase, APointRowStoresItsPositionAsThreeFieldsOfOneRow) {
    Pt3D p;
    p.Row = 5;
    p.x = 1, p.y = -2, p.z = 3.5f;
    p.RegisterMembers();
    std::vector<std::string> names;
    for (int i = 0; i < p.GetMemberCount(); ++i) names.push_back(p.GetMemberName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"3", "%", "%", "%"}));
}

TEST_F(ShapeBase, EnterMergesTheShapeAddingOrCuttingByCtrlTheModesInversionAndShift) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    CurrentVoxMode = 38;
    auto* shape = new SpherePrim();
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = shape;
    struct Case {
        bool ctrl, shift, inverted;
        // Ctrl and the inversion cancel each other: exactly one of them means cut, both or neither
        // mean add (0). Shift matters only for a cut, turning mode 1 into 2. So Ctrl with
        // inversion gives 0, and Shift with inversion gives 2.
        int mode;
    } cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {true, true, false, 2}, {false, true, false, 0},
        {false, false, true, 1},  {false, true, true, 2},  {true, false, true, 0},
    };
    for (const Case& c : cases) {
        SetInvertActionOfMode(38, c.inverted);
        Key(win32::VK_CONTROL, c.ctrl);
        Key(win32::VK_SHIFT, c.shift);
        // The notes are emptied for each case, so a size of one means that this key press merged
        // exactly once.
        shape->merges.clear();
        EXPECT_TRUE(GetVoxelTool().OnKeyDown(13));
        ASSERT_EQ(shape->merges.size(), 1u);
        EXPECT_EQ(shape->merges[0].first, v);
        EXPECT_EQ(shape->merges[0].second, c.mode) << c.ctrl << c.shift << c.inverted;
    }
    Key(win32::VK_CONTROL, false);
    Key(win32::VK_SHIFT, false);
    // X, Y and Z are kept for the handles' axis locks.
    EXPECT_TRUE(GetVoxelTool().OnKeyDown('Y'));
    // Without a shape Enter is still taken and nothing happens.
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    EXPECT_TRUE(GetVoxelTool().OnKeyDown(13));
    CurrentVolume = nullptr;
}

TEST_F(ShapeBase, TheEditRegionIsTheBoxOfTheChangedCells) {
    VolumeObject* v = NewVolume();
    // An empty box has its min above its max, and it must stay that way while no cell carries the
    // changed flag.
    LastEditBounds = comms::cBounds::Empty();
    RecordEditBounds(*v);
    EXPECT_GT(LastEditBounds.min.x, LastEditBounds.max.x);  // nothing changed
    v->GetCell(2, 0, -1, true)->flags |= kCellChanged;
    // This cell exists but its flag is cleared, so it must not widen the box.
    v->GetCell(0, 1, 0, true)->flags &= uint8_t(~kCellChanged);
    RecordEditBounds(*v);
    // A cell is 8 units wide and its centre lies 4 units in, so cell (2, 0, -1) gives (20, 4, -4)
    // in volume space. With a single changed cell both ends of the box fall on that centre, once
    // it is moved to world space.
    cVec3 expected(2 * 8 + 4, 4, -8 + 4);
    v->VolumeToWorld(expected);
    EXPECT_NEAR((LastEditBounds.min - expected).Length(), 0, 1e-4f);
    EXPECT_NEAR((LastEditBounds.max - expected).Length(), 0, 1e-4f);
}

// Covers the scheme that belongs to the tool itself rather than to a shape. It has to be shown
// before a frame update can hover its handle, and hovering alone does not make it busy; a press in
// a placement mode does.
TEST_F(ShapeBase, TheToolsOwnSchemeRunsTheBoxHandleInThePlacementModes) {
    VoxelSculptTool& tool = GetVoxelTool();
    EXPECT_FALSE(tool.PlacerScheme.shown);
    auto* h = new BoundSpherePrim();
    h->PickRadius = 1;
    tool.PlacerScheme.AddHandle(h);
    PointerOver(cVec3(0, 0, 0));
    HandlesFrameUpdate();
    EXPECT_FALSE(h->Hovered);  // not shown: nothing happens
    TogglePlacerScheme(true);
    HandlesFrameUpdate();
    EXPECT_TRUE(h->Hovered);
    EXPECT_TRUE(tool.IsPointerOnToolHandle());
    EXPECT_FALSE(PlacerSchemeBusy());
    CurrentVoxMode = 21;
    tool.OnLeftButtonDown();
    EXPECT_TRUE(PlacerSchemeBusy());
    // Hiding the scheme ends the busy state at once, although no button release was sent.
    TogglePlacerScheme(false);
    EXPECT_FALSE(PlacerSchemeBusy());
    // The tool is shared and outlives the test, so the added handle has to be taken out of its
    // scheme again.
    tool.PlacerScheme.handles.ResetMembers(&tool.PlacerScheme.handles);
}

}  // namespace
}  // namespace voxel
