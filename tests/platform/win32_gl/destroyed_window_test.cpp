// The main window taken away by another X client: destroyed (XDestroyWindow)
// or with our whole connection killed (XKillClient, "xdotool windowkill").
// Either must reach the program as a close request followed by the end of
// the loop, never as an X error that ends the process.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/winmain.h"
#include "platform/win32/window.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/x11.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <SDL2/SDL_syswm.h>

namespace {

using namespace win32;

int g_closeRequests = 0;
bool g_refuseClose = false;
bool g_askInALoop = false;

bool CountClose() {
    ++g_closeRequests;
    // The program asks its exit question in a dialog, whose loop handles the
    // messages that come meanwhile.
    if (g_askInALoop) {
        g_askInALoop = false;
        win32::Msg m;
        for (int i = 0; i < 40; ++i) {
            while (win32::PeekMessage(&m, true)) win32::DispatchMessage(&m);
            SDL_Delay(5);
        }
    }
    return !g_refuseClose;
}

bool HaveX11() { return std::getenv("DISPLAY") != nullptr; }

HWND OpenShownWindow() {
    comms::cWinMain_Reset();
    hooks::Get().appCanClose = CountClose;
    HWND w = CreateMainWindow("Quillom", 40, 40, 320, 240, comms::cWinMain_WndProc);
    if (!w) return nullptr;
    ShowWindow(w, SW_SHOWNORMAL);
    Msg m;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessage(&m, true)) DispatchMessage(&m);
        SDL_Delay(5);
    }
    return w;
}

// Another client acts on our window.
void FromAnotherClient(HWND window, bool killClient) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const unsigned long xid = x11::WindowId(GetSdlWindow(window));
    ASSERT_NE(xid, 0u);
    if (killClient)
        XKillClient(other, xid);
    else
        XDestroyWindow(other, xid);
    XSync(other, False);
    XCloseDisplay(other);
}

// Runs the message loop as the program does (dispatching, and drawing
// through SDL in between) until WM_QUIT; false when it never comes.
bool LoopUntilQuit(HWND window) {
    Msg m;
    for (int i = 0; i < 2000; ++i) {  // up to 10 s on a loaded machine
        while (PeekMessage(&m, true)) {
            if (m.message == WM_QUIT) return true;
            DispatchMessage(&m);
        }
        if (IsWindow(window)) {
            Rect r;
            GetClientRect(window, &r);
            SetWindowText(window, "Quillom");
        }
        SDL_Delay(5);
    }
    return false;
}

class DestroyedFromOutside : public ::testing::TestWithParam<bool> {};

TEST_P(DestroyedFromOutside, IsAskedToCloseThenEndsTheLoop) {
    if (!HaveX11()) GTEST_SKIP() << "no X display";
    g_closeRequests = 0;
    g_refuseClose = GetParam();
    HWND window = OpenShownWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    FromAnotherClient(window, false);
    EXPECT_TRUE(LoopUntilQuit(window));
    EXPECT_EQ(g_closeRequests, 1);
    // Even a refused close cannot keep a window the desktop no longer has.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(comms::GetMainWindow(), nullptr);
    // The display still serves this process: a new window opens.
    HWND again = CreateMainWindow("Quillom", 0, 0, 100, 100, nullptr);
    EXPECT_NE(again, nullptr);
    if (again) DestroyWindow(again);
    hooks::Get().appCanClose = nullptr;
}

INSTANTIATE_TEST_SUITE_P(CloseAnswer, DestroyedFromOutside, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Refused" : "Accepted"; });

// The window manager's close button (WM_DELETE_WINDOW) asks once: no quit
// request for the last window comes on top of it.
TEST(ClosedByTheWindowManager, IsAskedToCloseOnce) {
    if (!HaveX11()) GTEST_SKIP() << "no X display";
    g_closeRequests = 0;
    g_refuseClose = false;
    HWND window = OpenShownWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_askInALoop = true;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x11::WindowId(GetSdlWindow(window));
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, e.xclient.window, False, NoEventMask, &e);
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_TRUE(LoopUntilQuit(window));
    EXPECT_EQ(g_closeRequests, 1);
    EXPECT_FALSE(IsWindow(window));
    hooks::Get().appCanClose = nullptr;
}

// Killing the connection takes SDL's display with it, so the case runs in a
// child process of its own.
TEST(ConnectionKilledFromOutside, IsAskedToCloseThenEndsTheLoop) {
    if (!HaveX11()) GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_closeRequests = 0;
            g_refuseClose = false;
            HWND window = OpenShownWindow();
            if (!window) std::_Exit(3);
            FromAnotherClient(window, true);
            const bool quit = LoopUntilQuit(window);
            std::_Exit(quit && g_closeRequests == 1 && !IsWindow(window) && x11::ConnectionLost() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The child's part: the window, its connection killed, then every dialog.
[[noreturn]] void AskEverythingOnceTheConnectionWent(const std::string& dir, const std::string& started) {
    alarm(20);
    setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    testing_support::UseRealDialogs real;
    g_closeRequests = 0;
    g_refuseClose = false;
    HWND window = OpenShownWindow();
    if (!window) std::_Exit(3);
    FromAnotherClient(window, true);
    if (!LoopUntilQuit(window) || !x11::ConnectionLost()) std::_Exit(4);
    MessageBoxRequest box;
    box.caption = "Save";
    box.text = "Save the changes?";
    box.buttons = {{1, "&Yes"}, {2, "&No"}};
    if (ShowMessageBox(box, 7) != 7) std::_Exit(5);
    std::string typed = "unchanged";
    if (ShowInputBox(InputBoxRequest{"text", 100, 100, 80}, &typed) || typed != "unchanged") std::_Exit(6);
    FileDialogRequest file;
    file.filters = {{"Scene", {"*.qx"}}};
    const FileDialogAnswer answer = ShowFileDialog(file);
    if (answer.ok || !answer.shown) std::_Exit(7);
    FontDialogRequest font{"Liberation Sans", 10};
    if (ShowFontDialog(font, &font)) std::_Exit(8);
    std::_Exit(::access(started.c_str(), F_OK) == 0 ? 9 : 0);
}

// Over a lost connection nobody can answer and nothing may be asked: every
// dialog answers at once as closed, showing nothing. Not SDL's own box (which
// opens a connection of its own to the server, still there here, and would
// wait for a person; at a session's end, with the server gone, it starts the
// desktop's dialog program instead), not the desktop's dialog program, not a
// window of the program's own. The stand-in "zenity" first on PATH notes
// that it was started. A box that waits ends the child by the alarm.
TEST(ConnectionKilledFromOutside, NoDialogOfAnyKindIsShownAfterwards) {
    if (!HaveX11()) GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs the test again from its start: it takes
    // the parent's folder, named in the environment, rather than making one
    // that nobody would remove.
    const char* inherited = std::getenv("QUIL_LOST_DIALOGS_DIR");
    const std::string dir = inherited ? inherited : testing_support::MakeTempDir("quil_lost_dialogs_");
    if (!inherited) ::setenv("QUIL_LOST_DIALOGS_DIR", dir.c_str(), 1);
    const std::string started = dir + "/started";
    {
        const std::string script = dir + "/zenity";
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << started << "'\nexit 1\n";
        chmod(script.c_str(), 0755);
    }
    EXPECT_EXIT(AskEverythingOnceTheConnectionWent(dir, started), ::testing::ExitedWithCode(0), "");
    ::unsetenv("QUIL_LOST_DIALOGS_DIR");
    testing_support::RemoveTree(dir);
}

// The connection killed while a frame is drawn: the failing call is the GL
// driver's own question about the window, and returning into the driver
// lets it go on with sizes the dead connection never gave. The program's
// handler runs in its place, once, on the drawing thread; outside a frame
// the loss is returned to the caller as before and the loop closes the
// window. (The child's exit code says which way it went.)
void LostHandler() { std::_Exit(42); }

[[noreturn]] void LoseTheConnection(bool drawing) {
    alarm(20);
    g_closeRequests = 0;
    g_refuseClose = false;
    HWND window = OpenShownWindow();
    if (!window) std::_Exit(3);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(GetSdlWindow(window), &info)) std::_Exit(4);
    Display* ours = info.info.x11.display;
    OnDisplayLostWhileDrawing(LostHandler);
    FromAnotherClient(window, true);
    if (drawing) BeginFrameDrawing();
    // The round trip the driver makes for the window's size.
    ::Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(ours, x11::WindowId(GetSdlWindow(window)), &root, &x, &y, &w, &h, &border, &depth);
    if (drawing) EndFrameDrawing();
    std::_Exit(x11::ConnectionLost() && LoopUntilQuit(window) ? 0 : 5);
}

class ConnectionLostAt : public ::testing::TestWithParam<bool> {};
TEST_P(ConnectionLostAt, AFrameEndsTheRunThroughTheHandlerElseTheLoopClosesTheWindow) {
    if (!HaveX11()) GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoseTheConnection(GetParam()), ::testing::ExitedWithCode(GetParam() ? 42 : 0), "");
}
INSTANTIATE_TEST_SUITE_P(Drawing, ConnectionLostAt, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InAFrame" : "OutsideAFrame"; });

}  // namespace
