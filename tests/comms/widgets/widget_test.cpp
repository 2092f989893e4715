#include "comms/widgets/widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/class/class_hooks.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/widget_hooks.h"

namespace {

using namespace comms;

std::vector<std::string>* g_log = nullptr;
double g_now = 0;
double FakeClock() { return g_now; }

// A widget that records what it is asked and answers from its settings.
struct Probe : cWidget {
    std::string name;
    bool consumeKeys = false;
    bool hit = false;
    bool hint = false;
    bool deleteSelfOnKey = false;
    bool captureOnPress = false;
    bool dead = false;
    int cursor = -1;
    bool* destroyed = nullptr;

    explicit Probe(std::string n) : name(std::move(n)) {}
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }
    void Note(const std::string& what) {
        if (g_log) g_log->push_back(name + ":" + what);
    }
    bool OnKeyDown(int key) override {
        Note("down" + std::to_string(key));
        if (deleteSelfOnKey) RemoveWidget(this, true);
        if (captureOnPress) CaptureCurrentWidget();
        return consumeKeys;
    }
    bool OnKeyUp(int key) override {
        Note("up" + std::to_string(key));
        return consumeKeys;
    }
    void OnContactDown(int) override { Note("cdown"); }
    void OnContactMove(int) override { Note("cmove"); }
    bool IsDead() override { return dead; }
    bool HitTest(bool covered) override {
        Note(covered ? "hit1" : "hit0");
        return hit;
    }
    bool GetCursor(int& c) override {
        if (cursor < 0) return false;
        c = cursor;
        return true;
    }
    bool GetHint(cStr& text, cTheme*& theme) override {
        if (!hint) return false;
        text = cStr(name.c_str());
        theme = reinterpret_cast<cTheme*>(this);
        return true;
    }
    void OnRaise() override { Note("raise"); }
};

void PostKey(int key, bool pressed) {
    auto* e = new cInputEvent;
    e->type = kEventKeyChange;
    e->key = key;
    e->pressed = pressed ? 1 : 0;
    cInput::PostEvent(e, false);
}

void PostKind(int kind, float dx = 0) {
    auto* e = new cInputEvent;
    e->type = kind;
    e->key = 5;
    e->pressed = 1;
    e->delta = cVec2(dx, 0);
    cInput::PostEvent(e, false);
}

class WidgetTable : public ::testing::Test {
protected:
    std::vector<std::string> log;
    void SetUp() override {
        ClearWidgets();
        cInput::Reset();
        g_log = &log;
        g_now = 1;
        SetTimeSource(FakeClock);
        cTimer::Reset();
        cTimer::Acquire();
    }
    void TearDown() override {
        g_log = nullptr;
        ClearWidgets();
        cInput::Reset();
        SetTimeSource(nullptr);
        cTimer::Reset();
    }
    // One frame of `dt` seconds.
    void Frame(double dt) {
        g_now += dt;
        cTimer::Acquire();
        cWidgets::HandleInputEvents();
    }
    std::vector<std::string> Only(const std::string& tag) const {
        std::vector<std::string> out;
        for (auto& s : log)
            if (s.find(tag) != std::string::npos) out.push_back(s);
        return out;
    }
};

TEST_F(WidgetTable, IdsBoundsAndLifoReuse) {
    EXPECT_EQ(AddWidget(nullptr, 0), -1);
    Probe p("x");
    EXPECT_EQ(AddWidget(&p, -1), -1);
    EXPECT_EQ(AddWidget(&p, 33), -1);

    auto* a = new Probe("a");
    auto* b = new Probe("b");
    auto* c = new Probe("c");
    EXPECT_EQ(AddWidget(a, 3), 3 << 16 | 0);
    EXPECT_EQ(AddWidget(b, 3), 3 << 16 | 1);
    EXPECT_EQ(AddWidget(c, 32), 32 << 16 | 0);
    EXPECT_EQ(FindWidgetId(b), 3 << 16 | 1);
    EXPECT_EQ(GetWidgetLayer(c), 32);
    EXPECT_EQ(GetWidgetLayer(&p), -1);

    RemoveWidgetById(3 << 16 | 0, true);
    RemoveWidgetById(3 << 16 | 1, true);
    EXPECT_EQ(GetWidgetById(3 << 16 | 1), nullptr);
    // Freed last-in first-out: 1 comes back before 0.
    auto* d = new Probe("d");
    auto* e = new Probe("e");
    EXPECT_EQ(AddWidget(d, 3), 3 << 16 | 1);
    EXPECT_EQ(AddWidget(e, 3), 3 << 16 | 0);
    EXPECT_EQ(GetWidgetById(3 << 16 | 1), d);

    // Bad ids are ignored.
    EXPECT_EQ(GetWidgetById(-1), nullptr);
    EXPECT_EQ(GetWidgetById(40 << 16), nullptr);
    EXPECT_EQ(GetWidgetById(3 << 16 | 9), nullptr);
    RemoveWidgetById(40 << 16, true);
    RemoveWidgetById(3 << 16 | 9, true);
    RaiseWidgetById(3 << 16 | 9);
}

TEST_F(WidgetTable, LayerRefusesIndicesPastTheIdRange) {
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(AddWidget(new cWidget, 7), 7 << 16 | i);
    cWidget extra;
    EXPECT_EQ(AddWidget(&extra, 7), -1);
    EXPECT_EQ(AddWidget(&extra, 8), 8 << 16);
    RemoveWidgetById(8 << 16, false);
    for (int i = 65535; i >= 0; --i) RemoveWidgetById(7 << 16 | i, true);
    EXPECT_EQ(GetWidgetById(7 << 16), nullptr);
}

TEST_F(WidgetTable, RaiseMovesToTopAndDrawOrderIsBottomFirst) {
    struct Drawer : Probe {
        using Probe::Probe;
        void OnRender() override { Note("draw"); }
    };
    auto* a = new Drawer("a");
    auto* b = new Drawer("b");
    auto* c = new Drawer("c");
    AddWidget(a, 1);
    AddWidget(b, 1);
    AddWidget(c, 0);
    RaiseWidget(a);
    DrawWidgets(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:raise", "c:draw", "b:draw", "a:draw"}));
    log.clear();
    DrawWidgets(0);
    EXPECT_EQ(log, (std::vector<std::string>{"c:draw"}));
}

TEST_F(WidgetTable, SelfDeletionDuringDispatchIsDeferred) {
    bool gone = false;
    auto* a = new Probe("a");
    a->deleteSelfOnKey = true;
    a->destroyed = &gone;
    AddWidget(a, 2);
    PostKey(10, true);
    PostKey(11, true);
    Frame(0.01);
    EXPECT_TRUE(gone);
    EXPECT_EQ(Only("down"), (std::vector<std::string>{"a:down10", "a:down11"}));
    EXPECT_EQ(GetWidgetById(2 << 16), nullptr);
}

TEST_F(WidgetTable, RemovalWithoutDeletionTakesEffectAtOnce) {
    struct Remover : Probe {
        cWidget* other = nullptr;
        using Probe::Probe;
        bool OnKeyDown(int key) override {
            RemoveWidget(other, false);
            return Probe::OnKeyDown(key);
        }
    };
    auto* low = new Probe("low");
    auto* top = new Remover("top");
    top->other = low;
    AddWidget(low, 0);
    AddWidget(top, 1);
    PostKey(3, true);
    Frame(0.01);
    EXPECT_EQ(Only("down"), (std::vector<std::string>{"top:down3"}));
    EXPECT_EQ(FindWidgetId(low), -1);
    delete low;
}

TEST_F(WidgetTable, ChangesDuringTheWalkShowInTheSameEventAndTheNext) {
    // On its first key the top widget adds one widget on top of its own layer
    // (not visited in this walk), one to a layer not reached yet (visited),
    // and takes the one below it out of the table.
    struct Changer : Probe {
        cWidget* victim = nullptr;
        bool done = false;
        using Probe::Probe;
        bool OnKeyDown(int key) override {
            const bool r = Probe::OnKeyDown(key);
            if (!done) {
                done = true;
                AddWidget(new Probe("above"), 3);
                AddWidget(new Probe("lower"), 1);
                RemoveWidget(victim, false);
            }
            return r;
        }
    };
    auto* bottom = new Probe("bottom");
    auto* victim = new Probe("victim");
    auto* top = new Changer("top");
    top->victim = victim;
    AddWidget(bottom, 0);
    AddWidget(victim, 2);
    AddWidget(top, 3);
    PostKey(1, true);
    PostKey(2, true);
    Frame(0.01);
    EXPECT_EQ(Only("down"), (std::vector<std::string>{"top:down1", "lower:down1", "bottom:down1", "above:down2",
                                                      "top:down2", "lower:down2", "bottom:down2"}));
    delete victim;
}

TEST_F(WidgetTable, CapturedWidgetFirstThenTheRestFromTheTopSkippingIt) {
    auto* low = new Probe("low");
    auto* mid = new Probe("mid");
    auto* top = new Probe("top");
    AddWidget(low, 0);
    const int midId = AddWidget(mid, 1);
    AddWidget(top, 4);
    CaptureWidgetId(midId);
    EXPECT_TRUE(IsWidgetCaptured(mid));
    EXPECT_TRUE(IsCaptureId(midId));
    CaptureWidget(top);  // a capture is held: ignored
    EXPECT_TRUE(IsCaptureId(midId));
    PostKey(7, false);
    Frame(0.01);
    EXPECT_EQ(Only("up"), (std::vector<std::string>{"mid:up7", "top:up7", "low:up7"}));
    log.clear();
    mid->consumeKeys = true;
    PostKey(7, true);
    Frame(0.01);
    EXPECT_EQ(Only("down"), (std::vector<std::string>{"mid:down7"}));
    // Removing the captured widget releases the capture.
    RemoveWidgetById(midId, true);
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

TEST_F(WidgetTable, CaptureCurrentWidgetFromItsHandler) {
    auto* a = new Probe("a");
    a->captureOnPress = true;
    a->consumeKeys = true;
    const int id = AddWidget(a, 5);
    PostKey(93, true);
    Frame(0.01);
    EXPECT_TRUE(IsCaptureId(id));
    ReleaseWidgetCapture();
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

TEST_F(WidgetTable, ContactEventsReachEveryWidgetAndUnknownKindsAreDropped) {
    auto* a = new Probe("a");
    auto* b = new Probe("b");
    a->consumeKeys = b->consumeKeys = true;
    AddWidget(a, 0);
    const int bId = AddWidget(b, 1);
    CaptureWidgetId(bId);
    PostKind(4);
    PostKind(4, 2.0f);
    PostKind(9);
    Frame(0.01);
    EXPECT_EQ(Only(":c"), (std::vector<std::string>{"b:cdown", "a:cdown", "b:cmove", "a:cmove"}));
    EXPECT_EQ(cInput::GetEventCount(), 0);
}

TEST_F(WidgetTable, DeadWidgetsAreSweptAndHoverAsksEveryone) {
    bool gone = false;
    auto* dead = new Probe("dead");
    dead->dead = true;
    dead->destroyed = &gone;
    auto* low = new Probe("low");
    auto* top = new Probe("top");
    low->hit = top->hit = true;
    top->cursor = 7;
    AddWidget(dead, 0);
    AddWidget(low, 0);
    AddWidget(top, 3);
    Frame(0.01);
    EXPECT_TRUE(gone);
    EXPECT_EQ(Only("hit"), (std::vector<std::string>{"top:hit0", "low:hit1"}));
}

std::vector<ThemeDrawRequest>* g_drawn = nullptr;
void RecordElement(cTheme*, const ThemeDrawRequest& e) { g_drawn->push_back(e); }

// Whether layer 4 draws the pointer hint now.
bool HintDrawn() {
    std::vector<ThemeDrawRequest> drawn;
    g_drawn = &drawn;
    const auto saved = widget_hooks::Get().drawThemeElement;
    widget_hooks::Get().drawThemeElement = &RecordElement;
    DrawWidgets(4);
    widget_hooks::Get().drawThemeElement = saved;
    g_drawn = nullptr;
    for (const ThemeDrawRequest& r : drawn)
        if (r.kind == 38) return true;
    return false;
}

// Hint timer across frames: each row is the frame's delta, whether the
// pointer is on the hinting widget, whether its button is held, and the
// timer after the frame; the hint shows when the timer has run down to 0.
TEST_F(WidgetTable, HintTimerFrames) {
    auto* w = new Probe("w");
    w->hint = true;
    const int id = AddWidget(w, 4);
    struct Row {
        double dt;
        bool on;
        bool held;
        float timer;
    };
    const Row rows[] = {
        {0.2, true, false, 0.3f},   // resting
        {0.2, true, false, 0.1f},
        {0.2, true, false, 0.0f},   // shows
        {0.2, false, false, 0.2f},  // left: gone at once
        {0.1, true, false, 0.1f},   // brief leave: shorter wait
        {0.1, true, false, 0.0f},
        {0.1, true, true, 0.1f},    // pressed: no hint
        {0.1, true, false, 0.2f},   // released but still on it: still none
        {0.1, false, false, 0.3f},  // off...
        {0.1, true, false, 0.2f},   // ...and back: counts down again
    };
    int i = 0;
    for (const Row& r : rows) {
        w->hit = r.on;
        if (r.held) CaptureWidgetId(id);
        else ReleaseWidgetCapture();
        Frame(r.dt);
        EXPECT_EQ(HintDrawn(), r.timer < 1e-4f) << "row " << i;
        ++i;
    }
}

TEST_F(WidgetTable, OnlyLayerFourDrawsTheHint) {
    auto* w = new Probe("tip");
    w->hint = w->hit = true;
    AddWidget(w, 2);
    std::vector<ThemeDrawRequest> drawn;
    g_drawn = &drawn;
    widget_hooks::Get().drawThemeElement = &RecordElement;
    Frame(0.6);
    DrawWidgets(2);
    DrawWidgets(-1);
    EXPECT_TRUE(drawn.empty());
    DrawWidgets(4);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, 38);
    EXPECT_EQ(drawn[0].hintAnchor, 8);
    EXPECT_STREQ(drawn[0].text.c_str(), "tip");
    EXPECT_FLOAT_EQ(drawn[0].visibility, 1.0f);
    EXPECT_EQ(drawn[0].selectedItem, -1);
    EXPECT_EQ(drawn[0].icon, -1);
    EXPECT_EQ(drawn[0].texture, -1);
    EXPECT_FLOAT_EQ(drawn[0].opacity, 1.0f);
    widget_hooks::Get().drawThemeElement = nullptr;
    g_drawn = nullptr;
}

TEST_F(WidgetTable, HintTimerRisesToHalfASecondWithNoWidgets) {
    for (int i = 0; i < 20; ++i) Frame(0.1);
    EXPECT_FALSE(HintDrawn());
    // A widget under the pointer then waits the whole half second, no more.
    auto* w = new Probe("w");
    w->hint = w->hit = true;
    AddWidget(w, 4);
    Frame(0.4);
    EXPECT_FALSE(HintDrawn());
    Frame(0.1);
    EXPECT_TRUE(HintDrawn());
}

TEST_F(WidgetTable, HooksReachTheTable) {
    InstallWidgetHooks();
    bool gone = false;
    auto* a = new Probe("a");
    a->destroyed = &gone;
    const int id = AddWidget(a, 2);
    EXPECT_EQ(FindWidgetId(a), id);
    class_hooks::RemoveWidgetById(id, false);
    EXPECT_EQ(FindWidgetId(a), -1);
    EXPECT_FALSE(gone);
    AddWidget(a, 2);
    hooks::RemoveWidget(a, true);
    EXPECT_TRUE(gone);
    hooks::Get().removeWidget = nullptr;
    class_hooks::Get().removeWidgetById = nullptr;
}

}  // namespace
