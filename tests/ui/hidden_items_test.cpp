// The set of hidden interface items: the saved list and the lookup set agree.
#include "ui/hidden_items.h"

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

}  // namespace
