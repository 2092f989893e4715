// Speed of the application's kernels: texture edge padding of a 4096x4096
// texture with 64 passes, hexagon triangulation and collapse queue operations.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/mesh/collapse_queue.h"
#include "app/services/edge_padding.h"
#include "scene/mesh/triangulate.h"

namespace {

constexpr int kSize = 4096;
constexpr int kPasses = 64;

// Islands: a grid of discs covering about half the texture, the rest empty.
template <class T>
std::vector<T> Islands(T empty, T value) {
    // The discs have radius 200 in tiles of 512, so they cover about 125,664 of 262,144 texels, 48
    // %. Neighbours in a row stand about 112 empty texels apart.
    std::vector<T> img(static_cast<size_t>(kSize) * kSize, empty);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int dx = (x % 512) - 256, dy = (y % 512) - 256;
            if (dx * dx + dy * dy < 200 * 200) img[static_cast<size_t>(y) * kSize + x] = value;
        }
    return img;
}

void BM_Pad16(benchmark::State& state) {
    const auto source = Islands<uint16_t>(1872, 700);
    std::vector<uint16_t> img;
    for (auto _ : state) {
        state.PauseTiming();
        // The padding works in place, so the image is restored before each timed call; otherwise
        // later iterations would start from a texture that is already padded.
        img = source;
        state.ResumeTiming();
        // The row pitch is in bytes, two per texel here. The value 1872 must match the empty value
        // given to Islands above.
        app::FillTextureEdges16(img.data(), kSize, kSize, kSize * 2, 1872, kPasses, 1);
        benchmark::DoNotOptimize(img.data());
    }
    // The counter is given per iteration, 16,777,216 texels, and the library multiplies it by the
    // iteration count before dividing by the time.
    state.counters["texels/s"] = benchmark::Counter(double(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Pad16)->Unit(benchmark::kMillisecond);

void BM_PadFloat(benchmark::State& state) {
    float emptyF, one = 1.0f;
    uint32_t bits = 0xFFFFFFFFu;
    // All bits set is a NaN, and copying the bytes sets that exact pattern. A NaN is unequal even
    // to itself, so a plain comparison with emptyF could not find the empty texels.
    std::memcpy(&emptyF, &bits, 4);
    const auto source = Islands<float>(emptyF, one);
    std::vector<float> img;
    for (auto _ : state) {
        state.PauseTiming();
        img = source;
        state.ResumeTiming();
        app::FillTextureEdgesFloat(img.data(), kSize, kSize, kSize * 4, kPasses);
        benchmark::DoNotOptimize(img.data());
    }
    state.counters["texels/s"] = benchmark::Counter(double(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PadFloat)->Unit(benchmark::kMillisecond);

void BM_PadColour(benchmark::State& state) {
    const auto source = Islands<uint32_t>(0xFF000080u, 0xFF336699u);
    std::vector<uint32_t> img;
    for (auto _ : state) {
        state.PauseTiming();
        img = source;
        state.ResumeTiming();
        // The same colour that Islands used for empty texels has to be passed here, or the gaps
        // would not be recognised as gaps.
        app::FillTextureEdges32(img.data(), kSize, kSize, kSize * 4, 0xFF000080u, kPasses, 0xFF000080u);
        benchmark::DoNotOptimize(img.data());
    }
    state.counters["texels/s"] = benchmark::Counter(double(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PadColour)->Unit(benchmark::kMillisecond);

void BM_TriangulateHexagon(benchmark::State& state) {
    app::TriangulatedPolygon poly;
    float corners[6][3];
    // Steps of 60 degrees, with odd corners turned by a further 0.1 radian, x stretched by 1, 1.2
    // or 1.4 and z rising from 0 to 0.25. The outline is therefore neither regular nor flat.
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * 1.0471976f + 0.1f * float(i % 2);
        corners[i][0] = std::cos(a) * (1.0f + 0.2f * float(i % 3));
        corners[i][1] = std::sin(a);
        corners[i][2] = 0.05f * float(i);
    }
    for (auto _ : state) {
        // The polygon object is reused, so the corners of the previous iteration must go before
        // six new ones are added.
        poly.Clear();
        for (auto& c : corners) poly.AddPoint(c[0], c[1], c[2]);
        poly.Triangulate(false);
        benchmark::DoNotOptimize(poly.triangles.items);
    }
    state.counters["hexagons/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TriangulateHexagon);

// One operation is a push or a take; costs spread over many buckets.
void BM_CollapseQueue(benchmark::State& state) {
    constexpr int kNodes = 1 << 16;
    auto queue = std::make_unique<app::CollapseQueue>();
    std::vector<app::CollapseQueueNode> nodes(kNodes);
    std::vector<float> costs(kNodes);
    uint32_t seed = 1;
    for (float& c : costs) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give a fraction from 0 up to but not including
        // 1. The exponent runs from -10 to 9, so costs stay below 512 and small ones are as common
        // as large ones.
        c = std::ldexp(float(seed >> 8) / float(1 << 24), int(seed % 20) - 10);
    }
    for (auto _ : state) {
        // The queue is handed pointers into nodes, which therefore must not be resized while
        // entries are queued. As many takes follow as there were pushes, 131,072 operations per
        // iteration.
        for (int i = 0; i < kNodes; ++i) queue->Push(&nodes[i], costs[i]);
        for (int i = 0; i < kNodes; ++i) benchmark::DoNotOptimize(queue->Top(true));
    }
    state.counters["ops/s"] = benchmark::Counter(2.0 * kNodes, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CollapseQueue);

}  // namespace
