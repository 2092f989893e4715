// Input quicker than the frames: the window's messages are queued before one
// frame, when the keyboard and the buttons the frame polls are up again. The
// widgets get every event in order, each with the keys of its own moment, and
// a press released again before the frame reads as held for that frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/core/input.h"
#include "comms/widgets/widget.h"
#include "tests/comms/core/window_fixture.h"

namespace {

using namespace comms;

// Records each key event with the Control key as the widgets read it then.
struct Recorder : cWidget {
    std::vector<std::string> seen;
    void Note(const char* what, int key) {
        seen.push_back(std::string(what) + std::to_string(key) + (cInput::IsKeyDown(kKeyControl) ? "+ctrl" : ""));
    }
    bool OnKeyDown(int key) override {
        Note("down", key);
        return false;
    }
    bool OnKeyUp(int key) override {
        Note("up", key);
        return false;
    }
};

class InputOrder : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ClearWidgets();
        recorder = new Recorder;
        AddWidget(recorder, 1);
    }
    void TearDown() override {
        ClearWidgets();
        WindowFixture::TearDown();
    }
    void Queue(win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam = 0) {
        win32::PostMessage(window, message, wParam, lParam);
    }
    // The main loop's turn: every waiting message first, then one frame.
    void Turn() {
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) win32::DispatchMessage(&m);
        Frame(0.1);
        cWidgets::HandleInputEvents();
    }
    Recorder* recorder = nullptr;
};

constexpr int kKeyZ = 77, kLeftButton = kKeyLeftButton;

TEST_F(InputOrder, AChordTypedBetweenTwoFramesReadsAsTyped) {
    Queue(win32::WM_KEYDOWN, win32::VK_CONTROL);
    Queue(win32::WM_KEYDOWN, 'Z');
    Queue(win32::WM_KEYUP, 'Z');
    Queue(win32::WM_KEYUP, win32::VK_CONTROL);
    Turn();
    // Each event in order, with Control as it was at its moment.
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"down48+ctrl", "down77+ctrl", "up77+ctrl", "up48"}));
    // For the rest of the frame the chord reads as held.
    EXPECT_EQ(cInput::IsKeyDown(kKeyZ), 1);
    EXPECT_EQ(cInput::IsKeyDown(kKeyControl), 1);
    recorder->seen.clear();
    Turn();
    EXPECT_TRUE(recorder->seen.empty());
    EXPECT_EQ(cInput::IsKeyDown(kKeyZ), 0);
    EXPECT_EQ(cInput::IsKeyDown(kKeyControl), 0);
}

TEST_F(InputOrder, AClickBetweenTwoFramesIsHeldForOneFrame) {
    Queue(win32::WM_KEYDOWN, win32::VK_CONTROL);
    Queue(win32::WM_LBUTTONDOWN, 1, win32::MakeLParam(10, 20));
    Queue(win32::WM_LBUTTONUP, 0, win32::MakeLParam(10, 20));
    Queue(win32::WM_KEYUP, win32::VK_CONTROL);
    win32::Msg m;
    std::vector<cInputEvent> events;
    while (win32::PeekMessage(&m, true)) win32::DispatchMessage(&m);
    for (int i = 0; i < cInput::GetEventCount(); ++i) events.push_back(*cInput::PeekEvent(i));
    // Each event carries the state of its own moment and the time of its message.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].state, kStateKnown | kStateControl | kStateLeftButton);
    EXPECT_EQ(events[2].state, kStateKnown | kStateControl);
    EXPECT_EQ(events[3].state, kStateKnown);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].time, events[i - 1].time);

    Frame(0.1);
    cWidgets::HandleInputEvents();
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"down48+ctrl", "down93+ctrl", "up93+ctrl", "up48"}));
    EXPECT_EQ(cInput::IsKeyDown(kLeftButton), 1);  // the rest of the frame meets the press
    Frame(0.1);
    EXPECT_EQ(cInput::IsKeyDown(kLeftButton), 0);
}

TEST_F(InputOrder, ADroppedReleaseIsMendedByThePoll) {
    devices.Press('Z', true);
    Queue(win32::WM_KEYDOWN, 'Z');
    Turn();
    EXPECT_EQ(cInput::IsKeyDown(kKeyZ), 1);
    // The release is lost (another window had the keyboard); the next frame's
    // poll has it up.
    devices.Press('Z', false);
    Frame(0.1);
    EXPECT_EQ(cInput::IsKeyDown(kKeyZ), 0);
}

TEST_F(InputOrder, AKeyTappedBetweenTwoFramesStillTypes) {
    const struct {
        std::vector<win32::WPARAM> downs;
        int value;
    } cases[] = {
        {{'A'}, 'a'},
        {{win32::VK_SHIFT, 'A'}, 'A'},    // the character of the press's own moment
        {{win32::VK_CONTROL, 'A'}, 52},  // a key index, as with Control held
    };
    for (const auto& c : cases) {
        for (win32::WPARAM vk : c.downs) Queue(win32::WM_KEYDOWN, vk);
        for (auto it = c.downs.rbegin(); it != c.downs.rend(); ++it) Queue(win32::WM_KEYUP, *it);
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) win32::DispatchMessage(&m);
        Frame(0.1);
        const auto strokes = TakeStrokes();
        ASSERT_EQ(strokes.size(), 1u) << c.value;
        EXPECT_EQ(strokes[0].value, c.value);
        Frame(0.1);
        TakeEvents();
    }
}

}  // namespace
