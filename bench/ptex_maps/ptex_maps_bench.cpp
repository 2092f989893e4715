// Ptex map files of a large painted model: the colour map of 100,000 faces
// of 32 x 32 texels written to a file and read back into the current layer.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "io/foreign/ptex_maps.h"
#include "paint/layers/layers.h"
#include "scene/file/undo_store.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using scene::PaintScene;

constexpr int kGrid = 317;  // 100,489 faces
constexpr int kSide = 32;

std::string Folder() { return std::filesystem::temp_directory_path().string() + "/ptex_maps_bench_" + std::to_string(::getpid()); }

// Every quad its own Ptex face with a painted kSide x kSide patch.
void BuildPaintedModel(PaintScene& s) {
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, kGrid);
    auto* rt = new scene::MRenderTarget();
    rt->Name.Set("PtexPlane0");
    rt->rtSizeX = rt->rtSizeY = 8192;
    rt->PtexOccupancy = new scene::PtexPlaneOccupancy(8192, 8192);
    s.RenderTargets.Add(rt);
    paint::AddLayer(s, true, -1, 0);
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        face.RenderTarget = 0;
        face.Width = face.Height = int16_t(kSide);
        const size_t bytes = sizeof(scene::PatchMicroVertex) * kSide * kSide;
        face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(bytes));
        std::memset(static_cast<void*>(face.MicroVertices), 0, bytes);
        for (int t = 0; t < kSide * kSide; ++t) {
            face.MicroVertices[t].Color = uint32_t(f * 2654435761u + uint32_t(t) * 40503u);
            face.MicroVertices[t].Weight = float(t & 255) / 255.0f;
        }
        auto* list = new scene::SubFaceList();
        list->GridWidth = list->GridHeight = 1;
        list->Faces.Add(f);
        const int r = f / kGrid, q = f % kGrid;
        for (int v : {r * (kGrid + 1) + q, r * (kGrid + 1) + q + 1, (r + 1) * (kGrid + 1) + q, (r + 1) * (kGrid + 1) + q + 1})
            list->Vertices.Add(v);
        s.SubFaceLists.Add(list);
        s.FaceIndexMap.Add(f);
        s.FaceIndexUnmap.Add(f);
    }
}

void BM_ExportColourOfHundredThousandFaces(benchmark::State& state) {
    PaintScene& s = scene::AppScene;
    scene::RegisterPaintSceneClasses();
    BuildPaintedModel(s);
    const std::string folder = Folder();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/colour.ptx";
    for (auto _ : state) io::cMeshPtex_Encode(s, path.c_str(), 0);
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    s.Clear(false);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportColourOfHundredThousandFaces)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportColourOfHundredThousandFaces(benchmark::State& state) {
    PaintScene& s = scene::AppScene;
    scene::RegisterPaintSceneClasses();
    const std::string folder = Folder();
    std::filesystem::create_directories(folder);
    app::SetUserDataFolderForTesting(folder.c_str());
    scene::RegisterUndoMakers();
    BuildPaintedModel(s);
    const std::string path = folder + "/colour.ptx";
    io::cMeshPtex_Encode(s, path.c_str(), 0);
    for (auto _ : state) {
        io::cMeshPtex_Decode(s, path.c_str(), 0);
        WaitForAsyncWrites();
    }
    s.Clear(false);
    scene::UndoStore() = scene::UndoStoreState{};
    app::SetUserDataFolderForTesting("");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ImportColourOfHundredThousandFaces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
