// A grow stroke over a sphere, on 8 threads of the CPU path: a volume of
// 32 x 32 x 32 cells (256 lattice points a side) holding a sphere of radius
// 100; 100 dabs of radius 64 lattice units (8 cells) with the grow dab of
// tool mode 0 along a quarter arc over the surface. Measured: the time per
// dab, the re-polygonisation of what one dab changed (the surface refresh a
// frame runs after it), and the polygonisation of the whole volume.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <memory>

#include "voxel/data/surface_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

using namespace voxel;

namespace {

constexpr int kDabs = 100;
constexpr float kSphere = 100, kDabRadius = 64;
constexpr int kThreads = 8;

// The sphere with its surface polygonised.
std::unique_ptr<VolumeObject> Sphere() {
    auto v = std::make_unique<VolumeObject>();
    v->applyBrushDab(0, 0, 0, kSphere, false, false);
    v->RefreshSurface(true);
    return v;
}

// Dab i of the stroke: on the sphere's surface, a quarter turn from +x to +y
// over the front.
comms::cVec3 DabCentre(int i) {
    const float a = 1.5707963f * float(i) / float(kDabs - 1);
    return comms::cVec3(std::cos(a), std::sin(a), 0.3f) * (kSphere / std::sqrt(1.09f));
}

void Grow(VolumeObject& v, int i) { EngineDabOperations().ApplyPointDab(v, DabCentre(i), kDabRadius, -1.0f, 0); }

void BM_GrowStrokeOf100Dabs(benchmark::State& state) {
    tbb::task_arena arena(kThreads);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v;
        arena.execute([&] { v = Sphere(); });
        state.ResumeTiming();
        arena.execute([&] {
            for (int i = 0; i < kDabs; ++i) Grow(*v, i);
        });
        state.PauseTiming();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["per_dab"] =
        benchmark::Counter(kDabs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrowStrokeOf100Dabs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refresh after each dab of the stroke: what one frame re-polygonises.
void BM_RefreshAfterOneDab(benchmark::State& state) {
    tbb::task_arena arena(kThreads);
    std::unique_ptr<VolumeObject> v;
    arena.execute([&] { v = Sphere(); });
    int i = 0, cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (i == kDabs) {
            arena.execute([&] { v = Sphere(); });
            i = 0;
        }
        arena.execute([&] { Grow(*v, i++); });
        state.ResumeTiming();
        arena.execute([&] { v->RefreshSurface(true); });
        cells = LastRefreshStats.polygonisedCells;
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_RefreshAfterOneDab)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every cell of the volume polygonised again, with the blocks rebuilt.
void BM_PolygoniseWholeVolume(benchmark::State& state) {
    tbb::task_arena arena(kThreads);
    std::unique_ptr<VolumeObject> v;
    arena.execute([&] { v = Sphere(); });
    int cells = 0, sampled = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        ++cells;
        if (c->samples) ++sampled;
    });
    for (auto _ : state) {
        state.PauseTiming();
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->MarkCellChanged(x, y, z, false, false); });
        state.ResumeTiming();
        arena.execute([&] { v->RefreshSurface(true); });
    }
    state.counters["cells"] = cells;
    // The lattice points of the cells that hold samples (the others are
    // uniform, wholly inside or outside), per second.
    state.counters["points_per_s"] = benchmark::Counter(double(sampled) * kSamplesPerCell,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PolygoniseWholeVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace


