// Opening a model of 1,000,000 quads (a 1000 x 1000 grid with texture
// coordinates, written as OBJ once): the read by the mesh codec alone of the
// grid with real-valued coordinates, side by side with tinyobjloader and
// assimp reading the same file (no triangulation, no post-processing), where
// they are installed; the whole per-pixel import (read, build, placement, the 1024 x 1024 texel
// store, neighbours, cells and cell meshes) without and with one subdivision
// level, and the micro-vertex build for a budget of 2,000,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef QUIL_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef QUIL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "bench/quad_sheet_obj.h"
#include "bench/side_by_side.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/import_settings.h"
#include "scene/model/paint_scene.h"

namespace {

constexpr int kSide = 1000;

const std::string& ObjPath() {
    static const std::string path = bench_support::WriteQuadSheetObj("/tmp/quil_bench_model_import_1m.obj", kSide, 1);
    return path;
}

const std::string& WavyObjPath() {
    static const std::string path = bench_support::WriteWavySheetObj("/tmp/quil_bench_model_import_1m_wavy.obj", kSide);
    return path;
}

void BM_ReadObj(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    bench_support::SectionClock clock;
    int positions = 0;
    for (auto _ : state) {
        clock.Start();
        comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path.c_str());
        clock.Stop();
        if (!mesh) {
            state.SkipWithError("read failed");
            break;
        }
        positions = mesh->positions.count;
        delete mesh;
    }
    state.counters["positions"] = positions;
    bench_support::RecordOurs(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef QUIL_HAVE_TINYOBJLOADER
void BM_PeerTinyObjLoader(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    bench_support::SectionClock clock;
    size_t positions = 0;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        clock.Start();
        const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false);
        clock.Stop();
        if (!ok) {
            state.SkipWithError("read failed");
            break;
        }
        positions = attrib.vertices.size() / 3;
    }
    state.counters["positions"] = double(positions);
    bench_support::ComparePeer(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_PeerTinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

#ifdef QUIL_HAVE_ASSIMP
void BM_PeerAssimp(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    bench_support::SectionClock clock;
    unsigned positions = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        clock.Start();
        const aiScene* scene = importer.ReadFile(path, 0);
        clock.Stop();
        if (!scene) {
            state.SkipWithError("read failed");
            break;
        }
        positions = scene->mNumMeshes ? scene->mMeshes[0]->mNumVertices : 0;
    }
    state.counters["positions"] = double(positions);
    bench_support::ComparePeer(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_PeerAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// The per-pixel import without the question (as the bridge's skip option
// runs it), into a scene of its own.
void BM_ImportModel(benchmark::State& state) {
    io::ImportSettings().InitialSubdivision = int(state.range(0));
    const std::string& path = ObjPath();  // written before the clock runs
    for (auto _ : state) {
        auto s = std::make_unique<scene::PaintScene>();
        s->ExchangeImportActive = s->ExchangeSkipImport = true;
        if (!s->ImportModel(nullptr, path.c_str())) state.SkipWithError("import failed");
        state.PauseTiming();
        state.counters["faces"] = double(s->Faces.Count());
        s.reset();
        state.ResumeTiming();
    }
    io::ImportSettings().InitialSubdivision = 0;
}
BENCHMARK(BM_ImportModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BuildMicroVertices(benchmark::State& state) {
    auto s = std::make_unique<scene::PaintScene>();
    s->ExchangeImportActive = s->ExchangeSkipImport = true;
    if (!s->ImportModel(nullptr, ObjPath().c_str())) state.SkipWithError("import failed");
    for (auto _ : state) s->BuildMicroVertices(2000000.0, false);
}
BENCHMARK(BM_BuildMicroVertices)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
