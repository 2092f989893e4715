// "SnapRT" on a retopology mesh of about 100,000 vertices (a 316 x 316 quad
// grid) lying under a wavy sculpture of about 100,000 triangles: the tool's
// whole command (its undo step and the parallel snap of every used vertex),
// and the parallel snap pass alone, each at 1, 2, 4 and all threads.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "app/startup/app_main.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/undo_groups.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;

// Vertices, not quads, along a side: 316 * 316 = 99,856. The fixture takes quads, so it is given
// kGrid - 1 = 315, and LayMesh relies on its rows holding exactly kGrid vertices.
constexpr int kGrid = 316;

// The sculpture lives in the global scene that both benchmarks snap to, so it is built on the
// first call and left alone after that. 224 x 224 quads make 100,352 triangles.
void Sculpture() {
    static bool built = false;
    if (built) return;
    built = true;
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    const int n = 224;
    scene_testing::BuildQuadGrid(s, n, 8.0f);
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        cVec3& p = s.Vertices[v].Position;
        p = p * (2.0f / float(n));
        // Uses the x and y already scaled on the line before. The height stays within 0.05 of
        // zero, so a mesh laid at z = -0.2 starts at least 0.15 below the surface.
        p.z = 0.05f * std::sin(p.x * 9.0f) * std::cos(p.y * 7.0f);
    }
    s.DisplayScale = 1.0f;
    s.PutFacesInCells();
}

// The retopology mesh put back under the sculpture before every run.
void LayMesh(retopo::ClusteredMesh& m) {
    // The faces are built only once; later calls just put the positions back. Without that, every
    // iteration after the first would snap a mesh that already lies on the surface.
    if (m.Positions.NValues == 0) retopo::fixture::Grid(m, kGrid - 1, kGrid - 1);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            m.Positions[j * kGrid + i] =
                cVec3(2.0f * float(i) / float(kGrid - 1), 2.0f * float(j) / float(kGrid - 1), -0.2f);
}

void UndoStoreInTemp() {
    static std::string folder;
    if (!folder.empty()) return;
    char name[] = "/tmp/quil_bench_snap_XXXXXX";
    // mkdtemp fills in the X's of name in place and returns null on failure, when /tmp itself
    // serves. A non-empty folder also marks the setup as done.
    folder = mkdtemp(name) ? name : "/tmp";
    app::SetUserDataFolderForTesting(folder.c_str());
    scene::FreeUndoMakers();
    scene::ClearUndoStore();
    scene::AddUndoMaker(retopo::NewRetopoUndo());
    scene::AddUndoMaker(retopo::NewTransformerUndo());
    scene::AddUndoMaker(retopo::NewChunkDrop());
}

// An argument of 0 stands for all threads.
int Threads(const benchmark::State& state) {
    return state.range(0) > 0 ? int(state.range(0)) : tbb::info::default_concurrency();
}

void BM_SnapRT(benchmark::State& state) {
    Sculpture();
    UndoStoreInTemp();
    retopo::RetopoTool& tool = retopo::GlobalRetopoTool();
    // The limit holds only as long as this object lives, so it ends with the run and does not
    // reach the next one.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(Threads(state)));
    for (auto _ : state) {
        state.PauseTiming();
        LayMesh(tool.Mesh);
        state.ResumeTiming();
        tool.SnapToSurface();
    }
    state.counters["vertices"] = double(tool.Mesh.Positions.NValues);
    state.counters["threads"] = double(Threads(state));
    // Index 49,928 is row 158, column 0. At x = 0 the sculpture's height is 0.05 * sin(0) = 0, so
    // a figure still at -0.2 would mean the vertex was not snapped.
    state.counters["snapped_z"] = double(tool.Mesh.Positions[kGrid * kGrid / 2].z);
}
BENCHMARK(BM_SnapRT)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapVertexList(benchmark::State& state) {
    Sculpture();
    static retopo::ClusteredMesh mesh;
    DynArray<int> all;
    LayMesh(mesh);
    for (int v = 0; v < mesh.Positions.NValues; ++v) all.Add(v);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(Threads(state)));
    for (auto _ : state) {
        state.PauseTiming();
        LayMesh(mesh);
        state.ResumeTiming();
        retopo::SnapVertexList(mesh, all);
    }
    state.counters["threads"] = double(Threads(state));
}
// Real time, because the work is spread over worker threads that the main thread's CPU time leaves
// out.
BENCHMARK(BM_SnapVertexList)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
