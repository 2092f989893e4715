// The Layers and Blending docks, the Layers and Textures menus and the
// texture editor's view.
#include <gtest/gtest.h>

#include "script/commands.h"
#include "ui/panels/scene_list_panels.h"
#include "ui/menus/room_commands.h"

#include <algorithm>
#include <type_traits>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/baseclass.h"
#include "app/input/input_queries.h"
#include "paint/layers/layers.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/commands.h"
#include "ui/commands/layer_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/scene_panels.h"
#include "ui/kit/docking.h"
#include "ui/kit/hints.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/file_menu.h"
#include "ui/panels/layers_panel.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/menus/menu_bar.h"
#include "ui/panels/texture_editor.h"
#include "ui/options/option_values.h"

namespace {

using kit_testing::KitFixture;
using scene::PaintScene;
using ui::BaseWidget;
using ui::TextMenu;

PaintScene& S() { return scene::AppScene; }

bool HasCallback(const BaseWidget* w, int event) {
    return w && std::any_of(w->Callbacks.begin(), w->Callbacks.end(),
                            [event](const ui::WBaseCallback* c) { return c && c->Event == event; });
}

BaseWidget* Find(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = Find(c, name)) return f;
    }
    return nullptr;
}

std::vector<std::string> Names(const BaseWidget* dropDown) {
    std::vector<std::string> out;
    for (const BaseWidget* c : dropDown->Children)
        if (c && !c->Dead && !c->Name.empty() && c->Name != "HOLDER") out.push_back(c->Name);
    return out;
}

class LayerPanels : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        savedBeta = ui::opt::ShowBetaTools;
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::SetCurrentRoomIndex(0);
        S().Clear(false);
        ui::BuildMainInterface();
    }
    void TearDown() override {
        // The tests switch the beta tools on and off; the tools panel and the
        // menus of later suites list by the setting they found.
        ui::opt::ShowBetaTools = savedBeta;
        S().Clear(false);
        ui::LayersDock() = ui::BlendingDock() = nullptr;
        ui::TextureEditorPanel() = nullptr;  // its dock goes with the widgets
        ForgetMainInterface();
        KitFixture::TearDown();
    }
    bool savedBeta = false;
    // Layers 0 .. count-1 from the bottom, the top one current.
    static void MakeLayers(int count) {
        if (S().Faces.NValues == 0) S().Faces.Add(scene::FacePatch{});
        for (int i = 0; i < count; ++i) paint::AddLayer(S(), true, -1, -1);
        ui::SelectLayer(S().CurrentLayerId);
    }
    // A render target that keeps a texel store: the model is painted per
    // pixel.
    static void MakePerPixel() {
        auto* rt = new scene::MRenderTarget;
        rt->rtSizeX = rt->rtSizeY = 256;
        rt->Name.Set("main");
        rt->Grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(rt->Grid->Init(32, 32));
        rt->Grid->Scene = &S();
        S().RenderTargets.Add(rt);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ui::BuildLayersPanel();
            ui::DestroyDeadWidgets();
        }
    }
    testing_support::TempUserDataFolder folder;
};

TEST_F(LayerPanels, NoDocksBeforeThePaintModelHasFaces) {
    // A scene of volumes only: the menu bar's request makes no empty docks.
    ui::EnsureLayerPanels();
    Frames(2);
    EXPECT_EQ(ui::LayersDock(), nullptr);
    EXPECT_EQ(ui::BlendingDock(), nullptr);
    MakeLayers(1);
    Frames(2);
    EXPECT_NE(ui::LayersDock(), nullptr);
    EXPECT_NE(ui::BlendingDock(), nullptr);
}

TEST_F(LayerPanels, EachRowHasWhatItsPlaceAndThePaintingModeAllow) {
    struct Case {
        bool perPixel;
        int index;
        bool full, mergeDown;
    };
    for (const Case& c : {Case{false, 0, false, false}, Case{false, 1, true, false}, Case{false, 2, true, true},
                          Case{true, 0, true, false}, Case{true, 1, true, false}, Case{true, 3, true, true}}) {
        SCOPED_TRACE(testing::Message() << "per pixel " << c.perPixel << " index " << c.index);
        S().Clear(false);
        if (c.perPixel) MakePerPixel();
        MakeLayers(4);
        ui::KeptLayerListHash() = -1;
        Frames(1);
        const int id = S().Layers[c.index]->LayerID;
        BaseWidget* row = Find(ui::LayersDock(), "layer" + std::to_string(id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Find(ui::LayersDock(), "eye" + std::to_string(id)) != nullptr, c.full);
        // The name takes the double click that renames.
        EXPECT_EQ(HasCallback(Find(row, "LayerName"), ui::kEventLeftDouble), c.full);
        BaseWidget* handle = Find(row, "LayerHandle");
        ASSERT_NE(handle, nullptr);
        // Only a movable handle takes the move cursor.
        EXPECT_EQ(handle->Cursor == 1, c.full);
        auto* menu = static_cast<TextMenu*>(Find(row, "$MENU_LayerRowMenu"));
        ASSERT_EQ(menu != nullptr, c.full);
        if (!menu) continue;
        const std::vector<std::string> items = Names(menu->DropDown);
        EXPECT_EQ(std::count(items.begin(), items.end(), "MERGE_DOWN"), c.mergeDown ? 1 : 0);
        EXPECT_EQ(std::count(items.begin(), items.end(), "MERGE_UP"), 1);
        // Context items are plain: hot keys and scripts never reach them.
        EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const std::string& n) { return n[0] == '$'; }));
    }
}

TEST_F(LayerPanels, TheDocksRebuildOnlyWhenWhatShapesThemChanges) {
    MakeLayers(3);
    Frames(1);
    ASSERT_NE(ui::LayersDock(), nullptr);
    ASSERT_NE(ui::BlendingDock(), nullptr);
    int list = ui::KeptLayerListHash(), blend = ui::KeptBlendingHash();
    auto rebuilt = [&](bool expectList, bool expectBlend) {
        Frames(1);
        EXPECT_EQ(ui::KeptLayerListHash() != list, expectList);
        EXPECT_EQ(ui::KeptBlendingHash() != blend, expectBlend);
        list = ui::KeptLayerListHash();
        blend = ui::KeptBlendingHash();
    };
    scene::OneLayerInfo* top = S().Layers[2];
    // Same length: neither dock; another length: the Blending dock only.
    top->Name.Set("Layer X");
    rebuilt(false, false);
    top->Name.Set("Longer name");
    rebuilt(false, true);
    // Visibility and opacity live in per-frame callbacks.
    top->Visible = false;
    top->ColorTransparency = 0.5f;
    rebuilt(false, false);
    ui::MoveLayerDownCommand(-1);
    rebuilt(true, true);
    ui::SelectLayer(-65536);
    rebuilt(true, true);
    ui::DeleteLayerCommand(-1);
    rebuilt(true, true);
    // A hidden Layers dock waits until it shows again.
    ui::LayersDock()->State &= uint8_t(~ui::kStateVisible);
    ui::SelectLayer(-65536);
    Frames(1);
    EXPECT_EQ(ui::KeptLayerListHash(), list);
    ui::LayersDock()->State |= ui::kStateVisible;
    Frames(1);
    EXPECT_NE(ui::KeptLayerListHash(), list);
}

// The Blending dock shows the current layer's record; selecting another
// layer shows that one's.
TEST_F(LayerPanels, TheBlendingDockShowsTheCurrentLayersRecord) {
    MakeLayers(3);
    Frames(1);
    ASSERT_NE(ui::BlendingDock(), nullptr);
    auto opacity = [] {
        ui::BaseWidget* w = ui::BlendingDock()->FindChild("$OneLayerInfo::ColorTransparency", true);
        return w && !w->Dead ? w : nullptr;
    };
    ASSERT_NE(opacity(), nullptr);
    ui::SelectLayer(S().Layers[1]->LayerID);
    Frames(1);
    EXPECT_NE(opacity(), nullptr);
}

// An opacity reads the same wherever the user sets it: in percent, as the
// pen bar shows the pen's. A layer at a quarter reads "25%" in the Blending
// dock and on the Layers dock's sliders alike.
TEST_F(LayerPanels, LayerOpacitiesReadInPercentAsThePensDoes) {
    MakeLayers(2);
    S().Layers[1]->ColorTransparency = 0.25f;
    S().Layers[1]->DepthTransparency = 0.5f;
    ui::SelectLayer(S().Layers[1]->LayerID);
    Frames(1);
    ASSERT_NE(ui::LayersDock(), nullptr);
    ASSERT_NE(ui::BlendingDock(), nullptr);
    ui::LayersDock()->Width = 300;
    Frames(1);
    auto shown = [](BaseWidget* w) {
        auto* s = dynamic_cast<ui::SimpleSlider*>(w);
        return s ? s->ValueText(s->Display(s->Value())) : std::string("no slider");
    };
    auto slider = [](BaseWidget* root, const std::string& name) -> BaseWidget* {
        BaseWidget* w = root ? root->FindChild(name, true) : nullptr;
        if (!w || w->Dead) return nullptr;
        if (dynamic_cast<ui::SimpleSlider*>(w)) return w;
        for (BaseWidget* c : w->Children)
            if (c && !c->Dead && dynamic_cast<ui::SimpleSlider*>(c)) return c;
        return w;
    };
    EXPECT_EQ(shown(slider(ui::BlendingDock(), "$OneLayerInfo::ColorTransparency")), "25%");
    EXPECT_EQ(shown(slider(ui::BlendingDock(), "$OneLayerInfo::DepthTransparency")), "50%");
    EXPECT_EQ(shown(Find(ui::LayersDock(), "COLOR_OPACITY")), "25%");
    EXPECT_EQ(shown(Find(ui::LayersDock(), "GEOMETRY_MOD")), "50%");
}

// A page layout gives each shown panel of a floating window its own window:
// the layer docks come back as the two tabs of one "LAYINFO" window, Layers
// in front; a dock torn off by hand keeps its own.
TEST_F(LayerPanels, TheLayerDocksStayTabsOfOneWindowAfterAPageLayout) {
    MakeLayers(1);
    Frames(2);
    ASSERT_EQ(ui::LayersDock()->GetParentWidget(), ui::BlendingDock()->GetParentWidget());
    for (bool tornOff : {false, true}) {
        ui::LayersDock()->State |= ui::kStateVisible;
        ui::BlendingDock()->State |= ui::kStateVisible;
        ui::SplitIntoSingleWindows(ui::LayersDock()->GetParentWidget());
        ASSERT_NE(ui::LayersDock()->GetParentWidget(), ui::BlendingDock()->GetParentWidget()) << tornOff;
        if (tornOff) ui::BlendingDock()->Flags2 |= ui::kFlag2WasUndocked;
        Frames(2);
        BaseWidget* window = ui::LayersDock()->GetParentWidget();
        EXPECT_EQ(ui::BlendingDock()->GetParentWidget() == window, !tornOff);
        if (tornOff) continue;
        EXPECT_EQ(window->Name, "LAYINFO");
        EXPECT_EQ(static_cast<ui::DockableHeader*>(window)->ActiveTab, "Layers");
        const std::vector<ui::FrameWidget*> tabs = ui::TabPanels(window);
        ASSERT_EQ(tabs.size(), 2u);
        EXPECT_EQ(tabs[0], ui::BlendingDock());
        EXPECT_EQ(tabs[1], ui::LayersDock());
    }
}

// A button of the bar lights up under the pointer and is clear otherwise.
TEST_F(LayerPanels, TheBarButtonsLightUpUnderThePointer) {
    MakeLayers(2);
    Frames(1);
    BaseWidget* button = Find(ui::LayersDock(), "LayerButton2");
    ASSERT_NE(button, nullptr);
    button->State |= ui::kStateHovered;
    button->SendEvent(ui::kEventPaint);
    EXPECT_EQ(button->Colour, 0x60FFFFFFu);
    button->State &= uint8_t(~ui::kStateHovered);
    button->SendEvent(ui::kEventPaint);
    EXPECT_EQ(button->Colour, 0u);
}

TEST_F(LayerPanels, ASmallDockKeepsTheBarAndLeavesTheRowsOut) {
    MakeLayers(2);
    Frames(1);
    BaseWidget* dock = ui::LayersDock();
    ASSERT_NE(dock, nullptr);
    for (float height : {200.0f, 85.0f, 60.0f}) {
        SCOPED_TRACE(height);
        dock->Height = height;
        Frames(1);
        EXPECT_EQ(Find(dock, "LayerList") != nullptr, height - 69 > 16);
        EXPECT_NE(Find(dock, "LayerButton0"), nullptr);
    }
    // The opacity sliders only past 200 pixels.
    for (float width : {200.0f, 201.0f}) {
        dock->Width = width;
        Frames(1);
        EXPECT_EQ(Find(dock, "COLOR_OPACITY") != nullptr, width > 200);
        EXPECT_EQ(Find(dock, "GEOMETRY_MOD") != nullptr, width > 200);
    }
}

TEST_F(LayerPanels, BetaKeysNameTheLastColourModesWithoutTheBetaTools) {
    MakeLayers(1);
    for (bool beta : {false, true}) {
        ui::opt::ShowBetaTools = beta;
        ui::KeptLayerListHash() = -1;
        Frames(1);
        auto* combo = static_cast<ui::ComboBox*>(Find(ui::LayersDock(), "LayerColorOp"));
        ASSERT_NE(combo, nullptr);
        std::vector<std::string> items;
        for (BaseWidget* c : combo->DropDown->Children)
            if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !c->Dead && !c->Name.empty()) items.push_back(c->Name);
        ASSERT_GE(items.size(), 30u);
        EXPECT_NE(items[27].find(beta ? "LOP_COLORSPECULAR" : "LOP_COLORSPECULAR_BETA"), std::string::npos);
        EXPECT_EQ(items[29].find("_BETA") != std::string::npos, !beta);
    }
    ui::opt::ShowBetaTools = false;
}

TEST_F(LayerPanels, ThePanelsSyncLeavesLayerIdsToTheReaderAndEditsReachTheLayer) {
    MakeLayers(3);
    // The ids are the scene reader's to repair, with the face and texel data
    // that name them: renumbering a layer here alone would hand it the
    // paint of another id.
    S().Layers[1]->LayerID = -4;
    S().Layers[2]->LayerID = 0;  // a second layer 0
    ui::SyncCurrentLayerEdits();
    EXPECT_EQ(S().Layers[1]->LayerID, -4);
    EXPECT_EQ(S().Layers[2]->LayerID, 0);
    S().Layers[1]->LayerID = 1;
    S().Layers[2]->LayerID = 2;
    S().RebuildLayerIndex();

    ui::SelectLayer(S().Layers[2]->LayerID);
    ui::CurrentLayerEdits().ColorTransparency.edited = 0.25f;
    ui::SyncCurrentLayerEdits();
    EXPECT_FLOAT_EQ(S().Layers[2]->ColorTransparency, 0.25f);
    // A change made in the record itself comes back into the edit values.
    S().Layers[2]->DepthOp = 3;
    ui::SyncCurrentLayerEdits();
    EXPECT_EQ(ui::CurrentLayerEdits().DepthOp.edited, 3);
}

TEST_F(LayerPanels, DeletingALayerSelectsTheOneBelowTheCurrentLayersPlace) {
    MakeLayers(5);
    std::vector<int> ids;
    for (int i = 0; i < S().Layers.NValues; ++i) ids.push_back(S().Layers[i]->LayerID);
    ASSERT_GE(ids.size(), 5u);
    ASSERT_GT(ids[1], 0);
    // The current layer at place 3; the layer at place 1 is deleted: the
    // layer now at place 2 (the current one) takes over.
    ui::SelectLayer(ids[3]);
    ui::DeleteLayerCommand(ids[1]);
    EXPECT_EQ(S().CurrentLayerId, ids[3]);
    // The current layer itself: the one below it.
    ui::DeleteLayerCommand(-1);
    EXPECT_EQ(S().CurrentLayerId, ids[2]);
}

TEST_F(LayerPanels, AClickOnALayerRowLeavesNoHeldButtonForTheView) {
    MakeLayers(2);
    const int first = S().Layers[1]->LayerID;
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl-click" : "click");
        ui::Input().ViewPress = true;
        if (ctrl) Hold(win32::VK_CONTROL, true);
        ui::LayerItemClick(first);
        if (ctrl) Hold(win32::VK_CONTROL, false);
        EXPECT_FALSE(ui::Input().ViewPress);
    }
    EXPECT_EQ(S().CurrentLayerId, first);
}

TEST_F(LayerPanels, TheNameLightsOnItsOwnHoverAndTheRowUnderADragIsHalfClear) {
    MakeLayers(3);
    Frames(1);
    ASSERT_GE(S().Layers.NValues, 3);
    const int lower = S().Layers[1]->LayerID, upper = S().Layers[2]->LayerID;
    BaseWidget* row = Find(ui::LayersDock(), ui::kLayerRowPrefix + std::to_string(lower));
    BaseWidget* other = Find(ui::LayersDock(), ui::kLayerRowPrefix + std::to_string(upper));
    ASSERT_TRUE(row && other);
    auto* name = dynamic_cast<ui::TextWidget*>(Find(row, "LayerName"));
    ASSERT_TRUE(name);
    auto draw = [&] {
        ui::SetCurrentWidget(name);
        ui::LayerNameDraw(1);
        ui::RestoreCurrentWidget();
    };
    // The hovered row's hint waits for no delay.
    ui::TooltipAnchor& hint = ui::Tooltip();
    hint.set = true;
    hint.time = kit_testing::g_now;
    row->State |= ui::kStateHovered;
    ui::SetCurrentWidget(row);
    ui::LayerRowSelectDraw(lower);
    ui::RestoreCurrentWidget();
    EXPECT_LE(hint.time + ui::kTooltipDelayMs + 255, kit_testing::g_now);
    row->State &= uint8_t(~ui::kStateHovered);
    hint = ui::TooltipAnchor{};
    ASSERT_EQ(S().CurrentLayerId, upper);
    // The row hovered, not its name: the name keeps the normal colour.
    row->State |= ui::kStateHovered;
    draw();
    EXPECT_EQ(name->TextColour, ui::opt::FontColor1);
    name->State |= ui::kStateHovered;
    draw();
    EXPECT_EQ(name->TextColour, ui::opt::FontHighlightColor1);
    EXPECT_EQ(name->Text, S().Layers[1]->Name.c_str());
    // Another row dragged over this one: this row's back colour at half
    // alpha; away from it, opaque again.
    row->Colour = 0xFF123456u;
    ui::DraggedWidget() = other;
    ui::Input().MouseX = int(row->ScreenX + 5), ui::Input().MouseY = int(row->ScreenY + 5);
    draw();
    EXPECT_EQ(row->Colour, 0x80123456u);
    ui::Input().MouseY = int(row->ScreenY + row->Height + 40);
    draw();
    EXPECT_EQ(row->Colour, 0xFF123456u);
    ui::DraggedWidget() = nullptr;
    // A double click beside the name is taken and renames nothing.
    const std::string before = S().Layers[1]->Name.c_str();
    ui::SetCurrentWidget(name);
    EXPECT_TRUE(ui::RenameLayer(1));
    ui::RestoreCurrentWidget();
    EXPECT_EQ(S().Layers[1]->Name.c_str(), before);
}

// A panel edit, however many frames a slider drag lasts, is one undo step,
// and undoing it gives the layer its value from before the edit back. The
// combos' ints once took their snapshot after the change, so undoing them
// restored nothing.
TEST_F(LayerPanels, OnePanelEditIsOneUndoStepThatTakesItBack) {
    scene::RegisterPaintSceneClasses();
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::RegisterUndoMakers();
    struct Case {
        const char* what;
        void (*set)(ui::LayerEdits&, float);
        float (*get)(const scene::OneLayerInfo&);
        std::vector<float> frames;  // the values of a drag, frame by frame
    };
    const Case cases[] = {
        {"brightness slider", [](ui::LayerEdits& e, float v) { e.Brightness.edited = v; },
         [](const scene::OneLayerInfo& l) { return l.Brightness; }, {0.1f, 0.2f, 0.3f}},
        {"colour opacity slider", [](ui::LayerEdits& e, float v) { e.ColorTransparency.edited = v; },
         [](const scene::OneLayerInfo& l) { return l.ColorTransparency; }, {0.5f}},
        {"blend mode combo", [](ui::LayerEdits& e, float v) { e.ColorOp.edited = int(v); },
         [](const scene::OneLayerInfo& l) { return float(l.ColorOp); }, {2}},
        {"depth mode combo", [](ui::LayerEdits& e, float v) { e.DepthOp.edited = int(v); },
         [](const scene::OneLayerInfo& l) { return float(l.DepthOp); }, {1, 2}},
        {"inverse linkage switch", [](ui::LayerEdits& e, float v) { e.InverseLinkage.edited = v != 0; },
         [](const scene::OneLayerInfo& l) { return l.InverseLinkage ? 1.0f : 0.0f; }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S().Clear(false);
        MakeLayers(3);
        scene::OneLayerInfo* layer = S().GetLayerById(S().CurrentLayerId);
        ASSERT_NE(layer, nullptr);
        const float before = c.get(*layer);
        const int count = S().Layers.NValues;
        const int steps = scene::UndoStore().cursor;
        app::SetHeldLeftButton(true);
        for (float v : c.frames) {
            c.set(ui::CurrentLayerEdits(), v);
            ui::SyncCurrentLayerEdits();
            EXPECT_FLOAT_EQ(c.get(*layer), v) << "the layer follows the drag at once";
        }
        EXPECT_EQ(scene::UndoStore().cursor, steps) << "no step while the button is held";
        app::SetHeldLeftButton(false);
        ui::SyncCurrentLayerEdits();
        ui::SyncCurrentLayerEdits();
        ASSERT_EQ(scene::UndoStore().cursor, steps + 1);
        WaitForAsyncWrites();
        scene::UndoStep();
        ASSERT_EQ(S().Layers.NValues, count);
        layer = S().GetLayerById(S().CurrentLayerId);
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(c.get(*layer), before);
        ui::SyncCurrentLayerEdits();
        EXPECT_FLOAT_EQ(c.get(*layer), before) << "the edit values came back with the undo";
    }
    // Selecting another layer only reloads the values: no step.
    const int steps = scene::UndoStore().cursor;
    S().Layers[1]->Brightness = 0.7f;
    ui::SelectLayer(S().Layers[1]->LayerID);
    ui::SyncCurrentLayerEdits();
    EXPECT_FLOAT_EQ(ui::CurrentLayerEdits().Brightness.edited, 0.7f);
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
}

// The Blending dock edits the layer record itself: each of its edits is an
// undo step of its own, so that after the blend mode set in the Layers dock
// and a value dragged in the Blending dock one Ctrl+Z takes back the value
// alone and a second one the blend mode. The Blending dock's edits once wrote
// no step, and one Ctrl+Z took back both.
TEST_F(LayerPanels, EachBlendingDockEditIsAnUndoStepOfItsOwn) {
    scene::RegisterPaintSceneClasses();
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::RegisterUndoMakers();
    struct Case {
        const char* member;
        std::vector<float> frames;  // the values of a drag, frame by frame
    };
    const Case cases[] = {
        {"ColorTransparency", {0.9f, 0.8f, 0.76f}}, {"DepthTransparency", {1.3f, 1.6f}},
        {"EmbossPower", {0.2f, 0.45f}},           {"Contrast", {0.3f}},
        {"Brightness", {-0.2f, -0.35f}},          {"SpecularMod", {0.6f, 0.4f}},
        {"SpecBrightness", {0.25f}},              {"LinkedLayer", {0}},  // the bottom layer, id 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        S().Clear(false);
        MakeLayers(2);
        ui::KeptBlendingHash() = 0;
        Frames(1);
        scene::OneLayerInfo* layer = S().GetLayerById(S().CurrentLayerId);
        ASSERT_NE(layer, nullptr);
        const int steps = scene::UndoStore().cursor;
        // Multiply chosen in the Layers dock's combo.
        ui::CurrentLayerEdits().ColorOp.edited = 3;
        ui::SyncCurrentLayerEdits();
        ASSERT_EQ(layer->ColorOp, 3);
        ASSERT_EQ(scene::UndoStore().cursor, steps + 1);

        // The dock's widget of the member, with the value it is bound to.
        ui::BaseWidget* w = nullptr;
        float* floatValue = nullptr;
        int* intValue = nullptr;
        auto find = [&] {
            w = ui::BlendingDock()->FindChild("$OneLayerInfo::" + std::string(c.member), true);
            floatValue = nullptr, intValue = nullptr;
            if (auto* slider = dynamic_cast<ui::SimpleSlider*>(w)) floatValue = slider->FloatTarget, intValue = slider->IntTarget;
            if (auto* combo = dynamic_cast<ui::ComboBox*>(w)) intValue = combo->Bound;
            return w && !w->Dead && (floatValue || intValue);
        };
        auto value = [&] { return floatValue ? *floatValue : float(*intValue); };
        ASSERT_TRUE(find());
        const float before = value();
        app::SetHeldLeftButton(true);
        for (float v : c.frames) {
            if (floatValue) *floatValue = v;
            else *intValue = int(v);
            w->SendEvent(ui::kEventValueChanged);
            ui::SyncCurrentLayerEdits();
            Frames(1);
        }
        app::SetHeldLeftButton(false);
        // The Layers tab is behind the Blending tab: its strip paints nothing.
        Frames(2);
        ASSERT_EQ(scene::UndoStore().cursor, steps + 2) << "one step for the blend mode, one for the drag";
        EXPECT_FLOAT_EQ(value(), c.frames.back());

        WaitForAsyncWrites();
        scene::UndoStep();
        layer = S().GetLayerById(S().CurrentLayerId);
        ASSERT_NE(layer, nullptr);
        ui::SyncCurrentLayerEdits();
        EXPECT_EQ(layer->ColorOp, 3) << "the blend mode stays after the first Ctrl+Z";
        ui::KeptBlendingHash() = 0;
        Frames(1);
        ASSERT_TRUE(find());
        EXPECT_FLOAT_EQ(value(), before);

        WaitForAsyncWrites();
        scene::UndoStep();
        layer = S().GetLayerById(S().CurrentLayerId);
        ASSERT_NE(layer, nullptr);
        ui::SyncCurrentLayerEdits();
        EXPECT_EQ(layer->ColorOp, 0) << "the second Ctrl+Z takes the blend mode back";
        EXPECT_EQ(scene::UndoStore().cursor, steps);
    }
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
}

TEST_F(LayerPanels, TheLinkListStartsWithNoLinkAndKeepsTheUpperOfTwoNames) {
    MakeLayers(3);
    S().Layers[0]->Name.Set("base");
    S().Layers[1]->Name.Set("same");
    S().Layers[2]->Name.Set("same");
    ui::KeptBlendingHash() = 0;
    Frames(1);
    Enumerator* e = EnumeratorRegistry::GetOrCreate("$LRLINKAGELIST");
    ASSERT_EQ(e->GetCount(), 3);
    EXPECT_EQ(e->values[0], -1);
    EXPECT_EQ(e->values[1], S().Layers[0]->LayerID);
    EXPECT_EQ(e->values[2], S().Layers[2]->LayerID);
}

class LayerMenus : public LayerPanels {
protected:
    static TextMenu* BarMenu(const char* name) {
        for (BaseWidget* title : ui::MenuBarWidget()->Children)
            if (!title->Dead)
                if (BaseWidget* m = title->FindChild(name, false); m && !m->Dead) return static_cast<TextMenu*>(m);
        return nullptr;
    }
    static ui::TextWidget* Item(TextMenu* menu, const char* key) {
        return static_cast<ui::TextWidget*>(Find(menu->DropDown, std::string("$") + key));
    }
    static void Paint(ui::TextWidget* item) {
        ASSERT_NE(item, nullptr);
        item->SendEvent(ui::kEventPaint);
    }
    static bool Grey(ui::TextWidget* item) {
        Paint(item);
        return item->TextColour == ui::kGreyedItemColour;
    }
};

TEST_F(LayerMenus, ItemsGreyWithTheCurrentLayer) {
    MakeLayers(3);
    ui::BuildMenuBar();
    TextMenu* menu = BarMenu("$MENU_LAYERSMENU");
    ASSERT_NE(menu, nullptr);
    ui::SelectLayer(0);
    for (const char* key : {"DUPLICATE_LAYER", "DELETE_LAYER", "MERGE_DOWN", "MERGE_UP"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Grey(Item(menu, key)));
        EXPECT_FALSE(Item(menu, key)->State & ui::kStateEnabled);
    }
    ui::SelectLayer(S().Layers[1]->LayerID);
    EXPECT_TRUE(Grey(Item(menu, "MERGE_DOWN")));
    EXPECT_FALSE(Grey(Item(menu, "MERGE_UP")));
    // Blending differs from a reset layer's: enabled at once.
    ui::TextWidget* apply = Item(menu, "ApplyBlending");
    Paint(apply);
    EXPECT_FALSE(apply->State & ui::kStateEnabled);
    ui::CurrentLayerEdits().ColorTransparency.edited = 0.5f;
    ui::SyncCurrentLayerEdits();
    Paint(apply);
    EXPECT_TRUE(apply->State & ui::kStateEnabled);
    // The mask item greys without a link but stays clickable.
    ui::TextWidget* mask = Item(menu, "APPLY_LMASK");
    EXPECT_TRUE(Grey(mask));
    S().Layers[1]->LinkedLayer = 0;
    EXPECT_FALSE(Grey(mask));
    S().Layers[1]->LinkedLayer = -1;
    EXPECT_TRUE(Grey(mask));
    EXPECT_TRUE(mask->State & ui::kStateEnabled);
}

TEST_F(LayerMenus, MergeDownFromTheMenuMergesTheCurrentLayer) {
    MakeLayers(3);
    const int top = S().CurrentLayerId;
    S().Faces.Add(scene::FacePatch{});
    ui::BuildMenuBar();
    TextMenu* menu = BarMenu("$MENU_LAYERSMENU");
    ASSERT_NE(menu, nullptr);
    Item(menu, "MERGE_DOWN")->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(S().Layers.NValues, 2);
    EXPECT_EQ(paint::LayerPosition(S(), top), -1);
    Item(menu, "ADD_NEW_LAYER")->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(S().Layers.NValues, 3);
}

TEST_F(LayerMenus, TheTexturesMenuFollowsItsThreeConditions) {
    struct Case {
        bool perPixel, beta;
    };
    const char* vertexOnly[] = {"UV_SOURCE", "LOAD_LAYER_VDISP", "SAVELOPOLYTANGLAYER0", "SAVEMIDPOLYTANG",
                                "SAVE_LAYERS_VDISP", "UVSET_MANAGER"};
    const char* betaOnly[] = {"LOADSPECCOL", "LOADEMISSIVE", "SAVECOLSPECL", "SAVEEMISS"};
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "per pixel " << c.perPixel << " beta " << c.beta);
        S().Clear(false);
        if (c.perPixel) MakePerPixel();
        ui::opt::ShowBetaTools = c.beta;
        ui::BuildMenuBar();
        TextMenu* menu = BarMenu("$MENU_TEXMENU");
        ASSERT_NE(menu, nullptr);
        for (const char* key : vertexOnly)
            EXPECT_EQ(script::FindWidgetByName((std::string("$") + key).c_str()) != nullptr, !c.perPixel) << key;
        for (const char* key : betaOnly) EXPECT_EQ(script::FindWidgetByName((std::string("$") + key).c_str()) != nullptr, c.beta) << key;
        // No Ptex plane: no Ptex items.
        EXPECT_EQ(script::FindWidgetByName("$FlipPtexQuads"), nullptr);
        // Every command item runs something, and no two separators meet.
        std::vector<BaseWidget*> drops = {menu->DropDown};
        for (size_t d = 0; d < drops.size(); ++d) {
            bool lastWasLine = true;
            for (BaseWidget* w : drops[d]->Children) {
                if (!w || w->Dead || w->Name == "HOLDER" || !dynamic_cast<ui::TextWidget*>(w)) continue;
                const bool line = w->Height == 2;
                EXPECT_FALSE(line && lastWasLine) << "doubled separator";
                lastWasLine = line;
                auto* item = dynamic_cast<ui::TextWidget*>(w);
                if (!item || w->Name.empty() || w->Name[0] != '$') continue;
                if (TextMenu* sub = dynamic_cast<TextMenu*>(Find(w, "$MENU_SUB_" + menu->Name)); sub)
                    drops.push_back(sub->DropDown);
                const bool check = item->CheckTarget != nullptr;
                const bool parent = std::any_of(w->Children.begin(), w->Children.end(),
                                                [](BaseWidget* k) { return dynamic_cast<TextMenu*>(k); });
                EXPECT_TRUE(check || parent || HasCallback(w, ui::kEventLeftDown)) << w->Name;
            }
        }
    }
    ui::opt::ShowBetaTools = false;
}

TEST(TextureEditorView, TheTransformRoundTripsAndTheResetFits) {
    ui::TextureViewTransform t;
    t.viewWidth = 519;
    t.texWidth = 2048;
    t.texHeight = 1024;
    t.zoom = 3.3f;
    t.panU = 0.2f;
    t.panV = -0.1f;
    for (float x : {0.0f, 100.0f, 519.0f})
        for (float y : {0.0f, 250.0f, 538.0f}) {
            float u, v, bx, by;
            t.ViewToTexture(x, y, &u, &v);
            t.TextureToView(u, v, &bx, &by);
            EXPECT_NEAR(bx, x, 1e-3f);
            EXPECT_NEAR(by, y, 1e-3f);
        }
    // The centre of the texture sits at W/2 on both axes.
    t.panU = t.panV = 0;
    float cx, cy;
    t.TextureToView(0.5f, 0.5f, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, 519 / 2.0f);
    EXPECT_FLOAT_EQ(cy, 519 / 2.0f);

    ui::TextureEditorView& view = ui::TextureEditor();
    const ui::TextureEditorView saved = view;
    view.Rect[2] = 519;
    view.TexWidth = 2048;
    view.PanU = 0.3f;
    for (int i = 0; i < 3; ++i) ui::TextureEditorKeyCode(i == 1 ? 187 : 107);
    ui::TextureEditorKeyCode(109);
    ui::ResetTextureEditorView();
    EXPECT_FLOAT_EQ(view.Zoom, 2048.0f / 519.0f);
    EXPECT_EQ(view.PanU, 0);
    EXPECT_EQ(view.PanV, 0);
    for (int expected : {1, 2, 0}) {
        ui::CycleTextureEditorWireframe();
        EXPECT_EQ(view.Wireframe, expected);
    }
    view = saved;
}

TEST(TextureEditorView, TheWireframeJoinsListedPointsAndSkipsBadNumbers) {
    PaintScene s;
    auto corner = [&](float u, float v) {
        scene::FaceCorner c{};
        c.U = u;
        c.V = v;
        return s.AddCorner(c);
    };
    const int a = corner(0.1f, 0.1f), b = corner(0.9f, 0.1f), c = corner(0.5f, 0.9f);
    for (int i = 0; i < 2; ++i) s.Faces.Add(scene::FacePatch{});
    // Face 0 lists A, B, C; face 1 names a corner past the list.
    for (int k : {a, b, c}) s.FaceCorners.Add(0, k);
    s.FaceCorners.Add(1, a);
    s.FaceCorners.Add(1, 99999);
    s.FaceCorners.Add(1, b);
    // A table entry for a face number the scene lacks.
    s.FaceCorners.Add(7, a);
    s.FaceCorners.Add(7, b);
    s.Faces[0].SeamMask = 0x2;  // the second edge is marked
    ui::TextureViewTransform t;
    t.viewWidth = 100;
    t.texWidth = t.texHeight = 100;
    std::vector<uint32_t> colours;
    const int lines = ui::CollectUVWireframe(s, 2, 0, t, 100, 100,
                                             [&](float, float, float, float, uint32_t colour) { colours.push_back(colour); });
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(colours, (std::vector<uint32_t>{ui::kWireColour, ui::kMarkedWireColour}));
    // Hidden faces and faces of another texture set are not drawn.
    s.Faces[0].Visible = 0;
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 0, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
    s.Faces[0].Visible = 1;
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 1, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
    // A line with both ends outside the view is left out.
    t.zoom = 0.01f;
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 0, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
}

// A layout of many faces comes in face order and corner order all the
// same, every line where its corners put it, seams marked, hidden faces and
// those half out of the view as for a small one.
TEST(TextureEditorView, ALargeLayoutKeepsFaceAndCornerOrder) {
    constexpr int kSide = 200;  // 40,000 quads
    PaintScene s;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x) {
            scene::FaceCorner c{};
            c.U = float(x) / kSide;
            c.V = float(y) / kSide;
            s.AddCorner(c);
        }
    for (int f = 0; f < kSide * kSide; ++f) s.Faces.Add(scene::FacePatch{});
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int f = y * kSide + x, a = y * (kSide + 1) + x;
            for (int k : {a, a + 1, a + kSide + 2, a + kSide + 1, a}) s.FaceCorners.Add(f, k);
            s.Faces[f].SeamMask = uint8_t(f % 16);
            s.Faces[f].Visible = f % 7 != 3;
        }
    ui::TextureViewTransform t;
    t.viewWidth = 400;
    t.texWidth = t.texHeight = 400;
    t.panU = 0.25f;  // the left quarter of the layout lies left of the view
    struct Line {
        float x0, y0, x1, y1;
        uint32_t colour;
    };
    std::vector<Line> got;
    const int lines = ui::CollectUVWireframe(s, 2, 0, t, 400, 400, [&](float a, float b, float c, float d, uint32_t k) {
        got.push_back(Line{a, b, c, d, k});
    });
    std::vector<Line> expected;
    auto inside = [](float x, float y) { return x > 0 && x < 400 && y > 0 && y < 400; };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int f = y * kSide + x;
            if (f % 7 == 3) continue;
            const int du[5] = {0, 1, 1, 0, 0}, dv[5] = {0, 0, 1, 1, 0};
            for (int e = 0; e < 4; ++e) {
                float ax, ay, bx, by;
                t.TextureToView(float(x + du[e]) / kSide, 1 - float(y + dv[e]) / kSide, &ax, &ay);
                t.TextureToView(float(x + du[e + 1]) / kSide, 1 - float(y + dv[e + 1]) / kSide, &bx, &by);
                if (!inside(ax, ay) && !inside(bx, by)) continue;
                expected.push_back(Line{ax, ay, bx, by, (f % 16 >> e & 1) ? ui::kMarkedWireColour : ui::kWireColour});
            }
        }
    ASSERT_EQ(lines, int(got.size()));
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_GT(got.size(), 100000u);
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i].x0, expected[i].x0, 1e-2f) << i;
        ASSERT_NEAR(got[i].y0, expected[i].y0, 1e-2f) << i;
        ASSERT_NEAR(got[i].x1, expected[i].x1, 1e-2f) << i;
        ASSERT_NEAR(got[i].y1, expected[i].y1, 1e-2f) << i;
        ASSERT_EQ(got[i].colour, expected[i].colour) << i;
    }
}

TEST_F(LayerPanels, ThePickersAskOnlyWhenThereIsAChoice) {
    auto add = [](auto& list, const char* name) {
        auto* e = new std::remove_pointer_t<std::remove_reference_t<decltype(list.Values[0])>>;
        e->Name.Set(name);
        list.Add(e);
    };
    testing_support::ModalAnswers answers({1});
    // Ok over an empty material list chooses nothing.
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), -1);
    add(S().SubObjects, "only");
    EXPECT_EQ(ui::PickObjectDialog("MENU_HIDE_OBJECT"), 0);
    // Neither the empty list nor the single sub-object asked anything.
    EXPECT_EQ(answers.asked.size(), 0u);
    add(S().Materials, "a");
    add(S().Materials, "b");
    // The first question preselects the last material.
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), 1);
    answers.answers = {2};
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), -1);
}

// The main builder makes the material and sub-object docks closed; the
// Windows menu's numbers open them; a declined delete keeps the material and
// its panel, a confirmed one rebuilds the panel in its dock.
TEST_F(LayerPanels, TheSceneListDocksOpenByNumberAndFollowDeletes) {
    auto* m = new scene::OneMaterial;
    m->Name.Set("steel");
    S().Materials.Add(m);
    S().SubObjects.Add(new scene::OneSubObject);
    ui::BuildMainInterface();
    // The panels by their numbers, as the Windows menu finds them.
    auto panel = [](int number) -> ui::BaseWidget* {
        ui::BaseWidget* p = ui::PanelByNumber(number);
        return p && !p->Dead ? p : nullptr;
    };
    ui::BaseWidget* materials = panel(4);
    ASSERT_TRUE(materials);
    EXPECT_EQ(materials->Name, "MATERIALS");
    ASSERT_TRUE(panel(5));
    EXPECT_EQ(panel(5)->Name, "SUBOBJECTS");
    auto shown = [](ui::BaseWidget* panel) {
        for (ui::BaseWidget* w = panel; w; w = w->GetParentWidget())
            if (!w->IsVisible()) return false;
        return true;
    };
    EXPECT_FALSE(shown(materials));
    ui::ShowPanelByNumber(4);
    EXPECT_TRUE(shown(materials));
    // The class panel shows the material's row with its delete button.
    EXPECT_TRUE(materials->FindChild("$OneMaterial::&OneMaterial::DeleteElm", true));

    testing_support::ModalAnswers answers({2});
    S().Materials[0]->DeleteElm();
    EXPECT_EQ(S().Materials.NValues, 1);
    EXPECT_EQ(panel(4), materials);
    answers.answers = {1};
    S().Materials[0]->DeleteElm();
    EXPECT_EQ(S().Materials.NValues, 0);
    ASSERT_TRUE(panel(4));
    EXPECT_EQ(panel(4)->Name, "MATERIALS");
}

}  // namespace

std::vector<int> LayerOrder() {
    std::vector<int> ids;
    for (int i = 0; i < S().Layers.NValues; ++i) ids.push_back(S().Layers[i]->LayerID);
    return ids;
}

TEST_F(LayerPanels, AltOnAnEyeShowsOneLayerAloneAndTheNextBringsTheOthersBack) {
    MakeLayers(5);  // ids 0 .. 4, all shown
    ui::LayerSoloSet().clear();
    auto shown = [] {
        std::vector<int> ids;
        for (int i = 0; i < S().Layers.NValues; ++i)
            if (S().Layers[i]->Visible) ids.push_back(S().Layers[i]->LayerID);
        return ids;
    };
    ASSERT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(ui::FlipLayerVisibility(3, true));
    EXPECT_EQ(shown(), (std::vector<int>{0, 3}));
    // The second Alt+click, on another eye, shows the remembered ones and it.
    ui::FlipLayerVisibility(2, true);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(ui::LayerSoloSet().empty());
    // Each click is one undo step.
    const int steps = scene::UndoStore().cursor;
    ui::FlipLayerVisibility(2, false);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
    scene::UndoStore() = scene::UndoStoreState{};
    EXPECT_FALSE(ui::FlipLayerVisibility(77, false));
}

TEST_F(LayerPanels, ADroppedRowMovesItsLayerByTheHalfOfTheTargetRow) {
    struct Case {
        const char* what;
        int from, to;
        bool upper, alt, moved;
        std::vector<int> order;  // from the bottom
    };
    const Case cases[] = {
        {"upper half: above", 4, 1, true, false, true, {0, 1, 4, 2, 3}},
        {"lower half: below", 4, 1, false, false, true, {0, 4, 1, 2, 3}},
        {"layer 0 without UV sets: above", 3, 0, false, false, true, {0, 3, 1, 2, 4}},
        {"on itself: nothing", 2, 2, true, false, false, {0, 1, 2, 3, 4}},
        {"not on a row: nothing", 2, -1, true, false, false, {0, 1, 2, 3, 4}},
        {"with Alt a copy moves", 1, 3, true, true, true, {0, 1, 2, 3, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S().Clear(false);
        MakeLayers(5);
        EXPECT_EQ(ui::DropLayerOnRow(c.from, c.to, c.upper, c.alt), c.moved);
        EXPECT_EQ(LayerOrder(), c.order);
        EXPECT_EQ(S().CurrentLayerId, c.alt ? 5 : c.from);
    }
}

namespace {

// "+" and "-" are the pen depth's hot keys too: over the texture editor's
// view they zoom the view, elsewhere they stay the hot keys'.
TEST_F(LayerPanels, TheZoomKeysOverTheTextureEditorAreItsOwn) {
    MakePerPixel();
    MakeLayers(1);
    ui::OpenTextureEditor(0);
    ASSERT_NE(ui::TextureEditorPanel(), nullptr);
    ui::TextureEditorView& view = ui::TextureEditor();
    ASSERT_GT(view.Rect[2], 0);
    const float zoom = view.Zoom;
    ui::Input().MouseX = int(view.Rect[0] + view.Rect[2] / 2);
    ui::Input().MouseY = int(view.Rect[1] + view.Rect[3] / 2);
    for (const auto& [key, factor] : std::vector<std::pair<int, float>>{{189, 1.1f}, {109, 1.1f}, {187, 1 / 1.1f}, {107, 1 / 1.1f}}) {
        view.Zoom = zoom;
        EXPECT_TRUE(Send(ui::kEventKeyDown, uint32_t(key))) << key;
        EXPECT_NEAR(view.Zoom, zoom * factor, zoom * 1e-4f) << key;
    }
    view.Zoom = zoom;
    ui::Input().MouseX = int(view.Rect[0]) - 20;  // beside the view
    Send(ui::kEventKeyDown, 189);
    EXPECT_EQ(view.Zoom, zoom);
    ui::Input().MouseX = ui::Input().MouseY = 0;
}

// The texture editor's UV-set chooser lists one entry a render target and
// follows their number: with one gone it shrinks, its choice moves to the
// last remaining entry, and a shown set past the end falls back to the first.
TEST_F(LayerPanels, TheTextureEditorsSetChooserFollowsTheRenderTargets) {
    MakePerPixel();
    for (const char* name : {"second", "third"}) {
        auto* rt = new scene::MRenderTarget;
        rt->rtSizeX = rt->rtSizeY = 64;
        rt->Name.Set(name);
        S().RenderTargets.Add(rt);
    }
    MakeLayers(1);
    ui::OpenTextureEditor(0);
    auto* sets = dynamic_cast<ui::ComboBox*>(Find(ui::TextureEditorPanel(), "TextureEditorUVSet"));
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->CountVisibleItems(), 3);
    sets->Choose(2);
    EXPECT_EQ(ui::TextureEditor().UVSet, 2);
    delete S().RenderTargets[2];
    S().RenderTargets.NValues = 2;
    sets->SendEvent(ui::kEventPaint);
    EXPECT_EQ(sets->CountVisibleItems(), 2);
    EXPECT_EQ(sets->Selected, 1);
    EXPECT_EQ(ui::TextureEditor().UVSet, 0);
}

// When dropping unused elements leaves the shown texture's index invalid,
// an open texture editor is built again for the target it shows now.
TEST_F(LayerPanels, DroppedElementsRebuildTheOpenTextureEditor) {
    MakePerPixel();
    MakeLayers(1);
    ui::OpenTextureEditor(0);
    ASSERT_NE(ui::TextureEditorPanel(), nullptr);
    EXPECT_EQ(ui::TextureEditor().TexWidth, 256);
    S().RenderTargets[0]->rtSizeX = 512;
    S().PreviewImageIndex = 3;
    S().RemoveUnusedElements();
    EXPECT_EQ(S().PreviewImageIndex, 0);
    ASSERT_NE(ui::TextureEditorPanel(), nullptr);
    EXPECT_EQ(ui::TextureEditor().TexWidth, 512);
    EXPECT_EQ(ui::TextureEditor().TexHeight, 256);
}

// A point pick waiting for the next press (an object a tool places) takes
// the model point under the pointer when the press falls on the texture
// editor's view; no stroke and no pan start.
TEST_F(LayerPanels, AWaitingPointPickTakesAPressOnTheTextureEditor) {
    MakePerPixel();
    MakeLayers(1);
    ui::OpenTextureEditor(0);
    ui::TextureEditorView& view = ui::TextureEditor();
    ASSERT_GT(view.Rect[2], 0);
    paint::PendingPointPick pick;
    paint::SetPendingPointPick(&pick);
    scene::SurfacePick& hit = S().PenHit;
    hit.Hit = hit.TextureHit = 1;
    hit.Point = comms::cVec3(1, 2, 3);
    MoveTo(view.Rect[0] + view.Rect[2] / 2, view.Rect[1] + view.Rect[3] / 2);
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    EXPECT_TRUE(pick.done);
    EXPECT_EQ(pick.point[0], 1);
    EXPECT_EQ(pick.point[2], 3);
    EXPECT_EQ(paint::GetPendingPointPick(), nullptr);
    EXPECT_FALSE(view.Navigating);
    Send(ui::kEventLeftUp);
    hit = scene::SurfacePick{};
}

// The view draws the tool's own overlay over itself (the frame step then
// leaves its call out), and the pen ring shows the pen's reach in texels: a
// texel is 1 / zoom view pixels.
TEST_F(LayerPanels, TheTextureEditorDrawsTheToolsOverlayAndThePenInTexels) {
    static paint_testing::FakeTool* tool = [] {
        auto* t = new paint_testing::FakeTool;  // tools live for the run
        t->listed = false;
        paint::RegisterTool(t, "TEXVIEW_OVERLAY_TEST");
        return t;
    }();
    MakePerPixel();
    MakeLayers(1);
    ui::OpenTextureEditor(0);
    BaseWidget* view = Find(ui::TextureEditorPanel(), "TextureEditorPicture");
    ASSERT_NE(view, nullptr);
    tool->active = true;
    paint_testing::Log().clear();
    ui::SetCurrentWidget(view);
    ui::DrawTextureEditorView();
    ui::RestoreCurrentWidget();
    tool->active = false;
    EXPECT_EQ(paint_testing::Log(), std::vector<std::string>{"TEXVIEW_OVERLAY_TEST.overlay"});
    EXPECT_TRUE(ui::TextureViewDrewOverlay());
    ui::ClearTextureViewOverlay();
    for (float zoom : {0.5f, 2.0f, 4.0f}) {
        ui::TextureEditor().Zoom = zoom;
        const ui::TextureEditorCursorSpace space = ui::TextureEditorCursor();
        EXPECT_EQ(space.Zoom[0], zoom);
        EXPECT_EQ(space.Zoom[1], zoom);
    }
}

}  // namespace

namespace {

// A tool that moves vertices while its switch is on. The registry keeps its
// tools for the run.
struct VertexMovingTool : paint::BasicTool {
    bool on = false;
    bool IsActive() override { return on; }
    bool EditsVertices() override { return true; }
};

VertexMovingTool& MovingTool() {
    static VertexMovingTool* tool = [] {
        auto* t = new VertexMovingTool;
        paint::RegisterTool(t, "LayerWarningTestTool");
        return t;
    }();
    return *tool;
}

TEST_F(LayerPanels, ALayerChosenUnderAVertexToolWarnsUntilTheWarningIsSwitchedOff) {
    MakeLayers(3);  // ids 0 .. 2, layer 2 current
    VertexMovingTool& tool = MovingTool();
    const bool savedWarning = ui::opt::CurrentLayerWarning;
    ui::opt::CurrentLayerWarning = true;
    testing_support::ModalAnswers answers({1, 2});

    // A tool that keeps vertices: no word.
    ui::SelectLayer(1);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(S().CurrentLayerId, 1);

    tool.on = true;
    ASSERT_EQ(paint::GetActiveTool(), &tool);
    ui::SelectLayer(1);  // the current one again: nothing changes, nothing said
    EXPECT_TRUE(answers.asked.empty());
    ui::SelectLayer(2);  // "Ok": the warning stays on
    ui::SelectLayer(1);  // "DontShowAgain": off from now on
    ui::SelectLayer(2);
    tool.on = false;
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"CURR_LAYER_WARN|WARNING", "CURR_LAYER_WARN|WARNING"}));
    ASSERT_FALSE(answers.buttons.empty());
    EXPECT_EQ(answers.buttons[0].size(), 2u) << "Ok and DontShowAgain";
    EXPECT_FALSE(ui::opt::CurrentLayerWarning);
    EXPECT_EQ(S().CurrentLayerId, 2) << "the layer changes whatever the answer";
    ui::opt::CurrentLayerWarning = savedWarning;
}

}  // namespace

// A room's page, laid out when the room is entered, hides the windows it
// does not list (the layer docks after an import among them): the docks come
// back in a room that showed them, not in one that did not or where the
// person closed them.
TEST_F(LayerPanels, TheDocksComeBackInTheRoomThatShowedThem) {
    MakeLayers(2);
    Frames(4);
    BaseWidget* layers = ui::LayersDock();
    ASSERT_NE(layers, nullptr);
    auto window = [&] {
        BaseWidget* w = layers;
        while (w->GetParentWidget() && w->GetWidgetTypeId() != ui::kTypeDockableHeader) w = w->GetParentWidget();
        return w;
    };
    auto shown = [&] {
        for (const BaseWidget* w = layers; w; w = w->GetParentWidget())
            if (!w->IsVisible()) return false;
        return true;
    };
    auto hide = [&] { window()->State &= uint8_t(~ui::kStateVisible); };
    ASSERT_TRUE(shown());
    // Another room whose page leaves them out.
    ui::SetCurrentRoomIndex(1);
    hide();
    Frames(6);
    EXPECT_FALSE(shown());
    // Back: the page hides them again, the room had them.
    ui::SetCurrentRoomIndex(0);
    hide();
    Frames(6);
    EXPECT_TRUE(shown());
    // Closed here by the person: they stay closed after a round trip.
    hide();
    Frames(6);
    ui::SetCurrentRoomIndex(1);
    Frames(6);
    ui::SetCurrentRoomIndex(0);
    hide();
    Frames(6);
    EXPECT_FALSE(shown());
}

namespace {

// The Blending dock names the blend modes as the Layers dock's combos do;
// the layer list keeps writing them as numbers.
TEST_F(LayerPanels, TheBlendingDockNamesTheBlendModes) {
    MakeLayers(2);
    scene::OneLayerInfo* layer = S().GetLayerById(S().CurrentLayerId);
    layer->ColorOp = 17;
    layer->DepthOp = 3;
    ui::CreateLayerDocks();  // the next frame rebuilds the Blending dock
    Frames(1);
    ASSERT_NE(ui::BlendingDock(), nullptr);
    const struct {
        const char* member;
        const char* key;
    } cases[] = {{"$OneLayerInfo::ColorOp", "Difference"}, {"$OneLayerInfo::DepthOp", "LOP_MAGNIFY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        ui::BaseWidget* w = ui::BlendingDock()->FindChild(c.member, true);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->GetWidgetTypeId(), ui::kTypeComboBox);
        auto* combo = static_cast<ui::ComboBox*>(w);
        combo->SendEvent(ui::kEventPaint);
        ASSERT_NE(combo->Display, nullptr);
        EXPECT_EQ(combo->Display->Text, ui::GetLocalizedText(c.key));
    }
    _str text;
    paint::SaveLayerListXml(S(), text);
    const std::string xml = text.string.TextOr("");
    EXPECT_NE(xml.find("<ColorOp>17</ColorOp>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<DepthOp>3</DepthOp>"), std::string::npos);
}

}  // namespace

namespace {

// A model with a UV set has its texture editor from the interface build on,
// hidden until asked for; once open it stays open through a rebuild.
TEST_F(LayerPanels, TheTextureEditorWaitsHiddenAndSurvivesARebuild) {
    auto shown = [](const ui::BaseWidget* w) {
        if (!w) return false;
        for (; w; w = w->GetParentWidget())
            if (w->Dead || !w->IsVisible()) return false;
        return true;
    };
    auto frame = [this] {
        DrawFrame();
        ui::KeepCommandPanelsInRooms();
    };
    EXPECT_EQ(ui::TextureEditorPanel(), nullptr) << "no UV set, no editor";
    MakePerPixel();
    MakeLayers(1);
    ui::BuildMainInterface();
    frame();
    ASSERT_NE(ui::TextureEditorPanel(), nullptr);
    EXPECT_EQ(ui::TextureEditorPanel()->Name, "TEXTURE_EDITOR");
    EXPECT_FALSE(shown(ui::TextureEditorPanel()));
    ui::OpenTextureEditor(0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(shown(ui::TextureEditorPanel()));
    ui::BuildMainInterface();
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_NE(ui::TextureEditorPanel(), nullptr);
    EXPECT_TRUE(shown(ui::TextureEditorPanel()));
}

}  // namespace
