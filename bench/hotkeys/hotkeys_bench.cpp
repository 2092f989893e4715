// A key press walks the widget trees: the press of a key's command widget
// and the copy of the key list onto the widgets, over 5000 widgets.

#include <benchmark/benchmark.h>

#include <string>

#include "ui/options/hot_keys.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

bool Pressed(int* presses) {
    ++*presses;
    return true;
}

// 50 menus of 100 command items, every tenth with a key of its own.
struct Trees {
    Trees() {
        const float rect[4] = {0, 0, 1600, 1000};
        ui::CreateWidgetRoots(rect);
        for (int m = 0; m < 50; ++m) {
            auto* menu = new ui::BaseWidget;
            ui::InterfaceRoot()->AddChild(menu);
            for (int i = 0; i < 100; ++i) {
                auto* item = new ui::TextWidget;
                menu->AddChild(item);
                item->Name = "$CMD_" + std::to_string(m * 100 + i);
                item->SetCallback(ui::kEventLeftDown, ui::NewCallback(item, &Pressed, &presses));
                if (i % 10 == 0) ui::AddHotKey(item->Name.c_str() + 1, 'A' + (m % 26), false, m >= 26, false, false,
                                               false, false);
            }
        }
        ui::ApplyHotKeysToWidgets(ui::InterfaceRoot());
    }
    int presses = 0;
};

Trees& Shared() {
    static Trees trees;
    return trees;
}

void BM_PressHotKey5000Widgets(benchmark::State& state) {
    Trees& t = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(ui::RouteHotKey('Z'));
    benchmark::DoNotOptimize(t.presses);
}
BENCHMARK(BM_PressHotKey5000Widgets)->Unit(benchmark::kMicrosecond);

void BM_ApplyHotKeys5000Widgets(benchmark::State& state) {
    Shared();
    for (auto _ : state) ui::ApplyHotKeysToWidgets(ui::InterfaceRoot());
}
BENCHMARK(BM_ApplyHotKeys5000Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
