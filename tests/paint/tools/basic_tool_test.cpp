#include "paint/tools/basic_tool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/binstream.h"
#include "paint/pens/pen_shape.h"
#include "scene/model/paint_scene.h"
#include "tests/paint/fake_tool.h"
#include "ui/panels/panels.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using paint::BasicTool;
using paint_testing::FakeTool;
using paint_testing::Log;
using paint_testing::ToolTest;

// The real switches of the View menu and the voxel pick, put back afterwards.
class ToolBase : public ToolTest {
protected:
    void TearDown() override {
        ui::ShowVoxelsInPaintRoom = false;
        ui::ViewLowPoly = false;
        voxel::PickSuspended = false;
        voxel::PickIncludesHidden = false;
        voxel::CurrentVolume = nullptr;
        paint::CurrentPen = nullptr;
        ToolTest::TearDown();
    }
};

TEST_F(ToolBase, AToolThatOverridesNothingIsHarmless) {
    BasicTool tool;
    EXPECT_FLOAT_EQ(tool.GetOrderKey(), 100000.0f);
    EXPECT_TRUE(tool.IsListed());
    EXPECT_STREQ(tool.GetRoomName(), "Paint");
    EXPECT_STREQ(tool.GetHintKey(), "");
    EXPECT_STREQ(tool.GetWorkHintKey(), "");
    EXPECT_STREQ(tool.GetNameKey(), "");
    EXPECT_EQ(tool.GetMenuCommandCount(), 0);
    EXPECT_STREQ(tool.GetMenuCommandHint(0), "");
    EXPECT_EQ(tool.GetSceneChunkCount(), 1);
    tool.SetChunkIndex(0);
    EXPECT_EQ(tool.GetSceneChunkTag(), 0u);
    EXPECT_FALSE(tool.WritesChunkDirectly());
    EXPECT_FALSE(tool.LoadStoreFile("anything"));
    EXPECT_FLOAT_EQ(tool.GetDabSpacing(), 0.333f);
    EXPECT_EQ(tool.GetStrokeFlags(), 1);
    EXPECT_EQ(tool.GetModeTypeCount(), 10);
    EXPECT_EQ(tool.AddRoomMenus(nullptr, 3), -1);
    EXPECT_EQ(tool.GetIcon().index, 0);
    EXPECT_EQ(tool.GetCategory(), 0);
    EXPECT_EQ(tool.GetMenuCommandMenu(5), 0);
    EXPECT_FALSE(tool.IsActive());
    EXPECT_FALSE(tool.staysActive);
    EXPECT_EQ(tool.activationCount, 0);
    // Answers the frame step and the scene input widget rely on.
    EXPECT_TRUE(tool.UsesGenericStroke());
    EXPECT_TRUE(tool.SnapsCursorToSurface());
    EXPECT_TRUE(tool.TracksCursorPoint());
    EXPECT_TRUE(tool.KeepsSpecialPen());
    EXPECT_TRUE(tool.UsesStripsRow());
    EXPECT_TRUE(tool.UsesMaterialsRow());
    for (int row : {0, 1, 3}) EXPECT_TRUE(tool.UsesPenChannel(row));
    EXPECT_FALSE(tool.UsesStrokeOffset());
    EXPECT_FALSE(tool.IgnoresShiftConstraint());
    EXPECT_FALSE(tool.ShiftPressConstrains());
    EXPECT_FALSE(tool.LocksRadiusVariation());
    EXPECT_FALSE(tool.IsRadiusFixed());
    EXPECT_FALSE(tool.UsesColourDependence());
    EXPECT_FALSE(tool.WorksOnHiddenFaces());
    EXPECT_FALSE(tool.SpotPenFlag());
    EXPECT_FALSE(tool.AllowsInvert());
    EXPECT_TRUE(tool.AllowsUndo());
    EXPECT_TRUE(tool.TracksStrokeDirection());
    EXPECT_EQ(tool.GetPenPanelState(), 0);
    EXPECT_EQ(tool.GetMenuState(), 0);
    EXPECT_EQ(tool.GetOptionsPanelState(), 0);
    EXPECT_FALSE(tool.OnLeftButtonDown());
    EXPECT_FALSE(tool.OnKeyDown('A'));
    EXPECT_FALSE(tool.OnShortcutKey('A'));
    EXPECT_FALSE(tool.GetItemPreviewSize("x", nullptr, nullptr));
    char line[8] = "keep";
    tool.GetStatisticsLine(line, sizeof line);
    EXPECT_STREQ(line, "keep");
    // The stroke-mode selector offers every entry, 8 and 18 included.
    for (int entry = 0; entry < paint::kStrokeModeCount; ++entry)
        EXPECT_TRUE(paint::ToolAllowsStrokeMode(tool, entry)) << entry;
    EXPECT_FALSE(paint::ToolAllowsStrokeMode(tool, 19));
    EXPECT_FALSE(paint::ToolAllowsStrokeMode(tool, -1));
}

TEST_F(ToolBase, ActiveBasicToolStaysActiveAndIsNeverListed) {
    paint::ActiveBasicTool tool;
    EXPECT_TRUE(tool.staysActive);
    // It works beside the current tool: no tool list shows it.
    EXPECT_FALSE(tool.IsListed());
}

TEST_F(ToolBase, PressureCurveRangesStartAtThePenShapesZeroPressureRadius) {
    BasicTool tool;
    float range[2] = {-1, -1};
    tool.GetRadiusCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0.15f);  // a new pen shape's value
    EXPECT_FLOAT_EQ(range[1], 1.0f);
    paint::BasicPenShape pen;
    pen.ZeroPressureRadius = 0.4f;
    paint::CurrentPen = &pen;
    tool.GetRadiusCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0.4f);
    for (auto get : {&BasicTool::GetDepthCurveRange, &BasicTool::GetOpacityCurveRange,
                     &BasicTool::GetSpecularCurveRange, &BasicTool::GetSmoothingCurveRange}) {
        range[0] = range[1] = -1;
        (tool.*get)(range);
        EXPECT_FLOAT_EQ(range[0], 0.0f);
        EXPECT_FLOAT_EQ(range[1], 1.0f);
    }
}

// A tool with a mode list and a record of the mode set.
class ModeTool : public BasicTool {
public:
    Enumerator list;
    int mode = 0;
    int setCalls = 0;
    Enumerator* GetModeList() override { return &list; }
    int GetModeIndex() override { return mode; }
    int SetMode(int i) override {
        ++setCalls;
        mode = i;
        return 100 + i;
    }
};

TEST_F(ToolBase, ModeNamesSkipHeadings) {
    ModeTool tool;
    for (const char* name : {"*Head", "Flat", "Round", "*More", "Sharp"}) tool.list.AddName(name);
    EXPECT_STREQ(tool.GetCurrentModeName(), "Flat");
    tool.mode = 2;
    EXPECT_STREQ(tool.GetCurrentModeName(), "Sharp");
    tool.mode = 3;
    EXPECT_STREQ(tool.GetCurrentModeName(), "");
    EXPECT_EQ(tool.SelectModeByName("round"), 101);  // position 1 among the modes
    EXPECT_EQ(tool.mode, 1);
    EXPECT_EQ(tool.SelectModeByName("Missing"), 5);  // the entry count, headings included
    EXPECT_EQ(tool.SelectModeByName("*More"), 5);    // a heading is no mode
    EXPECT_EQ(tool.SelectModeByName(nullptr), 5);
    EXPECT_EQ(tool.setCalls, 1);
    EXPECT_EQ(tool.GetModeListAgain(), &tool.list);
}

TEST_F(ToolBase, ModeNamesOfAListOfHeadingsOnly) {
    ModeTool tool;
    tool.list.AddName("*One");
    tool.list.AddName("*Two");
    EXPECT_STREQ(tool.GetCurrentModeName(), "");
    EXPECT_EQ(tool.SelectModeByName("*One"), 2);
    BasicTool plain;
    EXPECT_STREQ(plain.GetCurrentModeName(), "");
    EXPECT_EQ(plain.SelectModeByName("x"), 0);
}

TEST_F(ToolBase, FocusBoundsOfTheEmptyModelIsTheBoxAroundTheOrigin) {
    BasicTool tool;
    float box[6];
    tool.GetFocusBounds(box);
    const float expected[6] = {-100, -100, -100, 100, 100, 100};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(box[i], expected[i]);
}

TEST_F(ToolBase, FocusBoundsGrowOverTheVerticesTimesTheSceneScale) {
    scene::PaintScene& s = scene::AppScene;
    const comms::cBounds oldBounds = s.Bounds;
    const float oldScale = s.DisplayScale;
    for (const comms::cVec3& p : {comms::cVec3(1, 2, 3), comms::cVec3(-1, 4, 0)}) {
        scene::SceneVertex v{};
        v.Position = p;
        s.Vertices.Add(v);
    }
    s.Bounds = comms::cBounds(comms::cVec3(-1, 2, 0), comms::cVec3(1, 4, 3));
    s.DisplayScale = 2.0f;
    // A volume of the layer tree whose one cell mesh spans z 0..25, placed
    // at twice its size.
    auto* volume = new voxel::VolumeObject();
    voxel::VolumeList.Add(volume);
    volume->SetTransform(comms::cMat4::UniformScaling(2));
    voxel::VoxelCell* cell = volume->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    voxel::CellVertex corner{{0, 0, 25}, {0, 0, 1}, voxel::kNoLatticeEdge, 0};
    cell->mesh->vertices.AddValues(corner, 1);
    cell->mesh->bounds = {{0, 0, 0}, {0, 0, 25}};
    auto* branch = new voxel::VoxTreeBranch();
    branch->volume = volume;
    voxel::VoxLayerTree.ChildObjects.Add(branch);
    BasicTool tool;
    float box[6];
    tool.GetFocusBounds(box);
    const float scaled[6] = {-2, 4, 0, 2, 8, 6};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(box[i], scaled[i]) << i;
    // The voxel volumes count only while voxels are shown in the paint room.
    ui::ShowVoxelsInPaintRoom = true;
    tool.GetFocusBounds(box);
    EXPECT_FLOAT_EQ(box[1], 0.0f);
    EXPECT_FLOAT_EQ(box[5], 50.0f);
    voxel::VoxLayerTree.ChildObjects.ResetMembers(&voxel::VoxLayerTree.ChildObjects);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
    s.Vertices.Free();
    s.Bounds = oldBounds;
    s.DisplayScale = oldScale;
}

// The voxel tool stand-in of the pick forwarding.
class VoxelTool : public FakeTool {
public:
    bool includeHiddenSeen = false;
    void PickAt(float x, float y) override;
    void RenderScene() override { Note("render"); }
};

void VoxelTool::PickAt(float x, float y) {
    Note(("pick " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y))).c_str());
    includeHiddenSeen = voxel::PickIncludesHidden;
}

struct HiddenWorker : FakeTool {
    bool WorksOnHiddenFaces() override { return true; }
};

TEST_F(ToolBase, PickForwardsToTheVoxelToolOnlyWhileVoxelsAreShown) {
    VoxelTool voxel;
    paint::RegisterTool(&voxel, "VOX_SCULPT_TOOL");
    HiddenWorker hide;
    paint::RegisterTool(&hide, "HideTool");

    BasicTool tool;
    tool.PickAt(3, 4);
    EXPECT_TRUE(Log().empty());  // voxels not shown

    ui::ShowVoxelsInPaintRoom = true;
    tool.PickAt(3, 4);
    EXPECT_EQ(Log(), (std::vector<std::string>{"VOX_SCULPT_TOOL.pick 3,4"}));
    EXPECT_FALSE(voxel.includeHiddenSeen);

    hide.active = true;  // the current tool works on hidden faces
    tool.PickAt(5, 6);
    EXPECT_TRUE(voxel.includeHiddenSeen);
    EXPECT_FALSE(voxel::PickIncludesHidden);  // restored afterwards
    voxel::PickIncludesHidden = true;
    tool.PickAt(5, 6);
    EXPECT_TRUE(voxel::PickIncludesHidden);  // restored to what it was

    Log().clear();
    voxel::PickSuspended = true;
    tool.PickAt(5, 6);
    EXPECT_TRUE(Log().empty());
}

// A tool that works on the volumes (the retopology tool) picks them without
// the paint room's option.
struct SculptureTool : FakeTool {
    bool PicksVoxelSurface() override { return true; }
};

TEST_F(ToolBase, AToolThatWorksOnTheVolumesPicksThemWithoutThePaintRoomOption) {
    VoxelTool voxel;
    paint::RegisterTool(&voxel, "VOX_SCULPT_TOOL");
    SculptureTool tool;
    tool.PickAt(7, 8);
    EXPECT_EQ(Log(), (std::vector<std::string>{"VOX_SCULPT_TOOL.pick 7,8"}));
}

TEST_F(ToolBase, RenderSceneDrawsTheVoxelToolInThePaintRoomWhileVoxelsAreShown) {
    VoxelTool voxel;
    paint::RegisterTool(&voxel, "VOX_SCULPT_TOOL");
    BasicTool tool;
    for (bool lowPoly : {false, true}) {  // no renderer: the paint model draws nothing
        ui::ViewLowPoly = lowPoly;
        tool.RenderScene();
    }
    EXPECT_TRUE(Log().empty());

    ui::ViewLowPoly = false;
    ui::ShowVoxelsInPaintRoom = true;
    tool.RenderScene();
    tool.roomIndex = 1;
    tool.RenderScene();
    EXPECT_EQ(Log(), (std::vector<std::string>{"VOX_SCULPT_TOOL.render"}));  // room 0 only
}

TEST_F(ToolBase, SceneRedrawIsSkippedOnlyForAVoxelOnlyPaintRoom) {
    BasicTool tool;
    EXPECT_TRUE(tool.DrawsSceneNow());
    ui::ShowVoxelsInPaintRoom = true;
    EXPECT_TRUE(tool.DrawsSceneNow());  // no current volume
    voxel::VolumeObject volume;
    voxel::CurrentVolume = &volume;
    EXPECT_FALSE(tool.DrawsSceneNow());  // the paint model has no faces
    tool.roomIndex = 2;
    EXPECT_TRUE(tool.DrawsSceneNow());
    EXPECT_TRUE(tool.PicksVoxelSurface());
}

TEST_F(ToolBase, ObjectTransformAndSelectionBox) {
    BasicTool tool;
    comms::cMat4 m;
    tool.GetObjectTransform(&m);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);

    scene::PaintScene& s = scene::AppScene;
    const comms::cVec3 oldShift = s.ModelShift;
    const float oldScale = s.DisplayScale;
    s.ModelShift = comms::cVec3(1, 0, 0);
    s.DisplayScale = 3.0f;
    // No selection (the paint model keeps no selection box): the box stays empty
    // through the shift and scale.
    comms::cBounds box;
    tool.GetSelectionBox(&box);
    EXPECT_GT(box.min.x, box.max.x);
    EXPECT_GT(box.min.z, box.max.z);
    s.ModelShift = oldShift;
    s.DisplayScale = oldScale;
}

}  // namespace
