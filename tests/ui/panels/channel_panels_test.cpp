// The paint channels' dock panels and usage pop-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/swatches.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/channel_panels.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;

// Searches depth first and returns the first match below root; root itself is not tested. A dead
// widget is skipped with everything under it, so leftovers of an earlier build are not found.
BaseWidget* Find(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = Find(c, name)) return f;
    }
    return nullptr;
}

// Unlike Find, this needs a non-null root. It also looks inside a match, so nested widgets of the
// same name are counted one by one.
int Count(BaseWidget* root, const std::string& name) {
    int n = 0;
    for (BaseWidget* c : root->Children)
        if (c && !c->Dead) n += (c->Name == name) + Count(c, name);
    return n;
}

class ChannelPanels : public KitFixture {
protected:
    // The palette and the room index are shared by the whole program, so they are reset before a
    // test as well as after it.
    void SetUp() override {
        KitFixture::SetUp();
        ui::AddTopLevelWidget(panel);
        paint::SwatchPalette.NValues = 0;
        ui::SetCurrentRoomIndex(0);
    }
    void TearDown() override {
        paint::SwatchPalette.NValues = 0;
        ui::SetCurrentRoomIndex(0);
        KitFixture::TearDown();
    }
    // Children the update marks dead are swept only afterwards. They still hold their memory while
    // new ones are made, so a rebuilt first child cannot have the old one's address.
    void Update(int ch) {
        ui::UpdateChannelPanel(ch, panel, 0);
        ui::SweepDeadChildren(panel);
    }
    BaseWidget* First() const {
        for (BaseWidget* c : panel->Children)
            if (c && !c->Dead) return c;
        return nullptr;
    }
    BaseWidget* panel = new ui::FrameWidget;
    testing_support::TempUserDataFolder folder;
};

TEST_F(ChannelPanels, TheColourDockShowsThePaletteEntriesItHasRoomFor) {
    for (int i = 0; i < 100; ++i) paint::SwatchPalette.Add(0xFF000000u | uint32_t(i));
    // Content width 120: ten columns; under the slider, option and icon rows
    // (top 86) 40 pixels: five rows of eight.
    panel->Width = 124, panel->Height = 86 + 40 + 4;
    Update(1);
    EXPECT_EQ(panel->Name, "ColorChannel");
    BaseWidget* grid = Find(panel, "ChannelPalette");
    ASSERT_NE(grid, nullptr);
    // Ten columns by five rows: 50 of the 100 entries are shown and the rest are left out.
    EXPECT_EQ(Count(grid, "PaletteCell"), 50);
    EXPECT_NE(Find(panel, "ChannelPrimaryColour"), nullptr);
    EXPECT_EQ(Count(panel, "$SWAP_COLORS"), 2);
    auto* opacity = dynamic_cast<ui::SimpleSlider*>(Find(panel, "ChannelPEN_MASK"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->Scale, 100) << "sliders show percent";
    // With a scale of 100, the maximum of 2 reads as 200 percent.
    EXPECT_EQ(opacity->Maximum, 2);
    EXPECT_EQ(opacity->Width, 120);

    // Too low for one row of eight: no palette and no property menu.
    panel->Height = 86 + 4 + 7;
    // The height of 97 leaves 97 - 86 - 4 = 7 pixels, one less than a row needs.
    Update(1);
    EXPECT_EQ(Find(panel, "ChannelPalette"), nullptr);
    int pictures = 0;
    // A picture without a name directly under the panel is how the property icon is recognised
    // here.
    for (BaseWidget* c : panel->Children)
        if (c && !c->Dead && c->GetWidgetTypeId() == ui::kTypeDrawTexRect && c->Name.empty()) ++pictures;
    EXPECT_EQ(pictures, 0) << "the header's property icon comes with the palette only";
}

TEST_F(ChannelPanels, TheDockRebuildsOnItsLayoutKeyOnly) {
    panel->Width = 304, panel->Height = 200;
    Update(0);
    BaseWidget* first = First();
    ASSERT_NE(first, nullptr);
    auto* depth = dynamic_cast<ui::SimpleSlider*>(Find(panel, "ChannelPEN_DEPTH"));
    ASSERT_NE(depth, nullptr);
    // The content is 4 pixels narrower than the panel, and 300 is also its upper limit, so the
    // later width of 500 gives the same layout.
    EXPECT_EQ(depth->Width, 300);
    EXPECT_NE(Find(panel, "$ADDITIVE_PEN_USAGE"), nullptr);
    panel->Width = 500;
    Update(0);
    EXPECT_EQ(First(), first) << "wider than 304: the content stays 300 wide and is kept";
    paint::SwatchPalette.Add(0xFFFFFFFFu);
    Update(0);
    EXPECT_NE(First(), first) << "a longer palette rebuilds";
    // The earlier pointer belongs to a swept widget, so the new first child is taken before the
    // next comparison.
    first = First();
    ui::SetCurrentRoomIndex(2);
    Update(0);
    EXPECT_NE(First(), first) << "a room switch rebuilds";
}

TEST_F(ChannelPanels, OpenAndTextureButtonsNeedAMaterial) {
    // The hidden buttons below are expected only in this state; a material chosen by another test
    // would make the checks meaningless.
    ASSERT_LE(paint::CurrentMaterialIndex(), 0) << "no material, or the first one";
    panel->Width = 200, panel->Height = 120;
    Update(3);
    EXPECT_EQ(panel->Name, "SpecularChannel");
    for (const char* name : {"ChannelDisable", "ChannelBlank"}) {
        BaseWidget* w = Find(panel, name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->IsVisible()) << name;
    }
    // These two are still built, just not visible, so a lookup by name succeeds without a
    // material.
    for (const char* name : {"ChannelOpen", "ChannelTexture"}) {
        BaseWidget* w = Find(panel, name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->IsVisible()) << name;
    }
    EXPECT_NE(Find(panel, "ChannelPEN_SPEC_OPC"), nullptr);
}

TEST_F(ChannelPanels, ThePopUpIsMadeOnceUnderItsSwitch) {
    BaseWidget* owner = panel;
    owner->Width = owner->Height = 32;
    const struct {
        int ch;
        // The sums come to 116, 88 and 92 pixels for channels 0, 1 and 3.
        float height;
        const char* hint;
    } cases[] = {{0, 2 * 24 + 44 + 24, "ID_BUMP_HINT"}, {1, 24 + 44 + 20, "ID_COLOR_HINT"},
                 {3, 2 * 24 + 44, "ID_SPECULAR_HINT"}};
    for (const auto& c : cases) {
        // The owner is reused for each case. Without this sweep the previous channel's pop-up
        // would remain and the count of one would fail.
        owner->MarkChildrenDead();
        ui::SweepDeadChildren(owner);
        ui::BuildChannelPopup(c.ch, owner, 0);
        // The second call must find the existing pop-up and add nothing.
        ui::BuildChannelPopup(c.ch, owner, 0);
        ASSERT_EQ(owner->Children.size(), 1u) << c.ch;
        BaseWidget* F = owner->Children[0];
        EXPECT_EQ(F->Name, "Pattern" + std::to_string(c.ch));
        EXPECT_EQ(F->Width, 240);
        EXPECT_EQ(F->Height, c.height);
        EXPECT_EQ(F->Y, 32) << "directly under the switch";
        EXPECT_FALSE(F->IsVisible()) << "shown once the pointer rests on the switch";
        EXPECT_EQ(owner->Hint, std::string(ui::GetLocalizedText(c.hint)));
        auto* slider = dynamic_cast<ui::SimpleSlider*>(F->Children[0]);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->X, 12);
        // Starting at 12 and 220 wide, the slider ends at 232, which leaves 8 pixels inside the
        // 240 wide frame.
        EXPECT_EQ(slider->Width, 220);
    }
}

}  // namespace
