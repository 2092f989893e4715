// The texture bake: one 2048 x 2048 texture set baked from a paint model of
// about 50,000 faces (a gently waved grid of 224 x 224 quads) onto a 32 x 32
// quad mesh above it, with the world-space normal map and the displacement
// written, on as many workers as the processor offers (at most 8). Items:
// texels of the set.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/threads.h"
#include "comms/io/polymesh.h"
#include "paint/bake/bake_tool.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;

void SourceModel() {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    const int n = 224;
    scene_testing::BuildQuadGrid(s, n, 8.0f);
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        cVec3& p = s.Vertices[v].Position;
        p = p * (2.0f / float(n));
        p.z = 0.05f * std::sin(p.x * 9.0f) * std::cos(p.y * 7.0f);
    }
    s.DisplayScale = 1.0f;
}

void LowMesh(comms::PolyMesh& m, int n) {
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            m.positions.Add(cVec3(2.0f * float(x) / float(n), 2.0f * float(y) / float(n), 0.2f));
            m.uvs.Add(comms::cVec2(float(x) / float(n), float(y) / float(n)));
        }
    m.normals.Add(cVec3(0, 0, 1));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            m.AddHeader(4, 0, 0);
            for (int c : {a, a + 1, a + n + 2, a + n + 1}) m.AddCorner(c, c, 0);
        }
}

void BakeSet2048(benchmark::State& state) {
    comms::cIO::Init();
    SourceModel();
    paint::BakeTextureTool tool;
    tool.params.TexSizeX = tool.params.TexSizeY = 2;
    paint::BakeEscapePressed = [] { return false; };
    paint::BakeOutputNames names;
    names.WorldNormal = "/tmp/quil_bench_bake_wsnm.png";
    names.Displacement = "/tmp/quil_bench_bake_disp.tif";
    tool.params.DisplcementMap.Set(names.Displacement.c_str());
    for (auto _ : state) {
        comms::PolyMesh mesh;
        LowMesh(mesh, 32);
        benchmark::DoNotOptimize(tool.BakeToFiles(&mesh, names));
    }
    state.SetItemsProcessed(state.iterations() * 2048 * 2048);
    state.counters["threads"] = double(std::min(8, comms::GetCpuCount()));
    std::remove(names.WorldNormal.c_str());
    std::remove(names.Displacement.c_str());
    scene::AppScene.Clear(false);
}
BENCHMARK(BakeSet2048)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
