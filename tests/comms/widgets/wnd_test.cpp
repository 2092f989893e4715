#include "comms/widgets/wnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/widget_hooks.h"

namespace {

using namespace comms;

double g_now = 0;
double FakeClock() { return g_now; }

struct ActiveWnd : cWnd {
    bool IsActive() override { return true; }
};

void PointerAt(float x, float y) {
    auto* e = new cInputEvent;
    e->type = kEventMouseMove;
    e->position = cVec2(x, y);
    cInput::PostEvent(e, true);
    delete cInput::PopEvent();
}

void Post(int key, bool pressed, float x, float y, float wheel = 0) {
    auto* e = new cInputEvent;
    e->type = kEventKeyChange;
    e->key = key;
    e->pressed = pressed ? 1 : 0;
    e->position = cVec2(x, y);
    e->wheel = wheel;
    cInput::PostEvent(e, false);
}

void PostMove(float x, float y) {
    auto* e = new cInputEvent;
    e->type = kEventMouseMove;
    e->position = cVec2(x, y);
    cInput::PostEvent(e, false);
}

class Wnd : public ::testing::Test {
protected:
    ActiveWnd* w = nullptr;
    void SetUp() override {
        ClearWidgets();
        cInput::Reset();
        g_now = 1;
        SetTimeSource(FakeClock);
        cTimer::Reset();
        cTimer::Acquire();
        w = new ActiveWnd;
        w->visible = w->enabled = true;
        w->windowRect = w->innerRect = {0, 0, 200, 100};
        AddWidget(w, 0);
    }
    void TearDown() override {
        ClearWidgets();
        cInput::Reset();
        SetTimeSource(nullptr);
        cTimer::Reset();
    }
    // Vertical content of `height` with `above` pixels hidden above the client.
    void Content(float height, float above) {
        w->vScroll = true;
        w->contentRect = {0, 100 + above - height, 184, 100 + above};
        w->scrollRect = {0, -height + above, 184, above};
        w->UpdateLayout();
        w->UpdateLayout();
    }
    void Frame(double dt) {
        g_now += dt;
        cTimer::Acquire();
        cWidgets::HandleInputEvents();
    }
};

TEST_F(Wnd, VerticalThumbFollowsTheContent) {
    struct Row {
        float height, above;
        bool shown;
        float y0, y1;
    };
    // Bar 0..100, arrows 16, minimum thumb 16: the track is 52.
    const Row rows[] = {
        {50, 0, false, 0, 0},
        {200, 0, true, 42, 84},    // 16 + 26 long, under the up arrow
        {200, 100, true, 16, 58},  // fully scrolled: touches the down arrow
        {300, 0, true, 51, 84},    // 16 + whole(17.33)
        {400, 150, true, 35, 64},  // 16 + 13 long, 16 + whole(19.5) down
    };
    for (const Row& r : rows) {
        Content(r.height, r.above);
        EXPECT_EQ(w->vBarShown, r.shown) << r.height;
        if (!r.shown) continue;
        EXPECT_FLOAT_EQ(w->vThumb.y0, r.y0) << r.height << " " << r.above;
        EXPECT_FLOAT_EQ(w->vThumb.y1, r.y1) << r.height << " " << r.above;
        EXPECT_FLOAT_EQ(w->clientRect.x1, 184);
        EXPECT_FLOAT_EQ(w->pageUp.y1, w->upArrow.y0);
        EXPECT_FLOAT_EQ(w->pageDown.y0, w->downArrow.y1);
    }
}

std::vector<ThemeDrawRequest>* g_requests = nullptr;
void Record(cTheme*, const ThemeDrawRequest& q) { g_requests->push_back(q); }

TEST_F(Wnd, ScrollPartsFillTheirDrawRequests) {
    std::vector<ThemeDrawRequest> requests;
    g_requests = &requests;
    widget_hooks::Get().drawThemeElement = &Record;
    Content(200, 0);
    w->OnRender();
    widget_hooks::Get().drawThemeElement = nullptr;
    g_requests = nullptr;
    const int kinds[] = {1, 5, 6, 3, 9, 10};
    ASSERT_EQ(requests.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const ThemeDrawRequest& q = requests[i];
        EXPECT_EQ(q.kind, kinds[i]);
        EXPECT_TRUE(cBounds2::NearlyEqual(q.clipRect, w->visibleRect, 0)) << q.kind;
        EXPECT_TRUE(q.windowActive);
        EXPECT_TRUE(q.visible);
        EXPECT_FALSE(q.down);
        EXPECT_EQ(q.opacity, 1.0f);
        EXPECT_EQ(q.icon, -1);
    }
    EXPECT_TRUE(cBounds2::NearlyEqual(requests[3].rect, w->vThumb, 0));
    EXPECT_TRUE(requests[3].enabled);  // the thumb of a shown bar
    EXPECT_FALSE(requests[0].enabled);
}

cWnd* g_nested = nullptr;
void RecordAndDrawNested(cTheme*, const ThemeDrawRequest& q) {
    g_requests->push_back(q);
    if (cWnd* n = g_nested) {
        g_nested = nullptr;
        n->OnRender();
    }
}

TEST_F(Wnd, AWindowDrawnWhileAnotherDrawsKeepsBothRequestsApart) {
    cWnd other;
    other.hScroll = true;
    other.windowRect = {500, 500, 520, 520};
    other.UpdateLayout();
    std::vector<ThemeDrawRequest> requests;
    g_requests = &requests;
    g_nested = &other;
    widget_hooks::Get().drawThemeElement = &RecordAndDrawNested;
    Content(200, 0);
    w->OnRender();
    other.OnRender();
    widget_hooks::Get().drawThemeElement = nullptr;
    g_requests = nullptr;
    // w's first element, the nested window's six, w's other five, the nested
    // window's six again.
    ASSERT_EQ(requests.size(), 18u);
    for (size_t i = 0; i < requests.size(); ++i) {
        const bool mine = i == 0 || (i >= 7 && i < 12);
        const ThemeDrawRequest& q = requests[i];
        EXPECT_TRUE(cBounds2::NearlyEqual(q.clipRect, mine ? w->visibleRect : other.visibleRect, 0)) << i;
        EXPECT_EQ(q.windowActive, mine) << i;
        EXPECT_EQ(q.visible, mine) << i;
        static const int vertical[] = {1, 5, 6, 3, 9, 10}, horizontal[] = {2, 7, 8, 4, 11, 12};
        const int kind = mine ? vertical[i == 0 ? 0 : i - 6] : horizontal[i < 7 ? i - 1 : i - 12];
        EXPECT_EQ(q.kind, kind) << i;
    }
}

TEST_F(Wnd, ClampScrollKeepsSmallContentTopLeft) {
    w->clientRect = {0, 0, 184, 100};
    w->scrollRect = {10, -50, 60, 20};
    w->ClampScroll();
    EXPECT_FLOAT_EQ(w->scrollRect.x0, 0);
    EXPECT_FLOAT_EQ(w->scrollRect.x1, 50);
    EXPECT_FLOAT_EQ(w->scrollRect.y1, 0);
    EXPECT_FLOAT_EQ(w->scrollRect.y0, -70);
}

TEST_F(Wnd, ZeroMetricsAndEmptyInnerKeepLayoutFinite) {
    w->innerRect = EmptyRect();
    w->UpdateLayout();
    EXPECT_TRUE(w->childrenClip.IsEmpty());
    w->innerRect = {0, 0, 200, 100};
    w->vScroll = w->hScroll = true;
    w->contentRect = {0, 0, 0, 0};
    w->scrollRect = {0, -100, 200, 0};
    w->UpdateLayout();
    EXPECT_FALSE(w->vBarShown);
    EXPECT_TRUE(std::isfinite(w->vThumb.y0) && std::isfinite(w->hThumb.x1));
}

TEST_F(Wnd, WheelScrollsAcrossOverTheHorizontalBar) {
    w->wheelScroll = true;
    w->hScroll = true;
    w->contentRect = {0, -300, 400, 100};
    w->scrollRect = {-100, -400, 300, 0};
    Content(400, 0);
    w->hScroll = true;
    w->contentRect = {-100, -300, 300, 100};
    w->scrollRect = {-100, -400, 300, 0};
    w->UpdateLayout();
    ASSERT_TRUE(w->hBarShown && w->vBarShown);
    const cBounds2 before = w->scrollRect;
    Post(kKeyWheelUp, true, 50, 8, 1);
    Frame(0.01);
    EXPECT_FLOAT_EQ(w->scrollRect.x0, before.x0 + 40);
    EXPECT_FLOAT_EQ(w->scrollRect.y0, before.y0);
    Post(kKeyWheelUp, true, 50, 60, 1);
    Frame(0.01);
    EXPECT_FLOAT_EQ(w->scrollRect.y0, before.y0 - 40);
}

TEST_F(Wnd, ArrowRepeatsAfterTheDelayPausesOffAndResumesAtOnce) {
    Content(400, 0);
    w->scrollRect = {0, -1000, 184, 0};  // room for many steps
    const float y0 = w->scrollRect.y1;
    Post(93, true, 190, 8);  // down arrow
    Frame(0.01);
    EXPECT_TRUE(IsWidgetCaptured(w));
    EXPECT_FLOAT_EQ(w->scrollRect.y1, y0 + 16);  // one step at once
    auto render = [&](double dt) {
        g_now += dt;
        cTimer::Acquire();
        w->OnRender();
        return w->scrollRect.y1;
    };
    EXPECT_FLOAT_EQ(render(0.3), y0 + 16);  // within the delay
    EXPECT_FLOAT_EQ(render(0.25), y0 + 32);
    EXPECT_FLOAT_EQ(render(0.02), y0 + 32);  // within the interval
    EXPECT_FLOAT_EQ(render(0.04), y0 + 48);
    PointerAt(100, 50);
    EXPECT_FLOAT_EQ(render(0.1), y0 + 48);  // off the arrow: paused
    EXPECT_FLOAT_EQ(w->repeatTime, -1);
    PointerAt(190, 8);
    EXPECT_FLOAT_EQ(render(0.001), y0 + 64);  // back on: at once
    // A key release is consumed while captured; the left release ends it.
    Post(10, false, 190, 8);
    Frame(0.01);
    EXPECT_TRUE(IsWidgetCaptured(w));
    Post(93, false, 190, 8);
    Frame(0.01);
    EXPECT_FALSE(IsAnyWidgetCaptured());
    EXPECT_EQ(w->pressedPart, 0);
}

TEST_F(Wnd, AutoScrollStartsOutsideAndStopsBackInside) {
    Content(400, 0);
    w->scrollRect = {0, -1000, 184, 0};
    w->autoScroll = true;
    w->pressedPart = 40;  // a selection drag of a derived window
    PointerAt(50, -20);
    w->OnRender();
    EXPECT_EQ(w->autoScrollPart, kPartDownArrow);
    EXPECT_FLOAT_EQ(w->scrollRect.y1, 16);
    g_now += 0.06;
    cTimer::Acquire();
    w->OnRender();
    EXPECT_FLOAT_EQ(w->scrollRect.y1, 32);
    PointerAt(50, 50);
    w->OnRender();
    EXPECT_EQ(w->autoScrollPart, 0);
    w->pressedPart = 0;
}

TEST_F(Wnd, ResizePartsMoveTheirEdges) {
    struct Row {
        int part;
        float x, y;
        bool x0, y0, x1, y1;
    };
    const Row rows[] = {
        {24, 101, 200, true, false, false, false}, {25, 200, 299, false, false, false, true},
        {26, 299, 200, false, false, true, false}, {27, 200, 101, false, true, false, false},
        {28, 299, 101, false, true, true, false},  {29, 101, 299, true, false, false, true},
        {30, 101, 101, true, true, false, false},  {31, 299, 299, false, false, true, true},
    };
    w->resizable = true;
    for (const Row& r : rows) {
        w->windowRect = w->innerRect = {100, 100, 300, 300};
        w->UpdateLayout();
        PointerAt(r.x, r.y);
        ASSERT_EQ(w->HitTestPart(), r.part);
        Post(93, true, r.x, r.y);
        PostMove(r.x + 10, r.y + 10);
        Frame(0.01);
        int cursor = -1;
        EXPECT_TRUE(w->GetCursor(cursor));
        EXPECT_EQ(cursor, r.part == 24 || r.part == 26 ? 2 : r.part == 25 || r.part == 27 ? 3 : r.part <= 29 ? 5 : 4);
        Post(93, false, r.x + 10, r.y + 10);
        Frame(0.01);
        const cBounds2& b = w->windowRect;
        EXPECT_FLOAT_EQ(b.x0, r.x0 ? 110 : 100) << r.part;
        EXPECT_FLOAT_EQ(b.y0, r.y0 ? 110 : 100) << r.part;
        EXPECT_FLOAT_EQ(b.x1, r.x1 ? 310 : 300) << r.part;
        EXPECT_FLOAT_EQ(b.y1, r.y1 ? 310 : 300) << r.part;
        EXPECT_FALSE(IsAnyWidgetCaptured());
    }
}

TEST_F(Wnd, ScrollBarWinsOverTheResizeFrame) {
    w->resizable = true;
    Content(400, 0);
    PointerAt(199, 50);  // right band and the vertical bar
    EXPECT_EQ(w->HitTestPart(), kPartPageDown);
    PointerAt(300, 50);
    EXPECT_EQ(w->HitTestPart(), 0);
}

TEST_F(Wnd, ThumbDragOnATooShortTrackMovesNothing) {
    w->windowRect = w->innerRect = {0, 0, 200, 40};
    w->vScroll = true;
    w->contentRect = {0, -360, 184, 40};
    w->scrollRect = {0, -400, 184, 0};
    w->UpdateLayout();
    EXPECT_FLOAT_EQ(w->vThumbScale, 0);
    w->pressedPart = kPartVThumb;
    CaptureWidget(w);
    PointerAt(190, 10);
    const cBounds2 before = w->scrollRect;
    EXPECT_TRUE(w->OnMouseMove());
    EXPECT_FLOAT_EQ(w->scrollRect.y0, before.y0);
    ReleaseWidgetCapture();
    w->pressedPart = 0;
}

TEST_F(Wnd, DisabledWindowIsNoHoverAndTakesNoPress) {
    w->enabled = false;
    PointerAt(50, 50);
    EXPECT_FALSE(w->HitTest(false));
    EXPECT_FALSE(w->OnKeyDown(93));
}

TEST_F(Wnd, TreeChainsAndTeardown) {
    struct Child : cWnd {
        bool* destroyed = nullptr;
        ~Child() override { *destroyed = true; }
    };
    bool gone = false;
    auto* top = new cWnd;
    top->visible = top->enabled = true;
    const int topId = AddWidget(top, 4);
    auto* child = new Child;
    child->destroyed = &gone;
    child->parent = top;
    child->visible = child->enabled = true;
    EXPECT_EQ(top->AddChild(child) >> 16, 4);
    EXPECT_EQ(child->GetRoot(), top);
    EXPECT_EQ(child->GetDepth(), 1);
    EXPECT_EQ(child->GetWindowState(), 2);
    EXPECT_FLOAT_EQ(child->GetOpacity(), 1.0f);
    EXPECT_TRUE(child->IsVisible());
    top->visible = false;
    EXPECT_FALSE(child->IsVisible());
    cList<cWnd*> all;
    top->CollectDescendants(all, true);
    EXPECT_EQ(all.count, 1);
    RemoveWidgetById(topId, true);
    EXPECT_TRUE(gone);
    EXPECT_EQ(FindWidgetId(child), -1);
    // A parentless window out of the table puts its children on layer 3.
    cWnd loose;
    auto* c2 = new cWnd;
    EXPECT_EQ(loose.AddChild(c2) >> 16, 3);
}

}  // namespace

namespace {

TEST(WndSteps, StepTowardsNeverOvershoots) {
    using namespace comms;
    g_now = 1;
    SetTimeSource(FakeClock);
    cTimer::Reset();
    cTimer::Acquire();
    g_now += 0.1;
    cTimer::Acquire();
    EXPECT_NEAR(StepTowards(0, 1, 5), 0.5f, 1e-5);
    EXPECT_NEAR(StepTowards(1, 0, 5), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(StepTowards(0, 1, 1e30f), 1);
    g_now += 0.5;
    cTimer::Acquire();
    EXPECT_FLOAT_EQ(StepTowards(0, 1, 5), 1);
    SetTimeSource(nullptr);
    cTimer::Reset();
}

TEST(WndSteps, HighlightMatricesScaleAboutTheCentre) {
    using namespace comms;
    cMat4 a, b;
    HighlightMatrices({0, 0, 100, 50}, 10, 0, &a, &b);
    const cVec2 corner = a.TransformPoint2(cVec2(100, 50));
    EXPECT_NEAR(corner.x, 110, 1e-3);  // 50 + 1.2 * 50
    EXPECT_NEAR(corner.y, 55, 1e-3);   // 25 + 1.2 * 25
    const cVec2 same = b.TransformPoint2(cVec2(100, 50));
    EXPECT_NEAR(same.x, 100, 1e-3);
    HighlightMatrices({0, 0, 100, 50}, 10, 0, nullptr, nullptr);
}

TEST(WndSteps, KindsOfVectorEdits) {
    using namespace comms;
    EXPECT_EQ(EditVecKind(1), 13);
    EXPECT_EQ(EditVecKind(2), 13);
    EXPECT_EQ(EditVecKind(3), 14);
    EXPECT_EQ(EditVecKind(4), 15);
    EXPECT_EQ(EditVecKind(6), 15);
    cWnd plain;
    EXPECT_EQ(plain.GetKind(), 0);
    EXPECT_TRUE(plain.GetControlRect().IsEmpty());
    EXPECT_FLOAT_EQ(plain.GetControlWidth(), 0);
    EXPECT_FALSE(plain.IsTabStop());
    EXPECT_FALSE(plain.IsActive());
}

}  // namespace
