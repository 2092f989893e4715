#pragma once
// Driving the real program in its own process under a display server: the
// program entry compiled into the test under another name, a script widget
// that runs one step per frame, the user's hands (what the program polls of
// keys and buttons follows the messages the test posts to the window's
// queue) and frames read back from the back buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/winmain.h"
#include "comms/io/image_codecs.h"
#include "comms/render/render.h"
#include "comms/widgets/widget.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "scene/file/scene_files.h"
#include "tests/support/frame_driver.h"
#include "tests/support/temp_files.h"
#include "app/frame/paint_room_state.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"

int QuillomProgramMain(int argc, char** argv);  // the program entry, compiled here under this name

extern char** environ;

namespace road {

constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// The client pixel (x from the left, y from the top) of a screen read back
// (rows bottom first).
struct Shot {
    comms::cImage image;
    int height = 0, bytes = 0;
    bool Take() {
        if (!comms::cRender::ReadScreen(&image)) return false;
        bytes = comms::cImage::GetBytesPerTexel(image.format);
        height = image.height;
        return bytes >= 3;
    }
    const uint8_t* At(int x, int y) const { return image.data + (size_t(height - 1 - y) * image.width + x) * bytes; }
    static int Distance(const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};

// Runs a step once the interface layer has drawn this frame (a widget of
// layer 4 added while the program runs comes after the interface's own), so
// that a shot it takes holds the panels.
struct ShotAfterInterface : comms::cWidget {
    std::function<void()> then;
    void OnRender() override {
        if (!then) return;
        const std::function<void()> f = std::move(then);
        then = nullptr;
        f();
    }
};

// Pixels of a screen that differ from the mean of their left and right
// neighbours by more than a thin line does from a smooth surface, within a
// rectangle: the lines of a grid drawn over a model, not its shading.
template <class S>
int LineLikePixels(const S& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t *p = shot.At(x, y), *l = shot.At(x - 1, y), *r = shot.At(x + 1, y);
            int d = 0;
            for (int k = 0; k < 3; ++k) d += std::abs(2 * int(p[k]) - int(l[k]) - int(r[k]));
            if (d > 60) ++n;
        }
    return n;
}

// The ground and sky behind the models are blue-grey; models, the grid and
// the interface are neutral.
inline bool IsBackground(const uint8_t* p) { return std::abs(int(p[2]) - int(p[0])) > 14; }

// A pen colour (blue, green, red 0..1, as the pen holds it) as the screen
// shows it: red, green, blue bytes.
struct ScreenColour {
    uint8_t rgb[3];
    explicit ScreenColour(const float* pen)
        : rgb{uint8_t(pen[2] * 255), uint8_t(pen[1] * 255), uint8_t(pen[0] * 255)} {}
    operator const uint8_t*() const { return rgb; }
};

// The disc of a model seen around a point of it: the first background pixel
// to each side along the row and the column through its middle. False when
// the point itself is background.
template <class S>
bool FindDisc(const S& shot, int x, int y, const int bounds[4], float& cx, float& cy, float& r) {
    if (IsBackground(shot.At(x, y))) return false;
    auto reach = [&](int x0, int y0, int dx, int dy) {
        int n = 0;
        while (x0 + dx * (n + 1) > bounds[0] && x0 + dx * (n + 1) < bounds[2] && y0 + dy * (n + 1) > bounds[1] &&
               y0 + dy * (n + 1) < bounds[3] && !IsBackground(shot.At(x0 + dx * (n + 1), y0 + dy * (n + 1))))
            ++n;
        return n;
    };
    const int left = reach(x, y, -1, 0), right = reach(x, y, 1, 0);
    const int mx = x + (right - left) / 2;
    const int up = reach(mx, y, 0, -1), down = reach(mx, y, 0, 1);
    cx = float(mx), cy = float(y + (down - up) / 2);
    r = 0.25f * float(left + right + up + down);
    return true;
}

// The columns x0..x1 in which a change shows within half a width of the row
// y: some pixel changed by more than 16 levels in a channel, so that a
// person sees the change at once.
template <class S>
int RidgeColumns(const S& before, const S& after, int x0, int x1, int y, int halfWidth) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) {
        bool seen = false;
        for (int dy = -halfWidth; dy <= halfWidth && !seen; ++dy) {
            const uint8_t *a = before.At(x, y + dy), *b = after.At(x, y + dy);
            for (int k = 0; k < 3; ++k) seen = seen || std::abs(int(a[k]) - int(b[k])) > 16;
        }
        if (seen) ++n;
    }
    return n;
}

#ifndef QUIL_TEST_SECONDS
#define QUIL_TEST_SECONDS 120
#endif
constexpr double kScriptSeconds = QUIL_TEST_SECONDS - 30;

// Runs a script of steps, one frame each (a step may ask to be run again
// next frame by answering false), from widget layer 4, which every frame
// draws after the program's step.
struct Script : comms::cWidget {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    int frames = 0, waited = 0;
    // While set, the scripted frames let the program rest as it does between
    // a person's inputs (its idle pause, its wait for input).
    bool letRest = false;
    // A script ends at its last step, or after this long: half a minute
    // below the test's own time limit, so that a stuck step is reported
    // rather than killed, and a busy machine has all the rest.
    double maxSeconds = kScriptSeconds;
    std::chrono::steady_clock::time_point started{};
    // Where the last script stopped, kept past the widget (the widget table
    // frees it when the program ends).
    static inline size_t stoppedAt = 0, stepCount = 0;

    void OnRender() override {
        ++frames;
        // Each scripted frame stands in for a person's input: the program
        // at rest would otherwise wait for a message that never comes, also
        // in the loop of a box a step opened.
        if (!letRest) testing_support::KeepTheProgramAwake();
        const auto now = std::chrono::steady_clock::now();
        if (frames == 1) started = now;
        if (next < steps.size()) {
            if (steps[next]()) ++next, waited = 0;
            else ++waited;
        }
        stoppedAt = next;
        stepCount = steps.size();
        const bool outOfTime = std::chrono::duration<double>(now - started).count() > maxSeconds;
        if (next == steps.size() || outOfTime) win32::PostQuitMessage(0);
    }
    // n frames of the program's own.
    void Wait(int n) {
        steps.push_back([this, n] { return waited + 1 >= n; });
    }
    void Do(std::function<void()> f) {
        steps.push_back([f] {
            f();
            return true;
        });
    }
    void Until(std::function<bool()> f) { steps.push_back(std::move(f)); }
};

// The user's hands: what the program polls of the keyboard and the mouse
// buttons follows the messages the test posts.
class Hands : public win32::InputDevices {
public:
    uint8_t state[256] = {};
    bool GetKeyboardState(uint8_t out[256]) override {
        std::memcpy(out, state, 256);
        return true;
    }
    bool IsKeyDown(int vk) override { return vk > 0 && vk < 256 && (state[vk] & 0x80); }
    int ScanCodeOf(int vk) override { return vk; }
    int ToAscii(int, int, const uint8_t*) override { return -1; }
    win32::HWND ForegroundWindow() override { return comms::GetMainWindow(); }
};
inline Hands& TheHands() {
    static Hands hands;
    return hands;
}

// A mouse message also places the pointer that the program polls: the
// display's own pointer is shared by every test running on it, and another
// test moving it would otherwise send this one's click elsewhere.
inline void Post(win32::UINT message, win32::WPARAM w, int x, int y) {
    if (message == win32::WM_LBUTTONDOWN || message == win32::WM_LBUTTONUP)
        TheHands().state[win32::VK_LBUTTON] = message == win32::WM_LBUTTONDOWN ? 0x80 : 0;
    if (message >= win32::WM_MOUSEMOVE && message <= win32::WM_MBUTTONDBLCLK) {
        win32::Point screen{x, y};
        win32::ClientToScreen(comms::GetMainWindow(), &screen);
        win32::OverrideCursorPos(&screen);
    }
    win32::PostMessage(comms::GetMainWindow(), message, w, win32::LPARAM((y << 16) | (x & 0xFFFF)));
}
inline void Key(win32::UINT message, int vk) {
    TheHands().state[vk] = message == win32::WM_KEYDOWN ? 0x80 : 0;
    win32::PostMessage(comms::GetMainWindow(), message, win32::WPARAM(vk), 0);
}

// Queues a chord of the keys (the modifiers first) as steps: down one frame,
// up the next.
inline void Chord(Script& script, std::vector<int> keys) {
    script.Do([keys] {
        for (int vk : keys) Key(win32::WM_KEYDOWN, vk);
    });
    script.Do([keys] {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(win32::WM_KEYUP, *it);
    });
}

// Queues the rest of a drag along a row after its press: the pointer moved
// from x0 to x1 in `steps` frames with the button held, then released there.
// The row is read when the steps run (a test finds it on the screen first).
struct DragRow {
    int x0, x1, y;
};
inline void DragAlong(Script& script, std::function<DragRow()> row, int steps) {
    for (int step = 1; step <= steps; ++step)
        script.Do([=] {
            const DragRow r = row();
            Post(win32::WM_MOUSEMOVE, 1, r.x0 + (r.x1 - r.x0) * step / steps, r.y);
        });
    script.Do([=] {
        const DragRow r = row();
        Post(win32::WM_LBUTTONUP, 0, r.x1, r.y);
    });
}

// A widget's middle once it has stood still: a panel centred in the work
// area (the start menu) moves while the window settles, which on a busy
// machine may be seconds after it first shows, and a click aimed where it
// stood meets whatever is there now. True once the middle has been the same
// for `frames` frames in a row.
struct Settled {
    int x = -1, y = -1, still = 0;
    bool operator()(const ui::BaseWidget* w, int frames = 8) {
        if (!w || w->Dead || !w->IsVisible() || w->Width <= 0 || w->Height <= 0) return still = 0, false;
        const int nx = int(w->ScreenX + w->Width / 2), ny = int(w->ScreenY + w->Height / 2);
        // A widget made anew stands off the window until it is first laid
        // out (a modal question over it keeps it there).
        if (nx < 0 || ny < 0) return still = 0, x = nx, y = ny, false;
        still = nx == x && ny == y ? still + 1 : 0;
        x = nx, y = ny;
        return still >= frames;
    }
};

// Clicks the widget found by `find` as a person does: once it has come to
// rest, the pointer over its middle, a press one frame and the release the
// next, the middle read again with the press. While the widget is still
// shown some seconds after the click and `done` has not come true, the click
// was lost (the widget moved under it, another window's event came between):
// it is clicked again where the widget is then, and the repeat is logged.
// The last step waits for `done`.
inline void ClickUntil(Script& script, std::function<ui::BaseWidget*()> find, std::function<bool()> ready,
                       std::function<bool()> done) {
    struct State {
        Settled settled;
        int at[2] = {0, 0};
        std::chrono::steady_clock::time_point clicked{};
    };
    auto s = std::make_shared<State>();
    auto middle = [find, s] {
        if (ui::BaseWidget* w = find()) s->at[0] = int(w->ScreenX + w->Width / 2), s->at[1] = int(w->ScreenY + w->Height / 2);
    };
    script.Until([find, ready, s] { return s->settled(find()) && ready(); });
    script.Do([middle, s] {
        middle();
        Post(win32::WM_MOUSEMOVE, 0, s->at[0], s->at[1]);
    });
    script.Wait(2);
    script.Do([middle, s] {
        middle();
        // Placed again with the press: a crossing event of the display's own
        // pointer may have moved the hover meanwhile.
        Post(win32::WM_MOUSEMOVE, 0, s->at[0], s->at[1]);
        Post(win32::WM_LBUTTONDOWN, 1, s->at[0], s->at[1]);
    });
    script.Do([s] {
        Post(win32::WM_LBUTTONUP, 0, s->at[0], s->at[1]);
        s->clicked = std::chrono::steady_clock::now();
    });
    script.Until([find, done, middle, s] {
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        ui::BaseWidget* w = find();
        if (w && !w->Dead && w->IsVisible() && now - s->clicked > std::chrono::seconds(8)) {
            const int was[2] = {s->at[0], s->at[1]};
            middle();
            std::fprintf(stderr, "road: lost-click state: capture %d stroke %d viewPress %d dragged %p dialog %d [%s|%s] left %d\n",
                         comms::widget_capture::id, int(app::PaintRoom().strokeActive), int(ui::LeftHeldInView()),
                         (void*)ui::DraggedWidget(), int(ui::Dialog().DialogOpen), ui::Dialog().OpenDialogText.c_str(),
                         ui::Dialog().OpenDialogCaption.c_str(), int(ui::LeftButtonDown()));
            std::fprintf(stderr, "road: the click at (%d, %d) was lost; clicking again at (%d, %d)\n", was[0], was[1],
                         s->at[0], s->at[1]);
            Post(win32::WM_MOUSEMOVE, 0, s->at[0], s->at[1]);
            Post(win32::WM_LBUTTONDOWN, 1, s->at[0], s->at[1]);
            Post(win32::WM_LBUTTONUP, 0, s->at[0], s->at[1]);
            s->clicked = now;
        }
        return false;
    });
}

// A road that runs the program in a process of its own: the program's
// globals (the tools and their modes, the scene, the frame state) stay as
// the run left them, and the roads after it in this process start from a
// new program. True in that process, which the environment variable marks;
// otherwise that process is started on this test alone and its result
// checked.
inline bool InOwnProcess(const char* childVariable) {
    if (std::getenv(childVariable)) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(std::string(childVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    if (child > 0) EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the road's own process: " << status;
    return false;
}

// A fresh user data folder for the program, the runtime data read from
// beside the programs, and one run of the program on one argument.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        user = testing_support::MakeTempDir("quil_road_");
        setenv("QUIL_FILES_PATH", user.c_str(), 1);
        // The program installs its picture codecs before the file system
        // starts, which registers them; here the file system may have started
        // already, so they are registered now.
        comms::InstallMediaCodecs();
        comms::cIO::RegisterBuiltinCodecs();
        savedFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        savedHooks = hooks::Get();
    }
    void TearDown() override {
        if (user.empty()) return;
        hooks::Get() = savedHooks;
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cWinMain_Reset();
        unsetenv("QUIL_FILES_PATH");
        testing_support::RemoveTree(user);
    }
    // Runs the program on one argument (none when empty) with the script.
    int Run(const std::string& argument, Script* script) { return RunWith(argument, script, &TheHands()); }
    // The same run with the input taken from devices (null: the program's
    // own, as when a person's hands work the display).
    int RunWith(const std::string& argument, Script* script, win32::InputDevices* devices) {
        // What a new process of the program starts with: an empty message
        // queue (a quit request left by an earlier run included).
        for (win32::Msg m; win32::PeekMessage(&m, true);) {
        }
        win32::OverrideCursorPos(nullptr);
        app::Flags() = app::AppFlags();
        app::ResetFrameState();
        scene::CommandLineCountdown() = 4;
        // The interface texts a test's helpers read before the program had
        // its user folder (the dialog answers' button captions) are read
        // again from there, as a new process reads them: read from beside
        // the program they lack the user's "text.xml", and the program would
        // offer the language at a moment of its own.
        ui::ResetTextTables();
        comms::AddWidget(script, 4);
        if (devices) win32::SetDevices(devices);
        char name[] = "QuillomGLS";
        std::string arg = argument;
        char* argv[] = {name, arg.data(), nullptr};
        const int code = QuillomProgramMain(argument.empty() ? 1 : 2, argv);
        comms::RemoveWidget(script, true);
        if (devices) win32::SetDevices(nullptr);
        win32::OverrideCursorPos(nullptr);
        hooks::Get() = savedHooks;
        comms::cWinMain_Reset();
        // The process is left as a new one finds it (the exit's quit request
        // and the frame step's state).
        app::Flags() = app::AppFlags();
        app::ResetFrameState();
        scene::CommandLineCountdown() = 4;
        return code;
    }

    std::string user, savedFolder;
    hooks::Table savedHooks;
};

}  // namespace road
