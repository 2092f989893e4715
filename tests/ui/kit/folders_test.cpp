/*
 * Exercises a collapsible folder and the right-click property panel of a widget over the kit
 * fixture. The folder tests share one small layout, open or close the folder directly or by a
 * click, and compare positions and heights with hand-computed values. The panel tests drive
 * pointer and button events, or show the panel by hand, with frames drawn in between.
 */
#include "ui/kit/folders.h"

#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;
using ui::WidgetsFolder;

class Folders : public KitFixture {};

// A container holding a folder at y 10 (caption 20 high, two children) and
// a sibling below it.
struct Layout {
    BaseWidget* container;
    WidgetsFolder* folder;
    BaseWidget* below;
    BaseWidget* above;
};

// The siblings touch, above at 0 to 10, folder at 10 to 30 and below at 30 to 40, so a change in
// the folder's height shows directly in the Y of the one below.
Layout MakeLayout() {
    Layout l;
    l.container = KitFixture::Panel(0, 0, 300, 200);
    l.above = KitFixture::Child(l.container, 0, 0, 100, 10);
    l.folder = new WidgetsFolder;
    l.folder->Y = 10;
    l.folder->Width = 200;
    l.folder->Height = 20;
    l.container->AddChild(l.folder);
    KitFixture::Child(l.folder, 0, 0, 100, 10);
    KitFixture::Child(l.folder, 0, 10, 100, 40);
    l.below = KitFixture::Child(l.container, 0, 30, 100, 10);
    return l;
}

TEST_F(Folders, OpeningPushesTheSiblingsBelowAndClosingBringsThemBack) {
    Layout l = MakeLayout();
    l.folder->SetOpen(true);
    // Opening shifts the folder's children down by its 20 high caption; closing must undo this
    // exactly.
    EXPECT_FLOAT_EQ(l.folder->Children[0]->Y, 20);
    EXPECT_FLOAT_EQ(l.folder->Children[1]->Y, 30);
    // The lowest child ends at 30 + 40 = 70 and 4 more are added below it; the growth of 74 - 20 =
    // 54 also moves the sibling and stretches the container.
    EXPECT_FLOAT_EQ(l.folder->Height, 74);
    EXPECT_FLOAT_EQ(l.below->Y, 30 + 54);
    EXPECT_FLOAT_EQ(l.above->Y, 0);
    EXPECT_FLOAT_EQ(l.container->Height, 254);
    l.folder->SetOpen(true);  // no change: nothing moves
    EXPECT_FLOAT_EQ(l.below->Y, 84);

    l.folder->SetOpen(false);
    EXPECT_FLOAT_EQ(l.folder->Children[0]->Y, 0);
    EXPECT_FLOAT_EQ(l.folder->Children[1]->Y, 10);
    EXPECT_FALSE(l.folder->Children[0]->IsVisible());
    EXPECT_FLOAT_EQ(l.folder->Height, 20);
    EXPECT_FLOAT_EQ(l.below->Y, 30);
    EXPECT_FLOAT_EQ(l.container->Height, 200);

    // With FixedSiblings the folder still grows, but neither the sibling nor the container
    // follows.
    Layout fixed = MakeLayout();
    fixed.folder->FixedSiblings = true;
    fixed.folder->SetOpen(true);
    EXPECT_FLOAT_EQ(fixed.folder->Height, 74);
    EXPECT_FLOAT_EQ(fixed.below->Y, 30);
    EXPECT_FLOAT_EQ(fixed.container->Height, 200);
}

TEST_F(Folders, AClickOnTheCaptionToggles) {
    Layout l = MakeLayout();
    DrawFrame();
    // y 15 lies in the caption, which spans 10 to 30.
    PressAt(50, 15);
    Release();
    EXPECT_TRUE(l.folder->Open);
    EXPECT_FLOAT_EQ(l.below->Y, 84);
}

TEST_F(Folders, PropertyPanelOpensOnARightClickAndClosesOnAPressInside) {
    BaseWidget* owner = Panel(100, 100, 200, 100);
    ui::FrameWidget* panel = owner->AddPropertyPanel(false, 0);
    EXPECT_EQ(panel->Name, "PROPPANEL");
    EXPECT_FALSE(panel->IsVisible());
    panel->Width = 80;
    panel->Height = 40;
    DrawFrame();
    MoveTo(150, 150);
    Hold(win32::VK_RBUTTON, true);
    Send(ui::kEventRightDown);
    Hold(win32::VK_RBUTTON, false);
    Send(ui::kEventRightUp);
    EXPECT_TRUE(panel->IsVisible());
    // The 80 wide panel is centred on the pointer horizontally.
    EXPECT_FLOAT_EQ(panel->ScreenX, 150 - 40);
    DrawFrame();
    EXPECT_TRUE(panel->IsVisible());
    PressAt(150, 150);
    Release();
    EXPECT_FALSE(panel->IsVisible());
}

// A property panel that fits its width shows its rows' texts whole.
TEST_F(Folders, AFittedPropertyPanelShowsItsTextsWhole) {
    BaseWidget* owner = Panel(100, 100, 200, 100);
    ui::FrameWidget* panel = owner->AddPropertyPanel(true, 0);
    auto* row = static_cast<ui::TextWidget*>(panel->AddCaption("#Store the current state here", "", false));
    panel->AddCaption("#Slot #1", "", false);
    panel->State |= ui::kStateVisible;
    // The panel is made visible directly, so no right click is needed before this frame lays it
    // out.
    DrawFrame();
    EXPECT_EQ(row->ShownText(), row->Text);
    EXPECT_GE(panel->Width, row->X + row->Width);
}

}  // namespace
