/*
 * Drives the main window procedure with synthetic messages and checks the input events, return
 * values and window state that result. It covers mouse, keys, closing, sizing, activation,
 * cursors, coordinates and full screen. Mouse tests send one message and take the one event it
 * queued; others watch hooks that count renders and pen messages. Hooks, monitors, the log
 * listener and the write folder are global, so each is put back after use.
 */
#include "comms/core/winmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/support/temp_files.h"

namespace {

using comms::cInput;
using namespace win32;

class WndProc : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The base has already created the window, so the counters start after its creation
        // messages, and TakeEvents below drops what those queued.
        renders = 0;
        penMessages = 0;
        comms::cWinMain_LoopHooks().renderIfVisible = [] { ++renders; };
        hooks::Get().penMessage = [](void*, uint32_t, uintptr_t, intptr_t) { ++penMessages; };
        TakeEvents();
    }
    void TearDown() override {
        // Hooks go before the base destroys the window, so nothing a test installed runs then or
        // carries over to the next test.
        comms::cWinMain_LoopHooks() = {};
        hooks::Get().penMessage = nullptr;
        hooks::Get().appCanClose = nullptr;
        hooks::Get().limitSizing = nullptr;
        WindowFixture::TearDown();
    }
    comms::cInputEvent Only() {
        auto events = TakeEvents();
        // A wrong count is reported but does not stop the test; an empty queue yields a default
        // event instead of an out-of-range read.
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? comms::cInputEvent{} : events[0];
    }
    // The counters are static because the hook lambdas capture nothing and cannot reach the
    // fixture object.
    static inline int renders = 0;
    static inline int penMessages = 0;
};

TEST_F(WndProc, MouseMovesAreBottomUpWithUpwardDelta) {
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MakeLParam(100, 200)), 0);
    auto e = Only();
    EXPECT_EQ(e.type, comms::kEventMouseMove);
    EXPECT_EQ(e.position.x, 100);
    // Windows counts y downwards, so 200 from the top of a 600-pixel client area becomes 400.
    EXPECT_EQ(e.position.y, 400);
    EXPECT_EQ(e.delta.x, 0);  // the first move has no delta
    EXPECT_EQ(e.delta.y, 0);
    Send(WM_MOUSEMOVE, 0, MakeLParam(98, 197));  // 3 pixels up
    e = Only();
    EXPECT_EQ(e.delta.x, -2);
    // Moving from 200 to 197 takes the flipped y from 400 to 403, so going up gives a positive
    // delta.
    EXPECT_EQ(e.delta.y, 3);
    // The coordinate travels as a 16-bit word and must be read as signed, or -5 would arrive as
    // 65531. The delta is -5 - 98 = -103.
    Send(WM_MOUSEMOVE, 0, MakeLParam(-5, 10));  // captured, left of the window
    e = Only();
    EXPECT_EQ(e.position.x, -5);
    EXPECT_EQ(e.delta.x, -103);
}

// Windows sends the double-click message in place of the second button-down, so it has to count as
// a press as well as set the flag.
TEST_F(WndProc, ButtonsAndDoubleClicks) {
    const struct {
        UINT message;
        int key, pressed, doubleClick;
    } cases[] = {{WM_LBUTTONDOWN, 93, 1, 0}, {WM_LBUTTONUP, 93, 0, 0},   {WM_LBUTTONDBLCLK, 93, 1, 1},
                 {WM_RBUTTONDOWN, 94, 1, 0}, {WM_RBUTTONUP, 94, 0, 0},   {WM_RBUTTONDBLCLK, 94, 1, 1},
                 {WM_MBUTTONDOWN, 95, 1, 0}, {WM_MBUTTONUP, 95, 0, 0},   {WM_MBUTTONDBLCLK, 95, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.message, 0, MakeLParam(10, 20)), 0);
        auto e = Only();
        EXPECT_EQ(e.type, comms::kEventKeyChange);
        EXPECT_EQ(e.key, c.key) << std::hex << c.message;
        EXPECT_EQ(e.pressed, c.pressed) << std::hex << c.message;
        EXPECT_EQ(e.doubleClick, c.doubleClick) << std::hex << c.message;
        EXPECT_EQ(e.position.y, 580);
    }
}

TEST_F(WndProc, WheelNotchesFromScreenPositions) {
    const struct {
        int delta, key;
        float wheel;
    } cases[] = {{120, 96, 1.0f}, {-120, 97, -1.0f}, {240, 96, 2.0f}, {60, 96, 0.5f}};
    for (const auto& c : cases) {
        // Wheel messages carry screen positions, unlike the other mouse messages, so the window
        // origin must come off before y is flipped: 100 down in the client area gives 500. A notch
        // is 120, so 60 is half a notch, and the sign picks the key.
        Send(WM_MOUSEWHEEL, MakeWParam(0, c.delta), MakeLParam(kLeft + 100, kTop + 100));
        auto e = Only();
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.pressed, 1);
        EXPECT_FLOAT_EQ(e.wheel, c.wheel);
        EXPECT_EQ(e.position.x, 100);
        EXPECT_EQ(e.position.y, 500);
    }
    Send(WM_MOUSEWHEEL, MakeWParam(0, 240), MakeLParam(kLeft + 1, kTop + 1));
    delete cInput::PopEvent();
    // The wheel amount is read after its event was deleted, so it has to be kept apart from the
    // event.
    EXPECT_FLOAT_EQ(cInput::GetWheel(), 2.0f);
}

TEST_F(WndProc, KeysIgnoreAutoRepeatAndUnknownCodes) {
    Send(WM_KEYDOWN, 'A', 1);
    auto e = Only();
    EXPECT_EQ(e.key, 52);
    EXPECT_EQ(e.pressed, 1);
    Send(WM_KEYDOWN, 'A', 1 | KF_REPEAT_BIT);  // held: platform repeats are ignored
    Send(WM_KEYDOWN, 'A', 1 | KF_REPEAT_BIT);
    EXPECT_TRUE(TakeEvents().empty());
    // A key-up also carries the previously-down bit, so the repeat test must apply to key-down
    // messages only, or releases would be lost.
    Send(WM_KEYUP, 'A', 1 | KF_REPEAT_BIT | (LPARAM(1) << 31));
    e = Only();
    EXPECT_EQ(e.key, 52);
    EXPECT_EQ(e.pressed, 0);
    // 0x12 is the Alt key, which arrives as a system key message and still has to give a normal
    // key event.
    Send(WM_SYSKEYDOWN, 0x12, 1);
    EXPECT_EQ(Only().key, 49);
    Send(WM_KEYDOWN, 0x5B, 1);   // left Windows key: no key index
    Send(WM_KEYDOWN, 0x1234, 1);  // not a virtual-key code
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(WndProc, RefusedCloseKeepsTheWindow) {
    hooks::Get().appCanClose = [] { return false; };
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_TRUE(IsWindow(window));
    Msg m;
    // Peeking without removal shows that a refused close posted no quit message.
    EXPECT_FALSE(PeekMessage(&m, false));

    hooks::Get().appCanClose = [] { return true; };
    Send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));
    // Destroying the window must also clear the main window handle, so later calls do not use a
    // dead one.
    EXPECT_EQ(comms::GetMainWindow(), nullptr);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
}

// With no appCanClose hook set, closing counts as allowed; the system menu command takes the same
// way out.
TEST_F(WndProc, CloseWithoutAnApplicationCloses) {
    Send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WndProc, KeyboardMenuAndScreenSaverAreSwallowed) {
    // Refusing to close keeps the window up whatever happens, so the zero results are what tell
    // that the commands were swallowed.
    hooks::Get().appCanClose = [] { return false; };
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU), 0);
    // Windows uses the low four bits of a system command itself, so they must be masked off before
    // comparing.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU | 0x2), 0);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    EXPECT_TRUE(IsWindow(window));
}

// The smallest rectangle is 400 by 300, and the dragged edge gives way while the opposite one
// stays. Dragging the top left of a 200 by 100 rectangle ending at (300, 200) moves the left to
// 300 - 400 = -100 and the top to 200 - 300 = -100. Only the side that is too small changes, and
// 640 by 480 passes unchanged.
TEST_F(WndProc, SizingKeepsTheMinimumClientArea) {
    const struct {
        int edge;
        Rect in, out;
    } cases[] = {
        {WMSZ_BOTTOMRIGHT, {100, 100, 300, 200}, {100, 100, 500, 400}},
        {WMSZ_TOPLEFT, {100, 100, 300, 200}, {-100, -100, 300, 200}},
        {WMSZ_LEFT, {100, 100, 300, 500}, {-100, 100, 300, 500}},
        {WMSZ_TOP, {0, 100, 800, 200}, {0, -100, 800, 200}},
        {WMSZ_BOTTOMRIGHT, {0, 0, 640, 480}, {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        Rect r = c.in;
        const int before = renders;
        EXPECT_EQ(Send(WM_SIZING, WPARAM(c.edge), reinterpret_cast<LPARAM>(&r)), 0);
        EXPECT_EQ(r.left, c.out.left) << c.edge;
        EXPECT_EQ(r.top, c.out.top) << c.edge;
        EXPECT_EQ(r.right, c.out.right) << c.edge;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.edge;
        // Each sizing message draws once, so the picture follows the drag.
        EXPECT_EQ(renders, before + 1);
    }
    // Static, because the hook lambda captures nothing and could not reach a local.
    static int asked[2];
    hooks::Get().limitSizing = [](void*, int, int rect[4], int w, int h) {
        asked[0] = w, asked[1] = h;
        // The hook edits the rectangle in place as left, top, right, bottom, and its right edge of
        // 1000 must reach the caller.
        rect[2] = rect[0] + 1000;
    };
    Rect r{0, 0, 10, 10};
    Send(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(asked[0], 400);
    EXPECT_EQ(asked[1], 300);
    EXPECT_EQ(r.right, 1000);
}

TEST_F(WndProc, ActivationSizeMoveAndRepaintRequests) {
    Send(WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0));
    EXPECT_TRUE(comms::cWinMain_IsInactive());
    EXPECT_TRUE(comms::cWinMain_IsPaused());
    // The erase message is answered as handled both times, but it asks for a redraw only while the
    // window is inactive.
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    EXPECT_TRUE(comms::cWinMain_RedrawRequested());
    comms::cWinMain_ClearRedrawRequest();

    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0));  // activation drops what queued up
    EXPECT_FALSE(comms::cWinMain_IsInactive());
    EXPECT_EQ(cInput::GetEventCount(), 0);
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    EXPECT_FALSE(comms::cWinMain_RedrawRequested());

    Send(WM_ACTIVATE, MakeWParam(WA_ACTIVE, 1));  // active but minimised
    EXPECT_TRUE(comms::cWinMain_IsInactive());
    // Returns to the active state, so the changes checked below come from the size-move messages
    // alone.
    Send(WM_ACTIVATE, MakeWParam(WA_CLICKACTIVE, 0));

    const int before = renders;
    Send(WM_ENTERSIZEMOVE);
    EXPECT_FALSE(comms::cWinMain_IsInputActive());
    EXPECT_TRUE(comms::cWinMain_IsInactive());
    Send(WM_SIZE);
    Send(WM_MOVE);
    // Windows runs its own message loop during a drag, so drawing has to happen from the messages:
    // one render each for entering, sizing and moving.
    EXPECT_EQ(renders, before + 3);
    Send(WM_EXITSIZEMOVE);
    EXPECT_TRUE(comms::cWinMain_IsInputActive());
    EXPECT_FALSE(comms::cWinMain_IsInactive());
}

TEST_F(WndProc, PenHookSeesEveryMessageFirst) {
    const int before = penMessages;
    Send(WM_MOUSEMOVE, 0, MakeLParam(1, 1));
    Send(WM_ERASEBKGND);
    // Even a message number the other tests never use must reach the hook.
    Send(0x7FFF);
    EXPECT_EQ(penMessages, before + 3);
}

// A 1 x 1 cursor file of one opaque 32-bit pixel.
std::string OnePixelCursor() {
    std::string b;
    // Values are written low byte first whatever the host order, as the cursor format requires.
    auto p16 = [&](unsigned v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
    auto p32 = [&](unsigned v) { p16(v & 0xFFFF), p16(v >> 16); };
    // The directory header holds a reserved 0, type 2 for a cursor and a count of one image.
    p16(0), p16(2), p16(1);
    b += char(1), b += char(1), b += char(0), b += char(0);
    // After the hotspot come the image size, 40 + 4 + 4 = 48 bytes, and its offset, 6 + 16 = 22,
    // past the header and the one entry.
    p16(0), p16(0), p32(40 + 4 + 4), p32(22);
    // The bitmap height is 2 for a one-pixel image, because the format counts the colour rows and
    // the mask rows together.
    p32(40), p32(1), p32(2), p16(1), p16(32);
    // Six zero fields of four bytes fill the 16 bytes written so far up to the 40-byte header.
    for (int i = 0; i < 6; ++i) p32(0);
    p32(0xFF2040A0u);  // the pixel
    // One mask bit is enough, but bitmap rows are padded to four bytes.
    p32(0);            // the mask row
    return b;
}

// The listener is a plain function, so it reaches the test's list through this pointer; while it
// is null, lines are dropped.
std::vector<std::string>* g_logLines = nullptr;
void KeepLogLine(const char* line) {
    if (g_logLines) g_logLines->push_back(line);
}

// The arrow of the cursor table is "Cursors/Arrow.ani" when the engine file
// system finds a cursor there (the user's copy in the write folder first),
// else the system arrow; a file that holds no cursor is named in the log.
TEST_F(WndProc, TheArrowIsTheCursorOfCursorsArrowAni) {
    const std::string dir = testing_support::MakeTempDir("quil_arrow_");
    const std::string savedWrite = comms::cIO::GetWriteFolder().text;
    const char* tmp = std::getenv("TMPDIR");
    // Copied into a string, because the pointer from getenv may no longer hold after setenv.
    const std::string savedTmp = tmp ? tmp : "";
    testing_support::PutFile(dir, "tmp/keep", "");  // the copies the platform reads land here
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    comms::cIO::SetWriteFolder(dir.c_str());
    std::vector<std::string> lines;
    g_logLines = &lines;
    comms::SetLogListener(KeepLogLine);

    const HCURSOR systemArrow = LoadSystemCursor(IDC_ARROW);
    comms::cWinMain_LoadCursors();
    // A missing file is an ordinary case: the system arrow is used, and the check for empty lines
    // below shows that nothing was logged.
    EXPECT_EQ(comms::cWinMain_CursorTable()[0], systemArrow);  // no file

    // The bytes are a plain cursor under an .ani name, so the content and not the extension
    // decides how it is loaded.
    testing_support::PutFile(dir, "Cursors/Arrow.ani", OnePixelCursor());
    comms::cWinMain_LoadCursors();
    const HCURSOR arrow = comms::cWinMain_CursorTable()[0];
    EXPECT_NE(arrow, systemArrow);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(comms::cWinMain_CursorTable()[7], LoadSystemCursor(IDC_IBEAM));
    // Going to another shape first makes the return to 0 a real change that has to set the loaded
    // arrow.
    comms::SetCursorIndex(2);
    comms::SetCursorIndex(0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_TRUE(lines.empty());

    // The text has the outer tags of an animated cursor but no frames. Loading must fall back to
    // the system arrow, not keep the one loaded before, and log one line.
    testing_support::PutFile(dir, "Cursors/Arrow.ani", "RIFF....ACON but nothing more");
    comms::cWinMain_LoadCursors();
    EXPECT_EQ(comms::cWinMain_CursorTable()[0], systemArrow);
    ASSERT_EQ(lines.size(), 1u);
    // Finding the prefix at position 0 means the line starts with it; the reason after it is left
    // open.
    EXPECT_EQ(lines[0].rfind("Cursors/Arrow.ani is not used: ", 0), 0u) << lines[0];

    // The listener is removed before the pointer is cleared, and both go before the local list
    // ends.
    comms::SetLogListener(nullptr);
    g_logLines = nullptr;
    comms::cIO::SetWriteFolder(savedWrite.c_str());
    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
    testing_support::RemoveTree(dir);
}

// Windows keeps a display count that each hide lowers by one. Choosing the hidden shape, 11, twice
// must lower it once only, or the single raise on leaving would not bring the cursor back.
TEST_F(WndProc, HiddenCursorIsShownAgainOnce) {
    comms::cWinMain_LoadCursors();
    const int count = GetCursorDisplayCount();
    comms::SetCursorIndex(11);
    EXPECT_EQ(GetCursorDisplayCount(), count - 1);
    comms::SetCursorIndex(11);
    EXPECT_EQ(GetCursorDisplayCount(), count - 1);
    comms::SetCursorIndex(2);
    EXPECT_EQ(GetCursorDisplayCount(), count);
    EXPECT_EQ(GetCursor(), comms::cWinMain_CursorTable()[2]);

    // The client area keeps the chosen shape.
    SetCursor(nullptr);
    // The low word says the pointer is over the client area. Answering 1 stops the default
    // handling, which would otherwise set the cursor of the window class.
    EXPECT_EQ(Send(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(GetCursor(), comms::cWinMain_CursorTable()[2]);

    // Indexes below or above the table fall back to the arrow and leave the display count alone.
    comms::SetCursorIndex(-1);
    EXPECT_EQ(comms::GetCursorIndex(), 0);
    EXPECT_EQ(GetCursor(), comms::cWinMain_CursorTable()[0]);
    comms::SetCursorIndex(57);  // no such shape: the arrow
    EXPECT_EQ(comms::GetCursorIndex(), 0);
    EXPECT_EQ(GetCursorDisplayCount(), count);
}

TEST_F(WndProc, CoordinateConversionsAndTitle) {
    float p[2];
    comms::ClientToBottomUp(10, 0, p);
    EXPECT_EQ(p[0], 10);
    // The top edge of the client area is at its full height, 600, and the bottom edge is 0.
    EXPECT_EQ(p[1], 600);
    comms::ScreenToBottomUp(kLeft, kTop + 600, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    comms::SetWindowTitle("Quillom - a.qx");
    EXPECT_EQ(std::string(GetWindowText(window)), "Quillom - a.qx");
    // A null title is taken as an empty one.
    comms::SetWindowTitle(nullptr);
    EXPECT_EQ(std::string(GetWindowText(window)), "");
    comms::CaptureMouse();
    EXPECT_EQ(GetCapture(), window);
    comms::ReleaseMouse();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WndProc, FullScreenRestoresTheExactPlacement) {
    // The monitors differ in height as well as position, so the edges show which one the window
    // fills.
    const Rect monitors[2] = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1200}};
    SetHeadlessMonitors(monitors, 2);
    // The window starts on the second monitor and is then maximised, so both the show state and
    // the normal rectangle beneath it have to survive.
    SetWindowPos(window, HWND_TOP, 2000, 100, 640, 480, 0);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    WindowPlacement before;
    ASSERT_TRUE(GetWindowPlacement(window, &before));
    EXPECT_EQ(before.showCmd, uint32_t(SW_SHOWMAXIMIZED));

    comms::cWinMain_EnterFullScreen();
    EXPECT_TRUE(comms::cWinMain_IsFullScreen());
    EXPECT_TRUE(IsFullScreen(window));
    EXPECT_TRUE(IsTopmost(window));
    Rect r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 1920);
    EXPECT_EQ(r.right, 3840);
    EXPECT_EQ(r.bottom, 1200);

    // Moved to the other monitor: the window follows it.
    SetWindowPos(window, HWND_TOP, 100, 100, 1920, 1200, 0);
    // The window now spans 100 to 2020, mostly on the first monitor, so it must be fitted to that
    // one, 1080 high.
    comms::cWinMain_FollowMonitor();
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 1080);

    comms::cWinMain_LeaveFullScreen();
    EXPECT_FALSE(comms::cWinMain_IsFullScreen());
    EXPECT_FALSE(IsFullScreen(window));
    EXPECT_FALSE(IsTopmost(window));
    WindowPlacement after;
    ASSERT_TRUE(GetWindowPlacement(window, &after));
    EXPECT_EQ(after.showCmd, before.showCmd);
    EXPECT_EQ(after.normalPosition.left, 2000);
    EXPECT_EQ(after.normalPosition.top, 100);
    // The normal rectangle is the one from before full screen, 2000 + 640 = 2640 and 100 + 480 =
    // 580, despite the move in between.
    EXPECT_EQ(after.normalPosition.right, 2640);
    EXPECT_EQ(after.normalPosition.bottom, 580);
    const Rect one{0, 0, 1920, 1080};
    // The monitor list is global, so a single screen is set again for later tests.
    SetHeadlessMonitors(&one, 1);
}

// Covers the pause through real activation messages: the ten seconds away give a zero frame on
// return, and the next frame measures only its own 0.02 s.
TEST_F(WndProc, InactiveFrameClockRestartsOnReturn) {
    Frame(0.02);
    Send(WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0));
    testing_support::g_fakeNow += 10.0;
    Send(WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0));
    EXPECT_EQ(comms::cTimer::GetFrameTime(), 0.0f);
    Frame(0.02);
    EXPECT_NEAR(comms::cTimer::GetFrameTime(), 0.02, 1e-6);
}

}  // namespace
