// The simplification run on a closed torus of 1,000,000 triangles (1000 x 500
// quads, each split in two) at ratio 0.5: 250,000 collapse steps and the
// flip passes, the build of the half-edge mesh excluded.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/services/threader.h"
#include "scene/mesh/half_edge_mesh.h"
#include "voxel/core/extracted_mesh.h"

namespace {

// The two counts give 500,000 vertices and as many quads, and j * kAround + i is the vertex at
// step i of ring j.
constexpr int kAround = 1000, kAcross = 500;

// Built on the first call and kept for the life of the process, so the runs with 1 and 8 workers
// start from the same mesh.
const voxel::ExtractedMesh& Torus() {
    static voxel::ExtractedMesh* mesh = [] {
        auto* m = new voxel::ExtractedMesh;
        for (int j = 0; j < kAcross; ++j)
            for (int i = 0; i < kAround; ++i) {
                float u = 6.2831853f * float(i) / kAround, v = 6.2831853f * float(j) / kAcross;
                // The tube has radius 1 about a circle of radius 3; the 0.02 ripple varies the
                // shape around the ring.
                float r = 3 + std::cos(v) + 0.02f * std::sin(7 * u) * std::cos(5 * v);
                m->positions.Add(comms::cVec3(r * std::cos(u), r * std::sin(u), std::sin(v)));
            }
        for (int j = 0; j < kAcross; ++j)
            for (int i = 0; i < kAround; ++i) {
                // The modulo joins the last column and ring to the first, which closes the
                // surface: for i = 999, b is j * 1000 again.
                int a = j * kAround + i, b = j * kAround + (i + 1) % kAround;
                int c = ((j + 1) % kAcross) * kAround + i, d = ((j + 1) % kAcross) * kAround + (i + 1) % kAround;
                for (int k : {a, b, d, a, d, c}) m->indices.Add(k);
            }
        return m;
    }();
    return *mesh;
}

void BM_RunSimplificationHalf(benchmark::State& state) {
    const voxel::ExtractedMesh& source = Torus();
    app::WorkerCount = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Simplification alters the mesh, so each iteration needs a fresh one, built and deleted
        // with the clock paused.
        auto* mesh = new scene::HalfEdgeMesh;
        mesh->BuildFromTriangles(source);
        state.ResumeTiming();
        float ratio = 0.5f;
        const int steps = mesh->RunSimplification(ratio, false);
        state.PauseTiming();
        state.counters["steps"] = steps;
        state.counters["collapses"] = mesh->collapseCount;
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(source.indices.count / 3);
}
// Real time is used because the main thread's CPU time would miss work done on the workers.
BENCHMARK(BM_RunSimplificationHalf)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
