// A grow stroke over a sphere, on 8 threads of the CPU path: a volume of
// 32 x 32 x 32 cells (256 lattice points a side) holding a sphere of radius
// 100; 100 dabs of radius 64 lattice units (8 cells) with the grow dab of
// tool mode 0 along a quarter arc over the surface. Measured: the time per
// dab, the re-polygonisation of what one dab changed (the surface refresh a
// frame runs after it), and the polygonisation of the whole volume. Side by
// side, where OpenVDB is installed: the union of the same 100 spheres into a
// level set of the same sphere (csgUnion of createLevelSetSphere, one voxel
// per lattice unit, the same threads), per dab.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <memory>
#include <vector>

#ifdef QUIL_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/LevelSetSphere.h>
#endif

#include "bench/side_by_side.h"

#include "voxel/render/surface_frame.h"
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
    bench_support::SectionClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v;
        arena.execute([&] { v = Sphere(); });
        state.ResumeTiming();
        clock.Start();
        arena.execute([&] {
            for (int i = 0; i < kDabs; ++i) Grow(*v, i);
        });
        clock.Stop();
        state.PauseTiming();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["per_dab"] =
        benchmark::Counter(kDabs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench_support::RecordOurs(state, "grow dab", clock.Total(), double(kDabs) * double(state.iterations()));
}
BENCHMARK(BM_GrowStrokeOf100Dabs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUIL_HAVE_OPENVDB
openvdb::FloatGrid::Ptr VdbSphere(float radius, const comms::cVec3& centre) {
    return openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(
        radius, openvdb::Vec3f(centre.x, centre.y, centre.z), 1.0f, float(openvdb::LEVEL_SET_HALF_WIDTH));
}

void BM_PeerVdbUnionOf100Spheres(benchmark::State& state) {
    openvdb::initialize();
    tbb::task_arena arena(kThreads);
    bench_support::SectionClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        openvdb::FloatGrid::Ptr grid;
        arena.execute([&] { grid = VdbSphere(kSphere, comms::cVec3(0, 0, 0)); });
        state.ResumeTiming();
        clock.Start();
        arena.execute([&] {
            for (int i = 0; i < kDabs; ++i) {
                openvdb::FloatGrid::Ptr dab = VdbSphere(kDabRadius, DabCentre(i));
                openvdb::tools::csgUnion(*grid, *dab);
            }
        });
        clock.Stop();
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    bench_support::ComparePeer(state, "grow dab", clock.Total(), double(kDabs) * double(state.iterations()));
}
BENCHMARK(BM_PeerVdbUnionOf100Spheres)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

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
    int64_t triangles = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) triangles += c->mesh->indices.Count() / 3;
    });
    state.counters["cells"] = cells;
    state.counters["triangles"] = double(triangles);
    // The lattice points of the cells that hold samples (the others are
    // uniform, wholly inside or outside), per second.
    state.counters["points_per_s"] = benchmark::Counter(double(sampled) * kSamplesPerCell,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PolygoniseWholeVolume)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace


