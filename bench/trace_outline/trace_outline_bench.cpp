// Picture outlines and extrusions on large pictures: the outline of a 2048²
// picture of scattered discs, the fitted outline of the same picture, and
// the extruded text mesh of a 4096 x 512 picture of letter-like bars.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "paint/pens/spline_points.h"
#include "paint/curves/picture_extrusion.h"
#include "paint/curves/picture_outlines.h"
#include "paint/transform/still_image.h"

namespace {

// Discs of radius 40 every 128 pixels, soft edges, white on transparent.
std::vector<uint32_t> Discs(int size) {
    std::vector<uint32_t> px(size_t(size) * size_t(size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = x % 128 - 64, dy = y % 128 - 64;
            const float d = float(dx * dx + dy * dy);
            const int v = d < 36 * 36 ? 255 : (d < 44 * 44 ? int(255 * (44 * 44 - d) / (44 * 44 - 36 * 36)) : 0);
            px[size_t(y) * size_t(size) + size_t(x)] = uint32_t(v) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
        }
    return px;
}

void BM_TraceOutline2048(benchmark::State& state) {
    const std::vector<uint32_t> px = Discs(2048);
    paint::StrokePointList_t out;
    for (auto _ : state) {
        out.Free();
        paint::TraceOutline(px.data(), 2048, 2048, out);
        benchmark::DoNotOptimize(out.NValues);
    }
    state.counters["points"] = double(out.NValues);
}
BENCHMARK(BM_TraceOutline2048)->Unit(benchmark::kMillisecond);

void BM_TraceFittedOutline2048(benchmark::State& state) {
    const std::vector<uint32_t> px = Discs(2048);
    const float rect[4] = {0, 0, 100, 100};
    paint::StrokePointList_t out;
    for (auto _ : state) {
        out.Free();
        paint::TraceFittedOutline(px.data(), 2048, 2048, out, rect);
        benchmark::DoNotOptimize(out.NValues);
    }
    state.counters["points"] = double(out.NValues);
}
BENCHMARK(BM_TraceFittedOutline2048)->Unit(benchmark::kMillisecond);

void BM_ExtrudeText4096x512(benchmark::State& state) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 4096, 512, 1, 1);
    std::memset(image.data, 0, size_t(4096) * 512 * 4);
    // Letter-like strokes: 12-pixel bars, vertical every 40 pixels and a
    // slanted one beside each, over rows 64..448.
    for (int y = 64; y < 448; ++y)
        for (int x = 0; x < 4096; ++x) {
            const int k = x % 40, s = (x + y / 4) % 40;
            if (k < 12 || s < 6) std::memset(image.data + (size_t(y) * 4096 + size_t(x)) * 4, 255, 4);
        }
    size_t vertices = 0;
    for (auto _ : state) {
        comms::PolyMesh mesh;
        paint::ExtrudeTextMesh(image, mesh, 8, 4);
        vertices = size_t(mesh.positions.count);
        benchmark::DoNotOptimize(mesh.positions.count);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_ExtrudeText4096x512)->Unit(benchmark::kMillisecond);

}  // namespace
