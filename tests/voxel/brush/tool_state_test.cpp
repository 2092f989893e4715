// The voxel tool's settings upkeep, its gizmo frame and the cloth reset.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/io/polymesh.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/widget_tree.h"
#include "voxel/brush/cloth.h"

namespace voxel {
namespace {

using GizmoFrameTest = testing::VoxelScene;
using Cloth = testing::VoxelScene;

// Two shapes of the primitive list under their own class names.
class SpherePrim : public BasePrim {
public:
    const char* GetClassName() const override { return "SpherePrim"; }
    BaseClass* CreateInstance() override { return new SpherePrim(); }
};
class CubPrim : public BasePrim {
public:
    const char* GetClassName() const override { return "CubPrim"; }
    BaseClass* CreateInstance() override { return new CubPrim(); }
};

// The tool's settings file lies below a user data folder of the test's own;
// the program folder is another one.
class ToolSettings : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        dir = testing_support::MakeTempDir("quil_voxtool");
        program = testing_support::MakeTempDir("quil_voxtool_program");
        app::SetUserDataFolderForTesting(dir.c_str());
        oldFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(program.c_str());
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
        ClickToPickObject = true;
    }
    void TearDown() override {
        ui::SetCurrentWidget(nullptr);
        PrimitiveList.ResetMembers(&PrimitiveList);
        CurrentPrimitive.ResetMembers(&CurrentPrimitive);
        CurrentPrimitiveIndex = 0;
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
        ClickToPickObject = true;
        comms::cIO::DefaultSource()->SetFolder(oldFolder.c_str());
        app::SetUserDataFolderForTesting(userData.path.c_str());
        testing_support::RemoveTree(dir);
        testing_support::RemoveTree(program);
        VoxelScene::TearDown();
    }
    std::string SettingsPath() const { return dir + "/ToolsPresets/VoxelToolSets.xml"; }
    // Writes the tool's settings with a flatten-flow curve of n points.
    void WriteSettings(int n, bool pick) {
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
        for (int i = 0; i < n; ++i) FlattenFlowCurve.AddPoint(float(i) / float(n), 0.25f, 0);
        ClickToPickObject = pick;
        testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml", "");
        GetVoxelTool().SavingAllMembers = 1;
        ASSERT_TRUE(GetVoxelTool().SaveXmlFile(SettingsPath().c_str()));
        GetVoxelTool().SavingAllMembers = 0;
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
        ClickToPickObject = !pick;
    }
    static void ExpectStraight(float y0, float y1) {
        ASSERT_EQ(FlattenFlowCurve.PointCount(), 2);
        const ui::wCurvePoint* a = FlattenFlowCurve.Points[0];
        const ui::wCurvePoint* b = FlattenFlowCurve.Points[1];
        EXPECT_FLOAT_EQ(a->x, 0);
        EXPECT_FLOAT_EQ(a->y, y0);
        EXPECT_FLOAT_EQ(b->x, 1);
        EXPECT_FLOAT_EQ(b->y, y1);
        EXPECT_EQ(a->State, 4);
        EXPECT_EQ(b->State, 4);
    }
    std::string dir, program, oldFolder;
};

TEST_F(ToolSettings, LoadKeepsAValidCurveAndStraightensOthers) {
    WriteSettings(3, false);
    GetVoxelTool().LoadToolSets();
    EXPECT_EQ(FlattenFlowCurve.PointCount(), 3);
    EXPECT_FLOAT_EQ(FlattenFlowCurve.Points[1]->y, 0.25f);
    EXPECT_FALSE(ClickToPickObject);  // read back from the file
    EXPECT_EQ(GetVoxelTool().SavingAllMembers, 0);

    WriteSettings(17, true);
    GetVoxelTool().LoadToolSets();
    ExpectStraight(0, 1);
    EXPECT_TRUE(ClickToPickObject);

    WriteSettings(0, true);
    GetVoxelTool().LoadToolSets();
    ExpectStraight(0, 1);
}

TEST_F(ToolSettings, BrokenOrMissingFileKeepsTheSettings) {
    testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml", "<VoxelSculptTool><ClickToPickObject>0</Cl");
    ClickToPickObject = true;
    FlattenFlowCurve.AddPoint(0.5f, 0.5f, 0);
    GetVoxelTool().LoadToolSets();
    EXPECT_TRUE(ClickToPickObject);
    ExpectStraight(0, 1);

    testing_support::RemoveTree(dir + "/ToolsPresets");
    GetVoxelTool().LoadToolSets();
    EXPECT_TRUE(ClickToPickObject);
    ExpectStraight(0, 1);
}

// The settings are the user's: a copy beside the program is read only while
// the user has none, and a save writes the user's copy and leaves the
// program's alone.
TEST_F(ToolSettings, TheUsersCopyIsWrittenAndReadBeforeTheProgramsCopy) {
    testing_support::PutFile(program, "ToolsPresets/VoxelToolSets.xml",
                             "<VoxelSculptTool><ClickToPickObject>false</ClickToPickObject></VoxelSculptTool>");
    const std::string shipped = testing_support::ReadFile(program + "/ToolsPresets/VoxelToolSets.xml");
    GetVoxelTool().LoadToolSets();
    EXPECT_FALSE(ClickToPickObject);

    ClickToPickObject = true;
    GetVoxelTool().SaveToolSets();
    EXPECT_NE(testing_support::ReadFile(SettingsPath()).find("<ClickToPickObject>true"), std::string::npos);
    EXPECT_EQ(testing_support::ReadFile(program + "/ToolsPresets/VoxelToolSets.xml"), shipped);
    ClickToPickObject = false;
    GetVoxelTool().LoadToolSets();
    EXPECT_TRUE(ClickToPickObject);
}

// The tool's settings are saved each time it is put away: a save of what
// the file already holds leaves the file as it is (same file, same time);
// a change is written; an edit made by another program is read back, and a
// later save of the bytes written before the edit writes them again.
TEST_F(ToolSettings, AnUnchangedSaveLeavesTheFileAndAnEditIsReadBack) {
    auto stamp = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(SettingsPath().c_str(), &info), 0);
        return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
               std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_size);
    };
    ClickToPickObject = false;
    GetVoxelTool().SaveToolSets();
    const std::string first = stamp();
    EXPECT_NE(testing_support::ReadFile(SettingsPath()).find("<ClickToPickObject>false"), std::string::npos);
    GetVoxelTool().SaveToolSets();
    EXPECT_EQ(stamp(), first);

    ClickToPickObject = true;
    GetVoxelTool().SaveToolSets();
    EXPECT_NE(stamp(), first);
    EXPECT_NE(testing_support::ReadFile(SettingsPath()).find("<ClickToPickObject>true"), std::string::npos);
    // Read back after the tool's own save: the saved value, not the one set since.
    ClickToPickObject = false;
    GetVoxelTool().LoadToolSets();
    EXPECT_TRUE(ClickToPickObject);

    testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml",
                             "<VoxelSculptTool><ClickToPickObject>false</ClickToPickObject></VoxelSculptTool>");
    ClickToPickObject = true;
    GetVoxelTool().LoadToolSets();
    EXPECT_FALSE(ClickToPickObject);
    ClickToPickObject = true;  // the bytes of the save before the edit
    GetVoxelTool().SaveToolSets();
    EXPECT_NE(testing_support::ReadFile(SettingsPath()).find("<ClickToPickObject>true"), std::string::npos);
}

// Answers its own flow-curve default in every mode.
class FlowExtension : public VoxelExtension {
public:
    bool GetFlowCurveDefault(float& y0, float& y1) override {
        y0 = 0;
        y1 = 0.5f;
        return true;
    }
};
// Has no default of its own.
class PlainExtension : public VoxelExtension {};

TEST_F(ToolSettings, FlowCurveDefaultsByModeAndExtension) {
    struct Case {
        int mode;
        float y0, y1;
    };
    const Case cases[] = {{46, 0, 0.5f}, {56, 0, 0.5f}, {58, 0, 0.5f}, {60, 0, 0.5f}, {55, 0.5f, 1},
                          {57, 0.5f, 1}, {59, 0.5f, 1}, {47, 0, 1},    {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CurrentVoxMode = c.mode;
        FlattenFlowCurve.AddPoint(0.3f, 0.3f, 0);  // cleared by the reset
        GetVoxelTool().ResetFlowCurve();
        ExpectStraight(c.y0, c.y1);
    }
    FlowExtension flow;
    CurrentVoxExtension = &flow;
    CurrentVoxMode = 55;
    GetVoxelTool().ResetFlowCurve();
    ExpectStraight(0, 0.5f);
    PlainExtension plain;
    CurrentVoxExtension = &plain;
    GetVoxelTool().ResetFlowCurve();
    ExpectStraight(0.5f, 1);
}

TEST_F(ToolSettings, PrimitiveButtonPicksByPresetKey) {
    PrimitiveList.Add(new SpherePrim());
    PrimitiveList.Add(new CubPrim());
    ui::BaseWidget button;
    ui::SetCurrentWidget(&button);
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"$VoxelSculptTool::prm_CubPrim", 1},
        {"$VoxelSculptTool::prm_SpherePrim", 0},
        {"$VoxelSculptTool::prm_GearPrim", 2},  // no match: the list length
        {"$VoxelSculptTool::prm", 2},           // shorter than 23: unchanged
    };
    CurrentPrimitiveIndex = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.Name = c.name;
        GetVoxelTool().OnPrimitiveButton();
        EXPECT_EQ(CurrentPrimitiveIndex, c.index);
    }
    ui::SetCurrentWidget(nullptr);
    CurrentPrimitiveIndex = 7;
    GetVoxelTool().OnPrimitiveButton();
    EXPECT_EQ(CurrentPrimitiveIndex, 7);
}

TEST_F(ToolSettings, ResetMembersPutsTheEditedPrimitiveBack) {
    auto* sphere = new SpherePrim();
    auto* cube = new CubPrim();
    PrimitiveList.Add(sphere);
    PrimitiveList.Add(cube);
    auto* edited = new CubPrim();
    edited->GeneralIndex = 1;
    CurrentPrimitive.Adopt(edited);
    ClickToPickObject = false;
    GetVoxelTool().ResetMembers(&GetVoxelTool());
    EXPECT_EQ(CurrentPrimitive.Get(), nullptr);
    ASSERT_EQ(PrimitiveList.Count(), 2);
    EXPECT_EQ(PrimitiveList[0], sphere);
    EXPECT_EQ(PrimitiveList[1], edited);
    EXPECT_EQ(edited->parent, &PrimitiveList);
    EXPECT_TRUE(ClickToPickObject);

    // Nothing held: the members are reset and "PickByClick" set.
    ClickToPickObject = false;
    GetVoxelTool().ResetMembers(&GetVoxelTool());
    EXPECT_EQ(PrimitiveList[1], edited);
    EXPECT_TRUE(ClickToPickObject);
}

// ---------------------------------------------------------------------------

TEST_F(GizmoFrameTest, PivotIsTheMeanOfTheInsideCellsOnce) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::TranslationXYZ(100, 0, 0));
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->SetBranchTransform(comms::cMat4::UniformScaling(3));
    v->GetCell(0, 0, 0, true)->flags |= kCellInside;
    v->GetCell(2, 0, 0, true)->flags |= kCellInside;
    v->GetCell(5, 5, 5, true);  // outside only
    CurrentVolume = v;

    CurrentVoxMode = 20;
    UpdateGizmoFrame();
    EXPECT_FALSE(b->GizmoCenrtified);

    CurrentVoxMode = 21;
    UpdateGizmoFrame();
    EXPECT_TRUE(b->GizmoCenrtified);
    EXPECT_TRUE(b->GizmoDirected);
    // centres (4, 4, 4) and (20, 4, 4), moved by 100 in x
    EXPECT_FLOAT_EQ(GizmoFrame.pivot.x, 112);
    EXPECT_FLOAT_EQ(GizmoFrame.pivot.y, 4);
    EXPECT_FLOAT_EQ(GizmoFrame.axisX.x, 1);
    EXPECT_FLOAT_EQ(GizmoFrame.axisY.y, 1);
    EXPECT_FLOAT_EQ(GizmoFrame.axisZ.z, 1);

    // The second call reads the branch, whatever the cells say now.
    v->GetCell(10, 0, 0, true)->flags |= kCellInside;
    CurrentVoxMode = 22;
    UpdateGizmoFrame();
    EXPECT_FLOAT_EQ(GizmoFrame.pivot.x, 112);
}

TEST_F(GizmoFrameTest, NoInsideCellGivesTheOrigin) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::TranslationXYZ(5, 5, 5));
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->GizmoCenter.Set(9, 9, 9);
    CurrentVolume = v;
    CurrentVoxMode = 21;
    UpdateGizmoFrame();
    EXPECT_TRUE(b->GizmoCenrtified);
    EXPECT_FLOAT_EQ(b->GizmoCenter.x, 0);
    EXPECT_FLOAT_EQ(GizmoFrame.pivot.z, 0);
}

// ---------------------------------------------------------------------------

TEST_F(Cloth, ResetPutsTheMeshBackRelativeToThePivot) {
    comms::PolyMesh mesh;
    mesh.positions.Add({7, 7, 7});
    mesh.positions.Add({8, 8, 8});
    ClothState.startPositions.Add({1, 2, 3});
    ClothState.startPositions.Add({4, 5, 6});
    ClothState.mesh = &mesh;
    MergeObject.mesh = &mesh;
    GizmoFrame.pivot.Set(1, 1, 1);
    ResetCloth();
    EXPECT_EQ(ClothState.mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh.positions[0].x, 0);
    EXPECT_FLOAT_EQ(mesh.positions[0].z, 2);
    EXPECT_FLOAT_EQ(mesh.positions[1].y, 4);

    mesh.positions[0].Set(9, 9, 9);
    ResetCloth();  // no cloth run open: nothing
    EXPECT_FLOAT_EQ(mesh.positions[0].x, 9);
    MergeObject.mesh = nullptr;
    ClothState.startPositions.Free();
    GizmoFrame = VoxelGizmoFrame();
}

}  // namespace
}  // namespace voxel
