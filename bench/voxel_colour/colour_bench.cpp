// The voxel surface colour's per-vertex and per-texel paths: compositing a
// million cell-mesh vertices under four paint layers on one thread, and the
// bake colour blended at a million points on eight threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "voxel/brush/bake_surface.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

// Both benchmarks keep their scene in a function-local static, so it is built once even when the
// library calls the function several times to settle the iteration count. Layers replaces the
// paint layers of the global AppScene and makes meshes that refer to them by id. Ball registers
// its volume in the global lists, because BlendSurfaceColor is passed a point but no volume.
// Neither scene is taken down between calls.
constexpr int kMeshes = 1000;
constexpr int kVerticesPerMesh = 1000;

struct Layers {
    std::vector<std::unique_ptr<CellMesh>> meshes;

    Layers() {
        scene::PaintScene& s = scene::AppScene;
        s.Layers.ResetMembers(&s.Layers);
        const int ops[4] = {0, 0, 3, 10};
        for (int id = 0; id < 4; ++id) {
            auto* layer = new scene::OneLayerInfo();
            layer->LayerID = id;
            layer->ColorOp = ops[id];
            layer->ColorTransparency = id == 3 ? 0.7f : 1.0f;
            s.Layers.Add(layer);
        }
        s.RebuildLayerIndex();
        for (int m = 0; m < kMeshes; ++m) {
            auto mesh = std::make_unique<CellMesh>();
            CellVertex v{};
            // Vertices go in first: the layer colours below are written by index up to this count,
            // with no sizing done here.
            mesh->vertices.AddValues(v, kVerticesPerMesh);
            for (int id = 0; id < 4; ++id) {
                CellMeshLayer* e = mesh->GetLayer(id);
                // The top byte varies with vertex and layer: vertex 10 in layer 2 gives 70 + 100 =
                // 170, and the whole colour is 0xAA6090CA.
                for (int i = 0; i < kVerticesPerMesh; ++i)
                    e->Colors[i] = (uint32_t((i * 7 + id * 50) & 0xFF) << 24) | uint32_t(0x203040 * (id + 1) + i);
            }
            meshes.push_back(std::move(mesh));
        }
    }
};

void BM_CompositeLayers(benchmark::State& state) {
    static Layers layers;
    for (auto _ : state) {
        for (auto& mesh : layers.meshes) mesh->CompositeLayers();
        benchmark::DoNotOptimize(layers.meshes[0]->layers[0].Colors[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kMeshes) * kVerticesPerMesh);
}
BENCHMARK(BM_CompositeLayers)->Unit(benchmark::kMillisecond);

struct Ball {
    VolumeObject* volume = new VolumeObject();
    Ball() {
        for (int cz = 0; cz < 16; ++cz)
            for (int cy = 0; cy < 16; ++cy)
                for (int cx = 0; cx < 16; ++cx) {
                    VoxelCell* c = volume->GetCell(cx, cy, cz, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i) {
                                // Index 8 of one cell and index 0 of the next are the same lattice
                                // point, so both cells must get the same value there, as this
                                // formula ensures.
                                const float x = float(cx * 8 + i) - 64, y = float(cy * 8 + j) - 64,
                                            z = float(cz * 8 + k) - 64;
                                // Density is 0.5 on the surface of radius 50 and runs from 0 to 1
                                // across four units: one unit inside gives 0.75, stored as 49151.
                                const float d = 50 - std::sqrt(x * x + y * y + z * z);
                                c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                            }
                    c->CompactIfUniform(false, false);
                }
        VolumeList.Add(volume);
        VolumeInstance e;
        e.volume = volume;
        // Identity transforms make scene and lattice coordinates equal, so the points sampled
        // later can use the ball's centre of 64 directly.
        e.transform.SetIdentity(), e.inverse.SetIdentity();
        VisibleInstances.Add(e);
        CurrentVolume = volume;
    }
};

void BM_BlendSurfaceColor(benchmark::State& state) {
    static Ball ball;
    constexpr int kPoints = 1000000;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<int>(0, kPoints, 4096), [](const tbb::blocked_range<int>& r) {
            uint32_t sum = 0;
            for (int i = r.begin(); i != r.end(); ++i) {
                // Points on the ball's surface, spread over its sphere.
                const float a = float(i) * 0.0001f, b = float(i % 997) * 0.0063f;
                const comms::cVec3 p(64 + 50 * std::cos(a) * std::sin(b), 64 + 50 * std::sin(a) * std::sin(b),
                                     64 + 50 * std::cos(b));
                comms::cVec3 n(0, 0, 1);
                int specular = 0;
                sum += BlendSurfaceColor(p, &specular, &n, nullptr);
            }
            benchmark::DoNotOptimize(sum);
        });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kPoints));
}
BENCHMARK(BM_BlendSurfaceColor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
