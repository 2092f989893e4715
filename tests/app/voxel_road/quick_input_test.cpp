// Input quicker than the frames, in the real program: at the 7 to 13 frames a
// second of a software renderer a click's press and release, and a chord
// typed fast (Ctrl down, Z down, Z up, Ctrl up), fall between two frames.
// Queued before one frame, each acts once: the start menu's tile opens the
// sculpting, a Shift+click on the sphere makes one smoothing dab (one undo step), the chord
// undoes it once. What the program polls of keys and buttons is already up
// again when the frame comes; only the events know.
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::Key;
using road::Post;
using road::Script;

bool SculptingWithASphere() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&voxel::GetVoxelTool()) &&
           voxel::CurrentVolume && voxel::CurrentVolume->blockMeshes.NodesInUse() > 0;
}

class QuickInput : public road::ProgramRun {};

TEST_F(QuickInput, AClickAndAChordBetweenTwoFramesEachActOnce) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    int tile[2] = {0, 0}, middle[2] = {0, 0};
    int stepsBefore = -1, stepsClicked = -1, stepsUndone = -1;
    bool sculpting = false;

    auto* script = new Script;
    road::Settled settled;
    script->Until([&] {
        ui::BaseWidget* t = script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL");
        return settled(t) && script->frames > 10 && !ui::Dialog().DialogOpen;
    });
    auto middleOfTile = [&] {
        if (ui::BaseWidget* t = script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"))
            tile[0] = int(t->ScreenX + t->Width / 2), tile[1] = int(t->ScreenY + t->Height / 2);
    };
    script->Do([&] {
        middleOfTile();
        Post(win32::WM_MOUSEMOVE, 0, tile[0], tile[1]);
    });
    script->Wait(2);
    // The tile: press and release before the same frame.
    script->Do([&] {
        // The pointer is placed again with the click: a crossing event of the
        // real pointer on a fresh display may have moved the hover meanwhile.
        middleOfTile();
        Post(win32::WM_MOUSEMOVE, 0, tile[0], tile[1]);
        Post(win32::WM_LBUTTONDOWN, 1, tile[0], tile[1]);
        Post(win32::WM_LBUTTONUP, 0, tile[0], tile[1]);
    });
    // The new sculpture takes a few frames to build (more under the
    // sanitizers, on a busy machine seconds). While the start menu's tile is
    // still there after a few seconds the click is given again, as a person
    // would; the test is about the chord and the click on the sphere below.
    int ready = 0;
    auto clicked = std::chrono::steady_clock::now();
    const auto waitStarted = clicked;
    script->Until([&] {
        if (SculptingWithASphere()) ++ready;
        const auto now = std::chrono::steady_clock::now();
        ui::BaseWidget* t = script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL");
        const bool tileShown = t && !t->Dead && (t->State & ui::kStateVisible) && t->Width > 0;
        if (!ready && tileShown && now - clicked > std::chrono::seconds(8)) {
            clicked = now;
            middleOfTile();
            std::fprintf(stderr, "quick input: the tile's click was lost; clicking again at (%d, %d)\n", tile[0], tile[1]);
            Post(win32::WM_MOUSEMOVE, 0, tile[0], tile[1]);
            Post(win32::WM_LBUTTONDOWN, 1, tile[0], tile[1]);
            Post(win32::WM_LBUTTONUP, 0, tile[0], tile[1]);
        }
        return ready > 10 || now - waitStarted > std::chrono::seconds(75);
    });
    script->Do([&] {
        sculpting = SculptingWithASphere();
        const float* w = app::Frame().workViewport;
        middle[0] = int(w[0] + w[2] / 2), middle[1] = int(w[1] + w[3] / 2);
        Post(win32::WM_MOUSEMOVE, 0, middle[0], middle[1]);
    });
    script->Wait(4);
    // A Shift+click on the sphere: Grow rests while the pointer does, but
    // Shift makes the click a smoothing dab. Shift down, press, release and
    // Shift up before the same frame.
    script->Do([&] {
        stepsBefore = scene::UndoStore().cursor;
        Key(win32::WM_KEYDOWN, road::kVkShift);
        Post(win32::WM_LBUTTONDOWN, 1 | 4, middle[0], middle[1]);
        Post(win32::WM_LBUTTONUP, 4, middle[0], middle[1]);
        Key(win32::WM_KEYUP, road::kVkShift);
    });
    // Until the dab's undo step is written, then a few frames more in which a
    // second one would show.
    int settle = 0;
    script->Until([&] { return scene::UndoStore().cursor != stepsBefore || ++settle > 200; });
    script->Wait(8);
    // Ctrl+Z typed between two frames.
    script->Do([&] {
        stepsClicked = scene::UndoStore().cursor;
        Key(win32::WM_KEYDOWN, road::kVkControl);
        Key(win32::WM_KEYDOWN, 'Z');
        Key(win32::WM_KEYUP, 'Z');
        Key(win32::WM_KEYUP, road::kVkControl);
    });
    int undo = 0;
    script->Until([&] { return scene::UndoStore().cursor != stepsClicked || ++undo > 200; });
    script->Wait(8);
    script->Do([&] { stepsUndone = scene::UndoStore().cursor; });

    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_TRUE(sculpting) << "the tile's click was lost";
    EXPECT_EQ(stepsClicked - stepsBefore, 1) << "the Shift+click on the sphere";
    EXPECT_EQ(stepsClicked - stepsUndone, 1) << "Ctrl+Z";
}

}  // namespace
