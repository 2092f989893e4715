#include <gtest/gtest.h>

#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "tests/comms/core/window_fixture.h"

namespace {

using comms::cInput;
using comms::cInputEvent;

TEST(KeyTable, ReverseMap) {
    comms::BuildKeyTable();
    EXPECT_EQ(comms::GetKeyList().count, 93);
    EXPECT_EQ(comms::GetReverseKeyList().count, 256);
    const struct {
        int vk, key;
    } cases[] = {{0x1B, 0}, {0xC0, 51}, {0x6E, 92}, {0x5B, -1}, {0x70, 1}, {0x7B, 12}, {0x41, 52},
                 {0x5A, 77}, {0xDC, 38}, {0x0D, 39}, {0x6B, 88}, {0x6A, 90}, {0x00, -1}, {0xFF, -1},
                 {256, -1},  {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(comms::KeyIndexFromVirtualKey(c.vk), c.key) << std::hex << c.vk;
    for (int k = 0; k < 93; ++k) EXPECT_EQ(comms::KeyIndexFromVirtualKey(comms::GetKeyList()[k]), k);
}

TEST(KeyTable, NamesAndRepeatClasses) {
    const struct {
        int key;
        const char* name;
        int repeatClass;
    } cases[] = {{0, "Esc", 0},        {12, "F12", 0},        {13, "0", 1},          {25, "BackSpace", 2},
                 {27, "CapsLock", 0},  {29, "Delete", 2},     {34, "Up", 2},         {38, "\\", 1},
                 {39, "Enter", 0},     {46, "/", 1},          {48, "Control", 0},    {50, "Space", 1},
                 {51, "~", 1},         {52, "A", 1},          {77, "Z", 1},          {78, "NumPad0", 0},
                 {92, "Decimal", 0},   {93, "LeftButton", 0}, {97, "WheelDown", 0},  {98, "DpadUp", 0},
                 {116, "(A)", 0},      {121, "RightTrigger", 0}, {122, "", 0},       {-1, "", 0}};
    for (const auto& c : cases) {
        EXPECT_STREQ(cInput::GetKeyName(c.key).c_str(), c.name) << c.key;
        EXPECT_EQ(cInput::GetRepeatClass(c.key), c.repeatClass) << c.key;
    }
}

cInputEvent* Make(int type, int key, bool pressed = true) {
    auto* e = new cInputEvent;
    e->type = type;
    e->key = key;
    e->pressed = pressed;
    return e;
}

TEST(InputEvents, RecordLayout) {
    cInputEvent e;
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.key, -1);
    EXPECT_EQ(e.value, -1);
    EXPECT_EQ(e.isKey, 0);
    EXPECT_EQ(offsetof(cInputEvent, position), 12u);
    EXPECT_EQ(offsetof(cInputEvent, wheel), 28u);
    EXPECT_EQ(offsetof(cInputEvent, isKey), 36u);
}

TEST(InputEvents, PopResetsMotionWheelAndDoubleClickFirst) {
    cInput::Reset();
    auto* move = Make(comms::kEventMouseMove, -1);
    move->position = comms::cVec2(10, 20);
    move->delta = comms::cVec2(3, -4);
    cInput::PostEvent(move, false);
    auto* wheel = Make(comms::kEventKeyChange, comms::kKeyWheelUp);
    wheel->wheel = 2.0f;
    wheel->position = comms::cVec2(30, 40);
    cInput::PostEvent(wheel, false);
    auto* dbl = Make(comms::kEventKeyChange, 93);
    dbl->doubleClick = 1;
    dbl->position = comms::cVec2(5, 6);
    cInput::PostEvent(dbl, false);
    cInput::PostEvent(Make(comms::kEventKeyChange, 52), false);

    delete cInput::PopEvent();
    EXPECT_EQ(cInput::GetMousePos().x, 10);
    EXPECT_EQ(cInput::GetMouseDelta().x, 3);
    EXPECT_EQ(cInput::GetMouseDelta().y, -4);

    delete cInput::PopEvent();  // the wheel event moves the pointer too
    EXPECT_EQ(cInput::GetMouseDelta().x, 0);
    EXPECT_EQ(cInput::GetMouseDelta().y, 0);
    EXPECT_EQ(cInput::GetWheel(), 2.0f);
    EXPECT_EQ(cInput::GetMousePos().x, 30);
    EXPECT_EQ(cInput::GetMousePos().y, 40);

    delete cInput::PopEvent();
    EXPECT_EQ(cInput::GetWheel(), 0.0f);
    EXPECT_TRUE(cInput::IsDoubleClick());
    EXPECT_EQ(cInput::GetMousePos().x, 5);

    delete cInput::PopEvent();  // a keyboard key leaves the position alone
    EXPECT_FALSE(cInput::IsDoubleClick());
    EXPECT_EQ(cInput::GetMousePos().x, 5);
    EXPECT_EQ(cInput::PopEvent(), nullptr);
}

TEST(InputEvents, PostDropsKeysOutsideTheTableAndKeepsOrder) {
    cInput::Reset();
    cInput::PostEvent(nullptr, false);
    cInput::PostEvent(Make(comms::kEventKeyChange, 122), false);
    cInput::PostEvent(Make(comms::kEventKeyChange, -5), false);
    EXPECT_EQ(cInput::GetEventCount(), 0);
    cInput::PostEvent(Make(comms::kEventKeyChange, 1), false);
    cInput::PostEvent(Make(comms::kEventKeyChange, 2), false);
    cInput::PostEvent(Make(comms::kEventKeyChange, 0), true);
    cInput::PostEvent(Make(comms::kEventKeyStroke, -1), false);  // strokes carry no key
    ASSERT_EQ(cInput::GetEventCount(), 4);
    for (int expected : {0, 1, 2, -1}) {
        cInputEvent* e = cInput::PopEvent();
        EXPECT_EQ(e->key, expected);
        delete e;
    }
    cInput::PostEvent(Make(comms::kEventKeyChange, 3), false);
    cInput::ClearEvents();
    EXPECT_EQ(cInput::GetEventCount(), 0);
}

class Orientation : public ::testing::Test {
protected:
    static inline hooks::EngineSettings settings;
    void SetUp() override {
        settings = {};
        hooks::Get().engineSettings = [](hooks::EngineSettings* out) { *out = settings; };
        hooks::Get().currentViewport = [](int out[4]) {
            out[0] = 0, out[1] = 0, out[2] = 1024, out[3] = 768;
            return true;
        };
    }
    void TearDown() override {
        hooks::Get().engineSettings = nullptr;
        hooks::Get().currentViewport = nullptr;
    }
};

TEST_F(Orientation, HomeButtonSides) {
    const comms::cVec2 p(100, 50);
    comms::cVec2 r = cInput::OrientPoint(p);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 50);
    settings.homeButtonOnTheRight = true;
    settings.homeButtonOnTheLeft = true;  // right wins
    r = cInput::OrientPoint(p);
    EXPECT_EQ(r.x, 718);
    EXPECT_EQ(r.y, 100);
    r = cInput::OrientVector(comms::cVec2(3, 4));
    EXPECT_EQ(r.x, -4);
    EXPECT_EQ(r.y, 3);
    settings.homeButtonOnTheRight = false;
    r = cInput::OrientPoint(p);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.y, 924);
    r = cInput::OrientVector(comms::cVec2(3, 4));
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, -3);
}

using Polls = testing_support::WindowFixture;

TEST_F(Polls, KeyboardReportsTheCapsLockToggleAndCharacters) {
    devices.state[win32::VK_CAPITAL] = 0x01;  // toggled on, not held
    devices.Press('A', true);
    comms::cList<uint8_t> down;
    comms::cList<int32_t> chars;
    down.SetCount(93, 0);
    chars.SetCount(93, -1);
    ASSERT_TRUE(comms::PollKeyboard(down, chars));
    EXPECT_EQ(down[27], 1);
    EXPECT_EQ(down[52], 1);
    EXPECT_EQ(down[53], 0);
    EXPECT_EQ(chars[52], 'a');
    EXPECT_EQ(chars[13], '0');
    EXPECT_EQ(chars[0], -1);  // Esc types nothing here

    devices.readable = false;
    EXPECT_FALSE(comms::PollKeyboard(down, chars));
    devices.readable = true;
    devices.foreground = nullptr;
    down.Fill(7);
    EXPECT_FALSE(comms::PollKeyboard(down, chars));
    EXPECT_EQ(down[52], 7);  // untouched
    uint8_t mouse[3] = {9, 9, 9};
    EXPECT_FALSE(comms::PollMouseButtons(mouse));
    EXPECT_EQ(mouse[0], 9);
}

TEST_F(Polls, KeyIndexStateOnlyForKeyboardKeysInFront) {
    devices.Press('A', true);
    devices.Press(win32::VK_LBUTTON, true);
    EXPECT_TRUE(comms::GetKeyIndexState(52));
    EXPECT_FALSE(comms::GetKeyIndexState(53));
    EXPECT_FALSE(comms::GetKeyIndexState(93));
    EXPECT_FALSE(comms::GetKeyIndexState(-1));
    devices.foreground = nullptr;
    EXPECT_FALSE(comms::GetKeyIndexState(52));
}

}  // namespace
