// The mesh state record that every edit of the UV and retopology editors
// writes for its undo step: writing and reading the record of a mesh of
// 200k and of 100k quads, the validation that follows almost every edit
// (100k quads), and building the mesh from a paint model of 1M quads.

#include <benchmark/benchmark.h>

#include <memory>

#include "ClassEngine/binstream.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"

namespace {

// side x side quads over a point grid, one UV vertex per point.
void FillGrid(retopo::ClusteredMesh& m, int side) {
    const int points = side + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            m.AddVertex(comms::cVec3(float(x), float(y), 0), comms::cVec3(0, 0, 1));
            // The UV vertex is added in step with its point, so both have the index y * points +
            // x. That is what lets one ring serve as the face's vertices and as its UVs below.
            m.UVVerts.Add(retopo::UVVertex{y * points + x, 0, float(x) / side, float(y) / side});
        }
    DynArray<int> ring;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x;
            // The list is reused for every face and has to be emptied first, or the ring would
            // keep the corners of the faces before.
            ring.NValues = 0;
            // Counter-clockwise seen from +z, in agreement with the normals given above. With side
            // 447 a row has 448 points, and face 0 gets 0, 1, 449, 448.
            for (int v : {a, a + 1, a + points + 1, a + points}) ring.Add(v);
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring);
            m.SetFaceUVs(f, ring);
        }
    // Done once, after the last face has its vertices and UVs, since connectivity and normals are
    // derived from the whole mesh.
    m.RebuildConnectivity();
    m.UpdateNormals(true);
}

// Built on the first call and kept until the program ends, so the write and read benchmarks share
// one mesh and its construction is not timed in either loop.
retopo::ClusteredMesh& Mesh200k() {
    static retopo::ClusteredMesh* mesh = [] {
        auto* m = new retopo::ClusteredMesh();
        FillGrid(*m, 447);  // 199,809 quads
        return m;
    }();
    return *mesh;
}

void BM_WriteState200k(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh200k();
    for (auto _ : state) {
        // A new stream each time: a reused one would go on growing from record to record. The time
        // therefore includes growing the buffer from empty.
        MemoryBinStream s;
        retopo::WriteRetopoMeshState(m, s);
        benchmark::DoNotOptimize(s.Size());
    }
}
BENCHMARK(BM_WriteState200k)->Unit(benchmark::kMillisecond);

void BM_ReadState200k(benchmark::State& state) {
    MemoryBinStream s;
    retopo::WriteRetopoMeshState(Mesh200k(), s);
    // One target for all iterations, so from the second read on the record replaces a mesh that is
    // already filled.
    retopo::ClusteredMesh into;
    for (auto _ : state) {
        // The record is written once, before the loop, and each read leaves the position at its
        // end, hence the rewind.
        s.SetReadPos(0);
        benchmark::DoNotOptimize(retopo::ReadRetopoMeshState(into, s, true));
    }
}
BENCHMARK(BM_ReadState200k)->Unit(benchmark::kMillisecond);

retopo::ClusteredMesh& Mesh100k() {
    static retopo::ClusteredMesh* mesh = [] {
        auto* m = new retopo::ClusteredMesh();
        FillGrid(*m, 316);  // 99,856 quads
        return m;
    }();
    return *mesh;
}

void BM_WriteState100k(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh100k();
    for (auto _ : state) {
        MemoryBinStream s;
        retopo::WriteRetopoMeshState(m, s);
        benchmark::DoNotOptimize(s.Size());
    }
}
BENCHMARK(BM_WriteState100k)->Unit(benchmark::kMillisecond);

void BM_ReadState100k(benchmark::State& state) {
    MemoryBinStream s;
    retopo::WriteRetopoMeshState(Mesh100k(), s);
    retopo::ClusteredMesh into;
    for (auto _ : state) {
        s.SetReadPos(0);
        benchmark::DoNotOptimize(retopo::ReadRetopoMeshState(into, s, true));
    }
}
BENCHMARK(BM_ReadState100k)->Unit(benchmark::kMillisecond);

// One validation of a sound mesh: a single pass that changes nothing.
void BM_ValidateTopology100k(benchmark::State& state) {
    // The same mesh that the 100k state benchmarks use; it stays as it was because validating a
    // sound mesh alters nothing.
    retopo::ClusteredMesh& m = Mesh100k();
    for (auto _ : state) {
        m.ValidateTopology(false);
        benchmark::DoNotOptimize(m.Faces.Count());
    }
}
BENCHMARK(BM_ValidateTopology100k)->Unit(benchmark::kMillisecond);

void BM_BuildFromPaintScene1M(benchmark::State& state) {
    // 1000 x 1000 quads over 1001 x 1001 = 1,002,001 points.
    constexpr int kSide = 1000;
    const int points = kSide + 1;
    comms::PolyMesh mesh;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            mesh.positions.Add(comms::cVec3(float(x), float(y), 0));
            mesh.uvs.Add(comms::cVec2(float(x) / kSide, float(y) / kSide));
        }
    mesh.normals.Add(comms::cVec3(0, 0, 1));
    mesh.textureNames.Add(comms::cStr("Plane"));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int a = y * points + x;
            // The header announces four corners and the four follow at once. Position and UV share
            // the index v, and all corners use normal 0, the only one in the list.
            mesh.AddHeader(4, comms::MakeMaterialWord(0xFFFF, 0), -1);
            for (int v : {a, a + 1, a + points + 1, a + points}) mesh.AddCorner(v, v, 0);
        }
    auto scene = std::make_unique<scene::PaintScene>();
    bool uvMissing = false;
    scene->BuildFromPolyMesh(mesh, "plane", uvMissing);
    scene->DisplayScale = 1.0f;
    retopo::ClusteredMesh into;
    for (auto _ : state) {
        retopo::BuildFromPaintScene(into, *scene, false);
        benchmark::DoNotOptimize(into.Faces.Count());
    }
}
// A fixed count keeps the library from calling the function again with growing counts, each call
// building the million-quad model anew.
BENCHMARK(BM_BuildFromPaintScene1M)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The BENCHMARK lines register themselves during static initialisation, so main needs no list of
// them.
BENCHMARK_MAIN();
