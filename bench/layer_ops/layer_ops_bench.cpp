// Layer adjustments: smoothing a layer over many faces of 16 x 16
// micro-vertices, and the live preview's recompute of a captured view.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "paint/layers/colour_adjustments.h"
#include "paint/layers/layer_smoothing.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"

namespace {

using scene::PaintScene;

// Times two layer operations on the global scene, which each benchmark clears, fills and clears
// again at its end, so neither sees the other's data. Both first call UseBenchFolder, which moves
// the user data to a temporary folder and registers the scene and undo classes once per process.
// Smoothing is applied to whole faces, and its undo data is dropped outside the timing. The
// preview needs its projection and viewport in place before one untimed run captures the view; the
// timed runs then reuse that capture.
void UseBenchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_layer_ops";
    std::filesystem::create_directories(folder);
    app::SetUserDataFolderForTesting(folder.c_str());
    scene::RegisterPaintSceneClasses();
    scene::RegisterUndoMakers();
}

// faces patches of side x side micro-vertices, layer 0 painted with a
// checker, without geometry (the smoothing stays inside each face).
void BuildFaces(PaintScene& s, int faces, int side) {
    s.Clear(false);
    paint::AddLayer(s, false, -1, 0);
    s.CurrentLayerId = 0;
    s.Faces.AddCopies(scene::FacePatch(), faces);
    const int n = side * side;
    for (int f = 0; f < faces; ++f) {
        scene::FacePatch& face = s.Faces[f];
        // The dimensions are stored in 16 bits, so side has to fit in that range.
        face.Width = face.Height = int16_t(side);
        // Raw storage for side * side entries, zeroed by the next line instead of being
        // constructed, so everything in it starts as zero bytes.
        face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(size_t(n) * sizeof(scene::PatchMicroVertex)));
        std::memset(static_cast<void*>(face.MicroVertices), 0, size_t(n) * sizeof(scene::PatchMicroVertex));
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
        // Adding the row k / side shifts the pattern by one on every row. With side 16, k = 0 is
        // even but k = 16, right below it, gives 17, so the colours alternate both ways; k alone
        // would give stripes.
        for (int k = 0; k < n; ++k)
            b->Data[k] = {comms::cVec3(0, 0, 0), (k + k / side) % 2 ? 0xFFC08040u : 0xFF204080u, 1.0f, 0.0f};
    }
}

void SmoothLayer(benchmark::State& state) {
    UseBenchFolder();
    PaintScene& s = scene::AppScene;
    const int faces = int(state.range(0));
    BuildFaces(s, faces, 16);
    paint::LayerOpSmooth smooth;
    smooth.Degree = 0.5f;
    smooth.LimitByObject = smooth.LimitByMaterial = -1;
    for (auto _ : state) {
        smooth.Apply();
        state.PauseTiming();
        // Emptying the set of dirty faces and the undo store lets each pass start without
        // leftovers from the last.
        s.DirtyFaces.Reset();
        scene::ClearUndoStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(faces) * 256);
    s.Clear(false);
}
// With a single iteration per run, the smoothing is timed on the fresh checker and not on a layer
// that is smooth already.
BENCHMARK(SmoothLayer)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A grid of 32 x 24 quads of 16 x 16 micro-vertices seen from above over a
// 1000 x 750 pixel viewport; each iteration changes the brightness, so the
// preview recomputes every captured pixel.
void PreviewRecompute(benchmark::State& state) {
    UseBenchFolder();
    PaintScene& s = scene::AppScene;
    s.Clear(false);
    paint::AddLayer(s, false, -1, 0);
    paint::AddLayer(s, false, -1, 1);
    s.CurrentLayerId = 1;
    constexpr int kColumns = 32, kRows = 24;
    // Row by row, 33 x 25 = 825 vertices, one more each way than the quads, which share them.
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x) {
            scene::SceneVertex v{};
            v.Position = comms::cVec3(float(x), float(y), 0);
            v.Weight = 1;
            s.Vertices.Add(v);
        }
    s.Normals.Add(comms::cVec3(0, 0, 1));
    for (int r = 0; r < kRows; ++r)
        for (int q = 0; q < kColumns; ++q) {
            const int f = r * kColumns + q;
            // The corners go round the quad, stepping 33 vertices per row: face 0 gets 0, 1, 34,
            // 33.
            const int vs[4] = {r * (kColumns + 1) + q, r * (kColumns + 1) + q + 1, (r + 1) * (kColumns + 1) + q + 1,
                               (r + 1) * (kColumns + 1) + q};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(vs[k]);
                const int ci = s.Corners.Add(c);
                if (k == 0) first = ci;
                s.FaceCorners.Add(f, ci);
            }
            // The first corner is listed again at the end to close the loop, so a quad has five
            // entries.
            s.FaceCorners.Add(f, first);
            scene::FacePatch p;
            p.Width = p.Height = 16;
            p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(256 * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 256 * sizeof(scene::PatchMicroVertex));
            // Faces are added in the order of f, so the new face lands at index f, where the layer
            // blocks below look for it.
            s.Faces.Add(p);
            for (int id = 0; id < 2; ++id) {
                scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, id, true);
                for (int k = 0; k < 256; ++k) b->Data[k] = {comms::cVec3(0, 0, 0), 0xFF806040u, 0.8f, 0.0f};
            }
        }
    paint::ScreenProjection projection;
    comms::cMat4 m = comms::cMat4::Identity;
    // Maps the grid onto clip space from -1 to 1: x = 32 gives 32 * 2 / 32 - 1 = 1, and y = 24
    // likewise gives 1. Depth is a constant 0.5, whatever z is.
    m[0] = 2.0f / kColumns;
    m[5] = 2.0f / kRows;
    m[10] = 0.0f;
    m[12] = m[13] = -1.0f;
    m[14] = 0.5f;
    projection.viewProjection = m;
    projection.width = 1000;
    projection.height = 750;
    paint::SetScreenProjectionOverride(&projection);
    comms::RenderSystem::SetSceneParams(m);
    const float viewport[4] = {-20, -40, 1020, 800};
    paint::SetLayerOpPreviewViewport(viewport);
    paint::ResetLayerOpPreviewState();

    paint::CorrectBrightContrast op;
    op.DialogOpen = op.Preview = true;
    op.RunOperation();  // the capture
    // Read after the capture, which fills the samples; it is the item count of each recompute.
    const int64_t pixels = op.PreviewGrid.samples.Count();
    float brightness = 0;
    for (auto _ : state) {
        // Runs from 1 up to 51, then back to 0, so the value differs from the previous one on
        // every iteration.
        brightness = brightness > 50 ? 0 : brightness + 1;
        op.Brightness = brightness;
        op.RunOperation();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = double(pixels);
    // Both overrides were given pointers to locals of this function, so they are taken back before
    // it returns.
    paint::SetScreenProjectionOverride(nullptr);
    paint::SetLayerOpPreviewViewport(nullptr);
    op.DialogOpen = false;
    s.Clear(false);
}
BENCHMARK(PreviewRecompute)->Unit(benchmark::kMillisecond);

}  // namespace
