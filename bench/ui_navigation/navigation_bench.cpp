#include <benchmark/benchmark.h>

#include <cstdio>

#include "ui/options/navi_system.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"

namespace {

bool g_held[256];
bool KeyDown(int c) { return c >= 0 && c < 256 && g_held[c]; }
bool Pointer(float* x, float* y) {
    *x = 500;
    *y = 400;
    return true;
}
bool Over(float, float) { return true; }
bool Ortho() { return false; }
float Fps() { return 60; }
bool View(float r[4]) {
    r[0] = r[1] = 0;
    r[2] = 1000;
    r[3] = 800;
    return true;
}

// One input offered to a preset of 40 events, none of which matches: the
// whole list is walked, as on every pointer move over the view.
void BM_ProcessNavigationEvents(benchmark::State& state) {
    ui::NavInputs() = {&KeyDown, &Pointer, &Over, &Ortho, &Fps, &View};
    ui::NaviSystem& s = ui::NaviScheme();
    static const char* const kKeys[] = {"CTRL+RMB", "SHIFT+RMB", "ALT+MMB", "MMB", "CTRL+SHIFT+LMB",
                                        "SPACE+LMB", "F", "CTRL+ALT+RMB"};
    for (int i = 0; i < 40; ++i) {
        s.AddEvent();
        s.Events[0]->Keys.Set(kKeys[i % 8]);
        s.Events[0]->ActionType = i % ui::kNaviActionCount;
    }
    g_held[18] = true;  // Alt alone: nothing activates
    for (auto _ : state) benchmark::DoNotOptimize(ui::ProcessNavigationEvents(0));
    ui::ClearNavigationEvents();
}
BENCHMARK(BM_ProcessNavigationEvents);

}  // namespace


