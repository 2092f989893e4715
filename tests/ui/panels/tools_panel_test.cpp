// The tools panel: the mode list of a one-tool room with its groups, the
// icon grid and swatches of a room with several tools, the row heights, the
// view switch and the folded strip.
#include "ui/panels/tools_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/options/folder_states.h"
#include "ui/options/hidden_items.h"
#include "ui/kit/folders.h"
#include "ui/kit/menus.h"
#include "ui/menus/main_interface.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/pen_operation.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/localized_text.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using namespace ui;

// A tool whose modes come in two groups; it notes the mode it was given.
class GroupedTool : public paint_testing::FakeTool {
public:
    explicit GroupedTool(const char* list, int extra = 0) : list_(list), extra_(extra) {}
    Enumerator* GetModeList() override {
        Enumerator* e = EnumeratorRegistry::GetOrCreate(list_);
        if (e->GetCount() == 0) {
            for (const char* n : {"*GroupA", "MODE_A1", "MODE_A2", "*GroupB", "MODE_B1"}) e->AddName(n);
            for (int i = 0; i < extra_; ++i) e->AddName(("MORE_" + std::to_string(i)).c_str());
        }
        return e;
    }
    int SetMode(int i) override {
        mode = i;
        return 0;
    }
    int GetModeIndex() override { return mode; }
    bool OnlyAreaStrokes() override { return areaOnly; }
    int mode = -1;
    bool areaOnly = false;

private:
    const char* list_;
    int extra_;
};

constexpr int kListRoom = 81, kGridRoom = 82, kLongRoom = 83;

struct Tools {
    GroupedTool listed{"TOOLS_PANEL_MODES"};
    GroupedTool longList{"TOOLS_PANEL_LONG", 120};
    paint_testing::FakeTool grid[3];
    Tools() {
        paint::RegisterTool(&listed, "ToolsPanelListed");
        paint::RegisterTool(&longList, "ToolsPanelLong");
        for (int i = 0; i < 3; ++i) paint::RegisterTool(&grid[i], ("ToolsPanelGrid" + std::to_string(i)).c_str());
    }
};

Tools& RoomTools() {
    static Tools* t = new Tools;
    t->listed.roomIndex = kListRoom;
    t->longList.roomIndex = kLongRoom;
    for (auto& g : t->grid) g.roomIndex = kGridRoom;
    return *t;
}

class ToolsPanel : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        tools_ = &RoomTools();
        saved_ = {opt::NarrowLeftPanel, opt::IconicUI, opt::ShowBetaTools};
        opt::NarrowLeftPanel = false;
        opt::IconicUI = 0;
        room_ = CurrentRoom();
        previous_ = paint::GetActiveTool();
        panel_ = new BaseWidget;
        panel_->Width = 200;
        panel_->Height = 700;
        AddTopLevelWidget(panel_);
    }
    void TearDown() override {
        opt::NarrowLeftPanel = saved_.narrow;
        opt::IconicUI = saved_.iconic;
        opt::ShowBetaTools = saved_.beta;
        SetCurrentRoomIndex(room_);
        if (previous_) paint::ActivateToolByName(previous_->name.c_str());
        MainDockSpace() = nullptr;
        KitFixture::TearDown();
    }
    void Build(int room) {
        SetCurrentRoomIndex(room);
        BuildToolsPanel(panel_);
        DestroyDeadWidgets();
    }
    BaseWidget* Find(const std::string& name) const { return panel_->FindChild(name, true); }
    int Count(const std::string& name) const { return Count(panel_, name); }
    static int Count(const BaseWidget* w, const std::string& name) {
        int n = 0;
        for (const BaseWidget* c : w->Children)
            if (!c->Dead) n += (c->Name == name) + Count(c, name);
        return n;
    }

    struct Saved {
        bool narrow;
        int iconic;
        bool beta;
    } saved_{};
    Tools* tools_ = nullptr;
    BaseWidget* panel_ = nullptr;
    paint::BasicTool* previous_ = nullptr;
    int room_ = 0;
    testing_support::TempUserDataFolder folder_;
};

TEST_F(ToolsPanel, AOneToolRoomListsItsModesAndAFoldedGroupStillAnswersItsCommands) {
    Build(kListRoom);
    EXPECT_EQ(paint::GetActiveTool(), &tools_->listed);  // the room's tool took over
    EXPECT_EQ(Count("$SWAP_COLORS"), 0);
    const std::string a1 = ModeEntryName(kListRoom, "MODE_A1"), b1 = ModeEntryName(kListRoom, "MODE_B1");
    ASSERT_NE(Find(a1), nullptr);
    ASSERT_NE(Find(b1), nullptr);
    EXPECT_EQ(a1, "$[Page81]MODE_A1");
    EXPECT_GT(Find(a1)->Width, 0);
    EXPECT_GT(Find(b1)->Y, Find(a1)->Y);
    // Positions count modes only: MODE_B1 is the third.
    Find(b1)->SendEvent(kEventLeftDown);
    EXPECT_EQ(tools_->listed.mode, 2);

    // Closing the first group.
    BaseWidget* header = Find("*GroupA");
    ASSERT_NE(header, nullptr);
    SetCurrentWidget(header);
    EXPECT_TRUE(ToolsPanelOutdated() == false);
    ToggleToolsGroup();
    RestoreCurrentWidget();
    EXPECT_TRUE(ToolsPanelOutdated());
    EXPECT_FALSE(GetSliderState("*GroupA", true).State);
    Build(kListRoom);
    BaseWidget* folded = Find(a1);
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->X, -1000);
    EXPECT_EQ(folded->Width, 0);
    EXPECT_EQ(Count(a1), 1);
    folded->SendEvent(kEventLeftDown);  // what a hot key does
    EXPECT_EQ(tools_->listed.mode, 0);
    Find(ModeEntryName(kListRoom, "MODE_A2"))->SendEvent(kEventLeftDown);
    EXPECT_EQ(tools_->listed.mode, 1);
    // MODE_B1 moved up into the place of the folded entries.
    EXPECT_LT(Find(b1)->Y, 120);
    SetCurrentWidget(Find("*GroupA"));
    ToggleToolsGroup();
    RestoreCurrentWidget();
    Build(kListRoom);
    EXPECT_GT(Find(a1)->Width, 0);
}

TEST_F(ToolsPanel, ARoomWithSeveralToolsShowsTheIconGridAndTheSwatches) {
    Build(kGridRoom);
    EXPECT_EQ(Count("$SWAP_COLORS"), 2);
    const ToolPanelLayout& L = ToolPanel();
    int icons = 0;
    for (const BaseWidget* c : panel_->Children)
        if (!c->Dead && dynamic_cast<const DrawTexRect*>(c) && c->Width == float(L.iconSize) && c->Name[0] == '$')
            ++icons;
    EXPECT_EQ(icons, 3);
    EXPECT_EQ(Find(ModeEntryName(kGridRoom, "MODE_A1")), nullptr);
    // In the first room, picking the third icon activates that tool on the
    // next frame step (in the others the room's first tool is taken).
    for (auto& t : tools_->grid) t.roomIndex = 0;
    SetCurrentRoomIndex(0);
    // The icons' positions among the first room's listed tools.
    auto position = [](const paint::BasicTool* tool) {
        int n = 0;
        for (int i = 0; i < paint::ToolCount(); ++i) {
            if (paint::ToolAt(i) == tool) return n;
            n += ShownInPanel(paint::ToolAt(i), 0);
        }
        return -1;
    };
    SelectToolIcon(position(&tools_->grid[2]));
    ActivateSelectedRoomTool();
    EXPECT_TRUE(tools_->grid[2].active);
    EXPECT_EQ(paint::GetActiveTool(), &tools_->grid[2]);
    SelectToolIcon(position(&tools_->grid[0]));
    ActivateSelectedRoomTool();
    EXPECT_EQ(paint::GetActiveTool(), &tools_->grid[0]);
    paint::DeactivateAllTools();
    for (auto& t : tools_->grid) t.roomIndex = kGridRoom;
}

// The frame behind each icon of the grid: drawn lit for the current tool and
// for the one under the pointer, clear for the others, frame after frame.
TEST_F(ToolsPanel, TheGridLightsTheCurrentToolAndTheOneUnderThePointer) {
    Build(kGridRoom);
    const float s = float(ToolPanel().iconSize);
    std::vector<BaseWidget*> frames;
    for (size_t i = 0; i + 1 < panel_->Children.size(); ++i) {
        BaseWidget *c = panel_->Children[i], *icon = panel_->Children[i + 1];
        if (!c->Dead && dynamic_cast<FrameWidget*>(c) && c->Width == s && dynamic_cast<DrawTexRect*>(icon) &&
            icon->Name[0] == '$')
            frames.push_back(c);
    }
    ASSERT_EQ(frames.size(), 3u);
    auto lit = [&] {
        std::vector<bool> out;
        for (const BaseWidget* f : frames) out.push_back(f->IsVisible() && (f->Colour >> 24) != 0);
        return out;
    };
    MoveTo(900, 700);
    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(lit(), (std::vector<bool>{true, false, false}));
    // Another tool made current (a hot key, a script) lights its own frame.
    paint::ActivateToolByName(tools_->grid[1].name.c_str());
    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false}));
    // The pointer over the third icon lights it too, and only while it is there.
    MoveTo(frames[2]->ScreenX + s / 2, frames[2]->ScreenY + s / 2);
    DrawFrame();
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, true}));
    MoveTo(900, 700);
    DrawFrame();
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false}));
}

TEST_F(ToolsPanel, RowsShrinkToFourteenWithManyModesAndStayEighteenWithIcons) {
    auto* dock = new BaseWidget;
    dock->Height = 800;
    AddTopLevelWidget(dock);
    MainDockSpace() = dock;
    const struct {
        int room, iconic;
        float height;
    } cases[] = {{kLongRoom, 0, 14}, {kLongRoom, 1, 18}, {kListRoom, 0, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room * 10 + c.iconic);
        opt::IconicUI = c.iconic;
        Build(c.room);
        BaseWidget* entry = Find(ModeEntryName(c.room, "MODE_B1"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Height, c.height);
    }
}

TEST_F(ToolsPanel, TheViewSwitchComesBackAfterFivePresses) {
    opt::ShowBetaTools = true;
    opt::IconicUI = 1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(ToolsPanelOutdated() || i == 0);
        Build(kListRoom);
        EXPECT_FALSE(ToolsPanelOutdated());
        CycleToolsView();
    }
    EXPECT_EQ(opt::IconicUI, 1);
    // Without the beta tools there is no switch and the list shows text.
    opt::ShowBetaTools = false;
    opt::IconicUI = 3;
    Build(kListRoom);
    EXPECT_EQ(opt::IconicUI, 0);
}

TEST_F(ToolsPanel, FoldingLeavesAStripThatKeepsTheCommandsAndUnfolds) {
    Build(kListRoom);
    CollapseToolsPanel();
    EXPECT_TRUE(opt::NarrowLeftPanel);
    EXPECT_TRUE(ToolsPanelOutdated());
    Build(kListRoom);
    BaseWidget* strip = Find("ToolsStrip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Width, panel_->Width);
    BaseWidget* hidden = Find(ModeEntryName(kListRoom, "MODE_B1"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->Width, 0);
    hidden->SendEvent(kEventLeftDown);
    EXPECT_EQ(tools_->listed.mode, 2);
    strip->SendEvent(kEventLeftDown);
    EXPECT_FALSE(opt::NarrowLeftPanel);
    Build(kListRoom);
    EXPECT_EQ(Find("ToolsStrip"), nullptr);
    EXPECT_GT(Find(ModeEntryName(kListRoom, "MODE_B1"))->Width, 0);
}

TEST_F(ToolsPanel, ThePenOperationDropDownOpensAfterTheHoverDelayAndOffersWhatTheToolAccepts) {
    tools_->listed.areaOnly = true;
    const int stroke = paint::StrokeMode, shape = paint::ShapeMode;
    paint::StrokeMode = paint::ShapeMode = 0;
    Build(kListRoom);
    BaseWidget* icon = Find("PenOperation");
    FrameWidget* popup = PenOperationPopup();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(icon->X, panel_->Width - float(ToolPanel().iconSize));
    int choices = 0;
    for (int i = 0; i < 20; ++i) choices += Find("$PENOP" + std::to_string(i)) != nullptr;
    EXPECT_EQ(choices, 19);
    EXPECT_EQ(Find("$SmoothBF"), nullptr);  // not the voxel room
    EXPECT_NE(Find("$IgnoreBF"), nullptr);

    // 150 ms on the icon are not enough, 200 are.
    MoveTo(600, 600);
    DrawFrame();
    MoveTo(icon->ScreenX + 5, icon->ScreenY + 5);
    kit_testing::g_now += 150;
    DrawFrame();
    EXPECT_FALSE(popup->IsVisible());
    kit_testing::g_now += 50;
    DrawFrame();
    EXPECT_TRUE(popup->IsVisible());

    // An area-only tool: the stroke entries are faint and ignore clicks.
    BaseWidget* soft = Find("$PENOP1");
    BaseWidget* lasso = Find("$PENOP13");
    // The drawn alpha: the choice's colour over its corners.
    auto drawn = [](BaseWidget* w) {
        auto* d = static_cast<DrawTexRect*>(w);
        return ModulateColour(d->Colour, d->CornerColours[0]) >> 24;
    };
    EXPECT_EQ(drawn(soft), 0x30u * 0xFF / 256);
    EXPECT_EQ(drawn(lasso), 0xB0u * 0xFF / 256);
    soft->SendEvent(kEventLeftDown);
    EXPECT_EQ(paint::StrokeMode, 0);
    lasso->SendEvent(kEventLeftDown);
    EXPECT_EQ(paint::ShapeMode, 2);

    // Away from both for 220 ms it stays, longer it closes.
    MoveTo(icon->ScreenX + 5, icon->ScreenY + 5);
    MoveTo(600, 600);
    const uint32_t left = kit_testing::g_now;
    kit_testing::g_now = left + 200;
    DrawFrame();
    EXPECT_TRUE(popup->IsVisible());
    kit_testing::g_now = left + 300;
    DrawFrame();
    EXPECT_FALSE(popup->IsVisible());
    tools_->listed.areaOnly = false;
    paint::StrokeMode = stroke;
    paint::ShapeMode = shape;
}

// The operation icon shows the cell of the live operation; a pair that no
// operation has shows nothing rather than an operation that is not in use.
TEST_F(ToolsPanel, ThePenOperationIconShowsTheLiveOperationOrNothing) {
    const int stroke = paint::StrokeMode, shape = paint::ShapeMode;
    paint::StrokeMode = paint::ShapeMode = 0;
    Build(kListRoom);
    auto* icon = dynamic_cast<DrawTexRect*>(Find("PenOperation"));
    ASSERT_NE(icon, nullptr);
    const struct {
        int stroke, shape, cell;
    } cases[] = {{0, 11, 49}, {5, 0, 46}, {0, 7, -1}, {9, 0, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stroke << " " << c.shape);
        paint::StrokeMode = c.stroke;
        paint::ShapeMode = c.shape;
        icon->SendEvent(kEventPaint);
        if (c.cell < 0) {
            for (uint32_t corner : icon->CornerColours) EXPECT_EQ(corner, 0u);
            continue;
        }
        DrawTexRect cell;  // the cell of the base icon sheet
        cell.SetIcon(0, c.cell, 0, 0);
        EXPECT_EQ(icon->Textures[0], cell.Textures[0]);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(icon->Uv[k], cell.Uv[k]);
        for (uint32_t corner : icon->CornerColours) EXPECT_EQ(corner, 0xFFFFFFFFu);
    }
    paint::StrokeMode = stroke;
    paint::ShapeMode = shape;
}

TEST_F(ToolsPanel, CustomizingChecksTheListedModesAndAHiddenModeMovesAside) {
    CustomizingUi() = true;
    Build(kListRoom);
    auto* entry = dynamic_cast<TextWidget*>(Find(ModeEntryName(kListRoom, "MODE_A2")));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->CheckTarget, nullptr);
    EXPECT_TRUE(*entry->CheckTarget);
    const int before = tools_->listed.mode;
    entry->SendEvent(kEventLeftDown);
    EXPECT_EQ(tools_->listed.mode, before);  // no mode chosen while customizing
    EXPECT_TRUE(IsItemHidden("MODE_A2"));
    CustomizingUi() = false;
    Build(kListRoom);
    BaseWidget* hidden = Find(ModeEntryName(kListRoom, "MODE_A2"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_LT(hidden->X, -900);
    // The rows close up over it.
    EXPECT_EQ(Find("*GroupB")->Y, Find(ModeEntryName(kListRoom, "MODE_A1"))->Y + 18);
    UnhideItem("MODE_A2");
}

}  // namespace

namespace {

// A voxel extension listed under a mode name of the grouped tool.
class ModeA2Brush : public voxel::VoxelExtension {
    QUIL_REFLECTED(ModeA2Brush)
    const char* GetName() override { return "MODE_A2"; }
    bool IsBetaTool() override { return false; }
};

QUIL_MEMBERS(ModeA2Brush)
QUIL_MEMBERS_END

std::vector<std::string> Captions(const BaseWidget* menu) {
    std::vector<std::string> out;
    for (const BaseWidget* c : menu->Children)
        if (!c->Dead)
            if (auto* t = dynamic_cast<const TextWidget*>(c)) out.push_back(t->Text);
    return out;
}

// A mode backed by a voxel extension offers its copy commands on a right
// click, filled as the menu opens: a copy of its own has a name and can also
// be renamed and removed. Other modes have no such menu.
TEST_F(ToolsPanel, AModeWithAToolCopyGetsItsCopyMenu) {
    auto* brush = new ModeA2Brush;
    voxel::RegisterVoxelExtension(brush);
    Build(kListRoom);
    BaseWidget* a1 = Find(ModeEntryName(kListRoom, "MODE_A1"));
    BaseWidget* a2 = Find(ModeEntryName(kListRoom, "MODE_A2"));
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ(a1->FindChild("PROPPANEL", false), nullptr);
    BaseWidget* menu = a2->FindChild("PROPPANEL", false);
    ASSERT_NE(menu, nullptr);
    MoveTo(20, 40);
    a2->SendEvent(kEventRightUp);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(Captions(menu), std::vector<std::string>{GetLocalizedText("DuplicateTool")});

    voxel::SetVoxelExtensionNameString(brush, "MODE_A2");  // a copy of the user's own under that name
    menu->State &= uint8_t(~kStateVisible);
    a2->SendEvent(kEventRightUp);
    DestroyDeadWidgets();
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{GetLocalizedText("DuplicateTool"),
                                                        GetLocalizedText("RenameTool"),
                                                        GetLocalizedText("RemoveTool")}));
    float top = 1e9f;
    for (const BaseWidget* c : menu->Children) top = std::min(top, c->Y);
    EXPECT_LT(top, 10) << "the rows of the earlier opening left their place empty";

    for (int i = voxel::VoxelExtensionCount(); i-- > 0;)
        if (voxel::VoxelExtensionAt(i) == brush) voxel::VoxelExtensionList.RemoveMember(i);
    voxel::InvalidateModeLists();
}

}  // namespace

namespace {

// The swatches show the pen's colours as they are: a panel widget's corners
// times its colour must give the colour, not its square.
TEST_F(ToolsPanel, TheSwatchesShowThePensColours) {
    const float saved[2][4] = {{opt::GeneralPen.Color[0], opt::GeneralPen.Color[1], opt::GeneralPen.Color[2], 1},
                               {opt::GeneralPen.Color2[0], opt::GeneralPen.Color2[1], opt::GeneralPen.Color2[2], 1}};
    // Pen colours hold blue first.
    const float primary[3] = {20 / 255.0f, 120 / 255.0f, 230 / 255.0f};
    const float secondary[3] = {200 / 255.0f, 90 / 255.0f, 20 / 255.0f};
    std::copy(primary, primary + 3, opt::GeneralPen.Color);
    std::copy(secondary, secondary + 3, opt::GeneralPen.Color2);
    Build(kGridRoom);
    std::vector<uint32_t> shown;
    for (BaseWidget* c : panel_->Children) {
        auto* p = dynamic_cast<PanelWidget*>(c);
        if (!p || p->Dead) continue;
        p->SendEvent(kEventPaint);
        for (uint32_t corner : p->Corners) shown.push_back(ModulateColour(corner, p->Colour));
    }
    // The kit's multiply (a x b / 256 a byte) may take one level off.
    auto has = [&](uint32_t c) {
        return std::any_of(shown.begin(), shown.end(), [c](uint32_t s) {
            for (int k = 0; k < 24; k += 8)
                if (std::abs(int(s >> k & 0xFF) - int(c >> k & 0xFF)) > 1) return false;
            return true;
        });
    };
    EXPECT_TRUE(has(0xFFE67814u));  // 230, 120, 20
    EXPECT_TRUE(has(0xFF145AC8u));  // 20, 90, 200
    std::copy(saved[0], saved[0] + 3, opt::GeneralPen.Color);
    std::copy(saved[1], saved[1] + 3, opt::GeneralPen.Color2);
}

}  // namespace
