// Uploading a 4096 x 4096 RGBA8 image with its full mip chain through the
// Direct3D back end (row-by-row copies with the channel swap).

#include <benchmark/benchmark.h>

#include "bench/render_bench_device.h"

namespace {

void BM_TextureUpload4096Mips(benchmark::State& state) {
    render_bench::BenchDevice bench;
    comms::cRenderDX& renderer = bench.renderer;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 4096, 4096, 1, 13);
    const int64_t bytes = image.GetLevelsSize(0, 13);
    for (int64_t i = 0; i < bytes; ++i) image.data[i] = uint8_t(i * 31);
    for (auto _ : state) {
        const int t = renderer.CreateTextureFromImage(&image);
        benchmark::DoNotOptimize(t);
        state.PauseTiming();
        renderer.DeleteTexture(t);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TextureUpload4096Mips)->Unit(benchmark::kMillisecond);

}  // namespace
