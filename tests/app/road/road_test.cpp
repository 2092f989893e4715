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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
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
#include "tests/support/plate_obj.h"
#include "tests/support/sphere_obj.h"
#include "tests/support/tga_bytes.h"
#include "ui/options/option_values.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/options_dialog.h"
#include "ui/kit/widget_tree.h"

namespace {


// A model of separate mesh parts: two plates of w x h quads facing +z, one
// above the other with a gap between them, each an object of its own with its
// own half of the UV square.
std::string TwoPlatesObj(int w, int h) {
    std::string obj;
    int first = 1;
    for (int part = 0; part < 2; ++part) {
        obj += std::string("o plate") + char('A' + part) + "\ng plate" + char('A' + part) + "\n";
        const double y0 = part == 0 ? h + 1.5 : 0;
        for (int j = 0; j <= h; ++j)
            for (int i = 0; i <= w; ++i)
                obj += "v " + std::to_string(i) + " " + std::to_string(y0 + j) + " 0\n";
        for (int j = 0; j <= h; ++j)
            for (int i = 0; i <= w; ++i)
                obj += "vt " + std::to_string(double(i) / w) + " " + std::to_string((part + double(j) / h) / 2) + "\n";
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const int a = first + j * (w + 1) + i, b = a + 1, c = a + w + 2, d = a + w + 1;
                obj += "f";
                for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
                obj += "\n";
            }
        first += (w + 1) * (h + 1);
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

using road::ShotAfterInterface;

TEST_F(MainRoad, OpenPaintUndoRedoSaveAndReopen) {
    const std::string obj = user + "/plate.obj", qx = user + "/plate.qx";
    std::ofstream(obj) << testing_support::PlateObj(16);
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

    Shot empty, shaded, model, modelUi, stroking, painted, undone, redone;
    ShotAfterInterface* late = nullptr;
    int interfaceMarks = 0, interfaceLost = 0, rebuildsAtModel = -1, rebuildsAtStroke = -1;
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
    // The interface after the view change comes to rest (on a loaded machine
    // its panels and the colour swatch may take a few more frames): two
    // frames in a row with the same tool column and room tabs.
    Shot settling[2];
    int settleFrames = 0;
    bool interfaceSettled = false;
    std::function<void()> settle = [&] {
        Shot& now = settling[settleFrames % 2];
        now.Take();
        const Shot& before = settling[(settleFrames + 1) % 2];
        ++settleFrames;
        const float* w = app::Frame().workViewport;
        int differing = settleFrames > 1 ? 0 : 1;
        auto compare = [&](int x0, int y0, int x1, int y1) {
            for (int y = std::max(y0, 0); y < y1; ++y)
                for (int x = std::max(x0, 0); x < x1; ++x)
                    if (Shot::Distance(now.At(x, y), before.At(x, y)) > 24) ++differing;
        };
        if (settleFrames > 1) {
            compare(0, int(w[1]), int(w[0]) - 1, int(w[1] + w[3]));
            compare(0, int(w[1]) - 18, int(w[0] + w[2]), int(w[1]) - 1);
        }
        if (differing == 0 || settleFrames > 600) interfaceSettled = true;
        else late->then = settle;
    };
    script->Do([&] {
        late = new ShotAfterInterface;
        comms::AddWidget(late, 4);
        late->then = settle;
    });
    script->Until([&] { return interfaceSettled; });
    script->Do([&] {
        late->then = [&] {
            modelUi.Take();
            rebuildsAtModel = app::Frame().rebuilds;
        };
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
    // Halfway through the stroke, with the button held: the tool column left
    // of the view and the room tabs above it stay on the screen as they were.
    auto lookAtInterface = [&] {
        stroking.Take();
        rebuildsAtStroke = app::Frame().rebuilds;
        const float* w = app::Frame().workViewport;
        const uint32_t panel = uint32_t(ui::opt::InterfaceColor1);
        const uint8_t plain[3] = {uint8_t(panel >> 16), uint8_t(panel >> 8), uint8_t(panel)};
        auto look = [&](int x0, int y0, int x1, int y1) {
            for (int y = std::max(y0, 0); y < y1; ++y)
                for (int x = std::max(x0, 0); x < x1; ++x) {
                    if (Shot::Distance(modelUi.At(x, y), plain) > 24) ++interfaceMarks;
                    if (Shot::Distance(modelUi.At(x, y), stroking.At(x, y)) > 24) ++interfaceLost;
                }
        };
        look(0, int(w[1]), int(w[0]) - 1, int(w[1] + w[3]));
        look(0, int(w[1]) - 18, int(w[0] + w[2]), int(w[1]) - 1);
    };
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] - 120, centre[1]); });
    for (int step = 1; step <= 24; ++step) {
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, centre[0] - 120 + 10 * step, centre[1]); });
        if (step == 12) script->Do([&] { late->then = lookAtInterface; });
    }
    script->Do([&] {
        comms::RemoveWidget(late, true);
        Post(win32::WM_LBUTTONUP, 0, centre[0] + 120, centre[1]);
    });
    script->Wait(6);
    script->Do([&] {
        painted.Take();
        for (int x = centre[0] - 100; x <= centre[0] + 100; x += 10) {
            ++pathPixels;
            const uint8_t* p = painted.At(x, centre[1]);
            const road::ScreenColour want(ui::opt::GeneralPen.Color);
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
    EXPECT_GT(interfaceMarks, 200) << "the tool column's icons and the room tabs' labels";
    EXPECT_EQ(interfaceLost, 0) << "interface rebuilds " << rebuildsAtModel << " then " << rebuildsAtStroke;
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
    std::ofstream(obj) << testing_support::PlateObj(16);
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

// The by-hand roads: the program and a display server with a window manager
// are needed; each road has a fresh user data folder, removed afterwards.
class MainRoadByHand : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = road::XSession::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        if (!road::FileExists(program)) GTEST_SKIP() << "no program at " << program;
        user = testing_support::MakeTempDir("quil_hand_road_");
    }
    void TearDown() override {
        if (!user.empty()) testing_support::RemoveTree(user);
    }
    // The program started on the model in a display server of its own, its
    // window's geometry read into g, the pointer put out of the way and the
    // import question answered with Return, as a person opens a model.
    ::testing::AssertionResult OpenModel(road::XSession& x, const std::string& obj, int g[4]) {
        if (!x.StartDisplay()) return ::testing::AssertionFailure() << "no display server";
        if (!x.StartProgram(program, {obj}, user))
            return ::testing::AssertionFailure() << road::ReadText(user + "/out.log");
        const auto loaded = [&] { return road::ReadText(user + "/Log.txt").find("Loaded mesh file") != std::string::npos; };
        if (!road::XSession::WaitFor(20000, loaded)) return ::testing::AssertionFailure() << "the model never loaded";
        if (!road::XSession::WaitFor(20000, [&] {
                return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400;
            }))
            return ::testing::AssertionFailure() << "no window of its size";
        x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
        if (!x.AnswerBox({"Return"})) return ::testing::AssertionFailure() << "the import question was not answered";
        return ::testing::AssertionSuccess();
    }
    const std::string program = std::string(QUIL_APP_DIR) + "/QuillomGLS";
    std::string user;
};

// The same road once more as a person walks it: the program itself started
// with the model on its command line, in a display server of its own with a
// window manager, driven by real X events at a person's pace, and what it
// shows read back from the screen.
TEST_F(MainRoadByHand, OpenPaintUndoRedoAndSaveWithRealEvents) {
    const std::string obj = user + "/plate.obj", qx = user + "/plate.qx";
    std::ofstream(obj) << testing_support::PlateObj(16);
    road::XSession x(user);
    const std::vector<std::string> shipped = road::XSession::TreeOf(QUIL_APP_DIR);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };

    // The model loads and its import question is answered with Return; the
    // pointer is out of the way before, so nothing but the Return wakes the
    // program.
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(10000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400; }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    x.MoveTo(awayX, awayY);
    ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
    road::XShot shaded, model, painted, undone, redone;
    // Drawn with no further input: the middle of the view is the model, not
    // the background (a program that rests before drawing the import would
    // keep the empty view until the next event).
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
    const road::ScreenColour want(pen.Color);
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
    x.SaveAsNamed(qx);
    EXPECT_TRUE(road::XSession::WaitFor(15000, [&] { return road::FileExists(qx); })) << log();
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
    // The program wrote only into the user data folder and where the save
    // dialog was told: the folder it was started from and its own folder
    // are as they were.
    EXPECT_EQ(x.WorkingFolderEntries(), std::vector<std::string>{});
    EXPECT_EQ(road::XSession::TreeOf(QUIL_APP_DIR), shipped);

    // The saved scene holds the stroke in the pen colour.
    if (road::FileExists(qx)) {
        ASSERT_TRUE(scene::LoadSceneFile(scene::AppScene, qx.c_str()));
        EXPECT_GT(LayerTexelsNear(want), 50);
        scene::AppScene.Clear(true);
    }
}


// The strokes of two parts of a model kept apart, once more with real X
// events: the first stroke let go with the pointer's move on to the lower
// part sent at once after the release (one frame takes both when frames are
// slow), the pointer over the upper part again, then the second stroke
// across the lower part. No line of paint joins where the first ended to
// where the pointer went, nor where the pointer was over the upper part to
// where the second stroke began.
TEST_F(MainRoadByHand, StrokesOnTwoPartsOfAModelStayApartWithRealEvents) {
    const std::string obj = user + "/parts.obj";
    std::ofstream(obj) << TwoPlatesObj(24, 8);
    road::XSession x(user);
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(OpenModel(x, obj, g));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    road::XShot model, painted;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(model) && !road::IsBackground(model.At(cx, cy - 120)); }));
    road::Pause(1500);
    x.Chord({"2"});
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(model));
    // The plates as the program frames them at this window size: the upper
    // one under the row 120 pixels above the middle, the lower one under the
    // row 100 below it.
    const int upper = cy - 120, lower = cy + 100;
    for (int px = cx - 150; px <= cx + 150; px += 25) ASSERT_FALSE(road::IsBackground(model.At(px, upper))) << px - cx;
    for (int px = cx - 150; px <= cx + 150; px += 25) ASSERT_FALSE(road::IsBackground(model.At(px, lower))) << px - cx;

    // The first stroke; the release and the move on in one command.
    x.MoveTo(cx - 150, upper);
    road::Pause(350);
    x.Xdo({"mousedown", "1"});
    road::Pause(200);
    for (int s = 1; s <= 20; ++s) {
        x.Xdo({"mousemove", std::to_string(cx - 150 + 15 * s), std::to_string(upper)});
        road::Pause(60);
    }
    road::Pause(200);
    x.Xdo({"mouseup", "1", "mousemove", std::to_string(cx - 100), std::to_string(lower)});
    road::Pause(1500);
    x.MoveTo(cx + 250, upper - 80);
    road::Pause(1000);
    // The second stroke across the lower plate.
    x.Drag(cx - 150, lower, cx + 150, lower, 20);
    x.MoveTo(awayX, awayY);
    int shown = 0;
    const auto strokeDone = [&] {
        if (!x.Shot(painted)) return false;
        shown = 0;
        for (int px = cx - 130; px <= cx + 130; px += 20) shown += Shot::Distance(model.At(px, lower), painted.At(px, lower)) > 24;
        return shown == 14;
    };
    EXPECT_TRUE(road::XSession::WaitFor(15000, strokeDone)) << "the second stroke covers " << shown << " of 14 points of its row";
    road::Pause(1000);
    ASSERT_TRUE(x.Shot(painted));
    struct Line {
        const char* what;
        int x0, y0, x1, y1;
    };
    const Line lines[] = {
        {"after the release", cx + 150, upper, cx - 100, lower},
        {"before the second stroke", cx + 250, upper - 80, cx - 150, lower},
    };
    for (const Line& l : lines) {
        int band = 0, looked = 0;
        for (double t = 0.15; t <= 0.85; t += 0.025) {
            const int px = int(std::lround(l.x0 + (l.x1 - l.x0) * t)), py = int(std::lround(l.y0 + (l.y1 - l.y0) * t));
            if (std::abs(py - upper) < 14 || std::abs(py - lower) < 14) continue;
            ++looked;
            for (int dx = -2; dx <= 2; ++dx)
                if (Shot::Distance(model.At(px + dx, py), painted.At(px + dx, py)) > 24) {
                    ++band;
                    break;
                }
        }
        EXPECT_GT(looked, 10) << l.what;
        EXPECT_EQ(band, 0) << l.what << ": of " << looked << " points along the line";
    }
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
}

// The pixels of a row from x0 to x1 that show the colour, and the widest run
// of those that do not.
struct RowCover {
    int covered = 0, widestGap = 0;
};
template <class S>
RowCover CoverOfRow(const S& shot, int x0, int x1, int y, const uint8_t want[3]) {
    RowCover r;
    int gap = 0;
    for (int x = x0; x <= x1; ++x) {
        if (Shot::Distance(shot.At(x, y), want) <= 12) {
            ++r.covered;
            gap = 0;
        } else {
            r.widestGap = std::max(r.widestGap, ++gap);
        }
    }
    return r;
}

// A sphere painted, saved with Ctrl+S and opened again as the command line
// opens it, in a new run of the program: it shows the view it was saved
// with, the view stays when the pointer first passes over the model, and a
// second drag with the default pen paints a whole stroke, as on the freshly
// imported model (every pixel along its path, not one in ten).
TEST_F(MainRoadByHand, AReopenedSceneShowsItsViewAndPaintsWholeStrokes) {
    const std::string obj = user + "/ball.obj", qx = user + "/ball.qx";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };
    const ui::opt::GeneralPenOptions pen;  // the pen as the program starts
    const road::ScreenColour want(pen.Color);
    int g[4] = {0, 0, 0, 0};
    auto window = [&] {
        return road::XSession::WaitFor(20000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400; });
    };
    // One drag across the row, then the pointer away; the row as it shows
    // once the program has drawn the stroke (a busy machine is looked at
    // again for a while).
    auto paintRow = [&](int cx, int y, road::XShot& shot) {
        x.Drag(cx - 120, y, cx + 120, y, 24);
        x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
        RowCover c;
        road::XSession::WaitFor(10000, [&] {
            c = x.Shot(shot) ? CoverOfRow(shot, cx - 100, cx + 100, y, want) : RowCover();
            return c.covered == 201;
        });
        return c;
    };

    // The sphere imported (the question answered with Return), seen in the
    // unlit colour view (key 2), painted once across the middle.
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
    ASSERT_TRUE(window());
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2;
    x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
    road::XShot model;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(model) && !road::IsBackground(model.At(cx, cy)); }));
    road::Pause(1500);
    x.Chord({"2"});
    road::Pause(1500);
    road::XShot first;
    const RowCover imported = paintRow(cx, cy, first);
    EXPECT_EQ(imported.covered, 201) << "widest gap " << imported.widestGap;

    // Saved with Ctrl+S, the name typed into the dialog; the program ends.
    x.Chord({"Control_L", "s"});
    x.SaveAsNamed(qx);
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return road::FileExists(qx); })) << log();
    road::Pause(1500);
    x.StopProgram();

    // Started again with the saved scene.
    ASSERT_TRUE(x.StartProgram(program, {qx}, user)) << road::ReadText(user + "/out.log");
    ASSERT_TRUE(road::XSession::WaitFor(30000, [&] { return log().find("Loading: done") != std::string::npos; }));
    ASSERT_TRUE(window());
    // The same place of the window, wherever the window manager put it.
    const int rx = g[0] + g[2] / 2, ry = g[1] + g[3] / 2;
    road::Pause(2000);
    x.Chord({"2"});
    road::Pause(1500);
    // The pointer passes over the model (the orbit follows the point under
    // it) and away again: the first stroke is still where it was painted.
    for (int step = 0; step <= 6; ++step) x.MoveTo(rx - 150 + 50 * step, ry - 100);
    x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
    road::XShot reopened;
    RowCover kept;
    road::XSession::WaitFor(10000, [&] {
        kept = x.Shot(reopened) ? CoverOfRow(reopened, rx - 100, rx + 100, ry, want) : RowCover();
        return kept.covered == 201;
    });
    EXPECT_EQ(kept.covered, 201) << "the view moved: widest gap along the first stroke " << kept.widestGap;

    // A second drag below the first one is as whole as the first.
    road::XShot second;
    const RowCover painted = paintRow(rx, ry + 60, second);
    EXPECT_EQ(painted.covered, 201) << "widest gap " << painted.widestGap;
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
}


// A sphere textured red over grey by another program: V over the red takes
// pure red into the pen, and a drag over the grey paints red there, as the
// painter sees it on the screen (not blue: the pen colour and the texel
// store hold their channels in one order).
TEST_F(MainRoadByHand, RedPickedWithVPaintsRedOverTheGrey) {
    const std::string obj = user + "/ball.obj";
    std::ofstream(obj) << "mtllib ball.mtl\nusemtl skin\n" << testing_support::UvSphereObj(48, 24);
    std::ofstream(user + "/ball.mtl") << "newmtl skin\nmap_Kd ball.tga\n";
    // Red in the picture's upper half, grey in its lower half.
    std::ofstream(user + "/ball.tga", std::ios::binary) << testing_support::Tga24(256, 256, [](int row, int) {
        return row >= 128 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{128, 128, 128};
    });
    road::XSession x(user);
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(OpenModel(x, obj, g));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    // The sphere drawn with no further input: red where the background
    // would be blue-grey.
    road::XShot model;
    const int upper = cy - 90;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] {
        return x.Shot(model) && int(model.At(cx, upper)[0]) - int(model.At(cx, upper)[2]) > 40;
    }));
    road::Pause(1500);
    // The unlit colour view (key 2): the texture shows as it is, red above
    // the equator and grey below it; the stroke goes halfway between the
    // equator and the sphere's lowest point on the screen.
    x.Chord({"2"});
    const uint8_t red[3] = {255, 0, 0}, grey[3] = {128, 128, 128};
    int lower = cy;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] {
        if (!x.Shot(model) || Shot::Distance(model.At(cx, upper), red) > 24) return false;
        int equator = upper, bottom = upper;
        while (equator < g[1] + g[3] && Shot::Distance(model.At(cx, equator), grey) > 24) ++equator;
        bottom = equator;
        while (bottom < g[1] + g[3] && Shot::Distance(model.At(cx, bottom), grey) <= 24) ++bottom;
        lower = (equator + bottom) / 2;
        return bottom - equator > 20;
    })) << "the texture as the view shows it: upper " << int(model.At(cx, upper)[0]) << ","
        << int(model.At(cx, upper)[1]) << "," << int(model.At(cx, upper)[2]) << " lower "
        << int(model.At(cx, lower)[0]) << "," << int(model.At(cx, lower)[1]) << "," << int(model.At(cx, lower)[2]);

    // V with the pointer over the red picks it; then one drag over the grey.
    x.MoveTo(cx, upper);
    road::Pause(1000);
    x.Chord({"v"});
    road::Pause(1500);
    x.Drag(cx - 80, lower, cx + 80, lower, 16);
    x.MoveTo(awayX, awayY);
    road::XShot painted;
    int path = 0, reds = 0;
    std::string missing;  // the samples without red, from the middle
    const auto look = [&] {
        path = reds = 0;
        missing.clear();
        if (!x.Shot(painted)) return false;
        // A thin stroke: red within two pixels of each sample. The ground
        // grid (y = 0) passes in front of the lower half of the sphere, and
        // its lines, grey as the texture there, cross the red stroke: one of
        // them may run through a sample.
        for (int px = cx - 60; px <= cx + 60; px += 10, ++path) {
            bool seen = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) seen = seen || Shot::Distance(painted.At(px + dx, lower + dy), red) <= 24;
            reds += seen;
            if (!seen) missing += " " + std::to_string(px - cx);
        }
        return reds == path;
    };
    road::XSession::WaitFor(10000, look);
    // As the main road by hand: a busy machine may leave an end of the
    // stroke unpainted; the colour is what is looked at.
    const uint8_t* seen = painted.At(cx, lower);
    EXPECT_GE(reds, path - 2) << "of " << path << "; the stroke shows " << int(seen[0]) << "," << int(seen[1]) << ","
                              << int(seen[2]) << "; no red at" << missing;
    EXPECT_TRUE(x.ProgramAlive()) << road::ReadText(user + "/out.log");
    x.Stop();
}

// The import question's hint box: the pointer rests on an option of the
// dialog until its hint shows beside the dialog, then leaves the dialog; the
// box goes, and the screen around the dialog is as it was before the hover.
TEST_F(MainRoadByHand, AnImportOptionsHintGoesWhenThePointerLeavesTheDialog) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << testing_support::PlateObj(16);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] {
        return road::ReadText(user + "/Log.txt").find("Loaded mesh file") != std::string::npos;
    }));
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] {
        return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400;
    }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    x.MoveTo(awayX, awayY);

    // The question in the middle of the view: its box is where the pixels
    // are neutral grey (the view's background is blue-grey), found from the
    // middle outwards, once two looks a second apart show the same screen.
    road::XShot rest, seen;
    int box[4] = {0, 0, 0, 0};  // left, top, right, bottom
    const auto same = [](const road::XShot& a, const road::XShot& b, const int* skip) {
        int n = 0;
        for (int y = 90; y < a.height - 40; y += 3)
            for (int x0 = 40; x0 < a.width - 40; x0 += 3) {
                if (skip && x0 >= skip[0] - 6 && x0 <= skip[2] + 6 && y >= skip[1] - 6 && y <= skip[3] + 6) continue;
                if (Shot::Distance(a.At(x0, y), b.At(x0, y)) > 12) ++n;
            }
        return n;
    };
    ASSERT_TRUE(road::XSession::WaitFor(30000, [&] {
        if (!x.Shot(rest)) return false;
        road::Pause(1000);
        if (!x.Shot(seen) || same(rest, seen, nullptr) != 0) return false;
        box[0] = box[2] = cx, box[1] = box[3] = cy;
        while (box[0] > g[0] && !road::IsBackground(rest.At(box[0] - 1, cy))) --box[0];
        while (box[2] < g[0] + g[2] - 1 && !road::IsBackground(rest.At(box[2] + 1, cy))) ++box[2];
        while (box[1] > g[1] && !road::IsBackground(rest.At(cx, box[1] - 1))) --box[1];
        while (box[3] < g[1] + g[3] - 1 && !road::IsBackground(rest.At(cx, box[3] + 1))) ++box[3];
        return box[2] - box[0] > 200 && box[3] - box[1] > 150;
    })) << "no question box in the middle of the view";

    // The options' labels run down the dialog's left side: the pointer rests
    // on one after the other until a hint box shows outside the dialog.
    bool shown = false;
    for (int y = box[1] + 40; y < box[3] - 40 && !shown; y += 18) {
        x.MoveTo(box[0] + 60, y);
        shown = road::XSession::WaitFor(2500, [&] { return x.Shot(seen) && same(rest, seen, box) > 40; });
    }
    ASSERT_TRUE(shown) << "no option's hint showed";

    // The pointer leaves the dialog as a hand does, in a few steps, and rests
    // in the view.
    for (int s = 1; s <= 8; ++s) x.MoveTo(box[0] + 60 + (awayX - box[0] - 60) * s / 8, cy + (awayY - cy) * s / 8);
    int left = -1;
    EXPECT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(seen) && (left = same(rest, seen, box)) == 0; }))
        << left << " pixels round the dialog still differ from the screen before the hover";
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
}

// The start of a road on the model named on the command line: once it is
// loaded, the unlit colour view (key 2), and the middle of the view read into
// centre when the step runs.
void StartInUnlitView(Script& script, int* centre) {
    script.Until([] { return scene::AppScene.Faces.Count() > 0; });
    script.Wait(5);
    road::Chord(script, {'2'});
    script.Wait(3);
    script.Do([centre] {
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
    });
}

// A stroke whose input comes faster than the frames (a busy machine, the
// first frame after the program rested): each frame takes all the input
// since the last one at once, here the press with the first moves, then
// bunches of eight moves 80 pixels apart, the last with the release; and a
// whole drag, press to release, within one frame. Each stroke covers its
// row from the press to the release with no gap, on a sphere, whose surface
// leaves the straight line between two frames' points.
TEST_F(MainRoad, AStrokeTakenInSlowFramesIsWholeFromThePressToTheRelease) {
    const std::string obj = user + "/ball.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    const ui::opt::GeneralPenOptions pen;        // the pen as the program starts
    const road::ScreenColour want(pen.Color);
    int centre[2] = {0, 0};
    Shot painted;
    auto* script = new Script;
    StartInUnlitView(*script, centre);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 120, centre[1] - 40); });
    script->Wait(2);
    // Three frames: the press and 8 moves, 8 moves, 8 moves and the release.
    for (int bunch = 0; bunch < 3; ++bunch)
        script->Do([&, bunch] {
            const int x0 = centre[0] - 120, y = centre[1] - 40;
            if (bunch == 0) Post(win32::WM_LBUTTONDOWN, 1, x0, y);
            for (int step = 8 * bunch + 1; step <= 8 * bunch + 8; ++step) Post(win32::WM_MOUSEMOVE, 1, x0 + 10 * step, y);
            if (bunch == 2) Post(win32::WM_LBUTTONUP, 0, x0 + 240, y);
        });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 120, centre[1] + 40); });
    script->Wait(2);
    // One frame: the whole drag.
    script->Do([&] {
        const int x0 = centre[0] - 120, y = centre[1] + 40;
        Post(win32::WM_LBUTTONDOWN, 1, x0, y);
        for (int step = 1; step <= 24; ++step) Post(win32::WM_MOUSEMOVE, 1, x0 + 10 * step, y);
        Post(win32::WM_LBUTTONUP, 0, x0 + 240, y);
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 300, centre[1] - 200); });
    script->Wait(6);
    script->Do([&] { painted.Take(); });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(painted.height, 0);
    // The round end of the stroke may fall short of the last pixel or two.
    for (int y : {centre[1] - 40, centre[1] + 40}) {
        const RowCover c = CoverOfRow(painted, centre[0] - 118, centre[0] + 118, y, want);
        EXPECT_EQ(c.covered, 237) << "row " << y - centre[1] << ": widest gap " << c.widestGap;
    }
}

// On a model of separate parts, a stroke across the upper part and then one
// across the lower part stay apart, however the frames and the pointer fall:
// the first ends where the button came up although the pointer moved on
// within the same frame (a slow frame on a model of many parts), and the
// second, pressed beside the model and dragged onto the lower part, starts
// where it meets the model; nothing is painted along the line from the end
// of the first to the start of the second. The stroke's first dab on the
// model once joined the last dab of the stroke before.
TEST_F(MainRoad, StrokesOnTwoPartsOfAModelStayApart) {
    const std::string obj = user + "/parts.obj";
    std::ofstream(obj) << TwoPlatesObj(24, 8);
    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    int centre[2] = {0, 0};
    Shot model, between, painted;
    auto* script = new Script;
    StartInUnlitView(*script, centre);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 300, centre[1] - 250); });
    script->Wait(3);
    script->Do([&] { model.Take(); });
    // The first stroke, frame by frame, across the upper plate (the plates
    // are seen at a slant: both rows cross both plates from x0 to x1).
    constexpr int kX0 = -60, kX1 = 110, kRow = 80, kOff = -220, kHoverX = 150, kHoverY = 120;
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] + kX0, centre[1] - kRow); });
    script->Wait(2);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] + kX0, centre[1] - kRow); });
    for (int step = 1; step <= 17; ++step)
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, centre[0] + kX0 + 10 * step, centre[1] - kRow); });
    // Let go, and within the same frame on to where the second stroke starts.
    script->Do([&] {
        Post(win32::WM_LBUTTONUP, 0, centre[0] + kX1, centre[1] - kRow);
        Post(win32::WM_MOUSEMOVE, 0, centre[0] + kX0, centre[1] + kRow);
    });
    script->Wait(6);
    script->Do([&] { between.Take(); });
    // The pointer over the upper plate once more, then straight beside the
    // lower plate, on no part of the model, where the second stroke is
    // pressed and dragged onto the lower plate and across it, frame by frame.
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] + kHoverX, centre[1] - kHoverY); });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] + kOff, centre[1] + kRow); });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] + kOff, centre[1] + kRow); });
    for (int x = kOff + 10; x <= kX1; x += 10)
        script->Do([&, x] { Post(win32::WM_MOUSEMOVE, 1, centre[0] + x, centre[1] + kRow); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, centre[0] + kX1, centre[1] + kRow); });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 300, centre[1] - 250); });
    script->Wait(6);
    script->Do([&] { painted.Take(); });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(painted.height, 0);
    const int cx = centre[0], cy = centre[1];
    // Both plates lie under both rows, and the first stroke shows.
    int onModel = 0, first = 0, second = 0;
    for (int x = cx + kX0 + 10; x <= cx + kX1 - 10; x += 10) {
        onModel += !road::IsBackground(model.At(x, cy - kRow)) && !road::IsBackground(model.At(x, cy + kRow));
        first += Shot::Distance(model.At(x, cy - kRow), between.At(x, cy - kRow)) > 24;
        second += Shot::Distance(between.At(x, cy + kRow), painted.At(x, cy + kRow)) > 24;
    }
    EXPECT_EQ(onModel, 16);
    EXPECT_TRUE(road::IsBackground(model.At(cx + kOff, cy + kRow))) << "the second stroke is pressed beside the model";
    EXPECT_EQ(first, 16);
    EXPECT_EQ(second, 16) << "the second stroke covers its row";
    // Nothing is painted along the line from where the first stroke was let
    // go to where the pointer went in the same frame, nor along the line from
    // where the pointer last was over the model to where the second stroke
    // met it (away from both rows and the gap between the plates).
    struct Line {
        const char* what;
        int x0, y0, x1, y1;
        double from, to;
    };
    const Line lines[] = {
        {"after the release", kX1, -kRow, kX0, kRow, 0.25, 0.75},
        {"before the second stroke", kHoverX, -kHoverY, kX0 - 20, kRow, 0.3, 0.75},
    };
    for (const Line& l : lines) {
        int band = 0, looked = 0;
        for (double t = l.from; t <= l.to; t += 0.025) {
            const int x = int(std::lround(cx + l.x0 + (l.x1 - l.x0) * t));
            const int y = int(std::lround(cy + l.y0 + (l.y1 - l.y0) * t));
            if (std::abs(y - cy) < 12 || std::abs(std::abs(y - cy) - kRow) < 12) continue;
            ++looked;
            for (int dx = -2; dx <= 2; ++dx)
                if (Shot::Distance(model.At(x + dx, y), painted.At(x + dx, y)) > 24) {
                    ++band;
                    break;
                }
        }
        EXPECT_GT(looked, 8) << l.what;
        EXPECT_EQ(band, 0) << l.what << ": of " << looked << " points along the line";
    }
}

// The program ended and started again within one process starts as a new
// process of it does: each run gets a fresh user data folder, opens the
// sphere named on its command line and paints one stroke across it; the
// second run shows the model and the stroke, and its view (read back before
// the interface draws over it) is the first run's, pixel for pixel.
TEST_F(MainRoad, AProgramStartedAgainInOneProcessDrawsAsAtItsFirstStart) {
    Shot shots[2];
    int centres[2][2] = {};
    const ui::opt::GeneralPenOptions pen;  // the pen as the program starts
    const road::ScreenColour want(pen.Color);
    const std::string second = testing_support::MakeTempDir("quil_road_");
    for (int run = 0; run < 2; ++run) {
        const std::string folder = run == 0 ? user : second;
        setenv("QUIL_FILES_PATH", folder.c_str(), 1);
        const std::string obj = folder + "/ball.obj";
        std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
        testing_support::ModalAnswers answers({1});  // "Ok" of the import question
        int* centre = centres[run];
        Shot& shot = shots[run];
        auto* script = new Script;
        StartInUnlitView(*script, centre);
        script->Do([centre] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 80, centre[1]); });
        script->Wait(2);
        script->Do([centre] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] - 80, centre[1]); });
        for (int step = 1; step <= 16; ++step)
            script->Do([centre, step] { Post(win32::WM_MOUSEMOVE, 1, centre[0] - 80 + 10 * step, centre[1]); });
        script->Do([centre] { Post(win32::WM_LBUTTONUP, 0, centre[0] + 80, centre[1]); });
        script->Wait(3);
        script->Do([centre] { Post(win32::WM_MOUSEMOVE, 0, centre[0] - 300, centre[1] - 200); });
        script->Wait(6);
        script->Do([&shot] { shot.Take(); });
        EXPECT_EQ(Run(obj, script), 0) << "run " << run + 1;
        EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "run " << run + 1 << " stopped at step " << Script::stoppedAt;
    }
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    testing_support::RemoveTree(second);
    ASSERT_GT(shots[0].height, 0);
    ASSERT_GT(shots[1].height, 0);
    ASSERT_EQ(shots[0].image.width, shots[1].image.width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    EXPECT_EQ(centres[0][0], centres[1][0]);
    EXPECT_EQ(centres[0][1], centres[1][1]);
    const int cx = centres[0][0], cy = centres[0][1];
    for (int run = 0; run < 2; ++run) {
        // The sphere is drawn above and below the stroke, the stroke in the
        // pen colour along its row.
        EXPECT_FALSE(road::IsBackground(shots[run].At(cx, cy - 60))) << "run " << run + 1;
        EXPECT_FALSE(road::IsBackground(shots[run].At(cx, cy + 60))) << "run " << run + 1;
        int stroke = 0;
        for (int x = cx - 60; x <= cx + 60; x += 10) stroke += Shot::Distance(shots[run].At(x, cy), want) <= 12;
        EXPECT_EQ(stroke, 13) << "run " << run + 1;
    }
    int differ = 0;
    for (int y = 0; y < shots[0].height; ++y)
        for (int x = 0; x < shots[0].image.width; ++x) differ += Shot::Distance(shots[0].At(x, y), shots[1].At(x, y)) > 6;
    EXPECT_EQ(differ, 0) << "pixels of the second run's frame that differ from the first's";
}

// The first stroke after the program rested (no input for several seconds:
// it waits for input and draws nothing meanwhile), with real X events at a
// person's pace, covers its row from the press to the release; twice, on
// two rows of a sphere.
TEST_F(MainRoadByHand, AStrokeAfterTheProgramRestedIsWholeFromThePressToTheRelease) {
    const std::string obj = user + "/ball.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };
    const ui::opt::GeneralPenOptions pen;  // the pen as the program starts
    const road::ScreenColour want(pen.Color);
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400; }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2;
    x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
    road::XShot shot;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(shot) && !road::IsBackground(shot.At(cx, cy)); }));
    road::Pause(1500);
    x.Chord({"2"});
    road::Pause(1500);
    for (int y : {cy - 40, cy + 40}) {
        // At rest: more than the two seconds without input after which the
        // program waits for the next event (a look at the screen is none).
        road::Pause(6000);
        road::XShot before;
        ASSERT_TRUE(x.Shot(before));
        x.Drag(cx - 120, y, cx + 120, y, 24);
        x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
        // Each column of the path shows the stroke: the pen colour, or (on a
        // machine so busy that the key of the unlit view came late) a clear
        // change from before. The round end of the stroke may fall short of
        // the last pixel or two.
        RowCover c;
        road::XSession::WaitFor(10000, [&] {
            if (!x.Shot(shot)) return false;
            c = RowCover();
            int gap = 0;
            for (int px = cx - 118; px <= cx + 118; ++px) {
                bool seen = false;
                for (int dy = -1; dy <= 1 && !seen; ++dy)
                    seen = Shot::Distance(shot.At(px, y + dy), want) <= 12 ||
                           Shot::Distance(shot.At(px, y + dy), before.At(px, y + dy)) > 60;
                if (seen) ++c.covered, gap = 0;
                else c.widestGap = std::max(c.widestGap, ++gap);
            }
            return c.covered == 237;
        });
        EXPECT_EQ(c.covered, 237) << "row " << y - cy << ": widest gap " << c.widestGap;
    }
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
}

}  // namespace

namespace {

// Pixels of a rectangle (x0, y0)-(x1, y1) whose colour differs between two shots.
int ChangedPixels(const road::XShot& a, const road::XShot& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Shot::Distance(a.At(x, y), b.At(x, y)) > 24) ++n;
    return n;
}

// The mean column of the pixels of a rectangle that are not the view's
// blue-grey background; -1 when there are none.
double ModelColumn(const road::XShot& s, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y <= y1; y += 2)
        for (int x = x0; x <= x1; x += 2)
            if (!road::IsBackground(s.At(x, y))) sum += x, ++n;
    return n ? sum / double(n) : -1;
}

}  // namespace

// The navigation a new user meets, with the program's own bindings and real
// X events, the program started from an empty folder of its own: a right
// drag turns the view, a middle drag moves it, Shift with the right button
// and the wheel change the pen radius (the pen bar shows it) and leave the
// view as it is.
TEST_F(MainRoadByHand, RightDragTurnsMiddleDragMovesShiftRightDragAndWheelSetTheRadius) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << testing_support::PlateObj(16);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(10000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640 && g[3] >= 400; }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2, awayX = g[0] + 60, awayY = g[1] + g[3] - 60;
    // The middle of the view, and the bars along the top of the window.
    const int vx0 = cx - 220, vy0 = cy - 220, vx1 = cx + 220, vy1 = cy + 220;
    const int bx0 = g[0], by0 = g[1], bx1 = g[0] + g[2] - 1, by1 = g[1] + 80;
    road::XShot start, turned, moved, resized, wheeled;
    x.MoveTo(awayX, awayY);
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(start) && !road::IsBackground(start.At(cx, cy)); }));
    road::Pause(2000);
    ASSERT_TRUE(x.Shot(start));
    const int whole = (vx1 - vx0 + 1) * (vy1 - vy0 + 1);

    // Right drag: the view turns (most of its middle changes), the pen bar stays.
    x.Drag(cx - 100, cy, cx + 100, cy, 20, 3);
    x.MoveTo(awayX, awayY);
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(turned));
    EXPECT_GT(ChangedPixels(start, turned, vx0, vy0, vx1, vy1), whole / 10);
    EXPECT_EQ(ChangedPixels(start, turned, bx0, by0, bx1, by1), 0);

    // Middle drag: the view moves along the drag.
    x.Drag(cx, cy, cx + 150, cy, 15, 2);
    x.MoveTo(awayX, awayY);
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(moved));
    const double before = ModelColumn(turned, vx0, vy0, vx1, vy1), after = ModelColumn(moved, vx0, vy0, vx1, vy1);
    EXPECT_GT(std::abs(after - before), 30.0) << before << " -> " << after;

    // Shift with the right button: the radius in the pen bar changes, the
    // view does not turn.
    x.Drag(cx, cy, cx + 120, cy, 12, 3, {"Shift_L"});
    x.MoveTo(awayX, awayY);
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(resized));
    EXPECT_GT(ChangedPixels(moved, resized, bx0, by0, bx1, by1), 10);
    EXPECT_LT(ChangedPixels(moved, resized, vx0, vy0, vx1, vy1), whole / 100);

    // The wheel, as the default wheel action says, changes the radius too
    // and does not zoom.
    x.MoveTo(cx, cy);
    x.Wheel(3);
    x.MoveTo(awayX, awayY);
    road::Pause(1500);
    ASSERT_TRUE(x.Shot(wheeled));
    EXPECT_GT(ChangedPixels(resized, wheeled, bx0, by0, bx1, by1), 10);
    EXPECT_LT(ChangedPixels(resized, wheeled, vx0, vy0, vx1, vy1), whole / 100);
    EXPECT_TRUE(x.ProgramAlive());
    x.Stop();
    EXPECT_EQ(x.WorkingFolderEntries(), std::vector<std::string>{});
}
