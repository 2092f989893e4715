// Per-dab costs of the surface-mode cell operations: gathering the cells
// under a stroke and relaxing 20,000 triangles, smoothing the colours of
// 10,000 vertices, the screen-area dab over 100,000 cells on 8 threads, and
// the parallel gather of 200,000 vertices; the screen-area cut of a surface
// of 100,000 triangles, the mesh boolean of two finely split boxes of
// about 150,000 triangles in all, and one BuildClay dab on a polygonised
// ball of about 20,000 triangles; GeneralBrush and SnakeClay dabs covering
// about 5,000 triangles of a ball of about 500,000 on 8 threads.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <vector>

#include "bench/voxel_ball.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/layers/layers.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "voxel/tool/area_dab.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/settings/sample_gather.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/general_brush.h"
#include "voxel/cells/surface_cut.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

// A sheet of side x side cells in the plane z = 4, each holding a grid of
// n x n quads (two triangles each), every vertex free (mask 0) so that the
// relaxation moves it.
void Sheet(VolumeObject& v, int side, int n) {
    // Each cell gets its own (n + 1) x (n + 1) vertices. Indices are 16-bit, so n can be at most
    // 255, where a cell has 65,536 vertices.
    for (int cy = 0; cy < side; ++cy)
        for (int cx = 0; cx < side; ++cx) {
            VoxelCell* cell = v.GetCell(cx, cy, 0, true);
            cell->EnsureMesh();
            CellMesh& m = *cell->mesh;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    // With n = 20, cell 2 and i = 5 give 16 + 2 = 18. The last column of one cell
                    // has the same x as the first of the next, so border vertices are doubled but
                    // coincide.
                    const float x = float(cx * 8) + 8.0f * float(i) / float(n);
                    const float y = float(cy * 8) + 8.0f * float(j) / float(n);
                    // The height depends on x and y alone, so the doubled border vertices also
                    // agree in z; it stays between 3.7 and 4.3, inside the layer of cells at z =
                    // 0.
                    const float z = 4.0f + 0.3f * std::sin(x * 1.7f) * std::cos(y * 1.3f);
                    m.vertices.Add(CellVertex{{x, y, z}, {0, 0, 1}, kNoLatticeEdge, 0});
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // A row holds n + 1 vertices, so a + n + 1 is the vertex above a and a + n + 2
                    // the one diagonally across.
                    const int a = j * (n + 1) + i;
                    for (int c : {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1}) m.indices.Add(uint16_t(c));
                }
            // The cell's octree box is grown from its finished vertices, before the tree as a
            // whole is updated below.
            VolumeBox box = VolumeBox::Empty();
            for (int k = 0; k < m.vertices.Count(); ++k) box.Grow(m.vertices[k].position);
            v.octree.SetNode(0, cx, cy, 0, box);
        }
    v.octree.Update(v);
    // Ids are assigned last, when the vertices of all cells exist.
    v.AssignVertexIds();
}

// The dab's centre is the middle of the 40 x 40 sheet, whose corners are about 28.3 away in the
// plane, so the radius of 40 covers all of it. The volume is not rebuilt, so each iteration
// relaxes the result of the one before.
void GatherAndRelax(benchmark::State& state) {
    VolumeObject v;
    Sheet(v, 5, 20);  // 25 cells x 800 triangles
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Center.Set(20, 20, 4);
    dab.Radius = 40;
    paint::DabList.AddDab(dab);
    for (auto _ : state) {
        CellTriSet set;
        set.GatherCells(v, 0.5f);
        set.Relax(1.0f, 0.5f, nullptr);
        benchmark::DoNotOptimize(set.Count());
        // Closes the iteration's backups inside the timed part, so its cost is in the figure.
        CommitVolumeBackups();
    }
    paint::DabList.Clear();
    state.counters["triangles"] = 20000;
}
BENCHMARK(GatherAndRelax)->Unit(benchmark::kMillisecond);

// Layers belong to the global scene, which is cleared before the two are added and again at the
// end. The colours go into the second layer, whose index the cells are asked for.
void SmoothColours(benchmark::State& state) {
    scene::AppScene.Clear(false);
    paint::AddLayer(scene::AppScene, true, -1, -1);
    const int layer = paint::AddLayer(scene::AppScene, true, -1, -1);
    VolumeObject v;
    Sheet(v, 4, 24);  // 16 cells x 625 vertices
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    int k = 0;
    while (auto* node = v.cells.NextNode(it)) {
        CellMeshLayer* l = node->value->mesh->GetLayer(layer);
        // The unsigned product wraps at 32 bits and the shift leaves 24, so the top byte stays
        // 0xFF: k = 0 gives 0xFF000000 and k = 1 gives 0xFF9E3779. The counter runs on across
        // cells, so they do not repeat one pattern.
        for (int i = 0; i < l->Colors.Count(); ++i) l->Colors[i] = 0xFF000000u | uint32_t(k++ * 2654435761u >> 8);
    }
    for (auto _ : state) {
        // The centre is the middle of the 32 x 32 sheet, with corners about 22.6 away in the
        // plane, so the radius of 40 reaches every vertex.
        v.SmoothColors(16, 16, 4, 40, 0.5f);
        CommitVolumeBackups();
    }
    scene::AppScene.Clear(false);
    state.counters["vertices"] = 10000;
}
BENCHMARK(SmoothColours)->Unit(benchmark::kMillisecond);

// Fills 47 * 47 * 47 = 103,823 cells that have a uniform value and no mesh, then runs the dab from
// source to target under a made-up screen projection.
void ScreenAreaDabCells(benchmark::State& state) {
    VolumeObject source, target;
    for (int z = 0; z < 47; ++z)
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 47; ++x) {
                VoxelCell* c = source.GetCell(x, y, z, true);
                c->uniform = 65535;
                c->flags = kCellInside;
            }
    // The block is 47 * 8 = 376 units wide, so it spans 0 to 0.94 in world space; the target takes
    // the same transform so that the cells of the two line up.
    source.SetTransform(comms::cMat4::Scaling(comms::cVec3(1 / 400.0f, 1 / 400.0f, 1 / 400.0f)));
    target.SetTransform(source.volumeToWorld);
    paint::ScreenProjection projection;
    // With an identity matrix, world x and y serve directly as clip coordinates, so no camera is
    // needed.
    projection.viewProjection.SetIdentity();
    projection.width = projection.height = 1000;
    // The projection is a local, so the override is set back to null before the function returns.
    paint::SetScreenProjectionOverride(&projection);
    paint::ShapeMode = paint::kShapeRectangle;
    float* r = paint::ShapeState().rect;
    r[0] = 560, r[1] = 380, r[2] = 40, r[3] = 40;
    // Takes the same four numbers as the shape's rectangle above, so the two describe one area;
    // Free below pairs with it.
    AreaRect.Allocate(560, 380, 40, 40, 1.0f);
    VoxelPickPoint = comms::cVec3(0.5f, 0.5f, 0.5f);
    // Caps the dab at 8 threads, whatever the default arena of the machine would use.
    tbb::task_arena arena(8);
    for (auto _ : state) {
        arena.execute([&] { ScreenAreaDab(source, &target, 0, false, false); });
        CommitVolumeBackups();
    }
    AreaRect.Free();
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
    paint::SetScreenProjectionOverride(nullptr);
    state.counters["cells"] = 47 * 47 * 47;
}
BENCHMARK(ScreenAreaDabCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// Puts 2,000 vertices in each of 100 cells, which lie in a 10 x 10 square.
void SampleGatherCells(benchmark::State& state) {
    VolumeObject v;
    DynArray<CellKey> cells;
    for (int c = 0; c < 100; ++c) {
        VoxelCell* cell = v.GetCell(c % 10, c / 10, 0, true);
        cell->EnsureMesh();
        CellMesh& m = *cell->mesh;
        // Vertices fill 8 x 8 layers 0.1 apart: in cell c = 23, i = 1999 lands at x = 24 + 7 = 31,
        // y = 16 + 1 = 17, z = 3.1. The normal has unit length (0.36 + 0.64 = 1).
        for (int i = 0; i < 2000; ++i)
            m.vertices.Add(CellVertex{{float(c % 10 * 8 + i % 8), float(c / 10 * 8 + i / 8 % 8), float(i / 64) * 0.1f},
                                      {0, 0.6f, 0.8f},
                                      kNoLatticeEdge,
                                      0});
        m.indices.Add(0), m.indices.Add(1), m.indices.Add(2);
        cells.Add(CellKey{c % 10, c / 10, 0});
    }
    // The caller keeps its result lists from dab to dab.
    DynArray<comms::cVec3> positions, normals;
    for (auto _ : state) {
        // The lists are emptied before each gather; otherwise the results of earlier iterations
        // would remain in front of the new ones. The sum starts afresh for the same reason.
        positions.NValues = normals.NValues = 0;
        comms::cVec3 sum(0, 0, 0);
        RunSurfaceSampleGather(v, cells, comms::cVec3(40, 40, 0), 1e6f, 100.0f, false, positions, normals, sum);
        benchmark::DoNotOptimize(positions.Count());
    }
    state.counters["vertices"] = 200000;
}
BENCHMARK(SampleGatherCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cut destroys part of its surface, so each iteration makes a new volume and only
// CutSurfaceCells is timed. The projection, shape and border width are globals, put back after the
// loop.
void SurfaceCut(benchmark::State& state) {
    paint::ScreenProjection projection;
    projection.viewProjection.SetIdentity();
    projection.width = projection.height = 1000;
    paint::SetScreenProjectionOverride(&projection);
    paint::ShapeMode = paint::kShapeRectangle;
    const float border = paint::BorderWidth;
    paint::BorderWidth = 0;
    float* r = paint::ShapeState().rect;
    r[0] = 430, r[1] = 410, r[2] = 150, r[3] = 170;
    // A fixed seed makes the random numbers the same from run to run.
    comms::RandomSeed(1);
    int triangles = 0, left = 0, cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* v = new VolumeObject();
        v->surfaceMode = 1;
        // 25 x 25 cells of 162 triangles: 101,250 over world -1 .. 1.
        v->SetTransform(comms::cMat4::Scaling(comms::cVec3(1 / 100.0f, 1 / 100.0f, 1 / 100.0f)) *
                        comms::cMat4::TranslationXYZ(-1, -1, 0));
        Sheet(*v, 25, 9);
        triangles = v->TriangleCount();
        // The field matrix has to belong to this volume's transform, so it is set for each new
        // volume before the cut.
        SetScreenAreaFieldMatrix(v->volumeToWorld);
        state.ResumeTiming();
        // Counts the iterations whose cut reported success, so the counter equals the iteration
        // count when all of them did.
        cut += CutSurfaceCells(*v) ? 1 : 0;
        state.PauseTiming();
        // Restarted for each volume, so it reports the triangles remaining after the last cut.
        left = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) left += c->mesh->indices.Count() / 3;
        });
        // The backups are committed while the volume still exists, and only then is it deleted.
        CommitVolumeBackups();
        delete v;
        state.ResumeTiming();
    }
    paint::BorderWidth = border;
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
    paint::SetScreenProjectionOverride(nullptr);
    state.counters["triangles"] = triangles;
    state.counters["left"] = left;
    state.counters["cut"] = cut;
}
BENCHMARK(SurfaceCut)->Unit(benchmark::kMillisecond)->UseRealTime();

// A box of n x n quads a face, wound outward.
void GridBox(CsgMesh& m, const comms::cVec3& lo, const comms::cVec3& hi, int n) {
    // Maps lattice steps 0 to n onto the box: with lo.x = 70000, hi.x = 270000 and n = 64, step 32
    // gives 170000.
    auto at = [&](int i, int j, int k) {
        return m.AddVertex(lo.x + (hi.x - lo.x) * float(i) / float(n), lo.y + (hi.y - lo.y) * float(j) / float(n),
                           lo.z + (hi.z - lo.z) * float(k) / float(n), -1, 1, 0, 0);
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The face's indices count from here, which relies on AddVertex appending one vertex
            // per call; vertices on the box's edges are therefore entered once for each face that
            // meets there.
            const int base = m.vertices.Count();
            for (int w = 0; w <= n; ++w)
                for (int u = 0; u <= n; ++u) {
                    int q[3];
                    // One axis is held at 0 or n while u and w run along the next two in cyclic
                    // order: for axis 1, u runs along z and w along x.
                    q[axis] = side * n, q[(axis + 1) % 3] = u, q[(axis + 2) % 3] = w;
                    at(q[0], q[1], q[2]);
                }
            for (int w = 0; w < n; ++w)
                for (int u = 0; u < n; ++u) {
                    const int a = base + w * (n + 1) + u, b = a + 1, c = a + n + 2, d = a + n + 1;
                    // In cyclic order the turn a, b, c faces up the axis, which is outward on the
                    // high side; the low side needs the reverse.
                    if (side) {
                        m.AddTriangle(a, b, c, 0), m.AddTriangle(a, c, d, 0);
                    } else {
                        m.AddTriangle(a, c, b, 0), m.AddTriangle(a, d, c, 0);
                    }
                }
        }
}

void MeshBooleanBoxes(benchmark::State& state) {
    comms::RandomSeed(3);
    CsgMesh a, b;
    // 99,372 and 49,152 triangles.
    GridBox(a, comms::cVec3(0, 0, 0), comms::cVec3(200000, 200000, 200000), 91);
    // The box is shifted by a different amount on each axis and overlaps the first one, from
    // (70000, 61000, 53000) to (200000, 200000, 200000).
    GridBox(b, comms::cVec3(70000, 61000, 53000), comms::cVec3(270000, 261000, 253000), 64);
    // Done once, before the loop; inside it, b would be turned over again on each iteration.
    b.Invert();
    int failed = 0;
    for (auto _ : state) {
        CsgMesh result;
        CsgMesh::Boolean(result, a, b, true, false);
        // Summed over the iterations, so 0 means that no boolean failed.
        failed += result.failed;
        benchmark::DoNotOptimize(result.triangles.Count());
    }
    state.counters["triangles"] = a.triangles.Count() + b.triangles.Count();
    state.counters["failed"] = failed;
}
BENCHMARK(MeshBooleanBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One BuildClay dab of radius 4 (pen radius 4, Detail 1.2) on the top of a
// fresh ball each time: gather, build, flips, refinement, smoothing, vertex
// move and write-back.
void BuildClayDabOnBall(benchmark::State& state) {
    // The pen parameters are global, so their old values are kept here and written back after the
    // loop.
    float depth = 0, radius = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    paint::GetPenParam("GeneralPen::PenRadius", &radius);
    paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
    paint::SetPenParam("GeneralPen::PenRadius", 4.0f);
    BuildClay brush;
    const float r = 23.0f;
    int triangles = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VolumeObject* v = voxel_bench::BuildBallVolume(r);
        // Counted before the dab; set against the count taken after it, this shows how much the
        // refinement added.
        triangles = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) triangles += c->mesh->indices.Count() / 3;
        });
        // ApplyDab takes no arguments and finds its volume and dabs in globals, so both are set
        // before the clock resumes. The pointer is cleared again before the volume is deleted.
        CurrentVolume = v;
        paint::DabList.Clear();
        paint::BrushDab dab;
        dab.Normal.Set(0, 0, 1);
        // The dab sits on the top of the ball at (0, 0, 23), with its normal pointing outward.
        dab.Place(comms::cVec3(0, 0, r), 4.0f);
        paint::DabList.AddDab(dab);
        state.ResumeTiming();
        brush.ApplyDab();
        state.PauseTiming();
        after = v->TriangleCount();
        CurrentVolume = nullptr;
        CommitVolumeBackups();
        delete v;
        state.ResumeTiming();
    }
    paint::DabList.Clear();
    paint::SetPenParam("GeneralPen::DeepDegree", depth);
    paint::SetPenParam("GeneralPen::PenRadius", radius);
    state.counters["triangles"] = triangles;
    state.counters["after"] = after;  // with the refinement under the dab
}
BENCHMARK(BuildClayDabOnBall)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ball of about 500,000 triangles, built once; each dab of radius 26 on
// its top covers about 5,000 of them. The dabs go on stacking on the same
// spot, as a stroke that stays there would.
struct BigBall {
    static constexpr float kRadius = 115.0f;
    VolumeObject* volume = nullptr;
    int triangles = 0;
    BigBall() {
        volume = voxel_bench::BuildBallVolume(kRadius);
        triangles = volume->TriangleCount();
    }
    // Backups are committed before the volume goes, in the same order as in the cases above.
    ~BigBall() {
        CommitVolumeBackups();
        delete volume;
    }
};

// The triangles under a dab of radius r at the ball's top.
int TrianglesUnder(VolumeObject& v, const comms::cVec3& centre, float r) {
    // A triangle counts when its first corner lies within r of the centre, so the figure is
    // approximate along the rim.
    int n = 0;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        const CellMesh& m = *c->mesh;
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            const float* p = m.vertices[m.indices[t]].position;
            const comms::cVec3 q(p[0], p[1], p[2]);
            n += (q - centre).Length() < r;
        }
    });
    return n;
}

template <class Dab>
void DabOnBigBall(benchmark::State& state, int dabs, Dab&& dab) {
    // Shared frame of the two cases below: it saves and sets the pen, builds the ball, and in each
    // iteration lays out the dabs and runs the given callable on them.
    float depth = 0, radius = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    paint::GetPenParam("GeneralPen::PenRadius", &radius);
    const float r = 26.0f;
    paint::SetPenParam("GeneralPen::DeepDegree", 0.2f);
    paint::SetPenParam("GeneralPen::PenRadius", r);
    BigBall ball;
    CurrentVolume = ball.volume;
    const comms::cVec3 top(0, 0, BigBall::kRadius);
    // Measured once on the untouched ball, so the counter does not follow the refinement made by
    // later dabs.
    const int covered = TrianglesUnder(*ball.volume, top, r);
    tbb::task_arena arena(8);
    for (auto _ : state) {
        // The list is rebuilt in each iteration, within the timed part; with two dabs the second
        // lies at (0.5, 0, 115).
        paint::DabList.Clear();
        for (int i = 0; i < dabs; ++i) {
            paint::BrushDab d;
            d.Normal.Set(0, 0, 1);
            d.Place(top + comms::cVec3(0.5f * float(i), 0, 0), r);
            paint::DabList.AddDab(d);
        }
        arena.execute(dab);
        state.PauseTiming();
        // Unlike in the gathering cases above, the commit is kept out of the timing here.
        CommitVolumeBackups();
        state.ResumeTiming();
    }
    // Cleared before the function returns, because the ball's destructor then deletes the volume
    // it points to.
    CurrentVolume = nullptr;
    paint::DabList.Clear();
    paint::SetPenParam("GeneralPen::DeepDegree", depth);
    paint::SetPenParam("GeneralPen::PenRadius", radius);
    state.counters["triangles"] = ball.triangles;
    state.counters["covered"] = covered;
}

void GeneralBrushDabOnBigBall(benchmark::State& state) {
    GeneralBrush brush;  // clay 1, Detail 1.2
    DabOnBigBall(state, 1, [&] { brush.ApplyDab(); });
}
// Each repetition runs the whole function again and so starts on a newly built ball.
BENCHMARK(GeneralBrushDabOnBigBall)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// One segment between two dabs half a unit apart (the screen-dependent
// smoothing value of the dab is left out: no camera here).
void SnakeClayDabOnBigBall(benchmark::State& state) {
    SnakeClay brush;
    // Two dabs make the single segment that RunSnakeSegment is called on.
    DabOnBigBall(state, 2, [] { ForEachSnakeSegment(RunSnakeSegment); });
}
BENCHMARK(SnakeClayDabOnBigBall)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
