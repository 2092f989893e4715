// The converters per covered point with an empty per-pixel operation on one
// thread (the fixed-point RasterOpGeo beside the float RasterOp), and the
// margin-link pass of an 8192 x 8192 texel store on 1 and 8 workers: sixteen
// 1800 x 1800 islands whose facing sides are seams, the tiles along the
// island borders built (the pass reads no others).

#include <benchmark/benchmark.h>

#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "scene/model/layer_info.h"
#include "scene/mesh/margin_links.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/raster_op.h"
#include "voxel/extensions/int_box_tree.h"

namespace {

using comms::cVec3;

// The per-pixel operations: empty for the timing, counting once for the
// number of points.
class EmptyGeo : public scene::RasterOpGeo {
public:
    void OnPixel(int, int, float, float, float) override {}
};
class CountingGeo : public scene::RasterOpGeo {
public:
    void OnPixel(int, int, float, float, float) override { ++points; }
    int64_t points = 0;
};
class EmptyOp : public scene::RasterOp {
public:
    void OnPixel(int, int, float, float, float) override {}
};
class CountingOp : public scene::RasterOp {
public:
    void OnPixel(int, int, float, float, float) override { ++points; }
    int64_t points = 0;
};

// A 1500-pixel right triangle and its mirror: about 2.25 M points a pair.
template <class Op>
void Pair(Op& op) {
    op.RasterizeTriangle(cVec3(0.3f, 0.2f, 0), cVec3(1500.3f, 0.2f, 1), cVec3(0.3f, 1500.2f, 2));
    op.RasterizeTriangle(cVec3(1500.3f, 0.2f, 1), cVec3(1500.3f, 1500.2f, 3), cVec3(0.3f, 1500.2f, 2));
}

template <class Op, class Counting>
void Convert(benchmark::State& state) {
    Counting counting;
    Pair(counting);
    Op op;
    for (auto _ : state) {
        Pair(op);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(counting.points * int64_t(state.iterations()));
}
void BM_RasterOpGeo(benchmark::State& state) { Convert<EmptyGeo, CountingGeo>(state); }
void BM_RasterOp(benchmark::State& state) { Convert<EmptyOp, CountingOp>(state); }
BENCHMARK(BM_RasterOpGeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterOp)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- margin links

constexpr int kSide = 8192, kCell = 2048, kIsland = 1800, kOrigin = 100;

struct Store {
    scene::PaintScene scene;
    scene::MicroVertexGrid grid;
    std::vector<int> owner;
    std::vector<UniKey2> edges;
    BoxEntryArray boxes;
    voxel::IntBoxIndex tree;
    UniHash<UniKey2, scene::SeamTransform> twins{64};
    scene::MarginLinkInputs in;

    Store() {
        auto* layer = new scene::OneLayerInfo();
        scene.Layers.Add(layer);
        scene.RebuildLayerIndex();
        scene.CurrentLayerId = 0;
        grid.Init(kSide, kSide);
        grid.Scene = &scene;
        owner.assign(size_t(kSide) * kSide, -1);
        scene::TexelBuildFrame frame{};
        frame.Tangent[0] = 32767;
        frame.Bitangent[1] = 32767;
        frame.Handedness = 1;
        for (int iy = 0; iy < 4; ++iy)
            for (int ix = 0; ix < 4; ++ix) {
                const int x0 = ix * kCell + kOrigin, y0 = iy * kCell + kOrigin;
                for (int y = y0; y < y0 + kIsland; ++y) {
                    int* row = &owner[size_t(y) * kSide];
                    for (int x = x0; x < x0 + kIsland; ++x) row[x] = 0;
                }
                // The covered texels within three of the border get their tile.
                scene::TileCursor c;
                for (int y = y0; y < y0 + kIsland; ++y)
                    for (int x = x0; x < x0 + kIsland; ++x) {
                        if (x >= x0 + 3 && x < x0 + kIsland - 3 && y >= y0 + 3 && y < y0 + kIsland - 3) continue;
                        grid.GetTile(c, x, y, true, false, false);
                        scene::GridTexel& t = c.Texel();
                        t.State = scene::kTexelCovered << 28;
                        t.SetBuildFrame(frame);
                    }
                const float u[4] = {float(x0), float(x0 + kIsland), float(x0 + kIsland), float(x0)};
                const float v[4] = {float(y0), float(y0), float(y0 + kIsland), float(y0 + kIsland)};
                const int first = scene.Corners.NValues;
                for (int k = 0; k < 4; ++k) {
                    scene::FaceCorner corner{};
                    corner.U = u[k] / kSide;
                    corner.V = v[k] / kSide;
                    scene.Corners.Add(corner);
                }
                for (int k = 0; k < 4; ++k) {
                    const int a = first + k, b = first + (k + 1) % 4;
                    edges.push_back(UniKey2(uint32_t(a), uint32_t(b)));
                    BoxEntry e;
                    for (int q : {a, b})
                        e.Box.Extend(IntVec3(scene::CellOf(kSide * scene.Corners[q].U),
                                             scene::CellOf(kSide * scene.Corners[q].V), 0));
                    e.Value = int(edges.size()) - 1;
                    boxes.Add(e);
                }
            }
        // Island (ix, iy)'s right side is a seam onto the left side of its
        // right neighbour (wrapping), shifted by one cell.
        for (int i = 0; i < 16; ++i) {
            const int right = ((i / 4) * 4 + (i % 4 + 1) % 4) * 4;
            scene::SeamTransform t{};
            t.Matrix[0] = t.Matrix[5] = t.Matrix[10] = t.Matrix[15] = 1;
            t.Matrix[12] = float(kCell - kIsland) / kSide;
            t.TwinA = int32_t(edges[size_t(right + 3)].k1);
            t.TwinB = int32_t(edges[size_t(right + 3)].k2);
            twins.Add(edges[size_t(i * 4 + 1)], t);
        }
        tree.Build(boxes.begin(), boxes.NValues);
        in.OwnerMap = owner.data();
        in.Width = in.Height = kSide;
        in.Grid = &grid;
        in.Scene = &scene;
        in.EdgeIndex = &tree;
        in.BorderEdges = edges.data();
        in.BorderEdgeCount = int(edges.size());
        in.TwinEdges = &twins;
    }

    // The grid as the rasteriser leaves it: no margin texels, no links.
    void Reset() {
        grid.ForEachTile([](int, int, scene::MicroVertexTile* tile) {
            tile->SourceLinks.NValues = 0;
            tile->NearLinks.NValues = 0;
            for (scene::GridTexel& t : tile->Texels)
                if (t.Kind() == scene::kTexelMargin) t.State = 0;
        });
    }
};

Store& TheStore() {
    static Store* s = new Store();
    return *s;
}

// The margin links of every block, as the seam pass runs them: a parallel
// loop over the blocks, here on the given number of threads.
void RunMarginLinks(const scene::MarginLinkInputs& in, int threads) {
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, in.BlockCount()), [&](const tbb::blocked_range<int>& range) {
            for (int block = range.begin(); block != range.end(); ++block) scene::MarginLinkJob(in, block);
        });
    });
}

void BM_MarginLinkJob(benchmark::State& state) {
    Store& s = TheStore();
    const int threads = int(state.range(0));
    int64_t links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        state.ResumeTiming();
        RunMarginLinks(s.in, threads);
        state.PauseTiming();
        links = 0;
        s.grid.ForEachTile([&](int, int, scene::MicroVertexTile* tile) { links += tile->NearLinks.NValues; });
        state.ResumeTiming();
    }
    state.counters["margin_texels"] = double(links);
}
BENCHMARK(BM_MarginLinkJob)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
