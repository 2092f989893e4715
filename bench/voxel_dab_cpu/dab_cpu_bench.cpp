// The per-dab hot path of the voxel brushes on the CPU: sphere dabs of
// radius 16 and 64 voxels across a flat surface, the flood of the same dabs
// alone (its share of a dab), and a 200-dab capsule stroke along the
// surface. Eight threads, as on the target machine.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kThreads = 8;

// A volume filled below z = 0 over a wide square, with a ramp of the
// volume's falloff width across the surface.
struct Ground {
    VolumeObject volume;
    explicit Ground(int halfCells) {
        for (int cz = -3; cz <= 0; ++cz)
            for (int cy = -halfCells; cy < halfCells; ++cy)
                for (int cx = -halfCells; cx < halfCells; ++cx) {
                    VoxelCell* c = volume.GetCell(cx, cy, cz, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int k = 0; k < 9; ++k) {
                        const float z = float(cz * 8 + k);
                        const float v = std::fmin(1.0f, std::fmax(0.0f, -z / 4 + 0.5f));
                        for (int i = 0; i < 81; ++i) c->samples[81 * k + i] = uint16_t(v * 65535);
                    }
                    c->CompactIfUniform(true, false);
                }
        CommitVolumeBackups();
    }
};

void SetStrokeRadius(float r) { paint::Stroke.Radius = paint::Stroke.PrevRadius = r; }

void BM_SphereDab(benchmark::State& state) {
    const float r = float(state.range(0));
    Ground ground(24);
    SetStrokeRadius(r);
    tbb::task_arena arena(kThreads);
    arena.execute([&] {
        for (auto _ : state) {
            ground.volume.applyBrushDab(3, -5, 0, r, false, false);
            state.PauseTiming();
            CommitVolumeBackups();
            state.ResumeTiming();
        }
    });
    state.counters["cells"] = FloodDabCells(ground.volume, SphereField, DabBox{{3, -5, 0}, {3, -5, 0}}, kDabUnion,
                                            false, false);
}
BENCHMARK(BM_SphereDab)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flood of the same dab alone.
void BM_SphereDabFlood(benchmark::State& state) {
    const float r = float(state.range(0));
    Ground ground(24);
    SetStrokeRadius(r);
    ground.volume.applyBrushDab(3, -5, 0, r, false, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FloodDabCells(ground.volume, SphereField, DabBox{{3, -5, 0}, {3, -5, 0}}, kDabUnion, false, false));
    }
}
BENCHMARK(BM_SphereDabFlood)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 capsules of radius 8 chained along a line across the surface.
void BM_CapsuleStroke200(benchmark::State& state) {
    Ground ground(24);
    SetStrokeRadius(8);
    tbb::task_arena arena(kThreads);
    arena.execute([&] {
        for (auto _ : state) {
            for (int i = 0; i < 200; ++i) {
                SegmentDabRecord dab;
                dab.p0.Set(-150.0f + 1.5f * float(i), 10, 0);
                dab.p1.Set(-150.0f + 1.5f * float(i + 1), 10, 0);
                dab.r0 = dab.r1 = 8;
                ground.volume.ApplySegmentDab(dab);
            }
            state.PauseTiming();
            CommitVolumeBackups();
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_CapsuleStroke200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
