// The channel copy of two layers over a texel store of 4096 x 4096 texels
// whose every tile holds both layers: red of layer 0 into the depth of
// layer 1, added.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/model/elements.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"

namespace {

using scene::PaintScene;

// Times CopyLayerChannel between two layers of the global scene. Store prepares that scene once:
// the data folder and the class and undo registrations come first, then the layers, then a render
// target with a filled grid. Later calls return the same scene, so each copy works on what the one
// before it left. The undo store is emptied after each copy with the timer paused, so neither its
// growth nor its clearing is measured.
PaintScene& Store() {
    static PaintScene& s = []() -> PaintScene& {
        const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_layer_channels";
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::RegisterPaintSceneClasses();
        scene::RegisterUndoMakers();
        PaintScene& p = scene::AppScene;
        p.Clear(false);
        p.DisplayScale = 1.0f;
        paint::AddLayer(p, true, -1, 0);
        paint::AddLayer(p, false, -1, 1);
        auto* rt = new scene::MRenderTarget();
        auto* grid = rt->Grid = new scene::MicroVertexGrid();
        grid->Init(4096, 4096);
        grid->Scene = &p;
        p.RenderTargets.Add(rt);
        // Tiles are 16 texels wide, so 256 per side cover the 4096: the last one starts at 255 *
        // 16 = 4080.
        for (int ty = 0; ty < 256; ++ty)
            for (int tx = 0; tx < 256; ++tx) {
                scene::TileCursor c;
                grid->GetTile(c, tx * 16, ty * 16, true, false, false);
                for (int id : {0, 1}) {
                    scene::TileLayerEntry* e = c.Tile->FindLayer(p, p.GetLayerById(id), true);
                    for (int k = 0; k < scene::kTileTexels; ++k) e->Texels[k] = {0.0f, 0xFF8040C0u, 0, 0, {0, 0}};
                }
            }
        return p;
    }();
    return s;
}

void CopyChannels(benchmark::State& state) {
    PaintScene& s = Store();
    for (auto _ : state) {
        s.CopyLayerChannel(0, 0, 1, 6, 3, 1.0f);
        state.PauseTiming();
        scene::ClearUndoStore();
        state.ResumeTiming();
    }
    // An item is one texel of the grid, 16,777,216 for each copy.
    state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(CopyChannels)->Unit(benchmark::kMillisecond);

}  // namespace
