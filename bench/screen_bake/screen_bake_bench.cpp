// The screen bake of the projection exchange: a 1920 x 1080 view of a grid
// of 45 x 45 quads of 32 x 32 patch points (2.07 M texels) filling the view
// (items: pixels), one layer's image as the bake saw it, and the write-back
// of an edited image that differs at every pixel into one layer (items:
// texels).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "scene/model/screen_bake.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

constexpr int kFaces = 45, kPatch = 32, kWidth = 1920, kHeight = 1080;

struct Fixture {
    scene::PaintScene s;
    paint::ScreenProjection view;
    int layer = 0;
    Fixture() {
        scene::RegisterPaintSceneClasses();
        scene_testing::BuildPatchedGrid(s, kFaces, kPatch, kPatch);
        layer = paint::AddLayer(s, true, -1, -1);
        const float k = 2.0f / float(kFaces);
        const float m[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, -1, 0, -1, -1, 10, 1};
        for (int i = 0; i < 16; ++i) view.viewProjection.m[i] = m[i];
        view.width = kWidth;
        view.height = kHeight;
        view.orthographic = true;
        paint::SetScreenProjectionOverride(&view);
        ui::opt::ProjScaleFactor = 100;
        ui::opt::ProjectionThrough = false;
    }
    ~Fixture() { paint::SetScreenProjectionOverride(nullptr); }
};

Fixture& Scene() {
    static Fixture f;
    return f;
}

void BakeScreen(benchmark::State& state) {
    Fixture& f = Scene();
    for (auto _ : state) {
        scene::ScreenBake bake;
        f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
        benchmark::DoNotOptimize(bake.refs);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BakeScreen)->Unit(benchmark::kMillisecond);

void BakeLayerImage(benchmark::State& state) {
    Fixture& f = Scene();
    scene::ScreenBake bake;
    f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
    for (auto _ : state) {
        uint32_t* image = f.s.BakeLayerImage(bake, f.layer);
        benchmark::DoNotOptimize(image);
        delete[] image;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BakeLayerImage)->Unit(benchmark::kMillisecond);

void WriteBackOneLayer(benchmark::State& state) {
    Fixture& f = Scene();
    scene::ScreenBake bake;
    f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
    const std::vector<uint32_t> before(size_t(kWidth) * kHeight, 0x00808080u);
    const std::vector<uint32_t> after(before.size(), 0xFF20A040u);
    for (auto _ : state) {
        f.s.ProjectImageToLayer(f.layer, kWidth, kHeight, bake.view, bake.depth, after.data(), before.data());
        f.s.DirtyFaces.Clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFaces) * kFaces * kPatch * kPatch);
}
BENCHMARK(WriteBackOneLayer)->Unit(benchmark::kMillisecond);

}  // namespace
