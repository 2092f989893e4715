// A real main window under a display server (Xvfb in CI): SDL events become
// Windows messages and reach the engine's input queue.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window.h"

namespace {

using namespace win32;

class SdlShutdown : public ::testing::Environment {
public:
    void TearDown() override { SDL_Quit(); }
};
const auto* const g_sdlShutdown = ::testing::AddGlobalTestEnvironment(new SdlShutdown);

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        window = CreateMainWindow("Quillom", CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, comms::cWinMain_WndProc);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_EQ(comms::GetMainWindow(), window);
        ASSERT_NE(GetSdlWindow(window), nullptr);
    }
    void TearDown() override {
        if (window && IsWindow(window)) DestroyWindow(window);
        Msg m;
        while (PeekMessage(&m, true)) {
        }
        comms::cInput::Reset();
        comms::cWinMain_Reset();
    }
    // Dispatches whatever is queued; returns the number of messages.
    int Pump() {
        int n = 0;
        Msg m;
        for (int i = 0; i < 200 && PeekMessage(&m, true); ++i, ++n) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        return n;
    }
    void PushToWindow(SDL_Event e) {
        SDL_PushEvent(&e);
        Pump();
    }
    uint32_t Id() { return SDL_GetWindowID(GetSdlWindow(window)); }
    HWND window = nullptr;
};

TEST_F(RealWindow, EventsBecomeMessagesAndInput) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    for (int i = 0; i < 20; ++i) {
        Pump();
        SDL_Delay(5);
    }
    Rect r;
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    comms::cInput::ClearEvents();

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = Id();
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    PushToWindow(key);
    key.key.repeat = 1;  // an auto-repeat of the held key is ignored
    PushToWindow(key);
    key.type = SDL_KEYUP;
    key.key.repeat = 0;
    PushToWindow(key);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = Id();
    move.motion.x = 10;
    move.motion.y = 30;
    PushToWindow(move);
    move.motion.y = 27;
    PushToWindow(move);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = Id();
    wheel.wheel.y = 2;
    PushToWindow(wheel);

    // The display server may add motion of its own pointer in between, so the
    // moves are found by position.
    int keyDowns = 0, keyUps = 0, moves = 0, wheels = 0;
    float wheelValue = 0;
    while (comms::cInputEvent* e = comms::cInput::PopEvent()) {
        if (e->type == comms::kEventKeyChange && e->key == 52) (e->pressed ? keyDowns : keyUps)++;
        if (e->type == comms::kEventMouseMove && e->position.x == 10 && e->position.y == float(480 - 27)) ++moves;
        if (e->type == comms::kEventKeyChange && e->key == comms::kKeyWheelUp) {
            ++wheels;
            wheelValue = e->wheel;
        }
        delete e;
    }
    EXPECT_EQ(keyDowns, 1);
    EXPECT_EQ(keyUps, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(wheels, 1);
    EXPECT_EQ(wheelValue, 2.0f);
}

TEST_F(RealWindow, CursorsFullScreenTitleAndClose) {
    ShowWindow(window, SW_SHOWNORMAL);
    Pump();
    comms::cWinMain_LoadCursors();
    for (int i = 0; i < comms::kCursorCount; ++i) EXPECT_NE(comms::cWinMain_CursorTable()[i], nullptr);
    comms::SetCursorIndex(7);
    comms::SetCursorIndex(11);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    comms::SetCursorIndex(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    comms::SetWindowTitle("Quillom - smoke");
    EXPECT_STREQ(SDL_GetWindowTitle(GetSdlWindow(window)), "Quillom - smoke");

    WindowPlacement before;
    GetWindowPlacement(window, &before);
    comms::cWinMain_EnterFullScreen();
    for (int i = 0; i < 10; ++i) {
        Pump();
        SDL_Delay(5);
    }
    EXPECT_TRUE(IsFullScreen(window));
    EXPECT_NE(SDL_GetWindowFlags(GetSdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    comms::cWinMain_LeaveFullScreen();
    for (int i = 0; i < 10; ++i) {
        Pump();
        SDL_Delay(5);
    }
    EXPECT_FALSE(IsFullScreen(window));
    EXPECT_EQ(SDL_GetWindowFlags(GetSdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    WindowPlacement after;
    GetWindowPlacement(window, &after);
    EXPECT_EQ(after.showCmd, before.showCmd);
    EXPECT_EQ(after.normalPosition.right - after.normalPosition.left,
              before.normalPosition.right - before.normalPosition.left);

    hooks::Get().appCanClose = [] { return false; };
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = Id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    PushToWindow(close);
    EXPECT_TRUE(IsWindow(window));
    hooks::Get().appCanClose = nullptr;
    SDL_PushEvent(&close);
    Msg m;
    bool quit = false;
    for (int i = 0; i < 100 && !quit; ++i) {
        if (GetMessage(&m) == 0) quit = true;
        else DispatchMessage(&m);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;
}

// A script standing in for the person: its devices keep the window in front
// when the display hands the keyboard to another program's window, and while
// it places the pointer the display's own pointer events are dropped.
TEST_F(RealWindow, AStandInKeepsTheWindowActiveAndThePointerItsOwn) {
    struct InFront : InputDevices {
        HWND w = nullptr;
        bool GetKeyboardState(uint8_t out[256]) override { return std::fill(out, out + 256, 0), true; }
        bool IsKeyDown(int) override { return false; }
        int ScanCodeOf(int) override { return 0; }
        int ToAscii(int, int, const uint8_t*) override { return -1; }
        HWND ForegroundWindow() override { return w; }
    } devices;
    ShowWindow(window, SW_SHOWNORMAL);
    Pump();
    comms::cWinMain_SetInactive(false);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.windowID = Id();
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;

    devices.w = window;
    SetDevices(&devices);
    PushToWindow(lost);
    EXPECT_FALSE(comms::cWinMain_IsInactive());
    devices.w = nullptr;  // another program's window has the keyboard
    PushToWindow(lost);
    EXPECT_TRUE(comms::cWinMain_IsInactive());
    SetDevices(nullptr);
    comms::cWinMain_SetInactive(false);

    comms::cInput::ClearEvents();
    Point placed{5, 6};
    OverrideCursorPos(&placed);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = Id();
    move.motion.x = 200;
    move.motion.y = 100;
    PushToWindow(move);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = Id();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 200;
    press.button.y = 100;
    PushToWindow(press);
    Point p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    int fromDisplay = 0;
    while (comms::cInputEvent* e = comms::cInput::PopEvent()) {
        if (e->type == comms::kEventMouseMove && e->position.x == 200) ++fromDisplay;
        if (e->type == comms::kEventKeyChange && e->key == comms::kKeyLeftButton) ++fromDisplay;
        delete e;
    }
    EXPECT_EQ(fromDisplay, 0);
    OverrideCursorPos(nullptr);
    PushToWindow(move);
    bool seen = false;
    while (comms::cInputEvent* e = comms::cInput::PopEvent()) {
        seen = seen || (e->type == comms::kEventMouseMove && e->position.x == 200);
        delete e;
    }
    EXPECT_TRUE(seen);
}

}  // namespace
