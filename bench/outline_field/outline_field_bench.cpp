// Selection shapes: the smooth outline field of a 2,000-point lasso over a
// 1600 x 900 view, the depth image of 500,000 triangles, and the per-texel
// mask query.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "paint/strokes/dab_faces.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

std::vector<paint::StrokePoint> Lasso(int count) {
    std::vector<paint::StrokePoint> points;
    for (int i = 0; i < count; ++i) {
        // The angle stops one step short of a full turn, so the last point does not repeat the
        // first.
        const float a = 6.2831853f * float(i) / float(count);
        const float r = 1.0f + 0.08f * std::sin(a * 7);
        // The radius factor swings between 0.92 and 1.08 in seven lobes. x therefore stays within
        // 44 to 1556 and y within about 40 to 860, inside the 1600 x 900 view.
        points.push_back(paint::MakeStrokePoint(800 + 700 * r * std::cos(a), 450 + 380 * r * std::sin(a)));
    }
    return points;
}

void BM_BuildSmoothLasso2000(benchmark::State& state) {
    const std::vector<paint::StrokePoint> points = Lasso(2000);
    paint::CurveBuffer field;
    for (auto _ : state) {
        field.BuildSmooth(points.data(), int(points.size()), false);
        benchmark::DoNotOptimize(field.Data);
    }
    // The conversion comes before the product, so it is computed in double and cannot overflow an
    // int.
    state.counters["cells"] = double(field.Width) * field.Height;
}
BENCHMARK(BM_BuildSmoothLasso2000)->Unit(benchmark::kMillisecond);

// 500 x 500 quads (500,000 triangles) filling a 1000 x 1000 view.
void BM_ViewDepthBuffer500kTriangles(benchmark::State& state) {
    scene::PaintScene s;
    scene_testing::BuildQuadGrid(s, 500);
    s.DisplayScale = 1;
    // The global stroke points at a scene on this stack frame, so it has to be cleared before the
    // function returns.
    paint::Stroke.Scene = &s;
    paint::ScreenProjection projection;
    projection.viewProjection = comms::cMat4::Identity;
    // Maps the grid to clip space: x = 0 goes to -1, 250 to 0 and 500 to 1. y has the opposite
    // sign, so 0 goes to 1 and 500 to -1.
    projection.viewProjection.At(0, 0) = 0.004f;
    projection.viewProjection.At(3, 0) = -1;
    projection.viewProjection.At(1, 1) = -0.004f;
    projection.viewProjection.At(3, 1) = 1;
    projection.width = projection.height = 1000;
    paint::SetScreenProjectionOverride(&projection);
    paint::ToolUsesBorderMargin = false;
    for (auto _ : state) {
        paint::BuildViewDepthBuffer(paint::ViewDepthBuffer, 0, 0, 1000, 1000);
        benchmark::DoNotOptimize(paint::ViewDepthBuffer.Data);
    }
    // The override is the address of a local, so it is withdrawn before that local goes out of
    // scope.
    paint::SetScreenProjectionOverride(nullptr);
    paint::Stroke.Scene = nullptr;
    paint::ViewDepthBuffer.Free();
}
BENCHMARK(BM_ViewDepthBuffer500kTriangles)->Unit(benchmark::kMillisecond);

// Shared body of the three mask benchmarks. The rectangle, the ellipse and the lasso buffer are
// all prepared whichever shape is asked for, so the runs differ only in ShapeMode and the
// preparation is never timed.
void MaskCalls(benchmark::State& state, int shape) {
    paint::ShapeMode = shape;
    auto& s = paint::ShapeState();
    s.rect[0] = 100, s.rect[1] = 100, s.rect[2] = 800, s.rect[3] = 500;
    s.centre[0] = 500, s.centre[1] = 350, s.radii[0] = 400, s.radii[1] = 250;
    const std::vector<paint::StrokePoint> points = Lasso(2000);
    paint::SelectionShapeBuffer.Build(points.data(), int(points.size()), true);
    float x = 0, sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // y steps through 64 rows from 350.5 to 413.5 while x advances by 1.37 and wraps after
            // passing 1500, about 1,100 queries per sweep. x carries over between iterations, so
            // successive batches ask for different points, both inside and outside the shapes.
            sum += paint::MaskShapeValue(x, 350.5f + float(i & 63));
            x = x > 1500 ? 0 : x + 1.37f;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1000);
    // Mode and buffer are globals, so both are put back for the benchmark that follows.
    paint::ShapeMode = 0;
    paint::SelectionShapeBuffer.Free();
}
void BM_MaskShapeValueRectangle(benchmark::State& state) { MaskCalls(state, paint::kShapeRectangle); }
void BM_MaskShapeValueLasso(benchmark::State& state) { MaskCalls(state, paint::kShapeLasso); }
void BM_MaskShapeValueEllipse(benchmark::State& state) { MaskCalls(state, paint::kShapeEllipse); }
BENCHMARK(BM_MaskShapeValueRectangle);
BENCHMARK(BM_MaskShapeValueLasso);
BENCHMARK(BM_MaskShapeValueEllipse);

}  // namespace

BENCHMARK_MAIN();
