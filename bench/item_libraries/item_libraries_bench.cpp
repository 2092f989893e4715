// Item library figures: loading a pens folder of 1,000 pictures (no texel is
// read), drawing the preview of a 100k-polygon model stamp, and building the
// live preview meshes of a paint model of 2M corner vertices once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/io/polymesh.h"
#include "paint/pens/model_stamps.h"
#include "paint/pens/pattern_pens.h"
#include "paint/pens/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "scene/model/paint_scene.h"

namespace {

namespace fs = std::filesystem;

void LoadPensFolderOf1000Pictures(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("quil_bench_pens_" + std::to_string(::getpid()));
    fs::create_directories(root / "textures" / "patterns");
    for (int i = 0; i < 1000; ++i)
        std::ofstream(root / "textures" / "patterns" / ("pen" + std::to_string(i) + (i % 2 ? ".tga" : ".png")))
            << "not read";
    const std::string oldProgram = comms::cIO::GetProgramFolder().text;
    const std::string oldWrite = comms::cIO::GetWriteFolder().text;
    comms::cIO::DefaultSource()->SetFolder(root.string().c_str());
    comms::cIO::SetWriteFolder("");
    fs::current_path(root);
    paint::PensFolder& pens = paint::PensLibrary();
    pens.ScanFolders();
    // The first load and its reload write the settings files that a folder
    // in use holds.
    pens.Load(0);
    pens.Load(0);
    int loaded = 0;
    for (auto _ : state) {
        pens.Load(0);
        loaded = paint::PenList.Count();
    }
    // No pen read its picture.
    int withTexels = 0;
    for (paint::BasicPenShape* s : paint::PenList)
        if (auto* p = dynamic_cast<paint::PatternPen*>(s); p && p->Clip.HasTexels()) ++withTexels;
    state.counters["pens"] = loaded;
    state.counters["with_texels"] = withTexels;
    for (paint::BasicPenShape* s : paint::PenList) delete s;
    paint::PenList.Free();
    paint::CurrentPen = nullptr;
    comms::cIO::DefaultSource()->SetFolder(oldProgram.c_str());
    comms::cIO::SetWriteFolder(oldWrite.c_str());
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
}
BENCHMARK(LoadPensFolderOf1000Pictures)->Unit(benchmark::kMillisecond);

// A wavy grid of n x n quads (2 n^2 corners' worth of polygons).
std::unique_ptr<comms::PolyMesh> Grid(int n) {
    auto mesh = std::make_unique<comms::PolyMesh>();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / float(n) - 0.5f, z = float(j) / float(n) - 0.5f;
            mesh->positions.Add(comms::cVec3(x, 0.05f * std::sin(20 * x) * std::cos(17 * z), z));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            mesh->AddHeader(4, 0, 0);
            for (int v : {a, a + 1, a + n + 2, a + n + 1}) mesh->AddCorner(v);
        }
    return mesh;
}

void RenderModelPreviewOf100kPolygons(benchmark::State& state) {
    auto mesh = Grid(317);  // 100,489 quads
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paint::RenderModelPicture(*mesh, pixels));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["polygons"] = 317.0 * 317.0;
}
BENCHMARK(RenderModelPreviewOf100kPolygons)->Unit(benchmark::kMillisecond);

void BuildPreviewMeshesOf2MVertices(benchmark::State& state) {
    scene::PaintScene& s = scene::AppScene;
    constexpr int kQuads = 500000;  // 2M corners, each a preview vertex
    const int side = 708;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            scene::SceneVertex v{};
            v.Position = comms::cVec3(float(i), 0, float(j));
            v.Weight = 1;
            s.Vertices.Add(v);
        }
    s.AddNormal(0, 1, 0);
    for (int q = 0; q < kQuads; ++q) {
        const int i = q % side, j = q / side;
        const int a = j * (side + 1) + i;
        const int face = s.Faces.Count();
        int first = -1;
        for (int v : {a, a + 1, a + side + 2, a + side + 1}) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(v);
            c.NormalIndex = 0;
            const int corner = s.AddCorner(c);
            if (first < 0) first = corner;
            s.AddFaceCorner(face, corner);
        }
        s.AddFaceCorner(face, first);
    }
    int vertices = 0;
    for (auto _ : state) {
        paint::DropPreviewMeshes();
        paint::BuildPreviewMeshes();
        vertices = paint::PreviewMeshVertexCount(0);
    }
    state.counters["vertices"] = vertices;
    paint::DropPreviewMeshes();
    s.Clear(false);
}
BENCHMARK(BuildPreviewMeshesOf2MVertices)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
