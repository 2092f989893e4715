// One frame of the widget table: 2,000 windows, 50 queued events, the input
// dispatch and drawing every layer with a theme that draws nothing.
#include <benchmark/benchmark.h>

#include "comms/core/input.h"
#include "comms/widgets/widget_hooks.h"
#include "comms/widgets/wnd.h"

namespace {

using namespace comms;

// A theme that is asked for every element and draws nothing.
void DrawNothing(cTheme*, const ThemeDrawRequest&) {}

void BM_WidgetFrame(benchmark::State& state) {
    auto* const savedDraw = widget_hooks::Get().drawThemeElement;
    widget_hooks::Get().drawThemeElement = &DrawNothing;
    ClearWidgets();
    for (int i = 0; i < 2000; ++i) {
        auto* w = new cWnd;
        w->visible = w->enabled = true;
        const float x = float(i % 50) * 20, y = float(i / 50) * 20;
        w->windowRect = w->innerRect = {x, y, x + 18, y + 18};
        w->vScroll = true;
        w->contentRect = {x, y - 40, x + 18, y + 18};
        w->scrollRect = {0, -58, 18, 0};
        w->UpdateLayout();
        AddWidget(w, i % 5);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i) {
            auto* e = new cInputEvent;
            e->type = i % 2 ? kEventMouseMove : kEventKeyChange;
            e->key = i % 4 == 0 ? 93 : 12;
            e->pressed = (i / 2) % 2 ? 1 : 0;
            e->position = cVec2(float(i * 17 % 1000), float(i * 13 % 800));
            cInput::PostEvent(e, false);
        }
        state.ResumeTiming();
        cWidgets::HandleInputEvents();
        DrawWidgets(-1);
    }
    ReleaseWidgetCapture();
    ClearWidgets();
    widget_hooks::Get().drawThemeElement = savedDraw;
}
BENCHMARK(BM_WidgetFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same frame with bare widgets: the cost of the table walk alone.
void BM_BareWidgetFrame(benchmark::State& state) {
    using namespace comms;
    ClearWidgets();
    for (int i = 0; i < 2000; ++i) AddWidget(new cWidget, i % 5);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i) {
            auto* e = new cInputEvent;
            e->type = i % 2 ? kEventMouseMove : kEventKeyChange;
            e->key = 12;
            e->pressed = 1;
            cInput::PostEvent(e, false);
        }
        state.ResumeTiming();
        cWidgets::HandleInputEvents();
        DrawWidgets(-1);
    }
    ClearWidgets();
}
BENCHMARK(BM_BareWidgetFrame)->Unit(benchmark::kMillisecond);

}  // namespace
