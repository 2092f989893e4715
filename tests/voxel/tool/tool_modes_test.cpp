// The voxel tool's member masks, settings file, extension list, mode lists,
// mode switch and state queries.
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/memberlists.h"
#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "voxel/extensions/fit_extension.h"
#include "comms/core/cio.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/modificators.h"
#include "voxel/brush/tool_ops.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "voxel/primitives/primitives.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "paint/libraries/model_stamps.h"
#include "ui/panels/library_panels.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "ui/kit/widget_tree.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/brush/cloth.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/surface_notice.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

// An extension with chosen answers to the list and smoothing questions.
class TestExtension : public VoxelExtension {
public:
    TestExtension(const char* name, int voxelAnchor, int surfaceAnchor, bool beta = true)
        : name_(name), voxelAnchor_(voxelAnchor), surfaceAnchor_(surfaceAnchor), beta_(beta) {}
    const char* GetName() override { return name_; }
    int VoxelListAnchor() override { return voxelAnchor_; }
    int SurfaceListAnchor() override { return surfaceAnchor_; }
    bool IsBetaTool() override { return beta_; }
    bool GetForcedSmoothing(float& amount) override {
        if (forced_ < 0) return false;
        amount = forced_;
        return true;
    }
    void OnActivate() override { ++activations; }
    void OnDeactivate() override { ++deactivations; }
    float forced_ = -1;
    int activations = 0, deactivations = 0;

private:
    const char* name_;
    int voxelAnchor_, surfaceAnchor_;
    bool beta_;
};

class VoxelTool : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        dir = testing_support::MakeTempDir("quil_voxmodes");
        app::SetUserDataFolderForTesting(dir.c_str());
        oldFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(dir.c_str());
        testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml", "");
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        InvalidateModeLists();
        ResetToolSettings();
        MergeMode = 1;
        paint::ShapeMode = 0;
        paint::StrokeMode = 0;
        betaTools = ui::opt::ShowBetaTools;
        GetVoxelTool().SavingAllMembers = 0;
    }
    void TearDown() override {
        ui::opt::ShowBetaTools = betaTools;
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        InvalidateModeLists();
        ResetToolSettings();
        ClothState.mesh = nullptr;
        paint::ShapeMode = 0;
        paint::SetSmoothStroke(false, 0);
        comms::cIO::DefaultSource()->SetFolder(oldFolder.c_str());
        app::SetUserDataFolderForTesting(userData.path.c_str());
        testing_support::RemoveTree(dir);
        VoxelScene::TearDown();
    }
    static VoxelSculptTool& Tool() { return GetVoxelTool(); }
    static std::vector<std::string> Names(Enumerator* e) {
        std::vector<std::string> out;
        for (int i = 0; i < e->GetCount(); ++i) out.push_back(e->GetName(i));
        return out;
    }
    static int IndexOf(Enumerator* e, const char* name) {
        for (int i = 0; i < e->GetCount(); ++i)
            if (std::strcmp(e->GetName(i), name) == 0) return i;
        return -1;
    }
    std::string dir, oldFolder;
    bool betaTools = true;
};

// ---------------------------------------------------------------- member mask

TEST_F(VoxelTool, MemberMaskOfEachMode) {
    ClothState.mesh = nullptr;
    struct Case {
        int mode;
        int shape;
        int border;
        bool skin;
        int merge;
        bool separate;
        bool alongCurve;
        int trn;
        bool cloth;
        uint32_t mask;
    } cases[] = {
        {0, 0, 0, false, 1, false, false, 0, false, 0x801},
        {3, 0, 0, false, 1, false, false, 0, false, 0x1},
        {3, 1, 0, false, 1, false, false, 0, false, 0x200001},
        {3, 1, 2, false, 1, false, false, 0, false, 0x600001},
        {51, 1, 2, false, 1, false, false, 0, false, 0x400001},  // the extrude modes show no border style
        {28, 1, 0, false, 1, false, false, 0, false, 0x1},       // the clone modes have no border
        {12, 0, 0, false, 1, false, false, 0, false, 0xA00},
        {13, 0, 0, false, 1, false, false, 0, false, 0xC00},
        {31, 0, 0, false, 1, false, false, 0, false, 0xA0102},
        {31, 0, 0, true, 0, true, false, 0, false, 0xC010103},  // no box handle by pen
        {22, 0, 0, false, 1, false, false, 0, false, 0x80080000},
        {21, 0, 0, false, 1, false, false, 0, false, 0x80000},
        {40, 0, 0, false, 1, false, false, 0, false, 0x10000000},
        {40, 0, 0, false, 1, false, false, 0, true, 0x20000000},
        {34, 0, 0, false, 1, false, false, 0, false, 0x8},
        {35, 0, 0, false, 1, false, false, 0, false, 0x4},
        {33, 0, 0, false, 1, false, false, 0, false, 0x120},
        {33, 0, 0, false, 1, false, true, 0, false, 0x40000100},
        {39, 0, 0, false, 1, false, false, 0, false, 0x1000100},
        {8, 0, 0, false, 1, false, false, 0, false, 0x80},
        {9, 0, 0, false, 1, false, false, 0, false, 0x1000},
        {32, 0, 0, false, 1, false, false, 0, false, 0x2000},
        {16, 0, 0, false, 1, false, false, 0, false, 0x4000},
        {16, 0, 0, false, 1, false, false, 3, false, 0xC000},
        {24, 0, 0, false, 1, false, false, 0, false, 0x100100},
        {38, 0, 0, false, 1, false, false, 0, false, 0x800100},
        {23, 0, 0, false, 1, false, false, 0, false, 0x40100},
        {26, 0, 0, false, 1, false, false, 0, false, 0x2000100},
    };
    comms::PolyMesh* running = reinterpret_cast<comms::PolyMesh*>(&running);  // any non-null mesh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CurrentVoxMode = c.mode;
        paint::ShapeMode = c.shape;
        BorderStyle = c.border;
        MergeAsSkin = c.skin;
        MergeMode = c.merge;
        MergeToSeparateInstances = c.separate;
        RunBrushAlongCurve = c.alongCurve;
        TRN_MODE = c.trn;
        ClothState.mesh = c.cloth ? running : nullptr;
        EXPECT_EQ(uint32_t(Tool().GetMemberMask()), c.mask);
        Tool().SavingAllMembers = 1;
        EXPECT_EQ(Tool().GetMemberMask(), -1);
        Tool().SavingAllMembers = 0;
    }
    // A selected curve of mode 33.
    CurrentVoxMode = 33;
    RunBrushAlongCurve = false;
    Tool().Curves.currentCurve = 0;
    EXPECT_EQ(uint32_t(Tool().GetMemberMask()), 0x140u);
    Tool().Curves.Clear();
}

// The polygon estimate of the merge and sketch panels shows its value only:
// the panel's list flag is raised on that line and on no other of the mode.
TEST_F(VoxelTool, ThePolygonEstimateAloneIsListedAsDisplayOnly) {
    Tool().RegisterMembers();
    for (int mode : {31, 32}) {
        SCOPED_TRACE(mode);
        CurrentVoxMode = mode;
        const int n = Tool().CountListedMembers(&Tool(), kListAllMembers);
        int estimates = 0, flagged = 0;
        for (int k = 0; k < n; ++k) {
            const char* name = Tool().GetListedName(k, &Tool(), kListAllMembers);
            const bool estimate = std::strcmp(name, "EstimatedPolycount") == 0;
            const bool flag = Tool().GetListedFlag(k, &Tool(), kListAllMembers);
            estimates += estimate;
            flagged += flag;
            EXPECT_EQ(flag, estimate) << name;
        }
        EXPECT_EQ(estimates, 1);
        EXPECT_EQ(flagged, 1);
    }
    CurrentVoxMode = 3;
}

// ---------------------------------------------------------------- settings file

TEST_F(VoxelTool, SettingsFileHoldsEveryMemberAndReadsBack) {
    Enumerator* border = EnumeratorRegistry::GetOrCreate("VOXBORDERSTYLE");
    Tool().RegisterMembers();
    ASSERT_EQ(border->GetCount(), 3);
    EXPECT_STREQ(border->GetName(2), "voBorderSharp");
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("CURV_PROF_3D")->GetCount(), 12);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("TRN_MODE")->GetCount(), 5);

    // Mode 3 shows only the members of every mode (all without a control).
    CurrentVoxMode = 3;
    const int plain = Tool().GetMemberCount();
    Tool().SavingAllMembers = 1;
    const int all = Tool().GetMemberCount();
    Tool().SavingAllMembers = 0;
    EXPECT_LT(plain, all);

    cmRotateMode = true;
    BorderStyle = 2;
    ProfileType = 11;
    TRN_MODE = 4;
    Spacing = 0.25f;
    MRG_ROT = false;
    NumAxialClones = 9;
    TypeTextThere.Set("Hello");
    Tool().CHandler.CP.Pos.Set(1, 2, 3);
    Tool().SaveToolSets();

    XmlNode doc;
    ASSERT_TRUE(doc.Load((dir + "/ToolsPresets/VoxelToolSets.xml").c_str()));
    const auto count = [&](const char* tag) {
        int n = 0;
        for (int i = 0; i < doc.ChildCount(); ++i) n += std::strcmp(doc.Child(i)->GetTag(), tag) == 0;
        return n;
    };
    EXPECT_EQ(count("xRotate::1"), 1);
    EXPECT_EQ(count("Rotate::1"), 1);
    EXPECT_EQ(count("ProfileType"), 2);  // one element per row
    EXPECT_EQ(count("MRG_ROT"), 1);      // in no mode's panel, but in the file
    EXPECT_EQ(count("SHandler"), 0);     // kept out of the file
    ASSERT_NE(doc.FindChild("BorderStyle"), nullptr);
    EXPECT_STREQ(doc.FindChild("BorderStyle")->GetValue(), "voBorderSharp");

    ResetToolSettings();
    Tool().CHandler.CP.Pos.Set(0, 0, 0);
    EXPECT_FALSE(cmRotateMode);
    Tool().LoadToolSets();
    EXPECT_TRUE(cmRotateMode);
    EXPECT_EQ(BorderStyle, 2);
    EXPECT_EQ(ProfileType, 11);
    EXPECT_EQ(TRN_MODE, 4);
    EXPECT_FLOAT_EQ(Spacing, 0.25f);
    EXPECT_FALSE(MRG_ROT);
    EXPECT_EQ(NumAxialClones, 9);
    EXPECT_STREQ(TypeTextThere.c_str(), "Hello");
    EXPECT_FLOAT_EQ(Tool().CHandler.CP.Pos.y, 2);

    // Registering again fills no enumerator twice.
    Tool().RegisterMembers();
    EXPECT_EQ(border->GetCount(), 3);
}

// Each scene load puts the tool away and takes it up again. Whatever the
// take-up reads its settings from, they end as the last put-away left them:
// every take-up after the same put-away, and a put-away of other values
// followed by one of the first values again.
TEST_F(VoxelTool, EveryTakeUpAppliesTheLastPutAway) {
    struct Values {
        bool rotate;
        int border, profile;
        float spacing;
        const char* text;
        float posY;
        int curvePoints;
    };
    const Values first{true, 2, 11, 0.25f, "Hello", 2.5f, 3};
    const Values second{false, 1, 4, 0.75f, "Other", -7.0f, 5};
    const auto set = [](const Values& v) {
        cmRotateMode = v.rotate;
        BorderStyle = v.border;
        ProfileType = v.profile;
        Spacing = v.spacing;
        TypeTextThere.Set(v.text);
        Tool().CHandler.CP.Pos.Set(1, v.posY, 3);
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
        for (int i = 0; i < v.curvePoints; ++i) FlattenFlowCurve.AddPoint(float(i) / 8, 0.125f * float(i + 1), 0);
    };
    const auto expect = [](const Values& v, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(cmRotateMode, v.rotate);
        EXPECT_EQ(BorderStyle, v.border);
        EXPECT_EQ(ProfileType, v.profile);
        EXPECT_FLOAT_EQ(Spacing, v.spacing);
        EXPECT_STREQ(TypeTextThere.c_str(), v.text);
        EXPECT_FLOAT_EQ(Tool().CHandler.CP.Pos.y, v.posY);
        ASSERT_EQ(FlattenFlowCurve.PointCount(), v.curvePoints);
        for (int i = 0; i < v.curvePoints; ++i)
            EXPECT_FLOAT_EQ(FlattenFlowCurve.Points[i]->y, 0.125f * float(i + 1)) << i;
    };
    const auto reset = [] {
        ResetToolSettings();
        Tool().CHandler.CP.Pos.Set(0, 0, 0);
        FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
    };
    CurrentVoxMode = 3;
    set(first);
    Tool().SaveToolSets();
    for (const char* step : {"first take-up", "second take-up"}) {
        reset();
        Tool().LoadToolSets();
        expect(first, step);
    }
    set(second);
    Tool().SaveToolSets();
    reset();
    Tool().LoadToolSets();
    expect(second, "after a put-away of other values");
    set(first);
    Tool().SaveToolSets();
    reset();
    Tool().LoadToolSets();
    expect(first, "after the first values again");
    // The file holds what the last put-away wrote.
    XmlNode doc;
    ASSERT_TRUE(doc.Load((dir + "/ToolsPresets/VoxelToolSets.xml").c_str()));
    ASSERT_NE(doc.FindChild("TypeTextThere"), nullptr);
    EXPECT_STREQ(doc.FindChild("TypeTextThere")->GetValue(), "Hello");
}

TEST_F(VoxelTool, SpacingShowsItsReciprocal) {
    Tool().RegisterMembers();
    Tool().SavingAllMembers = 1;
    MemberEntry* e = Tool().GetMemberEntryByName("Spacing");
    Tool().SavingAllMembers = 0;
    ASSERT_NE(e, nullptr);
    auto* range = static_cast<FloatSliderRange*>(e->extra);
    ASSERT_NE(range, nullptr);
    EXPECT_FLOAT_EQ(range->scale, 100);
    EXPECT_EQ(range->flag, 1);
    EXPECT_FLOAT_EQ(range->minimum, 0.25f);
    EXPECT_FLOAT_EQ(range->maximum, 10);
    for (float s : {1.0f, 0.25f, 10.0f}) EXPECT_FLOAT_EQ(range->scale / s, s == 1 ? 100 : s == 10 ? 10 : 400);
}

TEST_F(VoxelTool, BrokenSettingsFileKeepsLoading) {
    testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml",
                             "<VoxelSculptTool><NoSuchThing>1</NoSuchThing><BorderStyle>nonsense</BorderStyle>"
                             "<ProfileType>CP3D_CONE</ProfileType><GrowPower>3</GrowPower></VoxelSculptTool>");
    Tool().LoadToolSets();
    EXPECT_EQ(ProfileType, 2);
    EXPECT_FLOAT_EQ(GrowPower, 3);
    EXPECT_GE(BorderStyle, 0);
    EXPECT_LT(BorderStyle, 3);
}

// ---------------------------------------------------------------- extensions and mode lists

TEST_F(VoxelTool, ExtensionsTakeModeNumbersInOrderAndSitAfterTheirAnchor) {
    ui::opt::ShowBetaTools = true;
    auto* a = new TestExtension("ExtA", 4, -3);
    auto* b = new TestExtension("ExtB", -1, 16);
    RegisterVoxelExtension(a);
    RegisterVoxelExtension(b);
    RegisterVoxelExtension(a);  // already listed
    EXPECT_EQ(a->ModeId, 189);
    EXPECT_EQ(b->ModeId, 190);
    EXPECT_EQ(VoxelExtensionCount(), 2);
    EXPECT_EQ(FindExtensionByMode(190), b);
    EXPECT_EQ(FindExtensionByMode(191), nullptr);

    Enumerator* voxels = VoxelModeList();
    const int carve = IndexOf(voxels, "SCULPT_CARVE");
    ASSERT_GE(carve, 0);
    EXPECT_STREQ(voxels->GetName(carve + 1), "ExtA");
    EXPECT_EQ(voxels->GetValue(carve + 1), 189);
    EXPECT_EQ(IndexOf(voxels, "ExtB"), -1);  // kept out by its anchor

    Enumerator* surface = SurfaceModeList();
    EXPECT_STREQ(surface->GetName(IndexOf(surface, "*LC") + 1), "ExtA");
    EXPECT_STREQ(surface->GetName(IndexOf(surface, "SCULPT_TRANSPOSE") + 1), "ExtB");

    // A caption replaces the name; the lists are rebuilt after invalidation.
    a->Caption.Set("MyCopy");
    InvalidateModeLists();
    EXPECT_GE(IndexOf(VoxelModeList(), "MyCopy"), 0);
    EXPECT_STREQ(VoxelExtensionNameString(a), "MyCopy");
    EXPECT_STREQ(VoxelExtensionBuiltInName(a), "ExtA");
    EXPECT_STREQ(VoxelExtensionDisplayName(a), "MyCopy");
    // With its caption emptied the lists and presets show the class's name
    // again.
    a->Caption.Set("");
    InvalidateModeLists();
    EXPECT_STREQ(VoxelExtensionDisplayName(a), "ExtA");
    EXPECT_GE(IndexOf(VoxelModeList(), "ExtA"), 0);
    EXPECT_EQ(IndexOf(VoxelModeList(), "MyCopy"), -1);
    EXPECT_EQ(ModePresetKey(a->ModeId, a), "VOXTOOL_#ExtA");
    EXPECT_STREQ(VoxelExtensionDisplayName(nullptr), "");
}

TEST_F(VoxelTool, BetaToolsOffListsOnlyNonBetaExtensions) {
    ui::opt::ShowBetaTools = false;
    for (const char* name : {"B1", "B2", "B3", "B4", "B5", "B6", "B7"})
        RegisterVoxelExtension(new TestExtension(name, 0, -4, false));
    RegisterVoxelExtension(new TestExtension("Beta", 0, -4, true));
    const std::vector<std::string> voxels = Names(VoxelModeList());
    int listed = 0;
    for (const std::string& n : voxels) listed += n.size() == 2 && n[0] == 'B';
    EXPECT_EQ(listed, 7);
    for (const std::string& n : voxels) EXPECT_NE(n, "Beta");
    EXPECT_EQ(IndexOf(VoxelModeList(), "Undercuts"), -1);
    const std::vector<std::string> surface = Names(SurfaceModeList());
    for (const std::string& n : surface) {
        EXPECT_NE(n, "Undercuts");
        EXPECT_NE(n, "*Objects");
    }
    // The cached list lacks the object tools and the relief.
    ui::opt::ShowBetaTools = true;
    InvalidateModeLists();
    EXPECT_GE(IndexOf(SurfaceModeList(), "SCULPT_BARELIEF"), 0);
    EXPECT_EQ(IndexOf(CachedSurfaceModeList(), "SCULPT_BARELIEF"), -1);
    EXPECT_EQ(IndexOf(CachedSurfaceModeList(), "SCULP_MERGE"), -1);
    // The source list keeps the marks of the entries that need voxels back.
    Enumerator* source = EnumeratorRegistry::GetOrCreate("VOXSURFMODES0");
    EXPECT_GE(IndexOf(source, "~SCULPT_BARELIEF"), 0);
    EXPECT_EQ(IndexOf(source, "SCULPT_BARELIEF"), -1);
}

TEST_F(VoxelTool, InvalidatingKeepsEveryExtensionsModeNumber) {
    auto* a = new TestExtension("R1", 0, -4, false);
    auto* b = new TestExtension("R2", 0, -4, false);
    auto* c = new TestExtension("R3", 0, -4, false);
    for (auto* e : {a, b, c}) RegisterVoxelExtension(e);
    ASSERT_EQ(c->ModeId, 191);
    CurrentVoxMode = 191;
    InvalidateModeLists();
    EXPECT_EQ(a->ModeId, 189);
    EXPECT_EQ(c->ModeId, 191);
    EXPECT_EQ(CurrentVoxMode, 191);
    EXPECT_EQ(FindExtensionByMode(191), c);
    CurrentVoxMode = 0;
}

TEST_F(VoxelTool, ActiveExtensionIsTheAttachedOneWhileNoneIsCurrent) {
    struct Attached : TestExtension {
        Attached() : TestExtension("Hook", 0, 0) {}
        bool IsAttachedToMode(int mode) override { return mode == 3; }
    };
    auto* hook = new Attached();
    auto* other = new TestExtension("Other", 0, 0);
    RegisterVoxelExtension(other);
    RegisterVoxelExtension(hook);
    CurrentVoxMode = 3;
    EXPECT_EQ(GetActiveExtension(), hook);
    CurrentVoxExtension = other;
    EXPECT_EQ(GetActiveExtension(), nullptr);
    CurrentVoxExtension = nullptr;
    CurrentVoxMode = 4;
    EXPECT_EQ(GetActiveExtension(), nullptr);
}

TEST_F(VoxelTool, TheFitExtensionJoinsTheListThroughItsAdapter) {
    ui::opt::ShowBetaTools = true;
    app::CreateFitExtension();
    app::FitExt* fit = app::GetFitExtension();
    ASSERT_NE(fit, nullptr);
    RegisterFitExtension(fit);
    RegisterFitExtension(fit);
    ASSERT_EQ(VoxelExtensionCount(), 1);
    VoxelExtension* e = VoxelExtensionAt(0);
    EXPECT_EQ(e->ModeId, 189);
    EXPECT_STREQ(e->GetName(), "FitTool");
    EXPECT_STREQ(e->GetHintKey(), "FitTool_HINT");
    EXPECT_FALSE(e->AcceptsPointerInput());
    EXPECT_FALSE(e->PenOptionQueryA());
    EXPECT_FALSE(e->NeedsVertexIds());
    EXPECT_TRUE(e->ShowsThroughAllVolumes());
    EXPECT_FALSE(e->ShowsRadiusVariation());
    EXPECT_FALSE(e->AvailableInSurfaceMode());
    EXPECT_EQ(e->StrokeFlags(), 0);
    Enumerator* voxels = VoxelModeList();
    EXPECT_STREQ(voxels->GetName(IndexOf(voxels, "SCULPT_TRANSPOSE") + 1), "FitTool");
    // Its chunk follows the tool's own two.
    EXPECT_EQ(Tool().GetSceneChunkCount(), 3);
    Tool().SetChunkIndex(2);
    EXPECT_EQ(Tool().GetSceneChunkTag(), uint32_t('F') << 24 | uint32_t('I') << 16 | uint32_t('T') << 8 | 'T');
    Tool().SetChunkIndex(0);
    fit->markerState = 3;
    e->ReleaseWork();
    EXPECT_EQ(fit->markerState, app::kFitMarkerIdle);
}

// ---------------------------------------------------------------- mode switch

TEST_F(VoxelTool, SelectingTheCurrentModeChangesNothing) {
    CurrentVoxMode = 5;
    testing_support::PutFile(dir, "ToolsPresets/VoxelToolSets.xml", "untouched");
    Tool().SelectMode(5, true);
    EXPECT_EQ(CurrentVoxMode, 5);
    EXPECT_EQ(testing_support::ReadFile(dir + "/ToolsPresets/VoxelToolSets.xml"), "untouched");
    Tool().SelectMode(6, false);
    EXPECT_EQ(CurrentVoxMode, 6);
    EXPECT_NE(testing_support::ReadFile(dir + "/ToolsPresets/VoxelToolSets.xml"), "untouched");
}

// Leaving a surface tool for a voxel mode takes what the tool did to the
// cell meshes into the samples, after the touched cells were flushed.
TEST_F(VoxelTool, LeavingASurfaceToolWritesTheEditIntoTheVoxels) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    testing::PolygoniseCells(*v, -1, 2, -1, 2, -1, 2, testing::Ball(8, 8, 8, 9));
    // Outside the ball, on the +x side.
    const auto sample = [&](int x) { return v->FindCell(x / 8, 1, 1)->SampleAt((x % 8) + 9 * (0 + 9 * 0)); };
    ASSERT_LT(sample(19), 32768);
    // A surface tool pushed every vertex 4 units out and left one cell's
    // normals long.
    ForEachVolumeCell(*v, [](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        c->mesh->vertices.CopyTo(c->mesh->baseVertices);
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            CellVertex& p = c->mesh->vertices[i];
            const comms::cVec3 d(p.position[0] - 8, p.position[1] - 8, p.position[2] - 8);
            const float r = d.Length();
            for (int k = 0; k < 3; ++k) p.position[k] += d[k] / r * 4;
        }
    });
    for (float& n : v->FindCell(2, 1, 1)->mesh->vertices[0].normal) n *= 3;
    v->pendingRegion.Add({2, 1, 1, 1u});
    v->surfaceEditPending = 1;

    CurrentVoxMode = 41;
    Tool().SelectMode(0, false);
    EXPECT_EQ(v->pendingRegion.Count(), 0);
    EXPECT_FALSE(HasUnwrittenSurfaceEdit(v));
    // The grown surface now lies beyond the point.
    EXPECT_GE(sample(19), 32768);
}

// The box handle's modes take the layer's own pivot and axes on entry, and
// leaving the axial copies puts the gizmo's matrices back.
TEST_F(VoxelTool, GizmoModesTakeTheLayersFrameAndAxialCopiesResetIt) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->volume = v;
    CurrentVolume = v;
    b->GizmoCenrtified = true;
    b->GizmoCenter.Set(3, 4, 5);
    Tool().SelectMode(21, false);
    EXPECT_EQ(GizmoFrame.pivot.x, 3.0f);
    EXPECT_EQ(GizmoFrame.pivot.z, 5.0f);
    EXPECT_TRUE(b->GizmoDirected);

    Tool().SelectMode(24, false);
    Tool().SHandler.TotalMatrix = comms::cMat4::UniformScaling(2.0f);
    Tool().SelectMode(21, false);
    EXPECT_EQ(Tool().SHandler.TotalMatrix[0], 1.0f);
}

// A click on a model dock's cell switches by the tool's own mode numbers:
// "Models" to the merge mode 31 and "Splines" to the curve mode 33, unless
// the mode already uses the model (the primitives mode 38 takes it as its
// primitive's model); the model is handed over through its library.
TEST_F(VoxelTool, AModelDockClickChoosesAModeThatUsesTheModel) {
    paint::ModelsFolder& objects = paint::ObjectStampLibrary();
    paint::ModelsFolder& splines = paint::SplineStampLibrary();
    for (auto [library, file] : {std::pair{&objects, "VoxStamps\\Objects\\cone.obj"},
                                 std::pair{&splines, "VoxStamps\\Splines\\rope.obj"}}) {
        auto* item = new paint::ModelItem;
        item->FileName.Set(file);
        library->Items.Add(item);
    }
    const struct {
        int panel, before, after;
        const char* picked;
    } cases[] = {
        {0, 5, 31, "VoxStamps\\Objects\\cone.obj"},
        {0, 31, 31, "VoxStamps\\Objects\\cone.obj"},
        {0, 38, 38, "VoxStamps\\Objects\\cone.obj"},
        {1, 5, 33, "VoxStamps\\Splines\\rope.obj"},
        {1, 35, 35, "VoxStamps\\Splines\\rope.obj"},
        {1, 38, 38, "VoxStamps\\Splines\\rope.obj"},
    };
    for (const auto& c : cases) {
        CurrentVoxMode = c.before;
        objects.PickedItem.Set("");
        splines.PickedItem.Set("");
        CustomPrimitiveModel.clear();
        EXPECT_TRUE(ui::PickModel(0, c.panel));
        EXPECT_EQ(CurrentVoxMode, c.after) << c.panel << " " << c.before;
        EXPECT_STREQ((c.panel == 0 ? objects : splines).PickedItem.c_str(), c.picked) << c.before;
        EXPECT_EQ(CustomPrimitiveModel, c.before == 38 ? c.picked : "") << c.panel << " " << c.before;
    }
    // Past the items: the mode still changes, nothing is chosen.
    CurrentVoxMode = 5;
    objects.PickedItem.Set("");
    EXPECT_TRUE(ui::PickModel(1, 0));
    EXPECT_EQ(CurrentVoxMode, 31);
    EXPECT_STREQ(objects.PickedItem.c_str() ? objects.PickedItem.c_str() : "", "");
    objects.ClearItems();
    splines.ClearItems();
    objects.PickedItem.Set("");
    splines.PickedItem.Set("");
    CustomPrimitiveModel.clear();
}

TEST_F(VoxelTool, LeavingAForcingExtensionRestoresTheSmoothing) {
    auto* snake = new TestExtension("SnakeClay", 0, -3);
    snake->forced_ = 100;
    RegisterVoxelExtension(snake);
    paint::SetSmoothStroke(false, 7);
    Tool().SelectMode(189, true);
    EXPECT_EQ(CurrentVoxExtension, snake);
    EXPECT_EQ(snake->activations, 1);
    EXPECT_TRUE(paint::SmoothStrokeOn());
    EXPECT_FLOAT_EQ(paint::SmoothStrokeAmount(), 100);
    Tool().SelectMode(3, true);
    EXPECT_EQ(CurrentVoxExtension, nullptr);
    EXPECT_EQ(snake->deactivations, 1);
    EXPECT_FALSE(paint::SmoothStrokeOn());
    EXPECT_FLOAT_EQ(paint::SmoothStrokeAmount(), 7);
    // A number no extension owns selects none.
    Tool().SelectMode(250, true);
    EXPECT_EQ(CurrentVoxMode, 250);
    EXPECT_EQ(CurrentVoxExtension, nullptr);
}

TEST_F(VoxelTool, SurfaceToolsNoticeShowsOncePerRunAndNotWithoutHints) {
    CurrentVolume = NewVolume();  // in voxel mode
    // The run starts here: a notice an earlier test of this process saw
    // does not count, and the option is the default.
    const bool shownBefore = SurfaceToolsNoticeShown();
    const bool dontShow = ui::opt::DontShowSurfaceHint;
    SurfaceToolsNoticeShown() = false;
    ui::opt::DontShowSurfaceHint = false;
    const bool hints = ui::opt::ShowHints;
    ui::opt::ShowHints = false;
    Tool().SelectMode(41, true);  // an unanswered dialog would fail the test
    Tool().SelectMode(3, true);
    ui::opt::ShowHints = true;
    {
        testing_support::ModalAnswers ok({1});
        Tool().SelectMode(41, false);  // without notify: no notice
        Tool().SelectMode(3, true);
        Tool().SelectMode(41, true);
        Tool().SelectMode(3, true);
        Tool().SelectMode(41, true);
        ASSERT_EQ(ok.asked.size(), 1u);
        EXPECT_NE(ok.asked[0].find("SURF_TOOLS_HINT"), std::string::npos);
    }
    ui::opt::ShowHints = hints;
    ui::opt::DontShowSurfaceHint = dontShow;
    SurfaceToolsNoticeShown() = shownBefore;
}

TEST_F(VoxelTool, PresetKeys) {
    EXPECT_EQ(ModePresetKey(5, nullptr), "VOXTOOL_#05");
    EXPECT_EQ(ModePresetKey(41, nullptr), "VOXTOOL_#41");
    TestExtension e("ZidoDozi", 0, 0);
    EXPECT_EQ(ModePresetKey(189, &e), "VOXTOOL_#ZidoDozi");
    e.Caption.Set("Mine");
    EXPECT_EQ(ModePresetKey(189, &e), "VOXTOOL_#Mine");
}

TEST_F(VoxelTool, AreaStrokeModesSwapTheShapeAndTheStrokeKind) {
    paint::StrokeMode = 6;
    Tool().SelectMode(3, false);   // the stroke kind is kept
    Tool().SelectMode(28, false);  // an area stroke: the kept shape (none yet), no stroke kind
    EXPECT_EQ(paint::StrokeMode, 0);
    paint::ShapeMode = 2;
    Tool().SelectMode(29, false);
    Tool().SelectMode(3, false);  // back to strokes: shape off, stroke kind back
    EXPECT_EQ(paint::ShapeMode, 0);
    EXPECT_EQ(paint::StrokeMode, 6);
    Tool().SelectMode(30, false);  // the shape comes back, the stroke kind goes
    EXPECT_EQ(paint::ShapeMode, 2);
    EXPECT_EQ(paint::StrokeMode, 0);
}

// Each mode keeps its own pen settings, but the smoothing degree of the pen
// panel is the user's across mode switches.
TEST_F(VoxelTool, TheSmoothingDegreeSurvivesTheModesPreset) {
    paint::SimplePen pen;
    paint::BasicPenShape* const savedPen = paint::CurrentPen;
    paint::CurrentPen = &pen;  // the presets act on a current pen
    const float kept = paint::SmoothDegree;
    Tool().SelectMode(3, false);
    paint::SmoothDegree = 0.3f;
    Tool().SelectMode(1, false);  // mode 3's preset holds 0.3
    paint::SmoothDegree = 0.7f;
    Tool().SelectMode(3, false);  // applying mode 3's preset
    EXPECT_FLOAT_EQ(paint::SmoothDegree, 0.7f);
    paint::SmoothDegree = kept;
    paint::CurrentPen = savedPen;
}

TEST_F(VoxelTool, ModeIndexCountsOnlyModesAndCommandsKeepTheMode) {
    CurrentVolume = NewVolume();
    Enumerator* list = CurrentModeList();
    ASSERT_EQ(list, VoxelModeList());
    // "*Voxels" is no mode: index 0 is "SCULP_GROW", index 14 "SCULPT_MEASURE".
    Tool().SetMode(14);
    EXPECT_EQ(CurrentVoxMode, 14);
    EXPECT_EQ(Tool().GetModeIndex(), 14);
    int clear = -1, count = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetValue(i) < 0) continue;
        if (list->GetValue(i) == 63) clear = count;
        ++count;
    }
    ASSERT_GE(clear, 0);
    Tool().SetMode(clear);  // "Clear" runs and the mode stays
    EXPECT_EQ(CurrentVoxMode, 14);
    CurrentVolume = nullptr;
    EXPECT_EQ(Tool().GetModeIndex(), 0);
}

TEST_F(VoxelTool, IncreaseResolutionNamesTheMemoryItNeeds) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    // Two cells with meshes (3 and 0 vertices, 2 and 0 second entries), one
    // full cell and one other cell without a mesh.
    VoxelCell* a = v->GetCell(0, 0, 0, true);
    VoxelCell* b = v->GetCell(1, 0, 0, true);
    VoxelCell* c = v->GetCell(2, 0, 0, true);
    VoxelCell* d = v->GetCell(3, 0, 0, true);
    ASSERT_TRUE(a && b && c && d);
    a->EnsureMesh();
    b->EnsureMesh();
    const CellVertex vertex{};
    for (int i = 0; i < 3; ++i) a->mesh->vertices.Add(vertex);
    for (int i = 0; i < 2; ++i) a->mesh->baseVertices.Add(vertex);
    c->flags = kCellOutside | kCellInside;
    d->flags = kCellInside;
    const uint64_t bytes = VoxelSculptTool::ResolutionMemoryEstimate(*v);
    EXPECT_EQ(bytes, (12656 + 224 * 3 + 32 + 16 * 2 + 32) + (12656 + 32 + 32) + 12080 + 288u);
    EXPECT_EQ(VoxelSculptTool::ResolutionQuestion(39999999),
              std::string("NOT_UNDOABLE\n\nNeedMemory: 39 Mb"));
    testing_support::ModalAnswers no({2});
    const uint16_t changes = VoxelChangeCounter;
    Tool().IncreaseResolution();
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_NE(no.asked[0].find("NeedMemory: 0 Mb"), std::string::npos);
    EXPECT_EQ(VoxelChangeCounter, changes);
}

// ---------------------------------------------------------------- state queries

TEST_F(VoxelTool, InvertFlagsGuardBothBounds) {
    SetInvertActionOfMode(7, true);
    SetInvertActionOfMode(-3, true);    // not written
    SetInvertActionOfMode(5000, true);  // not written
    EXPECT_TRUE(InvertActionOfMode(7));
    EXPECT_FALSE(InvertActionOfMode(-3));
    EXPECT_FALSE(InvertActionOfMode(5000));
    CurrentVoxMode = 7;
    EXPECT_TRUE(Tool().IsActionInverted());  // no Ctrl held
    CurrentVoxMode = -3;
    EXPECT_FALSE(Tool().IsActionInverted());
    CurrentVoxMode = 4200;
    EXPECT_FALSE(Tool().IsActionInverted());
    SetInvertActionOfMode(7, false);
}

// Which modes count as surface tools (some only on a volume in surface mode)
// and which have an action the invert switch turns round.
TEST_F(VoxelTool, SurfaceToolAndInvertibleModes) {
    EXPECT_FALSE(IsSurfaceToolActive());  // no volume
    VolumeObject* volume = NewVolume();
    CurrentVolume = volume;
    const struct {
        int mode;
        bool surfaceOnVoxels, surfaceOnSurface, invertible;
    } cases[] = {
        {0, false, false, true},   {1, false, true, false},  {2, false, false, true},  {12, false, false, true},
        {13, false, false, false}, {16, true, true, false},  {17, true, true, false},  {18, false, false, true},
        {21, false, true, false},  {25, false, true, false}, {28, false, false, false}, {31, false, true, true},
        {36, false, true, true},   {38, false, true, false}, {41, true, true, true},   {43, true, true, false},
        {45, true, true, true},    {60, true, true, true},   {61, false, false, false}, {4096, false, false, false},
    };
    for (const auto& c : cases) {
        CurrentVoxMode = c.mode;
        volume->surfaceMode = 0;
        EXPECT_EQ(IsSurfaceToolActive(), c.surfaceOnVoxels) << c.mode;
        volume->surfaceMode = 1;
        EXPECT_EQ(IsSurfaceToolActive(), c.surfaceOnSurface) << c.mode;
        EXPECT_EQ(CanInvertAction(), c.invertible) << c.mode;
    }
    CurrentVoxMode = 0;
    CurrentVolume = nullptr;
}

TEST_F(VoxelTool, CurveAndGizmoQueries) {
    CurrentVoxMode = 39;
    Tool().TextCurves.currentCurve = 0;
    Tool().TextCurves.currentPoint = 2;
    EXPECT_TRUE(Tool().HasGizmoCurvePoint());  // the text set answers in mode 39
    EXPECT_FALSE(Tool().HasGizmoWholeCurve());
    ApplyToWholeCurve = true;
    EXPECT_TRUE(Tool().HasGizmoWholeCurve());
    Tool().TextCurves.editState = 2;  // dragging
    EXPECT_FALSE(Tool().HasGizmoCurvePoint());
    EXPECT_FALSE(Tool().HasGizmoWholeCurve());
    CurrentVoxMode = 33;
    EXPECT_FALSE(Tool().HasGizmoCurvePoint());  // Curves has no selection
    Tool().TextCurves.Clear();

    CurrentVoxMode = 31;
    MergeMode = 0;
    EXPECT_FALSE(Tool().UsesTransformGizmo());
    MergeMode = 1;
    EXPECT_TRUE(Tool().UsesTransformGizmo());
    CurrentVoxMode = 40;
    EXPECT_TRUE(Tool().UsesTransformGizmo());
    CurrentVoxMode = 22;
    EXPECT_TRUE(Tool().IsTransformMode());
}

TEST_F(VoxelTool, FrameworkAnswers) {
    EXPECT_FLOAT_EQ(Tool().GetOrderKey(), 17.0f);
    EXPECT_STREQ(Tool().GetNameKey(), "VOX_SCULPT_TOOL");
    EXPECT_STREQ(Tool().GetHintKey(), "VOX_SCULPT_TOOL_HINT");
    EXPECT_STREQ(Tool().GetRoomName(), "Voxels");
    EXPECT_EQ(Tool().GetIcon().index, 28);
    for (int m : {0, 3, 41, 60}) {
        CurrentVoxMode = m;
        EXPECT_FLOAT_EQ(Tool().GetDabSpacing(), 0.3333f);
    }
    for (int m : {44, 45}) {
        CurrentVoxMode = m;
        EXPECT_FLOAT_EQ(Tool().GetDabSpacing(), 0.1f);
    }
    auto* ext = new TestExtension("E", 0, 0);
    RegisterVoxelExtension(ext);
    CurrentVoxExtension = ext;
    EXPECT_FLOAT_EQ(Tool().GetDabSpacing(), 0.333f);
    CurrentVoxExtension = nullptr;
    CurrentVoxMode = 38;
    EXPECT_STREQ(Tool().GetWorkHintKey(), "VOX_PRIM_WORKHINT");
    CurrentVoxMode = 3;
    EXPECT_STREQ(Tool().GetWorkHintKey(), " ");
    // Two chunks of its own, then the extensions'.
    EXPECT_EQ(Tool().GetSceneChunkCount(), 2);
    Tool().SetChunkIndex(1);
    EXPECT_EQ(Tool().GetSceneChunkTag(), uint32_t('V') << 24 | uint32_t('C') << 16 | uint32_t('S') << 8 | 'H');
    Tool().SetChunkIndex(0);
}

// The by-mode answers that decide whether a stroke reaches the voxels: the
// mode switch, the voxel target, the radius drag, the surface cursor and the
// conversion's progress in the work hint.
TEST_F(VoxelTool, ModeAnswersOnTheStrokePath) {
    const struct {
        int mode;
        bool modeSwitch, radiusDrag, surfaceCursor;
    } cases[] = {
        {0, true, true, true},    {9, true, false, true},   {21, true, true, false}, {23, true, true, false},
        {33, true, false, false}, {38, true, true, false},  {40, true, true, false}, {43, true, false, false},
        {44, false, true, true},  {48, false, true, true},  {41, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CurrentVoxMode = c.mode;
        EXPECT_EQ(Tool().AllowsModeSwitch(), c.modeSwitch);
        EXPECT_EQ(Tool().AllowsRadiusDrag(), c.radiusDrag);
        EXPECT_EQ(Tool().ShowsSurfaceCursor(), c.surfaceCursor);
    }
    CurrentVoxMode = 3;
    EXPECT_FALSE(Tool().VoxelFrameQueryB());  // no volume
    VolumeObject* volume = NewVolume();
    CurrentVolume = volume;
    EXPECT_TRUE(Tool().VoxelFrameQueryB());
    volume->surfaceMode = 1;
    EXPECT_FALSE(Tool().VoxelFrameQueryB());  // edits go to the surface
    volume->surfaceMode = 0;
    CurrentVolume = nullptr;
    SurfaceJobProgress = 37.6f;
    CurrentVoxMode = 38;
    EXPECT_STREQ(Tool().GetWorkHintKey(), "#Surface->voxels: 37%");
    SurfaceJobProgress = 0;
    CurrentVoxMode = 0;
}

// The inflate and surface extrude strokes (modes 49-52) go on from their last
// dab exactly while the pen's sharp shape, or the option for every pen, is on.
TEST_F(VoxelTool, SharpShapesContinueTheExtrudeStrokes) {
    paint::BasicPenShape* keptPen = paint::CurrentPen;
    const bool keptAll = paint::SharpShapeForAll;
    paint::BasicPenShape pen;
    paint::CurrentPen = &pen;
    struct Case {
        int mode;
        bool own, all, continues;
    };
    const Case cases[] = {
        {49, false, false, false}, {49, true, false, true}, {50, false, true, true}, {51, true, true, true},
        {52, true, false, true},   {48, true, true, false}, {53, true, true, false}, {0, true, true, false},
    };
    for (const Case& c : cases) {
        CurrentVoxMode = c.mode;
        pen.SharpShape = c.own;
        paint::SharpShapeForAll = c.all;
        EXPECT_EQ(Tool().SpotPenFlag(), c.continues) << c.mode << " own " << c.own << " all " << c.all;
    }
    paint::CurrentPen = nullptr;
    CurrentVoxMode = 50;
    paint::SharpShapeForAll = false;
    EXPECT_FALSE(Tool().SpotPenFlag());
    paint::CurrentPen = keptPen;
    paint::SharpShapeForAll = keptAll;
    CurrentVoxMode = 0;
}

TEST_F(VoxelTool, StrokeKindsOfferedByMode) {
    struct Case {
        int mode;
        bool area, preview, lines, onlyArea;
    } cases[] = {
        {3, true, true, true, false},     {28, true, false, false, true}, {21, false, false, false, false},
        {31, true, true, false, false},   {38, true, false, false, false}, {2, true, true, false, false},
        {14, false, false, false, false}, {41, true, true, true, false},  {43, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CurrentVoxMode = c.mode;
        EXPECT_EQ(Tool().AllowsAreaStrokes(), c.area);
        EXPECT_EQ(Tool().AllowsPreviewStrokes(), c.preview);
        EXPECT_EQ(Tool().AllowsLineStrokes(), c.lines);
        EXPECT_EQ(Tool().OnlyAreaStrokes(), c.onlyArea);
    }
    // In an area mode the selector keeps only the area entries.
    CurrentVoxMode = 29;
    EXPECT_FALSE(paint::ToolAllowsStrokeMode(Tool(), 1));
    EXPECT_TRUE(paint::ToolAllowsStrokeMode(Tool(), 11));
    float range[2];
    CurrentVoxMode = 57;
    // The first pressure curve (radius) starts at 0.85, the second (depth)
    // at 0.3 in modes 55, 57 and 59.
    Tool().GetRadiusCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0.85f);
    Tool().GetDepthCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0.3f);
    for (int m : {55, 59}) {
        CurrentVoxMode = m;
        Tool().GetDepthCurveRange(range);
        EXPECT_FLOAT_EQ(range[0], 0.3f) << m;
    }
    CurrentVoxMode = 56;
    Tool().GetDepthCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0) << 56;
    CurrentVoxMode = 3;
    Tool().GetDepthCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0);
    CurrentVoxMode = 46;
    Tool().GetDepthCurveRange(range);
    EXPECT_FLOAT_EQ(range[0], 0);
    EXPECT_FLOAT_EQ(range[1], 1);
}

// A reset of the voxel tool builds the primitive lists once. A new scene with
// the tool current puts it away, which resets a tool without work, and then
// resets every tool: the lists are built once in that pass too, and hold
// what a build gives.
TEST_F(VoxelTool, ANewSceneBuildsThePrimitiveListsOnce) {
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&Tool(), paint::kVoxelToolName);
    auto names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < PrimitiveList.Count(); ++i) out.push_back(PrimitiveList[i]->GetClassName());
        return out;
    };
    // What one build gives: the built-in shapes first, then any presets.
    RebuildPrimitiveLists();
    const std::vector<std::string> built = names();
    ASSERT_GE(built.size(), size_t(kBuiltInShapeCount));
    EXPECT_EQ(std::vector<std::string>(built.begin(), built.begin() + kBuiltInShapeCount),
              std::vector<std::string>(kBuiltInShapes, kBuiltInShapes + kBuiltInShapeCount));
    for (const bool active : {true, false}) {
        if (active) paint::ActivateToolByName(paint::kVoxelToolName);
        ASSERT_EQ(Tool().IsActive(), active);
        PrimitiveList.ResetMembers(&PrimitiveList);
        const int before = PrimitiveListBuilds;
        scene::PaintScene s;
        s.Clear(false);
        EXPECT_FALSE(Tool().IsActive());
        EXPECT_EQ(PrimitiveListBuilds - before, 1) << (active ? "the tool current" : "another tool current");
        EXPECT_EQ(names(), built);
    }
    const int before = PrimitiveListBuilds;
    Tool().ResetState();
    Tool().ResetState();
    EXPECT_EQ(PrimitiveListBuilds - before, 2);
    EXPECT_EQ(names(), built);
    paint::ResetToolRegistryForTests();
}

TEST_F(VoxelTool, TheToolsPanelEntryOfASurfaceModeSelectsIt) {
    auto* ext = new TestExtension("PanelClay", 0, -4, false);
    RegisterVoxelExtension(ext);
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&Tool(), paint::kVoxelToolName);
    paint::ActivateToolByName(paint::kVoxelToolName);
    Tool().roomIndex = ui::CurrentRoom();
    CurrentVolume = NewVolume();
    CurrentVolume->surfaceMode = 1;
    Tool().SelectMode(41, false);
    auto* panel = new ui::BaseWidget;
    panel->Width = 120;
    panel->Height = 900;
    ui::AddTopLevelWidget(panel);
    ui::BuildToolsPanel(panel);
    const std::string name = ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText("PanelClay"));
    ui::BaseWidget* entry = panel->FindChild(name, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(panel->FindChild("$SmoothBF", true), nullptr);  // a surface volume in the voxel room
    entry->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(CurrentVoxMode, ext->ModeId);
    EXPECT_EQ(CurrentVoxExtension, ext);
    // A mode of the plain list, then a command entry that is no mode: the
    // mode stays.
    panel->FindChild(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText("SCULPT_DRAW")), true)
        ->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(CurrentVoxMode, 41);
    panel->MarkDead();
    ui::DestroyDeadWidgets();
    CurrentVolume = nullptr;
    paint::ResetToolRegistryForTests();
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// Leaving the voxel tool takes its tool-parameter panels down, docked or
// alone in their window, so the next tool's panel is built anew; other
// panels stay.
// Every mode switch, also a choice of the mode already current, empties the
// cell links that the last stroke left in each volume.
TEST_F(VoxelTool, ChoosingAModeForgetsTheCellLinksOfEveryVolume) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    auto links = [](VolumeObject& volume) { return CellLinkCount(volume); };
    CurrentVoxMode = 5;
    for (int mode : {5, 6}) {
        SCOPED_TRACE(mode);
        a->cellLinks.Add(KeyOf(0, 0, 0), CellKey{1, 0, 0});
        b->cellLinks.Add(KeyOf(4, 0, 0), CellKey{4, 1, 0});
        Tool().SelectMode(mode, false);
        EXPECT_EQ(links(*a), 0);
        EXPECT_EQ(links(*b), 0);
    }
}

// Leaving the tool gives its work up only when the scene holds no voxel
// work: not while a second volume exists, nor while the current volume has
// a cell inside the matter or a cell with a surface of its own.
TEST_F(VoxelTool, LeavingTheToolKeepsTheWorkOfASceneWithVoxelContent) {
    struct Case {
        const char* name;
        int volumes;
        bool inside, surface, released;
    } cases[] = {
        {"no volume", 0, false, false, true},
        {"one empty volume", 1, false, false, true},
        {"a cell inside the matter", 1, true, false, false},
        {"a cell with a surface only", 1, false, true, false},
        {"two empty volumes", 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        VolumeObject* first = nullptr;
        for (int i = 0; i < c.volumes; ++i) {
            VolumeObject* v = NewVolume();
            if (!first) first = v;
        }
        CurrentVolume = first;
        if (first && (c.inside || c.surface)) {
            VoxelCell* cell = first->GetCell(0, 0, 0, true, false);
            ASSERT_NE(cell, nullptr);
            cell->flags &= ~kCellInside;
            if (c.inside) cell->flags |= kCellInside;
            if (c.surface) {
                cell->EnsureMesh();
                cell->mesh->vertices.Add(CellVertex());
            }
        }
        Tool().NeedsPivotReset = 0;
        VoxelPickPoint = comms::cVec3(3, -2, 7);
        Tool().OnDeactivate();
        EXPECT_EQ(Tool().NeedsPivotReset != 0, c.released);
        // Released work takes the last pick point back to the origin.
        EXPECT_EQ(VoxelPickPoint == comms::cVec3(0, 0, 0), c.released);
    }
}

TEST_F(VoxelTool, LeavingTheToolTakesItsParameterPanelsDown) {
    auto* root = new ui::BaseWidget;
    ui::AddTopLevelWidget(root);
    ui::BaseWidget*& main = ui::MainWindowWidget();
    ui::BaseWidget* savedMain = main;
    main = root;
    auto add = [](ui::BaseWidget* parent, const char* name) {
        auto* w = new ui::BaseWidget;
        w->Name = name;
        parent->AddChild(w);
        return w;
    };
    ui::BaseWidget* dock = add(root, "TOOL_PARAM2");
    ui::BaseWidget* inDock = add(dock, "TOOL_PARAM2");
    ui::BaseWidget* alone = add(root, "TOOL_PARAM5_SINGLE");
    ui::BaseWidget* layers = add(root, "Layers");
    ui::BaseWidget* otherRoom = add(root, "TOOL_PARAM6");
    Tool().OnDeactivate();
    EXPECT_TRUE(dock->Dead);
    EXPECT_TRUE(inDock->Dead);
    EXPECT_TRUE(alone->Dead);
    EXPECT_FALSE(layers->Dead);
    EXPECT_FALSE(otherRoom->Dead);
    main = savedMain;
    root->MarkDead();
    ui::DestroyDeadWidgets();
}

}  // namespace
}  // namespace voxel
