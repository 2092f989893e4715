// The load path of a model of 1M quads (1000 x 1000 over a 1001 x 1001
// point grid with one texture coordinate per point and one normal): the
// build from the polygon mesh, the UV check and the cell filing of the
// built scene, and the merge of such a model into another one.

#include <benchmark/benchmark.h>

#include <memory>

#include "comms/io/polymesh.h"
#include "scene/model/paint_scene.h"

namespace {

constexpr int kSide = 1000;

// Fills the grid with 1001 x 1001 = 1,002,001 points. Positions and texture coordinates are added
// in the same loop, so one index names the same point in both arrays.
void FillQuads(comms::PolyMesh& mesh) {
    const int points = kSide + 1;
    mesh.positions.SetCapacity(points * points);
    mesh.uvs.SetCapacity(points * points);
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            mesh.positions.Add(comms::cVec3(float(x), float(y), 0));
            mesh.uvs.Add(comms::cVec2(float(x) / kSide, float(y) / kSide));
        }
    mesh.normals.Add(comms::cVec3(0, 0, 1));
    mesh.textureNames.Add(comms::cStr("Plane"));
    // Five entries are reserved per quad, matching the one AddHeader and four AddCorner calls made
    // for it below.
    mesh.polygons.SetCapacity(kSide * kSide * 5);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // A row is 1001 points long, so x = 2, y = 1 gives a = 1003 and the corners 1003,
            // 1004, 2005, 2004. That order is counter-clockwise seen from +z, in agreement with
            // the single normal, which each corner names as index 0.
            const int a = y * points + x;
            mesh.AddHeader(4, comms::MakeMaterialWord(0xFFFF, 0), -1);
            for (int v : {a, a + 1, a + points + 1, a + points}) mesh.AddCorner(v, v, 0);
        }
}

// Hands the build a PolyMesh of its own, because the source is const and shared between the
// benchmarks.
std::unique_ptr<scene::PaintScene> Built(const comms::PolyMesh& source) {
    comms::PolyMesh mesh;
    mesh.positions = source.positions;
    mesh.uvs = source.uvs;
    mesh.normals = source.normals;
    mesh.textureNames = source.textureNames;
    mesh.polygons = source.polygons;
    auto s = std::make_unique<scene::PaintScene>();
    bool missing = false;
    s->BuildFromPolyMesh(mesh, "plane", missing);
    return s;
}

const comms::PolyMesh& Quads() {
    // The lambda runs on the first call only, so later benchmarks reuse the same grid. The mesh is
    // not deleted, which keeps the returned reference valid until the process ends.
    static comms::PolyMesh* mesh = [] {
        auto* m = new comms::PolyMesh;
        FillQuads(*m);
        return m;
    }();
    return *mesh;
}

void BM_BuildFromPolyMesh(benchmark::State& state) {
    const comms::PolyMesh& source = Quads();
    for (auto _ : state) {
        // Refilling the mesh and creating an empty scene stay off the clock, as does freeing the
        // scene further down. Only the build and the read of its face count are timed.
        state.PauseTiming();
        comms::PolyMesh mesh;
        mesh.positions = source.positions;
        mesh.uvs = source.uvs;
        mesh.normals = source.normals;
        mesh.textureNames = source.textureNames;
        mesh.polygons = source.polygons;
        auto s = std::make_unique<scene::PaintScene>();
        bool missing = false;
        state.ResumeTiming();
        s->BuildFromPolyMesh(mesh, "plane", missing);
        benchmark::DoNotOptimize(s->Faces.Count());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFromPolyMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HasUVProblems(benchmark::State& state) {
    auto s = Built(Quads());
    for (auto _ : state) benchmark::DoNotOptimize(s->HasUVProblems(-1));
}
BENCHMARK(BM_HasUVProblems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PutFacesInCells(benchmark::State& state) {
    auto s = Built(Quads());
    // The same scene is filed again in each iteration, so passes after the first start from cells
    // that are already filled.
    for (auto _ : state) s->PutFacesInCells();
}
BENCHMARK(BM_PutFacesInCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeFrom(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Both models are built anew for each iteration. With a target kept from the previous one,
        // the second merge would start from a model that already holds the first.
        auto target = Built(Quads());
        auto incoming = Built(Quads());
        state.ResumeTiming();
        target->MergeFrom(*incoming);
        benchmark::DoNotOptimize(target->Faces.Count());
        state.PauseTiming();
        incoming.reset();
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeFrom)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
