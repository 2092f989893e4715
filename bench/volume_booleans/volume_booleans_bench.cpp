// Merging a mesh of a million triangles into a volume on 8 workers, the
// binary STL export of the result, and the same voxelisation by OpenVDB's
// mesh-to-volume at the same voxel size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef QUIL_HAVE_OPENVDB
#include <tbb/task_arena.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#endif

#include "ClassEngine/binstream.h"
#include "app/services/threader.h"
#include "bench/side_by_side.h"
#include "comms/io/polymesh.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_export.h"

namespace {

using comms::cVec3;

constexpr float kRadius = 120.0f;
constexpr int kSegments = 708;  // 2 x 708 x 707 triangles: just over a million

// A latitude-longitude ball of kSegments x kSegments quads (triangles at
// the poles), wound counter-clockwise seen from outside.
const comms::PolyMesh& Ball() {
    // Built once and kept for the whole run, so the volume code and the OpenVDB peer get identical
    // triangles.
    static comms::PolyMesh* mesh = [] {
        auto* m = new comms::PolyMesh();
        const int n = kSegments;
        m->positions.Add(cVec3(0, kRadius, 0));
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float th = 3.14159265f * float(i) / float(n), ph = 6.2831853f * float(j) / float(n);
                m->positions.Add(cVec3(kRadius * std::sin(th) * std::cos(ph), kRadius * std::cos(th),
                                       kRadius * std::sin(th) * std::sin(ph)));
            }
        m->positions.Add(cVec3(0, -kRadius, 0));
        // Index 0 is the north pole, then come 707 rings of 708 points, then the south pole at 1 +
        // 707 x 708 = 500,557.
        const int south = m->positions.count - 1;
        // Valid for rings 1 to n - 1. The modulo closes the seam: at(1, 708) is at(1, 0), index 1,
        // so no ring stores its first point twice.
        auto at = [&](int i, int j) { return 1 + (i - 1) * n + (j % n); };
        auto tri = [&](int a, int b, int c) {
            // Each triangle takes four records, a header with the corner count and then one per
            // corner with the vertex in its first field. PeerVdbMeshToVolume steps through the
            // list by this layout.
            m->polygons.Add(comms::RawPolyRecord{3, 0, 0});
            for (int v : {a, b, c}) m->polygons.Add(comms::RawPolyRecord{v, -1, -1});
        };
        for (int j = 0; j < n; ++j) tri(0, at(1, j), at(1, j + 1));
        // The 706 bands between rings give 2 x 708 x 706 = 999,696 triangles, and the two pole
        // fans add 1,416, for 1,001,112 in all.
        for (int i = 1; i + 1 < n; ++i)
            for (int j = 0; j < n; ++j) {
                tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        // j + 1 comes before j here, the reverse of the north fan, so that both fans wind the same
        // way as the bands.
        for (int j = 0; j < n; ++j) tri(south, at(n - 1, j + 1), at(n - 1, j));
        return m;
    }();
    return *mesh;
}

int TriangleCount() { return 2 * kSegments * (kSegments - 1); }

void MergeMillionTriangles(benchmark::State& state) {
    app::WorkerCount = 8;
    voxel::TriangleSoup soup;
    soup.AddPolygons(Ball(), -1);
    bench_support::SectionClock clock;
    for (auto _ : state) {
        // A new volume for each pass, so every merge starts from an empty one. The clock covers
        // the voxelisation alone, while the benchmark's own time also includes creating and
        // destroying the volume.
        voxel::VolumeObject volume;
        clock.Start();
        voxel::VoxelizeTriangleSoup(&volume, soup, 0, false, false);
        clock.Stop();
    }
    state.counters["triangles"] = double(soup.Count());
    // The clock's total spans all passes, so the work is given as triangles times iterations.
    bench_support::RecordOurs(state, "voxelise", clock.Total(), double(soup.Count()) * double(state.iterations()));
}
BENCHMARK(MergeMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void StlExport(benchmark::State& state) {
    app::WorkerCount = 8;
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the costly set-up to one run.
    static voxel::VolumeObject* volume = [] {
        auto* v = new voxel::VolumeObject();
        voxel::TriangleSoup soup;
        soup.AddPolygons(Ball(), -1);
        voxel::VoxelizeTriangleSoup(v, soup, 0, false, false);
        // The keys are collected first, so that no cell is polygonised while the walk over the
        // volume is still under way.
        std::vector<voxel::CellKey> keys;
        voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        for (const voxel::CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
        return v;
    }();
    double triangles = 0;
    voxel::ForEachVolumeCell(*volume, [&](voxel::VoxelCell* c, int32_t, int32_t, int32_t) {
        // Cells without a surface have no mesh and are skipped; three indices make one triangle.
        if (c->mesh) triangles += c->mesh->indices.Count() / 3;
    });
    for (auto _ : state) {
        FILE_WriteBinStream counted("none", false);
        voxel::WriteVoxelStl(volume, true, counted, comms::cMat4::Identity);
        benchmark::DoNotOptimize(counted.Size());
    }
    state.counters["triangles"] = triangles;
    // A rate counter is divided by the elapsed time, which is wall time here because of
    // UseRealTime, so the work of other threads is not misjudged.
    state.counters["triangles_per_s"] =
        benchmark::Counter(triangles * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StlExport)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUIL_HAVE_OPENVDB
// The same triangles into a level set of one unit per voxel, with the
// narrow band of the program's 4-unit ramp (2 voxels each side).
void PeerVdbMeshToVolume(benchmark::State& state) {
    openvdb::initialize();
    // Limits TBB to 8 threads, the same number as app::WorkerCount in MergeMillionTriangles.
    tbb::task_arena arena(8);
    const comms::PolyMesh& m = Ball();
    std::vector<openvdb::Vec3s> points;
    for (const cVec3& p : m.positions) points.emplace_back(p.x, p.y, p.z);
    std::vector<openvdb::Vec3I> triangles;
    // h stands on a header and the next three records hold the corners: h = 0 reads records 1, 2
    // and 3, then h = 4 is the next header. This holds only because every polygon of Ball is a
    // triangle.
    for (int h = 0; h + 3 < m.polygons.count; h += 4)
        triangles.emplace_back(m.polygons[h + 1].a, m.polygons[h + 2].a, m.polygons[h + 3].a);
    const openvdb::math::Transform::Ptr xform = openvdb::math::Transform::createLinearTransform(1.0);
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        arena.execute([&] {
            // The half-width is counted in voxels, and a voxel is 1 unit here, so the band reaches
            // 2 units to each side of the surface.
            auto grid = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*xform, points, triangles, 2.0f);
            benchmark::DoNotOptimize(grid->activeVoxelCount());
        });
        clock.Stop();
    }
    // Uses the same "voxelise" label and the same measure of work as MergeMillionTriangles; the
    // two must stay equal for the figures to be comparable.
    bench_support::ComparePeer(state, "voxelise", clock.Total(), double(triangles.size()) * double(state.iterations()));
}
BENCHMARK(PeerVdbMeshToVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
