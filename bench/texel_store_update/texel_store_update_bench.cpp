// The texel store per texel of a stroke: the tile under a cursor that stays
// on it, on a tile it moves to, and on a tile it creates; the layer sampler;
// and the update jobs over 4096 changed tiles (a 1024 x 1024 store) on 8
// workers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/services/threader.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/tile_jobs.h"

namespace {

constexpr int kSide = 1024;

scene::PaintScene& Scene() {
    static scene::PaintScene* s = [] {
        auto* scene = new scene::PaintScene();
        auto* layer = new scene::OneLayerInfo();
        scene->Layers.Add(layer);
        scene->RebuildLayerIndex();
        scene->CurrentLayerId = 0;
        return scene;
    }();
    return *s;
}

// Every texel covered, with a gentle relief and colour in layer 0.
scene::MicroVertexGrid& Store() {
    static scene::MicroVertexGrid* g = [] {
        auto* grid = new scene::MicroVertexGrid();
        grid->Init(kSide, kSide);
        grid->Scene = &Scene();
        scene::TileCursor c(0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                grid->GetTile(c, x, y, true, true, false);
                scene::GridTexel& t = c.Texel();
                t.State = scene::kTexelCovered << 28;
                t.LengthU = t.LengthV = 1.0f;
                t.Depth = 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.03f);
                c.Sample().Colour = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255);
            }
        return grid;
    }();
    return *g;
}

void BM_GetTileCached(benchmark::State& state) {
    scene::MicroVertexGrid& grid = Store();
    scene::TileCursor c(0);
    grid.GetTile(c, 0, 0, false, true, false);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.GetTile(c, i & 15, (i >> 4) & 15, true, true, false));
        ++i;
    }
}
BENCHMARK(BM_GetTileCached);

void BM_GetTileLookup(benchmark::State& state) {
    scene::MicroVertexGrid& grid = Store();
    scene::TileCursor c(0);
    int i = 0;
    for (auto _ : state) {
        // A different tile at every call: the table lookup each time.
        benchmark::DoNotOptimize(grid.GetTile(c, (i * 16) & (kSide - 1), ((i * 16) / kSide * 16) & (kSide - 1), true,
                                              true, false));
        ++i;
    }
}
BENCHMARK(BM_GetTileLookup);

// New tiles (with the current layer's entry) over a 1024 x 1024 store, 4096
// of them per store; the store is remade between rounds.
void BM_GetTileCreate(benchmark::State& state) {
    auto* grid = new scene::MicroVertexGrid();
    grid->Init(kSide, kSide);
    grid->Scene = &Scene();
    int i = 0;
    for (auto _ : state) {
        scene::TileCursor c(0);
        benchmark::DoNotOptimize(grid->GetTile(c, (i % 64) * 16, (i / 64) * 16, true, true, false));
        if (++i == 64 * 64) {
            state.PauseTiming();
            delete grid;
            grid = new scene::MicroVertexGrid();
            grid->Init(kSide, kSide);
            grid->Scene = &Scene();
            i = 0;
            state.ResumeTiming();
        }
    }
    delete grid;
}
BENCHMARK(BM_GetTileCreate);

// The floor of a creation: a tile and an entry written into blocks of 256
// taken as a pool takes them, 4096 per round, the blocks freed between rounds.
void BM_FreshTileFloor(benchmark::State& state) {
    constexpr size_t kTile = sizeof(scene::MicroVertexTile), kEntry = sizeof(scene::TileLayerEntry);
    std::vector<void*> blocks;
    unsigned char* tiles = nullptr;
    unsigned char* entries = nullptr;
    int i = 0;
    for (auto _ : state) {
        if (i % 256 == 0) {
            if (i == 64 * 64) {
                state.PauseTiming();
                for (void* b : blocks) ::operator delete(b);
                blocks.clear();
                i = 0;
                state.ResumeTiming();
            }
            tiles = static_cast<unsigned char*>(::operator new(256 * kTile));
            entries = static_cast<unsigned char*>(::operator new(256 * kEntry));
            blocks.push_back(tiles);
            blocks.push_back(entries);
        }
        std::memset(tiles + size_t(i % 256) * kTile, 0, kTile);
        std::memset(entries + size_t(i % 256) * kEntry, 0, kEntry);
        benchmark::ClobberMemory();
        ++i;
    }
    for (void* b : blocks) ::operator delete(b);
}
BENCHMARK(BM_FreshTileFloor);

void BM_SampleUV(benchmark::State& state) {
    // Along a stroke: a third of a texel per sample, across the store.
    scene::MicroVertexGrid& grid = Store();
    scene::TileLayerTexel out;
    int i = 0;
    for (auto _ : state) {
        const float t = float(i++ % (3 * kSide)) / float(3 * kSide);
        grid.SampleUV(t, 0.25f + 0.5f * t, 0, &out, false);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SampleUV);

// The update pass's jobs: every tile of the store listed, composite then
// normals, on 1 and on 8 workers.
void BM_UpdateChangedTiles(benchmark::State& state) {
    scene::MicroVertexGrid& grid = Store();
    grid.MarkAllChanged();
    scene::CollectChangedTiles(grid);
    const int saved = app::WorkerCount;
    app::WorkerCount = int(state.range(0));
    for (auto _ : state) {
        scene::RunTileJobs(scene::CompositeTileJob);
        scene::RunTileJobs(scene::TileNormalsJob);
    }
    app::WorkerCount = saved;
    state.counters["tiles"] = double(scene::SharedTileJobs().Tiles.NValues);
}
BENCHMARK(BM_UpdateChangedTiles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
