/*
 * Checks the size the picker dialog takes from the viewport height, then what OK, Cancel and a
 * null colour pointer leave behind. The second test replaces the viewport hook and scripts the
 * modal answers. Options, dock state and dialog state outlive the test, so it puts them back or
 * resets them at the end.
 */
#include "ui/kit/color_picker_dialog.h"

#include <gtest/gtest.h>

#include "comms/widgets/widget_hooks.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/color_picker.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace {

TEST(ColorPickerDialog, SizeFollowsTheViewportHeight) {
    const struct {
        float view, w, h;
    } cases[] = {{500, 155, 250}, {1000, 355, 450}, {300, 105, 200}};
    for (const auto& c : cases) {
        float w = 0, h = 0;
        // In each row the width is the height less 95. A view of 500 gives half, 250, but 1000
        // gives 450 and 300 gives 200.
        ui::ColorPickerDialogSize(c.view, &w, &h);
        EXPECT_FLOAT_EQ(w, c.w) << c.view;
        EXPECT_FLOAT_EQ(h, c.h) << c.view;
    }
}

TEST(ColorPickerDialog, OkKeepsTheColourAndSettingsCancelChangesNothing) {
    const comms::widget_hooks::Table savedHooks = comms::widget_hooks::Get();
    comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 900, 500); };
    const int type = ui::opt::PickerType, mode = ui::opt::PickColorMode;
    const ui::ColorPickerState dock = ui::ColorPicker();
    ui::opt::PickerType = 3;
    ui::opt::PickColorMode = 1;
    // Differs from the option's 3, so the checks can tell Cancel from OK.
    ui::ColorPicker().pickerType = 0;
    {
        // Answers are used in order: 2 cancels the first dialog, 1 accepts the second.
        testing_support::ModalAnswers answers({2, 1});
        uint32_t colour = 0x80C01020u;
        EXPECT_FALSE(ui::PickColorDialog(&colour));
        EXPECT_EQ(colour, 0x80C01020u);
        EXPECT_EQ(ui::ColorPicker().pickerType, 0);  // Cancel: the dock keeps its own
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "|COLOR_PICKER");
        EXPECT_FLOAT_EQ(answers.widths[0], 155 + 16);  // the 155 x 250 picker and the margins

        EXPECT_TRUE(ui::PickColorDialog(&colour));
        EXPECT_EQ(colour, 0x80C01020u);  // every byte survives the float round trip
        EXPECT_EQ(ui::ColorPicker().pickerType, 3);
        EXPECT_EQ(ui::ColorPicker().pickColorMode, 1);
        EXPECT_FALSE(ui::PickColorDialog(nullptr));
    }
    ui::opt::PickerType = type, ui::opt::PickColorMode = mode;
    ui::ColorPicker() = dock;
    comms::widget_hooks::Get() = savedHooks;
    ui::Dialog() = ui::DialogState{};
}

}  // namespace
