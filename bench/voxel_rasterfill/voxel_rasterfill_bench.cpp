// A closed model of a million triangles written into a volume of about
// 200,000 cells on eight workers (rasterising, column resolution and the
// raster fill), and the decimated preview of a model of ten million
// triangles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/services/threader.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "voxel/layers/model_preview.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"

using namespace voxel;

namespace {

// A closed UV sphere of 2 x slices x (stacks - 1) triangles, outward
// counter-clockwise faces.
std::unique_ptr<comms::PolyMesh> Sphere(float radius, int stacks, int slices) {
    auto m = std::make_unique<comms::PolyMesh>();
    m->positions.Add(comms::cVec3(0, 0, -radius));
    for (int i = 1; i < stacks; ++i) {
        const float t = float(M_PI) * float(i) / float(stacks);
        for (int j = 0; j < slices; ++j) {
            const float p = 2.0f * float(M_PI) * float(j) / float(slices);
            m->positions.Add(comms::cVec3(radius * std::sin(t) * std::cos(p), radius * std::sin(t) * std::sin(p),
                                          -radius * std::cos(t)));
        }
    }
    m->positions.Add(comms::cVec3(0, 0, radius));
    const int top = m->positions.count - 1;
    auto ring = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
    auto tri = [&](int a, int b, int c) {
        m->AddHeader(3, 0, 0);
        m->AddCorner(a), m->AddCorner(b), m->AddCorner(c);
    };
    for (int j = 0; j < slices; ++j) tri(0, ring(1, j + 1), ring(1, j));
    for (int i = 1; i + 1 < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            tri(ring(i, j), ring(i, j + 1), ring(i + 1, j + 1));
            tri(ring(i, j), ring(i + 1, j + 1), ring(i + 1, j));
        }
    for (int j = 0; j < slices; ++j) tri(top, ring(stacks - 1, j), ring(stacks - 1, j + 1));
    comms::MeshObjectInfo o;
    o.Name = "Object";
    m->objects.Add(o);
    return m;
}

void BM_RasterFillMillionTriangles(benchmark::State& state) {
    // 2 x 1000 x 500 = about a million triangles; radius 290 lattice units
    // covers about 200,000 cells.
    static std::unique_ptr<comms::PolyMesh> mesh = Sphere(290.0f, 501, 1000);
    app::WorkerCount = 8;
    int cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto volume = std::make_unique<VolumeObject>();
        state.ResumeTiming();
        volume->MergePolyMesh(*mesh, 0, -1, 0, false);
        state.PauseTiming();
        cells = volume->cells.NodesInUse();
        volume.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(mesh->polygons.count / 4);
    state.counters["cells"] = cells;
}
BENCHMARK(BM_RasterFillMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewLargeTenMillionTriangles(benchmark::State& state) {
    static std::unique_ptr<comms::PolyMesh> mesh = Sphere(100.0f, 2501, 2000);
    int triangles = 0;
    for (auto _ : state) {
        comms::StaticMesh* preview = BuildPreviewMeshLarge(*mesh);
        triangles = preview ? preview->GetNumIndices() / 3 : 0;
        delete preview;
    }
    state.counters["model triangles"] = double(mesh->polygons.count / 4);
    state.counters["kept"] = triangles;
}
BENCHMARK(BM_PreviewLargeTenMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
