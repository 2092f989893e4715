// The sculpt tool's texel follow-up before an export: 1,000,000 faces with
// 2 x 2 texel patches, a tenth of the vertices moved, the texels following.

#include <benchmark/benchmark.h>

#include <new>

#include "paint/sculpt/sculpt_engine.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using paint::TheSculptEngine;
using scene::AppScene;

// Times SyncTexels on a global scene that is filled once, on the first call, and kept for later
// runs. Activate comes after the grid and its layer records, since the sculpt engine's touched
// marks are indexed by scene vertex. Moving and marking the vertices happens with the timer
// paused.
void Prepare() {
    static bool built = false;
    if (built) return;
    AppScene.Clear(true);
    scene_testing::BuildPatchedGrid(AppScene, 1000, 2, 2);
    AppScene.DisplayScale = 1;
    AppScene.CurrentLayerId = 0;
    for (scene::FacePatch& f : AppScene.Faces) {
        auto* t = static_cast<scene::LayerMicroVertex*>(::operator new(4 * sizeof(scene::LayerMicroVertex)));
        for (int k = 0; k < 4; ++k) t[k] = scene::LayerMicroVertex{{0, 0, 0}, 0x00808080u, 0, 0};
        f.LayerBlocks.Add(scene::FaceLayerBlock{t, 0, nullptr});
    }
    TheSculptEngine.Activate();
    built = true;
}

void BM_SyncTexels1M(benchmark::State& state) {
    Prepare();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int v = 0; v < AppScene.Vertices.NValues; v += 10) {
            TheSculptEngine.touched[size_t(v)] |= 1;
            // The height grows with the round, 0.01 then 0.02, so the marked vertices really move
            // in each round instead of being set to the place they already have.
            AppScene.Vertices[v].Position.z = 0.01f * float(round);
        }
        state.ResumeTiming();
        TheSculptEngine.SyncTexels(0);
    }
}
BENCHMARK(BM_SyncTexels1M)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
