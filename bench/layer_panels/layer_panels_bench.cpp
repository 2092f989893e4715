// The texture editor's UV wireframe pass over 1,000,000 quads of one texture
// set (lines counted, not drawn), and the Layers panel's per-frame hashes of
// a list of 200 layers.

#include <benchmark/benchmark.h>

#include <cmath>

#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/layers_panel.h"
#include "ui/panels/texture_editor.h"

namespace {

struct Quads {
    Quads() {
        constexpr int kSide = 1000;  // kSide x kSide quads
        // Both bounds are inclusive because 1000 quads need 1001 corners a side. Neighbouring
        // quads share corners by index, and U and V run from 0 to exactly 1.
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x) {
                scene::FaceCorner c{};
                c.U = float(x) / kSide;
                c.V = float(y) / kSide;
                scene.AddCorner(c);
            }
        scene.Faces.Reserve(kSide * kSide);
        for (int f = 0; f < kSide * kSide; ++f) scene.Faces.Add(scene::FacePatch{});
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Corner rows are kSide + 1 long, quad rows kSide, hence two strides. Quad x = 1,
                // y = 1 is f = 1001 with a = 1002, and its ring is 1002, 1003, 2004, 2003, 1002:
                // the first corner is repeated to close the loop.
                const int f = y * kSide + x, a = y * (kSide + 1) + x;
                for (int k : {a, a + 1, a + kSide + 2, a + kSide + 1, a}) scene.FaceCorners.Add(f, k);
            }
        transform.viewWidth = 519;
        transform.texWidth = transform.texHeight = 4096;
        // Texture width over view width, about 7.89; it has to follow either of them.
        transform.zoom = 4096.0f / 519.0f;
    }
    scene::PaintScene scene;
    ui::TextureViewTransform transform;
};

void BM_UVWireframePass(benchmark::State& state) {
    // Static, so the million quads are built once, before the timed loop, and reused when the
    // library calls this function again with more iterations.
    static Quads q;
    long lines = 0;
    for (auto _ : state) {
        const int n = ui::CollectUVWireframe(q.scene, 2, 0, q.transform, 519, 538,
                                             [&lines](float, float, float, float, uint32_t) { ++lines; });
        benchmark::DoNotOptimize(n);
    }
    // The count runs over all iterations of this call, so dividing gives lines per pass.
    state.counters["lines"] = double(lines) / double(state.iterations());
    state.counters["faces"] = double(q.scene.Faces.NValues);
}
BENCHMARK(BM_UVWireframePass)->Unit(benchmark::kMillisecond);

void BM_LayersPanelHashes(benchmark::State& state) {
    static scene::PaintScene* s = [] {
        auto* scene = new scene::PaintScene;
        for (int i = 0; i < 200; ++i) paint::AddLayer(*scene, true, -1, -1);
        return scene;
    }();
    for (auto _ : state) {
        const int a = ui::LayerListHash(*s, 400);
        // Index 199 goes with the loop count of 200 above; change them together.
        const int b = ui::BlendingHash(*s, s->Layers[199], 800);
        benchmark::DoNotOptimize(a + b);
    }
}
BENCHMARK(BM_LayersPanelHashes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
