// The looks of the tool-mode and quick-access entries and of the presets
// list's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/ui_basics.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace {

namespace opt = ui::opt;

// Checks how preset entries look, from single values up to a drawn row. Key labels, dimmed colours
// and LookOfPresetItem are tested as plain functions of their arguments. The PresetRows tests then
// register a tool with a sheet icon and a preset that names it, ask PresetRowPictures for the list
// of pictures, and let DrawPresetRow turn that list into child widgets of the current widget. The
// fixture empties the preset list after each test, so the tests can address their preset as row 0.
TEST(PresetItems, QuickKeysReadOneToNineThenZeroThenLetters) {
    std::string keys;
    for (int k = 0; k <= 12; ++k) keys += ui::QuickKeyLabel(k);
    EXPECT_EQ(keys, "1234567890ABC");
    EXPECT_EQ(ui::QuickKeyLabel(35), "Z");
    EXPECT_EQ(ui::QuickKeyLabel(36), "");
    EXPECT_EQ(ui::QuickKeyLabel(-1), "");
}

TEST(PresetItems, DimmingHalvesTheColourAndTakesAlphaTo0x60Parts) {
    // Each colour channel is halved and rounded down, 0xFF to 0x7F. Alpha is scaled by 0x60/0x100:
    // 255 * 96 / 256 = 95.6, cut to 0x5F.
    EXPECT_EQ(ui::DimmedItemColour(0xFFFFFFFFu), 0x5F7F7F7Fu);
    // 0x53 is 83, and half of it rounded down is 41, or 0x29.
    EXPECT_EQ(ui::DimmedItemColour(0xFF535353u), 0x5F292929u);
    EXPECT_EQ(ui::DimmedItemColour(0u), 0u);
}

TEST(PresetItems, TheLookFollowsCurrentHoverPressAndTheOpenGroup) {
    // The key label takes the font's colour but its own alpha of 0xA0.
    const uint32_t key = (opt::FontColor1 & 0x00FFFFFFu) | 0xA0000000u;
    // Built from the current options, so the table holds for any colour theme.
    const uint32_t dimmed = ui::DimmedItemColour(opt::ButtonsColor1);
    struct Case {
        const char* what;
        bool current, hovered, pressed;
        // The item's own group, its key number and the group now open, with -1 for none. Key
        // numbers from 10000 up are fillers: they ignore the pointer and get no label, yet still
        // dim with their group. Group 0 neither dims nor shows a label.
        int group, quickKey, shown;
        uint32_t colour, text;
        const char* label;
    } cases[] = {
        {"plain", false, false, false, 1, 0, -1, opt::ButtonsColor1, opt::FontColor1, ""},
        {"current", true, false, false, 1, 0, -1, opt::HighlightColor1, opt::FontHighlightColor1, ""},
        {"hovered", false, true, false, 1, 0, -1, opt::ButtonMOverColor, opt::FontColor1, ""},
        {"pressed", true, true, true, 1, 0, -1, opt::ButtonDownColor, opt::FontColor1, ""},
        {"filler under the pointer", false, true, false, 1, 10003, -1, opt::ButtonsColor1, opt::FontColor1, ""},
        {"another group open", false, false, false, 2, 4, 1, dimmed, 0x80FFFFFFu, ""},
        {"filler of another group", false, false, false, 2, 10000, 1, dimmed, 0x80FFFFFFu, ""},
        {"its group open", false, false, false, 1, 11, 1, opt::ButtonsColor1, opt::FontColor1, "B"},
        {"filler of the open group", false, false, false, 1, 10001, 1, opt::ButtonsColor1, opt::FontColor1, ""},
        {"no group", false, false, false, 0, 2, 1, opt::ButtonsColor1, opt::FontColor1, ""},
    };
    // Pressed wins over hovered and current, as the "pressed" row sets all three. A label appears
    // only when the item's group is the open one: key 11 gives "B".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::PresetItemLook look =
            ui::LookOfPresetItem(c.current, c.hovered, c.pressed, c.group, c.quickKey, c.shown);
        EXPECT_EQ(look.colour, c.colour);
        EXPECT_EQ(look.textColour, c.text);
        EXPECT_EQ(look.keyLabel, c.label);
        // The key colour is checked only where there is a label to draw with it.
        if (!look.keyLabel.empty()) EXPECT_EQ(look.keyColour, key);
    }
}

// A tool with an icon on a sheet.
struct IconTool : paint::BasicTool {
    paint::ToolIcon GetIcon() override { return {.sheet = "Textures/icons.dds", .columns = 4, .rows = 16, .index = 8}; }
};

class PresetRows : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // The fixture's tear-down empties the registry, so the tool is
        // registered again for each test; it lives for the run.
        static IconTool tool;
        paint::RegisterTool(&tool, "PresetRowTestTool");
        preset = new ui::OnePreset;
        // Must match the registered name, since the preset finds its tool, and so its icon, by
        // this text.
        preset->ToolName.Set("PresetRowTestTool");
        // Three different numbers, so the order of the pictures can be read from their textures.
        preset->PenPreview = 5, preset->StripPreview = 7, preset->MtlPreview = 9;
        ui::Presets().Presets.Add(preset);
    }
    // The presets go before the base tear-down, which empties the tool registry they refer to by
    // name.
    void TearDown() override {
        ui::Presets().Presets.ResetMembers(&ui::Presets().Presets);
        KitFixture::TearDown();
    }
    // Keeps just the texture numbers; a picture that comes from a sheet shows up as -1.
    static std::vector<int> Textures(const std::vector<ui::PresetRowPicture>& pictures) {
        std::vector<int> out;
        for (const ui::PresetRowPicture& p : pictures) out.push_back(p.texture);
        return out;
    }
    ui::OnePreset* preset = nullptr;
};

TEST_F(PresetRows, TheRowShowsItsIconThenTheStoredPreviews) {
    // Four pictures: the icon, then pen 5, strip 7 and material 9.
    std::vector<ui::PresetRowPicture> pictures = ui::PresetRowPictures(*preset);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0].sheet, "Textures/icons.dds") << "the tool's icon without one of its own";
    EXPECT_EQ(pictures[0].cell, 8);
    EXPECT_EQ(Textures(pictures), (std::vector<int>{-1, 5, 7, 9}));

    // Its own icon goes first; what it does not store shows no preview.
    ui::GetIconicText("PresetRowTestMode")->IconTexture = 3;
    // The preset's parameter names the iconic text set up above, whose texture 3 now replaces the
    // tool's sheet icon.
    preset->ToolParam.Set("PresetRowTestMode");
    preset->Sets.StoreStrip = false;
    preset->StripPreview = -1;
    // MtlPreview still holds 9, so the switch alone is enough to leave the preview out.
    preset->Sets.StoreMaterial = false;
    EXPECT_EQ(Textures(ui::PresetRowPictures(*preset)), (std::vector<int>{3, 5}));
}

TEST_F(PresetRows, PicturesAreSquaresOfTheRowHeightAndTheNameFollowsThem) {
    ui::BaseWidget* list = Panel(0, 0, 300, 200);
    auto* row = new ui::FrameWidget;
    row->Width = 280, row->Height = 32;
    list->AddChild(row);
    // Dead widgets can still sit among the children after a rebuild, so only live pictures are
    // collected.
    auto pictures = [&] {
        std::vector<ui::DrawTexRect*> out;
        for (ui::BaseWidget* c : row->Children)
            if (auto* d = dynamic_cast<ui::DrawTexRect*>(c); d && !d->Dead) out.push_back(d);
        return out;
    };
    // DrawPresetRow takes only an index and fills the current widget, so the row must be current
    // until the restore at the end.
    ui::SetCurrentWidget(row);
    ui::DrawPresetRow(0);
    std::vector<ui::DrawTexRect*> shown = pictures();
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Pictures stand edge to edge: 0, 32, 64 and 96 for a row 32 high.
        EXPECT_EQ(shown[i]->X, 32.0f * float(i));
        EXPECT_EQ(shown[i]->Width, 32.0f);
        EXPECT_EQ(shown[i]->Height, 32.0f);
    }
    // The text begins 4 pixels after its inset, so four pictures give 4 * 32 + 3 = 131 and an
    // inset of 127.
    EXPECT_EQ(row->TextInset + 4, 4 * 32 + 3) << "3 pixels past the pictures";
    EXPECT_EQ(row->Colour, 0u) << "no background away from the pointer";
    // The same pictures are kept; a dropped one rebuilds them.
    ui::DrawPresetRow(0);
    // Compares widget pointers, so a rebuild with equal looking pictures would fail.
    EXPECT_EQ(pictures(), shown);
    preset->Sets.StoreStrip = false;
    // The hover bit is set by hand, so no pointer move or frame is needed for the hover colours.
    row->State |= ui::kStateHovered;
    ui::DrawPresetRow(0);
    EXPECT_EQ(pictures().size(), 3u);
    EXPECT_EQ(row->Colour, opt::ButtonMOverColor);
    EXPECT_EQ(row->TextColour, opt::FontHighlightColor1);
    // A row index outside the list draws nothing.
    EXPECT_FALSE(ui::DrawPresetRow(5));
    ui::RestoreCurrentWidget();
}

}  // namespace
