/*
 * Follows a widget's placement from a widget tree into the shared list, back into a new widget of
 * the same name, and through XML into a separate record. The name is the link at each step, so the
 * test also covers names that are skipped or never found. The list outlives a test, which is why
 * the fixture resets it afterwards.
 */
#include "ui/options/placements.h"

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "ui/kit/widget_tree.h"

namespace {

class WindowPositions : public ::testing::Test {
protected:
    void TearDown() override { ui::WindowPositions().ResetMembers(&ui::WindowPositions()); }
};

TEST_F(WindowPositions, StoredFoundRestoredAndSavedByElementNames) {
    ui::BaseWidget panel;
    panel.Name = "Layers";
    panel.X = 12.7f, panel.Y = 30, panel.FloatX = 400, panel.FloatY = 50, panel.Width = 210, panel.Height = 300;
    panel.Flags |= ui::kFlagExpanded;
    auto* button = new ui::BaseWidget;
    button->Name = "$CMD";
    panel.AddChild(button);
    auto* inner = new ui::BaseWidget;
    inner->Name = "Inner";
    button->AddChild(inner);
    EXPECT_EQ(ui::StoreWindowPositions(&panel), &panel);
    ASSERT_EQ(ui::WindowPositions().Count(), 2);  // "$" names get none, their children do
    ui::WindowPos* r = ui::FindWindowPos("Layers");
    ASSERT_TRUE(r);
    // Positions are stored as whole numbers with the fraction cut off: 12.7 becomes 12, where
    // rounding would give 13.
    EXPECT_EQ(r->x, 12);
    EXPECT_TRUE(r->expanded);
    EXPECT_TRUE(ui::FindWindowPos("Inner"));
    EXPECT_FALSE(ui::FindWindowPos("$CMD"));

    // A name beginning with "!" is never found, even when stored so.
    auto* bang = new ui::WindowPos;
    bang->WndName.Set("!Temp");
    ui::WindowPositions().Add(bang);
    EXPECT_FALSE(ui::FindWindowPos("!Temp"));

    // The widget takes its placement back.
    ui::BaseWidget again;
    // The name is all this widget shares with the stored panel; its size and floating position
    // must come from the list.
    again.Name = "Layers";
    EXPECT_TRUE(again.RestorePlacement(true));
    EXPECT_FLOAT_EQ(again.FloatX, 400);
    EXPECT_FLOAT_EQ(again.Width, 210);
    EXPECT_TRUE(again.IsVisible());

    // The stored form names its elements as the options file does.
    XmlNode node;
    r->SaveToXml(&node, r, nullptr);
    std::vector<std::string> tags;
    for (int i = 0; i < node.ChildCount(); ++i) tags.push_back(node.Child(i)->GetTag());
    // The comparison covers the order of the elements as well as their names.
    EXPECT_EQ(tags, (std::vector<std::string>{"WndName", "EnableTopmost", "EnablePopup", "x", "y", "tpX", "tpY",
                                              "EnableSize", "Width", "Height"}));
    ui::WindowPos loaded;
    ASSERT_TRUE(loaded.LoadFromXml(&node, &loaded, nullptr, nullptr));
    EXPECT_STREQ(loaded.WndName.c_str(), "Layers");
    EXPECT_EQ(loaded.height, 300);
}

}  // namespace
