// Opening a model of 1,000,000 quads (a 1000 x 1000 grid with texture
// coordinates, written as OBJ once): the read by the mesh codec alone, the
// whole per-pixel import (read, build, placement, the 1024 x 1024 texel
// store, neighbours, cells and cell meshes) without and with one subdivision
// level, and the micro-vertex build for a budget of 2,000,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/import_settings.h"
#include "scene/paint_scene.h"

namespace {

constexpr int kSide = 1000;

const std::string& ObjPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/quil_bench_model_import_1m.obj";
        FILE* f = std::fopen(p.c_str(), "w");
        if (!f) return p;
        const int points = kSide + 1;
        for (int y = 0; y < points; ++y)
            for (int x = 0; x < points; ++x) std::fprintf(f, "v %d %d 1\n", x, y);
        for (int y = 0; y < points; ++y)
            for (int x = 0; x < points; ++x)
                std::fprintf(f, "vt %.6f %.6f\n", double(x) / kSide, double(y) / kSide);
        std::fputs("vn 0 0 1\n", f);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int a = y * points + x + 1, b = a + 1, c = a + points + 1, d = a + points;
                std::fprintf(f, "f %d/%d/1 %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c, c, d, d);
            }
        std::fclose(f);
        return p;
    }();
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
