// The subpatch position map over about a million micro-vertices: a texture
// set four times as high as wide, whose grid of f = 512 columns and g = 2048
// rows holds 513 x 2049 = 1,051,137 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "comms/core/image.h"
#include "ui/file_commands/map_commands.h"

namespace {

void BM_PositionMap(benchmark::State& state) {
    const int columns = 513, rows = 2049;
    std::vector<comms::cVec3> positions;
    std::vector<comms::cVec2> uvs;
    positions.reserve(size_t(columns) * rows);
    uvs.reserve(size_t(columns) * rows);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const float u = float(i) / float(columns - 1), v = float(j) / float(rows - 1);
            positions.push_back(comms::cVec3(u, std::sin(6.0f * u) * std::cos(4.0f * v), 4.0f * v));
            uvs.push_back(comms::cVec2(u, v));
        }
    for (auto _ : state) {
        comms::cImage image;
        const bool made =
            ui::EncodeSubpatchPositionMap(1024, 4096, positions.data(), uvs.data(), int(positions.size()), image);
        if (!made) state.SkipWithError("no grid");
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size()));
}
BENCHMARK(BM_PositionMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
