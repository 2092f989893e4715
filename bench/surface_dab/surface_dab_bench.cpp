// One surface-mode dab's hot paths: the neighbour smoothing of a 10,000
// vertex patch (6 passes, strength 1) on the host and on the device
// stand-in, and a sphere gathering with a vertex callback and the normal
// rebuild over 500 meshed cells.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kSide = 100;  // 100 x 100 vertices

// Lays the vertices out row by row, vertex j * kSide + i at (i, j) on a wavy height field, with
// two triangles per grid square: 99 * 99 * 2 = 19,602.
void FillPatch(SurfaceDabPatch& p) {
    p.Clear();
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            SurfaceDabVertex v{};
            v.position[0] = float(i), v.position[1] = float(j);
            v.position[2] = std::sin(float(i) * 0.7f) * std::cos(float(j) * 0.4f);
            // The gathered position starts equal to the current one.
            for (int k = 0; k < 3; ++k) v.gathered[k] = v.position[k];
            v.normal[2] = 1;
            p.vertices.Add(v);
        }
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            const int a = j * kSide + i;
            for (int c : {a, a + 1, a + kSide + 1, a, a + kSide + 1, a + kSide}) p.triangles.Add(c);
        }
}

void Smooth(benchmark::State& state, bool device) {
    SurfaceDabPatch patch;
    FillPatch(patch);
    // Smoothing works in place, so this copy is put back before each timed pass; otherwise later
    // iterations would work on an already flattened patch.
    std::vector<SurfaceDabVertex> start(patch.vertices.begin(), patch.vertices.end());
    paint::Stroke.ViewDir.Set(0, 0, -1);
    // A global switch between the two paths; it goes back to false after the loop so that later
    // cases run on the host.
    UseCUDA = device;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < patch.vertices.Count(); ++i) patch.vertices[i] = start[size_t(i)];
        state.ResumeTiming();
        // The farthest corner, (0, 0), is about 70.7 from the centre, under the radius of 75.
        patch.Smooth(50, 50, 0, 75, 1.0f);  // every vertex inside, 6 passes
        benchmark::DoNotOptimize(patch.vertices[5050].position[2]);
    }
    UseCUDA = false;
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
void BM_SmoothHost(benchmark::State& state) { Smooth(state, false); }
void BM_SmoothDevice(benchmark::State& state) { Smooth(state, true); }
BENCHMARK(BM_SmoothHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothDevice)->Unit(benchmark::kMillisecond);

// 10 x 10 x 5 cells, each with an 8 x 8 vertex sheet at mid height.
struct Cells {
    VolumeObject volume;
    // Fills 500 cells with 64 vertices and 98 triangles each; the octree is brought up to date
    // last, when the meshes are complete.
    Cells() {
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    VoxelCell* cell = volume.GetCell(x, y, z, true);
                    cell->EnsureMesh();
                    CellMesh& m = *cell->mesh;
                    for (int j = 0; j < 8; ++j)
                        for (int i = 0; i < 8; ++i) {
                            // Cells are 8 units wide: x = 2, i = 3 gives 19.5, and z = 1 gives
                            // height 12. Neighbouring sheets share no vertices, as one ends at 7.5
                            // and the next begins at 8.5.
                            CellVertex v{{float(x * 8 + i) + 0.5f, float(y * 8 + j) + 0.5f, float(z * 8 + 4)},
                                         {0, 0, 1},
                                         kNoLatticeEdge,
                                         0};
                            m.vertices.Add(v);
                        }
                    for (int j = 0; j < 7; ++j)
                        for (int i = 0; i < 7; ++i) {
                            const int a = j * 8 + i;
                            for (int c : {a, a + 1, a + 9, a, a + 9, a + 8}) m.indices.Add(uint16_t(c));
                        }
                    m.vertices.CopyTo(m.referenceVertices);
                }
        volume.octreeRebuild = 1;
        volume.octree.Update(volume);
    }
};

// Sets the height from the reference position and not from the current one, so repeated gatherings
// do not pile up: a vertex with reference height 4 goes to 4.01 each time.
void Lift(SurfaceVertexVisit* r, uint16_t) {
    if (r->inside) r->position[2] = r->referencePosition[2] + 0.01f;
}

void BM_GatherSphere500Cells(benchmark::State& state) {
    static Cells cells;
    paint::Stroke.ViewDir.Set(0, 0, -1);
    CellTriSet set;
    for (auto _ : state) {
        // The set is reused, so its cells and its total are cleared before each gathering.
        set.Reset();
        set.total = 0;
        // The sphere sits at the middle of the 80 x 80 x 40 block; the farthest vertices are about
        // 58.1 away, so radius 60 takes in all of them.
        set.GatherSphere(40, 40, 20, 60, cells.volume, Lift, nullptr, true, 0, 1);
        benchmark::DoNotOptimize(set.total);
    }
    state.counters["cells"] = double(set.Count());
}
BENCHMARK(BM_GatherSphere500Cells)->Unit(benchmark::kMillisecond);

}  // namespace
