// The per-frame work of the UV room on large layouts.
// - PreviewFrame/100k: what the UV preview and the per-frame hook do each
//   frame while the layout stays: the layout signature, the idle element
//   conversions and the face under the pointer among 100,000 faces (target
//   2 ms of CPU).
// - PreviewFrame/100k/moving: the same with the pointer at a new point
//   every frame and the highlight picks (face, UV edge, UV vertex, tweak)
//   through the preview's grid; /walk without it (target 2 ms).
// - PreviewPickGrid/100k: that grid made for a new layout (once per edit).
// - PreviewRebuild/100k: the layout batches of 100,000 faces and the face
//   under the pointer, made again after an edit or a pointer move (once per
//   change, not per frame).
// - UVBrush/10k: one UV brush frame over 10,201 UV vertices: the brush set
//   under the pen and its drag (target 1 ms).

#include <benchmark/benchmark.h>

#include <memory>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_frame_hook.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_pick_grid.h"
#include "retopo/uv/uv_preview.h"
#include "retopo/uv/uv_view.h"

namespace {

using retopo::ClusteredMesh;
using retopo::ClusteredFace;

// n x n quads in the unit square with one UV vertex per vertex.
std::unique_ptr<ClusteredMesh> Grid(int n) {
    auto m = std::make_unique<ClusteredMesh>();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = float(i) / float(n), v = float(j) / float(n);
            m->AddVertex(comms::cVec3(u, v, 0), comms::cVec3(0, 0, 1));
            m->UVVerts.Add(retopo::UVVertex{j * (n + 1) + i, 0, u, v});
        }
    DynArray<int> ring;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            ring.NValues = 0;
            for (int v : {a, a + 1, a + n + 2, a + n + 1}) ring.Add(v);
            const int f = m->Faces.Add(ClusteredFace());
            m->SetFaceVerts(f, ring);
            m->SetFaceUVs(f, ring);
        }
    m->RebuildConnectivity();
    m->Changed = false;  // drawn once: the frames after see no edit
    return m;
}

void BM_PreviewFrame(benchmark::State& state) {
    auto m = Grid(316);
    int sink = 0;
    for (auto _ : state) {
        sink += m->GetUVStamp();
        m->UVSelectionToUVVertices();
        m->UVSelectionToUVEdges();
        m->UVSelectionToFaces();
        sink += retopo::CachedUVFacePick(*m, 0.37f, 0.61f);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_PreviewFrame)->Name("PreviewFrame/100k")->Unit(benchmark::kMillisecond);

// A frame with the pointer moving over the preview: the idle work and the
// picks of the highlights (face, UV edge, UV vertex, tweak pick) at a new
// point every frame, through the preview's grid as the window lends it
// (/walk: every pick walking the whole set, as before the grid).
void PreviewFrameMoving(benchmark::State& state, bool walk) {
    auto m = Grid(316);
    int sink = 0, k = 0;
    for (auto _ : state) {
        const float u = 0.05f + 0.9f * float(k % 997) / 997.0f, v = 0.05f + 0.9f * float((k * 7) % 991) / 991.0f;
        ++k;
        sink += m->GetUVStamp();
        m->UVSelectionToUVVertices();
        m->UVSelectionToUVEdges();
        m->UVSelectionToFaces();
        m->PickGrid = walk ? nullptr : retopo::PreviewPickGrid(*m);
        sink += retopo::CachedUVFacePick(*m, u, v);
        sink += m->PickUVEdge(u, v).a;
        sink += m->PickUVVertex(u, v);
        retopo::RetopoPick pick;
        sink += m->PickUV(u, v, pick) ? pick.Face : 0;
        m->PickGrid = nullptr;
        benchmark::DoNotOptimize(sink);
    }
}
void BM_PreviewFrameMoving(benchmark::State& state) { PreviewFrameMoving(state, false); }
void BM_PreviewFrameMovingWalk(benchmark::State& state) { PreviewFrameMoving(state, true); }
BENCHMARK(BM_PreviewFrameMoving)->Name("PreviewFrame/100k/moving")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFrameMovingWalk)->Name("PreviewFrame/100k/moving/walk")->Unit(benchmark::kMillisecond);

// The grid of a new layout, once per edit.
void BM_PreviewPickGrid(benchmark::State& state) {
    auto m = Grid(316);
    retopo::UVPickGrid grid;
    for (auto _ : state) {
        grid.Build(*m);
        benchmark::DoNotOptimize(grid.Columns());
    }
}
BENCHMARK(BM_PreviewPickGrid)->Name("PreviewPickGrid/100k")->Unit(benchmark::kMillisecond);

void BM_PreviewRebuild(benchmark::State& state) {
    auto m = Grid(316);
    for (auto _ : state) {
        retopo::FillUVViewBatches(*m);
        benchmark::DoNotOptimize(m->PickUVFace(0.37f, 0.61f));
        benchmark::DoNotOptimize(retopo::TriangleBatch.count);
    }
    retopo::TriangleBatch.SetCount(0);
    retopo::LineBatch.SetCount(0);
}
BENCHMARK(BM_PreviewRebuild)->Name("PreviewRebuild/100k")->Unit(benchmark::kMillisecond);

void BM_UVBrush(benchmark::State& state) {
    auto m = Grid(100);
    // The view: the unit square over 1000 pixels, the pen 300 pixels wide.
    retopo::UVViewRect[0] = retopo::UVViewRect[1] = 0;
    retopo::UVViewRect[2] = retopo::UVViewRect[3] = 1000;
    retopo::UVViewScale[0] = retopo::UVViewScale[1] = 1000;
    paint::PenRadius = 300;
    float step = 0.0001f;
    for (auto _ : state) {
        m->SoftSelectUVInPen(true);
        retopo::DragUVBrushSet(*m, comms::cVec2(step, -step));
        step = -step;
        benchmark::DoNotOptimize(m->SoftIndices.NValues);
    }
    state.counters["brushed"] = double(m->SoftIndices.NValues);
}
BENCHMARK(BM_UVBrush)->Name("UVBrush/10k")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
