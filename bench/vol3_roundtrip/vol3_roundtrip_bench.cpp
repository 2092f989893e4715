// The volume record of a 500,000-cell volume, half of its cells with
// samples: written into memory, read back onto the volume (the cache reload
// and undo path) and read as a new volume (a scene load); an undo step of
// 18,000 backed-up cells; and the voxel frame step when no surface needs a
// refresh.

#include <benchmark/benchmark.h>

#include <cmath>

#include "ClassEngine/binstream.h"
#include "bench/render_bench_device.h"
#include "comms/render/render.h"
#include "voxel/render/frame_step.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kEdge = 80;  // 80 x 80 x 80 = 512,000 cells

// Samples of a cell that the surface crosses: a ramp along x with small waves.
void FillCell(VoxelCell* c, int cx, int cy, int cz) {
    // The sample array has to exist before the loops below write its 9 x 9 x 9 = 729 values.
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                // A cell is 8 units wide but has 9 samples along an axis, so i = 8 lands on the
                // same x as i = 0 of the next cell. 320 is the middle of the 80 x 8 = 640 units.
                const float d = float(cx * 8 + i) - 320.0f + 3.0f * std::sin(float(cy * 8 + j) * 0.1f + cz);
                // The value is 32768 at d = 0 and falls by 4096 per unit, so the ramp saturates 8
                // units to each side: d = 9 gives -4096, clamped to 0, and d = -8 gives 65536,
                // clamped to 65535. The clamp keeps the cast to uint16_t in range.
                const float v = std::fmin(65535.0f, std::fmax(0.0f, 32768.0f - d * 4096.0f));
                c->samples[i + 9 * j + 81 * k] = uint16_t(v);
            }
    // Far from the ramp all samples of a cell are equal: at cx = 0, d stays below -300 and each
    // one is 65535.
    c->CompactIfUniform(true, false);
}

// Built on first use and then shared by all the benchmarks here, so one that changes it changes
// the input of those that run later.
VolumeObject* BigVolume() {
    static VolumeObject* volume = [] {
        auto* v = new VolumeObject();
        v->name.Set("Big");
        VolumeList.AdoptElement(v);
        for (int z = 0; z < kEdge; ++z)
            for (int y = 0; y < kEdge; ++y)
                for (int x = 0; x < kEdge; ++x) {
                    VoxelCell* c = v->GetCell(x, y, z, true);
                    // A checkerboard: the 256,000 cells with an odd coordinate sum get samples,
                    // the others a single value, high below x = 40 and low above, matching the
                    // direction of the ramp.
                    if ((x + y + z) & 1) FillCell(c, x, y, z);
                    else c->uniform = x < 40 ? 0xFFFF : 0x0100;
                }
        return v;
    }();
    return volume;
}

void BM_WriteRecords(benchmark::State& state) {
    VolumeObject* v = BigVolume();
    MemoryBinStream s;
    int64_t bytes = 0;
    for (auto _ : state) {
        // Rewinding makes each pass overwrite the last record, so WritePos afterwards is the
        // length of one record.
        s.SetWritePos(0);
        WriteVolumeRecords(v, s, nullptr, false, false);
        bytes += s.WritePos();
    }
    state.SetBytesProcessed(bytes);
    state.counters["MB"] = double(s.Size()) / 1e6;
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRecordsOntoVolume(benchmark::State& state) {
    VolumeObject* v = BigVolume();
    MemoryBinStream s;
    // Written once, outside the timed loop. Each pass then reads the volume's own record back onto
    // it.
    WriteVolumeRecords(v, s, nullptr, false, false);
    int64_t bytes = 0;
    for (auto _ : state) {
        s.SetReadPos(0);
        ReadVolumeRecords(v, s, true, nullptr);
        bytes += s.Size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadRecordsOntoVolume)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRecordsAsNewVolume(benchmark::State& state) {
    VolumeObject* v = BigVolume();
    MemoryBinStream s;
    WriteVolumeRecords(v, s, nullptr, false, false);
    int64_t bytes = 0;
    for (auto _ : state) {
        s.SetReadPos(0);
        ReadVolumeRecords(nullptr, s, false, nullptr);
        bytes += s.Size();
        // Untimed removal of what the read added. Trimming from the end down to one entry relies
        // on the shared volume being first in VolumeList; otherwise volumes would pile up between
        // passes.
        state.PauseTiming();
        while (VolumeList.Count() > 1) VolumeList.DeleteAt(VolumeList.Count() - 1);
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadRecordsAsNewVolume)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UndoStep18000Cells(benchmark::State& state) {
    VolumeObject* v = BigVolume();
    MemoryBinStream s;
    for (auto _ : state) {
        state.PauseTiming();
        // Touches 18,000 different cells in x, y, z order. The last, i = 17999, is cell (79, 64,
        // 2), so only the first three z layers are involved.
        for (int i = 0; i < 18000; ++i) v->GetCell(i % kEdge, (i / kEdge) % kEdge, i / (kEdge * kEdge), false, true);
        s.SetWritePos(0);
        state.ResumeTiming();
        WriteVoxelUndoRecord(s, nullptr, nullptr, 0, nullptr);
    }
    state.counters["MB"] = double(s.WritePos()) / 1e6;
}
BENCHMARK(BM_UndoStep18000Cells)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FrameStepWithoutRefresh(benchmark::State& state) {
    render_bench::BenchDevice device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&device.renderer);
    VolumeObject* v = BigVolume();
    CurrentVolume = v;
    for (auto _ : state) VoxelFrameStep();
    // Both globals are cleared before returning, because the renderer belongs to the local device
    // and is destroyed with it.
    CurrentVolume = nullptr;
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_FrameStepWithoutRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
