// The per-frame voxel pick with the brush plane: a ray into a sheet of
// 16,384 cells of 128 triangles each (2.1M triangles), the brush plane
// gathered around the hit, on 8 threads.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include "paint/stroke_state.h"
#include "voxel/cell_mesh.h"
#include "voxel/volume.h"
#include "voxel/volume_pick.h"
#include "voxel/voxel_tool.h"

using namespace voxel;

namespace {

constexpr int kCellsPerSide = 128;

// A wavy sheet at y ~ 4 over every cell (x, 0, z): 9 x 9 vertices, 128
// triangles per cell.
VolumeObject* BuildSheet() {
    auto* v = new VolumeObject();
    for (int cx = 0; cx < kCellsPerSide; ++cx)
        for (int cz = 0; cz < kCellsPerSide; ++cz) {
            VoxelCell* cell = v->GetCell(cx, 0, cz, true);
            cell->EnsureMesh();
            CellMesh& m = *cell->mesh;
            VolumeBox box = VolumeBox::Empty();
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 9; ++i) {
                    const float x = float(cx * 8 + i), z = float(cz * 8 + j);
                    const float y = 4 + 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
                    CellVertex vx{{x, y, z}, {0, -1, 0}, kNoLatticeEdge, 0};
                    m.vertices.Add(vx);
                    box.Grow(vx.position);
                }
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const uint16_t a = uint16_t(j * 9 + i), b = uint16_t(a + 1), c = uint16_t(a + 10),
                                   d = uint16_t(a + 9);
                    for (uint16_t k : {a, c, b, a, d, c}) m.indices.Add(k);
                }
            v->octree.SetNode(0, cx, 0, cz, box);
        }
    v->octree.Update(*v);
    return v;
}

void BM_PickWithBrushPlane(benchmark::State& state) {
    static VolumeObject* sheet = BuildSheet();
    VolumeInstance entry;
    entry.volume = sheet;
    entry.transform.SetIdentity();
    entry.inverse.SetIdentity();
    VisibleInstances.Free();
    VisibleInstances.Add(entry);
    CurrentVolume = sheet;
    paint::PenRadius = 40;
    paint::Stroke.ViewDir.Set(0, -1, 0);
    tbb::task_arena arena(int(state.range(0)));
    int hits = 0;
    float x = 300;
    for (auto _ : state) {
        arena.execute([&] {
            comms::cVec3 p(x, 100, 500);
            hits += PickVolumeSurfaces(p, {0, -1, 0}, false, 1e30f, nullptr, false, nullptr) ? 1 : 0;
        });
        x = x < 700 ? x + 1.7f : 300;
    }
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("the ray missed the sheet");
    VisibleInstances.Free();
    CurrentVolume = nullptr;
}
BENCHMARK(BM_PickWithBrushPlane)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
