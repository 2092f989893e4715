/*
 * Exercises the widget tree from layout to deletion: placing and sizing, bounds, search, event
 * callbacks, drawing order, clipping, popups and the application roots, followed by text fitting.
 * Most tests build a small tree under a top-level widget and run one layout-and-draw pass or one
 * event, then read back positions, flags or a log. Deletion has two stages, marking and a later
 * sweep, and counting destructors shows when each widget really goes. The fixture resets the
 * shared counters, clock and view before each of its tests and clears the top-level list
 * afterwards.
 */
#include "ui/kit/widget_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comms/core/window_fixture.h"
#include "tests/support/interface_font.h"
#include "tests/support/widget_lambdas.h"

namespace {

using ui::BaseWidget;

int g_deleted = 0;
std::vector<std::string> g_log;

// Counts destructor runs, so a test can tell a widget that is only marked dead from one that has
// been deleted, and notice a double delete.
struct Counted : BaseWidget {
    ~Counted() override { ++g_deleted; }
};

// Reports whatever type id it is given, which lets a plain widget pass for a scroller, dock space
// or header where the tree decides by type.
struct TypedWidget : BaseWidget {
    explicit TypedWidget(uint32_t t) : type(t) {}
    uint32_t GetWidgetTypeId() const override { return type; }
    uint32_t type;
};

// Records every paint and hover-paint a widget receives.
BaseWidget* Logged(const std::string& name) {
    auto* w = new Counted;
    w->Name = name;
    // Each lambda keeps its own copy of the name because it runs long after this function has
    // returned. Returning false leaves the event unhandled, so logging does not change the result
    // of the dispatch.
    w->SetCallback(ui::kEventPaint, testing_support::OnEvent([name] { g_log.push_back("paint " + name); return false; }));
    w->SetCallback(ui::kEventHoverPaint, testing_support::OnEvent([name] { g_log.push_back("hover " + name); return false; }));
    return w;
}

class WidgetTree : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        g_deleted = 0;
        g_log.clear();
        // A clock that stands still makes the times stored in widgets exact numbers to compare
        // with.
        ui::g_widgetTicks = [] { return uint32_t(50000); };
        ui::SetViewRect({0, 0, 800, 600});
    }
    void TearDown() override {
        // The widgets go before the window fixture they were drawn in is torn down.
        ui::ClearTopLevelWidgets();
        WindowFixture::TearDown();
    }
    // The left mouse button as the engine polls it.
    void LeftButton(bool down) {
        devices.Press(win32::VK_LBUTTON, down);
        // The frame after the key change lets the poll pick it up before the caller draws.
        Frame(0.01);
    }
};

TEST_F(WidgetTree, LayoutPlacesChildrenAndSizesFromTheCountedOnes) {
    auto* root = new BaseWidget;
    root->X = 10;
    root->Y = 20;
    root->MarginLeft = 3;
    root->MarginTop = 4;
    root->MarginRight = 5;
    root->MarginBottom = 6;
    root->Flags = ui::kFlagAutoWidth | ui::kFlagAutoHeight;
    ui::AddTopLevelWidget(root);

    auto* a = root->AddChild(new BaseWidget);
    a->X = 1;
    a->Y = 2;
    a->Width = 50;
    a->Height = 10;
    auto* grand = a->AddChild(new BaseWidget);
    grand->X = 5;
    grand->Y = 5;
    // Invisible children count for the size; overlays do not.
    auto* hidden = root->AddChild(new BaseWidget);
    hidden->Y = 30;
    hidden->Width = 20;
    hidden->Height = 40;
    // The complement is computed as an int, so the cast brings it back to the eight bits of State.
    hidden->State &= uint8_t(~ui::kStateVisible);
    auto* overlay = root->AddChild(new BaseWidget);
    overlay->Width = 5000;
    overlay->Height = 5000;
    overlay->Flags2 = ui::kFlag2Overlay;

    ui::LayoutAndDrawWidgets();
    // A widget's left and top margins shift the widget itself and then its children again: the
    // root lands at 10 + 3 = 13, and its child at 13 + 1 + 3 = 17.
    EXPECT_FLOAT_EQ(root->ScreenX, 13);
    EXPECT_FLOAT_EQ(root->ScreenY, 24);
    EXPECT_FLOAT_EQ(a->ScreenX, 13 + 1 + 3);
    EXPECT_FLOAT_EQ(a->ScreenY, 24 + 2 + 4);
    // The child is placed before its own children.
    EXPECT_FLOAT_EQ(grand->ScreenX, a->ScreenX + 5);
    EXPECT_FLOAT_EQ(grand->ScreenY, a->ScreenY + 5);
    // Width from a (17 + 50 - 13 + 5), height from the hidden child
    // (24 + 4 + 30 + 40 - 24 + 6).
    EXPECT_FLOAT_EQ(root->Width, 59);
    EXPECT_FLOAT_EQ(root->Height, 80);
}

TEST_F(WidgetTree, AutoSizeWithOnlyOverlaysKeepsTheSize) {
    auto* root = new BaseWidget;
    root->Width = 77;
    root->Height = 33;
    root->Flags = ui::kFlagAutoWidth | ui::kFlagAutoHeight;
    ui::AddTopLevelWidget(root);
    // Without a child that counts there is nothing to measure, and the auto-size flags must not
    // shrink the widget to its margins. This is tried with no children at all and then with an
    // overlay alone.
    ui::LayoutAndDrawWidgets();
    EXPECT_FLOAT_EQ(root->Width, 77);
    root->AddChild(new BaseWidget)->Flags2 = ui::kFlag2Overlay;
    ui::LayoutAndDrawWidgets();
    EXPECT_FLOAT_EQ(root->Width, 77);
    EXPECT_FLOAT_EQ(root->Height, 33);
}

TEST_F(WidgetTree, FloatingWidgetsStayInTheView) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    auto* f = root->AddChild(new BaseWidget);
    f->Floating = 1;
    // Without this flag a floating widget that is not hovered is closed during drawing while the
    // button is up, as the popup test below shows.
    f->Flags = ui::kFlagExpanded;  // kept open
    f->Width = 100;
    f->Height = 50;
    f->FloatX = 790;
    f->FloatY = 590;
    ui::LayoutAndDrawWidgets();
    // The right edge would be at 890 in a view 800 wide, so x becomes 800 - 100 = 700.
    EXPECT_FLOAT_EQ(f->ScreenX, 700);
    EXPECT_FLOAT_EQ(f->ScreenY, 551);  // one pixel lower than the exact fit
    // The corrected position is written back to the widget, so the next layout starts from 700 and
    // not from 790.
    EXPECT_FLOAT_EQ(f->FloatX, 700);
    f->FloatX = -30;
    f->FloatY = -40;
    ui::LayoutAndDrawWidgets();
    EXPECT_FLOAT_EQ(f->ScreenX, 0);
    EXPECT_FLOAT_EQ(f->ScreenY, 0);
}

TEST_F(WidgetTree, BoundsTakeHeadersAboveAndNestedContent) {
    BaseWidget w;
    w.Width = 100;
    w.Height = 50;
    auto* tab = w.AddChild(new BaseWidget);
    tab->X = -5;
    tab->Y = -20;
    tab->Width = 30;
    tab->Height = 20;
    auto* below = w.AddChild(new BaseWidget);
    below->Y = 10;
    below->Width = 500;
    below->Height = 500;
    // The bounds hold the widget's own 100 by 50 and grow left and up to the tab at -5, -20. The
    // 500-pixel child, which starts below the top edge, does not push out the right or bottom
    // side.
    ui::WidgetBounds b = w.GetChildrenBounds();
    EXPECT_FLOAT_EQ(b.left, -5);
    EXPECT_FLOAT_EQ(b.top, -20);
    EXPECT_FLOAT_EQ(b.right, 100);
    EXPECT_FLOAT_EQ(b.bottom, 50);
    w.State |= ui::kStateClips;
    b = w.GetChildrenBounds();
    EXPECT_FLOAT_EQ(b.right, 100);

    BaseWidget c;
    auto* group = c.AddChild(new BaseWidget);
    group->X = 100;
    group->Y = 40;
    group->Width = 9999;
    auto* item = group->AddChild(new BaseWidget);
    item->X = 2;
    item->Y = 3;
    item->Width = 10;
    item->Height = 5;
    c.AddChild(new TypedWidget(ui::kTypeVScroller))->Width = 10;  // skipped
    // The group counts through its item and not through its own width of 9999. Going down a level
    // adds up y, 40 + 3 = 43, but not x.
    const ui::WidgetRect r = c.GetContentBounds();
    EXPECT_FLOAT_EQ(r.x, 2);  // nested x taken unchanged
    EXPECT_FLOAT_EQ(r.y, 43);
    EXPECT_FLOAT_EQ(r.width, 10);
    EXPECT_FLOAT_EQ(r.height, 5);
}

TEST_F(WidgetTree, TreeSearchAndRemoval) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    auto* a = root->AddChild(new BaseWidget);
    a->Name = "a";
    auto* deep = a->AddChild(new BaseWidget);
    deep->Name = "x";
    auto* b = root->AddChild(new BaseWidget);
    b->Name = "x";
    // With false only direct children are looked at, so the nested widget of the same name is
    // passed over.
    EXPECT_EQ(root->FindChild("x", false), b);
    EXPECT_EQ(root->FindChild("x", true), deep);  // depth first
    EXPECT_EQ(deep->GetParentWidget(), a);
    EXPECT_EQ(root->GetParentWidget(), nullptr);
    deep->MarkDead();
    EXPECT_EQ(root->FindChild("x", true), b);  // marked: skipped at once

    // Removal only unlinks the widget and hands it back to the caller, which is why the test
    // deletes it itself. A second removal finds no parent and reports false.
    EXPECT_TRUE(b->RemoveFromParent());
    EXPECT_EQ(root->FindChild("x", true), nullptr);
    EXPECT_FALSE(b->RemoveFromParent());
    delete b;

    auto* dock = new TypedWidget(ui::kTypeDockSpace);
    root->AddChild(dock);
    auto* header = dock->AddChild(new TypedWidget(ui::kTypeDockableHeader));
    auto* inside = header->AddChild(new BaseWidget);
    EXPECT_TRUE(inside->IsInDockSpace());
    EXPECT_FALSE(a->IsInDockSpace());
    // This check accepts the dock space itself as well as what lies inside it.
    EXPECT_TRUE(ui::IsDockSpaceOrInside(dock));
    EXPECT_EQ(ui::FindDockableHeader(inside), header);
    EXPECT_EQ(ui::FindDockableHeader(a), nullptr);
}

TEST_F(WidgetTree, MarkedWidgetsAreSweptOnceAndNoneKept) {
    auto* root = new Counted;
    ui::AddTopLevelWidget(root);
    auto* panel = root->AddChild(new Counted);
    panel->AddChild(new Counted);
    panel->AddChild(new Counted)->AddChild(new Counted);
    auto* stays = root->AddChild(new Counted);
    BaseWidget* watchA = panel;
    BaseWidget* watchB = panel;
    // A watch is registered by the address of the pointer variable. Two variables may watch the
    // same widget and both are set to null when it is marked, but the same variable cannot be
    // registered twice.
    ASSERT_TRUE(ui::WatchWidgetPointer(&watchA));
    ASSERT_TRUE(ui::WatchWidgetPointer(&watchB));
    EXPECT_FALSE(ui::WatchWidgetPointer(&watchA));

    // Marks what is below the panel and leaves the panel itself alive until it is marked on its
    // own.
    panel->MarkChildrenDead();
    EXPECT_FALSE(panel->Dead);
    panel->MarkDead();
    EXPECT_EQ(watchA, nullptr);
    EXPECT_EQ(watchB, nullptr);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(g_deleted, 0);

    ui::GlobalProcessWidgets();
    // The panel, its two children and the one grandchild make four.
    EXPECT_EQ(g_deleted, 4);
    ASSERT_EQ(root->Children.size(), 1u);
    EXPECT_EQ(root->Children[0], stays);
    ui::GlobalProcessWidgets();  // nothing more is due
    EXPECT_EQ(g_deleted, 4);

    // A widget listed twice is deleted once; a dead root leaves the list.
    auto* shared = new Counted;
    root->AddChild(shared);
    // The widget now stands in two child lists, and the sweep has to take it out of both while
    // deleting it once.
    stays->AddChild(shared);
    shared->MarkDead();
    ui::GlobalProcessWidgets();
    EXPECT_EQ(g_deleted, 5);
    EXPECT_TRUE(root->Children.size() == 1 && stays->Children.empty());

    root->MarkDead();
    ui::GlobalProcessWidgets();
    // The root takes its remaining child with it: 5 + 2 = 7.
    EXPECT_EQ(g_deleted, 7);
    EXPECT_TRUE(ui::TopLevelWidgets().empty());
}

TEST_F(WidgetTree, RootListedTwiceIsDeletedOnce) {
    auto* root = new Counted;
    ui::AddTopLevelWidget(root);
    // A second listing of the same pointer must not lead to a second delete.
    ui::AddTopLevelWidget(root);
    root->MarkDead();
    ui::GlobalProcessWidgets();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(ui::TopLevelWidgets().empty());
}

TEST_F(WidgetTree, WidgetMarkedInAClickCallbackLivesUntilTheNextFrame) {
    auto* root = new Counted;
    ui::AddTopLevelWidget(root);
    auto* button = root->AddChild(new Counted);
    // Starts as true so that the test also fails if the callback never runs.
    bool sweptInside = true;
    button->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] {
        EXPECT_EQ(ui::GetCurrentWidget(), button);
        button->MarkDead();
        // A sweep here would delete the button while its own SendEvent is still running, so
        // nothing may be freed until the dispatch has returned.
        ui::GlobalProcessWidgets();  // skipped while dispatching
        sweptInside = g_deleted != 0;
        return true;
    }));
    EXPECT_TRUE(button->SendEvent(ui::kEventLeftDown));
    EXPECT_FALSE(sweptInside);
    ui::GlobalProcessWidgets();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(root->Children.empty());
}

TEST_F(WidgetTree, SendEventStopsAfterAHandledStopRecord) {
    using testing_support::OnEvent;
    BaseWidget w;
    std::vector<int> ran;
    w.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(1); return true; }));
    // The stop looks at the result of the whole event so far: this record returns false, but the
    // first one has already handled the press, so the third is not reached.
    w.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(2); return false; }))->StopIfHandled = 1;
    w.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(3); return false; }));
    w.SetCallback(ui::kEventRightDown, OnEvent([&] { ran.push_back(9); return true; }));
    EXPECT_TRUE(w.SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    // Without a handled result so far the stop record lets the rest run.
    ran.clear();
    BaseWidget u;
    u.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(1); return false; }))->StopIfHandled = 1;
    u.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(2); return true; }));
    u.SetCallback(ui::kEventLeftDown, OnEvent([&] { ran.push_back(3); return false; }));
    // The event counts as handled once one record returns true; the false from the last record
    // does not take that back.
    EXPECT_TRUE(u.SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    // The lambdas share one function and differ in their stored argument: only
    // sameFunctionOnly replaces; a prepended record runs first.
    ran.clear();
    BaseWidget v;
    v.SetCallback(ui::kEventPaint, OnEvent([&] { ran.push_back(1); return false; }));
    v.SetCallback(ui::kEventPaint, OnEvent([&] { ran.push_back(2); return false; }));
    EXPECT_EQ(v.Callbacks.size(), 2u);
    bool removed = false;
    // Comparing by function alone matches both earlier records, so both are removed and the new
    // one stands in their place.
    v.ReplaceCallback(ui::kEventPaint, OnEvent([&] { ran.push_back(3); return false; }), true, &removed);
    EXPECT_TRUE(removed);
    v.PrependCallback(ui::kEventPaint, OnEvent([&] { ran.push_back(0); return false; }));
    EXPECT_FALSE(v.SendEvent(ui::kEventPaint));
    EXPECT_EQ(ran, (std::vector<int>{0, 3}));
}

TEST_F(WidgetTree, DrawingOrderPaintsThenHoverThenChildrenThenPopups) {
    auto* main = Logged("main");
    ui::AddTopLevelWidget(main);
    auto* a = main->AddChild(Logged("a"));
    a->State |= ui::kStateHovered;
    auto* popup = main->AddChild(Logged("popup"));
    // The popup layer puts off the widget and its children until all top-level widgets are
    // painted. The expanded flag keeps it open although nothing in it is hovered.
    popup->Flags = ui::kFlagPopupLayer | ui::kFlagExpanded;
    popup->AddChild(Logged("item"));
    main->AddChild(Logged("b"));
    auto* hidden = main->AddChild(Logged("hidden"));
    hidden->State &= uint8_t(~ui::kStateVisible);
    ui::AddTopLevelWidget(Logged("second"));

    ui::LayoutAndDrawWidgets();
    // The hover paint follows directly after the widget's own paint, before its next sibling, and
    // the hidden widget gets neither.
    EXPECT_EQ(g_log, (std::vector<std::string>{"paint main", "paint a", "hover a", "paint b", "paint second",
                                               "paint popup", "paint item"}));
}

TEST_F(WidgetTree, PopupClosesWhenNothingOfItIsHoveredAndTheButtonIsUp) {
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    auto* popup = root->AddChild(Logged("popup"));
    popup->Floating = 1;
    auto* item = popup->AddChild(new BaseWidget);
    item->State |= ui::kStateHovered;
    ui::LayoutAndDrawWidgets();
    EXPECT_TRUE(popup->IsVisible());  // a descendant is hovered

    item->State &= uint8_t(~ui::kStateHovered);
    LeftButton(true);
    ui::LayoutAndDrawWidgets();
    EXPECT_TRUE(popup->IsVisible());  // button held

    LeftButton(false);
    // Emptied here so that the log covers only the closing pass, in which the popup must already
    // be gone before it would be painted.
    g_log.clear();
    ui::LayoutAndDrawWidgets();
    EXPECT_FALSE(popup->IsVisible());
    // Closing sets the hover time back to 1000 before the fixed clock of 50000.
    EXPECT_EQ(popup->HoverTime, 49000u);
    EXPECT_TRUE(g_log.empty());

    // Inside a dock space it stops floating instead of hiding.
    auto* dock = new TypedWidget(ui::kTypeDockSpace);
    root->AddChild(dock);
    auto* docked = dock->AddChild(new BaseWidget);
    docked->Floating = 1;
    ui::LayoutAndDrawWidgets();
    EXPECT_TRUE(docked->IsVisible());
    EXPECT_FALSE(docked->Floating);
}

TEST_F(WidgetTree, ClippingWidgetsClipTheirChildren) {
    auto* root = new BaseWidget;
    root->X = 10;
    root->Y = 10;
    root->Width = 100;
    root->Height = 60;
    root->MarginLeft = root->MarginTop = 2;
    root->MarginRight = root->MarginBottom = 3;
    root->State |= ui::kStateClips;
    ui::AddTopLevelWidget(root);
    // Sets a known outer rectangle, so that the last check can tell it was put back after drawing.
    ui::SetClipRect({0, 0, 800, 600});
    ui::WidgetRect seen{};
    root->AddChild(new BaseWidget)->SetCallback(ui::kEventPaint, testing_support::OnEvent([&] {
        // The clip rectangle applies only while the children are drawn, so it has to be read from
        // inside a child's paint event.
        seen = ui::GetClipRect();
        return false;
    }));
    ui::LayoutAndDrawWidgets();
    // The root stands at 10 + 2 = 12 and its margin adds 2 more, giving 14. The width is 100 - 2 -
    // 3 = 95 and the height 60 - 2 - 3 = 55.
    EXPECT_FLOAT_EQ(seen.x, 14);
    EXPECT_FLOAT_EQ(seen.y, 14);
    EXPECT_FLOAT_EQ(seen.width, 95);
    EXPECT_FLOAT_EQ(seen.height, 55);
    EXPECT_FLOAT_EQ(ui::GetClipRect().width, 800);  // restored
}

// The renderer counts its clip rectangle's y from the bottom of the window:
// a widget near the top of a 600-pixel window clips near the renderer's top
// rows, and a rectangle of no or negative size clips everything away rather
// than turning clipping off.
TEST(ClipRect, TheRenderersRectangleCountsFromTheBottom) {
    // In the first case the bottom edge is at 83 + 160 = 243, so the rows run from 600 - 243 = 357
    // to 600 - 83 = 517. Negative sizes count as zero, which leaves an empty rectangle at 600 - 20
    // = 580. With a height of 0 the rows are not flipped.
    const struct {
        ui::WidgetRect rect;
        float screenHeight;
        float x0, y0, x1, y1;
    } cases[] = {
        {{914, 83, 83, 160}, 600, 914, 357, 997, 517},
        {{0, 0, 800, 600}, 600, 0, 0, 800, 600},
        {{10, 20, -5, -7}, 600, 10, 580, 10, 580},
        {{10, 20, 30, 40}, 0, 10, 20, 40, 60},  // no window height known
    };
    for (const auto& c : cases) {
        const comms::cBounds2 b = ui::ScissorOfClipRect(c.rect, c.screenHeight);
        EXPECT_FLOAT_EQ(b.x0, c.x0) << c.rect.y;
        EXPECT_FLOAT_EQ(b.y0, c.y0) << c.rect.y;
        EXPECT_FLOAT_EQ(b.x1, c.x1) << c.rect.y;
        EXPECT_FLOAT_EQ(b.y1, c.y1) << c.rect.y;
        EXPECT_LE(b.x0, b.x1);
        EXPECT_LE(b.y0, b.y1);
    }
}

TEST_F(WidgetTree, HoverColoursFollowTheHoverState) {
    BaseWidget w;
    w.SetHoverColours(0xFFFF0000u, 0xFF0000FFu);
    // The colours work through a paint callback, so a change of hover state shows at the next
    // paint. Setting them again must leave one such callback, or two would compete for the same
    // field.
    w.SetHoverColours(0xFFFF0000u, 0xFF00FF00u);  // replaces the first
    w.State |= ui::kStateHovered;
    w.SendEvent(ui::kEventPaint);
    EXPECT_EQ(w.Colour, 0xFFFF0000u);
    w.State &= uint8_t(~ui::kStateHovered);
    w.SendEvent(ui::kEventPaint);
    EXPECT_EQ(w.Colour, 0xFF00FF00u);
    EXPECT_EQ(w.Callbacks.size(), 1u);
}

TEST_F(WidgetTree, ApplicationRootsHintFirst) {
    const float rect[4] = {5, 6, 1e8f, 1e8f};
    ui::CreateWidgetRoots(rect);
    // Creating the roots a second time must not add another pair.
    ui::CreateWidgetRoots(rect);
    ASSERT_EQ(ui::TopLevelWidgets().size(), 2u);
    EXPECT_EQ(ui::TopLevelWidgets()[0], ui::HintRoot());
    EXPECT_EQ(ui::TopLevelWidgets()[1], ui::InterfaceRoot());
    EXPECT_FLOAT_EQ(ui::InterfaceRoot()->Width, 1e8f);
    const float client[4] = {0, 20, 1024, 700};
    ui::SetInterfaceRootRect(client);
    EXPECT_FLOAT_EQ(ui::InterfaceRoot()->Y, 20);
    EXPECT_FLOAT_EQ(ui::InterfaceRoot()->Height, 700);
    ui::ClearTopLevelWidgets();
    // Clearing the list also resets both root pointers, so no caller is left with a deleted
    // widget.
    EXPECT_EQ(ui::InterfaceRoot(), nullptr);
    EXPECT_EQ(ui::HintRoot(), nullptr);
}

}  // namespace

namespace {

TEST(FitText, StartAndEndCutToTheWidth) {
    // Used only by being alive: the fitting functions measure their text with this font.
    testing_support::InterfaceFont font(10);  // ten pixels a character
    char out[64];
    EXPECT_TRUE(ui::FitTextStart("C:/folder/file.txt", out, sizeof out, 100));
    // Ten characters fit into 100 pixels: three dots and the last seven of the path.
    EXPECT_STREQ(out, "...ile.txt");
    EXPECT_FALSE(ui::FitTextStart("short", out, sizeof out, 10));  // under 7 characters
    EXPECT_STREQ(out, "short");
    EXPECT_FALSE(ui::FitTextStart("C:/folder/file.txt", out, sizeof out, -1));
    EXPECT_STREQ(out, "C:/folder/file.txt");

    ui::FitTextEnd("Brush radius", out, sizeof out, 60);
    // The ellipsis is one character here, so five letters and it fill the 60 pixels.
    EXPECT_EQ(std::string(out), std::string("Brush") + char(0x85));
    ui::FitTextEnd("Brush radius", out, sizeof out, -5);  // negative: only copies
    EXPECT_STREQ(out, "Brush radius");

    // The copy is bounded by the output size.
    char small[8];
    ui::FitTextEnd("abcdefghijkl", small, sizeof small, -1);
    EXPECT_STREQ(small, "abc");
    const std::string longText(1000, 'x');
    char buf[16];
    // Both limits apply to the 1000 characters: the buffer bounds the copy, and the 50 pixels
    // leave three dots and two letters.
    EXPECT_TRUE(ui::FitTextStart(longText.c_str(), buf, sizeof buf, 50));
    EXPECT_STREQ(buf, "...xx");
}

}  // namespace
