// The volume commands with parameter dialogs: the mirrored clone of a layer
// branch, the hull layer count, the spline-point editor, the flatten-flow
// curve editor, and the parameter records behind them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/curve.h"
#include "voxel/settings/curve_element.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/param_commands.h"
#include "voxel/settings/param_records.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/tool/tool_services.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {
namespace {

// Runs the volume commands against a small voxel scene while scripted answers stand in for the
// user, then inspects what the commands left behind. The commands work on shared state (the layer
// tree, the volume list, the symmetry flags, the tool's curve set), so the fixture puts the flags
// back and empties the curves after a test. A ModalAnswers object supplies the button numbers and
// records the text of the dialogs, and its onAsk hook runs while a dialog is open, which lets a
// test edit the record being shown. The tests without the fixture exercise parameter records and
// small helper functions directly.
class ParamCommands : public VoxelScene {
protected:
    // The symmetry flags are a global that outlives the fixture, and the clone tests overwrite
    // them with 1 or 0.
    int savedFlags = 0;
    void SetUp() override {
        VoxelScene::SetUp();
        savedFlags = paint::SymmetryFlags;
    }
    void TearDown() override {
        paint::SymmetryFlags = savedFlags;
        // Curves live in the tool, not in the scene, so points left here would shift the indices
        // that a later test expects.
        GetVoxelTool().Curves.Clear();
        VoxelScene::TearDown();
    }
    // The cell's x position is the caller's choice: away from 0 it makes a mirrored copy
    // distinguishable from a plain one.
    static VolumeObject* VolumeWithCell(int x) {
        VolumeObject* v = NewVolume();
        v->GetCell(x, 0, 0, true);
        return v;
    }
};

TEST_F(ParamCommands, CurvesFileIsTheSetRecordAndLoadsBack) {
    VoxelSculptTool& tool = GetVoxelTool();
    CurveSet& set = tool.ModeCurves();
    for (int i = 0; i < 3; ++i) {
        // The points are (0, 0, -1), (1, 2, -1) and (2, 4, -1). They all differ, so a swapped or
        // lost point shows, and the y of 4 is what the check after loading looks for.
        const float p[3] = {float(i), 2.0f * i, -1.0f}, r[3] = {1.5f, 1.5f, 1.5f};
        set.AddPoint(p, r);
    }
    const int c = set.NewCurve();
    for (int i = 0; i < 3; ++i) set.AppendKnot(c, i, nullptr);
    // The reference bytes are taken before anything is saved, so both the file and the reloaded
    // set are compared with the same original.
    MemoryBinStream record;
    set.Write(record);

    const std::string folder = testing_support::MakeTempDir("quil_curves_");
    const std::string path = folder + "/set.curves";
    testing_support::ScriptedDialogs boxes;
    // One answer serves both directions: the save and the later load are given the same path.
    boxes.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, path, 1}; };
    tool.SaveCurves();
    // The save is handed to a background writer. Opening the file without this wait could find it
    // absent or incomplete.
    WaitForAsyncWrites();
    MemoryBinStream file;
    file.Open(path.c_str());
    // The sizes must agree before memcmp runs, since it reads record.Size() bytes from both
    // buffers.
    ASSERT_EQ(file.Size(), record.Size());
    EXPECT_EQ(std::memcmp(file.Data(), record.Data(), size_t(record.Size())), 0);

    // Emptying the set first proves that the points and knots found below came out of the file.
    set.Clear();
    tool.LoadCurves();
    ASSERT_EQ(set.points.Count(), 3);
    ASSERT_EQ(set.CurveCount(), 1);
    EXPECT_EQ(set.KnotCount(0), 3);
    EXPECT_EQ(set.points[2].position[1], 4.0f);
    MemoryBinStream again;
    // Writing the loaded set again covers the fields that the single checks above do not look at,
    // such as the radii.
    set.Write(again);
    ASSERT_EQ(again.Size(), record.Size());
    EXPECT_EQ(std::memcmp(again.Data(), record.Data(), size_t(record.Size())), 0);
    testing_support::RemoveTree(folder);
}

TEST_F(ParamCommands, CloneSymmCopiesTheSubtreeMirrored) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, VolumeWithCell(2));
    b->Name.Set("Body");
    AddBranch(b, VolumeWithCell(0))->Name.Set("Arm");
    AddBranch(b, VolumeWithCell(0))->Name.Set("Leg");
    // A sibling behind the source shows where the clone goes: it must land between the two, at
    // index 1, and not at the end of the list.
    VoxTreeBranch* after = AddBranch(&VoxLayerTree, NewVolume());
    paint::SymmetryFlags = 1;
    const int volumes = VolumeList.Count();

    CloneSymmetric(b);

    // The subtree has three branches, Body, Arm and Leg, and the clone needs a volume of its own
    // for each.
    EXPECT_EQ(VolumeList.Count(), volumes + 3);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    VoxTreeBranch* c = VoxLayerTree.ChildObjects[1];
    EXPECT_EQ(VoxLayerTree.ChildObjects[2], after);
    EXPECT_STREQ(c->Name.c_str(), "Body_copy");
    ASSERT_EQ(c->ChildObjects.Count(), 2);
    EXPECT_STREQ(c->ChildObjects[0]->Name.c_str(), "Arm_copy");
    EXPECT_STREQ(c->ChildObjects[1]->Name.c_str(), "Leg_copy");
    // The level is checked against the clone's own parent, so the copied children must hang one
    // step below the copy.
    EXPECT_EQ(c->ChildObjects[0]->Level, c->Level + 1);
    // The samples are mirrored through the volume's origin: cell 2 on x
    // becomes cell -3.
    ASSERT_NE(c->volume, nullptr);
    // A cell spans 8 lattice steps, so cell 2 covers 16 to 24 on x. Mirrored, that is -24 to -16,
    // which is cell -3 and not -2.
    EXPECT_NE(c->volume->FindCell(-3, 0, 0), nullptr);
    // The original position must be empty in the copy: the samples are moved to the mirrored side,
    // not added to it.
    EXPECT_EQ(c->volume->FindCell(2, 0, 0), nullptr);
    // The branch carries the id of its volume separately. A clone that kept the source's id would
    // refer to the wrong volume.
    EXPECT_EQ(c->VobID, c->volume->volumeId);
    EXPECT_EQ(b->ChildObjects.Count(), 2) << "the source keeps its children";
}

TEST_F(ParamCommands, CloneSymmWithoutAxisOnlyAsks) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, VolumeWithCell(0));
    paint::SymmetryFlags = 0;
    testing_support::ModalAnswers answers({1});
    // With no axis to mirror across, the command returns null after one message and leaves both
    // the tree and the volume list at a single entry.
    EXPECT_EQ(CloneSymmetric(b, true, nullptr, b, false), nullptr);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "|NEED_SYMMETRY");
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(VolumeList.Count(), 1);
}

TEST_F(ParamCommands, HullLayersFromThickness) {
    VolumeObject* v = NewVolume();
    struct Case {
        float thickness;
        int layers;
    } cases[] = {{4.0f, 5}, {0.0f, 1}, {2.5f, 3}, {-3.0f, 1}};
    // The table fits the whole part of the thickness plus one, with a minimum of 1: 4 gives 5, 2.5
    // gives 3, and both 0 and -3 give 1.
    for (const Case& c : cases) EXPECT_EQ(VoxelHullLayers(*v, c.thickness), c.layers) << c.thickness;
}

TEST_F(ParamCommands, VoxelHullKeepsThicknessLayersAndEmptiesTheInside) {
    // A solid block of 4 x 4 x 4 cells: lattice 0 .. 32 on every axis.
    VolumeObject* v = NewVolume();
    // Every cell of the block is filled to the largest 16-bit value, so an empty sample can come
    // from outside the block or from the command, but not from the setup.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                VoxelCell* c = v->GetCell(x, y, z, true);
                c->uniform = 65535;
                c->flags = kCellInside;
            }
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    HullSettings().Thickness = 2.0f;
    // The expected values below rest on three layers, so the test stops here if the layer count
    // differs.
    ASSERT_EQ(VoxelHullLayers(*v, 2.0f), 3);
    testing_support::ModalAnswers answers({1});
    RunLayerParamCommand(b, "MakeVoxHull");
    ASSERT_EQ(answers.asked.size(), 1u);
    // Along x through (., 16, 16): a lattice point within 3 of the outside
    // sees an empty sample at the face distance and keeps its value; from
    // depth 3 on every neighbour at the distances 3, 2 (edges) and 1
    // (corners) is full, and the sample goes to 0.
    struct Case {
        int cx, index;  // cell (cx, 2, 2), sample index x + 9y + 81z
        uint16_t value;
    } cases[] = {{0, 0, 65535}, {0, 1, 65535}, {0, 2, 65535}, {0, 3, 0}, {0, 7, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        // Indices below 9 lie on the cell's first row, so a case stands for lattice point (8 * cx
        // + index, 16, 16). Case {2, 0} is x = 16, the middle of the block, and {0, 3} is the
        // first emptied depth.
        const VoxelCell* cell = v->FindCell(c.cx, 2, 2);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->SampleAt(c.index), c.value) << c.cx << " " << c.index;
        EXPECT_NE(cell->backup, nullptr);
    }
    // The hull settings are shared by later callers, so the thickness goes back to 4, the default
    // of a new HullParams.
    HullSettings().Thickness = 4.0f;
}

TEST_F(ParamCommands, CancelledDialogsChangeNothing) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, VolumeWithCell(0));
    CurrentVolume = b->volume;
    testing_support::ModalAnswers answers({2});
    // The four keys run in a row on the same branch, so a command that went ahead despite the
    // cancel would show up in the volume count at the end.
    for (const char* key : {"ExtrudeVO", "MakeVoxHull", "MakeSurfHull", "BakeColorsFromAllVolumes"})
        RunLayerParamCommand(b, key);
    ASSERT_EQ(answers.asked.size(), 4u);
    EXPECT_EQ(answers.asked[0], " |EnterExtrudeParams");
    EXPECT_EQ(answers.asked[1], "|EnterHullParams");
    EXPECT_EQ(answers.asked[2], " |EnterHullParams");
    EXPECT_EQ(answers.asked[3], " |BakeColorHint");
    EXPECT_EQ(VolumeList.Count(), 1);
}

TEST_F(ParamCommands, CachedVolumeShowsTheProxyWarning) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, VolumeWithCell(0));
    // The cached state is held twice, on the volume and on the branch, and the test sets both so
    // that they agree.
    b->volume->proxy = 1;
    b->volume->inCache = 1;
    b->InCache = true;
    testing_support::ModalAnswers answers({1});
    RunLayerParamCommand(b, "ExtrudeVO");
    // A single question means that the warning replaces the extrusion dialog; it does not come
    // before it.
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |ProxyWarning");
}

TEST_F(ParamCommands, SplinePointEditorTakesTheRowsBack) {
    VoxelSculptTool& tool = GetVoxelTool();
    CurveSet& set = tool.Curves;
    set.Clear();
    // Three different radii, but the row shows one number: 2, which is both their mean and their
    // middle value.
    const float r[3] = {1, 2, 3};
    const float p0[3] = {0, 0, 0}, p1[3] = {5, 0, 0};
    const int c = set.NewCurve();
    set.AppendKnot(c, set.AddPoint(p0, r), nullptr);
    set.AppendKnot(c, set.AddPoint(p1, r), nullptr);
    set.currentCurve = c;
    // The current point decides which row arrives selected; index 1 is the second row.
    set.currentPoint = 1;
    testing_support::ModalAnswers answers({1});
    std::string labels;
    // This plays the user: it runs while the dialog is open, so its edits are in the rows before
    // answer 1 closes the dialog.
    answers.onAsk = [&](const std::string&) {
        auto* rows = dynamic_cast<SplContainer*>(ui::Dialog().DialogRecord);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->spl.Count(), 2);
        // The labels are copied to a string outside the hook, so the check after the command does
        // not depend on the rows still existing. They count from 1, while the rows count from 0.
        labels = std::string(rows->spl[0]->label.c_str()) + rows->spl[1]->label.c_str();
        EXPECT_FLOAT_EQ(rows->spl[0]->Radius, 2.0f);
        EXPECT_TRUE(rows->spl[1]->selected);
        rows->spl[0]->Radius = 0;  // shrinks to the smallest scale
        rows->spl[1]->Radius = 4;  // doubles
        rows->spl[1]->pos = comms::cVec3(5, 1, 0);
        rows->spl[1]->Sharp = true;
    };
    tool.EditCurvePoints();
    EXPECT_EQ(labels, "#1#2");
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "Edit_spline_points|");
    SplineCurve* curve = set.Current();
    ASSERT_NE(curve, nullptr);
    // A new radius of 0 over the old 2 would scale the knot to 0. The result is held at 0.001,
    // which leaves a scale that later edits can still multiply.
    for (float s : curve->Knots[0].scale) EXPECT_FLOAT_EQ(s, 0.001f);
    // The knot starts at scale 1 and the radius goes from 2 to 4, so all three scales become 1 * 4
    // / 2 = 2.
    for (float s : curve->Knots[1].scale) EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_TRUE(curve->Knots[1].flags & CurveKnot::kSharp);
    // Position belongs to the point in the set, while scale and sharpness belong to the knot, so
    // one row is written back to two places.
    EXPECT_FLOAT_EQ(set.points[1].position[1], 1.0f);
    EXPECT_EQ(curve->dirty, 1);
}

TEST(SplineKnotScale, ZeroRadiusOrScaleIsSafe) {
    CurveKnot k = CurveKnot::Make(0, nullptr, 0);
    // The second argument is the point's own radius and the third the wanted one. With a radius of
    // 0 no ratio exists, so the call must leave the knot alone.
    ScaleKnotToRadius(k, 0, 5);  // a point of radius 0 keeps its scales
    for (float s : k.scale) EXPECT_FLOAT_EQ(s, 1.0f);
    k.scale[0] = 0;
    ScaleKnotToRadius(k, 2, 3);  // a first scale of 0: every scale from the radius
    // With the first scale at 0 there is nothing to multiply, so 3 / 2 = 1.5 is stored in all
    // three, including the two that were still 1.
    for (float s : k.scale) EXPECT_FLOAT_EQ(s, 1.5f);
}

TEST_F(ParamCommands, FlattenFlowEditorDefaultsThenCancelRestores) {
    ui::One2DCurve& curve = FlattenFlowCurve;
    curve.Points.ResetMembers(&curve.Points);
    // The heights 0.25 and 0.75 differ from this mode's defaults of 0.5 and 1, so the default
    // curve and the restored one cannot be confused.
    curve.AddPoint(0, 0.25f, 0);
    curve.AddPoint(1, 0.75f, 0);
    curve.Rebuild();
    CurrentVoxMode = 57;
    // Answer 2 resets the curve to its defaults and the dialog opens again; answer 5 then cancels.
    testing_support::ModalAnswers answers({2, 5});
    std::vector<float> shown;
    std::vector<int> kinds;
    int asked = 0;
    answers.onAsk = [&](const std::string&) {
        // The counter is 1 on the second question, the one moment when the defaults are in the
        // curve: before it the old points are there, and after it the cancel has put them back.
        if (asked++ == 1) {  // after "ToDefault"
            ASSERT_EQ(curve.PointCount(), 2);
            shown = {curve.Points[0]->x, curve.Points[0]->y, curve.Points[1]->x, curve.Points[1]->y};
            kinds = {curve.Points[0]->State, curve.Points[1]->State};
        }
    };
    EditFlattenFlowCurve();
    // If the dialog did not open a second time, the list would still be empty and this comparison
    // would fail.
    EXPECT_EQ(shown, (std::vector<float>{0, 0.5f, 1, 1.0f}));
    // The default's end points are fixed in x in the editor (kind 4).
    EXPECT_EQ(kinds, (std::vector<int>{4, 4}));
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_FLOAT_EQ(curve.Points[0]->y, 0.25f);
    EXPECT_FLOAT_EQ(curve.Points[1]->y, 0.75f);
}

TEST(FlattenFlowDefaults, ByMode) {
    struct Case {
        int mode;
        float first, second;
    } cases[] = {{46, 0, 0.5f}, {56, 0, 0.5f}, {60, 0, 0.5f}, {55, 0.5f, 1}, {59, 0.5f, 1}, {3, 0, 1}};
    for (const Case& c : cases) {
        // Starting at -1, a value outside all the expected results, exposes an output that the
        // function does not write.
        float a = -1, b = -1;
        FlattenFlowDefaults(c.mode, a, b);
        EXPECT_EQ(a, c.first) << c.mode;
        EXPECT_EQ(b, c.second) << c.mode;
    }
}

TEST(ResampleParams, ScaleAndCountFollowEachOther) {
    ResampleParams p;
    p.InitialPolycount = 1000;
    // Writable arrays are used because a string literal cannot be passed as a plain char pointer.
    char scale[] = "ResamplingScale", count[] = "RequiredPolycount";
    p.ResamplingScale = 2;
    EXPECT_FALSE(p.OnMemberChanged(nullptr, &p.ResamplingScale, nullptr, scale));
    // The count follows the square of the scale: 1000 * 2 * 2 = 4000.
    EXPECT_EQ(p.RequiredPolycount, 4000);
    p.RequiredPolycount = 250;
    p.OnMemberChanged(nullptr, &p.RequiredPolycount, nullptr, count);
    // The other direction takes the square root: 250 / 1000 = 0.25, so the scale is 0.5.
    EXPECT_FLOAT_EQ(p.ResamplingScale, 0.5f);
    p.ResamplingScale = -1;
    p.OnMemberChanged(nullptr, &p.ResamplingScale, nullptr, scale);
    // A negative scale is raised to 0.01 before the count is worked out: 1000 * 0.0001 = 0.1,
    // which is cut to 0.
    EXPECT_FLOAT_EQ(p.ResamplingScale, 0.01f);
    EXPECT_EQ(p.RequiredPolycount, 0);
    // A count of 0, or no initial count, leaves the scale as it is.
    p.ResamplingScale = 1.5f;
    p.RequiredPolycount = 0;
    p.OnMemberChanged(nullptr, &p.RequiredPolycount, nullptr, count);
    EXPECT_FLOAT_EQ(p.ResamplingScale, 1.5f);
    // The initial count is the divisor when the scale is derived, so 0 must skip that step.
    p.InitialPolycount = 0;
    p.RequiredPolycount = 100;
    p.OnMemberChanged(nullptr, &p.RequiredPolycount, nullptr, count);
    EXPECT_FLOAT_EQ(p.ResamplingScale, 1.5f);
    // A huge count stays within the int range.
    p.InitialPolycount = 2000000000;
    p.ResamplingScale = 4;
    p.OnMemberChanged(nullptr, &p.ResamplingScale, nullptr, scale);
    // The product is 2000000000 * 16 = 32000000000, far past what an int holds, so the count stops
    // at the largest int.
    EXPECT_EQ(p.RequiredPolycount, 2147483647);
}

TEST(ParamRecords, DefaultsAndMemberNames) {
    struct Case {
        BaseClass* record;
        const char* member;
        float value;
    };
    QuadranParams q;
    QuadranParams2 q2;
    DenseParam d;
    HullParams h;
    ExtrudeParams e;
    CurvImpParam ci;
    ShellParams s;
    MergeParams m;
    CurvePeriod cp;
    CloudParams cloud;
    const Case cases[] = {{&cloud, "CloudScale", 1}, {&cloud, "CloudSphereRadius", 3},{&q, "IntermediateMillions", 0.3f}, {&q, "NrmSmoothingDegree", 15},
                          {&q2, "IntermediateKFaces", 180}, {&q2, "ApproxPolycount", 3000},
                          {&q2, "AdditionalSmoothing", 2},  {&d, "DensityModulator", 2},
                          {&h, "%#Thickness", 4},           {&e, "Extrusion", 2},
                          {&ci, "StepY", 1},                {&s, "thickness", 1},
                          {&m, "SimpDegree", 1},            {&cp, "PeriodX", 0},
                          {&cp, "PeriodY", 128},            {&cp, "PeriodZ", 0}};
    for (const Case& c : cases) {
        // Members can be looked up by name after the record has registered them, so this comes
        // before the search. The names are compared as registered, including prefixes such as
        // "%#".
        c.record->RegisterMembers();
        BaseClass* handler = nullptr;
        void* address = nullptr;
        void* extra = nullptr;
        ASSERT_TRUE(c.record->FindMemberByName(c.member, handler, address, extra, c.record)) << c.member;
        // The lookup returns an untyped address, and the handler's class name is what tells an int
        // from a float. A member with another integer handler must be added to this test, or its
        // bits would be read as a float.
        const std::string kind = handler->GetClassName();
        const bool isInt = kind == "_int" || kind == "CtrlISlider";
        const float value = isInt ? float(*static_cast<int*>(address)) : *static_cast<float*>(address);
        EXPECT_FLOAT_EQ(value, c.value) << c.member;
    }
    EXPECT_FALSE(cp.busy);
    EXPECT_FLOAT_EQ(BakeLen::ScanRayDepth, 30.0f);
    EXPECT_EQ(ResampleParams::ResamplingQuality, 2);
    ExportVoxParams x;
    x.RegisterMembers();
    EXPECT_EQ(x.Bits, 1);
    Enumerator* bitness = EnumeratorRegistry::GetOrCreate("BITNESS");
    // The list is shared and found by name, so its size is checked before the three names are read
    // by index.
    ASSERT_EQ(bitness->GetCount(), 3);
    EXPECT_STREQ(bitness->GetName(0), "8_bit");
    EXPECT_STREQ(bitness->GetName(1), "16_bit");
    EXPECT_STREQ(bitness->GetName(2), "32_bit_float");
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// The settings are static, so one object's values are seen by all. Constructing a second object
// must therefore undo what was changed after the first, back to 0.7, true and 0.
TEST(SmoothExtension, ConstructionResetsTheSharedSettings) {
    {
        TSmooth first;
        TSmooth::Smoothness = 0.2f;
        TSmooth::tangent = false;
        TSmooth::Method = 1;
        TSmooth second;
    }
    EXPECT_FLOAT_EQ(TSmooth::Smoothness, 0.7f);
    EXPECT_TRUE(TSmooth::tangent);
    EXPECT_EQ(TSmooth::Method, 0);
    // The "Method" names are filled once.
    TSmooth a;
    a.RegisterMembers();
    Enumerator* methods = EnumeratorRegistry::GetOrCreate("Method");
    const int count = methods->GetCount();
    TSmooth b;
    b.RegisterMembers();
    // Both objects register into the same named list. If registration appended without checking,
    // the second call would make the list longer.
    EXPECT_EQ(methods->GetCount(), count);
    EXPECT_STREQ(a.GetName(), "TSmooth");
    EXPECT_EQ(a.SurfaceListAnchor(), -3);
    EXPECT_FALSE(a.InVoxelList());
}

}  // namespace
}  // namespace voxel::testing
