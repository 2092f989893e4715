// Opacity-weighted bilinear samples of a captured store: 512 x 512 captured
// pixels (256 tiles), read along a turned line pattern the way a smudge or
// transform pass reads it, on one thread.
#include <benchmark/benchmark.h>

#include "paint/pix_storage.h"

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

}  // namespace
