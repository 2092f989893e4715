// The Layers and Blending docks, the Layers and Textures menus and the
// texture editor's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/commands.h"
#include "ui/commands/layer_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/layers_panel.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/panels.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/texture_editor.h"
#include "ui/options/option_values.h"

namespace {

using kit_testing::KitFixture;
using scene::PaintScene;
using ui::BaseWidget;
using ui::TextMenu;

// The application's one shared scene, not a copy. The menu commands and panels under test act on
// this same object, so what a test leaves in it would reach the next one unless it is cleared.
PaintScene& S() { return scene::AppScene; }

// A null widget counts as having no callback, and null entries in the callback list are skipped,
// so a failed lookup can be passed in directly.
bool HasCallback(const BaseWidget* w, int event) {
    return w && std::any_of(w->Callbacks.begin(), w->Callbacks.end(),
                            [event](const ui::WBaseCallback* c) { return c && c->Event == event; });
}

// Depth first, parents before their children, and the root itself is never matched. A dead widget
// hides its whole subtree, so parts left over from a rebuild cannot be found. A null root gives
// null.
BaseWidget* Find(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = Find(c, name)) return f;
    }
    return nullptr;
}

// Lists direct children only, in menu order. Unnamed entries are dropped, which lets callers read
// the first character of each name without a check. The drop-down itself must not be null.
std::vector<std::string> Names(const BaseWidget* dropDown) {
    std::vector<std::string> out;
    for (const BaseWidget* c : dropDown->Children)
        if (c && !c->Dead && !c->Name.empty() && c->Name != "HOLDER") out.push_back(c->Name);
    return out;
}

// Runs the real panel code against global state: the application scene, the dock pointers and the
// hashes kept from the last build. All of these outlive a test, so SetUp starts from an empty
// scene and TearDown resets by hand what it can reach.
class LayerPanels : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::SetCurrentRoomIndex(0);
        // Cleared before the interface is built, so the first build sees no layers or faces from
        // an earlier test.
        S().Clear(false);
        ui::BuildMainInterface();
    }
    void TearDown() override {
        S().Clear(false);
        // The accessors return references to globals. Nulling them keeps the next test from
        // finding docks that belonged to this one, and it has to happen before the kit fixture
        // takes down what lies beneath.
        ui::LayersDock() = ui::BlendingDock() = nullptr;
        ui::ClearTopLevelWidgets();
        ui::MainPanelRoot() = nullptr;
        ui::MainDockSpace() = nullptr;
        ui::CentralDockSpace() = nullptr;
        ui::TopBarHash() = -1;
        KitFixture::TearDown();
    }
    // Layers 0 .. count-1 from the bottom, the top one current.
    static void MakeLayers(int count) {
        // A face is added only when there is none, so calling this again stacks more layers on the
        // same face.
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
        // A failed ASSERT leaves only this helper: the target is then not added to the scene, and
        // the calling test carries on.
        ASSERT_TRUE(rt->Grid->Init(32, 32));
        rt->Grid->Scene = &S();
        S().RenderTargets.Add(rt);
    }
    // One pass stands for one frame of the program. Dead widgets are destroyed after each build,
    // so lookups made after this call see what the latest build left. Pointers to rows or buttons
    // fetched earlier must be looked up again.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ui::BuildLayersPanel();
            ui::DestroyDeadWidgets();
        }
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so the temporary
    // folder is in place for the whole life of the interface.
    testing_support::TempUserDataFolder folder;
};

// The table shows two separate rules. A row gets its full set of tools unless it is index 0
// without per-pixel painting. Merging down is offered from index 2 up in both modes, so index 1
// has a menu but no such item.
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
        // Each case starts a new scene whose layer stack may hash like the last one. Overwriting
        // the kept hash makes the next frame rebuild the rows in any event.
        ui::KeptLayerListHash() = -1;
        Frames(1);
        // Rows and eyes are named by layer id, not by position, so the id has to be read from the
        // layer first.
        const int id = S().Layers[c.index]->LayerID;
        BaseWidget* row = Find(ui::LayersDock(), "layer" + std::to_string(id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Find(ui::LayersDock(), "eye" + std::to_string(id)) != nullptr, c.full);
        EXPECT_EQ(HasCallback(row, ui::kEventLeftDouble), c.full);
        BaseWidget* handle = Find(row, "LayerHandle");
        ASSERT_NE(handle, nullptr);
        // Only a movable handle takes the move cursor.
        EXPECT_EQ(handle->Cursor == 1, c.full);
        auto* menu = static_cast<TextMenu*>(Find(row, "$MENU_LayerRowMenu"));
        ASSERT_EQ(menu != nullptr, c.full);
        // Reached with null only by the case that expects no menu, index 0 without per-pixel
        // painting; the ASSERT above has stopped all other cases.
        if (!menu) continue;
        const std::vector<std::string> items = Names(menu->DropDown);
        EXPECT_EQ(std::count(items.begin(), items.end(), "MERGE_DOWN"), c.mergeDown ? 1 : 0);
        // Unlike merging down, this does not depend on the place: index 3 is the top of four
        // layers and still lists it.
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
    // Runs one frame and takes a changed hash as proof of a rebuild. The baseline then moves to
    // the new hashes, so each call judges only what changed since the call before, and the order
    // of the steps below matters.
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
    // Eleven characters in place of seven.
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
    // The same selection rebuilt both docks above. The unchanged hash is therefore due to the dock
    // being hidden, and not to a change that has no effect.
    ui::SelectLayer(-65536);
    Frames(1);
    EXPECT_EQ(ui::KeptLayerListHash(), list);
    ui::LayersDock()->State |= ui::kStateVisible;
    Frames(1);
    EXPECT_NE(ui::KeptLayerListHash(), list);
}

TEST_F(LayerPanels, ASmallDockKeepsTheBarAndLeavesTheRowsOut) {
    MakeLayers(2);
    Frames(1);
    // The dock widget stays the same through the rebuilds and only its contents are replaced, so
    // this pointer can be kept for the whole test.
    BaseWidget* dock = ui::LayersDock();
    ASSERT_NE(dock, nullptr);
    for (float height : {200.0f, 85.0f, 60.0f}) {
        SCOPED_TRACE(height);
        dock->Height = height;
        Frames(1);
        // 200 leaves 131 and shows the list; 85 leaves exactly 16, which is not enough; 60 leaves
        // a negative rest. The button bar must be there at all three heights.
        EXPECT_EQ(Find(dock, "LayerList") != nullptr, height - 69 > 16);
        EXPECT_NE(Find(dock, "LayerButton0"), nullptr);
    }
    // The opacity sliders only past 200 pixels.
    for (float width : {200.0f, 201.0f}) {
        // The height is still 60 from the loop above, so the sliders must depend on the width
        // alone, even where the rows are left out.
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
        // Forces a rebuild for the new option value, whether or not the option is part of the
        // hash.
        ui::KeptLayerListHash() = -1;
        Frames(1);
        auto* combo = static_cast<ui::ComboBox*>(Find(ui::LayersDock(), "LayerColorOp"));
        ASSERT_NE(combo, nullptr);
        std::vector<std::string> items;
        for (BaseWidget* c : combo->DropDown->Children)
            if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !c->Dead && !c->Name.empty()) items.push_back(c->Name);
        // Stops the test before entries 27 and 29 are read from a list that is too short.
        ASSERT_GE(items.size(), 30u);
        EXPECT_NE(items[27].find(beta ? "LOP_COLORSPECULAR" : "LOP_COLORSPECULAR_BETA"), std::string::npos);
        EXPECT_EQ(items[29].find("_BETA") != std::string::npos, !beta);
    }
    // The option is global and the loop ends with it on, so it is put back for the tests that
    // follow.
    ui::opt::ShowBetaTools = false;
}

TEST_F(LayerPanels, BadLayerIdsAreRepairedAndEditsReachTheLayer) {
    MakeLayers(3);
    S().Layers[1]->LayerID = -4;
    S().Layers[2]->LayerID = 0;  // a second layer 0
    // The ids going in are 0, -4 and 0. The sync has to replace the negative one and break the
    // tie, but the test leaves open which new numbers it picks.
    ui::SyncCurrentLayerEdits();
    std::vector<int> ids;
    for (int i = 0; i < S().Layers.NValues; ++i) ids.push_back(S().Layers[i]->LayerID);
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids would be neighbours, so finding no equal pair means they are all
    // different, and the front one is the smallest.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_GE(ids.front(), 0);

    // The id is read again because the repair may have changed it.
    ui::SelectLayer(S().Layers[2]->LayerID);
    // Here the edit value differs and the sync writes it to the layer. Further down the layer
    // differs and the same call copies the other way.
    ui::CurrentLayerEdits().ColorTransparency.edited = 0.25f;
    ui::SyncCurrentLayerEdits();
    EXPECT_FLOAT_EQ(S().Layers[2]->ColorTransparency, 0.25f);
    // A change made in the record itself comes back into the edit values.
    S().Layers[2]->DepthOp = 3;
    ui::SyncCurrentLayerEdits();
    EXPECT_EQ(ui::CurrentLayerEdits().DepthOp.edited, 3);
}

TEST_F(LayerPanels, TheLinkListStartsWithNoLinkAndKeepsTheUpperOfTwoNames) {
    MakeLayers(3);
    S().Layers[0]->Name.Set("base");
    S().Layers[1]->Name.Set("same");
    S().Layers[2]->Name.Set("same");
    ui::KeptBlendingHash() = 0;
    Frames(1);
    Enumerator* e = EnumeratorRegistry::GetOrCreate("$LRLINKAGELIST");
    // With three different names there would be four entries. Layers 1 and 2 share a name, so
    // layer 1 drops out, and what stays is the no-link entry -1, "base" and the upper "same".
    ASSERT_EQ(e->GetCount(), 3);
    EXPECT_EQ(e->values[0], -1);
    EXPECT_EQ(e->values[1], S().Layers[0]->LayerID);
    EXPECT_EQ(e->values[2], S().Layers[2]->LayerID);
}

// Adds lookups for the menu bar to the panel fixture. The bar is not built in SetUp: each test
// calls BuildMenuBar once its scene and options are ready, and fetches its menus after that.
class LayerMenus : public LayerPanels {
protected:
    static TextMenu* BarMenu(const char* name) {
        for (BaseWidget* title : ui::MenuBarWidget()->Children)
            if (!title->Dead)
                if (BaseWidget* m = title->FindChild(name, false); m && !m->Dead) return static_cast<TextMenu*>(m);
        return nullptr;
    }
    // Command items in the bar carry a leading '$' that the context menus of the rows lack, so
    // keys are passed without it. Gives null when the item is not there.
    static ui::TextWidget* Item(TextMenu* menu, const char* key) {
        return static_cast<ui::TextWidget*>(Find(menu->DropDown, std::string("$") + key));
    }
    static void Paint(ui::TextWidget* item) {
        ASSERT_NE(item, nullptr);
        item->SendEvent(ui::kEventPaint);
    }
    // Items work out their colour and enabled state while they are painted, so the paint event has
    // to be sent before either is read. After this call the State flag is up to date as well.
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
    // Layer 1 has only layer 0 beneath it, so merging down stays grey, while layer 2 above it
    // allows merging up.
    EXPECT_TRUE(Grey(Item(menu, "MERGE_DOWN")));
    EXPECT_FALSE(Grey(Item(menu, "MERGE_UP")));
    // Blending differs from a reset layer's: enabled at once.
    ui::TextWidget* apply = Item(menu, "ApplyBlending");
    // An untouched layer has nothing to apply, so the item starts disabled. An opacity of 0.5 is
    // enough to enable it at the next paint.
    Paint(apply);
    EXPECT_FALSE(apply->State & ui::kStateEnabled);
    ui::CurrentLayerEdits().ColorTransparency.edited = 0.5f;
    ui::SyncCurrentLayerEdits();
    Paint(apply);
    EXPECT_TRUE(apply->State & ui::kStateEnabled);
    // The mask item greys without a link but stays clickable.
    ui::TextWidget* mask = Item(menu, "APPLY_LMASK");
    EXPECT_TRUE(Grey(mask));
    // 0 is a real link, to the bottom layer, and -1 means none, so a test for non-zero would get
    // both wrong. The record is written directly, and the next paint picks it up without a sync.
    S().Layers[1]->LinkedLayer = 0;
    EXPECT_FALSE(Grey(mask));
    S().Layers[1]->LinkedLayer = -1;
    EXPECT_TRUE(Grey(mask));
    EXPECT_TRUE(mask->State & ui::kStateEnabled);
}

TEST_F(LayerMenus, MergeDownFromTheMenuMergesTheCurrentLayer) {
    MakeLayers(3);
    // Kept before the merge, since the current layer changes with it. Afterwards this id must have
    // no position at all.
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
        // Built again for each case, after the scene and the option are set, since these decide
        // which items exist.
        ui::BuildMenuBar();
        TextMenu* menu = BarMenu("$MENU_TEXMENU");
        ASSERT_NE(menu, nullptr);
        for (const char* key : vertexOnly)
            EXPECT_EQ(ui::FindCommandWidget(key) != nullptr, !c.perPixel) << key;
        for (const char* key : betaOnly) EXPECT_EQ(ui::FindCommandWidget(key) != nullptr, c.beta) << key;
        // No Ptex plane: no Ptex items.
        EXPECT_EQ(ui::FindCommandWidget("FlipPtexQuads"), nullptr);
        // Every command item runs something, and no two separators meet.
        std::vector<BaseWidget*> drops = {menu->DropDown};
        // The list grows while it is walked, as each submenu found is added at the end. An index
        // stays valid when the vector moves its storage, where an iterator would not.
        for (size_t d = 0; d < drops.size(); ++d) {
            // Starts as true so that a separator at the very top of a menu also counts as doubled.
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
                // An item may act in three ways: toggle a value, open a submenu, or run a callback
                // on a left press. One of them is enough.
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
    // Half of 519 is 259.5. It holds on both axes although the texture is twice as wide as it is
    // high, and at a zoom of 3.3.
    EXPECT_FLOAT_EQ(cx, 519 / 2.0f);
    EXPECT_FLOAT_EQ(cy, 519 / 2.0f);

    ui::TextureEditorView& view = ui::TextureEditor();
    // The editor's view is one shared object, so all of it is copied here and put back at the end.
    const ui::TextureEditorView saved = view;
    view.Rect[2] = 519;
    view.TexWidth = 2048;
    view.PanU = 0.3f;
    for (int i = 0; i < 3; ++i) ui::TextureEditorKeyCode(i == 1 ? 187 : 107);
    ui::TextureEditorKeyCode(109);
    ui::ResetTextureEditorView();
    // 2048 texels over 519 view pixels, about 3.95. Zoom thus counts texels per pixel, and a
    // larger value shows more of the texture.
    EXPECT_FLOAT_EQ(view.Zoom, 2048.0f / 519.0f);
    EXPECT_EQ(view.PanU, 0);
    EXPECT_EQ(view.PanV, 0);
    // The modes form a ring of three. This sequence relies on the view starting in mode 0.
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
    // The corners go into a scene local to this test, so the application's scene plays no part.
    // The helper returns each corner's index, which the face lists below refer to.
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
    // Both lines come from face 0, A to B and B to C; the outline is not closed back to A. In face
    // 1 the bad number breaks both of its lines, and A is not joined to B across it. Bit 1 of the
    // mask marks the second line.
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(colours, (std::vector<uint32_t>{ui::kWireColour, ui::kMarkedWireColour}));
    // Hidden faces and faces of another texture set are not drawn.
    s.Faces[0].Visible = 0;
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 0, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
    // Shown again, so that the zero below is due to the other texture set alone.
    s.Faces[0].Visible = 1;
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 1, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
    // A line with both ends outside the view is left out.
    t.zoom = 0.01f;
    // At 0.01 texels per pixel, a corner 0.4 of the 100-texel width from the centre lands about
    // 4000 pixels away, far outside a view of 100.
    EXPECT_EQ(ui::CollectUVWireframe(s, 2, 0, t, 100, 100, [](float, float, float, float, uint32_t) {}), 0);
}

TEST_F(LayerPanels, ThePickersAskOnlyWhenThereIsAChoice) {
    // Takes the element type from the list's pointer type, so one helper fills both objects and
    // materials. The new element is handed to the list, which holds it by pointer.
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
    // The one question asked is the one about materials. A single object is returned as index 0
    // without asking.
    EXPECT_EQ(answers.asked.size(), 1u);
    add(S().Materials, "a");
    add(S().Materials, "b");
    // The first question preselects the last material.
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), 1);
    answers.answers = {2};
    // The list now has two entries, so this -1 comes from the answer and not from a lack of
    // choice.
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), -1);
}

}  // namespace
