// The user's copies of voxel tools: the file of a typed name, a copy made
// from a mode entry and its removal.
#include "ui/commands/preset_commands.h"
#include "ui/commands/tool_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "paint/tools/tool_registry.h"
#include "tests/app/app_fixture.h"
#include "tests/support/dialogs.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/presets_panel.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace {

class CopyableBrush : public voxel::VoxelExtension {
    QUIL_REFLECTED(CopyableBrush)
    const char* GetName() override { return "CopyableBrush"; }
    bool IsBetaTool() override { return false; }
    float Strength = 0.25f;
};

QUIL_MEMBERS(CopyableBrush)
QUIL_MEMBER(_float, Strength);
QUIL_MEMBERS_END

TEST(ToolCopyFiles, TypedNamesStayInsideTheCustomFolder) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Clay", "ToolsPresets/Custom/Clay.txt"},
        {"a/b\\c", "ToolsPresets/Custom/a_b_c.txt"},
        {"../up", "ToolsPresets/Custom/___up.txt"},
        {"C:brush", "ToolsPresets/Custom/C_brush.txt"},
        {"Clay (2).v1 #x?", "ToolsPresets/Custom/Clay _2__v1 _x_.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ToolCopyFile(c.name), c.file) << c.name;
}

class ToolCopies : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        UseWriteFolder();
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&voxel::GetVoxelTool(), paint::kVoxelToolName);
        for (int i = 0; i < paint::ToolCount(); ++i)
            if (paint::ToolAt(i) == &voxel::GetVoxelTool()) tool = i;
        brush = new CopyableBrush;
        brush->Strength = 0.75f;
        voxel::RegisterVoxelExtension(brush);
        dialogs.input = [this](const win32::InputBoxRequest&, std::string* out) {
            if (typed.empty()) return false;
            *out = typed;
            return true;
        };
    }
    void TearDown() override {
        voxel::GetVoxelTool().SelectMode(0, false);
        voxel::VoxelExtensionList.ResetMembers(&voxel::VoxelExtensionList);
        voxel::InvalidateModeLists();
        paint::ResetToolRegistryForTests();
        TempFolders::TearDown();
    }
    // A file of that name in a custom tools folder under the test's folders.
    bool Written(const char* name) const {
        for (const auto& f : std::filesystem::recursive_directory_iterator(root))
            if (f.path().filename() == name && f.path().parent_path().filename() == "Custom") return true;
        return false;
    }
    int Entry(const char* name) { return voxel::VoxelModeList()->IndexOfName(name); }
    testing_support::ScriptedDialogs dialogs;
    std::string typed;
    int tool = -1;
    CopyableBrush* brush = nullptr;
};

TEST_F(ToolCopies, ADuplicateIsNumberedSavedAndRemovedAgain) {
    ASSERT_GE(tool, 0);
    const int entry = Entry("CopyableBrush");
    ASSERT_GE(entry, 0);
    // A cancelled name leaves the tool in the copied mode and makes nothing.
    EXPECT_FALSE(ui::DuplicateTool(tool, 0, entry));
    EXPECT_EQ(voxel::CurrentVoxExtension, brush);
    EXPECT_EQ(voxel::VoxelExtensionCount(), 1);

    typed = "My/Clay";
    ASSERT_TRUE(ui::DuplicateTool(tool, 0, entry));
    ASSERT_EQ(voxel::VoxelExtensionCount(), 2);
    auto* copy = dynamic_cast<CopyableBrush*>(voxel::VoxelExtensionAt(1));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ModeId, voxel::kFirstExtensionMode + 1);
    EXPECT_FLOAT_EQ(copy->Strength, 0.75f) << "the members are copied";
    EXPECT_STREQ(voxel::VoxelExtensionNameString(copy), "My/Clay");
    EXPECT_EQ(voxel::CurrentVoxExtension, copy);
    EXPECT_TRUE(Written("My_Clay.txt"));

    // Removing the copy in use returns the tool to mode 0 and deletes the file.
    const int copyEntry = Entry("My/Clay");
    ASSERT_GE(copyEntry, 0);
    EXPECT_TRUE(ui::RemoveTool(tool, 0, copyEntry));
    EXPECT_EQ(voxel::VoxelExtensionCount(), 1);
    EXPECT_EQ(voxel::CurrentVoxMode, 0);
    EXPECT_EQ(voxel::CurrentVoxExtension, nullptr);
    EXPECT_FALSE(Written("My_Clay.txt"));
    EXPECT_LT(Entry("My/Clay"), 0) << "the mode lists are made again";
    // A built-in tool is never removed; an entry out of range does nothing.
    EXPECT_FALSE(ui::RemoveTool(tool, 0, Entry("CopyableBrush")));
    EXPECT_FALSE(ui::RemoveTool(tool, 0, 100000));
    EXPECT_EQ(voxel::VoxelExtensionCount(), 1);
}

// With the built-in rows registered, as in the program, the user's copies
// take the numbers after them in list order: deleting one closes the gap
// (each extension stays at 189 + its place in the list) and the current mode
// follows its extension.
TEST_F(ToolCopies, ADeletedCopyClosesTheNumbersAfterTheBuiltInRows) {
    ASSERT_GE(tool, 0);
    voxel::VoxelExtensionList.ResetMembers(&voxel::VoxelExtensionList);
    brush = nullptr;
    voxel::RegisterBuiltInExtensions();
    const int builtIns = voxel::VoxelExtensionCount();
    ASSERT_EQ(builtIns, voxel::kFirstCustomExtensionMode - voxel::kFirstExtensionMode);
    CopyableBrush* copies[3];
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        copies[i] = new CopyableBrush;
        voxel::RegisterVoxelExtension(copies[i]);
        voxel::SetVoxelExtensionNameString(copies[i], names[i]);
        EXPECT_EQ(copies[i]->ModeId, voxel::kFirstCustomExtensionMode + i);
    }
    voxel::InvalidateModeLists();
    voxel::GetVoxelTool().SelectMode(copies[2]->ModeId, true);
    ASSERT_GE(Entry("A"), 0);
    EXPECT_TRUE(ui::RemoveTool(tool, 0, Entry("A")));
    ASSERT_EQ(voxel::VoxelExtensionCount(), builtIns + 2);
    for (int i = 0; i < voxel::VoxelExtensionCount(); ++i)
        EXPECT_EQ(voxel::VoxelExtensionAt(i)->ModeId, voxel::kFirstExtensionMode + i) << i;
    EXPECT_EQ(copies[2]->ModeId, voxel::kFirstCustomExtensionMode + 1);
    EXPECT_EQ(voxel::CurrentVoxMode, copies[2]->ModeId);
    EXPECT_EQ(voxel::CurrentVoxExtension, copies[2]);
}

// The right-click menu of a mode entry, as it opens: the copy commands of
// the entry's tool (none for an entry without one).
std::vector<std::string> MenuOf(int tool, int mode) {
    ui::BaseWidget menu;
    ui::SetCurrentWidget(&menu);
    ui::ToolButtonMenu(tool, 0, mode);
    ui::RestoreCurrentWidget();
    std::vector<std::string> rows;
    for (ui::BaseWidget* c : menu.Children)
        if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !t->Dead) rows.push_back(t->Text);
    menu.MarkChildrenDead();
    ui::DestroyDeadWidgets();
    return rows;
}

// A copy of the user's own is told apart from a built-in tool (its menu can
// also rename and remove it); renaming it moves its file to the new name and
// keeps the same copy in the same place.
TEST_F(ToolCopies, ACopyIsRenamedWithItsFile) {
    ASSERT_GE(tool, 0);
    const std::vector<std::string> builtIn = {ui::GetLocalizedText("DuplicateTool")};
    const std::vector<std::string> own = {ui::GetLocalizedText("DuplicateTool"), ui::GetLocalizedText("RenameTool"),
                                          ui::GetLocalizedText("RemoveTool")};
    EXPECT_EQ(MenuOf(tool, Entry("CopyableBrush")), builtIn);
    // The menu's command is handled in every case; a built-in tool keeps
    // having no name of its own.
    EXPECT_TRUE(ui::RenameTool(tool, 0, Entry("CopyableBrush")));
    EXPECT_EQ(MenuOf(tool, Entry("CopyableBrush")), builtIn);
    EXPECT_TRUE(MenuOf(tool, 100000).empty());

    typed = "Soft";
    ASSERT_TRUE(ui::DuplicateTool(tool, 0, Entry("CopyableBrush")));
    voxel::VoxelExtension* copy = voxel::VoxelExtensionAt(1);
    const int mode = copy->ModeId;
    EXPECT_EQ(MenuOf(tool, Entry("Soft")), own);
    ASSERT_TRUE(Written("Soft.txt"));

    typed.clear();  // cancelled
    EXPECT_TRUE(ui::RenameTool(tool, 0, Entry("Soft")));
    EXPECT_STREQ(voxel::VoxelExtensionNameString(copy), "Soft");
    typed = "Soft";  // the same name
    EXPECT_TRUE(ui::RenameTool(tool, 0, Entry("Soft")));
    EXPECT_TRUE(Written("Soft.txt"));

    typed = "Hard:er";
    EXPECT_TRUE(ui::RenameTool(tool, 0, Entry("Soft")));
    EXPECT_STREQ(voxel::VoxelExtensionNameString(copy), "Hard:er");
    EXPECT_EQ(copy->ModeId, mode);
    EXPECT_FALSE(Written("Soft.txt"));
    EXPECT_TRUE(Written("Hard_er.txt"));
    EXPECT_LT(Entry("Soft"), 0) << "the mode lists are made again";
    EXPECT_GE(Entry("Hard:er"), 0);
    // The preset command finds the preset by its entry in the tool's mode
    // list, prefilled with its stored name.
    typed = "Firm";
    EXPECT_TRUE(ui::RenameCustomToolPreset(tool, false, Entry("Hard:er")));
    EXPECT_STREQ(voxel::VoxelExtensionNameString(copy), "Firm");
    EXPECT_TRUE(Written("Firm.txt"));
    EXPECT_FALSE(Written("Hard_er.txt"));
}

}  // namespace

#include "ui/commands/pen_curve_editor.h"

namespace {

TEST_F(ToolCopies, TheVoxelToolsCurvesAreStoredUnderItsModeOrBrush) {
    paint::ActivateToolByName(paint::kVoxelToolName);
    ASSERT_EQ(paint::GetActiveTool(), &voxel::GetVoxelTool());
    voxel::GetVoxelTool().SelectMode(7, false);
    voxel::CurrentVoxExtension = nullptr;
    EXPECT_STREQ(ui::PressureCurvePresetKey(), "VOXTOOL_#07");
    voxel::CurrentVoxExtension = brush;
    EXPECT_STREQ(ui::PressureCurvePresetKey(), "VOXTOOL_#CopyableBrush");
    voxel::CurrentVoxExtension = nullptr;
}

}  // namespace
