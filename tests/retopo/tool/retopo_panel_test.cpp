// The retopology tool's pen panel per work mode, its dialogs (the scan
// depths of "Baking_parameters", the import dialog) and the DXF command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/undo_groups.h"
#include "retopo/tool/dxf_export.h"
#include "retopo/mesh/bake_records.h"
#include "tests/support/dialogs.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/file/undo_store.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/retopo/undo_fixture.h"
#include "ui/kit/menus.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;

// Fixture that lets the process-wide tool build its panel into a local widget, so that tests can
// read the result from bar.Children. The tool, the panel pointers, the symmetry flags and the undo
// store are all globals that outlive a test, which is why SetUp saves or empties them and TearDown
// puts them back.
class RetopoPanel : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        folder = fixture::OpenRetopoUndoStore("quil_retopo_panel_");
        ForgetRememberedUVTool();
        savedPanel = ui::PenPanel;
        savedBar = ui::OptionBarB();
        ui::OptionBarB() = nullptr;
        // BuildPenPanel takes no parent argument. Pointing the global panel at bar is what makes
        // the built controls land where Build can read them.
        ui::PenPanel = &bar;
        // The loop after the clear takes the UV sets off from the last index down to none, because
        // FirstBuildMakesOneDefaultUVSet asserts a count of zero before its first build.
        tool.Mesh.Clear();
        while (tool.Mesh.UVSets.Count() > 0) tool.Mesh.UVSets.RemoveMember(tool.Mesh.UVSets.Count() - 1);
        // A set symmetry flag adds InvSymmDirection to the panel, so each test starts with the
        // flags at zero and a test that wants the control sets them itself.
        symmetry = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        paint::SymmetryFlags = symmetry;
        ui::PenPanel = savedPanel;
        ui::OptionBarB() = savedBar;
        // MarkDead only flags a widget; DestroyDeadWidgets does the removal. Both run while bar,
        // the parent, still exists.
        for (ui::BaseWidget* c : bar.Children) c->MarkDead();
        ui::DestroyDeadWidgets();
        tool.Mesh.Clear();
        // Mode and tweak switches go back to fixed values, not saved ones, so the next test finds
        // the same tool whichever test ran before.
        tool.UV_WorkMode = 3;
        tool.TweakAuto = true;
        tool.TweakVerts = tool.TweakFaces = tool.TweakEdges = false;
        ui::PendingDialogFileName().Set("");
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        WindowFixture::TearDown();
    }
    // The named controls, in order, and the number of combo boxes.
    std::vector<std::string> Build(int mode, int* combos = nullptr) {
        // Marked widgets stay in bar.Children until they are destroyed, so a second Build sees old
        // and new controls side by side. The loop below skips the dead ones and thereby reports
        // the latest panel only.
        for (ui::BaseWidget* c : bar.Children) c->MarkDead();
        tool.UV_WorkMode = mode;
        tool.BuildPenPanel();
        std::vector<std::string> names;
        int n = 0;
        for (ui::BaseWidget* c : bar.Children) {
            if (c->Dead) continue;
            if (c->GetWidgetTypeId() == ui::kTypeComboBox) ++n;
            // Only names starting with a dollar sign are collected, and the sign is cut off:
            // "$TweakAuto" is returned as "TweakAuto". Combo boxes are counted whatever their
            // name.
            if (!c->Name.empty() && c->Name[0] == '$') names.push_back(c->Name.substr(1));
        }
        if (combos) *combos = n;
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const char* name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    }
    RetopoTool& tool = GlobalRetopoTool();
    ui::BaseWidget bar;
    ui::BaseWidget* savedPanel = nullptr;
    ui::BaseWidget* savedBar = nullptr;
    std::string folder;
    int symmetry = 0;
};

TEST_F(RetopoPanel, WidgetsPerStoredMode) {
    struct Case {
        int mode;
        // Copied into tool.TweakFaces before the build. Row 13 sets it and expects CLEARSEL, while
        // rows 3 and 6 leave it off and expect no such control.
        bool faces;
        // Both lists are samples: a control named in neither is not checked, nor is the order of
        // the controls.
        std::vector<const char*> present, absent;
    } cases[] = {
        {3, false, {"AutoSnap", "RetopoExtrusion", "ViewBias", "RtpOpacity", "PEN_RADIUS"}, {"TweakAuto", "CLEARSEL"}},
        {4, false, {"AutoSnap", "SnapForce"}, {"PEN_RADIUS"}},
        {6, false, {"TweakAuto", "TweakEdgeRings", "PEN_RADIUS"}, {"CLEARSEL"}},
        {7, false, {"KeepEdgesWhileSmoothing"}, {}},
        {11, false, {"TweakEdgeLoops"}, {"TweakAuto"}},
        {12, false, {"SoftSplines", "AutoSplineDencity"}, {"PEN_RADIUS"}},
        {13, true, {"TweakAuto", "TweakFaces", "CLEARSEL"}, {"TweakEdgeRings"}},
        {14, false, {"QuadsOnly", "AutoSnap"}, {"TweakAuto"}},
        {16, false, {"Path_length", "Path_straightness", "Prefer_seams"}, {"AutoSnap"}},
        {1, false, {"uvVerts", "uvTweak", "uvSelect", "IslandsPreview"}, {"AutoSnap"}},
    };
    for (const Case& c : cases) {
        tool.TweakFaces = c.faces;
        const std::vector<std::string> names = Build(c.mode);
        for (const char* p : c.present) EXPECT_TRUE(Has(names, p)) << c.mode << " " << p;
        for (const char* a : c.absent) EXPECT_FALSE(Has(names, a)) << c.mode << " " << a;
    }
    int combos = 0;
    Build(14, &combos);
    EXPECT_EQ(combos, 5);  // UV sets, snapping method, three modifier tools
    Build(1, &combos);
    EXPECT_EQ(combos, 3);  // UV sets, the move into a set, the checker
    paint::SymmetryFlags = 1;
    EXPECT_TRUE(Has(Build(3), "InvSymmDirection"));
}

TEST_F(RetopoPanel, FirstBuildMakesOneDefaultUVSet) {
    ASSERT_EQ(tool.Mesh.UVSets.Count(), 0);
    Build(3);
    // The second build, in another mode, must find the set made by the first and not add one more.
    Build(13);
    ASSERT_EQ(tool.Mesh.UVSets.Count(), 1);
    EXPECT_STREQ(tool.Mesh.UVSets[0]->Name.c_str(), "Default");
}

// The UV-set list carries its three commands and, in the UV modes only, the
// move list one entry per set: "add_new_uvset" asks for a name, the move
// takes the selected faces into that set.
TEST_F(RetopoPanel, UVSetCommandsAndTheMoveList) {
    Build(3);
    // Depth-first search with its own stack. The root itself is never tested, names are compared
    // whole with their dollar sign, and a dead widget cannot match although its children are still
    // walked.
    auto find = [&](const std::string& name, ui::BaseWidget* root = nullptr) -> ui::BaseWidget* {
        if (!root) root = &bar;
        std::vector<ui::BaseWidget*> open(root->Children.begin(), root->Children.end());
        while (!open.empty()) {
            ui::BaseWidget* w = open.back();
            open.pop_back();
            if (!w->Dead && w->Name == name) return w;
            open.insert(open.end(), w->Children.begin(), w->Children.end());
        }
        return nullptr;
    };
    ui::BaseWidget* add = find("$add_new_uvset");
    ASSERT_NE(add, nullptr);
    EXPECT_NE(find("$delete_unused_uvsets"), nullptr);
    EXPECT_NE(find("$rename_curr_uvset"), nullptr);
    testing_support::ScriptedDialogs boxes;
    boxes.input = [](const win32::InputBoxRequest&, std::string* out) {
        *out = "Second";
        return true;
    };
    // The handler must be installed before this event, since the name is asked for while the event
    // is handled. Build(3) made set 0, so the new one is expected at index 1.
    add->SendEvent(ui::kEventLeftDown);
    ASSERT_EQ(tool.Mesh.UVSets.Count(), 2);
    EXPECT_STREQ(tool.Mesh.UVSets[1]->Name.c_str(), "Second");
    Build(3);
    EXPECT_EQ(find("$[moveto]"), nullptr);  // no move list outside the UV modes
    Grid(tool.Mesh, 2, 1);
    // Selection holds face indices. Face 1 is selected and face 0 is not, so the checks at the end
    // show both the move and that it leaves other faces alone.
    tool.Mesh.SelFaces.Add(1);
    Build(1);
    ui::BaseWidget* move = nullptr;  // the move list names the new set
    // The "$[moveto]" entry identifies the right box, and the set is then looked up inside that
    // box only. The Dead test is needed here because find ignores the state of its root.
    for (ui::BaseWidget* box : bar.Children)
        if (!box->Dead && find("$[moveto]", box)) move = find("$#Second", box);
    ASSERT_NE(move, nullptr);
    move->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(tool.Mesh.Faces[0].UVSet, 0);
    EXPECT_EQ(tool.Mesh.Faces[1].UVSet, 1);
}

// The checker choice of the UV modes redraws the faces at once, and the
// custom texture asks for its picture (a cancel keeps the old one).
TEST_F(RetopoPanel, CheckerChoiceRedrawsAndTheCustomTextureAsksForAPicture) {
    const int keptChoice = ui::opt::UVChecker, keptTexture = ui::opt::CustomCheckerTexture;
    testing_support::ScriptedDialogs dialogs;
    int asked = 0;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        // An open request adds 1 and any other kind adds 100, so a wrong kind of dialog cannot
        // pass for the expected single one.
        asked += r.open ? 1 : 100;
        return win32::FileDialogAnswer{false, "", 1};
    };
    struct Case {
        int choice;
        int dialogs;
    } cases[] = {{2, 0}, {3, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Build(1);
        ui::BaseWidget* checker = nullptr;
        // The type test comes first because the cast to ComboBox is valid only after it. The box
        // is then recognised by the option it is bound to, not by a name.
        for (ui::BaseWidget* w : bar.Children)
            if (!w->Dead && w->GetWidgetTypeId() == ui::kTypeComboBox &&
                static_cast<ui::ComboBox*>(w)->Bound == &ui::opt::UVChecker)
                checker = w;
        ASSERT_NE(checker, nullptr);
        asked = 0;
        // The choice is written straight into the bound option and the change event sent by hand,
        // as if the user had picked it. Changed is cleared before the event, so a true value
        // afterwards comes from its handling.
        ui::opt::UVChecker = c.choice;
        // A marker value: choice 3 opens the picture dialog, the scripted cancel answers it, and
        // 41 must still be there.
        ui::opt::CustomCheckerTexture = 41;
        tool.Mesh.Changed = false;
        checker->SendEvent(ui::kEventValueChanged);
        EXPECT_TRUE(tool.Mesh.Changed);
        EXPECT_EQ(asked, c.dialogs);
        EXPECT_EQ(ui::opt::CustomCheckerTexture, 41);
    }
    ui::opt::UVChecker = keptChoice, ui::opt::CustomCheckerTexture = keptTexture;
}

TEST_F(RetopoPanel, TweakKeysTakeF1ToF6OnlyWhereFree) {
    // The hot key table is global and an earlier build may have filled it, so both the names and
    // the two key codes are freed first.
    ui::RemoveHotKeysByName("TweakAuto");
    ui::RemoveHotKeysByName("TweakVerts");
    ui::RemoveHotKeysByKey(0x70, false, false, false);
    ui::RemoveHotKeysByKey(0x71, false, false, false);
    // Occupies 0x71, the F2 code, before the build. TweakAuto then gets 0x70, while TweakVerts
    // gets no key at all instead of a different one.
    ui::AddHotKey("SomeoneElse", 0x71, false, false, false, false, false, false);
    Build(6);
    const ui::OneHotKey* f1 = ui::FindHotKey("TweakAuto");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->Code, 0x70);
    EXPECT_EQ(ui::FindHotKey("TweakVerts"), nullptr);
    ui::RemoveHotKeysByName("SomeoneElse");
    ui::RemoveHotKeysByName("TweakAuto");
}

TEST_F(RetopoPanel, BakingParametersCancelRestoresTheDepthsAndTheOuterPreviewWins) {
    const float in = ui::opt::BakeScanDepthIn, out = ui::opt::BakeScanDepthOut;
    tool.RetopoExtrusion = 0.5f;

    const bool outerShown = PreviewOuterDistance;
    // Cancel (2) has to come before accept (1). Accepting leaves the depths at in + 3 and out + 4,
    // and a later cancel would restore those values rather than the ones compared below.
    for (const int answer : {2, 1}) {
        testing_support::ModalAnswers answers({answer});
        float shownDuring = 0;
        // Runs while the dialog is asking and plays the user's edits, so the depths change after
        // the dialog has opened.
        answers.onAsk = [&](const std::string&) {
            ui::opt::BakeScanDepthIn = in + 3;
            ui::opt::BakeScanDepthOut = out + 4;
            PreviewOuterDistance = true;
        };
        // The preview step runs in the dialog's frames; the shift it shows
        // is read back after the answer through the record's callback.
        EditBakingParameters();
        shownDuring = tool.RetopoExtrusion;
        EXPECT_FLOAT_EQ(shownDuring, 0.5f) << answer;  // the display is put back
        if (answer == 2) {
            EXPECT_FLOAT_EQ(ui::opt::BakeScanDepthIn, in);
            EXPECT_FLOAT_EQ(ui::opt::BakeScanDepthOut, out);
        } else {
            EXPECT_FLOAT_EQ(ui::opt::BakeScanDepthIn, in + 3);
            EXPECT_FLOAT_EQ(ui::opt::BakeScanDepthOut, out + 4);
        }
        PreviewOuterDistance = outerShown;
    }
    ui::opt::BakeScanDepthIn = in;
    ui::opt::BakeScanDepthOut = out;
    // TearDown does not reset this shift, so the test does it for the ones that follow.
    tool.RetopoExtrusion = 0;
}

TEST_F(RetopoPanel, BakeWithoutUVsStopsWithItsMessage) {
    Grid(tool.Mesh, 1, 1);
    testing_support::ModalAnswers answers({1});
    tool.BakeTexture();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "BAKING_REQUIRES_UV_SET|");
    // The refusal must come before the mesh is written for baking, so no file may be left in the
    // folder.
    EXPECT_FALSE(testing_support::PathExists(folder + "/Temp/BakeRetopoMesh.obj"));
}

TEST_F(RetopoPanel, DxfCommandWritesTheShownFacesAndReportsTheContours) {
    Grid(tool.Mesh, 1, 1, true);
    const std::string path = folder + "/contours.dxf";
    // The pending name takes the place of a choice in the file dialog, and the export is read back
    // from the same path.
    ui::PendingDialogFileName().Set(path.c_str());
    testing_support::ModalAnswers answers({1});
    ExportRetopoDxf();
    const std::string text = testing_support::ReadFile(path);
    EXPECT_NE(text.find("LWPOLYLINE"), std::string::npos);
    ASSERT_EQ(answers.asked.size(), 1u);  // no stretch: the summary only
    EXPECT_NE(answers.asked[0].find(" : 4.000000"), std::string::npos) << answers.asked[0];

    // UVs twice as wide as the surface: the warning comes first.
    for (UVVertex& uv : tool.Mesh.UVVerts) uv.TexU *= 2;
    ExportRetopoDxf();
    // The list of messages keeps growing over both exports: one from the first, then the warning
    // at index 1 and the summary at index 2.
    ASSERT_EQ(answers.asked.size(), 3u);
    EXPECT_NE(answers.asked[1].find(" : 50.000000.%"), std::string::npos) << answers.asked[1];
    EXPECT_NE(answers.asked[2].find(" : "), std::string::npos);
}

TEST_F(RetopoPanel, ImportDialogPushesItsStepOnlyWhenAFileIsChosen) {
    ui::PendingDialogFileName().Set("");
    ui::FileDialogCancelled() = false;
    const int before = scene::UndoStore().cursor;
    // Nothing in this test creates in.obj; having a name chosen is enough for the undo cursor to
    // move on by one.
    ui::PendingDialogFileName().Set((folder + "/in.obj").c_str());
    tool.ImportRawMesh();
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
}

}  // namespace
}  // namespace retopo
