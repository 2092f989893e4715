// The ray cast of the surface tools on a model of 1,000,000 quads (a gently
// waved 1000 x 1000 sheet filed in the cell grid), cast from above at an
// angle as a pen move would; the in-place refill of a 2000-vertex cell mesh;
// and the exhaustive closest-point search on a sheet of 200,000 quads.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/render_bench_device.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"

namespace {

using comms::cVec3;

// Vertices are added row by row, so vertex (x, y) has index y * (sideX + 1) + x, and the face loop
// below depends on that order. The scene is allocated on the heap; its three callers each keep it
// in a static pointer and never delete it, so each sheet is built once per process.
scene::PaintScene* MakeSheet(int sideX, int sideY) {
    auto* s = new scene::PaintScene();
    s->Vertices.Reserve((sideX + 1) * (sideY + 1));
    for (int y = 0; y <= sideY; ++y)
        for (int x = 0; x <= sideX; ++x) {
            scene::SceneVertex v{};
            v.Position = cVec3(float(x), float(y), 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f));
            v.Weight = 1;
            s->Vertices.Add(v);
        }
    s->Normals.Add(cVec3(0, 0, 1));
    s->Corners.Reserve(sideX * sideY * 4);
    s->Faces.Reserve(sideX * sideY);
    for (int r = 0; r < sideY; ++r)
        for (int q = 0; q < sideX; ++q) {
            const int f = r * sideX + q;
            // The four vertices run round the quad. With sideX = 1000, the quad q = 2, r = 1 takes
            // 1003, 1004, 2005 and 2004.
            const int vs[4] = {r * (sideX + 1) + q, r * (sideX + 1) + q + 1, (r + 1) * (sideX + 1) + q + 1,
                               (r + 1) * (sideX + 1) + q};
            int first = -1;
            for (int v : vs) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(v);
                c.U = float(q) / float(sideX), c.V = float(r) / float(sideY);
                const int ci = s->Corners.Add(c);
                if (first < 0) first = ci;
                s->FaceCorners.Add(f, ci);
            }
            // The first corner is added again at the end, so a face's list holds five entries and
            // its last edge closes the ring without a wrap-around step.
            s->FaceCorners.Add(f, first);
            scene::FacePatch p;
            p.Material = 0xFFFF;
            s->Faces.Add(p);
        }
    // Filing needs the finished vertices, corners and faces, so it comes after both loops; the
    // boxes are refreshed once the cells have their faces.
    s->PutFacesInCells();
    scene::RefreshInvalidCellBoxes(*s);
    return s;
}

// Pen moves over the sheet seen from (500, -400, 900), and one beside it.
const float kTargets[8][2] = {{500, 500}, {120, 870}, {905, 33},  {640, 210},
                              {333, 666}, {10, 10},   {990, 990}, {1500, 1500}};
const cVec3 kEye(500, -400, 900);

// The library may call this function several times with growing iteration counts. The static
// pointer keeps the building of the million quads to the first call, and outside the timed loop.
void BM_RayCastMillionQuads(benchmark::State& state) {
    static scene::PaintScene* s = MakeSheet(1000, 1000);
    int i = 0, hits = 0;
    for (auto _ : state) {
        // The mask wraps round the eight targets, which works because eight is a power of two:
        // cast 9 takes target 1.
        const float* t = kTargets[i++ & 7];
        int face = -1;
        // The direction runs from the eye to a point on the plane z = 0 and is not normalised:
        // target (500, 500) gives (0, 900, -900). face starts at -1 in each round, so a miss
        // cannot count an earlier face as a hit.
        const cVec3 p = s->RayCast(kEye, cVec3(t[0], t[1], 0) - kEye, &face);
        hits += face >= 0;
        benchmark::DoNotOptimize(p);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RayCastMillionQuads)->Unit(benchmark::kMicrosecond);

void BM_FillCellMesh2000Vertices(benchmark::State& state) {
    // The stand-in device takes the uploads.
    static render_bench::BenchDevice device;
    if (!device.ok()) {
        state.SkipWithError("no stand-in device");
        return;
    }
    comms::cRender::SetRenderer(&device.renderer);
    comms::RegisterVertexFormats();
    d3d9::Control().quiet = true;
    // 44 quads a side need 45 x 45 = 2025 vertices, enough for the 2000 codes added below.
    static scene::PaintScene* s = MakeSheet(44, 44);  // 2025 corners of a sheet's quads
    scene::CellDrawEntry entry;
    entry.Create(2000, 0, scene::PreviewVertexFormat());
    entry.SetNumVertices(2000);
    for (int k = 0; k < 2000; ++k) entry.VertexCodes.Add(k);
    entry.KeepVertexCopy();
    for (auto _ : state) {
        s->FillCellMeshVertices(entry);
        benchmark::ClobberMemory();
    }
    // The quiet flag and the current renderer are global, so both are put back for the benchmarks
    // that run after this one.
    d3d9::Control().quiet = false;
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_FillCellMesh2000Vertices)->Unit(benchmark::kMicrosecond);

void BM_ClosestPoint200kQuads(benchmark::State& state) {
    static scene::PaintScene* s = MakeSheet(500, 400);
    int i = 0;
    for (auto _ : state) {
        const float* t = kTargets[i++ & 7];
        // The targets were chosen for a 1000 x 1000 sheet and are scaled to 500 x 400: (120, 870)
        // becomes (60, 348). The wave stays within 3 of zero, so a height of 7 keeps the query
        // point off the surface, and (1500, 1500) lands beside the sheet at (750, 600).
        cVec3 p(t[0] * 0.5f, t[1] * 0.4f, 7.0f);
        benchmark::DoNotOptimize(s->FindClosestSurfacePoint(p));
    }
}
BENCHMARK(BM_ClosestPoint200kQuads)->Unit(benchmark::kMillisecond);

}  // namespace
