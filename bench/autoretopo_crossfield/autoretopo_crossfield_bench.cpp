// The edge-loop friendly retopology through every stage on 8 workers, on
// four surfaces: the default working volume's (about 180,000 triangles of a
// polygonised ellipsoid with a ridge, 3000 polygons wanted, once without
// symmetry and once with the shape's mirror plane x = 0), and three meshes
// of about 100,000 triangles read from OBJ with 5000 polygons wanted: two
// UV spheres (250 segments by 201 rings, 320 by 160) and a head (a deformed
// sphere with a nose, brow ridges, eye sockets, a mouth and ears); and two
// of the retopology tests' shapes at finer tessellation, 5000 wanted: a
// bumpy sphere and a rocky one (about 150,000 triangles each) and a torus
// knot (120,000). Each
// stage's time goes to the stage log ("%s : %.02f", milliseconds), which is
// printed with the number of sparse solves and the result's figures; a run
// whose result does not cover its input (a sample's largest distance either
// way 1 % of the diagonal or more; 2 % on the ridged ellipsoid), misses the wanted count by more than
// 15 % or has a face turned over is an error. With QUIL_BENCH_DUMP set to a
// folder, each input is written there as "ellipsoid.obj", "sphere.obj",
// "sphere320.obj", "head.obj", "rocky.obj", "bumpy.obj" and "knot.obj" (a file already
// there is read, not written again), so that the peer tools take the very same surfaces.
// With QUIL_BENCH_RETOPO_FILE naming an OBJ, BM_RetopoFile takes that mesh in
// its file's units, QUIL_BENCH_RETOPO_WANTED polygons wanted (5000 unless
// given), on QUIL_BENCH_RETOPO_WORKERS workers (4 unless given).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/services/threader.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "scene/mesh/sparse_system.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "tests/retopo/auto/cross_field_fixture.h"
#include "tests/retopo/auto/retopo_shapes.h"
#include "tests/retopo/auto/surface_coverage_fixture.h"

namespace {

constexpr float kA = 88, kB = 62, kC = 46;  // half axes in voxels

float Density(float x, float y, float z) {
    const float f = std::sqrt((x / kA) * (x / kA) + (y / kB) * (y / kB) + (z / kC) * (z / kC));
    const float ridge = 6.0f * std::exp(-(y * y) / 60.0f) * (z > 0);  // a ridge along x on top
    return (1 - f) * kC + ridge;
}

void Surface(retopo::RetopoInputMesh& out) {
    using namespace voxel;
    VolumeObject v;
    for (int cz = -8; cz < 8; ++cz)
        for (int cy = -10; cy < 10; ++cy)
            for (int cx = -13; cx < 13; ++cx) {
                VoxelCell* c = v.GetCell(cx, cy, cz, true);
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i) {
                            const float d = Density(float(cx * 8 + i), float(cy * 8 + j), float(cz * 8 + k));
                            c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                        }
                c->CompactIfUniform(false, false);
            }
    for (int cz = -8; cz < 8; ++cz)
        for (int cy = -10; cy < 10; ++cy)
            for (int cx = -13; cx < 13; ++cx) v.PolygoniseCell(cx, cy, cz);
    ExtractedMesh surface;
    v.ExtractSurfaceMesh(surface);
    out.mesh.positions = surface.positions;
    for (int i = 0; i + 2 < surface.indices.count; i += 3)
        for (int k = 0; k < 3; ++k) out.mesh.indices.Add(surface.indices[i + k] & kCornerIndexMask);
}

// ---- the meshes read from OBJ

// A UV sphere of the given segments and rings with one vertex per pole,
// radius 47 voxels; z is the pole axis.
void UvSphereOf(comms::PolyMesh& m, int segments, int rings) {
    voxel::ExtractedMesh sphere;
    retopo::fixture::UvSphere(sphere, segments, rings, 47);
    m.positions = sphere.positions;
    for (int t = 0; t + 2 < sphere.indices.count; t += 3) {
        m.AddHeader(3, 0, 0);
        for (int k = 0; k < 3; ++k) m.AddCorner(sphere.indices[t + k]);
    }
}

// 250 segments by 201 rings, 100,000 triangles (about the ellipsoid
// surface's triangle size).
void UvSphere(comms::PolyMesh& m) { UvSphereOf(m, 250, 201); }
// 320 segments by 160 rings, 101,760 triangles.
void UvSphere320(comms::PolyMesh& m) { UvSphereOf(m, 320, 160); }

void ShapeMesh(comms::PolyMesh& m, const retopo::shapes::Shape& s) {
    for (const comms::cVec3& p : s.positions) m.positions.Add(p);
    for (const auto& t : s.triangles) {
        m.AddHeader(3, 0, 0);
        for (int v : t) m.AddCorner(v);
    }
}

// The retopology tests' bumpy sphere at 388 segments by 194 rings, 149,768
// triangles, and their torus knot at 940 rings by 64 sides, 120,320.
void BumpySphere(comms::PolyMesh& m) { ShapeMesh(m, retopo::shapes::BumpySphere(388, 194)); }
void TorusKnot(comms::PolyMesh& m) { ShapeMesh(m, retopo::shapes::TorusKnot(940, 64)); }

// The retopology tests' Suzanne-like head: a cube's faces of 91 x 91 cells
// each, two triangles a cell (99,372 in all), pushed onto the sphere and
// out to the head's radius; radius 40 voxels.
void Head(comms::PolyMesh& m) { ShapeMesh(m, retopo::shapes::Head(91)); }

// The retopology tests' rocky sphere at 388 segments by 194 rings, 149,768
// triangles.
void RockySphere(comms::PolyMesh& m) { ShapeMesh(m, retopo::shapes::RockySphere(388, 194)); }

// The retopology tests' rock of hard noise, its creases sharp, at 388
// segments by 194 rings.
void HardNoiseRock(comms::PolyMesh& m) { ShapeMesh(m, retopo::shapes::HardNoiseRock(388, 194)); }

// Where a case's input goes: the dump folder, or a file of this process.
std::string InputPath(const char* name) {
    if (const char* dump = std::getenv("QUIL_BENCH_DUMP")) return std::string(dump) + "/" + name + ".obj";
    return "/tmp/quil_retopo_bench_" + std::to_string(getpid()) + "_" + name + ".obj";
}

void Finish(comms::PolyMesh& m) {
    m.materials.Add(comms::cMeshMaterial());
    m.objects.Add(comms::MeshObjectInfo());
}

// The mesh written to OBJ (unless the file is there already) and read back,
// as the peers read it.
bool ReadMesh(const std::string& path, retopo::RetopoInputMesh& out, bool removeAfter) {
    std::unique_ptr<comms::PolyMesh> read(comms::cMeshIO::LoadMesh(path.c_str()));
    if (removeAfter) {  // the file and the material file written beside it
        std::remove(path.c_str());
        std::remove((path.substr(0, path.size() - 4) + ".mtl").c_str());
    }
    if (!read) return false;
    out.mesh.positions = read->positions;
    for (int h = 0; h < read->polygons.count;) {
        const int k = read->polygons[h].a;
        for (int i = 1; i + 1 < k; ++i) {  // fanned, should a polygon not be a triangle
            out.mesh.indices.Add(read->polygons[h + 1].a);
            out.mesh.indices.Add(read->polygons[h + 1 + i].a);
            out.mesh.indices.Add(read->polygons[h + 2 + i].a);
        }
        h += k + 1;
    }
    return true;
}

bool ReadBack(const char* name, void (*build)(comms::PolyMesh&), retopo::RetopoInputMesh& out) {
    const std::string path = InputPath(name);
    if (access(path.c_str(), R_OK) != 0) {
        comms::PolyMesh m;
        build(m);
        Finish(m);
        if (!comms::cMeshIO::SaveMesh(&m, path.c_str())) return false;
    }
    return ReadMesh(path, out, !std::getenv("QUIL_BENCH_DUMP"));
}

// ---- the run

// coverage is the largest distance allowed either way, as a share of the
// input's diagonal.
void Retopologise(benchmark::State& state, retopo::RetopoInputMesh& input, int symmetryAxis, int polycount,
                  float coverage = 0.01f) {
    const int saved = app::WorkerCount;
    app::WorkerCount = int(state.range(0));
    retopo::coverage::Triangles triangles;
    triangles.positions.assign(input.mesh.positions.begin(), input.mesh.positions.end());
    for (int t = 0; t + 2 < input.mesh.indices.count; t += 3)
        triangles.triangles.push_back({input.mesh.indices[t], input.mesh.indices[t + 1], input.mesh.indices[t + 2]});
    for (auto _ : state) {
        voxel::StageLog().Clear();
        voxel::StartStageTimer(4);
        auto engine = std::make_unique<retopo::CrossFieldQuadrangulator>();
        engine->symmetryAxis = symmetryAxis;
        retopo::BuildEngineMesh(*engine, input, retopo::shapes::WorkingScale(input, polycount), true, polycount);
        for (retopo::CrossFieldFace& f : engine->faces) f.density = 1.0f;
        voxel::StopStageTimer("Initial mesh", 4);
        retopo::RunCrossFieldStages(*engine, {}, 0, polycount, true);
        voxel::StartStageTimer(5);
        std::unique_ptr<comms::PolyMesh> quads(engine->ExtractQuadMesh(comms::cMat4::UniformScaling(1), true));
        voxel::StopStageTimer("Quad mesh", 5);
        voxel::StopStageTimer("Quadrangulation", 4);
        // The figures of the result.
        int faces = 0, quadFaces = 0;
        std::map<int, std::set<int>> links;
        for (int h = 0; h < quads->polygons.count;) {
            const int n = quads->polygons[h].a;
            ++faces;
            quadFaces += n == 4;
            for (int k = 0; k < n; ++k)
                links[quads->polygons[h + 1 + k].a].insert(quads->polygons[h + 1 + (k + 1) % n].a);
            h += n + 1;
        }
        int irregular = 0;
        for (const auto& [v, l] : links) irregular += l.size() != 4;
        // What the user sees: the result covers the input, has about the
        // wanted count and no face turned over.
        const std::vector<comms::cVec3> positions(quads->positions.begin(), quads->positions.end());
        std::vector<std::vector<int>> polygons;
        for (int h = 0; h < quads->polygons.count;) {
            const int n = quads->polygons[h].a;
            polygons.emplace_back();
            for (int k = 1; k <= n; ++k) polygons.back().push_back(quads->polygons[h + k].a);
            h += n + 1;
        }
        const retopo::coverage::Figures figures = retopo::coverage::Measure(triangles, positions, polygons);
        // Every bit of the result: equal between runs and worker counts.
        uint32_t checksum = 2166136261u;
        auto mix = [&](const void* data, size_t size) {
            for (size_t i = 0; i < size; ++i) checksum = (checksum ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
        };
        for (const comms::cVec3& p : quads->positions) mix(&p, sizeof p);
        for (const comms::RawPolyRecord& r : quads->polygons) mix(&r.a, sizeof r.a);
        std::printf("%s", voxel::StageLog().text ? voxel::StageLog().text : "");
        std::printf("triangles %d, solves %d, faces %d, quads %.1f %%, vertices of valence other than 4: %d "
                    "(four-edge vertices %.1f %%), largest distance input to result %.3f %%, result to input "
                    "%.3f %% of the diagonal, folded edges %d, result %08x\n",
                    engine->FaceCount(), engine->solveCount, faces, 100.0 * quadFaces / std::max(faces, 1),
                    irregular, 100.0 * double(links.size() - size_t(irregular)) / double(std::max<size_t>(links.size(), 1)),
                    100.0 * figures.inputToResult, 100.0 * figures.resultToInput, figures.folded, checksum);
        std::fflush(stdout);
        if (std::abs(faces - polycount) > polycount * 15 / 100 || !(figures.inputToResult < coverage) ||
            !(figures.resultToInput < coverage) || figures.folded > 0) {
            state.SkipWithError("the result does not cover the input at the wanted count without folds");
            break;
        }
        state.counters["faces"] = faces;
        state.counters["solves"] = engine->solveCount;
        state.counters["quad_share"] = double(quadFaces) / std::max(faces, 1);
    }
    app::WorkerCount = saved;
}

void BM_CrossFieldRetopology(benchmark::State& state) {
    retopo::RetopoInputMesh surface;
    Surface(surface);
    if (std::getenv("QUIL_BENCH_DUMP")) {
        comms::PolyMesh m;
        m.positions = surface.mesh.positions;
        for (int t = 0; t + 2 < surface.mesh.indices.count; t += 3) {
            m.AddHeader(3, 0, 0);
            for (int k = 0; k < 3; ++k) m.AddCorner(surface.mesh.indices[t + k]);
        }
        Finish(m);
        comms::cMeshIO::SaveMesh(&m, InputPath("ellipsoid").c_str());
    }
    scene::BigMatrixD::luOnly = state.range(2) != 0;
    // The ridge ends in a fin with a sharp step at z = 0 beyond the tips,
    // narrower than a quad of 3000: flat quads across it stay up to 1.7 %
    // of the diagonal off, so this surface is held to 2 %.
    Retopologise(state, surface, int(state.range(1)), 3000, 0.02f);
    scene::BigMatrixD::luOnly = false;
}
// Workers, the symmetry axis (-1 none, 0 the shape's mirror plane x = 0),
// and 1 to solve the parametrisation's symmetric systems by the general LU
// solver as before they took the Cholesky factorisation (the same run then
// shows what that gained).
BENCHMARK(BM_CrossFieldRetopology)
    ->Args({8, -1, 0})
    ->Args({8, 0, 0})
    ->Args({8, -1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A case read back from its OBJ, 5000 polygons wanted.
void RetopologiseReadBack(benchmark::State& state, const char* name, void (*build)(comms::PolyMesh&)) {
    retopo::RetopoInputMesh surface;
    if (!ReadBack(name, build, surface)) return state.SkipWithError("the input's OBJ was not written or read");
    Retopologise(state, surface, -1, 5000);
}

void BM_RetopoSphere(benchmark::State& state) { RetopologiseReadBack(state, "sphere", UvSphere); }
BENCHMARK(BM_RetopoSphere)->Arg(8)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoSphere320(benchmark::State& state) { RetopologiseReadBack(state, "sphere320", UvSphere320); }
BENCHMARK(BM_RetopoSphere320)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoHead(benchmark::State& state) { RetopologiseReadBack(state, "head", Head); }
// On 8 workers and on 1: the figures must be the same.
BENCHMARK(BM_RetopoHead)->Arg(8)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoRockySphere(benchmark::State& state) { RetopologiseReadBack(state, "rocky", RockySphere); }
BENCHMARK(BM_RetopoRockySphere)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoHardNoiseRock(benchmark::State& state) { RetopologiseReadBack(state, "hardrock", HardNoiseRock); }
BENCHMARK(BM_RetopoHardNoiseRock)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoBumpySphere(benchmark::State& state) { RetopologiseReadBack(state, "bumpy", BumpySphere); }
BENCHMARK(BM_RetopoBumpySphere)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RetopoTorusKnot(benchmark::State& state) { RetopologiseReadBack(state, "knot", TorusKnot); }
BENCHMARK(BM_RetopoTorusKnot)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// A mesh made elsewhere, as its file gives it. With QUIL_BENCH_RETOPO_MEASURE
// naming another tool's result (OBJ), that result is measured against the
// mesh by the same yardstick as ours, and nothing is retopologised.
void BM_RetopoFile(benchmark::State& state) {
    // The mesh reader takes a path from the working folder only when it is
    // whole.
    auto whole = [](const char* path) {
        std::unique_ptr<char, decltype(&std::free)> full(realpath(path, nullptr), &std::free);
        return std::string(full ? full.get() : path);
    };
    retopo::RetopoInputMesh surface;
    if (!ReadMesh(whole(std::getenv("QUIL_BENCH_RETOPO_FILE")), surface, false))
        return state.SkipWithError("QUIL_BENCH_RETOPO_FILE names no readable mesh");
    if (const char* other = std::getenv("QUIL_BENCH_RETOPO_MEASURE")) {
        std::unique_ptr<comms::PolyMesh> result(comms::cMeshIO::LoadMesh(whole(other).c_str()));
        if (!result) return state.SkipWithError("QUIL_BENCH_RETOPO_MEASURE names no readable mesh");
        retopo::coverage::Triangles triangles;
        triangles.positions.assign(surface.mesh.positions.begin(), surface.mesh.positions.end());
        for (int t = 0; t + 2 < surface.mesh.indices.count; t += 3)
            triangles.triangles.push_back({surface.mesh.indices[t], surface.mesh.indices[t + 1], surface.mesh.indices[t + 2]});
        const std::vector<comms::cVec3> positions(result->positions.begin(), result->positions.end());
        std::vector<std::vector<int>> polygons;
        for (int h = 0; h < result->polygons.count;) {
            const int n = result->polygons[h].a;
            polygons.emplace_back();
            for (int k = 1; k <= n; ++k) polygons.back().push_back(result->polygons[h + k].a);
            h += n + 1;
        }
        const retopo::coverage::Figures figures = retopo::coverage::Measure(triangles, positions, polygons);
        for (auto _ : state) {
        }
        std::printf("measured: faces %d, largest distance input to result %.3f %%, result to input %.3f %% of the "
                    "diagonal, folded edges %d\n",
                    figures.faces, 100.0 * figures.inputToResult, 100.0 * figures.resultToInput, figures.folded);
        return;
    }
    const char* wanted = std::getenv("QUIL_BENCH_RETOPO_WANTED");
    Retopologise(state, surface, -1, wanted ? std::max(1, std::atoi(wanted)) : 5000);
}

void RegisterFileCase() {
    if (!std::getenv("QUIL_BENCH_RETOPO_FILE")) return;
    const char* workers = std::getenv("QUIL_BENCH_RETOPO_WORKERS");
    benchmark::RegisterBenchmark("BM_RetopoFile", BM_RetopoFile)
        ->Arg(workers ? std::max(1, std::atoi(workers)) : 4)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}
const int fileCase = (RegisterFileCase(), 0);

}  // namespace

BENCHMARK_MAIN();
