// The live-state callbacks of the panels and menus and the shared
// computations.
#include <gtest/gtest.h>

#include "ui/menus/menu_commands.h"

#include "ui/options/option_values.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"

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

#include "app/frame/paint_room_state.h"
#include "ui/commands/commands.h"
#include "ui/commands/item_previews.h"
#include "ui/kit/menus.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/text_widgets.h"

namespace {

using namespace ui;

// Runs one paint callback on the widget as the kit would.
template <class F, class... V>
void Paint(BaseWidget& w, F f, V... values) {
    w.SetCallback(kEventPaint, NewCallback(GetPenInterface(), f, values...));
    w.SendEvent(kEventPaint);
    w.RemoveCallbacks(kEventPaint);
}

TEST(WidgetState, StencilChoiceFollowsBothSwitches) {
    const bool both = opt::ExtrudeMaskBothSides;
    ComboBox combo;
    for (int choice = 0; choice < 4; ++choice) {
        combo.Selected = choice;
        combo.SetCallback(kEventValueChanged, NewCallback(GetPenInterface(), &StencilChoicePick));
        combo.SendEvent(kEventValueChanged);
        combo.RemoveCallbacks(kEventValueChanged);
        EXPECT_EQ(opt::ExtrudeMaskBothSides, choice > 1);
        EXPECT_EQ(MaskClipsDrawing, (choice & 1) != 0);
        combo.Selected = -1;
        Paint(combo, &StencilChoiceDraw);
        // Both on leaves the choice as the user set it.
        EXPECT_EQ(combo.Selected, choice == 3 ? -1 : choice);
    }
    opt::ExtrudeMaskBothSides = both;
    MaskClipsDrawing = false;
}

TEST(WidgetState, PickButtonsRaiseRequests) {
    app::PaintRoomState& room = app::PaintRoom();
    for (bool& r : room.pickRequest) r = false;
    PickModeButton(0);
    EXPECT_TRUE(room.pickRequest[app::kPickColor]);
    PickModeButton(2);
    EXPECT_TRUE(room.pickRequest[app::kPickLayer]);
    EXPECT_EQ(PickKind, 2);
    EXPECT_EQ(room.pickCountdown, 2);  // the voxel pick's countdown
    // The Windows menu's "Toggle_ghosting" runs the same command.
    StartPick(3);
    EXPECT_EQ(PickKind, 3);
    EXPECT_EQ(room.pickCountdown, 3);
    for (bool& r : room.pickRequest) r = false;
    PickKind = 0;
    room.pickCountdown = 0;
}

TEST(WidgetState, EmptySceneMarksNoUVSet) {
    EXPECT_FALSE(AnyUVSetMarked());
    EXPECT_FALSE(AnyFaceHasPatch());
}

TEST(ItemPreviews, CaptionsChangeOnlyWhenTheStateDoes) {
    TextWidget button;
    button.State = kStateVisible;
    LockScaleState = 0;
    Paint(button, &LockButtonText);
    EXPECT_EQ(button.Text, "Lock");
    LockScaleState = 1;
    Paint(button, &LockButtonText);
    EXPECT_EQ(button.Text, "Unlock");
    LockScaleState = 0;

    const char* const texts[3] = {"Shown", "Hidden", "Auto"};
    for (int state = 0; state < 3; ++state) {
        TilingPreviewState = state;
        Paint(button, &TilingPreviewText);
        EXPECT_EQ(button.Text, texts[state]);
        EXPECT_TRUE(button.State & kStateEnabled);  // mapping type 0
    }
    TilingPreviewState = 0;
}

TEST(ItemPreviews, VeilHidesChildrenAndLeavesTheWidgetClear) {
    BaseWidget box;
    BaseWidget* a = box.AddChild(new BaseWidget);
    a->State = kStateVisible;
    VeilOn = true;
    Paint(box, &VeilChildrenVisibility);
    EXPECT_FALSE(a->IsVisible());
    VeilOn = false;
    Paint(box, &VeilChildrenVisibility);
    EXPECT_TRUE(a->IsVisible());

    const float widget[4] = {100, 50, 200, 40};
    float parts[3][4];
    VeilRects(widget, 600, parts);
    const float expected[3][4] = {{0, 0, 100, 600}, {100, 0, 200, 50}, {100, 90, 200, 510}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(parts[i][k], expected[i][k]) << i << "," << k;
}

}  // namespace
