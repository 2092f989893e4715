// The tool parameters panel: one dock panel per room that shows a record's
// members as a class panel, captioned by the caller's key, and thrown away
// when the active tool's mode changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/fill/fill_tool.h"
#include "paint/tools/smudge_tool.h"
#include "ClassEngine/baseclass.h"
#include "ui/kit/menus.h"
#include "ui/kit/localized_text.h"
#include "tests/paint/fake_tool.h"
#include "ui/kit/text_widgets.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/docking.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/quick_menu.h"
#include "ui/panels/tool_params_panel.h"
#include "ui/panels/tools_panel.h"
#include "ui/options/draw2d.h"
#include "voxel/settings/render_params.h"

namespace {

using namespace ui;

class ModalTool : public paint_testing::FakeTool {
public:
    int GetModeIndex() override { return mode; }
    int mode = 0;
};

class ToolParamsPanel : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        root_ = new DockSpace;
        root_->Width = 1000, root_->Height = 800;
        AddTopLevelWidget(root_);
        DockRoot() = root_;
        main_ = new BaseWidget;
        main_->Width = 1000, main_->Height = 800;
        main_->ScreenX = main_->ScreenY = 0;
        AddTopLevelWidget(main_);
        MainWindowWidget() = main_;
        static ModalTool* tool = [] {
            auto* t = new ModalTool;
            paint::RegisterTool(t, "ToolParamsPanelTool");
            return t;
        }();
        tool_ = tool;
        previous_ = paint::GetActiveTool();
        paint::ActivateToolByName("ToolParamsPanelTool");
        room_ = CurrentRoom();
        SetCurrentRoomIndex(5);
    }
    void TearDown() override {
        SetCurrentRoomIndex(room_);
        if (previous_) paint::ActivateToolByName(previous_->name.c_str());
        KitFixture::TearDown();
    }
    DockSpace* root_ = nullptr;
    BaseWidget* main_ = nullptr;
    ModalTool* tool_ = nullptr;
    paint::BasicTool* previous_ = nullptr;
    int room_ = 0;
};

TEST_F(ToolParamsPanel, TheRoomsPanelShowsTheRecordUnderTheCallersCaption) {
    ASSERT_EQ(paint::GetActiveTool(), tool_);
    ASSERT_TRUE(BuildToolParamsPanel(nullptr, "Render", &voxel::RenderParamsInstance()));
    BaseWidget* panel = main_->FindChild("TOOL_PARAM5", true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->AuxText, "Render") << "the tab's caption key";
    auto* header = static_cast<DockableHeader*>(FindDockableHeader(panel->GetParentWidget()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->ActiveTab, "TOOL_PARAM5");
    // The content holds the record's rows (its sliders and switches) at once.
    ASSERT_FALSE(panel->Children.empty());
    BaseWidget* content = panel->Children.back();
    EXPECT_GT(content->Children.size(), 10u);
    for (const char* row : {"$RenderParams::Lightness", "$RenderParams::WithoutShadow", "$RenderParams::Render"})
        EXPECT_TRUE(content->FindChild(row, false)) << row;
    // A floating panel is as tall as its rows, no taller than its default.
    EXPECT_LE(header->Height, 800 - 20);

    // Another mode of the active tool: the content goes at its next frame.
    tool_->mode = 1;
    SetCurrentWidget(content);
    content->SendEvent(kEventPaint);
    RestoreCurrentWidget();
    EXPECT_TRUE(content->Dead);
    // Built again, the panel is found by its name, not made twice.
    ASSERT_TRUE(BuildToolParamsPanel(nullptr, "Render", &voxel::RenderParamsInstance()));
    DestroyDeadWidgets();
    int panels = 0;
    for (BaseWidget* c : main_->Children)
        if (c && !c->Dead)
            for (BaseWidget* p : c->Children) panels += p && !p->Dead && p->Name == "TOOL_PARAM5";
    EXPECT_EQ(panels, 1);

    // The same key over frames keeps the content; a counted change of the
    // tool throws it away like another mode.
    BaseWidget* live = nullptr;
    for (BaseWidget* c : main_->Children)
        if (c && !c->Dead)
            for (BaseWidget* p : c->Children)
                if (p && !p->Dead && p->Name == "TOOL_PARAM5") live = p;
    ASSERT_TRUE(live && !live->Children.empty());
    content = live->Children.back();
    for (int frame = 0; frame < 3; ++frame) {
        SetCurrentWidget(content);
        content->SendEvent(kEventPaint);
        RestoreCurrentWidget();
    }
    EXPECT_FALSE(content->Dead);
    ToolParamsLayoutCount(tool_) = 1;
    SetCurrentWidget(content);
    content->SendEvent(kEventPaint);
    RestoreCurrentWidget();
    EXPECT_TRUE(content->Dead);
    ToolParamsLayoutCount(tool_) = 0;
}

// Tools of one room: two show the render parameters in the room's panel, one
// has none to show.
class ParamsTool : public paint_testing::FakeTool {
public:
    explicit ParamsTool(float key, bool params) : FakeTool(key), params(params) {}
    bool BuildOptionsPanel(BaseWidget* panel) override {
        return params && BuildToolParamsPanel(panel, "Render", &voxel::RenderParamsInstance());
    }
    bool params;
};

TEST_F(ToolParamsPanel, EverySwitchTakesTheOldToolsPanelAwayAndKeepsTheNewOne) {
    static ParamsTool* without = [] {
        auto* t = new ParamsTool(-2e9f, false);
        paint::RegisterTool(t, "ToolParamsPanelWithout");
        return t;
    }();
    static ParamsTool* with = [] {
        auto* t = new ParamsTool(-1e9f, true);
        paint::RegisterTool(t, "ToolParamsPanelWith");
        return t;
    }();
    static ParamsTool* other = [] {
        auto* t = new ParamsTool(-1.5e9f, true);
        paint::RegisterTool(t, "ToolParamsPanelOther");
        return t;
    }();
    without->roomIndex = with->roomIndex = other->roomIndex = 5;
    const auto registryIndex = [](paint::BasicTool* tool) {
        for (int i = 0; i < paint::ToolCount(); ++i)
            if (paint::ToolAt(i) == tool) return i;
        return -1;
    };
    BaseWidget options;
    OptionsPanel = &options;
    const auto shownPanel = [&]() -> BaseWidget* {
        BaseWidget* p = main_->FindChild("TOOL_PARAM5", true);
        if (!p || p->Dead || !p->IsVisible()) return nullptr;
        for (BaseWidget* up = p->GetParentWidget(); up; up = up->GetParentWidget())
            if (up->Dead || !up->IsVisible()) return nullptr;
        return p;
    };
    paint::ActivateToolByName("ToolParamsPanelWith");
    ASSERT_TRUE(shownPanel());
    // A click on the first icon: the next frame makes that tool current.
    SelectToolIcon(0);
    ActivateSelectedRoomTool();
    ASSERT_EQ(paint::GetActiveTool(), without);
    DestroyDeadWidgets();
    EXPECT_EQ(shownPanel(), nullptr) << "no empty panel under the old tool's caption";
    // Back to the tool with parameters: its panel is there again.
    paint::ActivateToolByName("ToolParamsPanelWith");
    BaseWidget* again = shownPanel();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->AuxText, "Render");

    // The quick menu activates by name, as hot keys and scripts do: the
    // panel goes the same way.
    ActivateRoundMenuTool(registryIndex(without));
    ASSERT_EQ(paint::GetActiveTool(), without);
    DestroyDeadWidgets();
    EXPECT_EQ(shownPanel(), nullptr) << "the quick menu leaves the old tool's panel";
    // From one tool with parameters to another: the panel the new tool has
    // just built survives the sweep.
    paint::ActivateToolByName("ToolParamsPanelWith");
    ASSERT_TRUE(shownPanel());
    ActivateRoundMenuTool(registryIndex(other));
    ASSERT_EQ(paint::GetActiveTool(), other);
    DestroyDeadWidgets();
    BaseWidget* built = shownPanel();
    ASSERT_TRUE(built) << "the new tool's own panel was taken away";
    EXPECT_FALSE(built->Children.empty());
    OptionsPanel = nullptr;
    without->roomIndex = with->roomIndex = other->roomIndex = -1;
}

// The smudge tool's parameters show its current mode's button pressed each
// time the rows are painted, also after the rows were made again.
TEST_F(ToolParamsPanel, TheSmudgePanelMarksTheCurrentModesButton) {
    paint::SmudgeTool& smudge = paint::GetSmudgeTool();
    ASSERT_TRUE(smudge.BuildOptionsPanel(nullptr));
    const int mode = paint::SmudgeTool::Mode;
    for (int m : {2, 0, 1}) {
        SCOPED_TRACE(m);
        BaseWidget* rows = ToolParamsContent();
        ASSERT_NE(rows, nullptr);
        paint::SmudgeTool::Mode = m;
        SetCurrentWidget(rows);
        rows->SendEvent(kEventPaint);
        RestoreCurrentWidget();
        std::vector<TextWidget*> buttons;
        std::vector<BaseWidget*> todo = {rows};
        while (!todo.empty()) {
            BaseWidget* w = todo.back();
            todo.pop_back();
            if (w->Dead) continue;
            if (auto* t = dynamic_cast<TextWidget*>(w); t && t->Name.find("SMUD_") != std::string::npos)
                buttons.push_back(t);
            for (auto it = w->Children.rbegin(); it != w->Children.rend(); ++it) todo.push_back(*it);
        }
        ASSERT_EQ(buttons.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[size_t(i)]->Pressed, i == m) << buttons[size_t(i)]->Name;
        if (m == 0) {
            // A new size makes the rows again: the new buttons are marked too.
            rows->GetParentWidget()->Width += 40;
        }
    }
    paint::SmudgeTool::Mode = mode;
}

// The gradient fill's two lists, in the panel at its default width, show
// every one of their entries whole (each character of the test's font is 8
// pixels wide): side by side, half the width cut the first entry short.
TEST_F(ToolParamsPanel, TheGradientListsShowTheirWholeTexts) {
    const bool lines = paint::FillTool::LinesMode;
    paint::FillTool::LinesMode = true;
    paint::FillTool& fill = paint::GetFillTool();
    ASSERT_TRUE(fill.BuildOptionsPanel(nullptr));
    std::vector<ComboBox*> combos;
    for (Enumerator* list : {EnumeratorRegistry::GetOrCreate("FGRTYPE"), EnumeratorRegistry::GetOrCreate("FGRSHAPE")}) {
        std::vector<BaseWidget*> todo = {ToolParamsContent()};
        ComboBox* found = nullptr;
        while (!todo.empty()) {
            BaseWidget* w = todo.back();
            todo.pop_back();
            if (!w || w->Dead) continue;
            if (auto* c = dynamic_cast<ComboBox*>(w); c && c->Values == list) found = c;
            for (BaseWidget* child : w->Children) todo.push_back(child);
        }
        ASSERT_NE(found, nullptr) << list->GetName(0);
        combos.push_back(found);
    }
    for (ComboBox* combo : combos) {
        const int saved = combo->Bound ? *combo->Bound : 0;
        for (int i = 0; i < combo->Values->GetCount(); ++i) {
            ASSERT_TRUE(combo->Bound);
            *combo->Bound = combo->Values->GetValue(i);
            combo->PaintCombo();  // as the frame paints it
            ASSERT_NE(combo->Display, nullptr);
            const std::string whole = GetLocalizedText(combo->Values->GetName(i));
            EXPECT_EQ(combo->Display->Text, whole);
            EXPECT_EQ(combo->Display->ShownText(), whole) << "in a list " << combo->Width << " pixels wide";
        }
        *combo->Bound = saved;
    }
    paint::FillTool::LinesMode = lines;
}

}  // namespace

