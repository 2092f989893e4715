// The edge-loop friendly retopology on the surface of its default working
// volume: about 180,000 triangles of a polygonised ellipsoid with a ridge,
// through every stage on 8 workers, the default 3000 polygons wanted. Each
// stage's time goes to the stage log ("%s : %.02f", milliseconds), which is
// printed with the number of sparse solves and the result's figures; once
// without symmetry and once with the shape's mirror plane x = 0. With
// QUIL_BENCH_DUMP set the surface is also written there as OBJ, for the
// peer tools.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/threader.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "scene/mesh/sparse_system.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/core/volume.h"
#include "voxel/tool/cell_mesh.h"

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

// Mean and largest distance from the result's vertices to the nearest
// vertex of the input surface (its vertices lie about a voxel apart).
void DistanceToInput(const comms::PolyMesh& out, const retopo::RetopoInputMesh& in, double& mean, double& worst) {
    auto key = [](const comms::cVec3& p) {
        return (int64_t(std::floor(p.x / 4)) * 73856093) ^ (int64_t(std::floor(p.y / 4)) * 19349663) ^
               (int64_t(std::floor(p.z / 4)) * 83492791);
    };
    std::unordered_map<int64_t, std::vector<int>> cells;
    for (int i = 0; i < in.mesh.positions.count; ++i) cells[key(in.mesh.positions[i])].push_back(i);
    mean = worst = 0;
    for (const comms::cVec3& p : out.positions) {
        float best = 1e30f;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto it = cells.find(key(p + comms::cVec3(float(dx) * 4, float(dy) * 4, float(dz) * 4)));
                    if (it == cells.end()) continue;
                    for (int i : it->second) best = std::min(best, p.DistanceSq(in.mesh.positions[i]));
                }
        const double d = best < 1e30f ? std::sqrt(best) : 8.0;
        mean += d;
        worst = std::max(worst, d);
    }
    if (out.positions.count) mean /= out.positions.count;
}

void BM_CrossFieldRetopology(benchmark::State& state) {
    retopo::RetopoInputMesh surface;
    Surface(surface);
    if (const char* dump = std::getenv("QUIL_BENCH_DUMP")) {
        comms::PolyMesh m;
        m.positions = surface.mesh.positions;
        for (int t = 0; t + 2 < surface.mesh.indices.count; t += 3) {
            m.AddHeader(3, 0, 0);
            for (int k = 0; k < 3; ++k) m.AddCorner(surface.mesh.indices[t + k]);
        }
        m.materials.Add(comms::cMeshMaterial());
        m.objects.Add(comms::MeshObjectInfo());
        comms::cMeshIO::SaveMesh(&m, dump);
    }
    const int saved = app::WorkerCount;
    app::WorkerCount = int(state.range(0));
    scene::BigMatrixD::luOnly = state.range(2) != 0;
    for (auto _ : state) {
        voxel::StageLog().Clear();
        voxel::StartStageTimer(4);
        auto engine = std::make_unique<retopo::CrossFieldQuadrangulator>();
        retopo::BuildEngineMesh(*engine, surface);
        for (retopo::CrossFieldFace& f : engine->faces) f.density = 1.0f;
        engine->symmetryAxis = int(state.range(1));
        voxel::StopStageTimer("Initial mesh", 4);
        retopo::RunCrossFieldStages(*engine, {}, 0, 3000, true);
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
        double mean = 0, worst = 0;
        DistanceToInput(*quads, surface, mean, worst);
        std::printf("%s", voxel::StageLog().text ? voxel::StageLog().text : "");
        std::printf("triangles %d, solves %d, faces %d, quads %.1f %%, vertices of valence other than 4: %d "
                    "(four-edge vertices %.1f %%), distance to the input: mean %.2f, largest %.2f voxels\n",
                    engine->FaceCount(), engine->solveCount, faces, 100.0 * quadFaces / std::max(faces, 1),
                    irregular, 100.0 * double(links.size() - size_t(irregular)) / double(std::max<size_t>(links.size(), 1)),
                    mean, worst);
        state.counters["faces"] = faces;
        state.counters["solves"] = engine->solveCount;
        state.counters["quad_share"] = double(quadFaces) / std::max(faces, 1);
    }
    app::WorkerCount = saved;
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

}  // namespace

BENCHMARK_MAIN();
