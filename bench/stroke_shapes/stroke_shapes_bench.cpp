// The per-frame drawing of a spline of 1000 points on the stand-in device,
// and one frame's dispatch of the tool hooks over 60 registered tools with
// the heap requests it makes.

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "app/services/memory.h"
#include "bench/render_bench_device.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"

namespace {

// The renderer, the vertex formats and the camera are set up in that order before anything is
// drawn, and they are taken down again after the loop.
void BM_DrawStrokeHelpers1000Points(benchmark::State& state) {
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    comms::cViewer camera;
    comms::cRender::SetCurrentCamera(&camera);
    paint::ResetStrokeShapes();
    paint::ShapeMode = paint::kShapeSpline;
    // The points fill ten rows of 100, 6 apart in x and 40 apart between rows: point 250 lies at x
    // = 20 + 50 * 6 = 320, y = 20 + 2 * 40 = 100.
    for (int i = 0; i < 1000; ++i)
        paint::StrokePointList.Add(paint::MakeStrokePoint(float(20 + (i % 100) * 6), float(20 + (i / 100) * 40)));
    const float pointer[2] = {300, 200};
    // A fixed pointer keeps the drawn frame the same from one iteration to the next.
    paint::SetShapePointerForTests(pointer);
    for (auto _ : state) paint::DrawStrokeHelpers(nullptr, paint::kShapeLineColour);
    // The shape state, camera and renderer are global, while the camera and device here are
    // locals, so the globals are cleared before the function returns.
    paint::ResetStrokeShapes();
    paint::ShapeMode = 0;
    comms::cRender::SetCurrentCamera(nullptr);
    comms::RenderSystem::ResetForNewRenderer();
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_DrawStrokeHelpers1000Points)->Unit(benchmark::kMicrosecond);

// Overrides just the order key and the active state; the other hooks are the base class's, so the
// figure is mainly the cost of dispatch.
class QuietTool : public paint::BasicTool {
public:
    explicit QuietTool(float key, bool stays, bool active) : key(key), active(active) { staysActive = stays; }
    float key;
    bool active;
    float GetOrderKey() override { return key; }
    bool IsActive() override { return active; }
};

long g_requests = 0;
// Counts the request, then hands it to std::malloc; it sees only what goes through the hook
// installed by SetMallocForTesting.
void* CountingMalloc(size_t size) {
    ++g_requests;
    return std::malloc(size);
}

void BM_FrameHookDispatch60Tools(benchmark::State& state) {
    paint::ResetToolRegistryForTests();
    std::vector<QuietTool*> tools;
    for (int i = 0; i < 60; ++i) {
        // Tools 3, 13, 23, 33, 43 and 53 stay active, and tool 41 alone is the active one, so the
        // two groups do not overlap. The 60 tools share 17 order keys, which leaves ties to sort.
        tools.push_back(new QuietTool(float(i % 17), i % 10 == 3, i == 41));
        paint::RegisterTool(tools.back(), ("Tool" + std::to_string(i)).c_str());
    }
    int shapes[3];
    bool switches[4];
    // Installed after the registration, so that the requests made by the setup are left out of the
    // count.
    app::SetMallocForTesting(CountingMalloc);
    g_requests = 0;
    for (auto _ : state) {
        paint::BasicTool* current = paint::GetActiveTool();
        benchmark::DoNotOptimize(current->UsesStrokeOffset());
        current->RenderScene();
        paint::StaysActiveDrawOverlay();
        benchmark::DoNotOptimize(paint::RequestedTool());
        benchmark::DoNotOptimize(paint::IsInvertActive());
        benchmark::DoNotOptimize(paint::GetActiveTool()->GetWorkHintKey());
        paint::ToolStrokeSwitches(switches);
        paint::StaysActiveProcessInput();
        paint::ToolPanelShapes(shapes);
        paint::GetActiveTool()->ProcessInput();
        paint::RunActiveToolOperations();
        paint::GetActiveTool()->DrawOverlay();
        benchmark::DoNotOptimize(paint::GetActiveTool()->DrawsSceneNow());
        paint::CheckStrokeMode();
        paint::StaysActiveDrawWorldOverlay();
        paint::GetActiveTool()->DrawWorldOverlay();
    }
    app::SetMallocForTesting(nullptr);
    state.counters["allocs_per_frame"] = double(g_requests) / double(state.iterations());
    // The registry is emptied before the tools are deleted, so it is not left holding pointers to
    // them.
    paint::ResetToolRegistryForTests();
    for (QuietTool* t : tools) delete t;
}
BENCHMARK(BM_FrameHookDispatch60Tools)->Unit(benchmark::kMicrosecond);

}  // namespace
