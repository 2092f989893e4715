/*
 * Drives the voxel tool through its key and button handlers, and through the helpers behind them,
 * then checks the global state they leave: the mode, the current volume, the merge question, curve
 * knots, freeze marks and written files. The handlers read their context from globals, so a test
 * sets CurrentVoxMode, CurrentVolume and ThroughAllVolumes before it sends a key. Modifier keys
 * are held through HeldKeys between Open and Close, and ModalAnswers supplies the replies to
 * dialogs and records what was asked. The fixture resets only part of this state; a test that
 * changes the scene's scale or shift, the ruler or the user folder puts it back itself.
 */
#include "voxel/tool/tool_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/ruler.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/held_keys.h"
#include "tests/support/temp_files.h"
#include "app/startup/app_main.h"

namespace voxel::testing {
namespace {

class ToolKeys : public VoxelScene {
protected:
    // The visible instances point at branches and volumes, so the list is emptied before the base
    // class takes the scene down. DisplayScale and ModelShift are not reset here, which is why the
    // merge tests keep and restore them.
    void TearDown() override {
        MergeScaleAsked = 0;
        MergeObjectFromSculpture = false;
        CurveKeys = CurveKeyFlags();
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
};

// The return value and the effect are separate: the release is reported as not consumed, yet it
// still ends a transpose in progress. The phase goes from 1 to 0 in each listed mode, not just in
// the transpose mode 16.
TEST_F(ToolKeys, ReleaseIsNeverConsumedWithoutAnExtension) {
    for (int m : {0, 14, 16, 17, 33}) {
        CurrentVoxMode = m;
        Transpose.phase = 1;
        EXPECT_FALSE(GetVoxelTool().OnLeftButtonUp()) << m;
        EXPECT_EQ(Transpose.phase, 0);
    }
}

TEST_F(ToolKeys, EnterAppliesTheWrapAndGoesToTheTransformMode) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    GetVoxelTool().SelectMode(23, false);
    // Cleared after SelectMode, so that only the Enter key (13) can be what sets it.
    AppliedByEnter = false;
    EXPECT_TRUE(GetVoxelTool().OnKeyDown(13));
    EXPECT_EQ(CurrentVoxMode, 21);
    EXPECT_TRUE(AppliedByEnter);
}

TEST_F(ToolKeys, TheScaleQuestionComesOnlyOnce) {
    const float scale = scene::CurrentPaintScene->DisplayScale;
    scene::CurrentPaintScene->DisplayScale = 1;
    GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
    // Element 0 is the scale along x and element 12 the shift along x. Taking over the scale 2
    // makes DisplayScale 2, and the shift 4 then counts as 4 / 2 = 2 scene units, hence the
    // expected ModelShift.x of -2.
    GetVoxelTool().CHandler.CP.placement[3][0] = 2;
    GetVoxelTool().CHandler.CP.placement[3][12] = 4;  // the merge stands at x = 4
    const comms::cVec3 shift = scene::CurrentPaintScene->ModelShift;
    MergeScaleAsked = 0;
    {
        // Two replies are supplied though one question is expected: a wrongly repeated question
        // would find an answer and show up in the count of `asked`.
        testing_support::ModalAnswers yes({1, 1});
        MergeOnEnter();
        MergeOnEnter();
        ASSERT_EQ(yes.asked.size(), 1u);
        EXPECT_EQ(yes.asked[0].rfind("KEEP_SCALE_QUESTION", 0), 0u);
    }
    EXPECT_FLOAT_EQ(scene::CurrentPaintScene->DisplayScale, 2);
    // The scene's offset takes the merge back to the origin.
    EXPECT_FLOAT_EQ(scene::CurrentPaintScene->ModelShift.x, -2);
    EXPECT_EQ(MergeScaleAsked, 1);
    // A changed scale is never asked about.
    MergeScaleAsked = 0;
    {
        // DisplayScale is still 2 from the merge above and the asked mark has just been cleared,
        // so the changed scale alone must hold the question back.
        testing_support::ModalAnswers none({});
        MergeOnEnter();
        EXPECT_TRUE(none.asked.empty());
    }
    scene::CurrentPaintScene->DisplayScale = scale;
    scene::CurrentPaintScene->ModelShift = shift;
    GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
}

// A piece cut or copied out of the sculpture stands in the scene's units
// already: its merge asks nothing and leaves the question to the next model
// from a file.
TEST_F(ToolKeys, APieceOfTheSculptureIsMergedWithoutTheScaleQuestion) {
    const float scale = scene::CurrentPaintScene->DisplayScale;
    const comms::cVec3 shift = scene::CurrentPaintScene->ModelShift;
    scene::CurrentPaintScene->DisplayScale = 1;
    GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
    GetVoxelTool().CHandler.CP.placement[3][12] = 4;  // the piece waits at x = 4
    MergeScaleAsked = 0;
    MergeObjectFromSculpture = true;
    {
        // The scale is 1 and the mark is 0, the very state in which a model from a file does ask.
        // Only MergeObjectFromSculpture makes the difference, and the second half of the test
        // proves it by clearing that flag alone.
        testing_support::ModalAnswers yes({1});
        MergeOnEnter();
        EXPECT_TRUE(yes.asked.empty());
    }
    // The silent merge must not mark the question as asked, or the next model from a file would be
    // merged without it. The shift also stays, although the piece waits at x = 4.
    EXPECT_EQ(MergeScaleAsked, 0);
    EXPECT_FLOAT_EQ(scene::CurrentPaintScene->ModelShift.x, shift.x);
    MergeObjectFromSculpture = false;  // a model opened from a file
    {
        testing_support::ModalAnswers no({2});
        MergeOnEnter();
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0].rfind("KEEP_SCALE_QUESTION", 0), 0u);
    }
    scene::CurrentPaintScene->DisplayScale = scale;
    scene::CurrentPaintScene->ModelShift = shift;
    GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
}

// Releasing the tool's work (a new scene) lets the next merge ask again.
TEST_F(ToolKeys, TheScaleQuestionComesAgainAfterTheWorkIsReleased) {
    const float scale = scene::CurrentPaintScene->DisplayScale;
    scene::CurrentPaintScene->DisplayScale = 1;
    GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
    {
        testing_support::ModalAnswers no({2});
        MergeOnEnter();
        ASSERT_EQ(no.asked.size(), 1u);
    }
    // The test never clears MergeScaleAsked by hand, so the second question can come only from
    // this reset. It also needs the refusal (2) to have left DisplayScale at 1, since a changed
    // scale is not asked about.
    GetVoxelTool().ResetState();
    {
        testing_support::ModalAnswers no({2});
        MergeOnEnter();
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0].rfind("KEEP_SCALE_QUESTION", 0), 0u);
    }
    scene::CurrentPaintScene->DisplayScale = scale;
}

TEST_F(ToolKeys, QJoinClosesOnlyATwoKnotCurveEndingOnTheLastPoint) {
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, r[3] = {1, 1, 1};
    CurveSet set;
    for (const auto& q : p) set.AddPoint(q, r);
    set.NewCurve();
    // The knots stand on points 0 and 2, so the curve ends on the last point of the set, as the
    // join requires.
    set.Current()->Knots.Add(CurveKnot::Make(0, nullptr, 0));
    set.Current()->Knots.Add(CurveKnot::Make(2, nullptr, 0));
    set.hoverPoint = 2;  // the last point itself does not count
    EXPECT_FALSE(JoinCurveOntoHoverPoint(set));
    set.hoverPoint = 1;
    EXPECT_TRUE(JoinCurveOntoHoverPoint(set));
    // The end knot moves from point 2 to the hovered point 1, and point 2, which the join
    // replaces, is removed: three points become two.
    EXPECT_EQ(set.Current()->Knots[1].Point(), 1);
    EXPECT_EQ(set.points.Count(), 2);
    // Three knots: no join.
    set.AddPoint(p[2], r);
    // The point added above takes index 2 again, so the curve once more ends on the last point and
    // the third knot is what rules the join out.
    set.Current()->Knots.Add(CurveKnot::Make(2, nullptr, 0));
    set.hoverPoint = 0;
    EXPECT_FALSE(JoinCurveOntoHoverPoint(set));
}

TEST_F(ToolKeys, EscapeInTheRulerModeEmptiesItsPoints) {
    Ruler.points.Add({1, 2, 3});
    CurrentVoxMode = 14;
    EXPECT_TRUE(GetVoxelTool().OnKeyDown(27));
    EXPECT_EQ(Ruler.points.Count(), 0);
    // Another mode keeps them.
    Ruler.points.Add({1, 2, 3});
    CurrentVoxMode = 3;
    GetVoxelTool().OnKeyDown(27);
    EXPECT_EQ(Ruler.points.Count(), 1);
    // The fixture does not clear the ruler, so the point kept by mode 3 is removed here.
    Ruler = RulerState();
}

// Blanks around a number are accepted, but trailing text such as "4cm" is not. "1e999" overflows
// to infinity, and "nan" and "inf" are spellings the standard parsers accept, so a successful
// parse is not enough without a check that the result is finite. The value is compared only where
// parsing succeeds.
TEST(TypedNumbers, OnlyFiniteNumbersCount) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {{"12.5", true, 12.5f}, {" -3 ", true, -3}, {"1e3", true, 1000}, {"", false, 0},
                 {"abc", false, 0},    {"4cm", false, 0},  {"1e999", false, 0}, {"nan", false, 0},
                 {"inf", false, 0}};
    for (const Case& c : cases) {
        float v = 0;
        EXPECT_EQ(ParseTypedNumber(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
}

// Ctrl+D in the transpose mode clears the transpose selection and brings the
// normals that wait in the pending regions back to unit length, on the
// current volume and, with ThroughAllVolumes, on every shown one.
TEST_F(ToolKeys, CtrlDInTheTransposeModeFinishesThePendingRegions) {
    HeldKeys keys;
    keys.Open();
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "through all volumes" : "the current volume");
        Reset();
        VolumeObject* volumes[2];
        for (VolumeObject*& v : volumes) {
            v = NewVolume();
            AddBranch(&VoxLayerTree, v);
            VoxelCell* c = v->GetCell(1, 0, 0, true);
            c->EnsureMesh();
            // The normal starts with length 3, so a finished region shows as 1 and an untouched
            // one still as 3.
            CellVertex vertex{{1, 2, 3}, {0, 0, 3}, kNoLatticeEdge, 0};
            c->mesh->vertices.Add(vertex);
            v->pendingRegion.Add({1, 0, 0, 1u});
        }
        CurrentVolume = volumes[0];
        ThroughAllVolumes = all;
        CurrentVoxMode = 16;
        keys.Hold(17, true);  // Ctrl
        GetVoxelTool().OnKeyDown('D');
        keys.Hold(17, false);
        for (int i = 0; i < 2; ++i) {
            // The first volume is the current one and is finished in both rounds; the second only
            // when all volumes are worked on.
            const bool finished = i == 0 || all;
            EXPECT_EQ(volumes[i]->pendingRegion.Count(), finished ? 0 : 1) << i;
            const float* n = volumes[i]->FindCell(1, 0, 0)->mesh->vertices[0].normal;
            EXPECT_FLOAT_EQ(n[2], finished ? 1.0f : 3.0f) << i;
        }
        // Working through all volumes must leave the current volume as the user had it.
        EXPECT_EQ(CurrentVolume, volumes[0]);
    }
    ThroughAllVolumes = false;
    keys.Close();
}

TEST_F(ToolKeys, TheSlicesTakeCtrlShiftF7AndCtrlF7AloneDoesNothing) {
    const std::string before = app::GetUserDataFolder();
    const std::string dir = testing_support::MakeTempDir("quil_slicekeys");
    app::SetUserDataFolderForTesting(dir.c_str());
    HeldKeys keys;
    keys.Open();
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    keys.Hold(17, true);  // Ctrl
    // Key 118 is F7. Only the absence of the file is checked here, not whether the key was
    // consumed.
    GetVoxelTool().OnKeyDown(118);
    EXPECT_FALSE(testing_support::PathExists(dir + "/VoxLayers.txt"));
    keys.Hold(16, true);  // and Shift
    EXPECT_TRUE(GetVoxelTool().OnKeyDown(118));
    EXPECT_TRUE(testing_support::PathExists(dir + "/VoxLayers.txt"));
    keys.Hold(16, false);
    keys.Hold(17, false);
    keys.Close();
    // The user folder is pointed back before the temporary one is deleted, so the program is not
    // left with a folder that is gone.
    app::SetUserDataFolderForTesting(before.c_str());
    testing_support::RemoveTree(dir);
}

TEST_F(ToolKeys, SlicesWriteFiveLevelsBelowThePick) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quil_voxlayers_test";
    std::filesystem::create_directories(dir);
    VolumeObject v;
    EXPECT_TRUE(WriteVoxelLayerSlices(v, 20, dir.string().c_str()));
    std::ifstream in(dir / "VoxLayers.txt");
    std::stringstream text;
    text << in.rdbuf();
    // Each line is the slice's index and its level, from pick - 5 up to pick - 1: for 20 that is
    // 15 to 19, the pick itself left out.
    EXPECT_EQ(text.str(), "0: 15\n1: 16\n2: 17\n3: 18\n4: 19\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "VoxLayers.txt.tmp"));
    // A folder that cannot be made (a file stands in its way) keeps nothing
    // and says so.
    std::ofstream(dir / "blocker") << "x";
    // "blocker" is a plain file, so no folder can be made beneath it and the call must return
    // false.
    EXPECT_FALSE(WriteVoxelLayerSlices(v, 20, (dir / "blocker" / "deeper").string().c_str()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// A shown surface-mode volume with one meshed cell whose two vertices carry
// the freeze 1000, their normals lengthened by it.
VolumeObject* FrozenSurfaceVolume() {
    // The normal's length carries the freeze as 1 + freeze / 65535, about 1.015 for 1000, so the
    // two fields have to be set together to agree.
    auto* v = new VolumeObject();
    VolumeList.Add(v);
    v->surfaceMode = 1;
    v->visible = 1;
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    for (int i = 0; i < 2; ++i) {
        CellVertex x{};
        x.normal[2] = 1 + 1000 / 65535.0f;
        x.freeze = 1000;
        c->mesh->vertices.Add(x);
    }
    return v;
}

// Reads the first vertex only, which is enough as both start alike. The cell and its mesh must
// exist, for neither is checked.
uint16_t FreezeOf(VolumeObject* v) { return v->FindCell(0, 0, 0)->mesh->vertices[0].freeze; }

// Ctrl+D clears and Ctrl+Shift+I inverts the freeze of the volumes worked on
// (the current one, or with "ThroughAllVolumes" every shown layer that is not
// an instance) while a surface tool is current, and nothing else.
TEST_F(ToolKeys, FreezeKeysActOnTheVolumesWorkedOn) {
    struct Case {
        const char* what;
        int mode;
        bool throughAll;
        bool shift;
        int key;
        uint16_t current, other;
    };
    // Inverting gives 65535 - 1000 = 64535, and clearing gives 0; 1000 means the volume was left
    // alone.
    const Case cases[] = {
        {"Ctrl+D, the current volume only", 41, false, false, 'D', 0, 1000},
        {"Ctrl+D through all volumes", 41, true, false, 'D', 0, 0},
        {"Ctrl+Shift+I, the current volume only", 41, false, true, 'I', 64535, 1000},
        {"Ctrl+Shift+I through all volumes", 41, true, true, 'I', 64535, 64535},
        {"Ctrl+Shift+I outside the surface tools", 0, true, true, 'I', 1000, 1000},
    };
    HeldKeys keys;
    keys.Open();
    const bool keptThrough = ThroughAllVolumes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeObject* a = FrozenSurfaceVolume();
        VolumeObject* b = FrozenSurfaceVolume();
        if (c.mode == 0) a->surfaceMode = b->surfaceMode = 0;
        VoxTreeBranch* ba = AddBranch(&VoxLayerTree, a);
        VoxTreeBranch* bb = AddBranch(&VoxLayerTree, b);
        // The second volume is listed twice, once as itself and once as an instance. Were the
        // instance not skipped, inverting would run twice and bring 64535 back to 1000, which the
        // fourth case would catch.
        VoxTreeBranch* copy = AddBranch(&VoxLayerTree, b, true);
        VisibleInstances.Free();
        for (VoxTreeBranch* br : {ba, bb, copy}) {
            VolumeInstance e;
            e.branch = br;
            e.volume = br->volume;
            e.transform.SetIdentity();
            e.inverse.SetIdentity();
            VisibleInstances.Add(e);
        }
        CurrentVolume = a;
        CurrentVoxMode = c.mode;
        ThroughAllVolumes = c.throughAll;
        keys.Hold(17, true);
        if (c.shift) keys.Hold(16, true);
        GetVoxelTool().OnKeyDown(c.key);
        if (c.shift) keys.Hold(16, false);
        keys.Hold(17, false);
        EXPECT_EQ(FreezeOf(a), c.current);
        EXPECT_EQ(FreezeOf(b), c.other);
        // The entries point at this round's branches and volumes, so they go before Reset clears
        // the scene for the next case.
        VisibleInstances.Free();
        Reset();
    }
    ThroughAllVolumes = keptThrough;
    CurrentVoxMode = 0;
    keys.Close();
}

}  // namespace
}  // namespace voxel::testing
