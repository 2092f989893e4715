// The program's start-up and 30 frames, headless under a display server with
// the OpenGL back end and every real service the program joins: the program
// entry (app/program/main.cpp) runs as the programs run it. A watch widget
// in widget layer 4, which every frame draws after its step,
// looks at the program after each frame and ends the run after the 30th.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "comms/io/image_codecs.h"
#include "comms/render/render.h"
#include "comms/widgets/widget.h"
#include "paint/tools/tool_registry.h"
#include "platform/win32/window.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/scene_widget.h"
#include "tests/support/frame_driver.h"
#include "tests/support/load_log.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"

int QuillomProgramMain(int argc, char** argv);  // the program entry, compiled here under this name

namespace {

// The first frame's set-up in its order, as the step traces it.
const std::vector<std::string> kSetUp = {
    "Init3DMouse()",       "RegisterPaintSceneClasses()", "LoadSwatchFile(default.aco)",
    "RegisterUndoMakers()", "PaintScene::Clear()",         "LoadPenPattern(rock.tga)",
    "CreateWidgetRoots()", "CreateSceneWidget()",         "BuildInterface()",
    "CheckCrashBackup()"};

// The program's steps in the engine's table that start-up, the frames and
// the shutdown go through, by name; the empty ones. (The engine's other
// slots take the engine's own answer or stand for a provider not built.)
std::vector<std::string> EmptyProgramSteps() {
    const hooks::Table& t = hooks::Get();
    const struct {
        const char* name;
        bool filled;
    } steps[] = {
        {"installCrashFilter", t.installCrashFilter != nullptr},
        {"appStartup", t.appStartup != nullptr},
        {"readWindowPlacement", t.readWindowPlacement != nullptr},
        {"createRenderer", t.createRenderer != nullptr},
        {"hasRenderer", t.hasRenderer != nullptr},
        {"destroyRenderer", t.destroyRenderer != nullptr},
        {"sceneStartup", t.sceneStartup != nullptr},
        {"startPenInput", t.startPenInput != nullptr},
        {"getPenState", t.getPenState != nullptr},
        {"penMessage", t.penMessage != nullptr},
        {"registerDropTarget", t.registerDropTarget != nullptr},
        {"onRender", t.onRender != nullptr},
        {"appCanClose", t.appCanClose != nullptr},
        {"appQuitFlag", t.appQuitFlag != nullptr},
        {"stopWintab", t.stopWintab != nullptr},
        {"stopTabletPC", t.stopTabletPC != nullptr},
        {"appShutdown", t.appShutdown != nullptr},
        {"messageBox", t.messageBox != nullptr},
        {"reportAssertion", t.reportAssertion != nullptr},
        {"getUserDataPath", t.getUserDataPath != nullptr},
    };
    std::vector<std::string> empty;
    for (const auto& s : steps)
        if (!s.filled) empty.push_back(s.name);
    return empty;
}

struct Watch : comms::cWidget {
    static constexpr int kFrames = 30;
    int frames = 0;
    std::vector<std::string> setUp;     // the set-up steps traced in the first frame
    int setUpLater = 0;                 // set-up steps traced in a later frame
    std::vector<std::string> state;     // what the first frame left
    std::vector<std::string> emptySteps;
    std::string title;

    void OnRender() override {
        testing_support::KeepTheProgramAwake();
        ++frames;
        const std::vector<std::string> traced = app::RecentTraceNames();
        std::vector<std::string> steps;
        for (const std::string& n : traced)
            if (std::find(kSetUp.begin(), kSetUp.end(), n) != kSetUp.end()) steps.push_back(n);
        if (frames == 1) {
            setUp = steps;
            TakeState();
        } else {
            setUpLater += int(steps.size());
        }
        app::ClearTraceNames();
        if (frames == kFrames) win32::PostQuitMessage(0);
    }

    void TakeState() {
        auto note = [&](bool ok, const char* what) {
            if (ok) state.push_back(what);
        };
        note(comms::cRender::GetRenderer() != nullptr, "renderer");
        note(app::ShadersReady(), "shaders warmed up");
        note(comms::cRender::GetCurrentCamera() != nullptr, "viewer camera");
        note(paint::GetListedTool(0, 0) != nullptr, "tools registered");
        Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
        note(keys && keys->GetCount() == 3, "3D mouse keys");
        note(scene::AppScene.TextureWidth == 256 && scene::AppScene.TextureHeight == 256, "render size 256");
        note(ui::HintRoot() && ui::InterfaceRoot() && ui::InterfaceRoot()->Width > 0, "widget roots");
        note(comms::GetWidgetLayer(scene::CreateSceneWidget()) == 0, "scene widget in layer 0");
        note(ui::OptionsLoaded(), "interface built");
        // The scene's five layouts, registered one after another in their
        // order: 20, 28, 32, 24 and 32 bytes a vertex.
        const int layouts[] = {app::LayoutUvColors, app::LayoutPosUvColor, app::LayoutShadowTbn,
                               app::LayoutPackedNormalColors, app::LayoutVoxelSurface};
        std::string sizes;
        for (int i = 0; i < 5; ++i) {
            if (i > 0 && layouts[i] != layouts[i - 1] + 1) sizes += "out of order ";
            sizes += std::to_string(comms::cRender::GetVertexSize(layouts[i])) + " ";
        }
        state.push_back("scene layouts " + sizes);
        emptySteps = EmptyProgramSteps();
        title = win32::GetWindowText(comms::GetMainWindow());
    }
};

TEST(ProgramStartUp, StartsUpAndRuns30FramesWithTheFirstFrameSetUpInOrder) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string user = testing_support::MakeTempDir("quil_program_");
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    // The interface language chosen before: no first-start language box.
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    const std::string savedFolder = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
    const hooks::Table savedHooks = hooks::Get();

    Watch* watch = new Watch;
    comms::AddWidget(watch, 4);
    char name[] = "QuillomGLS";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(QuillomProgramMain(1, argv), 0);
    comms::UseProcessAffinity();

    EXPECT_EQ(watch->frames, Watch::kFrames);
    EXPECT_EQ(watch->setUp, kSetUp);
    EXPECT_EQ(watch->setUpLater, 0);  // once only
    EXPECT_EQ(watch->state, (std::vector<std::string>{"renderer", "shaders warmed up", "viewer camera",
                                                      "tools registered", "3D mouse keys", "render size 256",
                                                      "widget roots", "scene widget in layer 0",
                                                      "interface built", "scene layouts 20 28 32 24 32 "}));
    EXPECT_EQ(watch->title, "QUILLOM 4.00.BETA12(GL)");
    EXPECT_EQ(watch->emptySteps, std::vector<std::string>{});
    // The shutdown saved the options.
    EXPECT_TRUE(testing_support::PathExists(user + "/Options.xml"));

    comms::RemoveWidget(watch, true);
    hooks::Get() = savedHooks;
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    comms::cWinMain_Reset();
    unsetenv("QUIL_FILES_PATH");
    testing_support::RemoveTree(user);
}

// Walks the interface as a new user looks around: after the start-up's
// frames, every panel of the Windows menu's list in the first room, one a
// frame, then every room in turn, a few frames each; the program ends after
// the walk.
bool ShownWidgetNamed(const ui::BaseWidget* w, const char* name) {
    if (!w || w->Dead || !w->IsVisible()) return false;
    if (w->Name == name) return true;
    for (const ui::BaseWidget* c : w->Children)
        if (ShownWidgetNamed(c, name)) return true;
    return false;
}

struct Tour : comms::cWidget {
    static constexpr int kStart = 10, kFramesPerRoom = 4;
    int frames = 0, startMenuFrames = 0;
    size_t next = 0;
    std::vector<std::function<void()>> steps;
    std::vector<int> roomsVisited;

    Tour() {
        for (int code = 0; code < ui::kPanelNumbers; ++code) steps.push_back([code] { ui::ShowPanelByNumber(code); });
        steps.push_back([this] {
            const int rooms = int(ui::Rooms().size());
            for (int room = 0; room < rooms; ++room) {
                steps.push_back([this, room] {
                    ui::SwitchRoom(room);
                    roomsVisited.push_back(ui::CurrentRoom());
                });
                for (int wait = 1; wait < kFramesPerRoom; ++wait) steps.push_back([] {});
            }
            steps.push_back([] { ui::SwitchRoom(0); });
        });
    }
    void OnRender() override {
        testing_support::KeepTheProgramAwake();
        ++frames;
        if (frames < kStart) return;
        // A fresh start greets with the start menu: the walk begins once it
        // has been drawn, as a person first sees it (the panels the walk
        // opens would put it away unseen).
        if (next == 0 && startMenuFrames < 2 && frames < kStart + 2000) {
            if (ShownWidgetNamed(ui::InterfaceRoot(), "STARTMENU")) ++startMenuFrames;
            return;
        }
        if (next < steps.size()) {
            const std::function<void()> step = steps[next++];
            step();
        } else {
            win32::PostQuitMessage(0);
        }
    }
};

TEST(ProgramStartUp, EveryRoomAndPanelOfAFreshStartLoadsOnlyShippedFiles) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string user = testing_support::MakeTempDir("quil_tour_");
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    // The image codecs join the file system when it starts, as the program's
    // entry has them do: before the test touches it.
    comms::InstallMediaCodecs();
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    const std::string savedFolder = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
    const hooks::Table savedHooks = hooks::Get();

    // The walk changes the scene (the voxel rooms add their volume): the
    // question at exit is answered "No" (do not save), and so is any other.
    testing_support::ModalAnswers answers({2});
    Tour* tour = new Tour;
    comms::AddWidget(tour, 4);
    char name[] = "QuillomGLS";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(QuillomProgramMain(1, argv), 0);
    comms::UseProcessAffinity();
    const std::vector<int> visited = tour->roomsVisited;
    comms::RemoveWidget(tour, true);
    hooks::Get() = savedHooks;
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    comms::cWinMain_Reset();
    unsetenv("QUIL_FILES_PATH");

    // Paint, Sculpt, Voxels and Render at least, each one made current.
    ASSERT_GE(visited.size(), 4u);
    for (size_t i = 0; i < visited.size(); ++i) EXPECT_EQ(visited[i], int(i));
    const testing_support::LoadLog loads = testing_support::ReadLoadLog(testing_support::ReadFile(user + "/Log.txt"));
    EXPECT_EQ(loads.FailedText(), "") << "files the program could not load or decode";
    // What the walk loaded, for the record.
    std::string list;
    for (const std::string& file : loads.loaded) list += "  " + file + "\n";
    std::printf("Loaded during the walk (%zu files):\n%s", loads.loaded.size(), list.c_str());
    // The walk reached the widgets' own pictures: the panels' drag handles,
    // the scrollers' edge arrows, the header icons.
    for (const char* file : {"textures/icons/move_area_16.tga", "textures/icons/arrowdown.tga",
                             "textures/2knopki.tga", "Shaders/sphere.glsl"})
        EXPECT_TRUE(loads.Loaded(file)) << file;
    testing_support::RemoveTree(user);
}

}  // namespace
