// Re-polygonisation of the surface cells of a large ball, the per-frame
// surface refresh's hot path: every crossed cell (about 10,000: the ball's
// whole surface) on 8 threads (and on one for reference), then the mesh
// upkeep that follows an edit (compaction and normals of the same meshes).
// Side by side, where OpenVDB is installed: volumeToMesh of a level-set
// sphere of the same radius and voxel size on the same threads, per
// triangle.

#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef QUIL_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/VolumeToMesh.h>
#endif

#include "bench/side_by_side.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr float kRadius = 186.0f;

struct Shell {
    VolumeObject volume;
    std::vector<CellKey> surface;  // the crossed cells
    CellTriSet set;

    Shell() {
        const int reach = int(kRadius / 8) + 3;
        for (int cz = -reach; cz <= reach; ++cz)
            for (int cy = -reach; cy <= reach; ++cy)
                for (int cx = -reach; cx <= reach; ++cx) {
                    const float d = std::sqrt(float(cx * cx + cy * cy + cz * cz)) * 8.0f + 4.0f;
                    if (std::fabs(d - kRadius) > 20.0f) continue;
                    VoxelCell* c = volume.GetCell(cx, cy, cz, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i) {
                                const float x = float(cx * 8 + i) + 0.3f, y = float(cy * 8 + j) - 0.2f,
                                            z = float(cz * 8 + k) + 0.1f;
                                const float r = kRadius - std::sqrt(x * x + y * y + z * z);
                                c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(r / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                            }
                    c->CompactIfUniform(true, false);
                    if ((c->flags & kCellOutside) && (c->flags & kCellInside)) surface.push_back({cx, cy, cz});
                }
        for (const CellKey& k : surface) {
            VoxelCell* c = volume.PolygoniseCell(k.x, k.y, k.z);
            set.AddCell(&volume, k.x, k.y, k.z, c);
        }
        volume.AssignVertexIds();
    }
};

Shell& TheShell() {
    static Shell shell;
    return shell;
}

// Triangles of OpenVDB's mesh of the same sphere (quads counting as two);
// 0 without OpenVDB.
int64_t PeerTriangleCount();

// Empty when the ball's surface, as its cells' meshes hold it, is closed
// (every edge, the corners joined by position, between exactly two
// triangles, running opposite ways) and has about as many triangles as
// OpenVDB's of the same sphere.
std::string CheckSurface(Shell& s) {
    ExtractedMesh surface;
    s.volume.ExtractSurfaceMesh(surface);
    std::map<std::array<float, 3>, int> weld;
    std::vector<int> id(size_t(surface.positions.count));
    for (int v = 0; v < surface.positions.count; ++v) {
        const comms::cVec3& p = surface.positions[v];
        id[size_t(v)] = weld.try_emplace({p.x, p.y, p.z}, int(weld.size())).first->second;
    }
    std::map<std::pair<int, int>, int> directed;
    int64_t triangles = 0;
    for (int t = 0; t + 2 < surface.indices.count; t += 3) {
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = id[size_t(surface.indices[t + k] & kCornerIndexMask)];
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;  // a sliver of no area closes nothing
        ++triangles;
        for (int k = 0; k < 3; ++k) ++directed[{c[k], c[(k + 1) % 3]}];
    }
    if (triangles == 0) return "the surface is empty";
    for (const auto& [edge, n] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (n != 1 || back == directed.end() || back->second != 1) return "the surface is not closed";
    }
    if (const int64_t peer = PeerTriangleCount();
        peer > 0 && (triangles < peer * 85 / 100 || triangles > peer * 115 / 100))
        return "the triangle count is far from OpenVDB's (" + std::to_string(triangles) + " against " +
               std::to_string(peer) + ")";
    return {};
}

void Polygonise(benchmark::State& state) {
    Shell& s = TheShell();
    static const std::string wrong = CheckSurface(s);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    const int threads = int(state.range(0));
    tbb::task_arena arena(threads);
    int64_t vertices = 0, triangles = 0;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        arena.execute([&] {
            tbb::parallel_for(0, int(s.surface.size()), [&](int i) {
                const CellKey& k = s.surface[size_t(i)];
                s.volume.PolygoniseCell(k.x, k.y, k.z);
            });
        });
        clock.Stop();
    }
    for (const CellKey& k : s.surface) {
        const CellMesh* mesh = s.volume.FindCell(k.x, k.y, k.z)->mesh;
        vertices += mesh->vertices.Count();
        triangles += mesh->indices.Count() / 3;
    }
    state.counters["cells"] = double(s.surface.size());
    state.counters["vertices"] = double(vertices);
    state.counters["triangles"] = double(triangles);
    state.SetItemsProcessed(state.iterations() * int64_t(s.surface.size()));
    if (threads == 8) bench_support::RecordOurs(state, "triangle", clock.Total(), double(triangles) * double(state.iterations()));
}
BENCHMARK(Polygonise)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUIL_HAVE_OPENVDB
int64_t PeerTriangleCount() {
    static const int64_t count = [] {
        openvdb::initialize();
        const openvdb::FloatGrid::Ptr grid =
            openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(kRadius, openvdb::Vec3f(0, 0, 0), 1.0f);
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> triangles;
        std::vector<openvdb::Vec4I> quads;
        openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0);
        return int64_t(triangles.size() + 2 * quads.size());
    }();
    return count;
}
#else
int64_t PeerTriangleCount() { return 0; }
#endif

#ifdef QUIL_HAVE_OPENVDB
// The whole surface of a level-set sphere of the ball's radius, one voxel
// per lattice unit, quads counting as two triangles.
void PeerVdbVolumeToMesh(benchmark::State& state) {
    openvdb::initialize();
    tbb::task_arena arena(8);
    openvdb::FloatGrid::Ptr grid;
    arena.execute([&] {
        grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(kRadius, openvdb::Vec3f(0, 0, 0), 1.0f);
    });
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        arena.execute([&] { openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0); });
        clock.Stop();
    }
    const double count = double(triangles.size() + 2 * quads.size());
    state.counters["triangles"] = count;
    bench_support::ComparePeer(state, "triangle", clock.Total(), count * double(state.iterations()));
}
BENCHMARK(PeerVdbVolumeToMesh)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Compaction of every mesh (its ids make it check every vertex) and the
// normals recomputed over the whole set.
void CompactAndNormals(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state) {
        for (int i = 0; i < s.set.Count(); ++i) CompactCellMesh(s.set.cells[i].cell);
        RecomputeCellNormals(s.set, true);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.set.Count()));
}
BENCHMARK(CompactAndNormals)->Unit(benchmark::kMillisecond);

void CompactOnly(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state)
        for (int i = 0; i < s.set.Count(); ++i) CompactCellMesh(s.set.cells[i].cell);
}
BENCHMARK(CompactOnly)->Unit(benchmark::kMillisecond);

void NormalsOnly(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state) RecomputeCellNormals(s.set, true);
}
BENCHMARK(NormalsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
