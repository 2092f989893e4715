// The subdivided OBJ writer on a grid of quads at the finest level, and the
// export mesh of a large model.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "comms/io/polymesh.h"
#include "io/exchange/export_mesh.h"
#include "io/exchange/export_options.h"
#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"

namespace {

// A side x side grid of quads sharing their corners.
void FillGrid(scene::PaintScene& s, int side) {
    s.Clear(true);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            s.AddVertex(float(x), float(y), 0);
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(y * (side + 1) + x);
            c.U = float(x) / side;
            c.V = float(y) / side;
            s.AddCorner(c);
        }
    s.AddNormal(0, 0, 1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x, f = s.Faces.NValues;
            for (int c : {a, a + 1, a + side + 2, a + side + 1, a}) s.AddFaceCorner(f, c);
        }
}

// 50,000 quads at level 0: 3.2 million face lines.
void BM_SubdividedObj(benchmark::State& state) {
    scene::PaintScene s;
    FillGrid(s, 224);  // 50,176 quads
    const std::string path = "/tmp/quil_bench_subdivided.obj";
    for (auto _ : state) benchmark::DoNotOptimize(io::ExportPaintObjectObj(s, path.c_str(), 0, 1));
    std::remove(path.c_str());
    std::remove("/tmp/quil_bench_subdivided.mtl");
}
BENCHMARK(BM_SubdividedObj)->Unit(benchmark::kSecond)->Iterations(1);

// The export mesh of a million faces.
void BM_ExportMesh(benchmark::State& state) {
    scene::PaintScene s;
    FillGrid(s, 1000);
    io::ExportOpt o;
    for (auto _ : state) {
        comms::PolyMesh mesh;
        io::ExportMeshState st = io::BuildExportMesh(s, mesh, 0, o);
        io::FinishExportMesh(s, mesh, st, "bench.obj", o);
        benchmark::DoNotOptimize(mesh.polygons.count);
    }
}
BENCHMARK(BM_ExportMesh)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
