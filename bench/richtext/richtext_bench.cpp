// Interface text with its markup, as every label lays it out each frame:
// 10,000 characters of colour, link, icon and alignment tags over wrapped
// lines, measured and drawn in the interface font on the stand-in device.

#include <benchmark/benchmark.h>

#include <string>

#include "app/services/font_pages.h"
#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/io/image_codecs.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "platform/d3d9/d3d9.h"
#include "ui/menus/interface.h"
#include "ui/options/text_draw.h"

namespace {

using namespace comms;

// Sets up the global state that text drawing depends on (program folder, renderer, camera, font
// pages) for one run. Only one may exist at a time, since a second would replace the first one's
// globals.
class Frame {
public:
    Frame() {
        InstallMediaCodecs();
        cIO::Init();
        // Remembered before the folder is changed, so that the destructor can put it back. The new
        // folder has to be in place before the font pages are loaded further down.
        saved_ = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder(cIO::FullPath(QUIL_APP_DIR).text);
        // Without a device the rest is left out and ok() is false. The constructor has still
        // completed, so the destructor runs in full.
        if (!bench_.ok()) return;
        d3d9::Control().quiet = true;
        cRender::SetRenderer(&bench_.renderer);
        RegisterVertexFormats();
        RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, 1920, 1080};
        std::copy(v, v + 4, camera_.params.viewport);
        camera_.UpdateCamera();
        cRender::SetCurrentCamera(&camera_);
        float work[4];
        ui::SetupVPTM(work);
        // Pages left from an earlier renderer are dropped first, so that the load fills them for
        // this one.
        app::UnloadUnicodeFontPages();
        app::LoadUnicodeFontPages();
    }
    // The font pages go while the renderer is still set, and the renderer is unset before bench_,
    // which owns it, is destroyed after this body.
    ~Frame() {
        app::UnloadUnicodeFontPages();
        cRender::SetCurrentCamera(nullptr);
        RenderSystem::ResetForNewRenderer();
        cRender::SetRenderer(nullptr);
        cIO::DefaultSource()->SetFolder(saved_.c_str());
    }
    bool ok() const { return bench_.ok() && app::GlyphTableLoaded(); }

private:
    render_bench::BenchDevice bench_;
    cViewer camera_;
    std::string saved_;
};

// About 10,000 characters, tags included, in sentences of words and numbers
// with colour pushes and pops, links, icons and alignment changes.
std::string MarkedUpText() {
    const std::string pieces[] = {
        "Brush radius {CR}24.5{C} and depth {C FF80C0FF}0.75{C}, ",
        "see {R FF00FF00 manual}the manual{C} for {ico17} more; ",
        "{AC}centred words follow here{A} then CamelCaseNames/paths.tga ",
        "\"{quoted braces}\" stay as text, 100% done! ",
    };
    std::string text;
    // Whole pieces are added in turn until the text reaches 10,000 characters; the resize then
    // trims it to exactly that, possibly in the middle of a word or tag.
    for (size_t i = 0; text.size() < 10000; ++i) text += pieces[i % 4];
    text.resize(10000);
    return text;
}

void Run(benchmark::State& state, bool draw) {
    Frame frame;
    if (!frame.ok()) {
        state.SkipWithError("no device or no interface font");
        return;
    }
    const std::string text = MarkedUpText();
    int height = 0;
    for (auto _ : state) {
        // Passed by address, so it is set afresh each time and no iteration depends on what the
        // last call left in it.
        int limit = 400;
        height = ui::DrawTextEx(10, 10, text.c_str(), 12, 0xFFFFFFFFu, &limit, 0, 0, draw);
        // Sends the batched glyphs on within the timed part; otherwise their cost would be missed
        // and the batches would pile up across iterations.
        if (draw) RenderSystem::FlushAll();
        benchmark::DoNotOptimize(height);
    }
    // Takes 16 units as one line: a height of 160 is reported as 10 lines.
    state.counters["lines"] = double(height / 16);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_RichTextMeasure10000(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_RichTextMeasure10000)->Unit(benchmark::kMicrosecond);

void BM_RichTextDraw10000(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_RichTextDraw10000)->Unit(benchmark::kMicrosecond);

}  // namespace
