// The generated objects of the Import menu built into an empty paint scene:
// the image plane at its defaults (256 quads of 2 x 2 texels, texture 512)
// and at 1024 quads with a 2048 texture, and a 256 x 256 SL cylinder with
// its 512 x 512 texel store. Each iteration builds one object from scratch.

#include <benchmark/benchmark.h>

#include <memory>

#include "scene/model/paint_scene.h"
#include "ui/menus/generated_objects.h"

namespace {

void ImagePlane(benchmark::State& state) {
    const int n = int(state.range(0)), t = int(state.range(1));
    for (auto _ : state) {
        auto s = std::make_unique<scene::PaintScene>();
        ui::BuildImagePlane(*s, n, t, nullptr, nullptr, 1.0f);
        benchmark::DoNotOptimize(s->Faces.Count());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(ImagePlane)->Args({256, 512})->Args({1024, 2048})->Unit(benchmark::kMillisecond)->UseRealTime();

void SLObject(benchmark::State& state) {
    const ui::SLGrid grid{256, 256, 512, 512};
    for (auto _ : state) {
        auto s = std::make_unique<scene::PaintScene>();
        ui::BuildSLObject(*s, 0, grid, nullptr, nullptr);
        benchmark::DoNotOptimize(s->Faces.Count());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(SLObject)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
