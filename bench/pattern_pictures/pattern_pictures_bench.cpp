// Pattern pictures: bilinear samples of a 1024 x 1024 picture (alpha
// weighted, wrapping, on one thread) the way a painted area reads a placed
// pattern: points in raster order through a turned and scaled placement;
// and the colour correction of a 4096 x 4096 picture on 8 worker threads.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/services/threader.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"

namespace {

void Fill(paint::PatternImage& p, int side) {
    p.Width = p.Height = side;
    p.Pixels = new uint32_t[size_t(side) * size_t(side)];
    uint32_t x = 12345;
    for (size_t i = 0; i < size_t(side) * size_t(side); ++i) {
        x = x * 1664525u + 1013904223u;
        p.Pixels[i] = x | 0x80000000u;
    }
}

void SampleTextureBilinearPerCore(benchmark::State& state) {
    static paint::PatternImage* p = [] {
        auto* picture = new paint::PatternImage();
        Fill(*picture, 1024);
        return picture;
    }();
    const float none[4] = {0, 0, 0, 0};
    constexpr int kSide = 1024;
    constexpr int kSamples = kSide * kSide;
    // 30 degrees, 0.9 picture pixels per point.
    const float a = 0.9f * 0.8660254f / 1024.0f, b = 0.9f * 0.5f / 1024.0f;
    float sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) {
            float u = 0.1f - b * float(y), v = 0.7f + a * float(y);
            for (int x = 0; x < kSide; ++x) {
                float c[4];
                paint::SampleTextureBilinear(*p, u, v, true, false, none, c);
                sum += c[0];
                u += a;
                v += b;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(SampleTextureBilinearPerCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void ColorCorrection4096On8Threads(benchmark::State& state) {
    static paint::PatternImage* p = [] {
        auto* picture = new paint::PatternImage();
        Fill(*picture, 4096);
        return picture;
    }();
    p->HueShift = 30;
    p->Saturation = 0.8f;
    p->Contrast = 0.2f;
    p->Brightness = 0.1f;
    p->Gamma = 1.2f;
    const int saved = app::WorkerCount;
    app::WorkerCount = 8;
    for (auto _ : state) p->ApplyColorCorrection(p->Pixels, false);
    app::WorkerCount = saved;
    state.counters["pixels"] = 4096.0 * 4096.0;
}
BENCHMARK(ColorCorrection4096On8Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
