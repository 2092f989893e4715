// Input quicker than the frames, in the real program: at the 7 to 13 frames a
// second of a software renderer a click's press and release, and a chord
// typed fast (Ctrl down, Z down, Z up, Ctrl up), fall between two frames.
// Queued before one frame, each acts once: the start menu's tile opens the
// sculpting, a Shift+click on the sphere makes one smoothing dab (one undo step), the chord
// undoes it once. What the program polls of keys and buttons is already up
// again when the frame comes; only the events know.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "voxel/core/volume.h"
#include "voxel/settings/extension.h"
#include "voxel/layers/vox_tree.h"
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

// The key of a voxel mode in the mode list, empty when it has none.
std::string KeyOfMode(int mode) {
    Enumerator* list = voxel::VoxelModeList();
    for (int k = 0; k < list->GetCount(); ++k)
        if (list->GetValue(k) == mode) return list->GetName(k);
    return "";
}

std::string CurrentModeKey() { return voxel::CurrentVoxExtension ? "" : KeyOfMode(voxel::CurrentVoxMode); }

void CollectNamed(ui::BaseWidget* w, const std::string& name, std::vector<ui::BaseWidget*>& out) {
    if (!w || w->Dead || !w->IsVisible()) return;
    if (w->Name == name && w->ScreenX >= 0 && w->ScreenY >= 0 && w->Width > 0) out.push_back(w);
    for (ui::BaseWidget* c : w->Children) CollectNamed(c, name, out);
}

// The button of a mode in the tool column.
ui::BaseWidget* ModeButton(const std::string& key) {
    const std::string entry = ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(key.c_str()));
    std::vector<ui::BaseWidget*> found;
    for (ui::BaseWidget* root : ui::TopLevelWidgets()) CollectNamed(root, entry, found);
    return found.empty() ? nullptr : found.front();
}

TEST_F(QuickInput, AClickAndAChordBetweenTwoFramesEachActOnce) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    int tile[2] = {0, 0}, middle[2] = {0, 0};
    int stepsBefore = -1, stepsClicked = -1, stepsUndone = -1;
    bool sculpting = false, onTheView = false;
    uint32_t pressesBefore = 0;
    int pressesKept = -1;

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
        // A point of the sphere that no panel covers: the volume layers
        // float over the view's upper half, and a click on them is theirs.
        const float* w = app::Frame().workViewport;
        middle[0] = int(w[0] + w[2] / 2), middle[1] = int(w[1] + w[3] / 2);
        for (int dy = 0; dy < int(w[3] / 4); dy += 8) {
            std::vector<ui::BaseWidget*> under;
            ui::HitTestWidgets(middle[0], int(w[1] + w[3] / 2) + dy, under);
            const bool onAPanel = std::any_of(under.begin(), under.end(), [](ui::BaseWidget* u) {
                return dynamic_cast<ui::DockableHeader*>(u) != nullptr;
            });
            if (!onAPanel) {
                middle[1] = int(w[1] + w[3] / 2) + dy;
                onTheView = true;
                break;
            }
        }
        Post(win32::WM_MOUSEMOVE, 0, middle[0], middle[1]);
    });
    script->Wait(4);
    // A Shift+click on the sphere: Grow rests while the pointer does, but
    // Shift makes the click a smoothing dab. Shift down, press, release and
    // Shift up before the same frame.
    script->Do([&] {
        stepsBefore = scene::UndoStore().cursor;
        pressesBefore = ui::ViewPressesKept();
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
        pressesKept = int(ui::ViewPressesKept() - pressesBefore);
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
    EXPECT_TRUE(onTheView) << "no point of the sphere below the view's middle is clear of the panels";
    EXPECT_EQ(pressesKept, 1) << "the view did not keep the Shift+click's press";
    EXPECT_EQ(stepsClicked - stepsBefore, 1) << "the Shift+click on the sphere at (" << middle[0] << ", " << middle[1] << ")";
    EXPECT_EQ(stepsClicked - stepsUndone, 1) << "Ctrl+Z";
}

}  // namespace

namespace {

// A person who hovers over a tool's button for as long as the program takes
// to decide to rest, and clicks then: the press and the release come while
// the frame that decided it is drawn, so the loop has handled both (queued
// them for the next frame) by the time that next frame would take its pause.
// The click acts in that frame, not once some later message wakes the
// program (the next pointer move, up to a minute later).
TEST_F(QuickInput, AClickWhileTheProgramDecidesToRestActsInTheNextFrame) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    const std::string smooth = KeyOfMode(1), fill = KeyOfMode(2);
    ASSERT_FALSE(smooth.empty());
    ASSERT_FALSE(fill.empty());
    struct Seen {
        bool rested = false;
        bool selected = false;
        double seconds = -1;
    };
    Seen seen[2];
    std::atomic<bool> done{false};
    // Should a click wait for a later message, this one comes 8 s after it
    // (the wait would otherwise last a minute).
    std::thread wake;

    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; }, [] { return SculptingWithASphere(); });
    script->Wait(6);
    for (int i = 0; i < 2; ++i) {
        const std::string key = i == 0 ? smooth : fill;
        auto at = std::make_shared<std::array<int, 2>>();
        script->Until([key, at] {
            ui::BaseWidget* b = ModeButton(key);
            if (!b) return false;
            (*at)[0] = int(b->ScreenX + b->Width / 2), (*at)[1] = int(b->ScreenY + b->Height / 2);
            Post(win32::WM_MOUSEMOVE, 0, (*at)[0], (*at)[1]);
            return true;
        });
        script->Wait(3);
        script->Do([script] { script->letRest = true; });
        // The first frame that decided to wait for input: the click comes
        // while it is drawn (this widget draws after the program's step).
        auto clicked = std::make_shared<std::chrono::steady_clock::time_point>();
        auto restStarted = std::make_shared<std::chrono::steady_clock::time_point>();
        script->Until([&, i, at, clicked, restStarted] {
            const auto now = std::chrono::steady_clock::now();
            if (*restStarted == std::chrono::steady_clock::time_point{}) *restStarted = now;
            const bool resting = app::Frame().idlePauseMs > app::kIdlePauseMs;
            if (!resting && now - *restStarted < std::chrono::seconds(20)) return false;
            seen[i].rested = resting;
            Post(win32::WM_LBUTTONDOWN, 1, (*at)[0], (*at)[1]);
            Post(win32::WM_LBUTTONUP, 0, (*at)[0], (*at)[1]);
            *clicked = now;
            if (wake.joinable()) wake.join();
            wake = std::thread([&done] {
                for (int n = 0; n < 80 && !done; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                win32::PostMessage(nullptr, win32::WM_NULL, 0, 0);
            });
            return true;
        });
        script->Until([&, i, key, clicked] {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - *clicked).count();
            if (CurrentModeKey() != key && t < 15) return false;
            seen[i].selected = CurrentModeKey() == key;
            seen[i].seconds = t;
            script->letRest = false;
            done = true;
            return true;
        });
        script->Do([&] {
            if (wake.joinable()) wake.join();
            done = false;
        });
    }

    EXPECT_EQ(Run("", script), 0);
    done = true;
    if (wake.joinable()) wake.join();
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(seen[i].rested) << "click " << i << ": the program never decided to rest";
        EXPECT_TRUE(seen[i].selected) << "click " << i;
        // One frame, a few on a busy machine; a click left for the next
        // message would wait for the 8 s wake-up.
        EXPECT_LT(seen[i].seconds, 4.0) << "click " << i;
    }
}

}  // namespace
