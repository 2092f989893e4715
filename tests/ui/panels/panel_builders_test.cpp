// Panel creation into dock groups, the tool panel layout and the tools' menu
// commands.
#include "ui/panels/panel_builders.h"

#include <memory>
#include <vector>

#include "tests/paint/fake_tool.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/grid2d.h"
#include "tests/support/dialogs.h"
#include "comms/core/winmain.h"
#include "comms/render/lifetime.h"
#include "platform/win32/window.h"
#include "comms/widgets/viewer.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/docking.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace {

using namespace ui;

class PanelBuilders : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        root_ = new DockSpace;
        root_->Width = 1000;
        root_->Height = 800;
        AddTopLevelWidget(root_);
        DockRoot() = root_;
        main_ = new BaseWidget;
        main_->Width = 1000;
        main_->Height = 800;
        AddTopLevelWidget(main_);
        MainWindowWidget() = main_;
    }
    // The live panels of that name under the main widget, docked or not.
    int CountPanels(const BaseWidget* under, const std::string& name) {
        int n = 0;
        for (const BaseWidget* c : under->Children) {
            if (c->Dead) continue;
            if (c->Name == name) ++n;
            n += CountPanels(c, name);
        }
        return n;
    }
    DockSpace* root_ = nullptr;
    BaseWidget* main_ = nullptr;
};

TEST(PanelDockGroups, NamesChooseTheirGroup) {
    const struct {
        const char *name, *group, *dock;
    } cases[] = {{"Materials", "OTHER", "MTLINFO"}, {"Mask", "", "MTLINFO"},       {"Layers", "X", "LAYINFO"},
                 {"Blending", "X", "LAYINFO"},     {"PenOpt", "X", "PENINFO"},     {"STRIPS", "X", "PENINFO"},
                 {"VOX_TOOL_PARAM_1", "X", "VOX_TOOL_PARAM_1"}, {"materials", "X", "X"}, {"Layers2", "G", "G"}};
    for (const auto& c : cases) EXPECT_EQ(PanelDockGroup(c.name, c.group), c.dock) << c.name;
}

TEST_F(PanelBuilders, DockedPanelsGoIntoTheirGroupAndReplaceTheOlderOne) {
    FrameWidget* first = CreatePanel("Materials", "ELSEWHERE", "MTL", 10, 40, 200, 300, false, 0, 0, 0, 0, false,
                                     false, true);
    ASSERT_NE(first, nullptr);
    BaseWidget* dock = first->GetParentWidget();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->Name, "MTLINFO_SINGLE");
    EXPECT_EQ(dock->Width, 200);  // the new dock takes the panel's rectangle
    EXPECT_EQ(dock->Height, 328);
    EXPECT_EQ(first->Y, 31);
    FrameWidget* again = CreatePanel("Materials", "ELSEWHERE", "MTL", 10, 40, 200, 300, false, 0, 0, 0, 0, false,
                                     false, true);
    EXPECT_EQ(again->GetParentWidget(), dock);
    EXPECT_EQ(CountPanels(main_, "Materials"), 1);

    FrameWidget* own = CreatePanel("VOX_TOOL_PARAM", "G", "P", 0, 0, 100, 100, false, 0, 0, 0, 0, false, false, true);
    EXPECT_EQ(own->GetParentWidget()->Name, "VOX_TOOL_PARAM_SINGLE");
}

TEST_F(PanelBuilders, FloatingPanelsCarryATitleAndGoOnTop) {
    BaseWidget* other = main_->AddChild(new BaseWidget);
    FrameWidget* panel = CreatePanel("NAVIGATOR", "", "Navy", -400, 64, 100, 32, false, 0, 0, 0, 0, false, false,
                                     false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(main_->Children.front(), panel);
    EXPECT_EQ(main_->Children.back(), other);
    ASSERT_FALSE(panel->Children.empty());
    EXPECT_LT(panel->Children[0]->Y, 0);  // the title sits above the panel
    CreatePanel("NAVIGATOR", "", "Navy", -400, 64, 100, 32, false, 0, 0, 0, 0, false, false, false);
    EXPECT_EQ(CountPanels(main_, "NAVIGATOR"), 1);
}

TEST_F(PanelBuilders, NewPanelsOpenBelowTheMenuAndPenBars) {
    // The two bars of the interface, 24 pixels each, at the top of the main widget.
    MenuBarWidget() = static_cast<FrameWidget*>(main_->AddChild(new FrameWidget));
    MenuBarWidget()->Width = 1000, MenuBarWidget()->Height = 24;
    PenBarWidget() = static_cast<FrameWidget*>(main_->AddChild(new FrameWidget));
    PenBarWidget()->Y = 24, PenBarWidget()->Width = 1000, PenBarWidget()->Height = 24;
    // A dock window asked for at the top (the volume layers of a work area
    // not laid out yet) opens under the bars, header included.
    FrameWidget* docked = CreatePanel("VoxTree", "VoxTree", "VoxTree", 300, 16, 300, 300, false, 0, 0, 0, 0, false,
                                      false, true);
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(docked->GetParentWidget()->Y, 48);
    // A floating panel: its title lies above it, below the bars.
    FrameWidget* floating = CreatePanel("NAVIGATOR", "", "Navy", 100, 0, 100, 32, false, 0, 0, 0, 0, false, false,
                                        false);
    ASSERT_NE(floating, nullptr);
    ASSERT_FALSE(floating->Children.empty());
    EXPECT_GE(floating->Y + floating->Children[0]->Y, 48);
    // Asked for lower down, both stay where they were asked to be.
    FrameWidget* low = CreatePanel("Shaders", "Shaders", "Shaders", 300, 200, 200, 200, false, 0, 0, 0, 0, false,
                                   false, true);
    EXPECT_EQ(low->GetParentWidget()->Y, 185);
    EXPECT_EQ(CreatePanel("NAVIGATOR", "", "Navy", 100, 300, 100, 32, false, 0, 0, 0, 0, false, false, false)->Y, 300);
    // The main widget stands at the right edge, its children reaching left:
    // a window asked for at its origin opens inside the view all the same.
    main_->X = 928;
    FrameWidget* picker = CreatePanel("Picker", "Picker", "Picker", 0, 0, 206, 292, false, 0, 0, 0, 0, false, false,
                                      true);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(main_->X + picker->GetParentWidget()->X + 206, 1000);
    main_->X = 0;
    MenuBarWidget() = nullptr;
    PenBarWidget() = nullptr;
}

// A tool with three modes under a heading.
class ModeTool : public paint_testing::FakeTool {
public:
    Enumerator* GetModeList() override {
        Enumerator* e = EnumeratorRegistry::GetOrCreate("PANEL_LAYOUT_MODES");
        if (e->GetCount() == 0)
            for (const char* name : {"*HEADING", "MODE_ONE", "MODE_TWO", "MODE_THREE_LONGER"}) e->AddName(name);
        return e;
    }
};

// A popup slider's frame is see-through by half whatever the theme's own
// alpha; the slider fills it but for a 3-pixel margin on the left.
TEST_F(PanelBuilders, PopupSliderFrameIsHalfSeeThroughInEveryTheme) {
    const uint32_t saved = opt::InterfaceColor1;
    const struct {
        uint32_t theme, frame;
    } cases[] = {{0xFF102030u, 0x80102030u}, {0x40405060u, 0x80405060u}, {0x00A0B0C0u, 0x80A0B0C0u}};
    for (const auto& c : cases) {
        opt::InterfaceColor1 = c.theme;
        float value = 0.5f;
        FrameWidget* frame = AddFloatingSlider("PEN_DEPTH", &value, 0, 1, 1);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Colour, c.frame) << std::hex << c.theme;
        EXPECT_EQ(frame->Name, "PEN_DEPTH_FW");
        EXPECT_EQ(frame->Width, 260);
        EXPECT_EQ(frame->Height, 22);
        EXPECT_FALSE(frame->IsVisible());
        ASSERT_EQ(frame->Children.size(), 1u);
        EXPECT_EQ(frame->Children[0]->X, 3);
        EXPECT_EQ(frame->Children[0]->Width, 258);
    }
    opt::InterfaceColor1 = saved;
    // Each build replaced the one before.
    EXPECT_EQ(CountPanels(main_, "PEN_DEPTH_FW"), 1);
}

TEST_F(PanelBuilders, ToolPanelLayout) {
    // Tools of a room of their own.
    static std::vector<std::unique_ptr<paint_testing::FakeTool>> tools;
    constexpr int kRoom = 71, kSingleRoom = 72;
    if (tools.empty()) {
        for (int i = 0; i < 31; ++i) {
            tools.push_back(i < 30 ? std::make_unique<paint_testing::FakeTool>() : std::make_unique<ModeTool>());
            const std::string name = "PanelLayoutTool" + std::to_string(i);
            paint::RegisterTool(tools.back().get(), name.c_str());
        }
    }
    for (int i = 0; i < 31; ++i) tools[i]->roomIndex = i < 30 ? kRoom : kSingleRoom;
    const bool narrow = opt::NarrowLeftPanel;
    const int iconic = opt::IconicUI;
    opt::NarrowLeftPanel = false;

    SetCurrentRoomIndex(kRoom);
    SetViewRect({0, 0, 1000, 600});  // 32 x 35 > 570
    EXPECT_EQ(ComputeToolPanelLayout(false), 30);
    EXPECT_EQ(ToolPanel().columns, 2);
    EXPECT_EQ(ToolPanel().width, 64);
    SetViewRect({0, 0, 1000, 1400});
    ComputeToolPanelLayout(false);
    EXPECT_EQ(ToolPanel().columns, 1);
    EXPECT_EQ(ToolPanel().width, 38);

    // A single tool: the widest mode name (8 pixels a character), or the
    // fixed width of "IconicUI" 3 and 4.
    SetCurrentRoomIndex(kSingleRoom);
    opt::IconicUI = 0;
    EXPECT_EQ(ComputeToolPanelLayout(false), 1);
    EXPECT_EQ(ToolPanel().width, 17 * 8 + 4 + 6);
    opt::IconicUI = 3;
    ComputeToolPanelLayout(false);
    EXPECT_EQ(ToolPanel().width, 112 + 6);
    EXPECT_EQ(ComputeToolPanelLayout(true), 1);  // forced: plain
    EXPECT_EQ(ToolPanel().width, 17 * 8 + 4 + 6);
    opt::NarrowLeftPanel = true;
    EXPECT_EQ(ComputeToolPanelLayout(false), 0);
    EXPECT_EQ(ToolPanel().width, ToolPanel().narrowWidth);

    opt::NarrowLeftPanel = narrow;
    opt::IconicUI = iconic;
    for (auto& t : tools) t->roomIndex = 1000;
    SetCurrentRoomIndex(0);
}

// The four fields of the grid's value panel each ask for their value beside
// the field (the field's place + (64, 8)) with the value shown, and store a
// confirmed number; a cancelled box changes nothing.
TEST_F(PanelBuilders, TheGridValueFieldsEditTheirValuesBesideTheField) {
    const Grid2DState savedGrid = Grid2D();
    const int savedSize = opt::Grid2DSize;
    Grid2D() = Grid2DState();
    opt::Grid2DSize = 20;
    comms::cViewer camera;  // a view 600 pixels high
    camera.params.viewport[3] = 600;
    comms::cRender::SetCurrentCamera(&camera);
    FrameWidget* panel = BuildTransformValuePanel();
    ASSERT_NE(panel, nullptr);
    DrawFrame();
    std::vector<BaseWidget*> fields;
    for (BaseWidget* c : panel->Children)
        if (!c->Dead && dynamic_cast<TextWidget*>(c) && c->Hint == "CLICK_TO_CHANGE") fields.push_back(c);
    ASSERT_EQ(fields.size(), 4u);
    std::string typed, shown;
    bool confirm = true;
    int boxX = 0, boxY = 0;
    testing_support::ScriptedDialogs boxes;
    boxes.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        shown = r.text, boxX = r.x, boxY = r.y;
        if (!confirm) return false;
        *out = typed;
        return true;
    };
    typed = "90";
    EXPECT_TRUE(fields[0]->SendEvent(kEventLeftDown));
    EXPECT_EQ(shown, "0.0");
    win32::Point beside{int(fields[0]->ScreenX + 64), 600 - int(fields[0]->ScreenY + 8)};
    win32::ClientToScreen(comms::GetMainWindow(), &beside);
    EXPECT_EQ(boxX, beside.x);
    EXPECT_EQ(boxY, beside.y);
    EXPECT_NEAR(Grid2D().rotation, 1.5707964f, 1e-6f);
    typed = "12,5";  // a comma counts as the decimal point
    fields[1]->SendEvent(kEventLeftDown);
    EXPECT_FLOAT_EQ(Grid2D().originX, 12.5f);
    typed = "-3";
    fields[2]->SendEvent(kEventLeftDown);
    EXPECT_FLOAT_EQ(Grid2D().originY, -3.0f);
    typed = "10";
    fields[3]->SendEvent(kEventLeftDown);
    EXPECT_EQ(shown, "20.0");
    EXPECT_FLOAT_EQ(Grid2D().scale, 0.5f);
    confirm = false;
    typed = "77";
    fields[2]->SendEvent(kEventLeftDown);
    EXPECT_FLOAT_EQ(Grid2D().originY, -3.0f);

    comms::cRender::SetCurrentCamera(nullptr);
    Grid2D() = savedGrid;
    opt::Grid2DSize = savedSize;
}

}  // namespace
