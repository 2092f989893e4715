// Whole-skin smoothing of a surface-mode volume of about 1,000,000 cell-mesh
// vertices (112 x 112 cells, each a 9 x 9 vertex sheet): the build of the
// welded working mesh, and one pass plain and with the tangent and
// relaxation options.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/voxel_sheet.h"
#include "voxel/cells/surface_smooth.h"

using namespace voxel;

namespace {

constexpr int kCells = 112;  // 112 x 112 x 81 = 1,016,064 vertices

VolumeObject& Sheet() {
    static std::unique_ptr<VolumeObject> v = [] {
        std::unique_ptr<VolumeObject> s(voxel_bench::BuildSheetVolume(kCells));
        s->surfaceMode = 1;
        s->AssignVertexIds();
        return s;
    }();
    return *v;
}

void BM_SmoothBuild(benchmark::State& state) {
    VolumeObject& v = Sheet();
    int vertices = 0;
    for (auto _ : state) {
        SmoothWorkspace w;
        w.Build(&v, true, true, false);
        vertices = w.VertexCount();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_SmoothBuild)->Unit(benchmark::kMillisecond);

void BM_SmoothStep(benchmark::State& state) {
    SmoothWorkspace w;
    w.Build(&Sheet(), true, true, false);
    const bool options = state.range(0) != 0;
    for (auto _ : state) w.Step(options, options, 0.5f, false);
    state.counters["vertices"] = double(w.VertexCount());
}
BENCHMARK(BM_SmoothStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
