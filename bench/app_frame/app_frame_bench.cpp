// The frame step of an empty scene with the real services: nothing is
// loaded, the first frame's set-up has run, the step runs as it does once
// the interface's dock space exists (its housekeeping, then its scene work),
// and a Direct3D renderer on the stand-in device takes the draws. A
// benchmark run keeps the idle throttle from pausing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/startup/app_main.h"
#include "bench/render_bench_device.h"
#include "comms/core/automation.h"
#include "comms/core/cio.h"
#include "comms/core/timer.h"
#include "comms/render/render.h"

namespace {

double g_now = 1.0;
double Now() { return g_now; }

void EmptySceneTestObj(benchmark::State& state) {
    char pattern[] = "/tmp/quil_bench_XXXXXX";
    const char* root = mkdtemp(pattern);
    comms::cIO::Init();
    comms::cIO::SetWriteFolder(root);
    app::SetUserDataFolderForTesting(root);
    render_bench::BenchDevice device;
    comms::cRender::SetRenderer(&device.renderer);
    comms::SetTimeSource(Now);
    comms::Automation().runningBenchmark = true;
    app::ResetFrameState();
    app::Frame().clientRect[2] = 1280;
    app::Frame().clientRect[3] = 1024;
    app::RunHousekeeping();  // first frame
    app::RunSceneWork();
    for (auto _ : state) {
        g_now += 0.016;
        app::RunHousekeeping();
        app::RunSceneWork();
    }
    comms::Automation().runningBenchmark = false;
    comms::SetTimeSource(nullptr);
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(EmptySceneTestObj)->Unit(benchmark::kMicrosecond);

}  // namespace
