/*
 * Drives a combo box and its drop-down list through posted keys and pointer moves, one frame at a
 * time. The box owns the index and opens the list as a separate widget on layer 4; the list tracks
 * the hot entry and hands a choice back to the box, which reports it to the form as kChangeIndex.
 * A list can also stand alone and tell a callback. A closed list hides at once but lives on until
 * it has faded, so tests run a frame before they open it again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comms/widgets/combo.h"
#include "field_fixture.h"

namespace control_test {
namespace {

// Three entries of at most 5 characters: the box is 5 + 35 + 23 = 63 wide,
// (106, 454) to (169, 475); its list hangs below: rows of 16 from y = 453.
constexpr float kBoxX = 130, kBoxY = 465;
// The middle of a row, from the list's top inside its border: row 2 is at 453 - 32 - 8 = 413.
float EntryY(int row) { return 453 - 16 * row - 8; }

class Combo : public Fields {
public:
    int index = 0;
    cComboBox* box = nullptr;

    cList<cStr> Items(int n) {
        static const char* names[] = {"Alpha", "Beta", "Gamma"};
        cList<cStr> list;
        // Entries past the third read "Item", which is shorter than "Alpha", so the box keeps its
        // width for every count.
        for (int i = 0; i < n; ++i) list.Add(cStr(i < 3 ? names[i] : "Item"));
        return list;
    }
    cComboBox* Make(int n = 3, float y = 0) {
        box = Add(form, new cComboBox(form, &index, nullptr, Items(n), 0, y, 0, true, true));
        // The frame lays the box out; before it there is no rectangle for the pointer to hit.
        Frame();
        return box;
    }
    cComboBoxDropDown* List() const { return box->GetList(); }
    bool ListShown() const { return List() && List()->visible; }
};

TEST_F(Combo, PressDragReleaseChoosesInOneGesture) {
    // With this metric at 0 the press passes the capture to the list, so one drag can end on an
    // entry.
    Overrides()[kMetricComboBoxHoldsPress] = 0;
    Make();
    PointerAt(kBoxX, kBoxY);
    PostKey(keys::kLeftButton, true);
    Frame();
    ASSERT_TRUE(ListShown());
    EXPECT_TRUE(IsWidgetCaptured(List()));
    EXPECT_EQ(WidgetIdLayer(box->listId), 4);
    // The move and the release are posted in this order and handled in one frame, so the release
    // already finds the pointer over entry 2.
    PostMove(kBoxX, EntryY(2));
    PostKey(keys::kLeftButton, false);
    Frame();
    EXPECT_EQ(index, 2);
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeIndex);
    EXPECT_EQ(form->changes[0].oldInt, 0);
    EXPECT_FALSE(box->open);
    Frame();
    Frame();
    EXPECT_EQ(List(), nullptr);  // faded out and deleted by the table
}

TEST_F(Combo, TheFirstReleaseOutsideTheListIsIgnored) {
    Overrides()[kMetricComboBoxHoldsPress] = 0;
    Make();
    PointerAt(kBoxX, kBoxY);
    Click();  // released on the box, outside the list
    ASSERT_TRUE(ListShown());
    // The release that ends the opening click must not close the list. It is noted in releasedOnce
    // and gives up the capture, so the next click is an ordinary choice.
    EXPECT_TRUE(List()->releasedOnce);
    EXPECT_FALSE(IsAnyWidgetCaptured());
    PointerAt(kBoxX, EntryY(1));
    Click();
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(form->changes.size(), 1u);
}

TEST_F(Combo, KeyboardOpeningEscTabAndTheSameIndex) {
    Make();
    form->focusedChild = box;
    Press(keys::kEnter);
    ASSERT_TRUE(ListShown());
    EXPECT_FALSE(IsAnyWidgetCaptured());  // released with the Enter key
    Stroke(keys::kDown);
    Stroke(keys::kDown);
    EXPECT_EQ(List()->hot, 2);
    // Esc drops the hot entry 2 and leaves the index at 0, while Tab below takes the hot entry.
    Press(keys::kEsc);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(index, 0);
    Frame();
    Press(keys::kEnter);
    Stroke(keys::kDown);
    Press(keys::kTab);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(form->changes.size(), 1u);
    Frame();
    Press(keys::kSpace);
    ASSERT_TRUE(ListShown());
    // A new list starts on the chosen entry, not on the first.
    EXPECT_EQ(List()->hot, 1);
    Press(keys::kTab);  // the entry already chosen: silent
    EXPECT_EQ(form->changes.size(), 1u);
    Frame();
    Press(keys::kEnter);
    Press(keys::kPadB);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(index, 1);
}

TEST_F(Combo, LeftAndRightStepWithinTheEntries) {
    Make();
    form->focusedChild = box;
    Stroke(keys::kLeft);
    EXPECT_TRUE(form->changes.empty());
    PostKey(keys::kLeft, false);
    Frame();
    // Three steps from 0 in a list of three end at 2, and the third reports nothing.
    for (int i = 0; i < 3; ++i) {
        Stroke(keys::kRight);
        PostKey(keys::kRight, false);
        Frame();
    }
    EXPECT_EQ(index, 2);
    EXPECT_EQ(form->changes.size(), 2u);
    // Held: the key repeat steps while the box holds the capture.
    index = 0;
    Stroke(keys::kRight);
    EXPECT_TRUE(IsWidgetCaptured(box));
    Stroke(keys::kRight);
    EXPECT_EQ(index, 2);
    // Stroke leaves the key down; only its release ends the capture.
    PostKey(keys::kRight, false);
    Frame();
    EXPECT_FALSE(IsAnyWidgetCaptured());
}

TEST_F(Combo, PlacementAboveBelowAndScrolling) {
    // Near the bottom of the viewport, eight entries need 130 pixels: more
    // room above, so the list stands on the box.
    Make(8, -330);  // box from y 124 to 145
    PointerAt(kBoxX, 135);
    Click();
    ASSERT_TRUE(ListShown());
    // Below the box there are 124 pixels, less than the 130 needed, so the list's lower edge meets
    // the box's top at 145.
    EXPECT_FLOAT_EQ(List()->windowRect.y0, 145);
    EXPECT_FLOAT_EQ(List()->windowRect.Height(), 2 + 8 * 16);
    EXPECT_FALSE(List()->Scrolls());
    Press(keys::kEsc);
    // The fixture is rebuilt in mid-test to get a fresh form at the default position; index is a
    // member and lives through it.
    TearDown();
    SetUp();
    // Twenty entries: eight rows below, scrolling, the chosen one in view.
    index = 15;
    Make(20);
    PointerAt(kBoxX, kBoxY);
    Click();
    ASSERT_TRUE(ListShown());
    cComboBoxDropDown* l = List();
    EXPECT_FLOAT_EQ(l->windowRect.y1, 454);
    EXPECT_EQ(l->rows, 8);
    EXPECT_TRUE(l->Scrolls());
    EXPECT_TRUE(l->vScroll);
    // The chosen entry 15 becomes the last of eight rows, so the first is 15 - 7 = 8.
    EXPECT_EQ(l->first, 8);
    EXPECT_EQ(l->last, 15);
    EXPECT_FALSE(l->itemRects[15].IsEmpty());
    EXPECT_TRUE(l->itemRects[7].IsEmpty());
    EXPECT_FLOAT_EQ(l->rowWidth, 63 - 2 - 16);
    Stroke(keys::kUp);
    for (int i = 0; i < 8; ++i) Stroke(keys::kUp);
    // Nine steps up from 15 give 6. The view stays put until the hot entry leaves it at 7 and then
    // follows by one row a step.
    EXPECT_EQ(l->hot, 6);
    EXPECT_EQ(l->first, 6);
    EXPECT_FALSE(l->itemRects[6].IsEmpty());
}

TEST_F(Combo, AClickOnTheBoxClosesWithoutReopening) {
    Overrides()[kMetricComboListKeepsHover] = 0;
    Make();
    PointerAt(kBoxX, kBoxY);
    Click();
    ASSERT_TRUE(ListShown());
    ASSERT_TRUE(box->open);
    // The click closes the open list, and its press must not count as a new opening of the box.
    Click();
    EXPECT_FALSE(ListShown());
    EXPECT_FALSE(box->open);
    Frame();
    EXPECT_EQ(List(), nullptr);
    // The next frame's click opens it again.
    Click();
    EXPECT_TRUE(ListShown());
}

TEST_F(Combo, AnOutsideIndexShowsEmptyTextAndTeardownUnlinks) {
    index = 7;
    Make();
    const ThemeDrawRequest* r = Find(ElementKind::ComboField);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text.text, "");
    index = 1;
    Frame();
    EXPECT_STREQ(Find(ElementKind::ComboField)->text.text, "Beta");
    EXPECT_EQ(box->GetKind(), 4);
    EXPECT_FLOAT_EQ(box->GetControlWidth(), 63);
    box->SetTabStop(false);
    EXPECT_FALSE(box->IsTabStop());
    PointerAt(kBoxX, kBoxY);
    Click();
    cComboBoxDropDown* l = List();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetKind(), 0);
    EXPECT_TRUE(l->IsActive());
    EXPECT_FLOAT_EQ(l->GetLineStep(), 16);
    EXPECT_FALSE(l->IsTabStop());
    EXPECT_TRUE(l->GetControlRect().IsEmpty());
    // The form lets go of the box, its last child, before RemoveWidget takes it away, and the list
    // must then forget its owner.
    form->children.RemoveRange(form->children.count - 1, 1);
    RemoveWidget(box, true);
    EXPECT_EQ(l->owner, nullptr);
    Press(keys::kEsc);  // an ownerless list without callback only closes
    EXPECT_FALSE(l->visible);
    l->show.value = 0.5f;
    // A closed list is dead only once its fade value has reached 0; until then it must be kept.
    EXPECT_FALSE(l->IsDead());
    l->show.value = 0;
    EXPECT_TRUE(l->IsDead());
}

std::vector<int>& Chosen() {
    static std::vector<int> c;
    return c;
}
void Remember(int index) { Chosen().push_back(index); }

TEST_F(Combo, AListOfItsOwnTellsItsCallback) {
    // The chosen values are kept in a static, since the callback is a plain function without a
    // context.
    Chosen().clear();
    PointerAt(300, 300);
    auto* l = new cComboBoxDropDown(Items(3), Remember, form->theme);
    AddWidget(l, 4);
    // At the pointer, as wide as its widest entry, every entry shown.
    EXPECT_FLOAT_EQ(l->windowRect.x0, 300);
    EXPECT_FLOAT_EQ(l->windowRect.y1, 300);
    EXPECT_FLOAT_EQ(l->windowRect.Width(), 5 + 35 + 23);
    EXPECT_EQ(l->rows, 3);
    Frame();
    PointerAt(320, 300 - 1 - 16 - 8);  // the second entry
    Click();
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0], 1);
    EXPECT_FALSE(l->visible);
    auto* k = new cComboBoxDropDown(Items(3), Remember, form->theme);
    AddWidget(k, 4);
    Frame();
    Press(keys::kEsc);
    ASSERT_EQ(Chosen().size(), 2u);
    // A list closed without a choice still calls back, with -1.
    EXPECT_EQ(Chosen()[1], -1);
}

}  // namespace
}  // namespace control_test
