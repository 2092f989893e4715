// The topological symmetry per dab and per model: one pen copy step over 64
// paired faces of 16 x 16 micro-vertices under a dab that covers them all
// (its face refresh on four workers),
// and on a model of 200,704 faces the pairing walk (with its vertex frames)
// and the copy of a painted layer from one side onto the other.

#include <benchmark/benchmark.h>

#include "app/services/threader.h"
#include "paint/layers/layers.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using retopo::Symm;

// An n x n grid of patched quads, mirror-symmetric about its middle column
// line, paired from its two middle faces of the first row, every face
// painted on layer 1.
void BuildPairedGrid(scene::PaintScene& s, int n, int side) {
    scene_testing::BuildPatchedGrid(s, n, side, side);
    for (int f = 0; f < s.Faces.NValues; ++f) s.AddFaceEdges(f);
    s.DisplayScale = 1;
    s.CurrentLayerId = 1;
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true))
            for (int i = 0; i < side * side; ++i) b->Data[i].Color = 0xFF000000u | uint32_t(f * 7 + i);
    Symm().SeedPairs.NValues = 0;
    Symm().SeedPairs.Add(retopo::SymmSeed{n / 2 - 1, n / 2});
    Symm().FaceOriginMap.NValues = 0;
    Symm().VertexFrames.NValues = 0;
    retopo::RunPairingWalk(s);
}

void BM_PenCopyStep(benchmark::State& state) {
    scene::PaintScene s;
    const int n = 12;
    BuildPairedGrid(s, n, 16);
    paint::DabFaceSet.ClearLists();
    for (int r = 0; r < n && paint::DabFaceSet.Faces.NValues < 64; ++r)
        for (int q = 0; q < n / 2 && paint::DabFaceSet.Faces.NValues < 64; ++q) paint::DabFaceSet.Faces.Add(r * n + q);
    paint::Stroke.CurPoint = paint::Stroke.PrevPoint = comms::cVec3(3, 6, 0);
    paint::Stroke.Radius = paint::Stroke.PrevRadius = paint::Stroke.MaxRadius = 100;
    paint::PenRadius = 100;
    paint::Stroke.CullBackfaces = false;
    // The refresh of the touched faces runs on the parallel workers, as in
    // the program on a four-core machine.
    const int savedWorkers = app::WorkerCount;
    app::WorkerCount = 4;
    for (auto _ : state) retopo::PenCopyStep(s);
    app::WorkerCount = savedWorkers;
    state.counters["faces"] = paint::DabFaceSet.Faces.NValues;
}
BENCHMARK(BM_PenCopyStep)->Unit(benchmark::kMillisecond);

void BM_PairingWalk200k(benchmark::State& state) {
    scene::PaintScene s;
    BuildPairedGrid(s, 448, 2);
    for (auto _ : state) {
        Symm().VertexFrames.NValues = 0;
        retopo::RunPairingWalk(s);
    }
    state.counters["pairs"] = Symm().RedFaces.NValues;
}
BENCHMARK(BM_PairingWalk200k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyAcross200k(benchmark::State& state) {
    scene::PaintScene s;
    BuildPairedGrid(s, 448, 2);
    for (auto _ : state) retopo::CopyAcross(s, false, true);
    state.counters["pairs"] = Symm().RedFaces.NValues;
}
BENCHMARK(BM_CopyAcross200k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
