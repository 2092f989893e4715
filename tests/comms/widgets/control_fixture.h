/*
 * State lives in function-local statics, so the free functions hooked into the widget table and
 * the fixture's own methods reach the same overrides, draw list, clock and pointer position. A
 * test adds widgets to the form, queues events with the Post functions and calls Frame, which
 * moves the fake clock on, dispatches the input and redraws. It then checks bound values, the
 * changes recorded by the form, or the draw requests of that last frame.
 */
#pragma once
// A recording theme and a scripted frame for the control and form tests: the
// theme answers the standard metrics unless a test overrides one, measures
// text at 7 pixels a character in font 0, and keeps every draw request.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/controls.h"
#include "comms/widgets/form.h"
#include "comms/widgets/widget_hooks.h"

namespace control_test {

using namespace comms;

inline std::map<int, float>& Overrides() {
    static std::map<int, float> m;
    return m;
}
inline std::vector<ThemeDrawRequest>& Drawn() {
    static std::vector<ThemeDrawRequest> d;
    return d;
}
inline double& Now() {
    static double t = 0;
    return t;
}
inline double FakeClock() { return Now(); }

inline float TestMetric(cTheme*, int metric) {
    auto it = Overrides().find(metric);
    if (it != Overrides().end()) return it->second;
    switch (metric) {
    case kMetricButtonFont: case kMetricBindButtonFont: case kMetricSliderFont: case kMetricCheckBoxFont:
    case kMetricLabelFont:
        return 0;
    default: break;
    }
    // With the hook taken out of the table, GetThemeMetric answers with the standard metric; left
    // in place, the call would come straight back here without end.
    auto& table = widget_hooks::Get();
    auto saved = table.getThemeMetric;
    table.getThemeMetric = nullptr;
    const float v = widget_hooks::GetThemeMetric(nullptr, metric);
    table.getThemeMetric = saved;
    return v;
}
inline void TestDraw(cTheme*, const ThemeDrawRequest& r) { Drawn().push_back(r); }
// The font argument is ignored, so "OK" measures 14 in any font.
inline float TestMeasure(int, const char* text) { return 7.0f * static_cast<float>(std::char_traits<char>::length(text)); }
inline void TestViewport(cBounds2& out) { out = {0, 0, 800, 600}; }

// The pointer position the next queued event carries.
inline cVec2& Posted() {
    static cVec2 p(0, 0);
    return p;
}

// The event carries the position last posted, so the move has to come before the key that should
// land there. Nothing reacts until the next Frame.
inline void PostKey(int key, bool pressed, bool doubleClick = false) {
    auto* e = new cInputEvent;
    e->type = kEventKeyChange;
    e->key = key;
    e->pressed = pressed ? 1 : 0;
    e->doubleClick = doubleClick ? 1 : 0;
    e->position = Posted();
    cInput::PostEvent(e, false);
}
inline void PostChar(int code) {
    auto* e = new cInputEvent;
    e->type = kEventKeyStroke;
    e->value = code;
    e->isKey = 1;
    e->position = Posted();
    cInput::PostEvent(e, false);
}
inline void PostMove(float x, float y) {
    auto* e = new cInputEvent;
    e->type = kEventMouseMove;
    e->position = cVec2(x, y);
    Posted() = e->position;
    cInput::PostEvent(e, false);
}
// Puts the pointer at (x, y) at once (no event stays queued).
inline void PointerAt(float x, float y) {
    auto* e = new cInputEvent;
    e->type = kEventMouseMove;
    e->position = cVec2(x, y);
    Posted() = e->position;
    cInput::PostEvent(e, true);
    // The event still sits in the queue after being applied, and a later Frame would dispatch it
    // as a second move. Whoever pops an event owns it, hence the delete.
    delete cInput::PopEvent();
}

// A window that records the changes its children report.
template <class Base>
struct Recording : Base {
    using Base::Base;
    struct Change {
        int id, code;
        const void* oldValue;
        const void* newValue;
        int oldInt = 0;
        float oldFloat = 0;
    };
    std::vector<Change> changes;
    // Old numbers are copied during the call because the pointer may be stale when a test reads
    // it. Codes 1 and 5 are read as an int, 4 as a float; newValue is kept as an address to
    // compare with the bound variable.
    void OnChildChanged(int id, int code, const void* oldValue, const void* newValue) override {
        Change c{id, code, oldValue, newValue};
        if ((code == 1 || code == 5) && oldValue) c.oldInt = *static_cast<const int*>(oldValue);
        if (code == 4 && oldValue) c.oldFloat = *static_cast<const float*>(oldValue);
        changes.push_back(c);
    }
};

using Recorder = Recording<cWnd>;
using TestForm = Recording<cForm>;

class Controls : public ::testing::Test {
public:
    TestForm* form = nullptr;

    void SetUp() override {
        ClearWidgets();
        cInput::Reset();
        Overrides().clear();
        Drawn().clear();
        Now() = 1;
        // The fake clock goes in before the timer is reset and acquired, so the timer's first
        // reading is 1 and not real time.
        SetTimeSource(FakeClock);
        cTimer::Reset();
        cTimer::Acquire();
        auto& t = widget_hooks::Get();
        t.getThemeMetric = TestMetric;
        t.drawThemeElement = TestDraw;
        t.measureText = TestMeasure;
        t.getViewportRect = TestViewport;
        // Client area (106, 126) - (494, 475); children start at (106, 475).
        form = new TestForm(nullptr, "Form", {100, 100, 500, 500}, nullptr);
        AddWidget(form, 3);
    }
    void TearDown() override {
        ClearWidgets();
        cInput::Reset();
        auto& t = widget_hooks::Get();
        t.getThemeMetric = nullptr;
        t.drawThemeElement = nullptr;
        t.measureText = nullptr;
        t.getViewportRect = nullptr;
        Overrides().clear();
        Drawn().clear();
        SetTimeSource(nullptr);
        cTimer::Reset();
    }
    template <class T>
    T* Add(cWnd* parent, T* child) {
        parent->AddChild(child);
        return child;
    }
    // One frame: input dispatch, then drawing.
    void Frame(double dt = 0.016) {
        Now() += dt;
        cTimer::Acquire();
        cWidgets::HandleInputEvents();
        // Cleared after dispatch and before drawing, so the list holds the requests of one frame.
        Drawn().clear();
        DrawWidgets(-1);
    }
    void Click(int key = kKeyLeftButton) {
        PostKey(key, true);
        PostKey(key, false);
        Frame();
    }
    int Count(int kind) const {
        int n = 0;
        for (const ThemeDrawRequest& r : Drawn()) n += r.kind == kind;
        return n;
    }
    // Returns the first match in draw order. The pointer leads into the draw list and is stale
    // after the next Frame.
    const ThemeDrawRequest* Find(int kind) const {
        for (const ThemeDrawRequest& r : Drawn())
            if (r.kind == kind) return &r;
        return nullptr;
    }
};

}  // namespace control_test
