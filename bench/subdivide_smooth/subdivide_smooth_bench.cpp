// The load-path passes of the model preparation on large grids: subdivision
// smoothing and smoothing groups on about a million vertices, adaptive
// retessellation of 100,000 quads and the Ptex patch build of 200,000 faces
// on the worker threads.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_patches.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

// Makes a scene of n x n quads, (n + 1) x (n + 1) vertices, with the edges of each face entered,
// since the passes below start from a prepared scene.
std::unique_ptr<scene::PaintScene> Grid(int n) {
    auto s = std::make_unique<scene::PaintScene>();
    scene_testing::BuildQuadGrid(*s, n);
    for (int f = 0; f < s->Faces.NValues; ++f) s->AddFaceEdges(f);
    s->DisplayScale = 1;
    return s;
}

void BM_SmoothSubdivisionMillionVertices(benchmark::State& state) {
    auto s = Grid(500);
    DynArray<uint8_t> markers;
    // One zero marker per vertex of the unsplit grid; the same array then goes through the splits
    // and on to the smoothing.
    markers.AddCopies(0, s->Vertices.NValues);
    // Taken before the loop, so that faces added by the splits are not split in their turn.
    const int faces = s->Faces.NValues;
    for (int f = 0; f < faces; ++f) s->SubdivideFace(f, false, markers, false);
    for (auto _ : state) s->SmoothSubdivision(markers, false);
    state.counters["vertices"] = double(s->Vertices.NValues);
}
BENCHMARK(BM_SmoothSubdivisionMillionVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplitBySmoothingAngleMillionVertices(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The pass changes the scene, so each iteration starts from a new grid of 1001 x 1001
        // vertices; building and freeing it are not timed.
        auto s = Grid(1000);
        state.ResumeTiming();
        s->SplitBySmoothingAngle(30);
        benchmark::DoNotOptimize(s->Corners.NValues);
        state.counters["vertices"] = double(s->Vertices.NValues);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitBySmoothingAngleMillionVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AdaptiveSubdivide100kQuads(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = Grid(316);
        // Replaces the scale of 1 set by Grid; with the 4.0f passed below, an edge of unit length
        // gives 8 / 4 = 2 segments.
        s->DisplayScale = 8;  // two segments along every edge
        state.ResumeTiming();
        s->AdaptiveSubdivide(4.0f, true);
        state.counters["faces"] = double(s->Faces.NValues);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdaptiveSubdivide100kQuads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PtexBuild200kFaces(benchmark::State& state) {
    auto s = Grid(448);
    s->Layers.Add(new scene::OneLayerInfo());
    s->RebuildLayerIndex();
    // Matches the materialFilter of 0 set below, so that the filter lets every face through.
    for (int f = 0; f < s->Faces.NValues; ++f) s->Faces[f].Material = 0;
    // The run settings are global and shared by the workers, so they are complete before the
    // parallel loop starts and are reset after the last iteration.
    scene::PtexRun = scene::PtexBuildRun{};
    scene::PtexRun.materialFilter = 0;
    scene::PtexRun.texelSize = 1.0f / 4096;  // about 9 x 9 texels a face
    scene::PtexRun.curved = true;
    for (auto _ : state) {
        // Zeroed in each iteration, so the texels counter holds one build's count and not the sum
        // of both.
        s->PolygonCount = 0;
        tbb::parallel_for(tbb::blocked_range<int>(0, s->Faces.NValues), [&](const tbb::blocked_range<int>& r) {
            for (int f = r.begin(); f != r.end(); ++f) s->BuildPtexQuadPatch(f);
        });
    }
    state.counters["faces"] = double(s->Faces.NValues);
    state.counters["texels"] = double(s->PolygonCount);
    scene::PtexRun = scene::PtexBuildRun{};
}
BENCHMARK(BM_PtexBuild200kFaces)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
