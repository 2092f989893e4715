// Layer compositing: one core compositing 10,000 faces of 16 x 16
// micro-vertices with 4 layers each (items: micro-vertex-layer steps), and
// the tile compositor on tiles of 4 layer entries (items: texel-layer steps).

#include <benchmark/benchmark.h>

#include <cmath>

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using scene::PaintScene;

// Times the two ways layers are composited: over the blocks of mesh faces and over the tiles of a
// texel grid. Each has a static scene that is filled on first use and kept, so repeated runs work
// on the same layers. Nothing reads the composited result back, so ClobberMemory after each pass
// makes the compiler treat the writes as needed.
constexpr int kLayers = 4;

void Fill(scene::LayerMicroVertex* t, int n, int layer) {
    for (int k = 0; k < n; ++k) {
        // 37 is odd and so shares no factor with 256: a block of 256 entries takes each value from
        // 0 to 255 once. The layer only shifts the start, so k = 1 on layer 2 gives 37 + 22 = 59.
        const float v = float((k * 37 + layer * 11) % 256);
        // The last varying term runs through 0, 0.25, 0.5, 0.75 and 1, one step further on for
        // each layer.
        t[k] = scene::LayerMicroVertex{{0.001f * v, 0, 0.002f * v},
                                       paint::PackColor(v, 255 - v, 0.5f * v, float(layer * 20)),
                                       float((k + layer) % 5) / 4.0f, 0};
    }
}

// 100 x 100 faces of 16 x 16 micro-vertices; layers standard, multiply,
// overlay and screen, each with a block on every face.
PaintScene& Faces() {
    static PaintScene* s = [] {
        auto* p = new PaintScene();
        scene_testing::BuildPatchedGrid(*p, 100, 16, 16);
        const int modes[kLayers] = {0, 3, 10, 7};
        for (int l = 0; l < kLayers; ++l) {
            paint::AddLayer(*p, false, -1, -1);
            // The lookup counts on the new scene numbering its layers 0 to 3 in the order they are
            // added.
            p->GetLayerById(l)->ColorOp = modes[l];
        }
        for (int f = 0; f < p->Faces.Count(); ++f)
            for (int l = 0; l < kLayers; ++l) Fill(paint::GetFaceLayerData(*p, f, l, true)->Data, 256, l);
        return p;
    }();
    return *s;
}

void CompositeFaceLayers(benchmark::State& state) {
    PaintScene& s = Faces();
    const int faces = s.Faces.Count();
    for (auto _ : state) {
        for (int f = 0; f < faces; ++f) paint::CompositeFaceLayers(s, f);
        benchmark::ClobberMemory();
    }
    // One pass is 10,000 faces * 256 micro-vertices * 4 layers = 10,240,000 steps.
    state.SetItemsProcessed(state.iterations() * int64_t(faces) * 256 * kLayers);
}
BENCHMARK(CompositeFaceLayers)->Unit(benchmark::kMillisecond);

void TileComposite(benchmark::State& state) {
    static PaintScene scene;
    static scene::MicroVertexGrid grid;
    static bool ready = false;
    // The library may call this function several times while it settles the iteration count. The
    // flag keeps those calls from adding four more layers to the static scene.
    if (!ready) {
        for (int l = 0; l < kLayers; ++l) paint::AddLayer(scene, false, -1, -1);
        scene.GetLayerById(1)->ColorOp = 3;
        scene.GetLayerById(2)->ColorOp = 10;
        grid.Init(512, 512);
        grid.Scene = &scene;
        // Steps of 16 over 512 texels give 32 x 32 = 1024 tiles, each filled with an entry for all
        // four layers.
        for (int y = 0; y < 512; y += 16)
            for (int x = 0; x < 512; x += 16) {
                scene::TileCursor c;
                grid.GetTile(c, x, y, true, false, false);
                for (int l = 0; l < kLayers; ++l) {
                    scene::TileLayerEntry* e = c.Tile->FindLayer(scene, scene.GetLayerById(l), true);
                    for (int k = 0; k < scene::kTileTexels; ++k)
                        e->Texels[k] = scene::TileLayerTexel{0.01f * float(k % 7), 0x80000000u | uint32_t(k * 4099 + l),
                                                             0, uint8_t(k), {0, 0}};
                }
            }
        ready = true;
    }
    int tiles = 0;
    for (auto _ : state) {
        // Reset for each pass, so after the loop it holds the tiles of one pass, which the item
        // count then multiplies by the iterations.
        tiles = 0;
        grid.ForEachTile([&](int, int, scene::MicroVertexTile* tile) {
            tile->Composite(scene);
            ++tiles;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tiles) * scene::kTileTexels * kLayers);
}
BENCHMARK(TileComposite)->Unit(benchmark::kMillisecond);

}  // namespace


