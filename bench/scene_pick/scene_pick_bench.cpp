// The paint room's cursor pick on a model of 1,000,000 quads (a gently waved
// 1000 x 1000 sheet filed in the cell grid), looked at from above at an
// angle: with valid cell boxes, and right after every box was invalidated.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/input/input_queries.h"
#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "scene/model/cell_bounds.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/stroke_state.h"

namespace {

using comms::cVec3;

// The sheet has kSide quads per side and one vertex more, so a row of vertices is 1001 long and
// the sheet holds 1,002,001 of them. Quads are one unit wide, so a world x or y from 0 to 1000
// lies on it.
constexpr int kSide = 1000;
const cVec3 kEye(500, -400, 900);

// The camera at the eye looks at the sheet's middle; each pick aims at a
// point (x, y, 0) of the sheet's plane through the pixel that shows it.
comms::cViewer& Camera() {
    // Built on first use and kept until the process ends, so the address handed to the camera hook
    // in Setup stays valid between benchmarks.
    static comms::cViewer* camera = [] {
        auto* c = new comms::cViewer();
        const float viewport[4] = {0, 0, 1280, 1024};
        c->SetLookAt(kEye, cVec3(500, 500, 0), 50.0f, viewport, 1.0f, 100000.0f);
        return c;
    }();
    return *camera;
}

void AimAt(float x, float y) {
    // The projection is a perspective one, so x and y become pixels only after the division by w.
    const comms::cVec4 p = Camera().worldToPixel.TransformPoint(cVec3(x, y, 0));
    app::SetCursorOverride(true, p.x / p.w, p.y / p.w);
}

scene::PaintScene& Model() {
    // Both benchmarks share this one model, so the state of its cell boxes carries over from one
    // to the next.
    static scene::PaintScene* model = [] {
        auto* s = new scene::PaintScene();
        s->Vertices.Reserve((kSide + 1) * (kSide + 1));
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x) {
                scene::SceneVertex v{};
                v.Position = cVec3(float(x), float(y), 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f));
                v.Weight = 1;
                s->Vertices.Add(v);
            }
        s->Normals.Add(cVec3(0, 0, 1));
        s->Corners.Reserve(kSide * kSide * 4);
        s->Faces.Reserve(kSide * kSide);
        for (int r = 0; r < kSide; ++r)
            for (int q = 0; q < kSide; ++q) {
                const int f = r * kSide + q;
                // Corners run around the quad, the upper row being one vertex stride further on.
                // Face 1001 (r = 1, q = 1) gets vertices 1002, 1003, 2004 and 2003.
                const int vs[4] = {r * (kSide + 1) + q, r * (kSide + 1) + q + 1, (r + 1) * (kSide + 1) + q + 1,
                                   (r + 1) * (kSide + 1) + q};
                int first = -1;
                for (int v : vs) {
                    scene::FaceCorner c{};
                    c.VertexIndex = uint32_t(v);
                    const int ci = s->Corners.Add(c);
                    if (first < 0) first = ci;
                    s->FaceCorners.Add(f, ci);
                }
                // The first corner is entered again to close the outline, so each face has five
                // entries for four distinct corners.
                s->FaceCorners.Add(f, first);
                scene::FacePatch p;
                // Faces are numbered row by row, so the neighbours above and below are kSide away,
                // and -1 marks the sheet's border. Face 0 has 1000 above, 1 to the right and -1
                // for the other two.
                p.NeighbourBelow = r > 0 ? f - kSide : -1;
                p.NeighbourAbove = r + 1 < kSide ? f + kSide : -1;
                p.NeighbourLeft = q > 0 ? f - 1 : -1;
                p.NeighbourRight = q + 1 < kSide ? f + 1 : -1;
                p.Material = 0xFFFF;
                s->Faces.Add(p);
            }
        // Runs last, when the vertices, corners and faces it files are complete.
        s->PutFacesInCells();
        return s;
    }();
    return *model;
}

void Setup() {
    comms::widget_hooks::Get().getCurrentCamera = [] { return &Camera(); };
    paint::BrushRadius = 4;
    scene::CellBoundsStale = true;
    // What the options make of this machine: one worker per processor.
    app::WorkerCount = app::ComputeWorkerCount(comms::GetCpuCount(), 0, true);
}

// Clears the flag in both the fine and the coarse table, as a box left valid in either would spare
// the next pick some work. The records themselves stay, and Begin restarts the shared iterator for
// the second table.
void InvalidateEveryBox(scene::PaintScene& s) {
    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator it;
    s.CellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CellBounds.NextValue(it)) r->Valid = 0;
    s.CoarseCellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CoarseCellBounds.NextValue(it)) r->Valid = 0;
}

// Seven targets lie over the sheet. The last, at 1500, is past its edge, so the cycle also times a
// pick that finds nothing there.
const float kPointers[8][2] = {{500, 500}, {120, 870}, {905, 33},  {640, 210},
                               {333, 666}, {10, 10},   {990, 990}, {1500, 1500}};

void BM_PickValidBoxes(benchmark::State& state) {
    scene::PaintScene& s = Model();
    Setup();
    scene::SurfacePick record;
    AimAt(500, 500);
    s.PickAtCursor(record);  // builds the boxes
    int i = 0, hits = 0;
    for (auto _ : state) {
        // The mask wraps the index and works because the table has eight entries, a power of two.
        const float* p = kPointers[i++ & 7];
        AimAt(p[0], p[1]);
        s.PickAtCursor(record);
        hits += record.Hit;
        benchmark::DoNotOptimize(record);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_PickValidBoxes)->Unit(benchmark::kMicrosecond);

void BM_PickAfterInvalidatingEveryBox(benchmark::State& state) {
    scene::PaintScene& s = Model();
    Setup();
    scene::SurfacePick record;
    int i = 0;
    for (auto _ : state) {
        // Invalidating and aiming stay off the clock, leaving the pick with its box rebuilding as
        // the measured part.
        state.PauseTiming();
        InvalidateEveryBox(s);
        const float* p = kPointers[i++ & 7];
        AimAt(p[0], p[1]);
        state.ResumeTiming();
        s.PickAtCursor(record);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_PickAfterInvalidatingEveryBox)->Unit(benchmark::kMillisecond);

}  // namespace
