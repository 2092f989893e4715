// The per-sample and per-vertex queries of the brush step: 2M voxel sample
// points against a 64-dab stroke (the dab tests per second, one to eight
// threads), and the clay brush's live query for 1M vertices under 32 dabs on
// eight threads.

#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <random>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/dab_queries.h"
#include "paint/pens/pen_shape.h"

namespace {

using comms::cVec3;

paint::SimplePen g_tip;

// A straight stroke of n dabs of radius 4 along x, one unit apart.
void MakeStroke(int n) {
    paint::DabList.Clear();
    for (int i = 0; i < n; ++i) {
        paint::BrushDab d;
        d.Center.Set(float(i), 0, 0);
        d.Radius = 4;
        d.Normal.Set(0, 0, 1);
        d.TipX.Set(1, 0, 0);
        d.TipY.Set(0, 1, 0);
        d.Tangent.Set(1, 0, 0);
        d.Side.Set(0, 1, 0);
        d.PressureCurved = 1;
        d.Tip = &g_tip;
        paint::DabList.AddDab(d);
    }
}

// Points spread over the stroke's box grown by its radius.
std::vector<cVec3> Points(int n, float length) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-4, length + 4), yz(-4, 4);
    std::vector<cVec3> p(static_cast<size_t>(n));
    for (cVec3& q : p) q.Set(x(rng), yz(rng), yz(rng));
    return p;
}

void BM_SumTipDisplacement(benchmark::State& state) {
    constexpr int kDabs = 64, kPoints = 2000000;
    MakeStroke(kDabs);
    const std::vector<cVec3> points = Points(kPoints, kDabs);
    tbb::task_arena arena(int(state.range(0)));
    std::atomic<float> sink{0};
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, kPoints, 4096), [&](const tbb::blocked_range<int>& r) {
                float s = 0;
                for (int i = r.begin(); i < r.end(); ++i) s += paint::SumTipDisplacement(points[size_t(i)]).z;
                sink.store(s, std::memory_order_relaxed);
            });
        });
    }
    benchmark::DoNotOptimize(sink.load());
    state.counters["dab_tests/s"] =
        benchmark::Counter(double(kPoints) * kDabs, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["dab_tests/s/thread"] = benchmark::Counter(
        double(kPoints) * kDabs / double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SumTipDisplacement)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClayLive(benchmark::State& state) {
    constexpr int kDabs = 32, kVertices = 1000000;
    MakeStroke(kDabs);
    // Vertices on the plane z = 0.5 facing the dabs.
    std::vector<cVec3> points = Points(kVertices, kDabs);
    for (cVec3& p : points) p.z = 0.5f;
    const cVec3 normal(0, 0, -1);
    tbb::task_arena arena(8);
    std::atomic<float> sink{0};
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, kVertices, 4096), [&](const tbb::blocked_range<int>& r) {
                float s = 0;
                for (int i = r.begin(); i < r.end(); ++i) {
                    const cVec3& p = points[size_t(i)];
                    s += paint::ClayLive(p, p, normal, 0.5f).z;
                }
                sink.store(s, std::memory_order_relaxed);
            });
        });
    }
    benchmark::DoNotOptimize(sink.load());
}
BENCHMARK(BM_ClayLive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
