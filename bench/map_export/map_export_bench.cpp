// Map passes of the paint model: the colour map of a 4096 x 4096 texture set
// laid over 256 x 256 quads of 8 x 8 patch points (about 4.2M points), the
// texel writer of the texture-space raster operation alone, and the normal
// and tangent-frame rebuild of 500 x 500 quads (1M corners). Main thread.
// The colour map is rasterised and border-filled; no file is written.

#include <benchmark/benchmark.h>

#include <vector>

#include "scene/mesh/texture_raster.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

void BM_ColourMapExport(benchmark::State& state) {
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 256, 8, 8);
    s.RenderTargets.Add(new scene::MRenderTarget);
    s.ActiveTextureSet = -2;
    s.TextureWidth = s.TextureHeight = 4096;
    ui::opt::FILL_BORDERS_MODE = 2;
    for (auto _ : state) s.ExportColorMap("", false);
    state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(BM_ColourMapExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RastPNTexel(benchmark::State& state) {
    const int w = 1024, h = 1024;
    std::vector<uint32_t> colours(size_t(w) * h);
    std::vector<float> values(size_t(w) * h);
    scene::RastPN op;
    op.TexWidth = w;
    op.TexHeight = h;
    op.ColorOut = colours.data();
    op.ValueOut = values.data();
    for (int k = 0; k < 3; ++k) {
        op.CornerValue[k] = float(k);
        for (int q = 0; q < 4; ++q) op.CornerColor[k][q] = float(40 * k + q);
    }
    for (auto _ : state) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) op.OnPixel(x, y, 0.0f, float(x) / float(w), float(y) / float(h));
        benchmark::DoNotOptimize(colours.data());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_RastPNTexel)->Unit(benchmark::kMillisecond);

void BM_RebuildFromFaceMap(benchmark::State& state) {
    scene::PaintScene s;
    scene_testing::BuildQuadGrid(s, 500, 4.0f);
    s.Normals.Free();
    for (int v = 0; v < s.Vertices.NValues; ++v) s.Normals.Add(comms::cVec3(0, 0, 1));
    for (scene::FaceCorner& c : s.Corners) c.NormalIndex = c.VertexIndex;
    for (auto _ : state) s.RebuildFromFaceMap(s.FaceCorners, false);
    state.SetItemsProcessed(state.iterations() * s.Corners.NValues);
}
BENCHMARK(BM_RebuildFromFaceMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
