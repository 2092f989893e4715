// The quick menu at the pointer: the colour wheel of the first room and the
// quick-access panel of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/round_menu.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/quick_menu.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace {

using kit_testing::KitFixture;
using kit_testing::g_now;
using ui::BaseWidget;

// A tool with its own mode list, slot count and mode.
class ListedTool : public paint::BasicTool {
public:
    Enumerator modes;
    int slots = 10;
    int mode = -1;
    int listKey = 1;
    bool active = false;
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    Enumerator* GetModeList() override { return &modes; }
    Enumerator* GetCommandList() override { return &modes; }
    int GetModeIndex() override { return mode; }
    int SetMode(int i) override { return mode = i; }
    int QuickSlotCount() override { return slots; }
    int ModeListKey() override { return listKey; }
};

// Tools live in the registry for the whole run: those of a test are moved
// to a room nobody shows afterwards, as are the tools of other tests while
// it runs.
constexpr int kNoRoom = 99;

class QuickMenu : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        for (int i = 0; i < paint::ToolCount(); ++i) {
            saved.push_back(paint::ToolAt(i)->roomIndex);
            paint::ToolAt(i)->roomIndex = kNoRoom;
        }
        ui::ForgetPaletteTable64();
        ui::SetCurrentRoomIndex(0);
        ui::RoundMenu() = ui::RoundMenuState{};
    }
    void TearDown() override {
        for (ListedTool* t : tools) t->roomIndex = kNoRoom, t->active = false;
        for (size_t i = 0; i < saved.size(); ++i) paint::ToolAt(int(i))->roomIndex = saved[i];
        ui::SetCurrentRoomIndex(0);
        ui::ForgetPaletteTable64();
        KitFixture::TearDown();
    }
    ListedTool* AddTool(int room, std::vector<const char*> names = {}) {
        // The registry keeps its tools for the run: so does this list, which
        // the leak checker still sees at exit.
        static auto* kept = new std::vector<std::unique_ptr<ListedTool>>;
        auto* t = kept->emplace_back(std::make_unique<ListedTool>()).get();
        for (const char* n : names) t->modes.AddName(n);
        static int count = 0;
        paint::RegisterTool(t, ("QuickMenuTestTool" + std::to_string(++count)).c_str());
        t->roomIndex = room;
        tools.push_back(t);
        return t;
    }
    static std::vector<BaseWidget*> Named(BaseWidget* w, const std::string& name) {
        std::vector<BaseWidget*> out;
        for (BaseWidget* c : w->Children)
            if (c && !c->Dead && c->Name == name) out.push_back(c);
        return out;
    }
    static void Key(int key) { Send(ui::kEventKeyDown, uint32_t(key)); }
    std::vector<int> saved;
    std::vector<ListedTool*> tools;
    testing_support::TempUserDataFolder folder;
};

TEST_F(QuickMenu, TenToolsMakeAWheelOf148CentredOnThePointerWithTheirIcons) {
    EXPECT_EQ(ui::WheelIconRadius(10), 57);
    EXPECT_EQ(ui::WheelHalfSize(10), 74);
    for (int i = 0; i < 10; ++i) AddTool(0);
    MoveTo(400, 300);
    BaseWidget* wheel = ui::ShowQuickMenu();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->Width, 148);
    EXPECT_EQ(wheel->Height, 148);
    EXPECT_EQ(wheel->ScreenX, 400 - 74);
    EXPECT_EQ(wheel->ScreenY, 300 - 74);
    const std::vector<BaseWidget*> icons = Named(wheel, "WheelTool");
    ASSERT_EQ(icons.size(), 10u);
    // The first tool stands right of the centre, on the icon circle.
    EXPECT_FLOAT_EQ(icons[0]->X + 16, 74 + 57);
    EXPECT_FLOAT_EQ(icons[0]->Y + 16, 74);
    // A second call within 200 ms builds nothing.
    g_now += 150;
    EXPECT_EQ(ui::ShowQuickMenu(), nullptr);
    // A click on an icon closes the wheel at its next frame.
    MoveTo(icons[3]->ScreenX + 16, icons[3]->ScreenY + 16);
    Send(ui::kEventLeftDown);
    EXPECT_TRUE(ui::RoundMenu().closeRequest);
    DrawFrame();
    EXPECT_TRUE(wheel->Dead || !wheel->IsVisible());
    g_now += 250;
    EXPECT_NE(ui::ShowQuickMenu(), nullptr) << "once 200 ms passed a new wheel opens";
}

TEST_F(QuickMenu, ARightPressOnTheOuterRingStoresThePenColourThere) {
    for (int i = 0; i < 10; ++i) AddTool(0);
    MoveTo(500, 400);
    BaseWidget* wheel = ui::ShowQuickMenu();
    ASSERT_NE(wheel, nullptr);
    const float R = wheel->Width / 2;
    ASSERT_GT(R, 30);
    // Ring 3, sector 15: just clockwise of straight down, in the outer ring.
    const float d = 0.56f * R;
    const float px = 500 + 0.156f * d, py = 400 + 0.988f * d;
    ASSERT_EQ(ui::RoundMenuIndexAt(500, 400, R, px, py), 65);
    const float blue[4] = {0, 0, 1, 1};
    std::copy(blue, blue + 4, ui::opt::GeneralPen.Color);
    MoveTo(px, py);
    Send(ui::kEventRightDown);
    EXPECT_EQ(ui::PaletteTable64[65], 0xFFFF0000u) << "blue in byte 2 of the table's words";
    EXPECT_EQ(ui::PaletteTable64[64], 0xFF000000u);
}

TEST_F(QuickMenu, ThePanelKeysPickASectionThenAnEntry) {
    ui::SetCurrentRoomIndex(1);
    ListedTool* tool = AddTool(1, {"Loose", "*Brushes", "Alpha", "Beta", "Gamma", "*Cuts", "Delta"});
    tool->slots = 0;  // at least one column all the same
    paint::ActivateToolByName(tool->name.c_str());
    ASSERT_EQ(paint::GetActiveTool(), tool);
    MoveTo(500, 400);
    BaseWidget* panel = ui::ShowQuickMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Named(panel, "QuickSlot").size(), 1u);
    const std::vector<BaseWidget*> heads = Named(panel, "QuickSection");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(static_cast<ui::TextWidget*>(heads[0])->Text.substr(0, 4), "[B] ");
    EXPECT_EQ(static_cast<ui::TextWidget*>(heads[1])->Text.substr(0, 4), "[C] ");
    // B, then 3: the section's third entry (mode 3, "Loose" being mode 0).
    Key('B');
    EXPECT_EQ(ui::RoundMenu().keyGroup, 1);
    // The open section's entries stay lit; the other one's are dimmed.
    MoveTo(panel->ScreenX + 2, panel->ScreenY + 2);  // over the title
    DrawFrame();
    auto cell = [&](const char* text) -> ui::FrameWidget* {
        for (BaseWidget* c : panel->Children)
            if (auto* f = dynamic_cast<ui::FrameWidget*>(c); f && !f->Dead && f->Text == text) return f;
        return nullptr;
    };
    ASSERT_NE(cell("Alpha"), nullptr);
    ASSERT_NE(cell("Delta"), nullptr);
    EXPECT_EQ(cell("Alpha")->Colour, ui::opt::ButtonsColor1);
    EXPECT_EQ(cell("Delta")->Colour, ui::DimmedItemColour(ui::opt::ButtonsColor1));
    EXPECT_EQ(cell("Delta")->TextColour, 0x80FFFFFFu);
    Key('3');
    EXPECT_EQ(tool->mode, 3);
    EXPECT_TRUE(panel->Dead) << "a chosen entry closes the panel";

    // Escape between the letter and the digit cancels the section.
    g_now += 1000;
    tool->mode = -1;
    panel = ui::ShowQuickMenu();
    ASSERT_NE(panel, nullptr);
    Key('C');
    Key(27);
    EXPECT_EQ(ui::RoundMenu().keyGroup, -1);
    Key('1');
    EXPECT_EQ(tool->mode, -1);
}

// A preset's "Slot #" row places it while the quick-access panel is open,
// on the page the panel shows; the file is left to the next save.
TEST_F(QuickMenu, APresetIsPlacedOnTheOpenPanelsPageAndNotSaved) {
    ui::PresetsManager& m = ui::Presets();
    auto* p = new ui::OnePreset;
    p->Name.Set("Chisel");
    m.Presets.Add(p);
    const int index = m.Presets.Count() - 1;
    const int items = m.QA.Count();
    EXPECT_TRUE(ui::PlacePresetInQuickAccess(index, 3));
    EXPECT_EQ(m.QA.Count(), items) << "no quick-access panel, no place";
    ui::SetCurrentRoomIndex(3);
    ListedTool* tool = AddTool(3, {"ModeA"});
    paint::ActivateToolByName(tool->name.c_str());
    MoveTo(500, 400);
    ASSERT_NE(ui::ShowQuickMenu(), nullptr);
    ASSERT_TRUE(ui::QuickAccessPanelPage(nullptr));
    EXPECT_TRUE(ui::PlacePresetInQuickAccess(index, 3));
    EXPECT_TRUE(ui::PlacePresetInQuickAccess(index + 1, 5));  // past the list
    EXPECT_TRUE(ui::PlacePresetInQuickAccess(index, 10));     // past the ten slots
    EXPECT_EQ(m.QA.Count(), items + 1);
    ui::OneQAItem* item = m.FindQAItem(2 + 0 + 2 * 3, 4, "Chisel");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ACode, 0x10000);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/Presets.xml"));
    m.RemoveQAItems(2 + 2 * 3, 4);
    m.Presets.DeleteAt(index);
}

TEST_F(QuickMenu, SectionsPastTheFifteenthHaveNoLetterAndThePanelFollowsTheModeList) {
    ui::SetCurrentRoomIndex(2);
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) {
        names.push_back("*S" + std::string(1, char('a' + i)));
        names.push_back("Mode" + std::to_string(i));
    }
    std::vector<const char*> raw;
    for (const std::string& n : names) raw.push_back(n.c_str());
    ListedTool* tool = AddTool(2, raw);
    paint::ActivateToolByName(tool->name.c_str());
    MoveTo(500, 400);
    BaseWidget* panel = ui::ShowQuickMenu();
    ASSERT_NE(panel, nullptr);
    const std::vector<BaseWidget*> heads = Named(panel, "QuickSection");
    ASSERT_EQ(heads.size(), 17u);
    EXPECT_EQ(static_cast<ui::TextWidget*>(heads[14])->Text.substr(0, 4), "[S] ");
    EXPECT_EQ(static_cast<ui::TextWidget*>(heads[15])->Text.find('['), std::string::npos);
    EXPECT_EQ(ui::RoundMenu().keys.size(), 15u);
    int page = 0;
    EXPECT_TRUE(ui::QuickAccessPanelPage(&page));
    EXPECT_EQ(page, 0);  // the room's own page, not the surface page
    // A changed mode list builds the panel again where it was opened, pinned
    // as it was, while the pointer is elsewhere on it.
    ASSERT_EQ(paint::GetActiveTool(), tool);
    tool->listKey = 2;
    panel->Flags |= ui::kFlagExpanded;
    const float x = panel->ScreenX, y = panel->ScreenY, w = panel->Width;
    MoveTo(panel->ScreenX + 5, panel->ScreenY + 5);
    DrawFrame();
    EXPECT_TRUE(panel->Dead);
    EXPECT_TRUE(ui::QuickAccessPanelPage(&page)) << "a new panel stands in its place";
    BaseWidget* fresh = nullptr;
    for (BaseWidget* t : ui::TopLevelWidgets())
        if (t && !t->Dead && t->Name == "QuickAccessPanel") fresh = t;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ScreenX, x);
    EXPECT_EQ(fresh->ScreenY, y);
    EXPECT_EQ(fresh->Width, w);
    EXPECT_TRUE(fresh->Flags & ui::kFlagExpanded);
    EXPECT_EQ(ui::Input().MouseX, int(x + 5)) << "the pointer stays where it is";
    // The same lists again: the new panel stays.
    DrawFrame();
    EXPECT_FALSE(fresh->Dead);
}

// A panel whose mode list opens with a section header carries the corner
// button that pins it: pinned, it stays when the pointer leaves. A list that
// opens with a plain entry gives no such button.
TEST_F(QuickMenu, APanelOfSectionsCanBePinnedOpen) {
    ui::SetCurrentRoomIndex(1);
    struct Case {
        std::vector<const char*> modes;
        bool button;
    };
    const Case cases[] = {{{"*Brushes", "Alpha", "Beta"}, true}, {{"Loose", "*Brushes", "Alpha"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes[0]);
        for (ListedTool* t : tools) t->roomIndex = kNoRoom;
        ListedTool* tool = AddTool(1, c.modes);
        paint::ActivateToolByName(tool->name.c_str());
        g_now += 1000;
        MoveTo(500, 400);
        BaseWidget* panel = ui::ShowQuickMenu();
        ASSERT_NE(panel, nullptr);
        std::vector<BaseWidget*> buttons;
        for (BaseWidget* w : panel->Children)
            if (w && !w->Dead && dynamic_cast<ui::DrawTexRect*>(w)) buttons.push_back(w);
        ASSERT_EQ(buttons.size(), c.button ? 1u : 0u);
        if (c.button) {
            ui::SetCurrentWidget(buttons[0]);
            buttons[0]->SendEvent(ui::kEventLeftDown);
            ui::SetCurrentWidget(nullptr);
            EXPECT_TRUE(panel->Flags & ui::kFlagExpanded);
        }
        MoveTo(5, 5);  // far outside
        DrawFrame();
        auto open = [&] { return !panel->Dead && panel->IsVisible(); };
        EXPECT_EQ(open(), c.button);
        panel->Flags &= uint8_t(~ui::kFlagExpanded);
        DrawFrame();
        EXPECT_FALSE(open());
    }
}

}  // namespace

namespace {

class QuickMenuInInterface : public QuickMenu {
protected:
    void SetUp() override {
        QuickMenu::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::BuildMainInterface();
    }
    void TearDown() override {
        ForgetMainInterface();
        QuickMenu::TearDown();
    }
};

BaseWidget* FindNamed(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = FindNamed(c, name)) return f;
    }
    return nullptr;
}

TEST_F(QuickMenuInInterface, SpaceOpensTheWheelInTheFirstRoom) {
    for (int i = 0; i < 10; ++i) AddTool(0);
    DrawFrame();
    MoveTo(500, 400);
    Key(' ');
    BaseWidget* wheel = nullptr;
    for (BaseWidget* t : ui::TopLevelWidgets())
        if (!wheel && t && !t->Dead) wheel = t->Name == "ColourWheel" ? t : FindNamed(t, "ColourWheel");
    ASSERT_NE(wheel, nullptr);
    // A pop-up that was never hovered closes before the pointer first
    // moves: the wheel opens hovered.
    DrawFrame();
    EXPECT_TRUE(wheel->IsVisible());
    DrawFrame();
    EXPECT_FALSE(wheel->Dead) << "the wheel stays while the pointer is on it";
}

TEST_F(QuickMenuInInterface, TheOpenPanelTakesItsLettersBeforeTheHotKeys) {
    ui::SetCurrentRoomIndex(1);
    ListedTool* tool = AddTool(1, {"*Sculpt", "Drag", "Draw"});
    paint::ActivateToolByName(tool->name.c_str());
    ASSERT_EQ(paint::GetActiveTool(), tool);
    DrawFrame();
    MoveTo(500, 400);
    Key(' ');
    DrawFrame();
    ASSERT_TRUE(ui::QuickAccessPanelPage(nullptr)) << "Space opens the quick-access panel outside the first room";
    // "S" is also the symmetry menu's key.
    Key('S');
    EXPECT_EQ(ui::RoundMenu().keyGroup, 1);
    Key('2');
    EXPECT_EQ(tool->mode, 1);
    DrawFrame();
    EXPECT_FALSE(ui::QuickAccessPanelPage(nullptr)) << "the choice closed the panel";
}

}  // namespace
