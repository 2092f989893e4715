// The per-frame follow of a selection placement over 100k vertices (the
// box moved a little every frame) and the import of a 20k-vertex OBJ file
// into the retopology mesh, read from disk each time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "retopo/mesh/retopo_undo.h"
#include "retopo/uv/uv_map_tool.h"
#include "voxel/primitives/geometric_prims.h"

namespace {

using comms::cVec3;

// A grid of side x side points in quads.
void Grid(retopo::ClusteredMesh& mesh, int side) {
    // Vertices go in row by row, so point (x, y) gets index y * side + x, which the rings below
    // rely on.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) mesh.AddVertex(cVec3(float(x), float(y), 0), cVec3(0, 0, 1));
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x;
            // Counter-clockwise seen from +z, matching the vertex normals. With side 317 the first
            // ring is 0, 1, 318, 317.
            const int ring[4] = {a, a + 1, a + side + 1, a + side};
            mesh.SetFaceVerts(mesh.AddFace(0, -1, -1), ring, 4);
        }
    mesh.RebuildConnectivity();
}

void FollowOf100kVertices(benchmark::State& state) {
    retopo::UV_map_Tool& tool = retopo::GlobalUVMapTool();
    tool.Mesh.Clear();
    Grid(tool.Mesh, 317);  // 100,489 vertices
    // Comes before the loop, which dereferences PlacementGizmo without a check.
    tool.BeginPlacement("", nullptr);
    float z = 0;
    for (auto _ : state) {
        // z keeps growing, so each follow gets a placement it has not seen before.
        z += 0.001f;
        retopo::PlacementGizmo->CP.placement[3] = comms::cMat4::TranslationXYZ(0, 0, z);
        tool.FollowPlacementGizmo();
        benchmark::DoNotOptimize(tool.Mesh.Positions[0].z);
    }
    state.counters["vertices"] = float(tool.Mesh.Positions.NValues);
    // The tool and its mesh are global and used by the other benchmarks here too, so they are
    // emptied before returning.
    tool.FreeOverlayMesh();
    tool.DropIdleGizmo();
    tool.Mesh.Clear();
}
BENCHMARK(FollowOf100kVertices)->Unit(benchmark::kMillisecond);

// The normal update the follow ends with, alone.
void NormalsOf100kVertices(benchmark::State& state) {
    retopo::ClusteredMesh& mesh = retopo::GlobalUVMapTool().Mesh;
    mesh.Clear();
    Grid(mesh, 317);
    for (auto _ : state) benchmark::DoNotOptimize(&mesh.UpdateNormals(true));
    mesh.Clear();
}
BENCHMARK(NormalsOf100kVertices)->Unit(benchmark::kMillisecond);

std::string ObjOf20kVertices() {
    // The process id keeps runs going on at the same time from writing to one file.
    const std::string path = "/tmp/quil_bench_retopo_import_" + std::to_string(getpid()) + ".obj";
    std::ofstream f(path);
    const int side = 142;  // 20,164 vertices
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) f << "v " << x << " " << y << " " << ((x * y) % 7) * 0.1f << "\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) f << "vt " << float(x) / side << " " << float(y) / side << "\n";
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // OBJ indices start at 1, hence the + 1. Texture coordinates were written in vertex
            // order, so one number serves both: the first face is 1/1 2/2 144/144 143/143.
            const int a = y * side + x + 1;
            f << "f " << a << "/" << a << " " << a + 1 << "/" << a + 1 << " " << a + side + 1 << "/" << a + side + 1
              << " " << a + side << "/" << a + side << "\n";
        }
    // The stream is closed as the function returns, so the file is fully written before the
    // importer opens it.
    return path;
}

void ImportOf20kVertexObj(benchmark::State& state) {
    const std::string path = ObjOf20kVertices();
    retopo::ClusteredMesh& mesh = retopo::GlobalUVMapTool().Mesh;
    for (auto _ : state) {
        // Emptying the last import is kept out of the time.
        state.PauseTiming();
        mesh.Clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.ImportMeshFile(path.c_str(), nullptr, false));
    }
    state.counters["vertices"] = float(mesh.Positions.NValues);
    mesh.Clear();
    // The library may call this function several times while it settles the iteration count; each
    // call writes the file anew.
    std::remove(path.c_str());
}
BENCHMARK(ImportOf20kVertexObj)->Unit(benchmark::kMillisecond);

}  // namespace
