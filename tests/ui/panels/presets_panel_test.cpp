// The presets dock as the interface builds it: the list's size and its
// sections' headers and rows follow the dock, a section closes per room, the
// current section follows the volume's surface mode, and the list's commands
// (rename, store) keep what they change.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "paint/tools/tool_registry.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/dialogs.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/options/presets.h"
#include "ui/panels/panels.h"
#include "ui/panels/presets_panel.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using ui::BaseWidget;

class PresetsPanel : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        paint::ResetToolRegistryForTests();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::Presets().ResetMembers(&ui::Presets());
        paint.roomIndex = 0;
        voxels.roomIndex = 4;
        paint::RegisterTool(&paint, "PRESETS_PAINT_TOOL");
        paint::RegisterTool(&voxels, "PRESETS_VOXEL_TOOL");
        ui::ShowAllPresets = true;
        ui::SetCurrentRoomIndex(0);
        ui::BuildMainInterface();
        panel = ui::PanelByNumber(1);
        ASSERT_NE(panel, nullptr);
        holder = panel->FindChild("PresetList", false);
        ASSERT_NE(holder, nullptr);
    }
    void TearDown() override {
        voxel::CurrentVolume = nullptr;
        ui::Presets().ResetMembers(&ui::Presets());
        ForgetMainInterface();
        paint::ResetToolRegistryForTests();
        ui::SetCurrentRoomIndex(0);
        ui::ShowAllPresets = true;
        KitFixture::TearDown();
    }
    void Add(const char* name, const char* tool, bool surface = false) {
        auto* p = new ui::OnePreset;
        p->Name.Set(name);
        p->ToolName.Set(tool);
        p->VoxSurfMode = surface;
        ui::Presets().Presets.Add(p);
    }
    // One frame of the dock's own callbacks: its size, then the list.
    void Paint() {
        panel->SendEvent(ui::kEventPaint);
        holder->SendEvent(ui::kEventPaint);
        for (BaseWidget* w : Live(Items())) w->SendEvent(ui::kEventPaint);
    }
    static std::vector<BaseWidget*> Live(BaseWidget* parent) {
        std::vector<BaseWidget*> out;
        if (parent)
            for (BaseWidget* c : parent->Children)
                if (!c->Dead) out.push_back(c);
        return out;
    }
    BaseWidget* Items() const {
        for (BaseWidget* c : Live(holder))
            if (c->Name == "PresetItems") return c;
        return nullptr;
    }
    BaseWidget* Named(const std::string& name) const {
        for (BaseWidget* c : Live(Items()))
            if (c->Name == name) return c;
        return nullptr;
    }

    paint_testing::FakeTool paint, voxels;
    testing_support::TempUserDataFolder folder;
    BaseWidget* panel = nullptr;
    BaseWidget* holder = nullptr;
};

// The list is as wide as the dock less 1 and ends 2 above its bottom; a
// section header is 2 narrower than the list's holder and a row as wide as
// the holder less the scroller.
TEST_F(PresetsPanel, TheListItsHeadersAndRowsFollowTheDock) {
    Add("Rough", "PRESETS_PAINT_TOOL");
    panel->Width = 180;
    panel->Height = 300;
    Paint();
    Paint();
    EXPECT_EQ(holder->Width, 179);
    EXPECT_EQ(holder->Height, 300 - 2 - holder->Y);
    BaseWidget* header = Named("$preset_section_Paint");
    BaseWidget* row = Named("$preset_item_Rough");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(header->Width, 179 - 2);
    EXPECT_EQ(row->Width, 179 - ui::PanelScrollerWidth);
    panel->Width = 120;
    Paint();
    Paint();
    EXPECT_EQ(holder->Width, 119);
    EXPECT_EQ(row->Width, 119 - ui::PanelScrollerWidth);
}

// A click on a header closes its section in this room only, and the list
// shows it at once (its rows step aside and take no height).
TEST_F(PresetsPanel, ASectionClosedInOneRoomStaysOpenInAnother) {
    Add("A", "NoSuchTool");  // section "Other"
    Add("B", "NoSuchTool");
    Paint();
    auto hidden = [&] {
        int n = 0;
        for (BaseWidget* c : Live(Items()))
            if (c->Name.rfind("$preset_item_", 0) == 0 && c->X <= -1000) ++n;
        return n;
    };
    EXPECT_EQ(hidden(), 0);
    BaseWidget* header = Named("$preset_section_Other");
    ASSERT_NE(header, nullptr);
    header->SendEvent(ui::kEventLeftDown);
    Paint();
    EXPECT_EQ(hidden(), 2);
    // The header alone takes height.
    float bottom = 0;
    for (BaseWidget* c : Live(Items()))
        if (c->X > -1000) bottom = std::max(bottom, c->Y + c->Height);
    EXPECT_EQ(bottom, 18);

    ui::SetCurrentRoomIndex(2);
    Paint();
    EXPECT_EQ(hidden(), 0) << "another room keeps its own sections";
    ui::SetCurrentRoomIndex(0);
    Paint();
    EXPECT_EQ(hidden(), 2);
    Named("$preset_section_Other")->SendEvent(ui::kEventLeftDown);
    Paint();
    EXPECT_EQ(hidden(), 0);
}

// In the voxel room the surface presets lead while the current volume is in
// surface mode, whichever voxel mode is chosen.
TEST_F(PresetsPanel, TheSurfaceSectionLeadsWhileTheVolumeIsInSurfaceMode) {
    Add("Clay", "PRESETS_VOXEL_TOOL");
    Add("Smooth", "PRESETS_VOXEL_TOOL", true);
    ui::ShowAllPresets = false;
    ui::SetCurrentRoomIndex(4);
    voxel::VolumeObject volume;
    voxel::CurrentVolume = &volume;
    const int savedMode = voxel::CurrentVoxMode;
    voxel::CurrentVoxMode = 0;  // a voxel mode: no surface tool is active
    const struct {
        int surface;
        const char* shown;
        const char* absent;
    } cases[] = {{0, "$preset_section_Voxels", "$preset_section_Surface"},
                 {1, "$preset_section_Surface", "$preset_section_Voxels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        volume.surfaceMode = uint8_t(c.surface);
        Paint();
        EXPECT_NE(Named(c.shown), nullptr);
        EXPECT_EQ(Named(c.absent), nullptr);
    }
    voxel::CurrentVoxMode = savedMode;
}

// A double click renames the preset: its hot key follows the new name, the
// presets are saved, and the list shows the new name; an empty name changes
// nothing.
TEST_F(PresetsPanel, ARenameMovesTheHotKeyAndIsSaved) {
    Add("Rough", "PRESETS_PAINT_TOOL");
    ui::AddHotKey("preset_item_Rough", 'Q', false, true, false, false, true, false);
    Paint();
    std::string answer = "Smooth";
    testing_support::ScriptedDialogs dialogs;
    dialogs.input = [&](const win32::InputBoxRequest&, std::string* out) {
        *out = answer;
        return true;
    };
    BaseWidget* row = Named("$preset_item_Rough");
    ASSERT_NE(row, nullptr);
    row->SendEvent(ui::kEventLeftDouble);
    EXPECT_STREQ(ui::Presets().Presets[0]->Name.c_str(), "Smooth");
    EXPECT_EQ(ui::FindHotKey("preset_item_Rough"), nullptr);
    EXPECT_NE(ui::FindHotKey("preset_item_Smooth"), nullptr);
    std::ifstream saved(folder.path + "/Presets.xml");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("Smooth"), std::string::npos);
    Paint();
    ASSERT_NE(Named("$preset_item_Smooth"), nullptr);

    answer = "";
    Named("$preset_item_Smooth")->SendEvent(ui::kEventLeftDouble);
    EXPECT_STREQ(ui::Presets().Presets[0]->Name.c_str(), "Smooth");
    ui::RemoveHotKeysByName("preset_item_Smooth");
}

BaseWidget* ByText(BaseWidget* root, const std::string& text) {
    if (!root || root->Dead) return nullptr;
    if (auto* t = dynamic_cast<ui::TextWidget*>(root); t && t->Text == text) return root;
    for (BaseWidget* c : root->Children)
        if (BaseWidget* found = ByText(c, text)) return found;
    return nullptr;
}

// "STORE_PRESETS" writes the presets where the user chose and remembers that
// folder for the next dialog of preset files too.
TEST_F(PresetsPanel, StoringThePresetsRemembersTheChosenFolder) {
    Add("Rough", "PRESETS_PAINT_TOOL");
    const std::string chosen = folder.path + "/kept/mine.preset";
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = chosen;
        return a;
    };
    BaseWidget* row = ByText(panel, ui::GetLocalizedText("STORE_PRESETS"));
    ASSERT_NE(row, nullptr);
    row->SendEvent(ui::kEventLeftDown);
    std::ifstream stored(chosen);
    const std::string text((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_NE(text.find("Rough"), std::string::npos);
    char remembered[ui::kFolderBufferSize] = "none";
    ui::GetRememberedFolder("preset", remembered);
    EXPECT_NE(std::string(remembered).find("/kept/"), std::string::npos) << remembered;
}

}  // namespace
