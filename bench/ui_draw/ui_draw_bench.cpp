// One frame's worth of interface drawing on the stand-in device: text, filled
// rectangles with gradient segments, and the ground grid.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/fonts.h"
#include "comms/render/gradients.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/ui_draw.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "platform/d3d9/d3d9.h"

namespace {

using namespace comms;

// The stand-in renderer with the shipped shaders and one 96-glyph font.
class Scene {
public:
    Scene() {
        // Saved ahead of the device check, because the destructor restores the folder whether or
        // not the rest of the setup ran.
        saved_ = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder(cIO::FullPath(QUIL_APP_DIR).text);
        if (!bench_.ok()) return;
        d3d9::Control().quiet = true;  // no call log: only the drawing work is measured
        cRender::SetRenderer(&bench_.renderer);
        RegisterVertexFormats();
        // The renderer and scene camera hold for the object's whole life: the global pointers
        // refer to its members, so a Scene must outlive all drawing done with it.
        cRender::SetCurrentCamera(&camera_);
        camera_.UpdateCamera();
        cImage page;
        page.Create(cImage::Rgba8, 256, 256, 1, 1);
        FontEntry e;
        e.name = cStr("BenchFont");
        e.data.ascent = 10, e.data.descent = 3, e.data.lineHeight = 13, e.data.border = 1;
        // Covers the 96 codes from 32 to 127, so each character of the benchmark strings has a
        // glyph and none needs a fallback.
        for (int c = 32; c < 128; ++c) {
            FontGlyph g;
            g.code = uint16_t(c);
            // The page is a 16 x 16 grid of cells addressed by character code, with v falling from
            // 1 at the top. 'A' (65) is column 1, row 4: u runs from 0.0625 to 0.125 and v from
            // 0.75 down to 0.6875.
            g.uLeft = float(c % 16) / 16, g.uRight = g.uLeft + 1.0f / 16;
            g.vTop = 1 - float(c / 16) / 16, g.vBottom = g.vTop - 1.0f / 16;
            g.xOffset = 0, g.yOffset = 1, g.width = 9, g.height = 13, g.xAdvance = 7;
            e.data.glyphs.Add(g);
        }
        // The texture must exist before the entry is added to the registry, which is handed the
        // entry with its texture number already filled in.
        e.texture = cRender::CreateTextureFromImageWithSampler(&page, -1);
        font_ = GetFontRegistry().Add(e);
    }
    // Detaches the camera and the renderer before the members behind them are destroyed.
    ~Scene() {
        cRender::SetCurrentCamera(nullptr);
        cRender::SetRenderer(nullptr);
        cIO::DefaultSource()->SetFolder(saved_.c_str());
    }
    bool ok() const { return bench_.ok(); }
    int font() const { return font_; }

private:
    render_bench::BenchDevice bench_;
    cViewer camera_;
    std::string saved_;
    // Stays -1 when no device was made; callers check ok() before they use the font.
    int font_ = -1;
};

void BM_Text200x50(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::string text = "The quick brown fox jumps over the lazy dog 012345";  // 50 glyphs
    const cColor colour(0.9f, 0.9f, 0.9f, 1);
    for (auto _ : state) {
        cBounds2 box;
        // Each string starts 2 units below the last, from y = 20 to y = 418, and the flag argument
        // alternates between two values so that both paths are timed.
        for (int i = 0; i < 200; ++i)
            RenderText(&box, scene.font(), text.c_str(), 10, float(20 + i * 2), (i & 1) ? 0x01 : 0x08, &colour);
        benchmark::DoNotOptimize(box);
    }
    // One item is one glyph: 200 strings of 50 make 10,000 per iteration.
    state.SetItemsProcessed(state.iterations() * 200 * 50);
}
BENCHMARK(BM_Text200x50)->Unit(benchmark::kMicrosecond);

void BM_Measure200x50(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    // The same string as in BM_Text200x50, so the two timings can be set side by side: this one
    // asks for the box only.
    const std::string text = "The quick brown fox jumps over the lazy dog 012345";
    for (auto _ : state) {
        cBounds2 box;
        for (int i = 0; i < 200; ++i) MeasureText(&box, scene.font(), text.c_str());
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_Measure200x50)->Unit(benchmark::kMicrosecond);

void BM_Rects1000AndSegments1000(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const cColor a(0.2f, 0.3f, 0.4f, 1), b(0.8f, 0.7f, 0.6f, 0.5f);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Forty columns by 25 rows on a pitch of 16. The 14-unit squares leave gaps of 2, and
            // the last one starts at (624, 384).
            const float x = float(i % 40) * 16, y = float(i / 40) * 16;
            FillRect(cBounds2(x, y, x + 14, y + 14), a);
        }
        // A second loop, so all rectangles come before all segments and the two kinds are not
        // interleaved.
        for (int i = 0; i < 1000; ++i) {
            const float x = float(i % 40) * 16, y = float(i / 40) * 16;
            // Horizontal segments 10 units long, on the same 16-unit pitch as the rectangles; odd
            // ones pass 0x012 as flags and even ones 0.
            DrawGradientSegment(cVec2(x, y), cVec2(x + 10, y), 5, 3, 1.5f, (i & 1) ? 0x012 : 0, a, b);
        }
    }
}
BENCHMARK(BM_Rects1000AndSegments1000)->Unit(benchmark::kMicrosecond);

void BM_Grid(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) cRender::DrawGrid(GridParams());
}
BENCHMARK(BM_Grid)->Unit(benchmark::kMicrosecond);

}  // namespace
