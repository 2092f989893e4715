// The per-dab hot paths of the volume core: cached trilinear reads along a
// brush sweep, uncached reads, lattice reads, and cell lookups that hit.
// A 16 x 16 x 16-cell ball of density samples (128 lattice units across).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kCells = 16;

// The volume shared by all the benchmarks here, with the keys of all its 4,096 cells, so a lookup
// by key asks for a cell that was created.
struct Ball {
    VolumeObject volume;
    std::vector<CellKey> keys;

    Ball() {
        SampleCache cache;
        for (int cz = 0; cz < kCells; ++cz)
            for (int cy = 0; cy < kCells; ++cy)
                for (int cx = 0; cx < kCells; ++cx) {
                    keys.push_back({cx, cy, cz});
                    VoxelCell* c = volume.GetCell(cx, cy, cz, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    // Nine samples a side for eight lattice steps: sample 8 of a cell lies at the
                    // same point as sample 0 of the next. Both come from the same formula, so
                    // neighbours agree on their shared face.
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i) {
                                float x = float(cx * 8 + i) - 64, y = float(cy * 8 + j) - 64,
                                      z = float(cz * 8 + k) - 64;
                                // Positive inside the ball. The density ramps over 4 units across
                                // the surface: 50 units from the centre gives 0.5, 49 gives 0.75
                                // (stored as 49151), and from 48 inwards it is full.
                                float d = 50 - std::sqrt(x * x + y * y + z * z);
                                float v = std::clamp(d / 4 + 0.5f, 0.0f, 1.0f);
                                c->samples[i + 9 * (j + 9 * k)] = uint16_t(v * 65535);
                            }
                    // Must come after the sample loops, since it judges the values they wrote.
                    c->CompactIfUniform(true, false);
                }
        // Shuffled so that lookups don't follow the order of creation; the fixed seed repeats the
        // same order on every run.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so the construction
// is not measured.
Ball& TheBall() {
    static Ball ball;
    return ball;
}

// Points of a sweep through the ball, x fastest, step 0.37 lattice units.
std::vector<float> Sweep() {
    std::vector<float> p;
    for (float z = 40; z < 88; z += 0.37f)
        for (float y = 40; y < 88; y += 0.37f)
            for (float x = 10; x < 118; x += 0.37f) {
                p.push_back(x);
                p.push_back(y);
                p.push_back(z);
                // Stops at 1,048,576 points, tested only after a whole point is added. A z layer
                // holds 292 x 130 = 37,960 points, so the sweep ends in its 28th layer, near z =
                // 50, well short of 88.
                if (p.size() >= 3 * (1 << 20)) return p;
            }
    return p;
}

void BM_SampleTrilinearCached(benchmark::State& state) {
    Ball& b = TheBall();
    const std::vector<float> pts = Sweep();
    const size_t n = pts.size() / 3;
    for (auto _ : state) {
        // A new cache for each pass, so what is reused comes from the same sweep and not from the
        // pass before.
        SampleCache cache;
        float sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += b.volume.SampleTrilinearCached(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2], false, cache);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_SampleTrilinearCached)->Unit(benchmark::kMillisecond);

void BM_SampleTrilinear(benchmark::State& state) {
    Ball& b = TheBall();
    const std::vector<float> pts = Sweep();
    const size_t n = pts.size() / 3;
    // The same points as the cached benchmark, so the two rates compare directly.
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < n; ++i) sum += b.volume.SampleTrilinear(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2], false);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_SampleTrilinear)->Unit(benchmark::kMillisecond);

// Every lattice point of the ball, x fastest.
void BM_GetLatticeSample(benchmark::State& state) {
    Ball& b = TheBall();
    constexpr int n = kCells * 8;
    for (auto _ : state) {
        SampleCache cache;
        // The sum may wrap over some two million reads, which is well defined for unsigned; it
        // exists only to keep the reads from being optimised away.
        uint32_t sum = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) sum += b.volume.GetLatticeSample(x, y, z, cache, false);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n * n);
}
BENCHMARK(BM_GetLatticeSample)->Unit(benchmark::kMillisecond);

// Lookups of existing cells in random order.
void BM_GetCellHit(benchmark::State& state) {
    Ball& b = TheBall();
    // Carries on across iterations, so successive lookups walk the whole shuffled list before any
    // key repeats.
    size_t i = 0;
    for (auto _ : state) {
        const CellKey& k = b.keys[i];
        benchmark::DoNotOptimize(b.volume.GetCell(k.x, k.y, k.z));
        if (++i == b.keys.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GetCellHit);

// The same with the cell table lock, as the workers take it.
void BM_GetCellHitLocked(benchmark::State& state) {
    Ball& b = TheBall();
    size_t i = 0;
    for (auto _ : state) {
        const CellKey& k = b.keys[i];
        // Differs from the lookup above only in asking for the lock. The benchmark runs on one
        // thread, so it shows the cost of taking the lock without contention.
        benchmark::DoNotOptimize(b.volume.GetCell(k.x, k.y, k.z, false, false, true));
        if (++i == b.keys.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GetCellHitLocked);

}  // namespace
