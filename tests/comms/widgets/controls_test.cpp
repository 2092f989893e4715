#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "control_fixture.h"

namespace control_test {
namespace {

// Children of the test form start at (106, 475); a text button "OK" is
// 75 x 23 there, so (150, 470) is inside and (300, 300) outside.
constexpr float kInX = 150, kInY = 470, kOutX = 300, kOutY = 300;

struct PressCase {
    const char* name;
    int key;
    bool focused;
    bool releaseInside;
    std::function<void(cWnd* control, cForm* form)> setup;
    bool acts;
};

const PressCase kPressCases[] = {
    {"left released inside", kKeyLeftButton, false, true, nullptr, true},
    {"left released outside", kKeyLeftButton, false, false, nullptr, false},
    {"enter focused, released outside", kKeyEnter, true, false, nullptr, true},
    {"space focused", kKeySpace, true, true, nullptr, true},
    {"pad (A) focused", kKeyPadA, true, false, nullptr, true},
    {"enter unfocused", kKeyEnter, false, true, nullptr, false},
    {"another key", kKeyHome, true, true, nullptr, false},
    {"hidden", kKeyLeftButton, true, true, [](cWnd* c, cForm*) { c->visible = false; }, false},
    {"disabled", kKeyLeftButton, true, true, [](cWnd* c, cForm*) { c->enabled = false; }, false},
    {"enter on a minimised form", kKeyEnter, true, true, [](cWnd*, cForm* f) { f->ToggleMinimise(); }, false},
    {"left on a minimised form", kKeyLeftButton, false, true, [](cWnd*, cForm* f) { f->ToggleMinimise(); }, false},
};

// Runs one press-and-release of the case against a fresh control; `acted`
// tells whether the control did its work.
void RunPress(Controls& t, cForm* form, cWnd* control, const PressCase& c, const std::function<bool()>& acted,
              bool holdsCaptureAfter = false) {
    t.Frame();
    if (c.focused) form->focusedChild = control;
    if (c.setup) c.setup(control, form);
    t.Frame();
    PointerAt(kInX, kInY);
    PostKey(c.key, true);
    PostKey(kKeyRightButton, false);  // another key's release changes nothing
    if (!c.releaseInside) PostMove(kOutX, kOutY);
    PostKey(c.key, false);
    t.Frame();
    EXPECT_EQ(acted(), c.acts) << c.name;
    EXPECT_EQ(IsAnyWidgetCaptured(), holdsCaptureAfter && c.acts) << c.name;
}

class PressRules : public Controls {};

TEST_F(PressRules, ButtonFiresOnlyOnAReleaseThatCounts) {
    for (const PressCase& c : kPressCases) {
        TearDown();
        SetUp();
        auto* listener = new Recorder;
        AddWidget(listener, 0);
        auto* b = Add(form, new cButton(form, "OK", 0, 0, 0, true, true));
        b->listener = listener;
        RunPress(*this, form, b, c, [&] { return !form->changes.empty(); });
        if (!form->changes.empty()) {
            EXPECT_EQ(form->changes[0].code, kChangePressed);
            EXPECT_EQ(form->changes[0].id, FindWidgetId(b));
            EXPECT_EQ(form->changes[0].oldValue, nullptr);
            ASSERT_EQ(listener->changes.size(), 1u) << c.name;
        }
    }
}

TEST_F(PressRules, CheckBoxTogglesOnlyOnAReleaseThatCounts) {
    for (const PressCase& c : kPressCases) {
        TearDown();
        SetUp();
        bool value = false;
        auto* box = Add(form, new cCheckBox(form, &value, "Check", 0, 0, 0, true, true));
        RunPress(*this, form, box, c, [&] { return value; });
        EXPECT_EQ(form->changes.size(), value ? 1u : 0u) << c.name;
        if (value) {
            // The parent gets the bound bool itself, already inverted.
            EXPECT_EQ(form->changes[0].code, kChangeBool);
            EXPECT_EQ(form->changes[0].oldValue, &value);
            EXPECT_EQ(form->changes[0].newValue, nullptr);
        }
    }
}

TEST_F(PressRules, BindButtonListensOnlyAfterAReleaseThatCounts) {
    for (const PressCase& c : kPressCases) {
        TearDown();
        SetUp();
        int key = 5;
        auto* bind = Add(form, new cBindButton(form, &key, "Action", 0, 0, 0, true, true));
        RunPress(*this, form, bind, c, [&] { return bind->state == 2; }, true);
        EXPECT_TRUE(form->changes.empty()) << c.name;
        EXPECT_EQ(key, 5);
    }
}

}  // namespace
}  // namespace control_test
