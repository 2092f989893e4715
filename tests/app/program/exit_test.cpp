// Leaving the program by File > Exit with a changed scene, answered "Exit":
// the program ends by itself through its main loop, with exit code 0, soon
// after the answer, and leaves no crash files. The program runs in a process
// of its own (this executable run again), whose end is the end a program
// process has: the program entry returns and the process exits with its code.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/widgets/widget.h"
#include "paint/tools/tool_registry.h"
#include "platform/win32/window.h"
#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/frame_driver.h"
#include "tests/support/temp_files.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace {

constexpr const char* kFolderVariable = "QUIL_EXIT_ROAD_FOLDER";

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one step a frame and never ends the program itself: the program must
// end on its own after the answer. Each step reached is written down.
struct Steps : comms::cWidget {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    int frames = 0;
    std::string progress;
    void OnRender() override {
        testing_support::KeepTheProgramAwake();
        ++frames;
        if (next < steps.size() && steps[next]()) {
            ++next;
            WriteText(progress, std::to_string(next));
        }
    }
};

ui::BaseWidget* Shown(const char* name) {
    ui::BaseWidget* w = script::FindWidgetByName(name);
    return w && w->IsVisible() && w->Width > 0 && w->Height > 0 ? w : nullptr;
}

// A press and a release over the middle of a widget, a frame each; the
// middle is read again with the press (a panel may still be moving to its
// place).
void Click(Steps& s, std::function<ui::BaseWidget*()> find) {
    auto at = std::make_shared<std::pair<int, int>>();
    s.steps.push_back([find, at] {
        ui::BaseWidget* w = find();
        if (!w) return false;
        *at = {int(w->ScreenX + w->Width / 2), int(w->ScreenY + w->Height / 2)};
        road::Post(win32::WM_MOUSEMOVE, 0, at->first, at->second);
        return true;
    });
    s.steps.push_back([find, at] {
        if (ui::BaseWidget* w = find()) {
            *at = {int(w->ScreenX + w->Width / 2), int(w->ScreenY + w->Height / 2)};
            road::Post(win32::WM_MOUSEMOVE, 0, at->first, at->second);
        }
        road::Post(win32::WM_LBUTTONDOWN, 1, at->first, at->second);
        return true;
    });
    s.steps.push_back([at] {
        road::Post(win32::WM_LBUTTONUP, 0, at->first, at->second);
        return true;
    });
}

bool VoxelToolActive() { return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&voxel::GetVoxelTool()); }

// The program's process: started by the test below.
TEST(ProgramExit, ProgramProcess) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) GTEST_SKIP() << "run by FileExitWithAChangedSceneEndsTheProgram";
    const std::string user = std::string(folder) + "/user";
    std::filesystem::create_directories(user);
    // A user who has chosen the language already, with the window as large as
    // the display.
    std::filesystem::copy_file(std::string(QUIL_APP_DIR) + "/Languages/English.xml", user + "/text.xml");
    WriteText(user + "/window.txt", "0 0 1280 1024 0");
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);

    auto* s = new Steps;
    s->progress = std::string(folder) + "/progress.txt";
    // The start menu's voxel tile: a new sphere, so the scene has changed.
    auto settled = std::make_shared<road::Settled>();
    s->steps.push_back([s, settled] {
        return (*settled)(Shown("$START_MENU_VOX_SCULPT_TOOL")) && s->frames > 10 && !ui::Dialog().DialogOpen;
    });
    Click(*s, [] { return Shown("$START_MENU_VOX_SCULPT_TOOL"); });
    s->steps.push_back([] { return VoxelToolActive() && scene::IsSceneModified(); });
    // File, then Exit in its menu.
    Click(*s, [] {
        ui::BaseWidget* item = script::FindWidgetByName("$EXIT");
        ui::BaseWidget* menu = item ? item->GetParentWidget() : nullptr;
        return menu ? menu->GetParentWidget() : nullptr;
    });
    Click(*s, [] { return Shown("$EXIT"); });
    // "The scene has changed. Save it before you exit?": Save, Exit, Cancel.
    Click(*s, [] { return ui::Dialog().DialogOpen ? Shown("$DialogButton#2") : nullptr; });
    s->steps.push_back([folder] {
        WriteText(std::string(folder) + "/answered.txt", std::to_string(Now()));
        return true;
    });
    s->steps.push_back([] { return false; });

    comms::AddWidget(s, 4);
    win32::SetDevices(&road::TheHands());
    char name[] = "QuillomGLS";
    char* argv[] = {name, nullptr};
    std::exit(QuillomProgramMain(1, argv));
}

TEST(ProgramExit, FileExitWithAChangedSceneEndsTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string folder = testing_support::MakeTempDir("quil_exit_road_");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kFolderVariable, std::strlen(kFolderVariable)) != 0) env.push_back(*e);
    env.push_back(std::string(kFolderVariable) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=ProgramExit.ProgramProcess";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);

    int status = 0;
    bool ended = false;
    for (int i = 0; i < 90 * 50 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(20000);
    }
    const double end = Now();
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string answered = ReadText(folder + "/answered.txt");
    ASSERT_FALSE(answered.empty()) << "the steps stopped at " << ReadText(folder + "/progress.txt");
    ASSERT_TRUE(ended) << "the program did not end after the answer";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_LT(end - std::stod(answered), 5.0);
    std::vector<std::string> crashFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string file = entry.path().filename().string();
        for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (file.find("crash") != std::string::npos) crashFiles.push_back(entry.path().string());
    }
    EXPECT_TRUE(crashFiles.empty()) << crashFiles.front();
    testing_support::RemoveTree(folder);
}

}  // namespace
