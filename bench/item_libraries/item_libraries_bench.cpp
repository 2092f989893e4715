// The hint card's channel sampling of one pen (64 x 64 samples through the
// pen's colour operation) and the per-frame layout keys of the item grids.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "paint/pens/pen_shape.h"
#include "ui/panels/hint_cards.h"
#include "ui/panels/library_panels.h"

namespace {

void BM_HintStripSampling(benchmark::State& state) {
    paint::SimplePen pen;
    std::vector<uint32_t> pixels(size_t(ui::kChannelStripWidth) * ui::kChannelStripHeight);
    for (auto _ : state) {
        ui::SamplePenChannels(pen, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_HintStripSampling)->Unit(benchmark::kMillisecond);

void BM_LibraryKeys1000Items(benchmark::State& state) {
    std::vector<std::string> folders = {"default", "rocks", "trees", "cloth", "skin", "metal", "wood"};
    float w = 200;
    for (auto _ : state) {
        int key = ui::LibraryPanelKey(0, 1000, w, 340) + ui::LibraryPanelKey(2, 1000, w, 340);
        key += ui::ModelsPanelKey(1000, w, 300, 2, folders);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_LibraryKeys1000Items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
