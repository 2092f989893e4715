// Queueing and flushing the immediate batches on the stand-in device, and one
// camera update.

#include <benchmark/benchmark.h>

#include "bench/render_bench_device.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"

namespace {

// One pass queues 100,000 world lines and 30,000 screen triangles and flushes once, so the
// reported time covers filling the batches as well as drawing them.
void BM_QueueAndFlush(benchmark::State& state) {
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    comms::cViewer camera;
    comms::cRender::SetCurrentCamera(&camera);
    namespace RS = comms::RenderSystem;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            float f = float(i);
            RS::QueueWorldLine({f, 0, 0}, {0, f, 1}, 0xFF00FF00u, 0xFFFF0000u);
        }
        for (int i = 0; i < 30000; ++i) {
            // The mask wraps x into 0 to 511, so i = 512 starts again at 0, while the lines above
            // run out to 99,999.
            float f = float(i & 511);
            RS::QueueScreenTriangleColors({f, 0, 0}, {f + 1, 0, 0}, {f, 1, 0}, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u);
        }
        RS::FlushAll();
    }
    // The renderer and the camera were handed over as addresses of locals. Both are detached
    // before the function returns, or those pointers would outlive their objects.
    comms::cRender::SetCurrentCamera(nullptr);
    RS::ResetForNewRenderer();
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_QueueAndFlush)->Unit(benchmark::kMillisecond);

void BM_UpdateCamera(benchmark::State& state) {
    comms::cViewer camera;
    camera.params.eye = comms::cVec3(1, 2, 3);
    for (auto _ : state) {
        camera.UpdateCamera();
        benchmark::DoNotOptimize(camera.worldToPixel);
    }
}
BENCHMARK(BM_UpdateCamera)->Unit(benchmark::kNanosecond);

}  // namespace
