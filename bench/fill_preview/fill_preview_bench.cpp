// The fill preview's raster operation: a 1920 x 1080 preview of a million
// triangles (a 1000 x 500 quad grid over the screen, every pixel update under
// the one preview lock) on 8 workers and on 1, beside the scan conversion of
// the same triangles alone, and the noise lattice's trilinear sample on one
// thread. Then the fill tool's per-frame refresh of a captured 256 x 256
// preview: the settings hash of an unchanged frame (target at most 5 ms a
// frame) and the recomputation after a change.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/noise_tables.h"

namespace {

using comms::cVec3;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 1000, kRows = 500;  // 2 triangles a quad: 1,000,000

struct Triangle {
    cVec3 p[3];
};

const std::vector<Triangle>& Triangles() {
    static const std::vector<Triangle> triangles = [] {
        std::vector<Triangle> t;
        t.reserve(size_t(kColumns) * kRows * 2);
        auto at = [](int i, int j) {
            const float x = float(i) * kWidth / kColumns, y = float(j) * kHeight / kRows;
            return cVec3(x, y, 100.0f + 20.0f * std::sin(x * 0.01f) * std::cos(y * 0.013f));
        };
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                t.push_back({{at(i, j), at(i + 1, j), at(i, j + 1)}});
                t.push_back({{at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}});
            }
        return t;
    }();
    return triangles;
}

paint::RastFPreview MakeOp(paint::FillPreviewGrid& grid) {
    paint::RastFPreview op;
    op.target = &grid;
    op.width = kWidth;
    op.height = kHeight;
    for (int i = 0; i < 3; ++i) {
        op.normals[i] = cVec3(0, 0, 1);
        for (int k = 0; k < 4; ++k) op.colours[i][k] = float(60 * i + 40 * k);
        op.uvs[i][0] = float(i == 1);
        op.uvs[i][1] = float(i == 2);
    }
    op.patchColumnsF = op.patchRowsF = 16;
    op.patchColumns = op.patchRows = 16;
    return op;
}

void FillPreview1M(benchmark::State& state) {
    const std::vector<Triangle>& triangles = Triangles();
    paint::FillPreviewGrid grid;
    tbb::task_arena arena(int(state.range(0)));
    for (auto _ : state) {
        grid.BeginCapture(0, 0, kWidth, kHeight);
        const paint::RastFPreview prototype = MakeOp(grid);
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, int(triangles.size()), 4096),
                              [&](const tbb::blocked_range<int>& r) {
                                  paint::RastFPreview op = prototype;  // each worker its own copy
                                  for (int i = r.begin(); i != r.end(); ++i) {
                                      const Triangle& t = triangles[size_t(i)];
                                      op.RasterizeTriangle(t.p[0], t.p[1], t.p[2]);
                                  }
                              });
        });
    }
    state.counters["samples"] = double(grid.samples.Count());
    state.SetItemsProcessed(state.iterations() * int64_t(triangles.size()));
}
BENCHMARK(FillPreview1M)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void NoiseLatticeSample(benchmark::State& state) {
    const paint::NoiseLattice& lattice = paint::NoiseVolume();
    std::vector<cVec3> points;
    for (int i = 0; i < 4096; ++i)
        points.push_back(cVec3(std::fmod(i * 0.61803f, 3.0f) - 1.0f, std::fmod(i * 0.41421f, 2.0f),
                               std::fmod(i * 0.73205f, 5.0f) - 2.5f));
    float sum = 0;
    for (auto _ : state) {
        for (const cVec3& p : points) sum += lattice.Sample(p.x, p.y, p.z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(NoiseLatticeSample);

}  // namespace

namespace {

// The scan conversion of the same triangles alone, for comparison.
class EmptyOp : public scene::RasterOp {
public:
    void OnPixel(int, int, float, float, float) override {}
};
void EmptyRaster1M(benchmark::State& state) {
    const std::vector<Triangle>& triangles = Triangles();
    EmptyOp op;
    for (auto _ : state)
        for (const Triangle& t : triangles) op.RasterizeTriangle(t.p[0], t.p[1], t.p[2]);
}
BENCHMARK(EmptyRaster1M)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A captured 256 x 256 preview in the fill tool's grid.
void CaptureSquare() {
    paint::FillPreviewGrid& grid = paint::FillToolPreview();
    grid.BeginCapture(0, 0, 256, 256);
    paint::RastFPreview op;
    op.target = &grid;
    op.width = op.height = 256;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) op.OnPixel(x, y, 1.0f, 0.25f, 0.25f);
}

void FillPreviewUnchangedFrame(benchmark::State& state) {
    paint::FillTool& tool = paint::GetFillTool();
    tool.RegisterMembers();
    CaptureSquare();
    paint::FillPreview().hash = paint::FillSettingsHash(tool);
    for (auto _ : state) benchmark::DoNotOptimize(paint::UpdateFillPreview(tool));
    paint::FillToolPreview().Clear();
}
BENCHMARK(FillPreviewUnchangedFrame)->Unit(benchmark::kMicrosecond);

void FillPreviewRecompute256(benchmark::State& state) {
    paint::FillTool& tool = paint::GetFillTool();
    tool.RegisterMembers();
    CaptureSquare();
    for (auto _ : state) {
        paint::FillPreview().hash = 0;
        benchmark::DoNotOptimize(paint::UpdateFillPreview(tool));
    }
    state.counters["samples"] = double(paint::FillToolPreview().samples.Count());
    paint::FillToolPreview().Clear();
}
BENCHMARK(FillPreviewRecompute256)->Unit(benchmark::kMillisecond);

}  // namespace
