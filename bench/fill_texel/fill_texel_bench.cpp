// The click fill's own work on 8 threads: the region grown from the seed and
// one write per entry through the pen's per-point operation.
//   Texels: one face serving a 1024 x 1024 texel store (1 M texels).
//   Points: one face of 1000 x 1000 patch points (1 M points), the long-fill
//           question answered yes; and their growth alone, on the UV island.
// The undo step and the redraw that follow a press are left out.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "io/exchange/expand_surface.h"
#include "paint/layers/layers.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/stroke_state.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "platform/win32/dialogs.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"
#include "ui/options/option_values.h"

namespace {

// Times growing a region from a seed and then writing its entries in parallel, once over a texel
// store and once over patch points, with each growth also timed by itself. Each model is built on
// first use, kept for the rest of the run and shared by the two benchmarks that need it, so what
// one fill writes is still there for the next pass. Growth leaves its result in the global
// io::FillRegion and the entry writers receive just an index, so growth has to finish before the
// parallel loop starts. The fill benchmarks also point scene::CurrentPaintScene at their model and
// set it to AppScene afterwards.
constexpr int kSide = 1024;

// Answers every message box with Yes.
class AnswerYes final : public win32::Dialogs {
public:
    // 6 is IDYES, the Win32 code for a pressed Yes button.
    int Message(const win32::MessageBoxRequest&) override { return 6; }
    bool Input(const win32::InputBoxRequest&, std::string*) override { return false; }
    win32::FileDialogAnswer File(const win32::FileDialogRequest&) override { return {}; }
    bool Font(const win32::FontDialogRequest&, win32::FontDialogRequest*) override { return false; }
};

// Puts the shared pen and fill settings into one fixed state, so both fill benchmarks run under
// the same ones in whatever order they are started. Of the four channels only index 1 is switched
// on.
void PenForFill() {
    paint::Stroke.CullBackfaces = false;
    const bool channels[4] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) ui::opt::EnableChannels[i] = channels[i];
    paint::CurrentColor[0] = 0.2f, paint::CurrentColor[1] = 0.4f, paint::CurrentColor[2] = 0.6f;
    paint::FillContext.Radius = 5;
    paint::FillContext.FreezeMode = false;
    paint::FillContext.Smooth = false;
}

// Calls fn once for each index from 0 to count - 1, from several threads and in no fixed order, so
// fn must not rely on a neighbouring entry being done. Capturing fn by reference works because
// parallel_for returns only after the last range has ended. A count of 0 calls nothing.
template <class Fn>
void ParallelEntries(int count, Fn fn) {
    // The grain of 256 stops ranges of that size or less from being split further, which keeps the
    // scheduling cost small next to the work of single entries.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 256), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) fn(i);
    });
}

// A scene of n x n faces of side x side points with layer 0, current.
scene::PaintScene* NewModel(int n, int side) {
    // The caller receives the raw pointer; both callers hold it in a function static for the life
    // of the process.
    auto* p = new scene::PaintScene();
    scene_testing::BuildPatchedGrid(*p, n, side, side);
    p->DisplayScale = 1;
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = 0;
    p->Layers.Add(layer);
    p->RebuildLayerIndex();
    p->CurrentLayerId = 0;
    return p;
}

// The lambda runs on the first call only, so whichever texel benchmark comes first pays for the
// build, before its timed loop.
scene::PaintScene& TexelModel() {
    static scene::PaintScene* s = [] {
        scene::PaintScene* p = NewModel(1, 4);
        scene::MicroVertexGrid* grid = scene_testing::AddTexelStoreFace(*p, 0, kSide, kSide, 1.0f / kSide);
        // The flat index becomes column and row: i = 1025 gives texel (1, 1). All texels start
        // with the same state and colour, so no colour step inside the store can hold the growth
        // back.
        for (int i = 0; i < kSide * kSide; ++i) {
            scene::GridTexel* g = grid->TexelAt(i % kSide, i / kSide);
            g->State = scene::kTexelCovered << 28;
            g->Colour = 0xFF204060u;
        }
        grid->SetCurrentLayer(0);
        return p;
    }();
    return *s;
}

void BM_FillTexels(benchmark::State& state) {
    // The cap holds for the lifetime of this object, that is until the benchmark returns. It is an
    // upper limit, so a machine with fewer processors runs fewer threads.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    scene::PaintScene& s = TexelModel();
    scene::CurrentPaintScene = &s;
    PenForFill();
    paint::FillContext.Layer = s.GetLayerById(0);
    io::ExpandParams.Tolerance = 32;
    int64_t entries = 0;
    for (auto _ : state) {
        // The region outlives the pass, so its count is set back to zero to let each growth start
        // from an empty list.
        io::FillRegion.Texels.NValues = 0;
        io::ExpandSurface expand;
        if (!expand.ExpandOverTexels(s, 0, kSide / 2, kSide / 2)) state.SkipWithError("no region");
        // Runs on the calling thread before the writes fan out, and its time is part of the
        // measured pass.
        paint::PrepareTexelRegionTiles(s);
        ParallelEntries(io::FillRegion.Texels.Count(), [](int i) { paint::FillTexelEntry(i); });
        entries = io::FillRegion.Texels.Count();
    }
    scene::CurrentPaintScene = &scene::AppScene;
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FillTexels)->Unit(benchmark::kMillisecond)->Iterations(5);

// The growth alone.
void BM_GrowTexels(benchmark::State& state) {
    scene::PaintScene& s = TexelModel();
    io::ExpandParams.Tolerance = 32;
    for (auto _ : state) {
        io::FillRegion.Texels.NValues = 0;
        io::ExpandSurface expand;
        if (!expand.ExpandOverTexels(s, 0, kSide / 2, kSide / 2)) state.SkipWithError("no region");
    }
}
BENCHMARK(BM_GrowTexels)->Unit(benchmark::kMillisecond)->Iterations(5);

// Built once like the texel model, but as a single face of 1000 x 1000 points in one colour. The
// face's data for layer 0 is requested here, which keeps that first request out of the timed loop.
scene::PaintScene& PointModel() {
    static scene::PaintScene* s = [] {
        scene::PaintScene* p = NewModel(1, 1000);
        for (int i = 0; i < 1000 * 1000; ++i) p->Faces[0].MicroVertices[i].Color = 0xFF204060u;
        paint::GetFaceLayerData(*p, 0, 0, true);
        return p;
    }();
    return *s;
}

void BM_FillPoints(benchmark::State& state) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    AnswerYes yes;
    // The replacement lives on this function's stack, so the saved dialogs have to be put back
    // before returning or the global would point at a dead object.
    win32::Dialogs* saved = win32::SetDialogs(&yes);
    scene::PaintScene& s = PointModel();
    scene::CurrentPaintScene = &s;
    PenForFill();
    io::ExpandParams.Tolerance = 32;
    int64_t entries = 0;
    for (auto _ : state) {
        io::ExpandSurface expand;
        if (!expand.ExpandOverPatches(s, 0, 500, 500)) state.SkipWithError("no region");
        ParallelEntries(io::FillRegion.Patch.Count(), [](int i) { paint::FillPointEntry(i); });
        entries = io::FillRegion.Patch.Count();
    }
    scene::CurrentPaintScene = &scene::AppScene;
    win32::SetDialogs(saved);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FillPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

// The growth alone, kept to the seed's UV island.
void BM_GrowPoints(benchmark::State& state) {
    AnswerYes yes;
    win32::Dialogs* saved = win32::SetDialogs(&yes);
    scene::PaintScene& s = PointModel();
    // The model is shared with BM_FillPoints, so the island limit is switched on for this
    // benchmark alone and cleared after the loop.
    s.IslandFill = 1;
    io::ExpandParams.Tolerance = 32;
    for (auto _ : state) {
        io::ExpandSurface expand;
        if (!expand.ExpandOverPatches(s, 0, 500, 500)) state.SkipWithError("no region");
    }
    s.IslandFill = 0;
    win32::SetDialogs(saved);
    // The global region still holds the last pass's growth here, so the count can be read after
    // the loop.
    state.counters["entries"] = double(io::FillRegion.Patch.Count());
}
BENCHMARK(BM_GrowPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
