// A grow stroke over a sphere, on 8 threads of the CPU path: a volume of
// 32 x 32 x 32 cells (256 lattice points a side) holding a sphere of radius
// 100; 100 dabs of radius 64 lattice units (8 cells) with the grow dab of
// tool mode 0 along a quarter arc over the surface. Measured: the time per
// dab, the re-polygonisation of what one dab changed (the surface refresh a
// frame runs after it), and the polygonisation of the whole volume. Side by
// side, where OpenVDB is installed: the union of the same 100 spheres into a
// level set of the same sphere (csgUnion of createLevelSetSphere, one voxel
// per lattice unit, the same threads), per dab.
//
// A large sculpture: the start sphere (radius 40) raised twice by the
// resolution command, about a million triangles at radius 160 lattice units.
// A long grow drag over it along a helix, one dab per iteration: the dab
// alone, side by side with OpenVDB's union of a sphere of the dab's radius
// into a level set of the radius-160 sphere (one voxel per lattice unit);
// and a frame of the drag, two dabs and the surface refresh. Each case first
// checks that one dab raised the surface under it and nowhere else.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#ifdef QUIL_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/LevelSetSphere.h>
#endif

#include "bench/side_by_side.h"

#include "paint/strokes/modificators.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_services.h"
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

// ---- the large sculpture

constexpr float kStartSphere = 40, kLargeSphere = 4 * kStartSphere;
constexpr int kDragDabs = 240;

// The start sphere with its resolution doubled twice, polygonised.
std::unique_ptr<VolumeObject> LargeSphere() {
    auto v = std::make_unique<VolumeObject>();
    v->applyBrushDab(0, 0, 0, kStartSphere, false, false);
    v->RefreshSurface(true);
    DoubleResolution(v.get());
    DoubleResolution(v.get());
    v->RefreshSurface(true);
    v->CommitBackups(false);
    return v;
}

// Dab i of the long drag: on the large sphere, a helix of two turns from
// below the equator to above it, the dabs a third of the radius apart.
comms::cVec3 DragDir(int i, float radius) {
    const float step = 0.33f * radius / kLargeSphere;
    const float a = step * float(i);
    const float z = -0.55f + 1.1f * float(i) / float(kDragDabs);
    const comms::cVec3 d(std::cos(a), std::sin(a), z);
    return d * (1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
}

// The distance from the centre at which the surface crosses the ray along
// the unit direction d (the first point below the surface level walking
// out from 0.8 of the large radius), in lattice units.
float SurfaceAlong(VolumeObject& v, const comms::cVec3& d) {
    for (float t = 0.8f * kLargeSphere; t < 1.5f * kLargeSphere; t += 0.01f)
        if (v.SampleTrilinear(d.x * t, d.y * t, d.z * t, false) < float(kSurfaceLevel)) return t;
    return -1;
}

// The grow dab as the tool applies it: the pen depth's full smoothing
// degree, the strength taken away.
void LargeGrow(VolumeObject& v, const comms::cVec3& p, float radius) {
    const float degree = paint::SmoothDegree;
    paint::SmoothDegree = 1;
    EngineDabOperations().ApplyPointDab(v, p, radius, -1.0f, 0);
    paint::SmoothDegree = degree;
}

// One dab on a fresh large sphere: the surface under its centre moves out,
// the far side and a point three radii along the drag stay, and the
// triangle count stays near a million. Empty when all holds, else what failed.
std::string CheckLargeGrow(float radius, float& raised) {
    auto v = LargeSphere();
    const auto triangles = [&] { return v->TriangleCount(); };
    const int32_t before = triangles();
    if (before < 800000 || before > 1250000) return "the large sphere has " + std::to_string(before) + " triangles";
    const comms::cVec3 d = DragDir(0, radius), far = d * -1.0f;
    const comms::cVec3 aside = DragDir(9, radius);
    const float under0 = SurfaceAlong(*v, d), far0 = SurfaceAlong(*v, far), aside0 = SurfaceAlong(*v, aside);
    if (std::fabs(under0 - kLargeSphere) > 1.5f || std::fabs(far0 - kLargeSphere) > 1.5f)
        return "the large sphere's surface lies at " + std::to_string(under0) + ", " + std::to_string(far0);
    LargeGrow(*v, d * under0, radius);
    v->RefreshSurface(true);
    const float under1 = SurfaceAlong(*v, d), far1 = SurfaceAlong(*v, far), aside1 = SurfaceAlong(*v, aside);
    const int32_t after = triangles();
    raised = under1 - under0;
    if (!(under1 > under0 + 0.05f))
        return "the dab moved the surface under it from " + std::to_string(under0) + " to " + std::to_string(under1);
    if (far1 != far0 || aside1 != aside0) return "the dab moved the surface away from it";
    if (after < before * 0.98 || after > before * 1.02)
        return "the triangles went from " + std::to_string(before) + " to " + std::to_string(after);
    return "";
}

// The check above on the case's threads, the case skipped with what failed.
bool LargeGrowHolds(benchmark::State& state, tbb::task_arena& arena, float radius, float& raised) {
    std::string failed;
    arena.execute([&] { failed = CheckLargeGrow(radius, raised); });
    if (!failed.empty()) state.SkipWithError(failed.c_str());
    return failed.empty();
}

void BM_GrowDabOnMillionTriangles(benchmark::State& state) {
    const float radius = float(state.range(0));
    tbb::task_arena arena(kThreads);
    float raised = 0;
    if (!LargeGrowHolds(state, arena, radius, raised)) return;
    std::unique_ptr<VolumeObject> v;
    arena.execute([&] { v = LargeSphere(); });
    const int32_t triangles = v->TriangleCount();
    bench_support::SectionClock clock;
    int i = 0;
    for (auto _ : state) {
        const comms::cVec3 p = DragDir(i++, radius) * kLargeSphere;
        clock.Start();
        arena.execute([&] { LargeGrow(*v, p, radius); });
        clock.Stop();
        state.PauseTiming();
        arena.execute([&] { v->RefreshSurface(true); });
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(triangles);
    state.counters["raised"] = raised;
    bench_support::RecordOurs(state, "large grow dab r" + std::to_string(int(radius)), clock.Total(),
                              double(state.iterations()));
}
BENCHMARK(BM_GrowDabOnMillionTriangles)->Arg(32)->Arg(64)->Iterations(kDragDabs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUIL_HAVE_OPENVDB
// The peer's union checked: inside the dab's sphere past the old surface
// is matter now, the far side of the sphere is as it was.
bool VdbUnionGrew(float radius) {
    openvdb::FloatGrid::Ptr grid = VdbSphere(kLargeSphere, comms::cVec3(0, 0, 0));
    const comms::cVec3 d = DragDir(0, radius);
    const auto at = [&](const comms::cVec3& p) {
        return grid->tree().getValue(openvdb::Coord(int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(p.z))));
    };
    const comms::cVec3 out = d * (kLargeSphere + 0.5f * radius), far = d * -(kLargeSphere + 1.5f);
    if (!(at(out) > 0) || !(at(far) > 0)) return false;
    openvdb::tools::csgUnion(*grid, *VdbSphere(radius, d * kLargeSphere));
    return at(out) < 0 && at(far) > 0;
}

void BM_PeerVdbSphereUnionOnMillionTriangles(benchmark::State& state) {
    openvdb::initialize();
    const float radius = float(state.range(0));
    tbb::task_arena arena(kThreads);
    bool grew = false;
    arena.execute([&] { grew = VdbUnionGrew(radius); });
    if (!grew) {
        state.SkipWithError("the union did not add the sphere");
        return;
    }
    openvdb::FloatGrid::Ptr grid;
    arena.execute([&] { grid = VdbSphere(kLargeSphere, comms::cVec3(0, 0, 0)); });
    bench_support::SectionClock clock;
    int i = 0;
    for (auto _ : state) {
        const comms::cVec3 p = DragDir(i++, radius) * kLargeSphere;
        clock.Start();
        arena.execute([&] { openvdb::tools::csgUnion(*grid, *VdbSphere(radius, p)); });
        clock.Stop();
    }
    bench_support::ComparePeer(state, "large grow dab r" + std::to_string(int(radius)), clock.Total(),
                               double(state.iterations()));
}
BENCHMARK(BM_PeerVdbSphereUnionOnMillionTriangles)->Arg(32)->Arg(64)->Iterations(kDragDabs)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// A frame of the long drag on the large sphere: two dabs, then the surface
// refresh the frame step runs.
void BM_GrowDragFrameOnMillionTriangles(benchmark::State& state) {
    const float radius = float(state.range(0));
    tbb::task_arena arena(kThreads);
    float raised = 0;
    if (!LargeGrowHolds(state, arena, radius, raised)) return;
    std::unique_ptr<VolumeObject> v;
    arena.execute([&] { v = LargeSphere(); });
    int i = 0, cells = 0;
    for (auto _ : state) {
        arena.execute([&] {
            for (int k = 0; k < 2; ++k) LargeGrow(*v, DragDir(i++, radius) * kLargeSphere, radius);
            v->RefreshSurface(true);
        });
        cells = LastRefreshStats.polygonisedCells;
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_GrowDragFrameOnMillionTriangles)->Arg(32)->Arg(64)->Iterations(kDragDabs / 2)->Unit(benchmark::kMillisecond)->UseRealTime();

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


