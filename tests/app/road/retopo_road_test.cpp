// The retopology roads of a user, in the real program under a display
// server: the start menu's "Auto-retopology" tile asks for a model, runs the
// wizard's two steps (their buttons clicked) and ends in the retopology room
// with the quads as the mesh's new current group, framed in the view and
// reported in the hint line; "Export the mesh..." of the room's menu writes
// them to an OBJ file. The "Retopology" tile takes a model into the
// retopology mesh, shown and framed, and the status line counts its faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/frame_tools.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/retopo_room_tool.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "voxel/settings/param_records.h"

namespace {

using road::Post;
using road::Script;

// A closed box of side 10 centred at the origin.
std::string WriteBox(const std::string& folder) {
    std::string obj;
    for (int i = 0; i < 8; ++i)
        obj += "v " + std::to_string(i & 1 ? 5 : -5) + " " + std::to_string(i & 2 ? 5 : -5) + " " +
               std::to_string(i & 4 ? 5 : -5) + "\n";
    obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    const std::string path = folder + "/box.obj";
    std::ofstream(path, std::ios::binary) << obj;
    return path;
}

bool RetopoToolActive() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&retopo::GlobalRetopoTool());
}

// A shown widget of that name.
ui::BaseWidget* Shown(const char* name) {
    ui::BaseWidget* w = script::FindWidgetByName(name);
    return w && !w->Dead && w->IsVisible() && w->Width > 0 && w->Height > 0 ? w : nullptr;
}

// The first button of the wizard's open step panel.
ui::BaseWidget* StepButton() {
    for (ui::BaseWidget* top : ui::TopLevelWidgets())
        if (ui::BaseWidget* b = top->FindChild("$DialogButton#1", false))
            if (!b->Dead && b->IsVisible() && b->Width > 0) return b;
    return nullptr;
}

std::string HintLine() {
    ui::BaseWidget* top = ui::MainPanelRoot();
    auto* box = dynamic_cast<ui::FrameWidget*>(top ? top->FindChild("MessageBox", false) : nullptr);
    return box && box->IsVisible() ? box->Text : std::string();
}

// The number after "Faces: " in the status line; -1 without one.
int StatusFaces() {
    const std::string line = paint::ToolStatusText();
    const size_t at = line.find("Faces: ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

// Where the retopology mesh's shown vertices stand in the view: their
// screen box (client pixels, y from the top) against the work area.
struct Framing {
    bool valid = false;
    float box[4] = {0, 0, 0, 0};   // x0, y0, x1, y1
    float view[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    void Take() {
        const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
        const retopo::ClusteredMesh& m = retopo::GlobalRetopoTool().Mesh;
        const float* w = app::Frame().workViewport;
        view[0] = w[0], view[1] = w[1], view[2] = w[0] + w[2], view[3] = w[1] + w[3];
        if (!camera) return;
        box[0] = box[1] = 1e30f, box[2] = box[3] = -1e30f;
        for (int v = 0; v < m.Positions.Count(); ++v) {
            const comms::cVec4 s = camera->worldToPixel.TransformPoint(m.Positions[v]);
            if (!(s.w > 0)) return;
            const float x = s.x / s.w, y = camera->ViewportHeight() - s.y / s.w;
            box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
        valid = box[0] <= box[2];
    }
    // Inside the work area (a few pixels of rounding aside), filling a good
    // part of it, around its middle.
    void Expect(const char* what) const {
        SCOPED_TRACE(what);
        ASSERT_TRUE(valid);
        const float vw = view[2] - view[0], vh = view[3] - view[1];
        EXPECT_GE(box[0], view[0] - 4);
        EXPECT_GE(box[1], view[1] - 4);
        EXPECT_LE(box[2], view[2] + 4);
        EXPECT_LE(box[3], view[3] + 4);
        EXPECT_GT(std::max((box[2] - box[0]) / vw, (box[3] - box[1]) / vh), 0.3f);
        EXPECT_LT(std::abs((box[0] + box[2]) / 2 - (view[0] + view[2]) / 2), 0.15f * vw);
        EXPECT_LT(std::abs((box[1] + box[3]) / 2 - (view[1] + view[3]) / 2), 0.15f * vh);
    }
};

// Each road runs the program in a process of its own, marked by this
// variable (road::InOwnProcess).
constexpr const char* kChildVariable = "QUIL_RETOPO_ROAD_CHILD";

class RetopoRoad : public road::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (IsSkipped() || !std::getenv(kChildVariable)) return;
        // The window as large as the test command's display.
        std::ofstream(user + "/window.txt", std::ios::binary) << "0 0 1280 1024 0";
        model = WriteBox(user);
    }
    std::string model;
};

TEST_F(RetopoRoad, TheAutoRetopologyTileEndsInAFramedQuadMeshThatExports) {
    if (!road::InOwnProcess(kChildVariable)) return;
    const std::string exported = user + "/quads.obj";
    testing_support::ModalAnswers answers({1});  // the language, then the quad parameters: Ok
    // The parameter box is answered with a small run (a coarse copy of 2,000
    // triangles, below what its slider offers, and about 200 quads), so that
    // the road takes seconds.
    answers.onAsk = [](const std::string& asked) {
        if (asked.find("|EgeLoopQuadParams") == std::string::npos) return;
        voxel::EdgeLoopQuadParams().IntermediateKFaces = 2;
        voxel::EdgeLoopQuadParams().ApproxPolycount = 200;
    };
    const voxel::QuadranParams2 saved = voxel::EdgeLoopQuadParams();
    testing_support::ScriptedDialogs dialogs;
    std::vector<bool> opens;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        opens.push_back(r.open);
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = r.open ? model : exported;
        return a;
    };

    int groupsBefore = -1, groups = -1, current = -1, faces = -1, inGroup = -1, statusFaces = -1;
    bool inRoom = false;
    std::string hint;
    Framing framing;
    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return Shown("$START_MENU_Start_AUTOPO"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; }, [] { return StepButton() != nullptr; });
    // The dense-area step, then the guide-stroke step: their first buttons.
    road::ClickUntil(*script, StepButton, [] { return true; }, [] { return RetopoToolActive(); });
    // The groups as the run starts.
    script->Do([&] { groupsBefore = retopo::GlobalRetopoTool().Mesh.Groups.Count(); });
    road::ClickUntil(
        *script, StepButton, [] { return true; }, [] { return retopo::GlobalRetopoTool().Mesh.Faces.Count() > 0; });
    // Some frames later, as a person reads the view.
    script->Wait(20);
    script->Do([&] {
        const retopo::ClusteredMesh& m = retopo::GlobalRetopoTool().Mesh;
        groups = m.Groups.Count();
        current = m.CurGroup;
        faces = m.Faces.Count();
        inGroup = 0;
        for (int f = 0; f < m.Faces.Count(); ++f) inGroup += m.Faces[f].Group == current;
        hint = HintLine();
        statusFaces = StatusFaces();
        inRoom = RetopoToolActive();
        framing.Take();
    });
    // "Export the mesh..." in the room's menu.
    road::ClickUntil(
        *script,
        [] {
            ui::BaseWidget* item = script::FindWidgetByName("$ExportRawMesh");
            ui::BaseWidget* menu = item ? item->GetParentWidget() : nullptr;
            return menu ? menu->GetParentWidget() : nullptr;
        },
        [] { return true; }, [] { return Shown("$ExportRawMesh") != nullptr; });
    road::ClickUntil(
        *script, [] { return Shown("$ExportRawMesh"); }, [] { return true; },
        [&] { return testing_support::PathExists(exported); });
    script->Wait(2);
    EXPECT_EQ(Run("", script), 0);
    voxel::EdgeLoopQuadParams() = saved;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    ASSERT_GE(answers.asked.size(), 1u);
    EXPECT_NE(std::find(answers.asked.begin(), answers.asked.end(), " |EgeLoopQuadParams"), answers.asked.end());
    EXPECT_TRUE(inRoom);
    // The quads are the mesh's new current group, all of its faces.
    EXPECT_EQ(groups, groupsBefore + 1);
    EXPECT_EQ(current, groups - 1);
    EXPECT_GT(faces, 50);
    EXPECT_EQ(inGroup, faces);
    EXPECT_EQ(statusFaces, faces);
    EXPECT_EQ(hint, "The automatic retopology is done: " + std::to_string(faces) + " faces in the retopology mesh.");
    framing.Expect("the quads");
    // The model asked for, then the export's file.
    EXPECT_EQ(opens, (std::vector<bool>{true, false}));
    std::unique_ptr<comms::PolyMesh> written(comms::cMeshIO::LoadMesh(exported.c_str()));
    ASSERT_TRUE(written);
    int polygons = 0;
    for (int h = 0; h < written->polygons.count; h += written->polygons[h].a + 1) ++polygons;
    EXPECT_EQ(polygons, faces);
}

TEST_F(RetopoRoad, TheRetopologyTileShowsTheChosenModelFramed) {
    if (!road::InOwnProcess(kChildVariable)) return;
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    testing_support::ScriptedDialogs dialogs;
    int asked = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++asked;
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = model;
        return a;
    };
    int faces = -1, statusFaces = -1, shownFaces = -1;
    bool inRoom = false, placing = true;
    Framing framing;
    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return Shown("$START_MENU_Start_RETOPO"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return retopo::GlobalRetopoTool().Mesh.Faces.Count() > 0; });
    script->Do([] {
        const float* w = app::Frame().workViewport;
        Post(win32::WM_MOUSEMOVE, 0, int(w[0] + 20), int(w[1] + w[3] - 20));
    });
    script->Wait(20);
    script->Do([&] {
        const retopo::RetopoTool& t = retopo::GlobalRetopoTool();
        faces = t.Mesh.Faces.Count();
        shownFaces = 0;
        for (int f = 0; f < faces; ++f) shownFaces += t.Mesh.Faces[f].Shown;
        placing = t.PendingImportMesh != nullptr;
        statusFaces = StatusFaces();
        inRoom = RetopoToolActive();
        framing.Take();
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(inRoom);
    EXPECT_FALSE(placing) << "the model waits for a placement";
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(shownFaces, 6);
    EXPECT_EQ(statusFaces, 6);
    framing.Expect("the model");
}

}  // namespace
