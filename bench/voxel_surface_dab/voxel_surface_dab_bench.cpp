// Surface-mode dabs on a volume surface of about 500,000 cell-mesh vertices
// (90 x 90 cells, each an 8 x 8 vertex sheet) on 8 threads: one dab of a
// 200-dab pen-shape stroke (clay with the pen shape, radius 16), and one
// kind-driven dab, which walks the whole surface.

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kCells = 90;

struct Surface {
    VolumeObject volume;
    paint::SimplePen pen;
    Surface() {
        volume.surfaceMode = 1;
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x) {
                VoxelCell* cell = volume.GetCell(x, y, 0, true);
                cell->EnsureMesh();
                CellMesh& m = *cell->mesh;
                VolumeBox box = VolumeBox::Empty();
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i) {
                        // The half-unit offset keeps vertices off the cell borders: cell 0 spans
                        // 0.5 to 7.5 and cell 1 starts at 8.5, so neighbouring cells share no
                        // vertex and the whole sheet runs from 0.5 to 719.5.
                        const float px = float(x * 8 + i) + 0.5f, py = float(y * 8 + j) + 0.5f;
                        CellVertex v{{px, py, 4 + std::sin(px * 0.05f) * std::cos(py * 0.05f)},
                                     {0, 0, 1},
                                     kNoLatticeEdge,
                                     0};
                        m.vertices.Add(v);
                        box.Grow(v.position);
                    }
                // Eight vertices a row make 7 x 7 quads, 98 triangles per cell; the one-unit strip
                // between two cells stays open. For i = 2, j = 3, a is 26 and the quad's corners
                // are 26, 27, 35 and 34.
                for (int j = 0; j < 7; ++j)
                    for (int i = 0; i < 7; ++i) {
                        const uint16_t a = uint16_t(j * 8 + i);
                        for (uint16_t c : {a, uint16_t(a + 1), uint16_t(a + 9), a, uint16_t(a + 9), uint16_t(a + 8)})
                            m.indices.Add(c);
                    }
                volume.octree.SetNode(0, x, y, 0, box);
            }
        // Runs once, after every cell has its level 0 box.
        volume.octree.Update(volume);
        paint::Stroke.PenNormal.Set(0, 0, -1);
        paint::Stroke.ViewDir.Set(0, 0, -1);
    }
};

// Built on the first call and shared by both benchmarks, so the mesh is not restored between dabs
// or between cases. The global pen normal and view direction are also set only at that moment.
Surface& TheSurface() {
    static Surface s;
    return s;
}

void BM_PenShapeStrokeDab(benchmark::State& state) {
    // The limit of 8 threads holds for as long as this object lives, so it must stay in scope
    // around the loop.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    Surface& s = TheSurface();
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::CurrentPen = &s.pen;
    int dab = 0;
    for (auto _ : state) {
        // 200 dabs across the surface, then the stroke starts again.
        const float t = float(dab++ % 200) / 199.0f;
        // x runs from 40 to 680 and y stays within 160 to 560, so a dab of radius 16 never reaches
        // the edge of the sheet.
        const float x = 40 + t * 640, y = 360 + 200 * std::sin(t * 6.0f);
        // The old point must be saved before CurPoint is overwritten. When the stroke starts
        // again, PrevPoint is still its far end at x = 680.
        paint::Stroke.PrevPoint = paint::Stroke.CurPoint;
        paint::Stroke.CurPoint.Set(x, y, 4);
        s.volume.RunPenShapeSurfaceDab(x, y, 4, 16, 0.3f);
    }
    paint::CurrentPen = saved;
}
BENCHMARK(BM_PenShapeStrokeDab)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KindDabWholeSurface(benchmark::State& state) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    Surface& s = TheSurface();
    // The dab list is global: it is cleared on both sides so that the measured calls see exactly
    // this one dab.
    paint::DabList.Clear();
    paint::BrushDab d;
    d.Center.Set(360, 360, 4);
    d.Radius = 16;
    d.Normal.Set(0, 0, 1);
    d.TipX.Set(1, 0, 0);
    d.TipY.Set(0, 1, 0);
    paint::DabList.AddDab(d);
    for (auto _ : state) s.volume.RunSurfaceBrushDab(360, 360, 4, 16, 1, 0);
    paint::DabList.Clear();
    // Items are vertices, 64 per cell and 518,400 per dab.
    state.SetItemsProcessed(state.iterations() * kCells * kCells * 64);
}
BENCHMARK(BM_KindDabWholeSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
