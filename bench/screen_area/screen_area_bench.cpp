// The screen-area operations: collecting the faces under a 200 x 200 pixel
// rectangle of a model of a million faces (1000 x 1000 unit quads seen from
// above, one pixel per unit, about 5,000 cells), and one 3D texel pass over
// 524,288 texels (32 faces of 128 x 128 texels in a 1024 x 512 grid,
// clustered in 16 x 16 blocks) with an operation that writes depth and
// colour the way a fill does.
#include <benchmark/benchmark.h>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;

// World (x, y) to window (x * k, y * k) on a square viewport of `pixels`.
paint::ScreenProjection TopView(float worldSide, float pixels) {
    // Maps 0..worldSide to -1..1 in x and to 1..-1 in y, the flip putting world y = 0 at the
    // window's top. The translation sits in row 3. With a side of 1000 and 1000 pixels, x = 400
    // becomes -0.2 and lands on pixel 400; with a side of 8, one unit spans 125 pixels.
    paint::ScreenProjection p;
    p.viewProjection = comms::cMat4::Identity;
    p.viewProjection.At(0, 0) = 2.0f / worldSide;
    p.viewProjection.At(3, 0) = -1;
    p.viewProjection.At(1, 1) = -2.0f / worldSide;
    p.viewProjection.At(3, 1) = 1;
    p.width = p.height = pixels;
    return p;
}

scene::PaintScene& MillionFaces() {
    static scene::PaintScene* s = [] {
        auto* p = new scene::PaintScene();
        scene_testing::BuildQuadGrid(*p, 1000, 14.14f);
        p->DisplayScale = 1;
        return p;
    }();
    return *s;
}

void CollectUnder200PixelsOf1MFaces(benchmark::State& state) {
    scene::PaintScene& s = MillionFaces();
    const paint::ScreenProjection view = TopView(1000, 1000);
    // The override is given the address of a local, so it is taken back at the end of the
    // function, before that local goes away.
    paint::SetScreenProjectionOverride(&view);
    paint::ResetStrokeState();
    // Set after ResetStrokeState, so that the reset cannot undo it.
    paint::Stroke.Scene = &s;
    paint::Stroke.Pick = &s.PenHit;
    paint::CollectFacesInRect({400, 400, 200, 200});  // refreshes the cell boxes once
    // At one pixel per unit quad the rectangle spans about 200 x 200 quads, so the counter below
    // should come out near 40,000 faces.
    for (auto _ : state) paint::CollectFacesInRect({400, 400, 200, 200});
    state.counters["faces"] = paint::DabFaceSet.Faces.NValues;
    paint::SetScreenProjectionOverride(nullptr);
}
// Wall-clock time also shows the wait for work done on other threads, which the calling thread's
// CPU time would miss.
BENCHMARK(CollectUnder200PixelsOf1MFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// Depth is derived from the stroke's start value and not from the current one, so repeated passes
// give the same result instead of piling up. A PenX of 0.25 gives a = 0.75 and raises the start
// depth by 0.0075.
float FillLike(float, void* record, float, float) {
    auto* t = static_cast<paint::TexelTarget*>(record);
    const float a = 1 - t->PenX;
    t->Current->Depth = t->Start->Depth + a * 0.01f;
    t->Current->Colour = 0xFFC04020u;
    return a;
}
// Does no work of its own: it is the key under which FillLike is registered, and the benchmark
// passes it to ApplyDabPass.
float PointForm(float, void*, float, float) { return 0; }

// Eight faces across and four down at this size fill the 1024 x 512 grid exactly.
constexpr int kFaceTexels = 128;

scene::PaintScene& TexelModel() {
    static scene::PaintScene* s = [] {
        auto* p = new scene::PaintScene();
        scene_testing::BuildQuadGrid(*p, 8);
        p->DisplayScale = 1;
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        p->Layers.Add(layer);
        p->RebuildLayerIndex();
        auto* rt = new scene::MRenderTarget();
        rt->rtSizeX = 1024;
        rt->rtSizeY = 512;
        rt->Grid = new scene::MicroVertexGrid();
        rt->Grid->Init(1024, 512);
        rt->Grid->Scene = p;
        p->RenderTargets.Add(rt);
        for (int f = 0; f < 64; ++f) {
            scene::FacePatch& face = p->Faces[f];
            const int q = f % 8, r = f / 8;
            // Only the lower four rows get texels, which makes 32 of the 64 faces. The others are
            // given no render target and no list.
            if (r >= 4) {
                face.RenderTarget = -1;
                continue;
            }
            face.RenderTarget = 0;
            face.TexelList = scene::FaceTexelList::Alloc(kFaceTexels * kFaceTexels);
            constexpr int blocks = kFaceTexels / 16;
            scene::TexelClusterList* clusters = scene::AllocTexelClusters(blocks * blocks);
            face.TexelList->Groups = clusters;
            int k = 0;
            for (int b = 0; b < blocks * blocks; ++b) {
                // Block coordinates count over the whole grid, not within the face. Face q = 3, r
                // = 0 with b = 10 gives bx = 26, by = 1.
                const int bx = q * blocks + b % blocks, by = r * blocks + b / blocks;
                // k is still the index of the block's first texel here, as the inner loop advances
                // it afterwards. For bx = 26 the centre is 424 / 128 = 3.3125. A block is 0.125
                // units wide, so its half diagonal of about 0.088 stays under the 0.09 given.
                clusters->Items()[b] = {k, 256, int16_t(bx), int16_t(by),
                                        {(bx * 16 + 8) / 128.0f, (by * 16 + 8) / 128.0f, 0}, 0.09f};
                for (int i = 0; i < 256; ++i, ++k) {
                    scene::FaceTexel& t = face.TexelList->Texels()[k];
                    // Texels are stored block by block, 16 to a row. With bx = 26, i = 37 gives X
                    // = 421, and the half-texel offset below puts its centre at 3.293, inside quad
                    // 3.
                    t.X = int16_t(bx * 16 + i % 16);
                    t.Y = int16_t(by * 16 + i / 16);
                    t.Position[0] = (float(t.X) + 0.5f) / 128.0f;
                    t.Position[1] = (float(t.Y) + 0.5f) / 128.0f;
                    t.Position[2] = 0;
                    t.Normal[0] = t.Normal[1] = 0, t.Normal[2] = 1;
                }
            }
        }
        // Registered while the model is built, hence once and ahead of the first pass.
        scene::RegisterTexelOperation(PointForm, FillLike);
        return p;
    }();
    return *s;
}

void TexelPassOver500kTexels(benchmark::State& state) {
    scene::PaintScene& s = TexelModel();
    const paint::ScreenProjection view = TopView(8, 1000);
    paint::SetScreenProjectionOverride(&view);
    paint::ResetStrokeState();
    paint::Stroke.Scene = &s;
    paint::Stroke.Pick = &s.PenHit;
    // Looks straight down onto the texels, whose normals point to +z.
    paint::Stroke.ViewDir = cVec3(0, 0, -1);
    paint::Stroke.Radius = 1;
    const paint::Rect all{0, 0, 1000, 1000};
    // Collected once, outside the loop, so the timing covers the texel pass alone.
    paint::CollectFacesInRect(all);
    paint::ApplyDabPass(PointForm, all, 0, true);  // the tiles and their stroke copies
    for (auto _ : state) paint::ApplyDabPass(PointForm, all, 0, true);
    state.counters["faces"] = paint::DabFaceSet.Faces.NValues;
    // Counts the 32 faces that own texels, though the rectangle spans all 64 quads.
    state.SetItemsProcessed(state.iterations() * 32 * kFaceTexels * kFaceTexels);
    paint::SetScreenProjectionOverride(nullptr);
}
BENCHMARK(TexelPassOver500kTexels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

