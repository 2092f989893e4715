// The frame step's calls that the texel stores serve.
#include <gtest/gtest.h>

#include "scene/model/app_frame.h"
#include "scene/model/elements.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {
namespace {

// The application's scene with two layers and one render target with a
// texel store of two tiles.
struct AppTexelStore : ::testing::Test {
    // Shortcuts into AppScene, filled by SetUp for each test.
    MicroVertexGrid* grid = nullptr;
    MicroVertexTile* first = nullptr;
    MicroVertexTile* second = nullptr;

    void SetUp() override {
        for (int id = 0; id < 2; ++id) {
            auto* layer = new OneLayerInfo();
            layer->LayerID = id;
            AppScene.Layers.Add(layer);
        }
        // Runs once both layers are in the list, so the index covers ids 0 and 1.
        AppScene.RebuildLayerIndex();
        AppScene.CurrentLayerId = 0;
        auto* rt = new MRenderTarget();
        rt->Grid = grid = new MicroVertexGrid();
        AppScene.RenderTargets.Add(rt);
        // 32 x 16 texels give two tiles side by side, reached below through texels (0, 0) and (16,
        // 0).
        grid->Init(32, 16);
        grid->Scene = &AppScene;
        grid->CurrentLayerId = 0;
        TileCursor a, b;
        grid->GetTile(a, 0, 0, true, false, false);
        grid->GetTile(b, 16, 0, true, false, false);
        first = a.Tile, second = b.Tile;
        // Only the first tile gets an entry for layer 1; the second has none, which the layer
        // switch test relies on.
        first->AddLayerEntry(AppScene, AppScene.Layers[1]);
    }
    // AppScene is global and outlives the fixture, so its targets, layers, index and current layer
    // are cleared here, or the next test would start with leftovers.
    void TearDown() override {
        AppScene.RenderTargets.ResetMembers(&AppScene.RenderTargets);
        AppScene.Layers.ResetMembers(&AppScene.Layers);
        AppScene.LayerIndex.Free();
        AppScene.CurrentLayerId = 0;
    }
};

TEST_F(AppTexelStore, TheFrameStepSwitchesStoresToTheCurrentLayer) {
    auto sync = &SyncTexelStoreLayers;
    AppScene.CurrentLayerId = 1;
    sync();
    EXPECT_EQ(grid->CurrentLayerId, 1);
    EXPECT_EQ(first->Current, first->EntryOf(1));
    EXPECT_EQ(second->Current, nullptr);
    // A store already on the layer is left alone.
    first->Current = nullptr;
    // The null set above is a probe: a repeated switch would put EntryOf(1) back into Current.
    sync();
    EXPECT_EQ(first->Current, nullptr);
}

TEST_F(AppTexelStore, RebuildingTheGpuSideUploadsEveryTile) {
    auto rebuild = &RebuildGpuSide;
    first->MarkChanged();
    rebuild();
    EXPECT_EQ(first->Changed, 1);  // still recomposited
    // The untouched tile goes to 2, while the one marked beforehand keeps its 1.
    EXPECT_EQ(second->Changed, 2);
    // Each tile takes one node, so the tile marked before the rebuild is not listed twice.
    EXPECT_EQ(grid->ChangedTiles.NodesInUse(), 2);
}

}  // namespace
}  // namespace scene
