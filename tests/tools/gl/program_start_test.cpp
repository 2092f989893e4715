// The real program, started as a new user starts it: a fresh user data
// folder, the display of the test run. Its "Log.txt" names no file that it
// could not load or decode (nor a shader that did not compile), and its
// window shows the work area.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/load_log.h"
#include "tests/support/temp_files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    pid_t pid = -1;
    bool Start(const std::string& path, const std::string& dataFolder) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QUIL_FILES_PATH=", 0) != 0) env.push_back(*e);
        env.push_back("QUIL_FILES_PATH=" + dataFolder);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = path;
        char* argv[] = {program.data(), nullptr};
        // It runs in the data folder, so that what it writes beside its
        // working folder stays out of the build tree.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dataFolder.c_str());
        const bool started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }
    // Asks it to end; kills it when it has not ended in time.
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid = -1;
    }
    ~Program() { Stop(); }
};

TEST(ProgramStart, AFreshStartLoadsEveryShippedFile) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string folder = testing_support::MakeTempDir("quil_start");
    Program program;
    ASSERT_TRUE(program.Start(std::string(QUIL_APP_DIR) + "/QuillomGLS", folder));

    // The start-up ends with the options (the locale line); a few frames
    // follow, in which the interface loads what it draws with.
    const std::string logPath = folder + "/Log.txt";
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (testing_support::ReadFile(logPath).find("Locale:") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    program.Stop();
    const std::string log = testing_support::ReadFile(logPath);
    ASSERT_NE(log.find("Locale:"), std::string::npos) << "the start-up did not finish:\n" << log;

    const testing_support::LoadLog loads = testing_support::ReadLoadLog(log);
    EXPECT_EQ(loads.FailedText(), "") << "Log.txt of a fresh start names shipped files it could not load";
    // Among what it loads: the shaders of the start-up's warm-up list, the
    // fallback of its texture batches, the floating panels' header icons.
    for (const char* name : {"Shaders/hud.glsl", "Shaders/text2.glsl", "Shaders/tex_preview_all.glsl",
                             "Shaders/obj_preview_pen2.glsl", "Shaders/inrect.glsl", "Shaders/uv.glsl",
                             "Shaders/wires.glsl", "Shaders/sphere.glsl", "Levels/Uv/Uv_d.dds",
                             "textures/2knopki.tga", "textures/smallwhiteicons.dds",
                             "Shaders/Custom/Default/CustomSampler8.dds"})
        EXPECT_TRUE(loads.Loaded(name)) << name << " was not loaded at start";
    // What the start-up loads by name is there: the settings, the fonts of the
    // themes, the tool-bar picture.
    EXPECT_NE(log.find("Loading Xml file \"Xmls/Settings.xml\""), std::string::npos);
    EXPECT_NE(log.find(" - Loading font \"Tahoma 8\""), std::string::npos);
    EXPECT_NE(log.find("Loaded image file \"Fonts/Tahoma 8.bmp\""), std::string::npos) << log;
    EXPECT_NE(log.find("Loaded image file \"Textures/WindowsStandard/ToolBar.bmp\""), std::string::npos) << log;
    testing_support::RemoveTree(folder);
}

// The whole screen as 0xRRGGBB pixels, rows from the top.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool TakeScreenshot(Screenshot* out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (image) {
        out->width = a.width, out->height = a.height;
        out->pixels.resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                out->pixels[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}

// Where a colour covers the screen: its pixel count and bounding box.
struct Area {
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Area Find(const Screenshot& s, uint32_t colour) {
    Area a;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) == colour) {
                ++a.count;
                a.x0 = std::min(a.x0, x), a.y0 = std::min(a.y0, y);
                a.x1 = std::max(a.x1, x), a.y1 = std::max(a.y1, y);
            }
    return a;
}
int CountIn(const Screenshot& s, int x0, int y0, int x1, int y1, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(s.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(s.width - 1, x1); ++x) n += match(s.At(x, y)) ? 1 : 0;
    return n;
}

// Starts a program on a fresh user data folder (with the given engine
// settings when not empty) and takes the screen once its start-up has ended
// and a few frames have followed.
// Under load the first frames can come late: the screen is taken again each
// second, for up to half a minute, until `drawn` holds for it.
bool ShotOfAStart(const char* program, const std::string& settings, Screenshot* shot, std::string* log,
                 bool (*drawn)(const Screenshot&), bool withStartMenu = false) {
    const std::string folder = testing_support::MakeTempDir("quil_shot");
    if (!settings.empty()) testing_support::PutFile(folder, "Xmls/Settings.xml", settings);
    // A favourite start-menu page that does not exist keeps the start menu
    // of the fresh start closed.
    if (!withStartMenu) testing_support::PutFile(folder, "StartMenu/favorite.txt", "StartMenu/none.xml");
    // The interface language chosen before: no first-start language box.
    testing_support::PutFile(folder, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    Program p;
    if (!p.Start(std::string(QUIL_APP_DIR) + "/" + program, folder)) return false;
    const std::string logPath = folder + "/Log.txt";
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (testing_support::ReadFile(logPath).find("Locale:") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    bool taken = TakeScreenshot(shot);
    const auto retryEnd = Clock::now() + std::chrono::seconds(30);
    while (taken && !drawn(*shot) && Clock::now() < retryEnd) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        taken = TakeScreenshot(shot);
    }
    p.Stop();
    *log = testing_support::ReadFile(logPath);
    testing_support::RemoveTree(folder);
    return taken;
}

// The default theme: the background's colour, the status line's text and
// the interface colour.
constexpr uint32_t kBackground = 0x556271, kText = 0xADADAD, kInterface = 0x373737;
bool BackgroundShows(const Screenshot& s) { return Find(s, kBackground).count > 150000; }

TEST(ProgramStart, TheWindowShowsTheInterfaceOverTheBackgroundAndTheStatusLine) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Screenshot shot;
    std::string log;
    ASSERT_TRUE(ShotOfAStart("QuillomGLS", "", &shot, &log, BackgroundShows)) << log;

    // The background fills the window's client area (at least 400 x 400).
    const Area back = Find(shot, kBackground);
    ASSERT_GT(back.count, 150000) << "no background in the theme's colour\n" << log;
    const int w = back.x1 - back.x0 + 1, h = back.y1 - back.y0 + 1;
    EXPECT_GE(w, 400);
    EXPECT_GE(h, 400);
    // The tools panel covers the left edge; right of it the background shows
    // between the ground grid's lines.
    const int right = CountIn(shot, back.x0 + 80, back.y0, back.x1, back.y1,
                              [](uint32_t c) { return c == kBackground; });
    EXPECT_GT(right, (w - 80) * h * 8 / 10) << "the background shows between the ground grid's lines";

    // The middle of the view is free: the background with the thin lines of
    // the ground grid over it, no panel or box.
    const int cx = back.x0 + w / 2, cy = back.y0 + h / 2;
    const int middle = CountIn(shot, cx - w / 8, cy - h / 8, cx + w / 8, cy + h / 8,
                               [](uint32_t c) { return c != kBackground; });
    EXPECT_LT(middle, (w / 4) * (h / 4) / 5) << "something covers the middle of the view";
    // Near the viewer the ground grid's lines lie close: they cross the
    // view's lower quarter.
    const int lines = CountIn(shot, back.x0 + 80, back.y1 - h / 4, back.x1 - 80, back.y1 - 2,
                              [](uint32_t c) { return c != kBackground; });
    EXPECT_GT(lines, (w - 160) * (h / 4) / 100) << "no ground grid";
    // The status line in the strip under the view, from the window's left
    // edge (left of the tools panel): its text on the interface colour, which
    // fills the strip afresh in every frame.
    const int text = CountIn(shot, back.x0 - 80, back.y1 + 1, back.x0 + w / 2, back.y1 + 40,
                             [](uint32_t c) { return c == kText; });
    EXPECT_GT(text, 20) << "no status text";
    const int strip = CountIn(shot, back.x0, back.y1 + 1, back.x1, back.y1 + 3,
                              [](uint32_t c) { return c == kInterface; });
    EXPECT_GT(strip, w * 3 * 9 / 10) << "the strip under the view is not the interface colour";
    // The menu bar and the room tabs lie above the view, across its width.
    ASSERT_GE(back.y0, 20) << "no interface above the view";
    const int bar = CountIn(shot, back.x0, back.y0 - 20, back.x1, back.y0 - 1,
                            [](uint32_t c) { return c != kBackground; });
    EXPECT_GT(bar, w * 20 * 9 / 10) << "no interface above the view";
}

TEST(ProgramStart, AFreshStartOpensTheStartMenuInTheMiddleOfTheView) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Screenshot shot;
    std::string log;
    const auto drawn = [](const Screenshot& s) { return Find(s, kBackground).count > 100000; };
    ASSERT_TRUE(ShotOfAStart("QuillomGLS", "", &shot, &log, drawn, true)) << log;
    // The shipped root page (630 x 270 and its title bar) covers a good part
    // of the 800 x 600 window's view.
    const Area back = Find(shot, kBackground);
    ASSERT_GT(back.count, 100000) << log;
    const int w = back.x1 - back.x0 + 1, h = back.y1 - back.y0 + 1;
    const int cx = back.x0 + w / 2, cy = back.y0 + h / 2;
    // Its window covers the middle, and the view below it is still
    // background (with the thin lines of the ground grid).
    const int covered = CountIn(shot, cx - 100, cy - 30, cx + 100, cy + 30, [](uint32_t c) { return c != kBackground; });
    EXPECT_GT(covered, 200 * 60 * 9 / 10) << "no start menu in the middle of the view";
    const int around = CountIn(shot, cx - 100, cy + 150, cx + 100, cy + 200, [](uint32_t c) { return c != kBackground; });
    EXPECT_LT(around, 200 * 50 / 5);
}

TEST(ProgramStart, TheDirect3DWindowShowsItsClearColour) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Screenshot shot;
    std::string log;
    const auto drawn = [](const Screenshot& s) { return Find(s, 0xA1A1A1).count > 150000; };
    ASSERT_TRUE(ShotOfAStart("QuillomDXS", "", &shot, &log, drawn)) << log;
    // The stand-in device draws nothing: the window shows the settings'
    // clear colour (0.63 grey) all over.
    const Area clear = Find(shot, 0xA1A1A1);
    EXPECT_GT(clear.count, 150000) << log;
    EXPECT_GT(clear.count, (clear.x1 - clear.x0 + 1) * (clear.y1 - clear.y0 + 1) * 99 / 100);
}

}  // namespace
