// The layer panel's revision and rows, the branch menu, the voxel menu and
// the layer commands.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "comms/core/cio.h"
#include "tests/support/interface_font.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/options/draw2d.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/volume_cache.h"
#include "voxel/tool/voxel_menu.h"
#include "voxel/extensions/surface_cache.h"

namespace voxel::testing {
namespace {

class LayerPanel : public VoxelScene {
protected:
    void TearDown() override {
        ui::ClearTopLevelWidgets();
        VoxelScene::TearDown();
    }
    // A layer with a volume under the root, named, at the transform.
    static VoxTreeBranch* Layer(const char* name, const comms::cMat4& m = comms::cMat4::Identity) {
        VolumeObject* v = NewVolume();
        v->name.Set(name);
        v->SetTransform(m);
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        b->Name.Set(name);
        b->SetBranchTransform(m);
        return b;
    }
    static void Walk(ui::BaseWidget* w, const std::function<void(ui::BaseWidget*)>& f) {
        f(w);
        for (ui::BaseWidget* c : w->Children)
            if (c) Walk(c, f);
    }
    // The row of the layer named, under `root`; null when there is none.
    static ui::BaseWidget* RowNamed(ui::BaseWidget* root, const char* name) {
        ui::BaseWidget* row = nullptr;
        Walk(root, [&](ui::BaseWidget* w) {
            if (w->Name == "$VoxTreeBranch::Root" && static_cast<ui::TextWidget*>(w)->Text == name) row = w;
        });
        return row;
    }
    testing_support::InterfaceFont font{8};
};

TEST_F(LayerPanel, LabelShowsTheScaleOutsideTheBand) {
    struct Case {
        float s;
        const char* label;
    } cases[] = {{0.95f, "[1x]Body"}, {1.0f, "Body"},  {1.05f, "[1.0]Body"}, {2.0f, "[0.5]Body"},
                 {0.25f, "[4x]Body"}, {0.0f, "Body"},  {1e-12f, "Body"},     {NAN, "Body"}};
    VoxTreeBranch* b = Layer("Body");
    for (const Case& c : cases) {
        comms::cMat4 m;
        m.SetIdentity();
        m.m[4] = 0, m.m[5] = c.s, m.m[6] = 0;
        b->SetBranchTransform(m);
        b->transform = m;
        EXPECT_EQ(LayerItemLabel(*b), c.label) << "s = " << c.s;
    }
    // A cached volume shows its bare name whatever the scale.
    b->volume->proxy = 1;
    EXPECT_EQ(LayerItemLabel(*b), "Body");
}

TEST_F(LayerPanel, RevisionFollowsTreeNamesAndRenames) {
    VoxTreeBranch* a = Layer("Ab");
    const int r0 = ComputeLayerPanelRevision();
    EXPECT_EQ(ComputeLayerPanelRevision(), r0);
    // 'A' x 0 + 'b' x 1 counts; a rename to "Ac" adds one.
    a->volume->name.Set("Ac");
    EXPECT_EQ(ComputeLayerPanelRevision(), r0 + 1);
    a->volume->name.Set("Ab");
    Layer("Cd");
    EXPECT_NE(ComputeLayerPanelRevision(), r0);
}

TEST_F(LayerPanel, CollapsedBranchesHideTheirChildrenButStoreThem) {
    VoxTreeBranch* a = Layer("A");
    EXPECT_EQ(a->GetMemberMask(), 2);
    AddBranch(a, nullptr)->Name.Set("Child");
    EXPECT_EQ(a->GetMemberMask(), 3);
    a->OpenState = false;
    EXPECT_EQ(a->GetMemberMask(), 8);
    EXPECT_EQ(a->GetMemberState("OpenState"), a->Level);
    EXPECT_EQ(a->GetMemberState("Visible"), 0);
    _str text;
    VoxLayerTree.SaveXmlToString(&text);
    VoxVisualTree loaded;
    loaded.LoadXmlFromString(&text);
    ASSERT_EQ(loaded.ChildObjects.Count(), 1);
    ASSERT_EQ(loaded.ChildObjects[0]->ChildObjects.Count(), 1);
    EXPECT_STREQ(loaded.ChildObjects[0]->ChildObjects[0]->Name.c_str(), "Child");
    EXPECT_FALSE(loaded.ChildObjects[0]->OpenState);
}

TEST_F(LayerPanel, ClearCurrentClearsTheWholeTreeOrASubtree) {
    VoxTreeBranch* a = Layer("A");
    VoxTreeBranch* child = AddBranch(a, nullptr);
    VoxTreeBranch* b = Layer("B");
    a->current = child->current = b->current = true;
    EXPECT_FALSE(b->ClearCurrent(a));
    EXPECT_FALSE(a->current || child->current);
    EXPECT_TRUE(b->current);
    a->current = true;
    child->ClearCurrent(nullptr);
    EXPECT_FALSE(a->current || b->current);
}

// The panel's rows point into the tree: a tree emptied when the voxel tool
// lets its work go (leaving the room) takes the panel down in the same
// frame, before a draw could read the branches; the next refresh builds it.
TEST_F(LayerPanel, EmptyingTheTreeTakesThePanelDownAtOnce) {
    ui::BaseWidget main;  // the window the panel floats in
    main.Width = 1000, main.Height = 800;
    ui::MainWindowWidget() = &main;
    Layer("Rock");
    GetVoxelTool().UpdateLayerPanel();
    ui::BaseWidget* panel = VoxTreePanel();
    ASSERT_TRUE(panel);
    GetVoxelTool().ResetState();
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 0);
    EXPECT_EQ(VoxTreePanel(), nullptr);
    EXPECT_TRUE(panel->Dead);
    EXPECT_FALSE(panel->IsVisible());
    GetVoxelTool().UpdateLayerPanel();
    EXPECT_NE(VoxTreePanel(), nullptr);
    DropLayerPanel();
    ui::MainWindowWidget() = nullptr;
}

// The voxel tool's parameters panel opens beside the tool strip; the layer
// panel opens right of it, so neither covers the other's rows (the layer
// rows' eyes and the add button stood under the tool panel's right edge).
TEST_F(LayerPanel, OpensBesideTheToolParametersPanelNotUnderIt) {
    auto* main = new ui::BaseWidget;  // the window both panels float in
    main->Width = 1600, main->Height = 1000;
    ui::AddTopLevelWidget(main);
    ui::MainWindowWidget() = main;
    // The view's dock space begins right of the docked mode list, as in the
    // voxel room.
    ui::BaseWidget central;
    central.ScreenX = 100, central.ScreenY = 80, central.Width = 1400, central.Height = 860;
    ui::CentralDockSpace() = &central;
    Layer("Rock");
    ASSERT_TRUE(ui::BuildToolParamsPanel(nullptr, "VOX_SCULPT_TOOL", &GetVoxelTool()));
    GetVoxelTool().UpdateLayerPanel();
    ui::BaseWidget* layers = VoxTreePanel();
    ui::BaseWidget* params = ui::ToolParamsContent();
    ASSERT_TRUE(layers);
    ASSERT_TRUE(params && params->GetParentWidget());
    const auto outer = [](ui::BaseWidget* panel) {
        ui::BaseWidget* header = ui::FindDockableHeader(panel->GetParentWidget());
        return header ? header : panel;
    };
    ui::BaseWidget* a = outer(params->GetParentWidget());
    ui::BaseWidget* b = outer(layers);
    EXPECT_GT(a->Width, 100);
    EXPECT_LE(a->X + a->Width, b->X) << "tool panel " << a->X << "+" << a->Width << ", layer panel at " << b->X;
    DropLayerPanel();
    ui::ClearTopLevelWidgets();
    ui::CentralDockSpace() = nullptr;
    ui::MainWindowWidget() = nullptr;
}

// A layer that leaves surface mode gets the polygon-count button on the
// panel when its surface wants a count: a surface without voxel data behind
// it. One that still holds its voxels, its topology untouched, goes back
// without the question. The button asks for the count and goes with it.
TEST_F(LayerPanel, ALayerLeavingSurfaceModeOffersThePolygonCountQuestion) {
    ui::BaseWidget main;
    main.Width = 1000, main.Height = 800;
    ui::MainWindowWidget() = &main;
    {
        VoxTreeBranch* kept = Layer("Kept");
        VolumeObject* v = kept->volume;
        FillCells(*v, -2, 1, -2, 1, -2, 1, Ball(0.3f, -0.2f, 0.1f, 10));
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->PolygoniseCell(x, y, z); });
        v->surfaceMode = 1;
        kept->VoxSurf = true;
        kept->syncedSurface = true;
        kept->VoxSurf = false;
        SyncSurfaceMode(kept);
        ASSERT_EQ(v->surfaceMode, 0);
        EXPECT_EQ(LayerLeftSurfaceMode, nullptr);
    }
    VoxTreeBranch* b = Layer("Shell");
    VolumeObject* v = b->volume;
    FillCells(*v, -2, 1, -2, 1, -2, 1, Ball(0.3f, -0.2f, 0.1f, 10));
    ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->PolygoniseCell(x, y, z); });
    // The surface alone: no sample block, no uniform matter.
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        v->FreeSampleBlock(c->samples);
        c->samples = nullptr;
        c->uniform = 0;
    });
    v->surfaceMode = 1;
    CurrentVolume = v;
    auto button = [] {
        ui::BaseWidget* found = nullptr;
        if (VoxTreePanel())
            Walk(VoxTreePanel(), [&](ui::BaseWidget* w) {
                if (w->Name == "$RequestVoxelPolycount" && !w->Dead) found = w;
            });
        return found;
    };
    GetVoxelTool().UpdateLayerPanel();
    EXPECT_EQ(button(), nullptr);
    b->VoxSurf = true;
    b->syncedSurface = true;
    b->VoxSurf = false;
    SyncSurfaceMode(b);
    ASSERT_EQ(b->volume->surfaceMode, 0);
    GetVoxelTool().UpdateLayerPanel();
    ui::BaseWidget* press = button();
    ASSERT_NE(press, nullptr);
    {
        testing_support::ModalAnswers answers({2});
        press->SendEvent(ui::kEventLeftDown);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("|Enter_required_voxel_polycount"), std::string::npos) << answers.asked[0];
    }
    EXPECT_EQ(LayerLeftSurfaceMode, nullptr);
    GetVoxelTool().UpdateLayerPanel();
    EXPECT_EQ(button(), nullptr);
    DropLayerPanel();
    ui::MainWindowWidget() = nullptr;
}

TEST_F(LayerPanel, ButtonsNeedTheCurrentBranchToHoldAVolume) {
    // The current volume belongs to no branch: buttons 0-4 and 7 change
    // nothing.
    VoxTreeBranch* a = Layer("A");
    VolumeObject* loose = NewVolume();
    CurrentVolume = loose;
    for (int i : {0, 1, 2, 3, 4, 7}) {
        PressLayerPanelButton(i);
        EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1) << "button " << i;
        EXPECT_EQ(VolumeList.Count(), 2) << "button " << i;
    }
    EXPECT_EQ(VoxLayerTree.ChildObjects[0], a);
}

TEST_F(LayerPanel, PanelRowsOfABranchWithAndWithoutVolume) {
    VoxTreeBranch* a = Layer("Rock");
    AddBranch(&VoxLayerTree, nullptr)->Name.Set("Group");
    CurrentVolume = a->volume;
    ui::BaseWidget container;
    ui::BuildClassPanel(&container, 300, &VoxLayerTree);
    int roots = 0, decorated = 0, labelled = 0;
    Walk(&container, [&](ui::BaseWidget* w) {
        if (w->Name != "$VoxTreeBranch::Root") return;
        ++roots;
        bool icon = false;
        for (ui::BaseWidget* c : w->Children) icon = icon || dynamic_cast<ui::DrawTexRect*>(c);
        decorated += icon;
        if (static_cast<ui::TextWidget*>(w)->Text == "Rock") ++labelled;
    });
    EXPECT_EQ(roots, 2);  // the layer and the group
    EXPECT_EQ(decorated, 1);
    EXPECT_EQ(labelled, 1);
}

// A press on a layer's row makes its layer current (the row's command runs on
// the branch the row shows), and a row dropped onto another row moves its
// layer there; the dropped row itself, still under the pointer, takes no part.
TEST_F(LayerPanel, RowsSelectTheirLayerAndDropOntoEachOther) {
    VoxTreeBranch* a = Layer("Rock");
    VoxTreeBranch* b = Layer("Moss");
    CurrentVolume = b->volume;
    ui::BaseWidget container;
    ui::BuildClassPanel(&container, 300, &VoxLayerTree);
    ui::BaseWidget *rock = nullptr, *moss = nullptr;
    Walk(&container, [&](ui::BaseWidget* w) {
        if (w->Name != "$VoxTreeBranch::Root") return;
        const std::string text = static_cast<ui::TextWidget*>(w)->Text;
        if (text == "Rock") rock = w;
        if (text == "Moss") moss = w;
    });
    ASSERT_TRUE(rock && moss);
    rock->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(CurrentVolume, a->volume);
    EXPECT_EQ(CurrentVoxTreeBranch(), a);
    // The current layer's row shows the highlight, the other row not.
    rock->SendEvent(ui::kEventPaint);
    moss->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(static_cast<ui::FrameWidget*>(rock)->Selected);
    EXPECT_FALSE(static_cast<ui::FrameWidget*>(moss)->Selected);

    // Moss dropped onto the upper half of Rock's row goes before it.
    moss->ScreenY = rock->ScreenY = 100;
    moss->Height = rock->Height = 20;
    ui::Input().MouseY = 102;
    ui::DroppedWidget() = moss;
    EXPECT_FALSE(moss->SendEvent(ui::kEventDrop));
    ASSERT_EQ(VoxLayerTree.ChildObjects[0], a);
    EXPECT_TRUE(rock->SendEvent(ui::kEventDrop));
    ui::DroppedWidget() = nullptr;
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0], b);
    EXPECT_EQ(VoxLayerTree.ChildObjects[1], a);
}

// The panel's drag catcher keeps right presses for a drag: the row's menu
// opens at the right release, placed on the row under the pointer.
TEST_F(LayerPanel, TheRowMenuOpensAtTheRightRelease) {
    VoxTreeBranch* a = Layer("Rock");
    CurrentVolume = a->volume;
    ui::BaseWidget container;
    ui::BuildClassPanel(&container, 300, &VoxLayerTree);
    ui::BaseWidget* row = RowNamed(&container, "Rock");
    ASSERT_TRUE(row);
    row->ScreenX = 40;
    row->ScreenY = 120;
    ASSERT_TRUE(row->SendEvent(ui::kEventRightUp));
    auto* menu = dynamic_cast<ui::TextMenu*>(row->FindChild("$MENU_VoxBranch", false));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->ScreenY, row->ScreenY);
    EXPECT_GE(menu->ScreenX, row->ScreenX);
    EXPECT_LE(menu->ScreenX, row->ScreenX + row->Width);
}

// A layer row dragged onto the toolbar: on the delete button it deletes that
// layer (the current one stays), on the cache button it toggles the cache of
// the current volume as a press does; the other buttons take no drop.
TEST_F(LayerPanel, ALayerDroppedOnTheDeleteOrCacheButtonActsOnThatLayer) {
    const std::filesystem::path folder = testing_support::MakeTempDir("quil_dropcache_");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string program = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(folder.c_str()).text);
    struct Case {
        int button;
        bool taken, deleted, currentCached;
    } cases[] = {{1, true, true, false}, {9, true, false, true}, {0, false, false, false}, {2, false, false, false}};
    for (const Case& c : cases) {
        ui::BaseWidget main;
        main.Width = 1000, main.Height = 800;
        ui::MainWindowWidget() = &main;
        VoxTreeBranch* rock = Layer("Rock");
        VoxTreeBranch* moss = Layer("Moss");
        for (VoxTreeBranch* b : {rock, moss}) {
            VoxelCell* cell = b->volume->GetCell(0, 0, 0, true);
            cell->uniform = 0xFFFF;
            cell->flags = kCellInside;
        }
        VolumeObject* mossVolume = moss->volume;
        CurrentVolume = rock->volume;
        GetVoxelTool().UpdateLayerPanel();
        ASSERT_TRUE(VoxTreePanel());
        ui::BaseWidget *row = nullptr, *button = nullptr;
        const std::string name = "$VoxTreeBtn" + std::to_string(c.button);
        Walk(VoxTreePanel(), [&](ui::BaseWidget* w) {
            if (w->Name == "$VoxTreeBranch::Root" && static_cast<ui::TextWidget*>(w)->Text == "Moss") row = w;
            if (w->Name == name) button = w;
        });
        ASSERT_TRUE(row && button) << c.button;
        ui::DroppedWidget() = row;
        EXPECT_EQ(button->SendEvent(ui::kEventDrop), c.taken) << c.button;
        ui::DroppedWidget() = nullptr;
        bool mossListed = false;
        for (int i = 0; i < VoxLayerTree.ChildObjects.Count(); ++i) mossListed |= VoxLayerTree.ChildObjects[i] == moss;
        EXPECT_EQ(!mossListed, c.deleted) << c.button;
        EXPECT_EQ(VoxLayerTree.ChildObjects[0], rock) << c.button;
        EXPECT_EQ(rock->volume->inCache != 0, c.currentCached) << c.button;
        if (!c.deleted) EXPECT_FALSE(mossVolume->inCache) << c.button;
        EXPECT_EQ(CurrentVolume, rock->volume) << c.button;
        DropLayerPanel();
        ui::MainWindowWidget() = nullptr;
        Reset();
    }
    comms::cIO::DefaultSource()->SetFolder(program.c_str());
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

// The cache icon of a layer's row is fully opaque while the row is under the
// pointer and dimmed otherwise, cached or not.
TEST_F(LayerPanel, TheCacheIconIsDimmedAwayFromThePointer) {
    VoxTreeBranch* a = Layer("Rock");
    CurrentVolume = a->volume;
    ui::BaseWidget container;
    ui::BuildClassPanel(&container, 300, &VoxLayerTree);
    ui::BaseWidget* row = RowNamed(&container, "Rock");
    ASSERT_TRUE(row);
    ui::DrawTexRect* icon = nullptr;
    // The cache icon is the row's first icon, at its left edge.
    for (ui::BaseWidget* c : row->Children)
        if (auto* t = dynamic_cast<ui::DrawTexRect*>(c); t && !icon) icon = t;
    ASSERT_TRUE(icon);
    struct Case {
        bool hovered;
        uint32_t alpha;
    } cases[] = {{false, 0x80}, {true, 0xFF}};
    for (const Case& c : cases) {
        row->State = c.hovered ? uint8_t(row->State | ui::kStateHovered) : uint8_t(row->State & ~ui::kStateHovered);
        icon->SendEvent(ui::kEventPaint);
        EXPECT_EQ(icon->Colour >> 24, c.alpha) << c.hovered;
    }
}

TEST_F(LayerPanel, BranchMenuOpensOnlyOnTheCurrentOwner) {
    VoxTreeBranch* a = Layer("A");
    VoxTreeBranch* b = Layer("B");
    VoxTreeBranch* inst = AddBranch(&VoxLayerTree, a->volume, true);
    auto* menu = new ui::TextMenu(1, 0, "VoxBranch");
    ui::BaseWidget holder;
    holder.AddChild(menu);
    CurrentVolume = a->volume;
    EXPECT_FALSE(OpenBranchMenu(b, menu));
    EXPECT_FALSE(OpenBranchMenu(inst, menu));
    auto* stray = new VoxTreeBranch();
    stray->volume = a->volume;
    EXPECT_FALSE(OpenBranchMenu(stray, menu));
    delete stray;
    ASSERT_TRUE(OpenBranchMenu(a, menu));
    // "MergeTo" lists every other branch with a volume, not its own.
    ui::BaseWidget* mergeTo = menu->FindChild("$MergeTo", true);
    ASSERT_TRUE(mergeTo);
    int listed = 0;
    bool self = false;
    Walk(mergeTo, [&](ui::BaseWidget* w) {
        if (w->Name == "$#B") ++listed;
        if (w->Name == "$#A") self = true;
    });
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(self);
}

TEST_F(LayerPanel, VoxelMenuWithoutBetaToolsHasTwoSeparators) {
    for (const bool beta : {false, true}) {
        ui::opt::ShowBetaTools = beta;
        ui::BaseWidget holder;
        auto* menu = new ui::TextMenu(3, 0, "VOXMENU");
        holder.AddChild(menu);
        BuildVoxelMenu(menu);
        int separators = 0;
        bool shell = false;
        for (ui::BaseWidget* c : menu->DropDown->Children) {
            if (!c || c->Dead) continue;
            auto* line = dynamic_cast<ui::FrameWidget*>(c);
            if (line && line->Name.empty() && line->Height == 2) ++separators;
            if (c->Name == "$Shell") shell = true;
        }
        EXPECT_EQ(separators, beta ? 4 : 2) << "beta " << beta;
        EXPECT_EQ(shell, beta);
    }
    ui::opt::ShowBetaTools = false;
}

TEST_F(LayerPanel, MenuCommandsWithoutAVolumeDoNothing) {
    ui::BaseWidget holder;
    auto* menu = new ui::TextMenu(3, 0, "VOXMENU");
    holder.AddChild(menu);
    BuildVoxelMenu(menu);
    for (const char* key : {"$ClearScene", "$SmoothObject", "$UnhideAll", "$InvertHide", "$DeleteHidden",
                            "$SeparateHidden", "$HideButCurrent", "$ToggleCachingVolume", "$MakeSymm"}) {
        ui::BaseWidget* item = menu->FindChild(key, true);
        ASSERT_TRUE(item) << key;
        item->SendEvent(ui::kEventLeftDown);
    }
    EXPECT_EQ(VolumeList.Count(), 0);
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 0);
    // "Reduce4X" chooses the proxy 2.
    ui::BaseWidget* reduce = menu->FindChild("$Reduce4X", true);
    ASSERT_TRUE(reduce);
    CacheVisualisation = 5;
    reduce->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(CacheVisualisation, 2);
    CacheVisualisation = 5;
}

// "SmoothObject" in voxel mode: a volume with an edit not yet finished has
// it finished and the gizmo's working matrices go back to the identity; a
// volume without one keeps them.
TEST_F(LayerPanel, SmoothObjectFinishesTheEditAndResetsTheGizmoMatrices) {
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        VoxTreeBranch* a = Layer("Base");
        CurrentVolume = a->volume;
        a->volume->changedMark = changed ? 1 : 0;
        VoxelTransforms.first = comms::cMat4::TranslationXYZ(1, 2, 3);
        VoxelTransforms.second = comms::cMat4::TranslationXYZ(-4, 0, 0);
        VoxelTransforms.third = comms::cMat4::TranslationXYZ(0, 0, 7);
        SmoothObject();
        EXPECT_FLOAT_EQ(VoxelTransforms.first.m[12], changed ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(VoxelTransforms.first.m[13], changed ? 0.0f : 2.0f);
        EXPECT_FLOAT_EQ(VoxelTransforms.second.m[12], changed ? 0.0f : -4.0f);
        EXPECT_FLOAT_EQ(VoxelTransforms.third.m[14], changed ? 0.0f : 7.0f);
        EXPECT_FLOAT_EQ(VoxelTransforms.third.m[0], 1.0f);
    }
    VoxelTransforms = VoxelTransformState{};
}

TEST_F(LayerPanel, CloneDegradeDoublesTheVoxelsAndCloneSpaceCopiesThePlace) {
    const comms::cMat4 place = comms::cMat4::TranslationXYZ(3, 4, 5);
    VoxTreeBranch* a = Layer("Base", place);
    CurrentVolume = a->volume;
    VoxTreeBranch* d1 = CloneDegrade(a);
    ASSERT_TRUE(d1);
    VoxTreeBranch* d2 = CloneDegrade(d1);
    ASSERT_TRUE(d2);
    EXPECT_STREQ(d1->Name.c_str(), "Base_degrade");
    EXPECT_STREQ(d2->Name.c_str(), "Base_degrade_degrade");
    EXPECT_NEAR(d2->volume->volumeToWorld.m[0], 4.0f * a->volume->volumeToWorld.m[0], 1e-6);
    EXPECT_NEAR(d2->volume->volumeToWorld.m[12], 3.0f, 1e-6);
    // Each goes right after its source.
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    EXPECT_EQ(VoxLayerTree.ChildObjects[1], d1);
    EXPECT_EQ(VoxLayerTree.ChildObjects[2], d2);
    EXPECT_EQ(CurrentVolume, d2->volume);

    VoxTreeBranch* s = CloneSpace(a, true);
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->Name.c_str(), "Base_space_copy");
    EXPECT_EQ(VoxLayerTree.ChildObjects[1], s);
    EXPECT_EQ(s->volume->cells.NodesInUse(), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s->volume->volumeToWorld.m[i], a->volume->volumeToWorld.m[i]);
    // Without a parent nothing is made.
    VoxTreeBranch stray;
    stray.volume = a->volume;
    EXPECT_EQ(CloneSpace(&stray, false), nullptr);
    EXPECT_EQ(CloneDegrade(&stray), nullptr);
    EXPECT_EQ(SeparateHidden(a), nullptr);  // nothing hidden
}

// The degraded clone holds the source's matter at half the resolution, and
// separating the hidden part moves the hidden space's matter into the new
// layer.
TEST_F(LayerPanel, DegradedClonesAndSeparatedHiddenPartsHoldTheMatter) {
    VoxTreeBranch* a = Layer("Base");
    VolumeObject* v = a->volume;
    CurrentVolume = v;
    FillCells(*v, -1, 2, -1, 2, -1, 2, Ball(8, 8, 8, 9));
    VoxTreeBranch* d = CloneDegrade(a);
    ASSERT_TRUE(d);
    // World (8, 8, 8) is (4, 4, 4) in the coarse lattice, world (15, 8, 8)
    // (3.5, 0, 0) from its centre.
    EXPECT_GE(d->volume->SampleTrilinear(4, 4, 4, false), 65000.0f);
    EXPECT_GE(d->volume->SampleTrilinear(7.5f, 4, 4, false), 32768.0f);
    EXPECT_LT(d->volume->SampleTrilinear(9, 4, 4, false), 32768.0f);
    EXPECT_GT(d->volume->cells.NodesInUse(), 0);

    CurrentVolume = v;
    VolumeObject* hidden = EnsureHiddenSpace(*v);
    FillCells(*hidden, 3, 4, 0, 1, 0, 1, Ball(32, 8, 8, 5));
    VoxTreeBranch* h = SeparateHidden(a);
    ASSERT_TRUE(h);
    EXPECT_GE(h->volume->SampleTrilinear(32, 8, 8, false), 65000.0f);
    bool matterLeft = false;
    ForEachVolumeCell(*hidden, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        matterLeft = matterLeft || c->samples || c->uniform != 0;
    });
    EXPECT_FALSE(matterLeft);
}

// Entering surface mode with a colour cache asks whether to restore the
// colours, and the question shows the depth of the rays that bring them
// back, so that the user can set it before answering.
TEST_F(LayerPanel, TheColourQuestionOfSurfaceModeShowsTheRayDepth) {
    VoxTreeBranch* b = Layer("Body");
    VolumeObject* v = b->volume;
    CurrentVolume = v;
    v->surfaceCache = new SurfaceCache();
    std::vector<std::string> shown;
    {
        testing_support::ModalAnswers answers({2});
        answers.onAsk = [&](const std::string&) {
            if (ui::Dialog().CurrentDialogFrame)
                Walk(ui::Dialog().CurrentDialogFrame, [&](ui::BaseWidget* w) {
                    shown.push_back(w->Name + "|" + w->AuxText + "|" + w->Hint);
                });
        };
        v->EnterSurfaceMode();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("|RestoreColorQuest"), std::string::npos) << answers.asked[0];
    }
    bool depth = false;
    for (const std::string& w : shown) depth = depth || w.find("ScanRayDepth") != std::string::npos;
    EXPECT_TRUE(depth);
    EXPECT_EQ(v->surfaceMode, 1);
    EXPECT_NE(v->surfaceCache, nullptr);  // "No" keeps the cache
}

}  // namespace
}  // namespace voxel::testing
