// Opacity-weighted bilinear samples of a captured store: 512 x 512 captured
// pixels (256 tiles), read along a turned line pattern the way a smudge or
// transform pass reads it, on one thread.
#include <benchmark/benchmark.h>

#include "comms/render/batches.h"
#include "paint/strokes/pix_storage.h"
#include "paint/strokes/tri_storage.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

void SampleBilinearOnCapturedTiles(benchmark::State& state) {
    static paint::PixStorage* store = [] {
        auto* s = new paint::PixStorage();
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x) {
                paint::CapturedTexel* t = s->GetTexel(x, y);
                t->Depth = 1;
                t->Height = float((x * 7 + y * 3) % 11);
                t->Colour[0] = float(x % 256), t->Colour[1] = float(y % 256), t->Colour[2] = 128;
                t->Opacity = float((x + y) % 5) / 4.0f;
            }
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 16; ++tx) s->FindTile(tx, ty)->Captured = true;
        return s;
    }();
    constexpr int kSide = 480;
    const float a = 0.8660254f * 0.9f, b = 0.5f * 0.9f;
    float sum = 0;
    for (auto _ : state) {
        for (int j = 0; j < kSide; ++j) {
            float x = 250.0f - b * float(j) * 0.5f, y = 10.0f + a * float(j) * 0.5f;
            for (int i = 0; i < kSide; ++i) {
                paint::CapturedTexel t;
                store->SampleBilinear(x, y, &t);
                sum += t.Colour[0];
                x += a * 0.5f;
                y += b * 0.5f;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(SampleBilinearOnCapturedTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// One time-sliced filing call (at most 500 faces, 5 ms) over a model of
// 160 x 160 quads seen from above, the view changing every call so that each
// call files from face 0.
void IndexFacesTimeSliced(benchmark::State& state) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, 160);
    s.DisplayScale = 1;
    paint::PixStorage store;
    int turn = 0;
    for (auto _ : state) {
        comms::cMat4 m = comms::cMat4::Identity;
        m.At(0, 0) = 0.0125f, m.At(1, 1) = -0.0125f;
        m.At(3, 0) = -1.0f + float(turn++ % 2) * 0.5f, m.At(3, 1) = 1, m.At(3, 2) = 1;
        store.SetView(m, 1600, 1600);
        store.IndexFaces(s, false);
    }
    s.Clear(false);
}
BENCHMARK(IndexFacesTimeSliced)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cached picks of the clone tool's store: 4096 points asked again and again.
void CachedPick(benchmark::State& state) {
    paint::TriStorage store;
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
    store.Update();
    paint::SurfaceHit hit;
    for (int i = 0; i < 4096; ++i) store.Pick(float(i % 64) * 1.5f, float(i / 64) * 1.5f, hit, false);
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i) found += store.Pick(float(i % 64) * 1.5f, float(i / 64) * 1.5f, hit, false);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(CachedPick)->UseRealTime();

}  // namespace
