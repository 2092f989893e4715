// The brush device path on the CUDA stand-in: one full batch of 3584
// records packed, sent, brought back and unpacked; a sphere dab of radius
// 32 on the device against the same dab on the CPU; the extraction of 1000
// changed surface cells.

#include <benchmark/benchmark.h>

#include "paint/strokes/stroke_state.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

// The batch is 14 x 16 x 16 = 3584 cells; the pack cursor returns to 0 in each pass, so packing
// starts at the head of the list, and the returned count drives the upload and the unpacking. The
// two sphere benchmarks share one helper that sets the global UseCUDA around the dab alone. The
// extraction makes its surface on the CPU and times just the device call. InitCudaDevice runs
// before any of this device work.
void BM_FullBatchRoundTrip(benchmark::State& state) {
    InitCudaDevice();
    VolumeObject v;
    DynArray<CellKey> list;
    for (int z = 0; z < 14; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                VoxelCell* c = v.GetCell(x, y, z, true);
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 89 + x);
                list.Add(CellKey{x, y, z});
            }
    for (auto _ : state) {
        int cursor = 0;
        const int n = PackCellBatch(v, list, cursor, 7);
        UploadCellBatch(n, false);
        DownloadCellBatch(false);
        UnpackCellBatch(v, n);
        benchmark::DoNotOptimize(n);
    }
    state.counters["records"] = double(list.Count());
}
BENCHMARK(BM_FullBatchRoundTrip)->Unit(benchmark::kMillisecond);

void SphereDab(benchmark::State& state, bool gpu) {
    paint::ResetStrokeState();
    InitCudaDevice();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass dabs into an empty volume made with the timer paused, so no earlier dab
        // changes the work.
        VolumeObject v;
        state.ResumeTiming();
        UseCUDA = gpu;
        v.applyBrushDab(100, 100, 100, 32, false, false);
        UseCUDA = false;
    }
}
void BM_SphereDabR32Gpu(benchmark::State& state) { SphereDab(state, true); }
void BM_SphereDabR32Cpu(benchmark::State& state) { SphereDab(state, false); }
BENCHMARK(BM_SphereDabR32Gpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereDabR32Cpu)->Unit(benchmark::kMillisecond);

void BM_Extract1000Cells(benchmark::State& state) {
    InitCudaDevice();
    VolumeObject v;
    UseCUDA = false;
    v.applyBrushDab(120, 120, 120, 72, false, false);
    DynArray<CellKey> list;
    // All three loops test the count, so the walk stops at exactly 1000 cells; if fewer qualify,
    // the list is shorter and the counter shows the true number.
    for (int z = 0; z < 32 && list.Count() < 1000; ++z)
        for (int y = 0; y < 32 && list.Count() < 1000; ++y)
            for (int x = 0; x < 32 && list.Count() < 1000; ++x) {
                const VoxelCell* c = v.FindCell(x, y, z);
                // Both flags together mark a cell that the surface crosses; the null and sample
                // tests come first because FindCell may find no cell.
                if (c && c->samples && (c->flags & kCellOutside) && (c->flags & kCellInside)) list.Add(CellKey{x, y, z});
            }
    for (auto _ : state) {
        const bool ok = PolygoniseBatchOnDevice(v, &list[0], list.Count());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["cells"] = double(list.Count());
}
BENCHMARK(BM_Extract1000Cells)->Unit(benchmark::kMillisecond);

}  // namespace
