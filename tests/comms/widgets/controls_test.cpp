/*
 * Scripted input is played against the controls, and the tests check bound values, reports to the
 * parent and draw requests. One table of presses runs through RunPress against a button, a check
 * box and a bind button, which holds the three to the same rule for when a release counts.
 * BindButton, Slider and ToolBar extend the fixture with a prepared control, and the other tests
 * place their own. Expected coordinates start from the child origin (106, 475), with y growing
 * upward, and from text 7 pixels a character wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "control_fixture.h"

namespace control_test {
namespace {

// Children of the test form start at (106, 475); a text button "OK" is
// 75 x 23 there, so (150, 470) is inside and (300, 300) outside.
constexpr float kInX = 150, kInY = 470, kOutX = 300, kOutY = 300;

// One row of the press table: which key goes down and up, whether the control has focus, where the
// pointer is at the release, and whether the control should act. A null setup leaves the control
// as built.
struct PressCase {
    const char* name;
    int key;
    bool focused;
    bool releaseInside;
    std::function<void(cWnd* control, cForm* form)> setup;
    bool acts;
};

// The left button needs the pointer inside at the release but no focus; Enter, Space and pad (A)
// need focus and ignore the pointer. Hidden, disabled and minimised rows meet those conditions
// otherwise, so the refusal comes from the state that setup changes.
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
    // The first frame lays the control out; the one after setup lets hiding, disabling or
    // minimising take effect before the pointer arrives.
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
    // A bind button that acted keeps the capture while it listens for a key. In the remaining
    // cases a press must leave no capture behind, whether or not it acted.
    EXPECT_EQ(IsAnyWidgetCaptured(), holdsCaptureAfter && c.acts) << c.name;
}

class PressRules : public Controls {};

TEST_F(PressRules, ButtonFiresOnlyOnAReleaseThatCounts) {
    for (const PressCase& c : kPressCases) {
        // gtest has already run SetUp once, so a row tears that down first and starts with a new
        // form. The form member changes here, which is why it is read again for each row.
        TearDown();
        SetUp();
        // The listener is a second recorder outside the form: a press has to reach both the parent
        // and the listener, one report to the latter.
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
        // The bool starts false, so one toggle leaves it true; a second toggle from the same press
        // would show up as false.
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
        // State 2 means listening. The last argument tells RunPress to expect the capture to be
        // still held after a press that counted.
        RunPress(*this, form, bind, c, [&] { return bind->state == 2; }, true);
        // Starting to listen is no change yet: nothing is reported and the old key stays bound.
        EXPECT_TRUE(form->changes.empty()) << c.name;
        EXPECT_EQ(key, 5);
    }
}

}  // namespace
}  // namespace control_test

namespace control_test {
namespace {

TEST_F(Controls, ImageButtonsTakeNoFocusAndHintOnlyAtFullHover) {
    auto* text = Add(form, new cButton(form, "Text", 0, 0, 0, true, true));
    auto* icon = Add(form, new cButton(form, "Open a file", 0, -40, 0, true, true));
    // Giving the button an image takes it out of the tab order and turns its text into a hint.
    icon->image = 3;
    EXPECT_TRUE(text->IsTabStop());
    EXPECT_FALSE(icon->IsTabStop());
    Overrides()[kMetricHoverRate] = 5;  // 0.08 a frame
    Frame();
    PointerAt(120, 455);  // on the image button (32 x 30 below y = 435)
    // The clicks below use this position: 425 lies between the icon's bottom 405 and its top 435.
    PointerAt(120, 425);
    Click(kKeyRightButton);
    Click();
    EXPECT_EQ(form->focusedChild, nullptr);
    cStr hint;
    cTheme* theme = nullptr;
    // Two hovered frames at 0.08 make 0.16, short of full hover, so there is no hint yet. Thirteen
    // frames would reach 1, and the loop of 20 leaves room to spare.
    EXPECT_FALSE(icon->GetHint(hint, theme));
    for (int i = 0; i < 20; ++i) Frame();
    ASSERT_TRUE(icon->GetHint(hint, theme));
    EXPECT_STREQ(hint.c_str(), "Open a file");
    // The fade is forced to full, so the missing hint is due to this being a text button and not
    // to a partial hover.
    text->hoverFade.Set(1);
    EXPECT_FALSE(text->GetHint(hint, theme));
    // A click on a text button focuses it; Tab skips the image button.
    PointerAt(120, 470);
    Click();
    EXPECT_EQ(form->focusedChild, text);
    // With a single tab stop on the form, the search comes round to the button it started from.
    PostChar(kKeyTab);
    Frame();
    EXPECT_EQ(form->focusedChild, text);
}

TEST_F(Controls, CapturedControlConsumesEveryKeyDown) {
    bool value = false;
    auto* box = Add(form, new cCheckBox(form, &value, "Check", 0, 0, 0, true, true));
    Frame();
    PointerAt(120, 470);
    PostKey(kKeyLeftButton, true);
    Frame();
    ASSERT_TRUE(IsWidgetCaptured(box));
    // The handlers are called directly to see their answers. Keys that mean nothing to the box are
    // still consumed while it holds the capture, so they cannot reach another widget.
    EXPECT_TRUE(box->OnKeyDown(kKeyEsc));
    EXPECT_TRUE(box->OnKeyDown(kKeyLeftButton));
    // The press began with the left button, so releasing Space is swallowed without toggling the
    // value.
    EXPECT_TRUE(box->OnKeyUp(kKeySpace));
    EXPECT_FALSE(value);
    // This request comes from the frame after the press; the direct calls above draw nothing. The
    // box looks pressed but unchecked, since the toggle waits for the release.
    const ThemeDrawRequest* r = Find(ElementKind::CheckBox);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->down);
    EXPECT_FALSE(r->checked);
}

// Starts its tests with the control already listening. The states checked are 2 while listening, 3
// while the chosen key is still held, and 0 once the capture is given up.
class BindButton : public Controls {
public:
    int key = 5;  // "F5"
    cBindButton* bind = nullptr;
    void SetUp() override {
        Controls::SetUp();
        bind = Add(form, new cBindButton(form, &key, "Action", 0, 0, 0, true, true));
        Frame();
        PointerAt(120, 470);
        Click();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on state
        // 2.
        ASSERT_EQ(bind->state, 2);
    }
};

TEST_F(BindButton, ListeningShowsDotsAndDrawsPressed) {
    const ThemeDrawRequest* r = Find(ElementKind::BindButton);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text2.c_str(), "...");
    EXPECT_TRUE(r->down);
    EXPECT_TRUE(IsWidgetCaptured(bind));
}

TEST_F(BindButton, EscCancelsAndKeepsTheBinding) {
    // Esc acts on the press: no release is posted, yet the state is 0 and the capture gone after
    // one frame.
    PostKey(kKeyEsc, true);
    Frame();
    EXPECT_EQ(bind->state, 0);
    EXPECT_EQ(key, 5);
    EXPECT_TRUE(form->changes.empty());
    EXPECT_FALSE(IsAnyWidgetCaptured());
    const ThemeDrawRequest* r = Find(ElementKind::BindButton);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text2.c_str(), "F5");
}

TEST_F(BindButton, AWheelNotchBindsAndEndsAtOnce) {
    // A notch is posted as a press without a release. Waiting in state 3 would hold the capture
    // for good, so the binding ends on the press.
    PostKey(kKeyWheelUp, true);
    Frame();
    EXPECT_EQ(key, kKeyWheelUp);
    EXPECT_EQ(bind->state, 0);
    EXPECT_FALSE(IsAnyWidgetCaptured());
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeKey);
    // The report carries the old key 5 by value and the address of the bound variable, which
    // already holds the new key.
    EXPECT_EQ(form->changes[0].oldInt, 5);
    EXPECT_EQ(form->changes[0].newValue, &key);
}

TEST_F(BindButton, TheSameKeySendsNothingButWaitsForItsRelease) {
    // Key 5 is already bound, so there is no change to report, but the capture stays until that
    // same key comes up. The release of 52 leaves state 3 as it is.
    PostKey(5, true);
    Frame();
    EXPECT_EQ(bind->state, 3);
    EXPECT_TRUE(form->changes.empty());
    PostKey(52, false);  // another key's release
    Frame();
    EXPECT_EQ(bind->state, 3);
    PostKey(5, false);
    Frame();
    EXPECT_EQ(bind->state, 0);
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

TEST_F(BindButton, ANewKeyIsBoundAndReleased) {
    // Press and release arrive in one frame, so the control passes through state 3 and is back at
    // 0 when the frame ends.
    PostKey(52, true);  // "A"
    PostKey(52, false);
    Frame();
    EXPECT_EQ(key, 52);
    EXPECT_EQ(bind->state, 0);
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].oldInt, 5);
    key = 200;  // outside the key table: an empty name
    Frame();
    EXPECT_TRUE(bind->KeyText().IsEmpty());
    // KeyText reads the bound key at the call, so no frame is needed. Numbers beyond either end of
    // the table give an empty name.
    key = -3;
    EXPECT_TRUE(bind->KeyText().IsEmpty());
}

TEST_F(Controls, BindButtonCaptionOutsideOnlyFocuses) {
    int key = 5;
    // Bind button: label part 0 (captions outside), key part 2 x 5 + 65 = 75;
    // its caption "Act" is 21 + 12 = 33 wide, left of it.
    auto* bind = Add(form, new cBindButton(form, &key, "Act", 40, 0, 0, true, true));
    Frame();
    // The key part starts at 106 + 40 = 146 and the caption ends there, so it starts at 146 - 33 =
    // 113. GetControlRect counts from the child origin: 113 - 106 = 7 and 146 + 75 - 106 = 115.
    EXPECT_FLOAT_EQ(bind->captionPlacedRect.x0, 113);
    EXPECT_FLOAT_EQ(bind->captionPlacedRect.x1, 146);
    EXPECT_FLOAT_EQ(bind->GetControlRect().x0, 7);
    EXPECT_FLOAT_EQ(bind->GetControlRect().x1, 115);
    // x = 120 falls in the caption, between 113 and 146, so the click gives focus without starting
    // to listen.
    PointerAt(120, 470);
    Click();
    EXPECT_EQ(form->focusedChild, bind);
    EXPECT_EQ(bind->state, 0);
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

class Slider : public Controls {
public:
    // 261 x 21 at (106, 475): ends 10 and 11 wide, the track runs from
    // x = 116 to 356 (240 pixels) at y = 464.5.
    float value = 2, lo = 0, hi = 10;
    cSlider* slider = nullptr;
    void SetUp() override {
        Controls::SetUp();
        slider = Add(form, new cSlider(form, &value, &lo, &hi, "Size", 0, 0, 0, true, true));
        Frame();
    }
    // Turns a fraction of the track into a screen x: X(0.25) is 176, which stands for 2.5 in the
    // range 0..10.
    static float X(float t) { return 116 + 240 * t; }
};

TEST_F(Slider, APressSetsTheValueAtOnceAndADragFollowsThePointer) {
    PointerAt(X(0.25f), 465);
    PostKey(kKeyLeftButton, true);
    Frame();
    // The press alone moves the value; no release has been posted yet.
    EXPECT_FLOAT_EQ(value, 2.5f);
    // X(2) is 596, outside the slider and the form. The drag goes on because the slider holds the
    // capture.
    PostMove(X(2), 465);  // past the end: clamped
    Frame();
    EXPECT_FLOAT_EQ(value, 10);
    PostMove(X(0.5f), 100);  // far below the track still projects onto it
    Frame();
    EXPECT_FLOAT_EQ(value, 5);
    PostKey(kKeyLeftButton, false);
    Frame();
    // The whole drag makes one report, at the release. Its old value is the 2 from before the
    // press, not one of the 2.5 or 10 passed on the way.
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeSliderFloat);
    EXPECT_FLOAT_EQ(form->changes[0].oldFloat, 2);
    EXPECT_EQ(form->changes[0].newValue, &value);
    const ThemeDrawRequest* r = Find(ElementKind::Slider);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text2.c_str(), "5.000");
    EXPECT_STREQ(r->sideTexts[1].c_str(), "10.000");
    // The fill ends at the pointer's place on the track: left edge 106, end cap 10, then half of
    // 240, which equals X(0.5) = 236.
    EXPECT_FLOAT_EQ(r->auxRect.x1, 106 + 10 + 120);
}

TEST_F(Slider, AReturnToTheStartSendsNothing) {
    // X(0.2) is 164, the place of the starting value 2, so this click changes nothing.
    PointerAt(X(0.2f), 465);
    Click();  // presses where the value already is
    EXPECT_FLOAT_EQ(value, 2);
    PostKey(kKeyLeftButton, true);
    PostMove(X(0.7f), 465);
    Frame();
    EXPECT_FLOAT_EQ(value, 7);
    // The release compares with the value at the press, not with the last step of the drag: 2 to 7
    // and back to 2 is no change.
    PostMove(X(0.2f), 465);
    Frame();
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_FLOAT_EQ(value, 2);
    EXPECT_TRUE(form->changes.empty());
}

TEST_F(Slider, StepsHomeAndEndChangeTheValueSilently) {
    PostChar(kKeyRight);  // not focused yet
    Frame();
    EXPECT_FLOAT_EQ(value, 2);
    form->focusedChild = slider;
    // A stroke steps by a twentieth of the range, and the slider then holds the capture until that
    // same key is released.
    PostChar(kKeyRight);
    Frame();
    EXPECT_FLOAT_EQ(value, 2.5f);  // (10 - 0) / 20
    EXPECT_TRUE(IsWidgetCaptured(slider));
    PostChar(kKeyLeft);            // another key while stepping: ignored
    PostChar(kKeyRight);           // auto-repeat of the stepping key
    // The release of a key other than the stepping one must not end the capture; the repeat has
    // moved the value from 2.5 to 3.
    PostKey(kKeyLeft, false);
    Frame();
    EXPECT_FLOAT_EQ(value, 3);
    EXPECT_TRUE(IsWidgetCaptured(slider));
    PostKey(kKeyRight, false);
    Frame();
    EXPECT_FALSE(IsAnyWidgetCaptured());
    // A bound value may leave the range from outside. End and Home write the limits themselves, so
    // they bring it back whatever it was.
    value = 20;  // outside the range
    PostKey(kKeyEnd, true);
    Frame();
    EXPECT_FLOAT_EQ(value, 10);
    PostKey(kKeyHome, true);
    Frame();
    EXPECT_FLOAT_EQ(value, 0);
    // The thumb stick steps like the arrow keys: 0 - 0.5 falls below the minimum and stays at 0.
    PostChar(kKeyLeftThumbLeft);
    PostKey(kKeyLeftThumbLeft, false);
    Frame();
    EXPECT_FLOAT_EQ(value, 0);  // clamped
    EXPECT_TRUE(form->changes.empty());
}

TEST_F(Controls, IntSliderRoundsAndStepsAtLeastOne) {
    int value = 3, lo = 0, hi = 10;
    auto* s = Add(form, new cSlider(form, &value, &lo, &hi, "Count", 0, 0, 0, true, true));
    Frame();
    // The int slider rounds to the nearest whole value, so 6.4 gives 6 and 6.6 gives 7; cutting
    // off the fraction would give 6 both times.
    PointerAt(116 + 240 * 0.64f, 465);  // 6.4
    PostKey(kKeyLeftButton, true);
    Frame();
    EXPECT_EQ(value, 6);
    PostMove(116 + 240 * 0.66f, 465);  // 6.6
    Frame();
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_EQ(value, 7);
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeSliderInt);
    EXPECT_EQ(form->changes[0].oldInt, 3);
    form->focusedChild = s;
    PostChar(kKeyRight);  // 10 / 20 is 0: the step is 1
    PostKey(kKeyRight, false);
    Frame();
    EXPECT_EQ(value, 8);
    // The slider holds a pointer to the limit and sees the new range at the next step: 8 - 5 = 3.
    hi = 100;
    PostChar(kKeyRightThumbLeft);  // 100 / 20 = 5
    PostKey(kKeyRightThumbLeft, false);
    Frame();
    EXPECT_EQ(value, 3);
    // The count is still that of the drag, as neither keyboard step is reported.
    EXPECT_EQ(form->changes.size(), 1u);
}

TEST_F(Controls, SliderWithoutARangeWritesTheMinimum) {
    struct Row {
        float lo, hi;
    };
    // One row has equal limits, the other has them reversed. Neither leaves a range to divide by
    // or to step through.
    for (const Row r : {Row{5, 5}, Row{10, 0}}) {
        float value = 7, lo = r.lo, hi = r.hi;
        auto* s = Add(form, new cSlider(form, &value, &lo, &hi, "Flat", 0, -100, 0, true, true));
        Frame();
        const ThemeDrawRequest* req = Find(ElementKind::Slider);
        ASSERT_NE(req, nullptr);
        // A position worked out by dividing by a zero range would be infinite or not a number; the
        // fill must stay at the track's start, 116.
        EXPECT_TRUE(std::isfinite(req->auxRect.x1));
        EXPECT_FLOAT_EQ(req->auxRect.x1, 106 + 10);  // no fill
        form->focusedChild = s;
        PostChar(kKeyRight);
        PostKey(kKeyRight, false);
        Frame();
        EXPECT_FLOAT_EQ(value, 7);  // no step
        // The slider hangs 100 below the origin, from y = 375 down to 354, so 365 is on it.
        PointerAt(300, 365);
        PostKey(kKeyLeftButton, true);
        Frame();
        PostKey(kKeyLeftButton, false);
        Frame();
        EXPECT_FLOAT_EQ(value, r.lo);
        // The slider is bound to this row's locals, so it has to go before they do. The child
        // count is zeroed by hand so that the next row starts with an empty form.
        RemoveWidget(s, true);
        form->children.count = 0;
        form->changes.clear();
    }
}

// Icons laid out in a row inside a bar; a middle-button drag scrolls the row when it is wider than
// the bar.
class ToolBar : public Controls {
public:
    cToolBar* bar = nullptr;
    void SetUp() override {
        Controls::SetUp();
        bar = Add(form, new cToolBar(form, true, true));
    }
    // Image buttons of the icon width 32.
    void AddIcons(int n) {
        for (int i = 0; i < n; ++i) {
            auto* b = Add(bar, new cButton(bar, "icon", 0, 0, 0, true, true));
            b->image = i;
        }
    }
    // Moves the row by to - from, so a drag to the left gives a negative scroll. Press, move and
    // release are handled in one frame, and y = 458 lies inside the bar's 443 to 473.
    void Drag(float from, float to) {
        PointerAt(from, 458);
        PostKey(kKeyMiddleButton, true);
        PostMove(to, 458);
        PostKey(kKeyMiddleButton, false);
        Frame();
    }
};

TEST_F(ToolBar, ARowThatFitsScrollsBackAndIgnoresTheMiddleButton) {
    // The bar: form x 100..500 less 6 on each side (388 wide), y 443..473.
    AddIcons(3);
    auto* sep = Add(bar, new cSeparator(bar, true));
    Frame();
    EXPECT_FLOAT_EQ(bar->windowRect.x0, 106);
    EXPECT_FLOAT_EQ(bar->windowRect.y1, 473);
    // Three icons of 32 and the separator's 8 add up to 104, well under the bar's 388.
    EXPECT_FLOAT_EQ(bar->rowX, 104);
    EXPECT_FLOAT_EQ(bar->children[1]->anchorX, 32);
    EXPECT_EQ(bar->children[1]->anchorCode, 4);
    EXPECT_FLOAT_EQ(sep->windowRect.x1 - sep->windowRect.x0, 8);
    EXPECT_FLOAT_EQ(sep->windowRect.y1 - sep->windowRect.y0, 30);
    const ThemeDrawRequest* r = Find(ElementKind::Separator);
    ASSERT_NE(r, nullptr);
    // The same separator class stands upright inside a tool bar and lies flat when its parent is a
    // form.
    EXPECT_TRUE(r->vertical);
    // With nothing to scroll, the bar does not consume the middle button.
    EXPECT_FALSE(bar->OnKeyDown(kKeyMiddleButton));
    Drag(300, 100);
    EXPECT_FLOAT_EQ(bar->scroll, 0);
}

TEST_F(ToolBar, AWiderRowScrollsWithinItsLimits) {
    AddIcons(15);  // 480 wide
    Frame();
    EXPECT_FLOAT_EQ(bar->minScroll, 388 - 480);
    // The drag asks for -200 and is held at -92, where the last icon meets the bar's right edge.
    Drag(300, 100);
    EXPECT_FLOAT_EQ(bar->scroll, -92);
    // Scrolling moves the icons themselves through their anchors, so the first one sits 92 left of
    // the bar's start.
    EXPECT_FLOAT_EQ(bar->children[0]->anchorX, -92);
    // A drag of 50 to the right gives -92 + 50 = -42; the next one, of 300, stops at 0.
    Drag(120, 170);
    EXPECT_FLOAT_EQ(bar->scroll, -42);
    Drag(120, 420);
    EXPECT_FLOAT_EQ(bar->scroll, 0);
    Drag(300, 100);
    // The bar grows: the row end follows the right edge until scroll is 0.
    form->windowRect.x1 = 550;
    form->cornerAnchor[0] = form->cornerAnchor[1] = -1;
    Frame();
    EXPECT_FLOAT_EQ(bar->scroll, -42);
    form->windowRect.x1 = 700;
    form->cornerAnchor[0] = form->cornerAnchor[1] = -1;
    Frame();
    EXPECT_FLOAT_EQ(bar->scroll, 0);
}

TEST_F(ToolBar, AnEmptyParentClipEmptiesTheBar) {
    // Fifteen icons are too wide for the bar, so a middle press on it would normally start a drag.
    // On the minimised form the empty rectangles keep the press from capturing.
    AddIcons(15);
    Frame();
    form->ToggleMinimise();
    Frame();
    EXPECT_TRUE(bar->visibleRect.IsEmpty());
    EXPECT_TRUE(bar->childrenClip.IsEmpty());
    PointerAt(200, 458);
    PostKey(kKeyMiddleButton, true);
    Frame();
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

TEST_F(Controls, LabelsReadTheirTextEveryFrame) {
    cStr text("one");
    auto* plain = Add(form, new cLabel(form, &text, "", 0, 0, 0, true, true));
    auto* captioned = Add(form, new cLabel(form, &text, "Name", 100, -30, 0, true, true));
    Frame();
    EXPECT_TRUE(plain->captionRect.IsEmpty());
    EXPECT_FLOAT_EQ(plain->GetControlRect().x1, 250);  // 2 x 5 + 240
    EXPECT_FLOAT_EQ(plain->GetControlRect().y0, -21);
    // The box starts at the anchor 100 and the caption "Name" (28 + 12 = 40) hangs left of it, so
    // the control starts at 60. On screen the caption ends at 106 + 100 = 206.
    EXPECT_FLOAT_EQ(captioned->GetControlRect().x0, 100 - (28 + 12));
    EXPECT_FLOAT_EQ(captioned->captionPlacedRect.x1, 206);
    // The label keeps a pointer to the string, so a new text shows at the next frame without
    // telling the label.
    text = "two";
    Frame();
    ASSERT_EQ(Count(ElementKind::Label), 2);
    EXPECT_STREQ(Find(ElementKind::Label)->text.c_str(), "two");
    EXPECT_FALSE(plain->OnKeyDown(kKeyLeftButton));
}

TEST_F(Controls, SeparatorSpansTheClientWidth) {
    auto* sep = Add(form, new cSeparator(form, true));
    // The anchor counts from the client top: 475 - 50 = 425, and the line is 2 high, down to 423.
    // Its width is the client's 388.
    sep->anchorY = -50;
    Frame();
    EXPECT_FLOAT_EQ(sep->windowRect.x0, 106);
    EXPECT_FLOAT_EQ(sep->windowRect.x1, 494);
    EXPECT_FLOAT_EQ(sep->windowRect.y1, 425);
    EXPECT_FLOAT_EQ(sep->windowRect.y0, 423);
    const ThemeDrawRequest* r = Find(ElementKind::Separator);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->vertical);
}

TEST_F(Controls, CommonAnswersOfTheControls) {
    bool b = false;
    int key = 1, iv = 0, ilo = 0, ihi = 1;
    cStr text;
    struct Row {
        cWnd* w;
        int kind;
        float width;
        bool tabStop;
    };
    auto* bar = Add(form, new cToolBar(form, true, true));
    // Braced initialisers run in order, so the controls join the form from top to bottom of the
    // table, after the tool bar.
    const Row rows[] = {
        {Add(form, new cButton(form, "b", 0, 0, 0, true, true)), kKindButton, 32, true},
        {Add(form, new cCheckBox(form, &b, "c", 0, 0, 0, true, true)), kKindCheckBox, 0, true},
        {Add(form, new cBindButton(form, &key, "k", 0, 0, 0, true, true)), kKindBindButton, 0, true},
        {Add(form, new cSlider(form, &iv, &ilo, &ihi, "s", 0, 0, 0, true, true)), kKindSlider, 0, true},
        {Add(form, new cLabel(form, &text, "l", 0, 0, 0, true, true)), kKindLabel, 0, false},
        {Add(form, new cSeparator(form, true)), kKindSeparator, 8, false},
        {bar, kKindToolBar, 0, false},
        {form, kKindForm, 0, false},
    };
    Frame();
    for (const Row& r : rows) {
        EXPECT_EQ(r.w->GetKind(), r.kind);
        EXPECT_FLOAT_EQ(r.w->GetControlWidth(), r.width) << r.kind;
        EXPECT_EQ(r.w->IsTabStop(), r.tabStop) << r.kind;
        // The tool bar and the form are the two rows expected to give an empty control rectangle.
        EXPECT_EQ(r.w->GetControlRect().IsEmpty(), r.kind == kKindToolBar || r.kind == kKindForm) << r.kind;
    }
}

}  // namespace
}  // namespace control_test

namespace control_test {
namespace {

TEST_F(Controls, AReleaseCountsWithinTheHotGrowth) {
    Overrides()[kMetricHotGrow] = 8;  // 75 x 23 grows by 91 / 75 about its centre
    auto* b = Add(form, new cButton(form, "OK", 0, 0, 0, true, true));
    Frame();
    const ThemeDrawRequest* r = Find(ElementKind::Button);
    ASSERT_NE(r, nullptr);
    // The pointer is not on the button yet, so it is drawn at its resting size, while releaseRect
    // already has the grown one.
    EXPECT_FLOAT_EQ(r->rect.x0, 106);
    EXPECT_FLOAT_EQ(r->rect.y0, 452);
    EXPECT_FLOAT_EQ(r->rect.x1, 181);
    // A growth of 8 on both sides makes 75 + 16 = 91. About the centre 143.5 the half width 37.5
    // becomes 45.5, so the right edge is 189.
    EXPECT_NEAR(b->releaseRect.x1, 143.5f + 37.5f * 91 / 75, 1e-3);
    EXPECT_FLOAT_EQ(b->releaseRect.y1, 475);  // clipped to the form's client
    struct Row {
        float releaseX;
        bool fires;
    };
    // 185 lies past the resting edge 181 but within the grown edge 189, so it counts; 192 is
    // beyond both.
    for (const Row row : {Row{185, true}, Row{192, false}}) {
        form->changes.clear();
        PointerAt(150, 470);
        Frame();  // hovered: the button grows to the hot growth
        EXPECT_GT(b->windowRect.x1, 181);
        PostKey(kKeyLeftButton, true);
        PostMove(row.releaseX, 465);
        PostKey(kKeyLeftButton, false);
        Frame();
        EXPECT_EQ(form->changes.size(), row.fires ? 1u : 0u) << row.releaseX;
    }
}

}  // namespace
}  // namespace control_test
