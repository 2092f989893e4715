// Opening a model of 1,000,000 quads (a 1000 x 1000 grid with texture
// coordinates, written as OBJ once): the read by the mesh codec alone, the
// whole per-pixel import (read, build, placement, the 1024 x 1024 texel
// store, neighbours, cells and cell meshes) without and with one subdivision
// level, and the micro-vertex build for a budget of 2,000,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/quad_sheet_obj.h"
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

void BM_ReadObj(benchmark::State& state) {
    for (auto _ : state) {
        comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(ObjPath().c_str());
        benchmark::DoNotOptimize(mesh);
        delete mesh;
    }
}
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->Iterations(2);

// The per-pixel import without the question (as the bridge's skip option
// runs it), into a scene of its own.
void BM_ImportModel(benchmark::State& state) {
    io::ImportSettings().InitialSubdivision = int(state.range(0));
    for (auto _ : state) {
        auto s = std::make_unique<scene::PaintScene>();
        s->ExchangeImportActive = s->ExchangeSkipImport = true;
        if (!s->ImportModel(nullptr, ObjPath().c_str())) state.SkipWithError("import failed");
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
