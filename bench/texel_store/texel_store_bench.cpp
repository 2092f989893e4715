// Building a 4096 x 4096 texel store from 100k faces (a grid of 316 x 316
// quads over the whole texture, two layers), and the upload of 64 changed
// tiles on the stand-in Direct3D device.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/render_bench_device.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace {

// Measures two sides of the texel grid: building it from the faces of a scene, and sending its
// changed tiles to the render device. The scene is made once, on first use, and shared by both
// benchmarks, so the texel lists on its faces have to be removed between builds. The upload
// benchmark fills its own grid texel by texel instead of building it, after the renderer and
// camera are set up.
constexpr int kSide = 4096;
constexpr int kQuads = 316;

scene::PaintScene& Scene() {
    static scene::PaintScene* s = [] {
        auto* scene = new scene::PaintScene();
        for (int id = 0; id < 2; ++id) {
            auto* layer = new scene::OneLayerInfo();
            layer->LayerID = id;
            scene->Layers.Add(layer);
        }
        scene->RebuildLayerIndex();
        scene->CurrentLayerId = 0;
        scene->Normals.Add(comms::cVec3(0, 0, 1));
        for (int y = 0; y <= kQuads; ++y)
            for (int x = 0; x <= kQuads; ++x) {
                scene::SceneVertex v{};
                v.Position = comms::cVec3(float(x), float(y), 0.1f * float((x * 7 + y * 3) % 5));
                v.Weight = 1;
                scene->Vertices.Add(v);
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(scene->Vertices.NValues - 1);
                c.U = float(x) / kQuads;
                c.V = float(y) / kQuads;
                c.Tangent = comms::cVec3(1, 0, 0);
                c.Bitangent = comms::cVec3(0, 1, 0);
                scene->Corners.Add(c);
            }
        for (int y = 0; y < kQuads; ++y)
            for (int x = 0; x < kQuads; ++x) {
                // The index the face will get, taken before it is added, since its corners are
                // stored first.
                const int f = scene->Faces.NValues;
                const int a = y * (kQuads + 1) + x;
                // The ring closes by repeating its first corner; a row holds 317 corners, so the
                // first quad gives 0, 1, 318, 317, 0.
                for (int c : {a, a + 1, a + kQuads + 2, a + kQuads + 1, a}) scene->FaceCorners.Add(f, c);
                scene->Faces.Add(scene::FacePatch());
            }
        return scene;
    }();
    return *s;
}

void BM_Build4096With100kFaces(benchmark::State& state) {
    scene::PaintScene& scene = Scene();
    for (auto _ : state) {
        auto* grid = new scene::MicroVertexGrid();
        grid->Init(kSide, kSide);
        grid->Build(scene, 0, true);
        benchmark::DoNotOptimize(grid->Tiles.NodesInUse());
        state.PauseTiming();
        delete grid;
        // The texel lists hang on the shared scene's faces, which outlive the grid, so they are
        // freed and nulled here, outside the timing, or the next build would meet the old ones.
        for (int f = 0; f < scene.Faces.NValues; ++f) {
            scene::FaceTexelList::Free(scene.Faces[f].TexelList);
            scene.Faces[f].TexelList = nullptr;
        }
        state.ResumeTiming();
    }
    state.counters["faces"] = double(scene.Faces.NValues);
}
BENCHMARK(BM_Build4096With100kFaces)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Upload64Tiles(benchmark::State& state) {
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    comms::cViewer camera;
    comms::cRender::SetCurrentCamera(&camera);
    {
        // This scope destroys the grid before the camera and renderer are detached below.
        scene::PaintScene& scene = Scene();
        scene::MicroVertexGrid grid;
        grid.Init(1024, 1024);
        grid.Scene = &scene;
        scene::TileCursor c(0);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // GetTile places the cursor, so it must come before the Texel() calls that write
                // the record at x, y.
                grid.GetTile(c, x, y, true, false, false);
                c.Texel().State = scene::kTexelCovered << 28;
                c.Texel().LengthU = c.Texel().LengthV = 1.0f;
                c.Texel().Colour = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
            }
        for (auto _ : state) {
            // The tiles are marked again before each upload so that every iteration has the full
            // set to send; the marking is part of the measured time.
            grid.ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) { grid.MarkTileChanged(tx, ty, *tile); });
            grid.UploadChangedTiles();
        }
        state.counters["tiles"] = double(grid.Tiles.NodesInUse());
    }
    comms::cRender::SetCurrentCamera(nullptr);
    comms::RenderSystem::ResetForNewRenderer();
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_Upload64Tiles)->Unit(benchmark::kMicrosecond);

}  // namespace
