// The palette dock's rebuild with 1000 swatches: its cells, the "+" cell,
// the right-click menu and the header's swatch-file menu, then the sweep of
// the old widgets. Each iteration changes the width so that the layout key
// differs and the grid is built again.
#include <benchmark/benchmark.h>

#include "paint/libraries/swatches.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/palette_panel.h"

namespace {

void BM_PalettePanelRebuild1000(benchmark::State& state) {
    paint::SwatchPalette.NValues = 0;
    for (int i = 0; i < 1000; ++i) paint::SwatchPalette.Add(0xFF000000u | uint32_t(i * 2654435761u >> 8));
    ui::DockSpace space;
    auto* panel = new ui::BaseWidget;
    space.AddChild(panel);
    panel->Width = 208;
    panel->Height = 300;
    int step = 0;
    for (auto _ : state) {
        panel->Width = float(200 + (step++ & 15));
        ui::SetCurrentWidget(panel);
        ui::UpdatePalettePanel();
        ui::RestoreCurrentWidget();
        ui::SweepDeadChildren(panel);
        benchmark::DoNotOptimize(panel->Children.size());
    }
    paint::SwatchPalette.NValues = 0;
}
BENCHMARK(BM_PalettePanelRebuild1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
