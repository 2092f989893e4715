// The cell fill body of the CPU dab with a sphere field over a list of
// cells (samples per second on eight threads), and the blurred scene probe
// over four instances.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include "voxel/brush/brush_dab.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

constexpr int kThreads = 8;

void BM_ApplyFieldToCellSphere(benchmark::State& state) {
    // A sphere of radius 40 over the 12^3 cells around it, every cell
    // listed once and given its block before the pass, as the dab does.
    VolumeObject volume;
    DynArray<CellKey> cells;
    for (int z = -6; z < 6; ++z)
        for (int y = -6; y < 6; ++y)
            for (int x = -6; x < 6; ++x) {
                volume.GetCell(x, y, z, true)->EnsureSamples(kAllocateSamples | kFillSamples, false);
                cells.Add(CellKey{x, y, z});
            }
    BrushDab.sphereCentre.Set(0.5f, 0.25f, 0.125f);
    BrushDab.sphereRadiusSq = 40 * 40;
    BrushDab.sphereFalloffScale = 4.0f / 40;
    tbb::task_arena arena(kThreads);
    int64_t samples = 0;
    arena.execute([&] {
        int i = 0;
        for (auto _ : state) {
            // Alternate union and subtraction so that every pass changes samples.
            CurrentDab.function = SphereField;
            CurrentDab.type = (i++ & 1) ? kDabSubtract : kDabUnion;
            CurrentDab.relative = 0;
            volume.RunCellPass(cells, ApplyFieldToCell);
            samples += int64_t(cells.Count()) * 729;
        }
    });
    state.counters["samples/s"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    CommitVolumeBackups();
}
BENCHMARK(BM_ApplyFieldToCellSphere)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeInstancesBlurred(benchmark::State& state) {
    VolumeObject volumes[4];
    for (int n = 0; n < 4; ++n) {
        for (int z = -2; z < 2; ++z)
            for (int y = -2; y < 2; ++y)
                for (int x = -2; x < 2; ++x) {
                    VoxelCell* c = volumes[n].GetCell(x, y, z, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int i = 0; i < 729; ++i) c->samples[i] = uint16_t((i * 37 + n * 1000) & 0xFFFF);
                }
        VolumeInstance e;
        e.volume = &volumes[n];
        e.transform = comms::cMat4::TranslationXYZ(float(n), 0, 0);
        e.inverse = comms::cMat4::TranslationXYZ(-float(n), 0, 0);
        VisibleInstances.Add(e);
    }
    float x = 0.3f, sum = 0;
    for (auto _ : state) {
        sum += ProbeInstancesBlurred(x, 1.7f, -2.1f);
        x += 0.001f;
        if (x > 3) x = 0.3f;
    }
    benchmark::DoNotOptimize(sum);
    VisibleInstances.Free();
}
BENCHMARK(BM_ProbeInstancesBlurred)->Unit(benchmark::kMicrosecond);

}  // namespace

