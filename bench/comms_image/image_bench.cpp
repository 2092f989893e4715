// Per-texel passes of the image class on large pictures.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "comms/core/image.h"

using comms::cImage;

namespace {

void Fill(cImage& img, int format, int size) {
    img.Create(format, size, size, 1, 1);
    const int64_t n = img.GetLevelsSize(0, 1);
    uint32_t s = 12345;
    for (int64_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // Smooth content with a little noise, like a painted texture.
        img.data[i] = uint8_t(((i / 4) % size) / 16 + (s >> 29));
    }
}

void BM_ConvertToR8(benchmark::State& state) {
    cImage src;
    Fill(src, cImage::Rgba8, 4096);
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.ConvertTo(cImage::R8);
        benchmark::DoNotOptimize(img.data);
    }
}

void BM_GenerateMips(benchmark::State& state) {
    cImage src;
    Fill(src, cImage::Rgba8, 4096);
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.GenerateMips(127);
        benchmark::DoNotOptimize(img.data);
    }
}

void BM_CompressDxt5(benchmark::State& state) {
    cImage src;
    Fill(src, cImage::Rgba8, 4096);
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.Compress();
        benchmark::DoNotOptimize(img.data);
    }
}

void BM_DecompressDxt5(benchmark::State& state) {
    cImage src;
    Fill(src, cImage::Rgba8, 4096);
    src.Compress();
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.Decompress();
        benchmark::DoNotOptimize(img.data);
    }
}

void BM_HeightToNormalMap(benchmark::State& state) {
    cImage src;
    Fill(src, cImage::R8, 2048);
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.HeightToNormalMap(cImage::Rgba8, 1.0f, 0);
        benchmark::DoNotOptimize(img.data);
    }
}

}  // namespace

BENCHMARK(BM_ConvertToR8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightToNormalMap)->Unit(benchmark::kMillisecond);
