// The half-edge mesh on a closed torus of 2,000,000 triangles (1000 x 1000
// quads, each split in two): the build from an extracted mesh with 8
// workers, and its decimation to 200,000 triangles by collapse steps.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/services/threader.h"
#include "scene/mesh/half_edge_mesh.h"
#include "voxel/core/extracted_mesh.h"

namespace {

// Times a half-edge mesh being built from a torus with a slightly rippled tube, and then being
// reduced. The torus is made by whichever benchmark asks for it first and is only read after that,
// so both work on the same input. Each iteration owns a fresh mesh and deletes it while the timer
// is paused, so the teardown is not counted. The worker count comes from the benchmark argument
// and is set before the first mesh is built.
constexpr int kSide = 1000;

const voxel::ExtractedMesh& Torus() {
    static voxel::ExtractedMesh* mesh = [] {
        auto* m = new voxel::ExtractedMesh;
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                float u = 6.2831853f * float(i) / kSide, v = 6.2831853f * float(j) / kSide;
                float r = 3 + std::cos(v) + 0.02f * std::sin(7 * u) * std::cos(5 * v);
                m->positions.Add(comms::cVec3(r * std::cos(u), r * std::sin(u), std::sin(v)));
            }
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                // The modulo wraps the last column and row onto the first, which closes the
                // surface without duplicate vertices: i = 999, j = 0 gives a = 999, b = 0, c =
                // 1999, d = 1000.
                int a = j * kSide + i, b = j * kSide + (i + 1) % kSide;
                int c = ((j + 1) % kSide) * kSide + i, d = ((j + 1) % kSide) * kSide + (i + 1) % kSide;
                // The two triangles cross their shared diagonal in opposite directions (d to a,
                // then a to d), the consistent winding that pairs half-edges.
                for (int k : {a, b, d, a, d, c}) m->indices.Add(k);
            }
        return m;
    }();
    return *mesh;
}

void BM_BuildFromTriangles(benchmark::State& state) {
    const voxel::ExtractedMesh& source = Torus();
    app::WorkerCount = int(state.range(0));
    for (auto _ : state) {
        auto* mesh = new scene::HalfEdgeMesh;
        mesh->BuildFromTriangles(source);
        benchmark::DoNotOptimize(mesh->queue);
        state.PauseTiming();
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(source.indices.count / 3);
}
BENCHMARK(BM_BuildFromTriangles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Build excluded: the collapse steps down to a tenth of the triangles.
void BM_DecimateToATenth(benchmark::State& state) {
    const voxel::ExtractedMesh& source = Torus();
    app::WorkerCount = int(state.range(0));
    const int faces = source.indices.count / 3, target = faces / 10;
    for (auto _ : state) {
        state.PauseTiming();
        auto* mesh = new scene::HalfEdgeMesh;
        mesh->BuildFromTriangles(source);
        state.ResumeTiming();
        int stalled = 0;
        // A collapse on a closed surface takes away two triangles, so 900,000 collapses bring
        // 2,000,000 faces down to 200,000. A thousand steps in a row without a collapse also end
        // the loop, in case the target can't be reached.
        while (faces - 2 * mesh->collapseCount > target && stalled < 1000) {
            int before = mesh->collapseCount;
            mesh->CollapseStep();
            stalled = mesh->collapseCount == before ? stalled + 1 : 0;
        }
        state.PauseTiming();
        state.counters["faces_left"] = double(faces - 2 * mesh->collapseCount);
        delete mesh;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DecimateToATenth)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
