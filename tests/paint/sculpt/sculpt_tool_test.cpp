// The sculpt tool's declarations: members by mode, store kinds, hook answers,
// default hot keys and the marks of the mode buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "paint/sculpt/sculpt_tool.h"
#include "tests/support/temp_files.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/text_widgets.h"

namespace {

std::vector<std::string> VisibleNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

class SculptToolTest : public testing::Test {
protected:
    void TearDown() override {
        paint::SculptMode = 3;
        paint::SelTransformMode = 0;
    }
    paint::SculptTool& tool = paint::GetSculptTool();
};

// The list of removed keys is read once per run: this test comes first, so
// it is the first to read it also when the whole file runs in one process.
TEST_F(SculptToolTest, AKeyTheUserRemovedIsNotAssignedAgain) {
    const std::string dir = testing_support::MakeTempDir("quil_undef_");
    testing_support::PutFile(dir, "ToolsPresets/undef.txt", "keys\nSHIFT+Q\r\n");
    // Relative names are taken in the base folder (the program's folder once
    // the file system has started), not in the working folder.
    const std::string savedBase = diskfile::BaseFolder();
    diskfile::SetBaseFolder(dir.c_str());
    tool.BuildOptionsPanel(nullptr);
    diskfile::SetBaseFolder(savedBase.c_str());
    testing_support::RemoveTree(dir);
    EXPECT_EQ(ui::FindHotKey("SELTRANSFORM_SELGRAD"), nullptr);
    EXPECT_NE(ui::FindHotKey("SELTRANSFORM_MOVE"), nullptr);
}

TEST_F(SculptToolTest, MembersShowByModeAndStoreKinds) {
    struct Case {
        int mode;
        int count;
        const char* kind;
        const char* extension;
    } cases[] = {{0, 0, "VertSelection", "vsel"}, {1, 23, "VertSelection", "vsel"}, {2, 9, "Handler", "roi"},
                 {3, 0, "VertSelection", "vsel"}};
    for (const Case& c : cases) {
        paint::SculptMode = c.mode;
        EXPECT_EQ(tool.GetMemberCount(), c.count) << c.mode;
        _str kind, extension;
        tool.GetStoreKind(&kind, &extension);
        EXPECT_STREQ(kind.c_str(), c.kind);
        EXPECT_STREQ(extension.c_str(), c.extension);
    }
    paint::SculptMode = 2;
    EXPECT_EQ(VisibleNames(tool), (std::vector<std::string>{"MoveMode", "DELETE_HANDLERS", "scp.Hardness",
                                                            "ShowSelection", "D", "2", "STORE_HAND", "RESTORE_HAND",
                                                            ""}));
    paint::SculptMode = 1;
    const std::vector<std::string> selection = VisibleNames(tool);
    EXPECT_EQ(selection[0], "SelMode");
    EXPECT_EQ(selection[3], "SELTRANSFORM_SELOBJ");
    EXPECT_EQ(selection[14], "Conract");
}

// Both recent-store picks (selections and handles) carry the type text
// "CURR_STORE_IDX", with their own kind's list.
TEST_F(SculptToolTest, StorePicksCarryTheStoreIndexType) {
    ClassRecord* record = tool.GetClassRecord();
    ASSERT_NE(record, nullptr);
    std::vector<std::string> lists;
    for (int i = 0; i < record->members.Count(); ++i) {
        const MemberEntry* e = record->members[i];
        if (std::string(e->name).empty() && e->handler == GetTypeHandler<_index>()) {
            EXPECT_STREQ(e->ownerClass, "CURR_STORE_IDX");
            lists.push_back(e->extra == EnumeratorRegistry::GetOrCreate("VertSelection") ? "VertSelection"
                            : e->extra == EnumeratorRegistry::GetOrCreate("Handler") ? "Handler" : "?");
        }
    }
    EXPECT_EQ(lists, (std::vector<std::string>{"VertSelection", "Handler"}));
}

TEST_F(SculptToolTest, HookAnswers) {
    EXPECT_EQ(tool.GetOrderKey(), 14.0f);
    EXPECT_STREQ(tool.GetRoomName(), "Sculpt");
    EXPECT_FALSE(tool.ToolAllowsCurves());
    EXPECT_EQ(tool.GetModeTypeCount(), 5);
    Enumerator* modes = tool.GetModeList();
    ASSERT_EQ(modes->GetCount(), 11);
    EXPECT_STREQ(modes->GetName(0), "*Sculpt");
    EXPECT_STREQ(modes->GetName(4), "{1}SCULPT_DRAW");
    const bool locks[] = {true, false, true, false, true, true, true, true, false, false};
    for (int m = 0; m < 10; ++m) {
        paint::SculptMode = m;
        EXPECT_EQ(tool.LocksRadiusVariation(), locks[m]) << m;
        EXPECT_EQ(tool.AllowsAreaStrokes(), m == 1) << m;
    }
    paint::SculptMode = 3;
    EXPECT_STREQ(tool.GetWorkHintKey(), "{1}SCULPT_DRAW_HINT");
    EXPECT_TRUE(tool.UsesPenChannel(0));
    EXPECT_FALSE(tool.UsesPenChannel(1));
    EXPECT_TRUE(paint::NearlyEqual(comms::cVec3(1, 2, 3), comms::cVec3(1.05f, 2, 2.95f), 0.1f));
    EXPECT_FALSE(paint::NearlyEqual(comms::cVec3(1, 2, 3), comms::cVec3(1, 2.2f, 3), 0.1f));
}

TEST_F(SculptToolTest, PanelAssignsDefaultKeysAndMarksTheModeButtons) {
    tool.BuildOptionsPanel(nullptr);
    const ui::OneHotKey* select = ui::FindHotKey("SELTRANSFORM_SELECT");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Code, 'A');
    EXPECT_TRUE(select->Shift);
    EXPECT_EQ(select->UserDefined, 0);
    const ui::OneHotKey* scale = ui::FindHotKey("SELTRANSFORM_SCALE");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->Code, 'R');

    ui::BaseWidget panel;
    std::vector<ui::TextWidget*> buttons;
    for (const char* name : {"$SCULPT_DRAG", "$SCULPT_SELTRANSFORM", "SELTRANSFORM_SELECT", "SELTRANSFORM_SELGRAD",
                             "SELTRANSFORM_SELOBJ", "SELTRANSFORM_MOVE"}) {
        auto* b = new ui::TextWidget();
        b->Name = name;
        panel.Children.push_back(b);
        buttons.push_back(b);
    }
    paint::SculptMode = 1;
    paint::SelTransformMode = 5;
    tool.MarkButtons(&panel);
    EXPECT_FALSE(buttons[0]->Pressed);
    EXPECT_TRUE(buttons[1]->Pressed);
    EXPECT_FALSE(buttons[2]->Pressed);
    EXPECT_TRUE(buttons[4]->Pressed);  // the third selection button
    EXPECT_FALSE(buttons[5]->Pressed);
}

}  // namespace
