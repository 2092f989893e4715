// The start-up restores "window.txt" inside the usable area of the display.

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "tests/app/app_fixture.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "platform/win32/window.h"
#include "tests/support/recording_hooks.h"

namespace {

win32::WindowPlacement g_shown;

bool ReadWindowFile(int* l, int* t, int* r, int* b) { return app::cMain_ReadWindowPlacement(*l, *t, *r, *b); }
bool Yes() { return true; }
bool MakeRenderer(int) { return true; }
// The first frame, drawn once the window is shown: note where it is, then end.
void FirstFrame(int, int, int, int) {
    win32::GetWindowPlacement(comms::GetMainWindow(), &g_shown);
    win32::PostQuitMessage(0);
}

class WindowFile : public app_testing::TempFolders {};

TEST_F(WindowFile, PlacementBeyondTheScreenOpensInsideTheUsableArea) {
    // A 1280 x 1024 screen with a 40-pixel panel at its bottom.
    const win32::Rect screen{0, 0, 1280, 1024}, work{0, 0, 1280, 984};
    struct Case {
        const char* file;
        win32::Rect expected;
        uint32_t show;
    } cases[] = {
        // Saved on a larger screen: moved up and left, size kept.
        {"1200 900 2000 1500 0", {480, 384, 1280, 984}, win32::SW_SHOWNORMAL},
        // Larger than the screen and maximized: shrunk to the usable area.
        {"-100 -50 1900 1450 1", {0, 0, 1280, 984}, win32::SW_SHOWMAXIMIZED},
        // Already inside: as saved.
        {"10 20 810 620 0", {10, 20, 810, 620}, win32::SW_SHOWNORMAL},
    };
    for (const Case& c : cases) {
        testing_support::RecordingHooks recorder;
        win32::SetHeadlessMonitors(&screen, 1, &work);
        app::SetUserDataFolderForTesting(user.c_str());
        WriteFile(user + "/window.txt", c.file);
        auto& t = hooks::Get();
        t.readWindowPlacement = ReadWindowFile;
        t.createRenderer = MakeRenderer;
        t.hasRenderer = Yes;
        t.onRender = FirstFrame;
        g_shown = win32::WindowPlacement{};
        EXPECT_EQ(comms::WinMain("", true), 0);
        comms::UseProcessAffinity();
        comms::cWinMain_Reset();
        const win32::Rect& r = g_shown.normalPosition;
        EXPECT_EQ(r.left, c.expected.left) << c.file;
        EXPECT_EQ(r.top, c.expected.top) << c.file;
        EXPECT_EQ(r.right, c.expected.right) << c.file;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.file;
        EXPECT_EQ(g_shown.showCmd, c.show) << c.file;
    }
    app::SetUserDataFolderForTesting("");
    const win32::Rect standard{0, 0, 1920, 1080};
    win32::SetHeadlessMonitors(&standard, 1);
}

}  // namespace
