// The main road of a user, in the real program under a display server: a
// model named on the command line is imported, framed and drawn; with the
// program's own defaults (a fresh user data folder and the first pen) a
// left drag over it paints a stroke of the pen colour, and the model hides
// the ground grid behind it; Ctrl+Z takes the stroke back and Ctrl+Y puts it
// back; Ctrl+S saves the scene (the save dialog answered with a ".qx" name);
// the saved scene, opened as the command line opens it, holds the same
// texels. Everything the road chooses it chooses as a user does, with keys
// and the pointer: the input goes through the window's message queue, as
// the platform delivers a user's; what the program shows is read back from
// its back buffer, and what it keeps from its texel store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/app_flags.h"
#include "app/appmain.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/winmain.h"
#include "comms/render/render.h"
#include "comms/widgets/widget.h"
#include "paint/strokes/stroke_state.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "scene/file/scene_files.h"
#include "script/start_menu.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/road/x_session.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/options_dialog.h"
#include "ui/kit/widget_tree.h"

namespace {

// A grid of n x n quads over a square, facing +z, mapped onto the whole UV
// square.
std::string GridObj(int n) {
    std::string obj;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) obj += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "vt " + std::to_string(double(i) / n) + " " + std::to_string(double(j) / n) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj += "f";
            for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
            obj += "\n";
        }
    return obj;
}

// Every composited texel colour of the first render target's texel store,
// in tile order.
std::vector<uint32_t> StoreTexels() {
    std::vector<uint32_t> out;
    scene::PaintScene& s = scene::AppScene;
    if (s.RenderTargets.Count() == 0 || !s.RenderTargets[0]->Grid) return out;
    scene::MicroVertexGrid& grid = *s.RenderTargets[0]->Grid;
    for (int ty = 0; ty < (grid.Height + 15) / 16; ++ty)
        for (int tx = 0; tx < (grid.Width + 15) / 16; ++tx)
            if (scene::MicroVertexTile* tile = grid.TileAt(tx, ty))
                for (const scene::GridTexel& t : tile->Texels) out.push_back(t.Colour);
    return out;
}

// The texels of every layer of the first render target's texel store that
// hold paint near the colour.
int LayerTexelsNear(const uint8_t want[3]) {
    scene::PaintScene& s = scene::AppScene;
    if (s.RenderTargets.Count() == 0 || !s.RenderTargets[0]->Grid) return 0;
    scene::MicroVertexGrid& grid = *s.RenderTargets[0]->Grid;
    int n = 0;
    for (int ty = 0; ty < (grid.Height + 15) / 16; ++ty)
        for (int tx = 0; tx < (grid.Width + 15) / 16; ++tx)
            if (scene::MicroVertexTile* tile = grid.TileAt(tx, ty))
                for (int e = 0; e < tile->Entries.Count(); ++e)
                    for (const scene::TileLayerTexel& t : tile->Entries[e]->Texels) {
                        const uint8_t c[3] = {uint8_t(t.Colour >> 16), uint8_t(t.Colour >> 8), uint8_t(t.Colour)};
                        if ((t.Colour >> 24) != 0 && road::Shot::Distance(c, want) <= 12) ++n;
                    }
    return n;
}

using road::Key;
using road::Post;
using road::Script;
using road::Shot;
using road::kVkControl;

class MainRoad : public road::ProgramRun {};

TEST_F(MainRoad, OpenPaintUndoRedoSaveAndReopen) {
    const std::string obj = user + "/plate.obj", qx = user + "/plate.qx";
    std::ofstream(obj) << GridObj(16);
    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> saveDialogs;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        saveDialogs.push_back(qx);
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = qx;
        return a;
    };

    Shot empty, shaded, model, painted, undone, redone;
    double share = 0;
    int centre[2] = {0, 0};
    std::vector<int> path;  // x of the stroke's samples along the middle row
    int pathPixels = 0, strokeOnPath = 0, farChanged = 0, undoneOnPath = 0, redoneOnPath = 0, gridOverModel = 0;
    std::vector<uint32_t> saved, reopened;

    auto* script = new Script;
    // A model named on the command line is not covered by the start menu,
    // neither while it loads nor after.
    auto startMenuShown = [] {
        ui::BaseWidget* root = ui::InterfaceRoot();
        ui::BaseWidget* menu = root ? root->FindChild("STARTMENU", false) : nullptr;
        return menu && !menu->Dead;
    };
    bool startMenuBefore = true, startMenuAfter = true;
    script->Do([&] { startMenuBefore = startMenuShown(); });
    script->Wait(2);
    script->Do([&] { empty.Take(); });
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    script->Do([&] { startMenuAfter = startMenuShown(); });
    // The shaded view as the program starts: the plate stands on the ground
    // plane, and no line of the grid behind it shows through it.
    script->Do([&] {
        shaded.Take();
        const float* w = app::Frame().workViewport;
        const int cx = int(w[0] + w[2] / 2), cy = int(w[1] + w[3] / 2);
        gridOverModel = road::LineLikePixels(shaded, cx - 60, cy - 60, cx + 60, cy + 60);
    });
    // The unlit colour view (key 2): the painted colour shows as it is.
    road::Chord(*script, {'2'});
    script->Wait(3);
    script->Do([&] {
        model.Take();
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        int covered = 0, total = 0;
        for (int y = int(w[1]); y < int(w[1] + w[3]); y += 4)
            for (int x = int(w[0]); x < int(w[0] + w[2]); x += 4, ++total)
                if (Shot::Distance(empty.At(x, y), model.At(x, y)) > 24) ++covered;
        share = total ? double(covered) / total : 0;
        Post(win32::WM_MOUSEMOVE, 0, centre[0] - 120, centre[1]);
    });
    script->Wait(2);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] - 120, centre[1]); });
    for (int step = 1; step <= 24; ++step)
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, centre[0] - 120 + 10 * step, centre[1]); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, centre[0] + 120, centre[1]); });
    script->Wait(6);
    script->Do([&] {
        painted.Take();
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10) {
            ++pathPixels;
            const uint8_t* p = painted.At(x, centre[1]);
            const float* c = ui::opt::GeneralPen.Color;
            const uint8_t want[3] = {uint8_t(c[0] * 255), uint8_t(c[1] * 255), uint8_t(c[2] * 255)};
            if (Shot::Distance(p, want) <= 12) ++strokeOnPath;
        }
        // Far from the stroke (a quarter of the view above it) nothing moved.
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10)
            if (Shot::Distance(model.At(x, centre[1] - 150), painted.At(x, centre[1] - 150)) > 6) ++farChanged;
        Key(win32::WM_KEYDOWN, kVkControl);
    });
    script->Do([&] { Key(win32::WM_KEYDOWN, 'Z'); });
    script->Do([&] {
        Key(win32::WM_KEYUP, 'Z');
        Key(win32::WM_KEYUP, kVkControl);
    });
    script->Wait(6);
    script->Do([&] {
        undone.Take();
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10)
            if (Shot::Distance(model.At(x, centre[1]), undone.At(x, centre[1])) <= 6) ++undoneOnPath;
        Key(win32::WM_KEYDOWN, kVkControl);
    });
    script->Do([&] { Key(win32::WM_KEYDOWN, 'Y'); });
    script->Do([&] {
        Key(win32::WM_KEYUP, 'Y');
        Key(win32::WM_KEYUP, kVkControl);
    });
    script->Wait(6);
    script->Do([&] {
        redone.Take();
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10)
            if (Shot::Distance(painted.At(x, centre[1]), redone.At(x, centre[1])) <= 6) ++redoneOnPath;
        Key(win32::WM_KEYDOWN, kVkControl);
    });
    script->Do([&] { Key(win32::WM_KEYDOWN, 'S'); });
    script->Do([&] {
        Key(win32::WM_KEYUP, 'S');
        Key(win32::WM_KEYUP, kVkControl);
    });
    script->Until([&] { return testing_support::PathExists(qx); });
    script->Do([&] {
        saved = StoreTexels();
        // The saved scene opened as the command line opens it.
        scene::OpenFromCommandLine(qx.c_str());
    });
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(3);
    script->Do([&] { reopened = StoreTexels(); });
    // Back to the shaded view (key 5), as the program starts.
    road::Chord(*script, {'5'});
    script->Wait(2);
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_FALSE(startMenuBefore);
    EXPECT_FALSE(startMenuAfter);
    EXPECT_GT(share, 0.15);
    EXPECT_LT(share, 0.95);
    EXPECT_EQ(gridOverModel, 0);
    EXPECT_GE(strokeOnPath, pathPixels - 2) << "of " << pathPixels;
    EXPECT_EQ(farChanged, 0);
    EXPECT_EQ(undoneOnPath, pathPixels);
    EXPECT_EQ(redoneOnPath, pathPixels);
    EXPECT_EQ(saveDialogs.size(), 1u);
    ASSERT_TRUE(testing_support::PathExists(qx));
    ASSERT_FALSE(saved.empty());

    EXPECT_TRUE(reopened == saved) << reopened.size() << " texels against " << saved.size();
}

// A modal box drawn over the view: the frames of the box's own loop draw the
// scene as it is around the box, the painted model and its stroke included,
// both for a question asked from the window's close button (the exit
// question, outside a frame) and for a dialog opened by a command inside a
// frame (the preferences).
TEST_F(MainRoad, TheViewBehindAModalBoxIsDrawnAsItIs) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << GridObj(16);
    // The language is chosen already: the first start's language box would
    // come between the boxes the road opens.
    {
        std::ifstream english(std::string(QUIL_APP_DIR) + "/Languages/English.xml", std::ios::binary);
        std::ofstream(user + "/text.xml", std::ios::binary) << english.rdbuf();
    }
    auto answers = std::make_unique<testing_support::ModalAnswers>(std::vector<int>{1});  // the import question

    Shot painted, exitShown, optionsShown;
    uint8_t pen[3] = {0, 0, 0};  // the pen colour while the program runs
    int centre[2] = {0, 0}, row = 0;
    float w[4] = {0, 0, 0, 0};  // the work viewport while the program runs
    float exitBox[4] = {0, 0, 0, 0}, optionsBox[4] = {0, 0, 0, 0};
    bool exitAsked = false, optionsAsked = false;
    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    // From here on the boxes run their own loops, as for a person.
    script->Do([&] { answers.reset(); });
    road::Chord(*script, {'2'});  // the unlit colour view: the stroke shows in the pen colour
    script->Wait(3);
    script->Do([&] {
        for (int i = 0; i < 4; ++i) w[i] = app::Frame().workViewport[i];
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        row = centre[1] + 90;  // below the exit question, which sits in the middle of the view
        Post(win32::WM_MOUSEMOVE, 0, centre[0] - 120, row);
    });
    script->Wait(2);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] - 120, row); });
    for (int step = 1; step <= 24; ++step)
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, centre[0] - 120 + 10 * step, row); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, centre[0] + 120, row); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, 5, 5); });
    script->Wait(6);
    script->Do([&] {
        painted.Take();
        const float* c = ui::opt::GeneralPen.Color;
        for (int k = 0; k < 3; ++k) pen[k] = uint8_t(c[k] * 255);
        // The close button: the scene has changed, so the exit question opens.
        win32::PostMessage(comms::GetMainWindow(), win32::WM_CLOSE, 0, 0);
    });
    auto boxOf = [](float out[4]) {
        const ui::BaseWidget* f = ui::Dialog().CurrentDialogFrame;
        out[0] = f->ScreenX, out[1] = f->ScreenY - 20, out[2] = f->ScreenX + f->Width, out[3] = f->ScreenY + f->Height;
    };
    script->Until([] {
        return ui::Dialog().DialogOpen && ui::Dialog().CurrentDialogFrame && ui::Dialog().OpenDialogText == "WANT_TO_SAVE";
    });
    script->Wait(4);  // frames of the question's own loop
    script->Do([&] {
        exitAsked = ui::Dialog().OpenDialogText == "WANT_TO_SAVE";
        boxOf(exitBox);
        exitShown.Take();
        ui::Dialog().PendingDialogResult = 3;  // Cancel: stay
    });
    script->Until([] { return !ui::Dialog().DialogOpen; });
    script->Wait(3);
    // The preferences, opened by their command inside a frame: this step runs
    // again in the frames of the dialog's loop, where it looks and closes it.
    auto nested = std::make_shared<int>(0);
    script->Until([&, nested] {
        if (*nested == 0) {
            *nested = 1;
            ui::ShowOptionsDialog();
            return true;
        }
        if (++*nested == 5) {
            optionsAsked = ui::Dialog().OpenDialogCaption == "OPTIONS";
            boxOf(optionsBox);
            optionsShown.Take();
            ui::Dialog().PendingDialogResult = 6;  // Cancel
        }
        return false;
    });
    script->Wait(3);
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_TRUE(exitAsked);
    ASSERT_TRUE(optionsAsked);

    // The stroke shows in the pen colour along its row before the boxes.
    int onPath = 0, samples = 0;
    for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10, ++samples)
        if (Shot::Distance(painted.At(x, row), pen) <= 12) ++onPath;
    {
        const uint8_t* m = painted.At(centre[0], row);
        EXPECT_GE(onPath, samples - 2) << "of " << samples << "; the pen " << int(pen[0]) << "," << int(pen[1]) << ","
                                       << int(pen[2]) << ", the middle of the row " << int(m[0]) << "," << int(m[1])
                                       << "," << int(m[2]);
    }
    // Around each box every pixel of the view is as before, the stroke and
    // the model included. (The script reads the frame back before the
    // interface layer draws the box itself.)
    struct Seen {
        const Shot* shot;
        const float* box;
        const char* name;
    };
    for (const Seen& s : {Seen{&exitShown, exitBox, "exit question"}, Seen{&optionsShown, optionsBox, "preferences"}}) {
        SCOPED_TRACE(s.name);
        EXPECT_GT(s.box[3], s.box[1]);
        // The exit question is lower than the stroke's row; the preferences
        // may cover it in a small window.
        const bool strokeOutside = s.box[3] + 4 < float(row - 10);
        if (s.box == exitBox) EXPECT_TRUE(strokeOutside) << "the question covers the stroke";
        int outside = 0, changed = 0, strokeKept = 0;
        for (int y = int(w[1]) + 4; y < int(w[1] + w[3]) - 20; y += 6)
            for (int x = int(w[0]) + 4; x < int(w[0] + w[2]) - 4; x += 6) {
                const bool in = x >= s.box[0] - 4 && x <= s.box[2] + 4 && y >= s.box[1] - 4 && y <= s.box[3] + 4;
                if (in) continue;
                ++outside;
                if (Shot::Distance(painted.At(x, y), s.shot->At(x, y)) > 24) ++changed;
            }
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10)
            if (Shot::Distance(s.shot->At(x, row), pen) <= 12) ++strokeKept;
        if (strokeOutside) EXPECT_EQ(strokeKept, onPath);
        EXPECT_LE(changed, outside / 200) << "of " << outside << " pixels around the box";
    }
}

// The same road once more as a person walks it: the program itself started
// with the model on its command line, in a display server of its own with a
// window manager, driven by real X events at a person's pace, and what it
// shows read back from the screen.
TEST(MainRoadByHand, OpenPaintUndoRedoAndSaveWithRealEvents) {
    const std::string missing = road::XSession::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string program = std::string(QUIL_APP_DIR) + "/QuillomGLS";
    if (!road::FileExists(program)) GTEST_SKIP() << "no program at " << program;
    const std::string user = testing_support::MakeTempDir("quil_hand_road_");
    struct Folder {
        std::string path;
        ~Folder() { testing_support::RemoveTree(path); }
    } folder{user};
    const std::string obj = user + "/plate.obj", qx = user + "/plate.qx";
    std::ofstream(obj) << GridObj(16);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };

    // The model loads and its import question is answered with Return.
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    road::Pause(1500);
    x.Chord({"Return"});
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(10000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400; }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    x.MoveTo(awayX, awayY);
    road::XShot shaded, model, painted, undone, redone;
    // Drawn: the middle of the view is the model, not the background.
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] {
        return x.Shot(shaded) && !road::IsBackground(shaded.At(cx, cy));
    }));
    road::Pause(1500);
    // No line of the ground grid behind the plate shows through it (on a busy
    // machine the frames of the import may still be on the way: a person
    // looks again).
    road::XSession::WaitFor(15000, [&] {
        return x.Shot(shaded) && road::LineLikePixels(shaded, cx - 60, cy - 60, cx + 60, cy + 60) == 0;
    });
    EXPECT_EQ(road::LineLikePixels(shaded, cx - 60, cy - 60, cx + 60, cy + 60), 0);

    // The unlit colour view (key 2), then one drag across the middle.
    x.Chord({"2"});
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(model));
    x.Drag(cx - 120, cy, cx + 120, cy, 24);
    x.MoveTo(awayX, awayY);
    road::Pause(2000);
    const ui::opt::GeneralPenOptions pen;  // the pen as the program starts
    const uint8_t want[3] = {uint8_t(pen.Color[0] * 255), uint8_t(pen.Color[1] * 255), uint8_t(pen.Color[2] * 255)};
    int path = 0, stroke = 0, far = 0;
    const auto look = [&] {
        path = stroke = far = 0;
        if (!x.Shot(painted)) return false;
        for (int px = cx - 100; px <= cx + 100; px += 10, ++path) {
            if (Shot::Distance(painted.At(px, cy), want) <= 12) ++stroke;
            if (Shot::Distance(model.At(px, cy - 150), painted.At(px, cy - 150)) > 6) ++far;
        }
        return stroke >= path - 2;
    };
    // A busy program may still be drawing the stroke: looked at again for a while.
    road::XSession::WaitFor(10000, look);
    EXPECT_GE(stroke, path - 2) << "of " << path;
    EXPECT_EQ(far, 0);

    // Ctrl+Z takes the stroke back, Ctrl+Y puts it back.
    // Each looked at again for a while, as the stroke above.
    const auto matching = [&](road::XShot& shot, const road::XShot& reference, int& count) {
        count = 0;
        if (!x.Shot(shot)) return false;
        for (int px = cx - 100; px <= cx + 100; px += 10)
            if (Shot::Distance(reference.At(px, cy), shot.At(px, cy)) <= 6) ++count;
        return count == path;
    };
    int back = 0, again = 0;
    x.Chord({"Control_L", "z"});
    road::Pause(2000);
    road::XSession::WaitFor(10000, [&] { return matching(undone, model, back); });
    x.Chord({"Control_L", "y"});
    road::Pause(2000);
    road::XSession::WaitFor(10000, [&] { return matching(redone, painted, again); });
    EXPECT_EQ(back, path);
    EXPECT_EQ(again, path);

    // Ctrl+S asks where to save the new scene; the name is typed.
    x.Chord({"Control_L", "s"});
    // On a busy machine the dialog can take a while: the name is typed once
    // it shows.
    road::XSession::WaitFor(20000, [&] { return x.WindowShown("Save As"); });
    road::Pause(1000);
    x.Type(qx);
    road::Pause(500);
    x.Chord({"Return"});
    EXPECT_TRUE(road::XSession::WaitFor(15000, [&] { return road::FileExists(qx); })) << log();
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();

    // The saved scene holds the stroke in the pen colour.
    if (road::FileExists(qx)) {
        ASSERT_TRUE(scene::LoadSceneFile(scene::AppScene, qx.c_str()));
        EXPECT_GT(LayerTexelsNear(want), 50);
        scene::AppScene.Clear(true);
    }
}

}  // namespace
