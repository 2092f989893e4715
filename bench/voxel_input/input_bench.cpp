// The voxel tool's input per frame and per dab: the cursor pick of the frame
// (PickSurfacePoint) beside the ray cast it runs (PickVolumeSurfaces alone),
// on a sheet of 2.1M triangles with 8 threads, and one CPU smoothing dab of
// radius 20 (SmoothDabAt) in a solid block.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include "bench/voxel_sheet.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/tool_dabs.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;
using comms::cVec3;

namespace {

constexpr int kCellsPerSide = 128;

VolumeObject* Sheet() {
    static VolumeObject* sheet = voxel_bench::BuildSheetVolume(kCellsPerSide);
    return sheet;
}

void ShowOnly(VolumeObject* v) {
    VolumeInstance entry;
    entry.volume = v;
    entry.transform.SetIdentity();
    entry.inverse.SetIdentity();
    VisibleInstances.Free();
    VisibleInstances.Add(entry);
    CurrentVolume = v;
}

// The ray cast alone, straight down onto the sheet.
void BM_RayCastAlone(benchmark::State& state) {
    ShowOnly(Sheet());
    paint::PenRadius = 40;
    paint::Stroke.ViewDir.Set(0, -1, 0);
    tbb::task_arena arena(int(state.range(0)));
    int hits = 0;
    float x = 300;
    for (auto _ : state) {
        arena.execute([&] {
            cVec3 p(x, 100, 500);
            hits += PickVolumeSurfaces(p, {0, -1, 0}, false, 100000, nullptr, false, nullptr) ? 1 : 0;
        });
        x = x < 700 ? x + 1.7f : 300;
    }
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("the ray missed the sheet");
}
BENCHMARK(BM_RayCastAlone)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole cursor pick of a frame at the same points, through a camera
// above the sheet looking down.
void BM_PickSurfacePoint(benchmark::State& state) {
    ShowOnly(Sheet());
    paint::PenRadius = 40;
    paint::Stroke.ViewDir.Set(0, -1, 0);
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 800, 600};
    camera.SetLookAt(cVec3(500, 100, 500.01f), cVec3(500, 0, 500), 60, viewport, 0.1f, 1000);
    comms::cRender::SetCurrentCamera(&camera);
    GetVoxelTool().Active = 1;
    CurrentVoxMode = 0;
    tbb::task_arena arena(int(state.range(0)));
    int hits = 0;
    float x = 300;
    for (auto _ : state) {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(cVec3(x, 4, 500));
        cVec3 screen(s.x / s.w, ui::ScreenRect()[3] - s.y / s.w, 0);
        arena.execute([&] {
            GetVoxelTool().PickSurfacePoint(screen);
            hits += VoxelCursor.onSurface ? 1 : 0;
        });
        VoxelCursor.onSurface = false;  // every pick without a depth limit
        x = x < 700 ? x + 1.7f : 300;
    }
    benchmark::DoNotOptimize(hits);
    GetVoxelTool().Active = 0;
    comms::cRender::SetCurrentCamera(nullptr);
    if (hits == 0) state.SkipWithError("the pick missed the sheet");
}
BENCHMARK(BM_PickSurfacePoint)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One smoothing dab of radius 20 at the corner of a solid block.
void BM_SmoothDabAtRadius20(benchmark::State& state) {
    auto* v = new VolumeObject();
    for (int x = -6; x < 6; ++x)
        for (int y = -6; y < 0; ++y)
            for (int z = -6; z < 6; ++z)
                if (VoxelCell* cell = v->GetCell(x, y, z, true)) cell->uniform = 65535;
    ShowOnly(v);
    float x = -10;
    for (auto _ : state) {
        SmoothDabAt(v, cVec3(x, 0, 0), 20, 0, cVec3(0, 0, 0), 1.0f);
        v->CommitBackups(false);
        x = x < 10 ? x + 0.5f : -10;
    }
    VisibleInstances.Free();
    CurrentVolume = nullptr;
    delete v;
}
BENCHMARK(BM_SmoothDabAtRadius20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
