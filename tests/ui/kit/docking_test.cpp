#include "ui/kit/docking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"
#include <filesystem>

#include <string>
#include <vector>

#include "tests/comms/core/window_fixture.h"
#include "tests/support/interface_font.h"
#include "tests/support/temp_files.h"
#include "tests/support/widget_lambdas.h"
#include "tests/ui/kit_fixture.h"
#include "app/input/key_table.h"
#include "comms/core/cio.h"
#include "ui/options/draw2d.h"
#include "ui/kit/folders.h"
#include "ui/kit/frames.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/menus/interface.h"
#include "ui/panels/panels.h"
#include "ui/kit/ui_basics.h"

namespace {

using ui::BaseWidget;
using ui::DockableHeader;
using ui::DockSpace;
using ui::FrameWidget;

using kit_testing::g_now;
using kit_testing::g_px;
using kit_testing::g_py;

// The kit over a headless window (tests/ui/kit_fixture.h) with the docking
// settings put back after each test.
class Kit : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        current() = this;
    }
    void TearDown() override {
        KitFixture::TearDown();
        ui::DockSpaceDist = 5;
        ui::SimpleButtons = false;
    }
    static Kit*& current() {
        static Kit* k = nullptr;
        return k;
    }
    // Releases the left button; the next pointer move ends a drag.
    void Release() {
        KitFixture::Release();
        MoveTo(g_px, g_py);
    }
};

FrameWidget* TopFrame(float x, float y, float w, float h) {
    auto* f = new FrameWidget;
    f->X = x;
    f->Y = y;
    f->Width = w;
    f->Height = h;
    ui::AddTopLevelWidget(f);
    f->ScreenX = x;
    f->ScreenY = y;
    f->ArrangeChildren();
    return f;
}

// ---- resizable and movable frames ----

TEST_F(Kit, ResizeKeepsTheLimitsWithTheMaximumFirstAndOnlyFromTheEdges) {
    struct Case {
        float pressX, pressY, moveX, moveY;
        int minW, maxW;
        float width, height, screenX;
    };
    // Frame at (100, 100), 200 x 150; heights limited to 50..300.
    const Case cases[] = {
        {298, 200, 398, 200, 80, 250, 250, 150, 100},   // right edge, capped by the maximum
        {298, 200, 148, 200, 80, 250, 80, 150, 100},    // right edge, held at the minimum
        {298, 200, 398, 200, 260, 250, 260, 150, 100},  // conflicting limits: the minimum wins
        {102, 200, 52, 200, 80, 400, 250, 150, 50},     // left edge moves the frame
        {102, 200, 252, 200, 80, 400, 80, 150, 220},    // left edge: the right edge stays
        {200, 248, 200, 448, 80, 400, 200, 300, 100},   // bottom edge, capped at 300
        {200, 200, 260, 260, 80, 400, 200, 150, 100},   // 6+ pixels inside: no resize
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press " << c.pressX << "," << c.pressY);
        FrameWidget* f = TopFrame(100, 100, 200, 150);
        f->MakeResizable(c.minW, c.maxW, 50, 300);
        int resized = 0;
        f->SetCallback(ui::kEventResized, testing_support::OnEvent([&] { ++resized; }));
        PressAt(c.pressX, c.pressY);
        MoveTo(c.moveX, c.moveY);
        EXPECT_FLOAT_EQ(f->Width, c.width);
        EXPECT_FLOAT_EQ(f->Height, c.height);
        EXPECT_FLOAT_EQ(f->ScreenX, c.screenX);
        const bool edge = c.width != 200 || c.height != 150 || c.screenX != 100;
        EXPECT_EQ(resized > 0, edge);
        Release();
        EXPECT_EQ(ui::ResizedFrame(), nullptr);
        ui::ClearTopLevelWidgets();
    }
}

TEST_F(Kit, EdgeCatcherTakesOnlyEdgePressesAndShowsTheEdgeCursor) {
    FrameWidget* f = TopFrame(100, 100, 200, 150);
    f->MakeResizable(10, 1000, 10, 1000);
    BaseWidget* edge = f->Children[0];
    int framePresses = 0;
    f->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] { ++framePresses; }));
    const struct {
        float x, y;
        int cursor;
        int edges;
    } points[] = {{101, 200, 2, 1}, {299, 200, 2, 2}, {200, 249, 3, 4}, {101, 249, 4, 5}, {299, 249, 5, 6},
                  {107, 200, -1, 0}, {200, 242, -1, 0}};
    for (const auto& p : points) {
        MoveTo(p.x, p.y);
        EXPECT_EQ(ui::FrameEdgesAt(f, p.x, p.y), p.edges);
        EXPECT_EQ(edge->Cursor, p.cursor) << p.x << "," << p.y;
    }
    // A press away from the edges is left to the frame.
    PressAt(200, 200);
    EXPECT_EQ(ui::ResizedFrame(), nullptr);
    EXPECT_EQ(framePresses, 1);
    Release();
}

TEST_F(Kit, MovableFrameWaitsForEightPixelsAndHonoursItsBand) {
    FrameWidget* f = TopFrame(100, 100, 200, 150);
    f->Floating = 1;
    f->FloatX = 100;
    f->FloatY = 100;
    f->CursorBand = 20;
    f->MakeMovable(f, false);
    std::vector<std::string> events;
    f->SetCallback(ui::kEventDragStarted, testing_support::OnEvent([&] { events.push_back("started"); }));
    f->SetCallback(ui::kEventDragEnded, testing_support::OnEvent([&] { events.push_back("ended"); }));

    // Below the band: no drag at all.
    PressAt(150, 130);
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    MoveTo(200, 180);
    EXPECT_FLOAT_EQ(f->ScreenX, 100);
    Release();

    PressAt(150, 110);
    EXPECT_EQ(ui::DraggedWidget(), f);
    MoveTo(155, 115);  // 50 squared: not yet
    EXPECT_FLOAT_EQ(f->ScreenX, 100);
    EXPECT_TRUE(events.empty());
    MoveTo(158, 110);  // 64: still inside the circle
    EXPECT_TRUE(events.empty());
    MoveTo(170, 130);
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    EXPECT_FLOAT_EQ(f->ScreenX, 120);
    EXPECT_FLOAT_EQ(f->FloatY, 120);
    // Kept inside the view.
    MoveTo(-500, 130);
    EXPECT_FLOAT_EQ(f->ScreenX, 0);
    // Released as the engine bridge sees it: the drag ends exactly once.
    int drops = 0;
    f->SetCallback(ui::kEventDrop, testing_support::OnEvent([&] { ++drops; }));
    Hold(win32::VK_LBUTTON, false);
    g_px = 50;  // over the frame: it is offered its own drop
    ui::IntfWidget1 bridge;
    bridge.OnMouseMove();
    bridge.OnMouseMove();
    EXPECT_EQ(events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
}

// ---- floating panels and pop-ups ----

TEST_F(Kit, PopupOpensAtThePointerInsideTheViewUnlessRefused) {
    auto* parent = new BaseWidget;
    ui::AddTopLevelWidget(parent);
    auto* child = parent->AddChild(new BaseWidget);
    child->Width = 100;
    child->Height = 60;
    g_px = 990;
    g_py = 5;
    EXPECT_TRUE(parent->ShowPopupAtPointer(child, 0));
    EXPECT_FLOAT_EQ(child->FloatX, 900);
    EXPECT_FLOAT_EQ(child->FloatY, 0);
    EXPECT_TRUE(child->Floating);
    EXPECT_EQ(child->Flags & (ui::kFlagPopupLayer | ui::kFlagModal), ui::kFlagPopupLayer | ui::kFlagModal);

    // Larger than the view: at 0, never negative.
    child->Width = 1500;
    child->Height = 900;
    EXPECT_TRUE(parent->ShowPopupAtPointer(child, 0));
    EXPECT_FLOAT_EQ(child->FloatX, 0);
    EXPECT_FLOAT_EQ(child->FloatY, 0);

    BaseWidget stranger;
    EXPECT_FALSE(parent->ShowPopupAtPointer(&stranger, 0));

    // A parent that answers the request keeps it shut.
    child->State &= uint8_t(~ui::kStateVisible);
    child->FloatX = 7;
    parent->SetCallback(ui::kEventPopupRequested, testing_support::OnEvent([] { return true; }));
    EXPECT_TRUE(parent->ShowPopupAtPointer(child, 0));
    EXPECT_FALSE(child->IsVisible());
    EXPECT_FLOAT_EQ(child->FloatX, 7);
}

TEST_F(Kit, PopupHotKeyNeedsExactlyItsModifiers) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    auto* target = root->AddChild(new BaseWidget);
    auto* popup = root->AddChild(new BaseWidget);
    popup->Name = "POPUP";
    popup->Width = 40;
    popup->Height = 20;
    popup->State &= uint8_t(~ui::kStateVisible);
    popup->BindPopupHotKey(target, 'K', false, true, false);
    popup->BindPopupHotKey(target, 'P', false, true, false);  // replaces the first binding
    EXPECT_EQ(target->Callbacks.size(), 1u);
    g_px = 300;
    g_py = 200;
    ui::Input().CurrentKey = 'P';
    Hold(win32::VK_CONTROL, true);
    Hold(win32::VK_SHIFT, true);
    EXPECT_FALSE(target->SendEvent(ui::kEventKeyDown));  // Ctrl+Shift+P
    EXPECT_FALSE(popup->IsVisible());
    Hold(win32::VK_SHIFT, false);
    EXPECT_TRUE(target->SendEvent(ui::kEventKeyDown));  // Ctrl+P
    EXPECT_TRUE(popup->IsVisible());
    EXPECT_FLOAT_EQ(popup->FloatX, 280);
    EXPECT_FLOAT_EQ(popup->FloatY, 190);

    // A folder bound the same way opens first, then is centred at its
    // opened height.
    auto* folder = new ui::WidgetsFolder;
    root->AddChild(folder);
    folder->Name = "FOLDER";
    folder->Width = 60;
    folder->Height = 20;
    auto* inside = new BaseWidget;
    inside->Height = 30;
    folder->AddChild(inside);
    folder->State &= uint8_t(~ui::kStateVisible);
    folder->BindPopupHotKey(target, 'F', false, true, false);
    ui::Input().CurrentKey = 'F';
    EXPECT_TRUE(target->SendEvent(ui::kEventKeyDown));
    EXPECT_TRUE(folder->Open);
    EXPECT_TRUE(inside->IsVisible());
    EXPECT_FLOAT_EQ(folder->FloatY, 200 - folder->Height / 2);
    EXPECT_GT(folder->Height, 20);
    Hold(win32::VK_CONTROL, false);
}

TEST_F(Kit, HeaderButtonsCollapseKeepTheHeightAndCloseButtonsStayOne) {
    FrameWidget* panel = TopFrame(10, 10, 200, 123);
    panel->AddChild(new BaseWidget);  // two children stay visible while collapsed
    panel->AddHeaderButtons(0, 2, true, true);
    for (int i = 0; i < 2; ++i) panel->AddChild(new BaseWidget);
    ASSERT_EQ(panel->Children.size(), 4u);
    EXPECT_TRUE(panel->Flags & ui::kFlagCollapsible);

    panel->SendEvent(ui::kEventPaint);  // not expanded: collapsed to 4
    EXPECT_FLOAT_EQ(panel->Height, 4);
    EXPECT_TRUE(panel->Children[1]->IsVisible());
    EXPECT_FALSE(panel->Children[2]->IsVisible());
    BaseWidget* button = panel->Children[1];
    button->SendEvent(ui::kEventLeftDown);  // toggles expanded
    panel->SendEvent(ui::kEventPaint);
    EXPECT_FLOAT_EQ(panel->Height, 123);
    EXPECT_TRUE(panel->Children[3]->IsVisible());

    // A non-collapsible header: the close icon hides, the other toggles.
    FrameWidget* other = TopFrame(300, 10, 100, 80);
    other->Flags |= ui::kFlagExpanded;
    other->AddHeaderButtons(0, 0, false, true);
    BaseWidget* keep = other->Children.back();
    ASSERT_EQ(keep->Children.size(), 1u);
    keep->SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(other->Flags & ui::kFlagExpanded);
    EXPECT_TRUE(other->IsVisible());
    other->Flags |= ui::kFlagExpanded;
    keep->Children[0]->SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(other->Flags & ui::kFlagExpanded);
    EXPECT_FALSE(other->IsVisible());

    FrameWidget* window = TopFrame(500, 10, 100, 80);
    window->AddCloseButton(10);
    window->AddCloseButton(10);
    ui::GlobalProcessWidgets();
    int closers = 0;
    for (BaseWidget* c : window->Children) closers += c->Width == 10 && c->Cursor == 10;
    EXPECT_EQ(closers, 1);
    int closed = 0;
    window->SetCallback(ui::kEventClosed, testing_support::OnEvent([&] { ++closed; }));
    EXPECT_TRUE(window->Children.back()->SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(Kit, BringForwardGoesBeforeTheLastNamedSibling) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    std::vector<BaseWidget*> kids;
    for (const char* n : {"A", "B", "C", "", "D", ""}) {
        kids.push_back(root->AddChild(new BaseWidget));
        kids.back()->Name = n;
    }
    kids[0]->BringForward();  // last named other sibling is D (4): goes to 3
    std::vector<std::string> order;
    for (BaseWidget* c : root->Children) order.push_back(c->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "", "A", "D", ""}));
    auto* space = new DockSpace;
    ui::AddTopLevelWidget(space);
    BaseWidget* docked = space->AddChild(new BaseWidget);
    docked->Name = "X";
    space->AddChild(new BaseWidget)->Name = "Y";
    docked->BringForward();
    EXPECT_EQ(space->Children[0], docked);
}

// ---- docking ----

// The dock root over the view with the work-area space in it and the main
// window widget for floating windows.
class Docking : public Kit {
protected:
    void SetUp() override {
        Kit::SetUp();
        // Floating windows lie over the docked ones.
        root_ = new DockSpace;
        root_->Width = 1000;
        root_->Height = 800;
        ui::AddTopLevelWidget(root_);
        ui::DockRoot() = root_;
        main_ = new BaseWidget;
        main_->Width = 1000;
        main_->Height = 800;
        ui::AddTopLevelWidget(main_);
        ui::MainWindowWidget() = main_;
    }
    // A floating window with one panel per name.
    DockableHeader* Window(const std::vector<std::string>& panels, float x, float y) {
        DockableHeader* w = ui::FindOrCreateDockWindow(panels[0], true, 80, 80, 2000, 2000);
        w->State |= ui::kStateVisible;
        for (const std::string& p : panels) {
            auto* panel = w->AddChild(new FrameWidget);
            panel->Name = p;
        }
        w->Width = 300;
        w->Height = 200;
        w->Floating = 1;
        w->Flags |= ui::kFlagExpanded;
        w->FloatX = x;
        w->FloatY = y;
        return w;
    }
    // Drags window by its title strip (below the tabs) to (x, y) and drops.
    void DragTo(DockableHeader* w, float x, float y) {
        DrawFrame();
        PressAt(w->ScreenX + 150, w->ScreenY + 5);
        MoveTo(x, y);
        DrawFrame();
        Release();
        DrawFrame();
        DrawFrame();
    }
    std::vector<std::string> Names(BaseWidget* parent) {
        std::vector<std::string> n;
        for (BaseWidget* c : parent->Children)
            if (!c->Dead && c->GetWidgetTypeId() != ui::kTypeBaseWidget) n.push_back(c->Name);
        return n;
    }
    BaseWidget* main_ = nullptr;
    DockSpace* root_ = nullptr;
};

TEST_F(Docking, RootGetsTheWorkAreaAndTheMainDockSpaceSlotFollowsIt) {
    EXPECT_TRUE(ui::HasMainDockSpace());
    DockableHeader* a = Window({"PANEL_A"}, 100, 100);
    DragTo(a, 995, 400);  // right zone of the empty root
    ASSERT_NE(ui::CentralDockSpace(), nullptr);
    ASSERT_EQ(root_->Children.size(), 2u);
    // Docked on the right: the work area comes first and the two share the width.
    EXPECT_EQ(root_->Children[0], ui::CentralDockSpace());
    EXPECT_EQ(root_->Children[1], a);
    EXPECT_FLOAT_EQ(a->Width + ui::CentralDockSpace()->Width + 5, 1000);
    EXPECT_FALSE(a->Floating);
    EXPECT_TRUE(a->IsInDockSpace());
    ui::DockRoot() = nullptr;
    EXPECT_FALSE(ui::HasMainDockSpace());
    ui::DockRoot() = root_;
}

TEST_F(Docking, DropZonesOfDockedWindows) {
    DockableHeader* a = Window({"PANEL_A"}, 100, 100);
    DragTo(a, 4, 400);  // left zone of the root: a docks, the work area follows it
    ASSERT_TRUE(a->IsInDockSpace());
    DrawFrame();
    const float ax = a->ScreenX, ay = a->ScreenY, aw = a->Width, ah = a->Height;
    struct Case {
        float fx, fy;  // pointer as a fraction of the docked window
        bool modifier;
        std::vector<std::string> expect;  // the names in the target's new space, or the tabs after a merge
        bool merged;
    };
    const Case cases[] = {
        {0.95f, 0.5f, false, {"PANEL_A_SINGLE", "PANEL_B_SINGLE"}, false},  // right eighth: target first
        {0.05f, 0.5f, false, {"PANEL_B_SINGLE", "PANEL_A_SINGLE"}, false},  // left eighth: dropped first
        {0.5f, 0.0f, false, {"PANEL_B_SINGLE", "PANEL_A_SINGLE"}, false},   // top 10 pixels: above
        {0.5f, 0.97f, false, {"PANEL_A_SINGLE", "PANEL_B_SINGLE"}, false},  // bottom eighth: below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy);
        ui::DropRecord r;
        r.dragged = nullptr;
        ASSERT_TRUE(ui::FindDropTarget(r, ax + aw * c.fx, ay + ah * c.fy + (c.fy == 0 ? 2 : 0)));
        EXPECT_EQ(r.targetWindow, a);
        EXPECT_TRUE(r.beside);
    }
    // The top 30 pixels off the edge zones merge.
    ui::DropRecord r;
    ASSERT_TRUE(ui::FindDropTarget(r, ax + aw / 2, ay + 20));
    EXPECT_EQ(r.targetWindow, a);
    EXPECT_FALSE(r.beside);
    // Shift or Ctrl: nothing is a target.
    for (int vk : {win32::VK_SHIFT, win32::VK_CONTROL}) {
        Hold(vk, true);
        EXPECT_FALSE(ui::FindDropTarget(r, ax + aw / 2, ay + 20));
        Hold(vk, false);
    }

    // Right eighth makes a row, target first; the row merges into the root,
    // which is a row as well.
    DockableHeader* b = Window({"PANEL_B"}, 500, 300);
    DragTo(b, ax + aw * 0.95f, ay + ah / 2);
    BaseWidget* row = a->GetParentWidget();
    ASSERT_EQ(b->GetParentWidget(), row);
    EXPECT_EQ(row, root_);
    EXPECT_EQ(Names(row), (std::vector<std::string>{"PANEL_A_SINGLE", "PANEL_B_SINGLE", ""}));
    EXPECT_TRUE(static_cast<DockSpace*>(row)->IsRow());
    EXPECT_FLOAT_EQ(b->ScreenY, a->ScreenY);
    EXPECT_GT(b->ScreenX, a->ScreenX);

    // Left eighth of b: the dropped one comes first.
    DockableHeader* c = Window({"PANEL_C"}, 500, 300);
    DrawFrame();
    DragTo(c, b->ScreenX + 3, b->ScreenY + b->Height / 2);
    ASSERT_TRUE(c->IsInDockSpace());
    std::vector<std::string> names = Names(c->GetParentWidget());
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("PANEL_C_SINGLE"), at("PANEL_B_SINGLE"));

    // Shift held: the window stays floating where it was released.
    DockableHeader* d = Window({"PANEL_D"}, 500, 300);
    Hold(win32::VK_SHIFT, true);
    DragTo(d, a->ScreenX + 3, a->ScreenY + 100);
    Hold(win32::VK_SHIFT, false);
    EXPECT_FALSE(d->IsInDockSpace());
    EXPECT_TRUE(d->Floating);

    // The title strip merges: one window, both panels as tabs.
    DrawFrame();
    DragTo(d, a->ScreenX + a->Width / 2, a->ScreenY + 20);
    DrawFrame();
    std::vector<std::string> tabs;
    for (FrameWidget* p : ui::TabPanels(a)) tabs.push_back(p->Name);
    EXPECT_EQ(tabs, (std::vector<std::string>{"PANEL_A", "PANEL_D"}));
}

TEST_F(Docking, ColumnSpacesIgnoreSideZonesAndRowsIgnoreTopAndBottom) {
    auto* column = new DockSpace;
    root_->AddChild(column);
    column->Orientation = 0;
    column->Width = 1000;
    column->Height = 800;
    column->ScreenX = column->ScreenY = 0;
    column->AddChild(new BaseWidget);  // not empty
    ui::DropRecord r;
    EXPECT_FALSE(ui::FindDropTarget(r, 996, 400));
    EXPECT_FALSE(ui::FindDropTarget(r, 3, 400));
    ASSERT_TRUE(ui::FindDropTarget(r, 500, 3));
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.targetSpace, column);
    column->Orientation = 3;
    EXPECT_FALSE(ui::FindDropTarget(r, 500, 3));
    ASSERT_TRUE(ui::FindDropTarget(r, 996, 400));
    EXPECT_EQ(r.type, 3);
    EXPECT_FLOAT_EQ(r.preview.width, 32);  // an eighth, at most 32 pixels
}

TEST_F(Docking, TearingOffTheOnlyTabLeavesNoEmptyWindowAndFloatingIsSweptLater) {
    DockableHeader* a = Window({"PANEL_A", "PANEL_B"}, 100, 100);
    DragTo(a, 4, 400);
    ASSERT_TRUE(a->IsInDockSpace());
    DrawFrame();
    ASSERT_EQ(a->TabCount, 2);

    // Tear the second tab off.
    const ui::WidgetRect tab = a->Tabs[1];
    PressAt(tab.x + 3, tab.y + 5);
    MoveTo(tab.x + 100, tab.y + 300);
    BaseWidget* torn = ui::DraggedWidget();
    ASSERT_NE(torn, nullptr);
    EXPECT_NE(torn, a);
    EXPECT_EQ(torn->Name, "PANEL_B_SINGLE");
    EXPECT_FLOAT_EQ(torn->Width, 200);
    EXPECT_FLOAT_EQ(torn->Height, 360);
    EXPECT_TRUE(torn->Flags & ui::kFlagExpanded);
    ASSERT_EQ(ui::TabPanels(torn).size(), 1u);
    EXPECT_TRUE(ui::TabPanels(torn)[0]->Flags2 & ui::kFlag2WasUndocked);
    Hold(win32::VK_SHIFT, true);
    Release();
    Hold(win32::VK_SHIFT, false);
    DrawFrame();
    EXPECT_FALSE(a->Dead);

    // The only tab of a floating window: the old window goes away.
    DrawFrame();
    const ui::WidgetRect only = static_cast<DockableHeader*>(torn)->Tabs[0];
    BaseWidget* watched = torn;
    ui::WatchWidgetPointer(&watched);
    PressAt(only.x + 3, only.y + 5);
    MoveTo(only.x + 200, only.y + 100);
    BaseWidget* second = ui::DraggedWidget();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, torn);
    EXPECT_EQ(watched, nullptr);  // marked dead, not deleted while its callback runs
    Hold(win32::VK_SHIFT, true);
    Release();
    Hold(win32::VK_SHIFT, false);
    DrawFrame();
    int windows = 0;
    for (BaseWidget* c : main_->Children) windows += c->GetWidgetTypeId() == ui::kTypeDockableHeader && !c->Dead;
    EXPECT_EQ(windows, 1);

    // Dragging the docked window by its title floats it: the old header is
    // retired from inside its own drag and deleted by the next sweep.
    DrawFrame();
    BaseWidget* old = a;
    ui::WatchWidgetPointer(&old);
    PressAt(a->ScreenX + a->Width - 20, a->ScreenY + 5);
    MoveTo(a->ScreenX + a->Width - 20, a->ScreenY + 300);
    BaseWidget* floated = ui::DraggedWidget();
    ASSERT_NE(floated, nullptr);
    EXPECT_NE(floated, a);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(ui::TabPanels(floated).size(), 1u);
    EXPECT_EQ(floated->Name, "PANEL_A_SINGLE");
    Hold(win32::VK_SHIFT, true);
    Release();
    Hold(win32::VK_SHIFT, false);
    DrawFrame();
    EXPECT_TRUE(floated->Floating);
}

// A floating window's header bar is drawn untinted (white), whatever the
// window's own colour (its frame keeps that colour).
TEST_F(Docking, TheFloatingHeaderBarTakesTheWindowsColour) {
    render_testing::RecordingRenderer renderer;
    comms::RenderSystem::ResetForNewRenderer();
    const uint32_t savedFont = ui::opt::FontColor1;
    ui::opt::FontColor1 = 0xFF0A0B0Cu;  // no white text in the band
    DockableHeader* w = Window({"ALPHA"}, 100, 100);
    w->Colour = 0xFF112233u;
    DrawFrame();
    renderer.draws.clear();
    DrawFrame();
    // Vertices inside the header bar's band (y down), by colour.
    // The bar's skin is tinted by the window's colour; untinted, its light
    // skin lays a white band over the window's first rows.
    int white = 0, tinted = 0;
    const float x0 = w->ScreenX + 7, x1 = w->ScreenX + w->Width - 8, y0 = w->ScreenY + 6, y1 = w->ScreenY + 70;
    for (const auto& d : renderer.draws)
        if (d.stride == int(sizeof(comms::BatchVertex)))
            for (int i = 0; i < d.vertexCount; ++i) {
                const auto& v = d.Vertex<comms::BatchVertex>(i);
                if (v.x < x0 || v.x > x1 || -v.y < y0 || -v.y > y1) continue;
                std::vector<uint8_t> b(v.color, v.color + 4);
                std::sort(b.begin(), b.end());
                if (b == std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}) ++white;
                if (b == std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}) ++tinted;
            }
    EXPECT_GT(tinted, 0);
    EXPECT_EQ(white, 0);
    ui::opt::FontColor1 = savedFont;
    comms::RenderSystem::ResetForNewRenderer();
}

TEST_F(Docking, TabsShrinkInactiveFirstThenTheActiveOne) {
    struct Case {
        std::vector<float> widths;
        int active;
        float room;
        std::vector<float> expect;
    };
    const Case cases[] = {
        {{50, 60, 70}, 0, 200, {50, 60, 70}},
        {{50, 80, 90}, 0, 200, {50, 75, 75}},
        {{100, 80, 90}, 0, 100, {60, 20, 20}},
        {{100, 80, 90}, 0, 50, {32, 20, 20}},
    };
    for (const Case& c : cases) {
        std::vector<float> w = c.widths;
        ui::ShrinkTabs(w, c.active, c.room);
        EXPECT_EQ(w, c.expect);
    }
}

TEST_F(Docking, FilesDroppedOnADockedTabReachThatPanel) {
    DockableHeader* a = Window({"PANEL_A", "PANEL_B"}, 100, 100);
    DragTo(a, 4, 400);
    DrawFrame();
    ASSERT_EQ(a->TabCount, 2);
    FrameWidget* b = ui::TabPanels(a)[1];
    std::string got;
    b->SetCallback(ui::kEventFilesDropped, testing_support::OnEvent([&] {
                       got = ui::Input().DroppedFile;
                       return true;
                   }));
    const ui::WidgetRect tab = a->Tabs[1];
    g_px = tab.x + 3;
    g_py = tab.y + 5;
    MoveTo(g_px, g_py);
    EXPECT_TRUE(ui::DeliverDrop("/tmp/brush.png", g_px, g_py, ui::kEventFilesDropped));
    EXPECT_EQ(got, "/tmp/brush.png");
    EXPECT_EQ(a->ActiveTab, "PANEL_B");
}

TEST_F(Docking, HideAndRemoveTakesToolPanelsOutOfTheirDock) {
    DockableHeader* a = Window({"TOOL_PARAM0", "PANEL_B"}, 100, 100);
    DragTo(a, 4, 400);
    DockableHeader* single = Window({"TOOL_PARAM1"}, 400, 100);
    ASSERT_EQ(single->Name, "TOOL_PARAM1_SINGLE");
    BaseWidget* panel = ui::TabPanels(a)[0];
    BaseWidget* watchedPanel = panel;
    BaseWidget* watchedWindow = single;
    ui::WatchWidgetPointer(&watchedPanel);
    ui::WatchWidgetPointer(&watchedWindow);
    ui::HideAndRemoveWidget("TOOL_PARAM0");
    ui::HideAndRemoveWidget("TOOL_PARAM1_SINGLE");
    ui::HideAndRemoveWidget("NO_SUCH_PANEL");
    EXPECT_EQ(watchedPanel, nullptr);
    EXPECT_EQ(watchedWindow, nullptr);
    DrawFrame();
    ASSERT_EQ(ui::TabPanels(a).size(), 1u);
    EXPECT_EQ(ui::TabPanels(a)[0]->Name, "PANEL_B");
}

TEST_F(Docking, InterfaceBasicsKeepTheDockGapInRange) {
    const std::string folder = testing_support::MakeTempDir("quil_uibasics_");
    const std::string saved = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(folder.c_str());
    // The basics file is read from the working folder: work in the scratch one.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const struct {
        int stored;
        int loaded;
    } cases[] = {{0, 5}, {11, 5}, {1, 1}, {10, 10}};
    for (const auto& c : cases) {
        ui::InterfaceIcons().ResetMembers(&ui::InterfaceIcons());
        ui::GetIconicText("TOOL_X");
        ui::DockSpaceDist = c.stored;
        ui::SimpleButtons = true;
        ASSERT_TRUE(ui::InterfaceBasics().SaveXmlFile("ui2.xml"));
        ui::DockSpaceDist = 3;
        ui::SimpleButtons = false;
        ui::LoadInterfaceIcons();
        EXPECT_EQ(ui::DockSpaceDist, c.loaded) << c.stored;
        EXPECT_TRUE(ui::SimpleButtons);  // written and read with the record
    }
    ui::IconicText* t = ui::GetIconicText("TOOL_X");
    EXPECT_EQ(t->IconTexture, -1);
    EXPECT_EQ(t->TooltipTexture, -1);
    EXPECT_EQ(ui::InterfaceIcons().Count(), 1);
    EXPECT_EQ(ui::GetIconicText("TOOL_NEW"), ui::GetIconicText("TOOL_NEW"));
    EXPECT_EQ(ui::InterfaceIcons().Count(), 2);
    std::filesystem::current_path(cwd);
    comms::cIO::DefaultSource()->SetFolder(saved.c_str());
    testing_support::RemoveTree(folder);
}

}  // namespace

namespace {

TEST_F(Docking, SpacesFitTheirChildrenAndSplittersAskForExtraPasses) {
    auto* row = new DockSpace;
    row->Orientation = 1;
    row->Width = 600;
    row->Height = 300;
    ui::AddTopLevelWidget(row);
    std::vector<BaseWidget*> kids;
    for (float w : {100.0f, 300.0f}) {
        auto* k = new BaseWidget;
        k->Width = w;
        k->Height = 10;
        row->AddChild(k);
        kids.push_back(k);
    }
    DrawFrame();
    // 600 - 5 shared 1:3; the last takes the rest and the full height.
    EXPECT_FLOAT_EQ(kids[0]->Width, 148);
    EXPECT_FLOAT_EQ(kids[1]->X, 153);
    EXPECT_FLOAT_EQ(kids[1]->Width, 447);
    EXPECT_FLOAT_EQ(kids[1]->Height, 300);
    ASSERT_EQ(row->SplitterCount, 1);

    ui::ResetSplitterExtraPasses();
    const ui::WidgetRect s = row->Splitters[0];
    PressAt(s.x + s.width / 2, 150);
    EXPECT_EQ(row->ActiveSplitter, 1);
    MoveTo(s.x + s.width / 2 + 40, 150);
    DrawFrame();
    EXPECT_EQ(row->Cursor, 2);
    EXPECT_GE(ui::SplitterExtraPasses(), 1);
    EXPECT_NEAR(kids[0]->Width, 188, 1);
    EXPECT_NEAR(kids[1]->Width, 407, 1);
    Release();
    DrawFrame();
    EXPECT_EQ(row->ActiveSplitter, 0);
}

TEST_F(Docking, SplittingAWindowGivesEveryShownPanelItsOwnWindow) {
    DockableHeader* w = Window({"PANEL_A", "PANEL_B"}, 100, 100);
    for (FrameWidget* p : ui::TabPanels(w)) p->State |= ui::kStateVisible;
    ui::SplitIntoSingleWindows(w);
    EXPECT_TRUE(w->Dead);
    std::vector<std::string> names;
    for (BaseWidget* c : main_->Children)
        if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeDockableHeader) {
            names.push_back(c->Name);
            EXPECT_FLOAT_EQ(c->Width, 200);
            EXPECT_FLOAT_EQ(c->Height, 360);
            EXPECT_TRUE(c->Floating);
        }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PANEL_A_SINGLE", "PANEL_B_SINGLE"}));
}

TEST_F(Kit, HoverOpenedPopupsOpenAfter150AndCloseAfter220Milliseconds) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    BaseWidget* opener = root->AddChild(new BaseWidget);
    BaseWidget* popup = root->AddChild(new BaseWidget);
    popup->State &= uint8_t(~ui::kStateVisible);
    opener->SetCallback(ui::kEventPaint, ui::NewCallback(opener, &BaseWidget::OpenAfterHoverDelay, popup));
    popup->SetCallback(ui::kEventPaint, ui::NewCallback(popup, &BaseWidget::AutoCloseOnLeave, opener));
    opener->LeaveTime = g_now;
    g_now += 150;
    opener->SendEvent(ui::kEventPaint);
    EXPECT_FALSE(popup->IsVisible());
    g_now += 1;
    opener->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(popup->IsVisible());

    opener->HoverTime = popup->HoverTime = g_now;
    g_now += 220;
    popup->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(popup->IsVisible());
    g_now += 1;
    popup->Flags |= ui::kFlagExpanded;  // kept open
    popup->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(popup->IsVisible());
    popup->Flags &= uint8_t(~ui::kFlagExpanded);
    popup->SendEvent(ui::kEventPaint);
    EXPECT_FALSE(popup->IsVisible());
}

}  // namespace
