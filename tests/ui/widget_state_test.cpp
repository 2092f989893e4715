// The live-state callbacks of the panels and menus and the shared
// computations.
#include <gtest/gtest.h>

#include "ui/option_values.h"
#include "ui/widget_state.h"
#include "ui/widget_tree.h"

namespace {

using namespace ui;

TEST(WidgetState, NotificationKeepsFadesAndHides) {
    const struct {
        int64_t dt;
        int alpha;
    } cases[] = {{0, 255}, {1999, 255}, {2000, 255}, {2500, 128}, {2999, 1}, {3000, -1}, {-5, 255}, {-100000, -1}};
    for (const auto& c : cases) EXPECT_EQ(NotificationAlpha(10000, 10000 + c.dt), c.alpha) << c.dt;
    EXPECT_EQ(NotificationAlpha(-1, 5), -1);  // nothing posted
}

TEST(WidgetState, CyclesWrap) {
    const int freeze = opt::FreezeViewMode, iconic = opt::IconicUI;
    opt::FreezeViewMode = 0;
    for (int i = 1; i <= 6; ++i) {
        CycleFreezeView();
        EXPECT_EQ(opt::FreezeViewMode, i % 6);
    }
    opt::IconicUI = 4;
    const int layouts = PanelLayoutChangeCount;
    CycleIconicUI();
    EXPECT_EQ(opt::IconicUI, 0);
    EXPECT_EQ(PanelLayoutChangeCount, layouts + 1);
    opt::FreezeViewMode = freeze;
    opt::IconicUI = iconic;
}

TEST(WidgetState, FieldIconSquareExcludesItsEdges) {
    BaseWidget field;
    field.ScreenX = 100;
    field.ScreenY = 50;
    field.State = kStateVisible | kStateHovered;
    EXPECT_TRUE(FieldIconHotAt(field, 36, 150, 60));
    EXPECT_FALSE(FieldIconHotAt(field, 36, 136, 60));  // left edge
    EXPECT_FALSE(FieldIconHotAt(field, 36, 168, 60));  // right edge
    EXPECT_FALSE(FieldIconHotAt(field, 36, 150, 82));  // 32 below the top
    field.State = kStateVisible;
    EXPECT_FALSE(FieldIconHotAt(field, 36, 150, 60));  // not hovered
}

TEST(WidgetState, TreeQueriesAndSharedRoutines) {
    auto* root = new BaseWidget;
    root->State = kStateVisible;
    auto* a = root->AddChild(new BaseWidget);
    a->Name = "$FIRST";
    a->State = kStateVisible | kStateHovered;
    auto* b = a->AddChild(new BaseWidget);
    b->Name = "plain";
    b->State = kStateVisible | kStateHovered;
    auto* c = root->AddChild(new BaseWidget);
    c->Name = "$SECOND";
    c->State = kStateHovered;  // hidden
    EXPECT_EQ(FindHoveredCommandWidget(root), a);
    EXPECT_TRUE(IsWidgetShown(b));
    a->State = kStateHovered;
    EXPECT_FALSE(IsWidgetShown(b));
    EXPECT_EQ(FindHoveredCommandWidget(root), nullptr);
    delete root;

    EXPECT_EQ(NameHash("AB"), 'A' * 1 + 'B' * 2);
    EXPECT_EQ(NameHash(""), 0);
    float x = 1.5f, y = -2;
    Clamp01(x);
    Clamp01(y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_TRUE(IsNearZero(0.00009f));
    EXPECT_FALSE(IsNearZero(-0.0001f));
    float p[4] = {1, 2, 3, 4}, q[4] = {5, 6, 7, 8};
    SwapColors16(p, q);
    EXPECT_EQ(p[3], 8.0f);
    EXPECT_EQ(q[0], 1.0f);
    int w = 0, h = 0;
    GetHintImageSize("no tool knows this", &w, &h);
    EXPECT_EQ(w, 390);
    EXPECT_EQ(h, 96);
}

}  // namespace
