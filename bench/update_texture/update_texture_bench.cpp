// 256 patches of 64 x 64 texels written into a 1024 x 1024 texture in one
// UpdateTexture call: RGBA8 (copied with the red-blue exchange) and, as the
// plain-copy floor of the same traffic, R32F.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/render_bench_device.h"

namespace {

void BM_UpdateTexture256Patches(benchmark::State& state) {
    render_bench::BenchDevice bench;
    comms::cRenderDX& renderer = bench.renderer;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const int format = int(state.range(0));
    comms::cImage base;
    base.Create(format, 1024, 1024, 1, 1);
    const int t = renderer.CreateTextureFromImage(&base);
    std::vector<comms::cImage> patches(256);
    comms::cList<comms::cImage*> images;
    comms::cList<comms::cBounds2> rects;
    for (int i = 0; i < 256; ++i) {
        patches[i].Create(format, 64, 64, 1, 1);
        for (int k = 0; k < 64 * 64 * 4; ++k) patches[i].data[k] = uint8_t(k + i);
        const float x = float(i % 16 * 64), y = float(i / 16 * 64);
        images.Add(&patches[i]);
        rects.Add(comms::cBounds2(x, y, x + 64, y + 64));
    }
    for (auto _ : state) renderer.UpdateTexture(t, images, rects);
    state.SetBytesProcessed(state.iterations() * 256 * 64 * 64 * 4);
}
BENCHMARK(BM_UpdateTexture256Patches)->Arg(comms::cImage::Rgba8)->Arg(comms::cImage::R32f)->Unit(benchmark::kMicrosecond);

}  // namespace
