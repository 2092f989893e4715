/*
 * Gives window tests a headless main window whose input devices and clock are under the test's
 * control. Send calls the window procedure directly, Frame advances time and takes new snapshots,
 * and the Take helpers drain the input queue. The clock, devices and timer are process-wide, so
 * SetUp installs and resets them before the window exists and TearDown undoes them after it is
 * gone.
 */
#pragma once
// A headless main window driven by synthetic messages, fake keyboard and mouse
// polls and a hand-stepped clock.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window.h"
#include "tests/support/recording_hooks.h"

namespace testing_support {

class FakeDevices : public win32::InputDevices {
public:
    // A key is down when its high bit, 0x80, is set, as in the Windows keyboard state.
    uint8_t state[256] = {};
    // Set to false, this makes the keyboard read fail and leaves the caller's buffer untouched.
    bool readable = true;
    win32::HWND foreground = nullptr;

    void Press(int vk, bool down) { state[vk] = down ? 0x80 : 0; }

    bool GetKeyboardState(uint8_t out[256]) override {
        if (!readable) return false;
        std::memcpy(out, state, 256);
        return true;
    }
    // Code 0 and codes past the array count as up, so they never index the state.
    bool IsKeyDown(int vk) override { return vk > 0 && vk < 256 && (state[vk] & 0x80); }
    int ScanCodeOf(int vk) override { return vk; }
    // A US keyboard: letters lower case unless Shift, digits and a few signs.
    int ToAscii(int vk, int, const uint8_t s[256]) override {
        // Shift is read from the state passed in, not from the live one, so the result follows the
        // caller's snapshot. With Shift up, 'A' (65) becomes 'a' (97).
        const bool shift = s[win32::VK_SHIFT] & 0x80;
        if (vk >= 'A' && vk <= 'Z') return shift ? vk : vk + 32;
        if (vk >= '0' && vk <= '9') return vk;
        if (vk == win32::VK_SPACE) return ' ';
        if (vk == win32::VK_OEM_MINUS) return '-';
        return -1;
    }
    win32::HWND ForegroundWindow() override { return foreground; }
};

// Being inline, the variable is one clock shared by all files that include this header.
inline double g_fakeNow = 0;
inline double FakeNow() { return g_fakeNow; }

class WindowFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 800, kHeight = 600;
    static constexpr int kLeft = 50, kTop = 40;

    void SetUp() override {
        g_fakeNow = 100.0;
        comms::SetTimeSource(FakeNow);
        comms::cTimer::Reset();
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        win32::SetDevices(&devices);
        window = win32::CreateHeadlessWindow("Quillom", kLeft, kTop, kWidth, kHeight, comms::cWinMain_WndProc);
        ASSERT_EQ(comms::GetMainWindow(), window);
        devices.foreground = window;
        // This takes up the first, zero-length frame, so a test's first Frame measures its own
        // seconds.
        comms::cTimer::Acquire();
    }

    void TearDown() override {
        // A test may have closed the window already. The queue is drained afterwards, so a quit
        // message does not reach the next test.
        if (win32::IsWindow(window)) win32::DestroyWindow(window);
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) {
        }
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        comms::cTimer::Reset();
        // The devices belong to this fixture, so the global pointer must be dropped before they
        // are destroyed.
        win32::SetDevices(nullptr);
        comms::SetTimeSource(nullptr);
    }

    win32::LRESULT Send(win32::UINT message, win32::WPARAM wParam = 0, win32::LPARAM lParam = 0) {
        return win32::SendMessage(window, message, wParam, lParam);
    }

    // Steps the clock, the frame timer and the input snapshot.
    void Frame(double seconds) {
        // The clock moves first, so the timer measures this step.
        g_fakeNow += seconds;
        comms::cTimer::Acquire();
        comms::cInput::Acquire();
    }

    // Takes every queued event.
    std::vector<comms::cInputEvent> TakeEvents() {
        std::vector<comms::cInputEvent> out;
        // PopEvent hands over ownership, so each event is copied and then deleted; null ends the
        // queue.
        while (comms::cInputEvent* e = comms::cInput::PopEvent()) {
            out.push_back(*e);
            delete e;
        }
        return out;
    }

    // Events of other types are taken from the queue as well and dropped.
    std::vector<comms::cInputEvent> TakeStrokes() {
        std::vector<comms::cInputEvent> out;
        for (const auto& e : TakeEvents())
            if (e.type == comms::kEventKeyStroke) out.push_back(e);
        return out;
    }

    RecordingHooks recorder;
    FakeDevices devices;
    win32::HWND window = nullptr;
};

}  // namespace testing_support
