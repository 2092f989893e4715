// One frame's worth of the application's skinned frames and labels on the
// stand-in device: 1,000 nine-slice elements of 120 x 24 pixels from a
// 32 x 32 skin, and 200 labels of 40 characters in the interface font.

#include <benchmark/benchmark.h>

#include <string>

#include "app/services/font_pages.h"
#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "platform/d3d9/d3d9.h"
#include "ui/menus/interface.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"

namespace {

using namespace comms;

// Puts a renderer, a camera, a skin texture and the font pages into the process-wide render and
// file state for one benchmark, and takes them out again at the end. Only one should be alive at a
// time, since two would overwrite each other's globals.
class Frame {
public:
    Frame() {
        InstallMediaCodecs();
        cIO::Init();
        // Taken before the folder is changed and before the early return below, so the destructor
        // can restore it even when there is no device.
        saved_ = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder(cIO::FullPath(QUIL_APP_DIR).text);
        if (!bench_.ok()) return;
        d3d9::Control().quiet = true;
        // The renderer goes in before the vertex formats, the skin texture and the font pages are
        // set up, as these steps work on the current renderer.
        cRender::SetRenderer(&bench_.renderer);
        RegisterVertexFormats();
        RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, 1920, 1080};
        std::copy(v, v + 4, camera_.params.viewport);
        camera_.UpdateCamera();
        cRender::SetCurrentCamera(&camera_);
        float work[4];
        ui::SetupVPTM(work);
        cImage skin;
        skin.Create(cImage::Rgba8, 32, 32, 1, 1);
        skin_ = RenderSystem::CreateTexture(skin);
        app::UnloadUnicodeFontPages();
        app::LoadUnicodeFontPages();
    }
    // The globals are cleared here, in the body, because the camera and device members they point
    // to are destroyed only after it ends.
    ~Frame() {
        app::UnloadUnicodeFontPages();
        cRender::SetCurrentCamera(nullptr);
        RenderSystem::ResetForNewRenderer();
        cRender::SetRenderer(nullptr);
        cIO::DefaultSource()->SetFolder(saved_.c_str());
    }
    bool ok() const { return bench_.ok() && skin_ >= 0; }
    int skin() const { return skin_; }

private:
    render_bench::BenchDevice bench_;
    cViewer camera_;
    std::string saved_;
    int skin_ = -1;
};

void BM_SkinElements1000(benchmark::State& state) {
    Frame frame;
    if (!frame.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const float region[4] = {0, 0, 1, 1};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Fifteen columns, 125 apart, with rows 16 apart, so the 24-high elements overlap
            // vertically. The modulo wraps the rows near the bottom: row 63 would start at 1008
            // and lands at 8.
            const float rect[4] = {float(i % 15) * 125 + 4, float((i / 15) * 16 % 1000), 120, 24};
            ui::DrawSkinElement(rect, frame.skin(), region, 0xFF8090A0u, -1, 1, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SkinElements1000)->Unit(benchmark::kMicrosecond);

void BM_Labels200x40(benchmark::State& state) {
    Frame frame;
    if (!frame.ok() || !app::GlyphTableLoaded()) {
        state.SkipWithError("no device or no interface font");
        return;
    }
    const std::string text = "Brush radius 24.5, depth 0.75 {CY}lock{C}";  // 40 characters drawn
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // Passed by address, so it is set afresh for each label and nothing a call writes
            // there reaches the next one.
            int limit = 10000;
            // Four columns, 400 apart, and fifty rows, 20 apart: the last label starts at (1210,
            // 990), inside the 1920 x 1080 viewport.
            ui::DrawTextEx(10 + (i % 4) * 400, 10 + (i / 4) * 20, text.c_str(), 12, 0xFFFFFFFFu, &limit, 0, 0, true);
        }
        // Part of the timed loop, so text still waiting in batches is charged to the frame that
        // queued it.
        RenderSystem::FlushAll();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Labels200x40)->Unit(benchmark::kMicrosecond);

}  // namespace
