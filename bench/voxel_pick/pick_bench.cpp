// The per-frame voxel pick with the brush plane: a ray into a sheet of
// 16,384 cells of 128 triangles each (2.1M triangles), the brush plane
// gathered around the hit, on 8 threads.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include "bench/voxel_sheet.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

constexpr int kCellsPerSide = 128;

VolumeObject* BuildSheet() { return voxel_bench::BuildSheetVolume(kCellsPerSide); }

void BM_PickWithBrushPlane(benchmark::State& state) {
    static VolumeObject* sheet = BuildSheet();
    VolumeInstance entry;
    entry.volume = sheet;
    entry.transform.SetIdentity();
    entry.inverse.SetIdentity();
    VisibleInstances.Free();
    VisibleInstances.Add(entry);
    CurrentVolume = sheet;
    paint::PenRadius = 40;
    paint::Stroke.ViewDir.Set(0, -1, 0);
    tbb::task_arena arena(int(state.range(0)));
    int hits = 0;
    float x = 300;
    for (auto _ : state) {
        arena.execute([&] {
            comms::cVec3 p(x, 100, 500);
            hits += PickVolumeSurfaces(p, {0, -1, 0}, false, 1e30f, nullptr, false, nullptr) ? 1 : 0;
        });
        x = x < 700 ? x + 1.7f : 300;
    }
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("the ray missed the sheet");
    VisibleInstances.Free();
    CurrentVolume = nullptr;
}
BENCHMARK(BM_PickWithBrushPlane)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
