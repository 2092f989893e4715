// The set of hidden interface items: the saved list and the lookup set agree.
#include "ui/options/hidden_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (_str* s : ui::HiddenItems()) out.push_back(s->c_str());
    return out;
}

TEST(HiddenItems, AddingTwiceKeepsOneAndRemovingTakesItFromBoth) {
    ui::HideItem("$SAVETEX");
    ui::HideItem("$EXPORT");
    ui::HideItem("$SAVETEX");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"$SAVETEX", "$EXPORT"}));
    ui::UnhideItem("$SAVETEX");
    EXPECT_FALSE(ui::IsItemHidden("$SAVETEX"));
    EXPECT_TRUE(ui::IsItemHidden("$EXPORT"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"$EXPORT"}));
    ui::UnhideItem("$MISSING");
    ui::UnhideItem(nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"$EXPORT"}));
    ui::HideItem("$SAVETEX");  // back again, at the end
    EXPECT_EQ(Listed(), (std::vector<std::string>{"$EXPORT", "$SAVETEX"}));
}

TEST(HiddenItems, NamesAreComparedExactly) {
    ui::HiddenItems().ResetMembers(&ui::HiddenItems());
    ui::LoadHiddenItems("/nonexistent/Options_Hidden.xml");
    ui::HideItem("ab");  // the same weighted character sum as "_c"
    EXPECT_TRUE(ui::IsItemHidden("ab"));
    EXPECT_FALSE(ui::IsItemHidden("_c"));
    EXPECT_FALSE(ui::IsItemHidden("AB"));
    ui::HideItem("_c");
    ui::UnhideItem("ab");
    EXPECT_FALSE(ui::IsItemHidden("ab"));
    EXPECT_TRUE(ui::IsItemHidden("_c"));
    // A name listed twice (a hand-edited file) loses one entry per call.
    ui::HiddenItems().Add(new _str("_c"));
    ui::UnhideItem("_c");
    EXPECT_TRUE(ui::IsItemHidden("_c"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"_c"}));
    ui::UnhideItem("_c");
    EXPECT_FALSE(ui::IsItemHidden("_c"));
    EXPECT_TRUE(Listed().empty());
}

}  // namespace
