// The drawing of a retopology mesh of 100k quads (400 x 250 over a point
// grid) through the Direct3D back end on the stand-in device: the rebuild
// of its face chunks, wires and face tree after an edit, and the per-frame
// draw of the chunks with the overlays when nothing changed.

#include <benchmark/benchmark.h>

#include "bench/scene_bench_device.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_draw.h"
#include "retopo/uv/uv_globals.h"

namespace {

constexpr int kNx = 400, kNy = 250;

void FillGrid(retopo::ClusteredMesh& m) {
    for (int j = 0; j <= kNy; ++j)
        for (int i = 0; i <= kNx; ++i) m.AddVertex(comms::cVec3(float(i), float(j), 0), comms::cVec3(0, 0, 1));
    DynArray<int> ring;
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
            const int a = j * (kNx + 1) + i;
            ring.NValues = 0;
            for (int v : {a, a + 1, a + kNx + 2, a + kNx + 1}) ring.Add(v);
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring);
            m.Faces[f].Cluster = (i / 20) + (j / 20) * 20;
        }
    m.RebuildConnectivity();
    m.UpdateNormals(true);
}

void BM_ChunkRebuild100kQuads(benchmark::State& state) {
    render_bench::SceneBenchDevice device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    retopo::ResetMeshDrawState();
    retopo::GrowChartColors(256);
    retopo::ClusteredMesh m;
    m.DrawWires = true;
    FillGrid(m);
    m.Draw();
    for (auto _ : state) m.RebuildDrawChunks();
    state.counters["chunks"] = double(m.RenderBatches.Count());
    retopo::ResetMeshDrawState();
}
BENCHMARK(BM_ChunkRebuild100kQuads)->Unit(benchmark::kMillisecond);

void BM_FrameDrawWithOverlays(benchmark::State& state) {
    render_bench::SceneBenchDevice device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    retopo::ResetMeshDrawState();
    retopo::ClusteredMesh m;
    m.DrawWires = true;
    FillGrid(m);
    for (int i = 0; i < 200; ++i) m.SelFaces.Add(i * 7);
    for (int i = 0; i < 200; ++i) m.SelEdges.Add(retopo::IntPair{i, i + 1});
    for (int i = 0; i < 400; ++i) m.SeamEdges.Add(retopo::EdgeKey(i, i + 1), 1);
    m.Hover.Face = 1234;
    m.Draw();
    for (auto _ : state) m.Draw();
    retopo::ResetMeshDrawState();
}
BENCHMARK(BM_FrameDrawWithOverlays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
