// The frame step of an empty scene: the interface exists, nothing is loaded
// and the subsystems above answer at once.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/appmain.h"
#include "app/frame_hooks.h"
#include "comms/core/cio.h"

namespace {

uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

void EmptySceneTestObj(benchmark::State& state) {
    char pattern[] = "/tmp/quil_bench_XXXXXX";
    const char* root = mkdtemp(pattern);
    comms::cIO::Init();
    comms::cIO::SetWriteFolder(root);
    app::SetUserDataFolderForTesting(root);
    app::SetTickSource(Now);
    app::ResetFrameStateForTesting();
    app::frame_hooks::Table& h = app::frame_hooks::Get();
    h = {};
    h.hasMainDockSpace = [] { return true; };
    h.idleSleep = [] {};
    app::Frame().clientRect[2] = 1280;
    app::Frame().clientRect[3] = 1024;
    app::TestObj();  // first frame
    for (auto _ : state) {
        g_now += 16;
        app::TestObj();
    }
    h = {};
    app::SetTickSource(nullptr);
}
BENCHMARK(EmptySceneTestObj)->Unit(benchmark::kMicrosecond);

}  // namespace
