// PSD layer documents: one 4096 x 4096 layer of painted-looking pixels (soft
// gradients with flat areas) packed and written, and the file read back with
// its pixels taken out (items: texels); the PackBits coding of one
// four-channel layer (bytes: its plain channel bytes); the colour bled five
// texels outwards over eight such layers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/exchange/psd.h"

namespace {

constexpr int kSide = 4096;
const char* const kPath = "/tmp/quil_bench_layer.psd";

std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> p(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool painted = ((x / 512) + (y / 512)) % 3 != 0;
            p[size_t(y) * kSide + size_t(x)] =
                painted ? 0xFF000000u | uint32_t((x / 16) & 255) << 16 | uint32_t((y / 16) & 255) << 8 | 0x40u : 0u;
        }
    return p;
}

void WriteLayerPsd(benchmark::State& state) {
    const std::vector<uint32_t> pixels = Pixels();
    for (auto _ : state) {
        io::psd_Document doc;
        doc.width = doc.height = kSide;
        doc.AddLayerFromARGB(pixels.data(), "Layer");
        benchmark::DoNotOptimize(doc.WritePsd(kPath));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(WriteLayerPsd)->Unit(benchmark::kMillisecond);

void ReadLayerPsd(benchmark::State& state) {
    {
        const std::vector<uint32_t> pixels = Pixels();
        io::psd_Document doc;
        doc.width = doc.height = kSide;
        doc.AddLayerFromARGB(pixels.data(), "Layer");
        doc.WritePsd(kPath);
    }
    for (auto _ : state) {
        io::psd_Document doc;
        doc.ReadPsd(kPath);
        uint32_t* px = doc.GetLayerARGB(0, doc.width, doc.height);
        benchmark::DoNotOptimize(px);
        delete[] px;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    std::remove(kPath);
}
BENCHMARK(ReadLayerPsd)->Unit(benchmark::kMillisecond);

void PackLayer(benchmark::State& state) {
    const std::vector<uint32_t> pixels = Pixels();
    io::psd_Document doc;
    doc.width = doc.height = kSide;
    doc.AddLayerFromARGB(pixels.data(), "Layer");
    io::psd_Layer& layer = *doc.layers.Values[0];
    layer.Unpack();
    for (auto _ : state) {
        layer.Pack();
        state.PauseTiming();
        layer.Unpack();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}
BENCHMARK(PackLayer)->Unit(benchmark::kMillisecond);

void BleedEightLayers(benchmark::State& state) {
    const std::vector<uint32_t> pixels = Pixels();
    for (auto _ : state) {
        state.PauseTiming();
        io::psd_Document doc;
        doc.width = doc.height = kSide;
        for (int i = 0; i < 8; ++i) doc.AddLayerFromARGB(pixels.data(), "Layer");
        state.ResumeTiming();
        doc.BleedLayers(5);
    }
}
BENCHMARK(BleedEightLayers)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
