// The live-state draw callbacks over one frame of a large interface (2000
// widgets, each with the callbacks the builders attach), and the paint
// preview pane's recolouring of 256 x 256 samples over a textured face, with
// and without a colour dependence.

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_preview.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/item_previews.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"

namespace {

using namespace ui;

void BM_DrawCallbacksOneFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    BaseWidget root;
    root.State = kStateVisible;
    PenInterface* pi = GetPenInterface();
    // Static, because the callbacks hold its address.
    static bool flag = true;
    for (int i = 0; i < count; ++i) {
        auto* w = new TextWidget;
        w->State = kStateVisible | kStateEnabled;
        w->Width = w->Height = 32;
        // Deals the six callbacks out in turn. With 2000 widgets the first two kinds get 334 each
        // and the other four 333, so the frame time is a near-even mix of them.
        switch (i % 6) {
            case 0: w->SetCallback(kEventPaint, NewCallback(pi, &TwoColourHover, 0xFF808080u, 0xFF404040u)); break;
            // The widget's number is passed along, so each button asks about a different value: 1,
            // 7, 13 and so on.
            case 1: w->SetCallback(kEventPaint, NewCallback(pi, &ButtonHot, i)); break;
            case 2: w->SetCallback(kEventPaint, NewCallback(pi, &LockButtonText)); break;
            case 3: w->SetCallback(kEventPaint, NewCallback(pi, &MaterialSelectedCheck)); break;
            case 4: w->SetCallback(kEventPaint, NewCallback(pi, &DrawValueToggle, &flag)); break;
            default: w->SetCallback(kEventPaint, NewCallback(pi, &TilingPreviewText)); break;
        }
        root.AddChild(w);
    }
    // The paint event goes straight to each child, so the time covers dispatch and callback, with
    // no layout or input handling.
    for (auto _ : state)
        for (BaseWidget* c : root.Children) c->SendEvent(kEventPaint);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DrawCallbacksOneFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One 256 x 256 face of the global paint model under 256 x 256 samples.
struct PreviewScene {
    // Adds its face to the global scene and builds one sample per micro-vertex. The samples name
    // face 0, so the scene must have no faces when this runs.
    PreviewScene() {
        scene::FacePatch face;
        face.Width = face.Height = kSide;
        // Raw storage for 65,536 elements; the loop assigns a value-initialised one to each before
        // its colour is set.
        face.MicroVertices =
            static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * kSide * kSide));
        for (int i = 0; i < kSide * kSide; ++i) {
            face.MicroVertices[i] = scene::PatchMicroVertex{};
            // The product wraps at 32 bits and its upper 24 bits become the colour under a full
            // alpha byte. For i = 1 it is 0x9E3779B1, which gives 0xFF9E3779. Neighbouring samples
            // thus get very different colours.
            face.MicroVertices[i].Color = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        }
        scene::AppScene.Faces.Add(face);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                paint::FillPreviewSample s{};
                s.x = int16_t(x);
                s.y = int16_t(y);
                s.column = int16_t(x);
                s.row = int16_t(y);
                s.face = 0;
                // Uses the same row-major index as the fill above, so the sample starts with the
                // colour of the micro-vertex it lies on.
                s.baseColour = face.MicroVertices[y * kSide + x].Color;
                grid.samples.Add(s);
            }
    }
    static constexpr int kSide = 256;
    paint::FillPreviewGrid grid;
};

// Built once and reused, since the library calls the benchmark function several times and each new
// PreviewScene would append another face to the global scene.
PreviewScene& Preview() {
    static PreviewScene* scene = new PreviewScene;
    return *scene;
}

void BM_RecolourPreview(benchmark::State& state) {
    PreviewScene& p = Preview();
    // The mode is a global, so it is saved here and restored after the loop; otherwise the
    // argument of one run would leak into the next.
    const int mode = paint::DependenceMode;
    paint::DependenceMode = int(state.range(0));
    for (auto _ : state) {
        // Recolours the same samples in place each time, so nothing needs rebuilding between
        // iterations.
        RecolourPreviewSamples(p.grid, false);
        benchmark::DoNotOptimize(p.grid.samples[0].outputColour);
    }
    paint::DependenceMode = mode;
    state.SetItemsProcessed(state.iterations() * p.grid.samples.NValues);
}
// 0: no dependence; 7: on the shown colour's mean.
BENCHMARK(BM_RecolourPreview)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace


