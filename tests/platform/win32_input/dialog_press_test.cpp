// A dialog asked for on a button press (menu items act on the press) may not
// start while the program's window still holds the pointer: the desktop's
// file dialog, another program, would then get no click at all (its OK did
// nothing). Driven by real X events through the XTest extension.

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "comms/core/winmain.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/window.h"
#include "platform/win32/x11.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace {

using namespace win32;

// XTest's fake input, loaded where the library is installed.
struct XTest {
    using Button = int (*)(Display*, unsigned int, int, unsigned long);
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    void* library = dlopen("libXtst.so.6", RTLD_NOW);
    Button button = library ? reinterpret_cast<Button>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    Motion motion = library ? reinterpret_cast<Motion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
    ~XTest() {
        if (library) dlclose(library);
    }
};

void Pump(int rounds) {
    Msg m;
    for (int i = 0; i < rounds; ++i) {
        while (PeekMessage(&m, true)) DispatchMessage(&m);
        SDL_Delay(5);
    }
}

TEST(DialogOnAPress, StartsOnlyOnceTheWindowLetsGoOfThePointer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    XTest xtest;
    if (!xtest.button || !xtest.motion) GTEST_SKIP() << "no XTest library";
    comms::cWinMain_Reset();
    HWND window = CreateMainWindow("Quillom", 0, 0, 320, 240, comms::cWinMain_WndProc);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ShowWindow(window, SW_SHOWNORMAL);
    Pump(20);

    // A stand-in desktop dialog that takes a moment, as a person does.
    const std::string dir = testing_support::MakeTempDir("quil_press_");
    const std::string script = dir + "/zenity";
    std::ofstream(script) << "#!/bin/sh\n/bin/sleep 1.5\necho " << dir << "/typed.obj\n";
    chmod(script.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", dir.c_str(), 1);

    // The press that opened the menu item, inside the window.
    Display* person = XOpenDisplay(nullptr);
    ASSERT_NE(person, nullptr);
    Rect r;
    GetWindowRect(window, &r);
    xtest.motion(person, -1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    xtest.button(person, 1, True, 0);
    XSync(person, False);
    for (int i = 0; i < 200 && !(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK); ++i) Pump(1);
    ASSERT_TRUE(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) << "the window never saw the press";

    // The release follows while the dialog opens; then the person's next
    // click must reach the dialog: the pointer is free for another client.
    std::atomic<int> grab{-1};
    std::thread hand([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xtest.button(person, 1, False, 0);
        XSync(person, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        grab = XGrabPointer(person, DefaultRootWindow(person), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime);
        XUngrabPointer(person, CurrentTime);
        XSync(person, False);
    });
    FileDialogAnswer answer;
    {
        testing_support::UseRealDialogs real;
        FileDialogRequest request;
        request.open = false;
        request.initialFolder = dir;
        request.filters = {{"obj", {"*.obj"}}};
        answer = ShowFileDialog(request);
    }
    hand.join();
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(grab.load(), GrabSuccess);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.path, dir + "/typed.obj");
    XCloseDisplay(person);
    DestroyWindow(window);
    testing_support::RemoveTree(dir);
}

}  // namespace
