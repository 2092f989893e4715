// The pointer work of the retopology tool: rebuilding a guide stroke of
// about 1000 points from its knots and snapping them onto a paint model of
// 40,000 quads (snapping by ray along the view, and nearest along the
// normal), and the selection flood of one pointer move of a selection drag
// over a mesh of 100,000 quads.

#include <benchmark/benchmark.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/uv_tool_records.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

retopo::UV_map_Tool& tool() { return *retopo::GetUVMapTool(); }

void FillGrid(retopo::ClusteredMesh& m, int n) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.AddVertex(cVec3(float(i), float(j), 0), cVec3(0, 0, 1));
    int ring[4];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            ring[0] = a, ring[1] = a + 1, ring[2] = a + n + 2, ring[3] = a + n + 1;
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring, 4);
        }
    m.RebuildConnectivity();
    m.UpdateVisibleVerts();
}

void BM_ResampleStroke(benchmark::State& state) {
    static bool built = false;
    if (!built) {
        scene_testing::BuildQuadGrid(scene::AppScene, 200);
        scene::AppScene.DisplayScale = 1;
        scene::RefreshInvalidCellBoxes(scene::AppScene);
        built = true;
    }
    scene::CurrentPaintScene = &scene::AppScene;
    const int method = ui::opt::SnappingMethod2;
    ui::opt::SnappingMethod2 = int(state.range(0));
    retopo::AutoSnap = true;
    // 250 knots round a circle a unit above the model: 1002 points.
    scene::OneDrawnStroke stroke;
    stroke.Polyline = true;
    for (int k = 0; k < 250; ++k) {
        const float a = 6.2831853f * float(k) / 250.0f;
        stroke.Knots.Add(scene::DrawnStrokeKnot{cVec3(100 + 60 * std::cos(a), 100 + 60 * std::sin(a), 1),
                                                cVec3(0, 0, -1), 0, {0, 0, 0}});
    }
    for (auto _ : state) {
        stroke.Resample(true);
        benchmark::DoNotOptimize(stroke.Points.Values);
    }
    int face = 0;
    tool().Mesh.SnapToSurface(cVec3(100, 100, 1), cVec3(0, 0, 1), &face, false);
    state.counters["face_code"] = double(face);
    ui::opt::SnappingMethod2 = method;
    state.counters["points"] = double(stroke.Points.NValues);
    state.counters["on_model"] = stroke.Points.NValues ? double(std::fabs(stroke.Points[0].Position.z) < 1e-3f) : 0;
}
BENCHMARK(BM_ResampleStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SelectHoveredMove(benchmark::State& state) {
    retopo::UV_map_Tool& tool = *retopo::GetUVMapTool();
    retopo::ClusteredMesh& m = tool.Mesh;
    m.Clear();
    const int n = 316;  // 99,856 quads
    FillGrid(m, n);
    scene::PaintScene cursorScene;
    scene::CurrentPaintScene = &cursorScene;
    cursorScene.PenHit.Hit = 1;
    paint::PenRadius = 3.0f;
    tool.TweakVerts = true;
    int move = 0;
    for (auto _ : state) {
        // The drag runs along a row; the selection grows as it goes.
        const int i = 5 + move % (n - 10), j = n / 2;
        if (i == 5) m.SelVerts.NValues = m.SelWeights.NValues = 0;
        m.Hover.Vertex = j * (n + 1) + i;
        cursorScene.PenHit.Point = m.Positions[m.Hover.Vertex];
        tool.SelectHovered(false);
        ++move;
    }
    state.counters["faces"] = double(m.Faces.NValues);
    state.counters["selected"] = double(m.SelVerts.NValues);
    m.Clear();
    scene::CurrentPaintScene = &scene::AppScene;
}
BENCHMARK(BM_SelectHoveredMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
