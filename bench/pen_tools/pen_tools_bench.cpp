// The pen tools' per-texel operations, each over 512 x 512 texel samples on
// one thread, in footprint mode with every channel on. The counter
// "allocations" is the change of the live block count over the run (0: no
// allocation per sample).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/services/memory.h"
#include "paint/tools/change_color_tool.h"
#include "paint/tools/change_height_tool.h"
#include "paint/tools/clone_tool.h"
#include "paint/tools/eraser_tool.h"
#include "paint/tools/smudge_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "ui/options/option_values.h"

namespace {

constexpr int kSide = 512;

// Parallel arrays with one entry per texel, where each target points at the entries with its own
// index. The vectors get their full size before any address is taken and must not grow afterwards.
// A copy of this struct would still point into the original.
struct Samples {
    std::vector<scene::GridTexel> tiles;
    std::vector<scene::TileLayerTexel> now, start;
    std::vector<paint::TexelTarget> targets;

    Samples() : tiles(kSide * kSide), now(kSide * kSide), start(kSide * kSide), targets(kSide * kSide) {
        for (int i = 0; i < kSide * kSide; ++i) {
            // Maps column and row to -1 up to just under 1: column 0 gives -1, 256 gives 0 and 511
            // about 0.996.
            const float x = float(i % kSide) / kSide * 2 - 1, y = float(i / kSide) / kSide * 2 - 1;
            tiles[i] = {};
            tiles[i].Colour = 0xFF806040u;
            start[i] = {0.5f * x, 0xC0408060u, 0, 100, {0, 0}};
            // The current state begins equal to the state at stroke start.
            now[i] = start[i];
            paint::TexelTarget& t = targets[i];
            t.Tile = &tiles[i];
            t.Current = &now[i];
            t.Start = &start[i];
            t.Normal = comms::cVec3(0, 0, 1);
            t.Position = comms::cVec3(x, y, 0);
            // Scaled by 0.7 so that even the corner samples, at a distance of about 0.99, lie
            // within a unit circle around the pen.
            t.PenX = x * 0.7f;
            t.PenY = y * 0.7f;
            t.PixelX = i % kSide;
            t.PixelY = i / kSide;
        }
    }
};

// One set serves all six benchmarks and is not reset between them, so an operation starts from
// whatever the earlier ones wrote.
Samples& TheSamples() {
    static Samples* s = new Samples();
    return *s;
}

// Calls the operation through a pointer for each of the 262,144 targets, one after the other on
// this thread. The returned values are summed so that the calls keep a used result.
void RunOp(benchmark::State& state, paint::PointOperation op) {
    Samples& s = TheSamples();
    paint::Stroke.DirectPoints = false;
    paint::Stroke.CullBackfaces = false;
    for (bool& c : ui::opt::EnableChannels) c = true;
    // Read after TheSamples has returned, so the blocks allocated while building the samples do
    // not show up in the difference.
    const int32_t before = app::LiveBlockCount();
    for (auto _ : state) {
        float sum = 0;
        for (paint::TexelTarget& t : s.targets) sum += op(1.0f, &t, 1.0f, 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations"] = double(app::LiveBlockCount() - before);
    // kIsRate divides the total by the measured time: 10 iterations in half a second would report
    // 5,242,880 samples per second.
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
    paint::Stroke.CullBackfaces = true;
}

// These wrappers give each operation a benchmark name of its own; the setup and the loop are the
// same for all, so their times can be compared directly.
void ChangeColor(benchmark::State& s) { RunOp(s, paint::ChangeColorMicroVertexOp); }
void ChangeHeight(benchmark::State& s) { RunOp(s, paint::ChangeHeightMicroVertexOp); }
void Erase(benchmark::State& s) { RunOp(s, paint::EraseMicroVertexOp); }
void Restore(benchmark::State& s) { RunOp(s, paint::RestoreMicroVertexOp); }
void Smudge(benchmark::State& s) { RunOp(s, paint::SmudgeMicroVertexOp); }
void Clone(benchmark::State& s) { RunOp(s, paint::CloneMicroVertexOp); }

BENCHMARK(ChangeColor)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(Erase)->Unit(benchmark::kMillisecond);
BENCHMARK(Restore)->Unit(benchmark::kMillisecond);
BENCHMARK(Smudge)->Unit(benchmark::kMillisecond);
BENCHMARK(Clone)->Unit(benchmark::kMillisecond);

}  // namespace
