// The per-frame geometry of the curve modes: the preview rebuild of a
// 20-knot tube, and the cushion of a filled loop in full quality (two
// subdivisions), as merging builds it.

#include <benchmark/benchmark.h>

#include <cmath>

#include "comms/io/polymesh.h"
#include "voxel/extensions/curve_set.h"

using namespace voxel;

namespace {

// A wavy open curve (or a loop) of n knots of radius 3.
void MakeCurve(CurveSet& set, int n, bool loop) {
    const int c = set.NewCurve();
    for (int i = 0; i < n; ++i) {
        const float a = float(i) / float(n) * 6.2831853f;
        const float p[3] = {loop ? 40 * std::cos(a) : float(i) * 8, loop ? 40 * std::sin(a) : 6 * std::sin(a * 2),
                            loop ? 0 : 4 * std::cos(a * 3)};
        const float r[3] = {3, 3, 3};
        set.curves[c]->Knots.Add(CurveKnot::Make(set.AddPoint(p, r), nullptr, 0));
    }
    set.curves[c]->filledInside = loop ? 1 : 0;
}

void BM_PreviewTube20Knots(benchmark::State& state) {
    CurveSet set;
    MakeCurve(set, 20, false);
    set.previewQuality = 1;
    int vertices = 0;
    for (auto _ : state) {
        set.curves[0]->BuildMesh(set);
        vertices = set.curves[0]->mesh ? set.curves[0]->mesh->positions.count : 0;
    }
    state.counters["vertices"] = vertices;
    if (!vertices) state.SkipWithError("no tube was built");
}
BENCHMARK(BM_PreviewTube20Knots)->Unit(benchmark::kMillisecond);

void BM_CushionFullQuality(benchmark::State& state) {
    CurveSet set;
    MakeCurve(set, int(state.range(0)), true);
    set.previewQuality = 0;
    int vertices = 0;
    for (auto _ : state) {
        set.curves[0]->BuildMesh(set);
        vertices = set.curves[0]->mesh ? set.curves[0]->mesh->positions.count : 0;
    }
    state.counters["vertices"] = vertices;
    if (!vertices) state.SkipWithError("no cushion was built");
}
BENCHMARK(BM_CushionFullQuality)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
