// The Ptex local resolution: "IncResl" over 10,000 selected faces of 32 x 32
// texels with three layers (resampling, the full-face undo step, repacking),
// and reading a "PTEX" chunk of four 8192 x 8192 planes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "app/services/threader.h"
#include "paint/layers/layers.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "tests/scene/quad_grid_fixture.h"
#include "voxel/extensions/ptex_resolution.h"
#include "voxel/extensions/ptex_saver.h"

namespace {

using scene::PaintScene;

std::string Folder() { return std::filesystem::temp_directory_path().string() + "/ptex_bench_" + std::to_string(::getpid()); }

// n x n quads on planes of side x side, every face with its own one-cell grid,
// a w x w patch and `layers` layer blocks.
void BuildPtexScene(PaintScene& s, int n, int w, int layers, int planes, int side) {
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, n);
    for (int p = 0; p < planes; ++p) {
        auto* rt = new scene::MRenderTarget();
        rt->Name.Set(("PtexPlane" + std::to_string(p)).c_str());
        rt->rtSizeX = rt->rtSizeY = side;
        rt->PtexOccupancy = new scene::PtexPlaneOccupancy(side, side);
        rt->PtexOccupancy->Cells.Set(side * side - 1, true);
        s.RenderTargets.Add(rt);
    }
    for (int l = 0; l < layers; ++l) paint::AddLayer(s, l == 0, -1, l);
    DynArray<int> c;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        face.RenderTarget = int16_t(f % planes);
        face.Width = face.Height = int16_t(w);
        const size_t bytes = sizeof(scene::PatchMicroVertex) * size_t(w) * w;
        face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(bytes));
        std::memset(static_cast<void*>(face.MicroVertices), 0, bytes);
        for (int l = 0; l < layers; ++l) paint::GetFaceLayerData(s, f, l, true);
        c.NValues = 0;
        s.GetFaceCorners(f, c);
        for (int k = 0; k < c.NValues; ++k) s.PolygonCorners.Add(f, c[k]);
        auto* list = new scene::SubFaceList();
        list->GridWidth = list->GridHeight = 1;
        list->Faces.Add(f);
        for (int k : {0, 1, 3, 2}) list->CornerIndices.Add(c[k]);
        s.SubFaceLists.Add(list);
        s.FaceIndexMap.Add(f);
        s.FaceIndexUnmap.Add(f);
    }
}

void BM_IncReslTenThousandFaces(benchmark::State& state) {
    const std::string folder = Folder();
    std::filesystem::create_directories(folder);
    app::SetUserDataFolderForTesting(folder.c_str());
    scene::RegisterUndoMakers();
    // The faces are composited and rebuilt on as many workers as the program
    // uses once its options are read.
    app::RecomputeWorkerCount(true);
    PaintScene& s = scene::AppScene;
    for (auto _ : state) {
        state.PauseTiming();
        BuildPtexScene(s, 100, 32, 3, 1, 8192);
        voxel::PtexFaceSelection.NValues = 0;
        for (int f = 0; f < s.Faces.NValues; ++f) voxel::PtexFaceSelection.Add(f);
        state.ResumeTiming();
        voxel::GetLocalResTool().IncResl();
        WaitForAsyncWrites();
        benchmark::DoNotOptimize(s.Faces[0].Width);
        state.PauseTiming();
        scene::ClearUndoStore();
        state.ResumeTiming();
    }
    voxel::PtexFaceSelection.NValues = 0;
    s.Clear(false);
    app::SetUserDataFolderForTesting("");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IncReslTenThousandFaces)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadFourPlanesOf8192(benchmark::State& state) {
    PaintScene& s = scene::AppScene;
    BuildPtexScene(s, 8, 4, 0, 4, 8192);  // 64 faces, 16 per plane
    MemoryBinStream chunk;
    voxel::WritePtexChunk(s, chunk);
    for (auto _ : state) {
        chunk.SetReadPos(0);
        voxel::ReadPtexChunk(s, chunk, chunk.Size(), false);
        benchmark::DoNotOptimize(s.RenderTargets[3]->PtexOccupancy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk.Size());
    s.Clear(false);
}
BENCHMARK(BM_LoadFourPlanesOf8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
