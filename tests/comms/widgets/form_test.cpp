/*
 * Drives a form and the controls inside it with posted pointer and key events, then checks its
 * rectangles, its state, the focus and the elements recorded while drawing. Most tests post input,
 * call Frame() to let the form act on it, and read the results afterwards. Form tests start from
 * the single form made by the fixture, while FocusOrder adds a small tree of buttons and a panel
 * to it. Coordinates grow upwards, so y1 is a top edge and the title lies at high y values. A
 * closed form or child stays allocated until a later frame, which sets how long the tests may read
 * its pointer.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "comms/widgets/anchors.h"

namespace control_test {
namespace {

// The test form is {100, 100, 500, 500} in an 800 x 600 viewport, drawn with
// the standard metrics: close button {478, 480, 494, 494}, minimise button
// {444, 480, 460, 494}, maximise button {460, 480, 476, 494}, title bar
// {104, 478, 496, 496}, size grip {476, 104, 496, 124}.
class Form : public Controls {};

TEST_F(Form, PartsFollowTheThemeMetrics) {
    Frame();
    EXPECT_FLOAT_EQ(form->closeRect.x0, 478);
    EXPECT_FLOAT_EQ(form->closeRect.y1, 494);
    EXPECT_FLOAT_EQ(form->titleRect.y0, 478);
    EXPECT_FLOAT_EQ(form->innerRect.y1, 475);
    EXPECT_FLOAT_EQ(form->innerRect.y0, 126);
    EXPECT_FLOAT_EQ(form->gripRect.x1, 496);
    struct Row {
        float x, y;
        int part;
    };
    // Part 0 stands both for the client interior, as at (300, 300), and for a point off the form,
    // as at (50, 50). The left edge is hit at x 101, in the 4 units between the window's edge at
    // 100 and the title's start at 104.
    const Row rows[] = {{485, 487, kPartClose}, {450, 487, kPartMinimise}, {468, 487, kPartMaximise},
                        {200, 487, kPartTitle}, {486, 115, kPartSizeGrip}, {300, 300, 0},
                        {101, 300, kPartLeftEdge}, {50, 50, 0}};
    for (const Row& r : rows) {
        PointerAt(r.x, r.y);
        EXPECT_EQ(form->HitTestPart(), r.part) << r.x << "," << r.y;
    }
    // An assertion, because the body element is dereferenced below.
    ASSERT_EQ(Count(ElementKind::FormBody), 1);
    EXPECT_EQ(Count(ElementKind::FormClientArea), 1);
    EXPECT_EQ(Count(ElementKind::FormSizeGrip), 1);
    EXPECT_STREQ(Find(ElementKind::FormCaptionText)->text.c_str(), "Form");
    EXPECT_TRUE(Find(ElementKind::FormBody)->windowActive);
}

TEST_F(Form, CloseReleasedOutsideDoesNotClose) {
    Frame();
    PointerAt(485, 487);
    PostKey(kKeyLeftButton, true);
    // The press lands on the close button but the release does not, so the click must be dropped.
    // Closing needs both on the button.
    PostMove(300, 300);
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_FALSE(form->closed);
    PostMove(485, 487);
    PostKey(kKeyLeftButton, true);
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_TRUE(form->closed);
    EXPECT_FALSE(form->IsActive());
    EXPECT_EQ(Count(ElementKind::FormBody), 0);
    // The form pointer must not be read after this frame; the checks below go through the tables
    // instead.
    Frame();  // the table deletes it
    EXPECT_EQ(OpenForms().count, 0);
    EXPECT_EQ(GetWidgetById(0x30000), nullptr);
}

TEST_F(Form, AClosedFormHandsTheActivityOn) {
    auto* second = new cForm(nullptr, "Second", {150, 150, 450, 450}, nullptr);
    AddWidget(second, 3);
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(form->IsActive());
    // The activity passes on inside Close() itself, so it is checked before any frame runs.
    second->Close();
    EXPECT_TRUE(form->IsActive());
    Frame();
    EXPECT_EQ(OpenForms().count, 1);
    EXPECT_EQ(Count(ElementKind::FormBody), 1);
    // A press on an inactive form activates it.
    auto* third = new cForm(nullptr, "Third", {600, 100, 800, 300}, nullptr);
    // The third form starts at x 600 and the first ends at 500, so the click at (300, 300) can
    // only reach the first.
    AddWidget(third, 3);
    Frame();
    PointerAt(300, 300);
    Click();
    EXPECT_TRUE(form->IsActive());
    // Activation also reorders the open forms: the active one is last.
    EXPECT_EQ(OpenForms()[OpenForms().count - 1], form);
}

TEST_F(Form, TheTitleMovesANormalFormOnly) {
    Frame();
    PointerAt(200, 487);
    PostKey(kKeyLeftButton, true);
    // The pointer moves by (10, -20), so x0 goes from 100 to 110 and y1 from 500 to 480.
    PostMove(210, 467);
    Frame();
    EXPECT_FLOAT_EQ(form->windowRect.x0, 110);
    EXPECT_FLOAT_EQ(form->windowRect.y1, 480);
    EXPECT_FLOAT_EQ(form->GetOpacity(), 0.5f);  // the standard drag opacity
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_FLOAT_EQ(form->GetOpacity(), 1);

    form->ToggleMaximise();
    Frame();
    EXPECT_FLOAT_EQ(form->windowRect.x0, -4);  // the area grown by the corner margin
    EXPECT_FLOAT_EQ(form->windowRect.y1, 604);
    // A single press on the title of a maximised form starts no move.
    PointerAt(300, 595);
    // The maximised top edge is at 604, which puts the title between 582 and 600, so y 595 is on
    // it.
    PostKey(kKeyLeftButton, true);
    PostMove(350, 500);
    Frame();
    EXPECT_EQ(form->pressedPart, 0);
    EXPECT_FLOAT_EQ(form->windowRect.x0, -4);
    EXPECT_EQ(Count(ElementKind::FormSizeGrip), 0);
    EXPECT_NE(Find(ElementKind::FormRestoreButton2), nullptr);
    PostKey(kKeyLeftButton, false);
    // A double click restores it.
    PostMove(300, 595);
    PostKey(kKeyLeftButton, true, true);
    PostKey(kKeyLeftButton, false);
    Frame();
    EXPECT_EQ(form->state, kFormNormal);
    // The restored rectangle is the one left by the drag, not the form's first one, which began at
    // x 100.
    EXPECT_FLOAT_EQ(form->windowRect.x0, 110);
}

TEST_F(Form, MinimiseAndRestoreReturnToTheFormerState) {
    Frame();
    // A copy, since minimising overwrites windowRect and the restore must bring back all four
    // edges.
    const cBounds2 before = form->windowRect;
    PointerAt(450, 487);
    Click();
    ASSERT_EQ(form->state, kFormMinimised);
    // The tab keeps the right and top edges, pinned to the top centre.
    EXPECT_EQ(form->minimisedAnchor, 1);
    // With the right and top edges still at 500, the tab is 160 wide and 26 high.
    EXPECT_FLOAT_EQ(form->windowRect.x0, 340);
    EXPECT_FLOAT_EQ(form->windowRect.y0, 474);
    EXPECT_TRUE(form->innerRect.IsEmpty());
    EXPECT_NE(Find(ElementKind::FormRestoreButton), nullptr);
    EXPECT_EQ(Count(ElementKind::FormClientArea), 0);
    // A minimised form does not take the Tab key, as its children are not shown.
    EXPECT_FALSE(form->OnChar(kKeyTab, true));
    PointerAt(450, 487);  // the restore button of the tab
    Click();
    EXPECT_EQ(form->state, kFormNormal);
    EXPECT_FLOAT_EQ(form->windowRect.x0, before.x0);
    EXPECT_FLOAT_EQ(form->windowRect.y0, before.y0);
    EXPECT_FLOAT_EQ(form->windowRect.x1, before.x1);
    EXPECT_FLOAT_EQ(form->windowRect.y1, before.y1);

    // Minimising remembers the state it came from, so leaving it returns to maximised here and not
    // to normal.
    form->ToggleMaximise();
    form->ToggleMinimise();
    EXPECT_EQ(form->state, kFormMinimised);
    form->ToggleMinimise();
    EXPECT_EQ(form->state, kFormMaximised);
}

TEST_F(Form, ADraggedTabChangesItsAnchorWithoutJumping) {
    Frame();
    form->ToggleMinimise();
    Frame();
    PointerAt(380, 487);  // on the tab's title
    PostKey(kKeyLeftButton, true);
    // The pointer moves 400 to the left, taking x0 from 340 to -60. While the button is held the
    // tab may leave the viewport, and the anchor changes without shifting it.
    PostMove(-20, 100);
    Frame();
    EXPECT_EQ(form->minimisedAnchor, 8);  // bottom left
    EXPECT_FLOAT_EQ(form->windowRect.x0, -60);
    EXPECT_EQ(Count(ElementKind::FormEdgeHighlight), 1);
    PostKey(kKeyLeftButton, false);
    Frame();
    // Released, the tab is held within its anchor's zone.
    EXPECT_FLOAT_EQ(form->windowRect.x0, 0);
    EXPECT_GE(form->windowRect.y0, 0);
}

TEST_F(Form, AnchorsKeepTheDistancesWhenTheAreaShrinks) {
    // This drops the fixture's form too, so the form member must be pointed at the new one before
    // anything else uses it.
    ClearWidgets();  // a form near the top-right corner instead
    form = new TestForm(nullptr, "Corner", {500, 350, 700, 550}, nullptr);
    AddWidget(form, 3);
    Frame();
    EXPECT_EQ(form->cornerAnchor[0], 2);
    EXPECT_EQ(form->cornerAnchor[1], 2);
    // The form starts 100 from the right and 50 from the top of the 800 x 600 area. In the smaller
    // area the same gaps put x1 at 500 and y1 at 400.
    widget_hooks::Get().getViewportRect = [](cBounds2& out) { out = {0, 0, 600, 450}; };
    Frame();
    EXPECT_FLOAT_EQ(600 - form->windowRect.x1, 100);
    EXPECT_FLOAT_EQ(450 - form->windowRect.y1, 50);
    EXPECT_GE(form->windowRect.y1 - form->windowRect.y0, 180);  // never below the corner boxes
    EXPECT_GE(form->windowRect.x1 - form->windowRect.x0, 200);
}

TEST_F(Form, ResizingStopsAtTheCornerBoxes) {
    Frame();
    PointerAt(486, 115);
    PostKey(kKeyLeftButton, true);
    PostMove(700, 50);
    Frame();
    EXPECT_FLOAT_EQ(form->windowRect.x1, 714);  // the grab offset (14, -15) kept
    EXPECT_FLOAT_EQ(form->windowRect.y0, 35);
    // Unclamped, the grab offset would give x1 134 and y0 465. The left and top edges stay at 100
    // and 500, so the minimum size decides instead.
    PostMove(120, 480);
    Frame();
    EXPECT_FLOAT_EQ(form->windowRect.x1, 300);  // x0 + the box width 200
    EXPECT_FLOAT_EQ(form->windowRect.y0, 320);  // y1 - the box height 180
    PostKey(kKeyLeftButton, false);
    Frame();
    int cursor = -1;
    // The grip has moved with the corner, now at (300, 320), so its old place lies outside the
    // form and asks for no cursor.
    PointerAt(486, 115);
    EXPECT_FALSE(form->GetCursor(cursor));
}

// A stand-in panel: kind 8, a tab stop, open or collapsed.
struct TestPanel : cWnd {
    bool open = true;
    explicit TestPanel(cWnd* p) {
        parent = p;
        visible = enabled = true;
    }
    int GetKind() override { return kKindPanel; }
    bool IsOpen() override { return open; }
    // Stays true whatever open and enabled say, so the tests can tell the panel's own stop from
    // those of its children.
    bool IsTabStop() override { return true; }
};

// The tree is a, b, panel with inner inside it, then c. Focus walks it depth first, a parent
// before its children, in the order they were added.
class FocusOrder : public Controls {
public:
    cButton* a = nullptr;
    cButton* b = nullptr;
    TestPanel* panel = nullptr;
    cButton* inner = nullptr;
    cButton* c = nullptr;
    void SetUp() override {
        Controls::SetUp();
        a = Add(form, new cButton(form, "a", 0, 0, 0, true, true));
        b = Add(form, new cButton(form, "b", 0, -30, 0, true, true));
        panel = Add(form, new TestPanel(form));
        inner = Add(panel, new cButton(panel, "inner", 0, 0, 0, true, true));
        c = Add(form, new cButton(form, "c", 0, -60, 0, true, true));
        Frame();
    }
    // The key code is only queued by PostChar; the frame delivers it, so focusedChild can be read
    // right after the call.
    void Tab(int code = kKeyTab) {
        PostChar(code);
        Frame();
    }
};

TEST_F(FocusOrder, TabVisitsTheTreeAndWrapsWhenTheThemeSaysSo) {
    Tab();
    EXPECT_EQ(form->focusedChild, a);
    Tab();
    EXPECT_EQ(form->focusedChild, b);
    Tab();
    EXPECT_EQ(form->focusedChild, panel);
    Tab();
    EXPECT_EQ(form->focusedChild, inner);
    // Down steps forward like Tab, and Up steps back.
    Tab(kKeyDown);
    EXPECT_EQ(form->focusedChild, c);
    Tab();
    EXPECT_EQ(form->focusedChild, a);  // wraps
    Tab(kKeyUp);
    EXPECT_EQ(form->focusedChild, c);
    // Without wrapping, a step past the last stop leaves the focus where it is.
    Overrides()[kMetricFocusWraps] = 0;
    Tab();
    EXPECT_EQ(form->focusedChild, c);
}

TEST_F(FocusOrder, ACollapsedPanelIsVisitedButNotItsChildren) {
    panel->open = false;
    panel->enabled = false;  // a collapsed, disabled panel still takes the focus
    form->focusedChild = b;
    Tab();
    EXPECT_EQ(form->focusedChild, panel);
    Tab();
    EXPECT_EQ(form->focusedChild, c);
    // This key steps back, and from c it must pass over inner to land on the panel.
    Tab(kKeyLeftThumbUp);
    EXPECT_EQ(form->focusedChild, panel);
    // Hidden and disabled buttons are skipped.
    c->visible = false;
    b->enabled = false;
    Tab(kKeyUp);
    EXPECT_EQ(form->focusedChild, a);
}

TEST_F(FocusOrder, FocusNeedsAnActiveFormAndALiveChild) {
    form->focusedChild = a;
    EXPECT_TRUE(form->HasKeyboardFocus(a));
    // Disabling keeps focusedChild as it is: the button is still the form's focus child but no
    // longer receives the keyboard.
    a->enabled = false;
    EXPECT_FALSE(form->HasKeyboardFocus(a));
    EXPECT_TRUE(form->IsFocusChild(a));
    // Removal has to clear focusedChild, or the form would keep pointing at a button that has left
    // the tree.
    RemoveWidget(a, true);
    EXPECT_EQ(form->focusedChild, nullptr);
}

TEST_F(FocusOrder, TheFocusedChildIsScrolledIntoView) {
    // A column taller than the client area (349 high).
    for (int i = 0; i < 20; ++i) Add(form, new cButton(form, "row", 0, -100 - 30.f * i, 0, true, true));
    Frame();
    Frame();
    EXPECT_TRUE(form->vBarShown);
    cWnd* last = form->children[form->children.count - 1];
    form->focusedChild = c;
    // The rows were added after c, so each Tab moves one row down and twenty reach the last.
    for (int i = 0; i < 20; ++i) Tab();
    ASSERT_EQ(form->focusedChild, last);
    Frame();
    // The lowest row: the scroll stops at the content's end, so the row
    // touches the client's bottom instead of keeping the margin.
    EXPECT_FLOAT_EQ(last->windowRect.y0, form->clientRect.y0);
    EXPECT_LE(last->windowRect.y1, form->clientRect.y1);
}

}  // namespace
}  // namespace control_test

namespace control_test {
namespace {

TEST_F(Form, FocusFollowsThePointerWhenTheThemeSaysSo) {
    bool value = false;
    auto* box = Add(form, new cCheckBox(form, &value, "Check", 0, 0, 0, true, true));
    auto* icon = Add(form, new cButton(form, "tip", 0, -40, 0, true, true));
    icon->image = 1;
    Frame();
    PointerAt(120, 470);
    Frame();
    EXPECT_EQ(form->focusedChild, nullptr);
    Overrides()[kMetricFocusFollowsPointer] = 1;
    // The pointer has not moved since the earlier check; turning the metric on is enough for the
    // next frame to give the box the focus.
    Frame();
    EXPECT_EQ(form->focusedChild, box);
    EXPECT_FLOAT_EQ(box->hoverFade.target, 1);
    PointerAt(120, 420);  // the image button takes no focus
    Frame();
    EXPECT_EQ(form->focusedChild, box);
    EXPECT_FLOAT_EQ(box->hoverFade.target, 1);  // focused: still lit
}

TEST_F(Form, ChildFormsLiveInTheirParentsChildList) {
    auto* a = Add(form, new cForm(form, "A", {120, 150, 320, 350}, nullptr));
    auto* b = Add(form, new cForm(form, "B", {200, 200, 420, 420}, nullptr));
    // Only the top-level form is listed here; a and b are found through their parent's children.
    EXPECT_EQ(OpenForms().count, 1);
    Frame();
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(a->IsActive());
    a->Activate();
    EXPECT_TRUE(a->IsActive());
    // Activating a child form moves it to the end of the list, past b, which was added later.
    EXPECT_EQ(form->children[form->children.count - 1], a);
    a->Close();
    // Close() takes a out of the child list at once, but the object lives on until the next frame,
    // so it can still be asked whether it is active.
    EXPECT_EQ(form->children.count, 1);
    EXPECT_FALSE(a->IsActive());
    Frame();
    EXPECT_EQ(FindWidgetId(a), -1);  // deleted by the table
    EXPECT_EQ(form->children[0], b);
}

}  // namespace
}  // namespace control_test
