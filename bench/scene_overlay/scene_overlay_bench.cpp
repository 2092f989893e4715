// Per frame over a model of 1M polygon corners (500 x 500 quads, one render
// target) through the Direct3D back end on the stand-in device with the
// shipped view shaders: the low-poly view (its meshes built once, then drawn
// each frame; with and without the polygon edges) and the overlay of grid,
// axes and symmetry planes. The one-off rebuild of the low-poly meshes is
// measured on its own.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/scene_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/mesh.h"
#include "comms/render/vertexformat.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_overlay.h"
#include "ui/options/option_values.h"

namespace {

constexpr int kSide = 500;  // quads per side: 4 x 250,000 corners

using Device = render_bench::SceneBenchDevice;

// side x side quads, four corners each, every face its own polygon.
void BuildSheet(scene::PaintScene& s, int side) {
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) s.AddVertex(float(x), float(y), 0.0f);
    s.AddNormal(0, 0, 1);
    s.RenderTargets.Add(new scene::MRenderTarget());
    s.PolygonCorners.Rehash(side * side);
    for (int r = 0; r < side; ++r)
        for (int q = 0; q < side; ++q) {
            const int face = r * side + q;
            const int vs[4] = {r * (side + 1) + q, r * (side + 1) + q + 1, (r + 1) * (side + 1) + q + 1,
                               (r + 1) * (side + 1) + q};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(vs[k]);
                c.U = float(q) / float(side), c.V = float(r) / float(side);
                const int corner = s.AddCorner(c);
                if (k == 0) first = corner;
                s.AddFaceCorner(face, corner);
                s.PolygonCorners.Add(face, corner);
            }
            s.AddFaceCorner(face, first);
            s.PolygonCorners.Add(face, first);
        }
}

void DropMeshes(scene::PaintScene& s) {
    for (comms::StaticMesh* m : s.RenderTargetMeshes) delete m;
    s.RenderTargetMeshes.Free();
}

void BM_LowPolyFrame1MCorners(benchmark::State& state) {
    Device device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const bool saved = ui::opt::ViewWireframe;
    ui::opt::ViewWireframe = state.range(0) != 0;
    scene::PaintScene s;
    BuildSheet(s, kSide);
    s.MeshesDirty = true;
    s.DrawLowPoly(true);  // builds the meshes and compiles the shaders
    for (auto _ : state) s.DrawLowPoly(true);
    state.counters["corners"] = double(s.Corners.Count());
    DropMeshes(s);
    ui::opt::ViewWireframe = saved;
}
BENCHMARK(BM_LowPolyFrame1MCorners)->Arg(0)->Arg(1)->ArgName("edges")->Unit(benchmark::kMillisecond);

void BM_LowPolyRebuild1MCorners(benchmark::State& state) {
    Device device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    scene::PaintScene s;
    BuildSheet(s, kSide);
    for (auto _ : state) {
        s.MeshesDirty = true;
        s.DrawLowPoly(true);
    }
    DropMeshes(s);
}
BENCHMARK(BM_LowPolyRebuild1MCorners)->Unit(benchmark::kMillisecond);

void BM_SceneOverlayFrame(benchmark::State& state) {
    Device device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const bool grid = ui::opt::ShowGrid, axis = ui::opt::ShowAxis;
    ui::opt::ShowGrid = ui::opt::ShowAxis = true;
    const int symmetry = paint::SymmetryFlags;
    paint::SymmetryFlags = 7;
    paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
    scene::AppScene.Bounds.Extend(comms::cVec3(-100, -100, -100));
    scene::AppScene.Bounds.Extend(comms::cVec3(100, 100, 100));
    for (auto _ : state) scene::DrawSceneOverlay();
    scene::AppScene.Bounds = comms::cBounds::Empty();
    paint::SymmetryFlags = symmetry;
    ui::opt::ShowGrid = grid, ui::opt::ShowAxis = axis;
}
BENCHMARK(BM_SceneOverlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
