#pragma once
// Keys held through the fake keyboard of a headless 400 x 200 main window,
// with a hand-stepped clock, for the voxel tests that read keys and the
// pointer.

#include "app/input/key_table.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "platform/win32/window.h"
#include "tests/comms/core/window_fixture.h"

namespace voxel::testing {

class HeldKeys {
public:
    void Open() {
        testing_support::g_fakeNow = 100.0;
        comms::SetTimeSource(testing_support::FakeNow);
        comms::cTimer::Reset();
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        win32::SetDevices(&devices_);
        window_ = win32::CreateHeadlessWindow("Quillom", 0, 0, 400, 200, comms::cWinMain_WndProc);
        devices_.foreground = window_;
        app::BuildKeyTable();
        comms::cTimer::Acquire();
    }
    void Close() {
        if (win32::IsWindow(window_)) win32::DestroyWindow(window_);
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) {
        }
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        win32::SetDevices(nullptr);
        comms::cTimer::Reset();
        comms::SetTimeSource(nullptr);
    }
    // The pointer moved to a window point (y down) through the window's messages.
    void MoveTo(int x, int y) {
        win32::SendMessage(window_, win32::WM_MOUSEMOVE, 0, win32::LPARAM((y << 16) | (x & 0xFFFF)));
        while (comms::cInputEvent* e = comms::cInput::PopEvent()) delete e;
    }
    void Hold(int vk, bool down) {
        devices_.Press(vk, down);
        testing_support::g_fakeNow += 0.01;
        comms::cTimer::Acquire();
        comms::cInput::Acquire();
    }

private:
    testing_support::FakeDevices devices_;
    win32::HWND window_ = nullptr;
};

}  // namespace voxel::testing
