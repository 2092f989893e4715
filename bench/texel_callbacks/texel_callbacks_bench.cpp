// The standard pen's per-point operation over 4M micro-vertices (a 2048 x
// 2048 block of records) with a mask and a material colour picture, on 1 and
// 8 threads. Every point lies inside the pen disc and faces the view, so each
// call runs the whole path: pen, mask, material, depth, colour, specular and
// coverage.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "paint/strokes/pattern_image.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// Runs StdPenTexel on every record of one large block, splitting the block by rows among TBB
// threads. The block is made once and shared by the 1-thread and 8-thread runs, while the pen,
// mask and material are handed over through globals in paint, set before the loop and put back to
// defaults after it. Current records are not restored between passes, so a pass starts from what
// the previous one left there.
constexpr int kSide = 2048;
constexpr int kTexels = kSide * kSide;

struct Block {
    std::vector<scene::PatchMicroVertex> points;
    std::vector<scene::LayerMicroVertex> current, start;
    scene::OneLayerInfo layer;
    paint::PatternImage mask, colour;
    std::vector<uint32_t> pixels;
    paint::SimplePen pen;

    Block() : points(kTexels), current(kTexels), start(kTexels) {
        for (int i = 0; i < kTexels; ++i) {
            points[i] = scene::PatchMicroVertex{};
            points[i].Position = cVec3(float(i % kSide), float(i / kSide), 0);
            points[i].Normal = cVec3(0, 0, 1);
            current[i] = start[i] = scene::LayerMicroVertex{{0, 0, 0}, 0x20406080u, 0.5f, 0};
        }
        layer.LayerID = 1;
        pixels.assign(64 * 64, 0xFF808080u);
        for (paint::PatternImage* p : {&mask, &colour}) {
            p->Width = p->Height = 64;
            p->Pixels = pixels.data();
        }
    }
    // Both pictures point into the buffer owned by pixels, and pixels, declared after them, is
    // destroyed first; clearing the pointers here keeps the pictures from holding a freed buffer
    // while they are destroyed.
    ~Block() {
        mask.Pixels = colour.Pixels = nullptr;
    }
};

Block& TheBlock() {
    static Block* b = new Block;
    return *b;
}

void StdPenTexelOver4MTexels(benchmark::State& state) {
    const int n = int(state.range(0));
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(n));
    Block& b = TheBlock();
    paint::ResetStrokeState();
    // Looks straight against the point normals (0, 0, 1); set after the reset so that the reset
    // can't overwrite it.
    paint::Stroke.ViewDir = cVec3(0, 0, -1);
    scene::AppScene.DisplayScale = 1;
    paint::CurrentPen = &b.pen;
    paint::PenMask.Picture = &b.mask;
    paint::PenMask.Reference = 128;
    paint::PenMaterial.StyleIndex = 1;
    paint::PenMaterial.InUse[1] = true;
    paint::PenMaterial.Pictures[1] = &b.colour;
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<int>(0, kSide), [&](const tbb::blocked_range<int>& rows) {
            // Each task has its own target, and the row ranges don't overlap, so no two threads
            // work on the same Current record.
            paint::PaintTarget t;
            t.Layer = &b.layer;
            t.Face = 0;
            for (int r = rows.begin(); r != rows.end(); ++r)
                for (int c = 0; c < kSide; ++c) {
                    const int i = r * kSide + c;
                    t.Column = c;
                    t.Row = r;
                    t.MicroVertex = &b.points[i];
                    t.Current = &b.current[i];
                    t.Start = &b.start[i];
                    // Texel centres map to offsets within half a unit of the pen centre: column 0
                    // gives about -0.49976 and column 2047 about 0.49976, so even a corner has a
                    // squared radius near 0.4995, inside the unit disc.
                    t.PenX = (float(c) + 0.5f) / kSide - 0.5f;
                    t.PenY = (float(r) + 0.5f) / kSide - 0.5f;
                    t.Weight = 1;
                    benchmark::DoNotOptimize(paint::StdPenTexel(1, &t, 1, 1));
                }
        });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kTexels));
    paint::CurrentPen = nullptr;
    paint::PenMask = paint::PenMaskPicture();
    paint::PenMaterial = paint::PenMaterialChannels();
}
BENCHMARK(StdPenTexelOver4MTexels)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
