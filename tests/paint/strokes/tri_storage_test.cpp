// The clone tool's surface pick store: cache keys and their life across
// camera moves, the change key, face coordinates of fan triangles, the face
// found under each point, and the surface read at a patch face's hit.

#include "paint/strokes/tri_storage.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"

namespace {

using paint::SurfaceHit;
using paint::TriStorage;

TEST(TriStorage, CacheKeysFaceCoordinatesAndChangeKey) {
    EXPECT_EQ(TriStorage::CacheKey(10.0f, 5.0f, false), TriStorage::CacheKey(10.0f + 0.2f / 2048, 5.0f, false));
    EXPECT_FALSE(TriStorage::CacheKey(10.0f, 5.0f, false) == TriStorage::CacheKey(10.0f + 1.0f / 2048, 5.0f, false));
    EXPECT_FALSE(TriStorage::CacheKey(10.0f, 5.0f, false) == TriStorage::CacheKey(10.0f, 5.0f, true));
    float s, t;
    TriStorage::FaceCoordinates(3, 0.5f, 0.5f, &s, &t);  // the quad's second triangle
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    TriStorage::FaceCoordinates(2, 0.25f, 0.5f, &s, &t);
    EXPECT_FLOAT_EQ(s, 0.75f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    scene::PaintScene& scene = scene::AppScene;
    scene.Clear(false);
    TriStorage store;
    const int empty = store.ChangeKey();
    scene_testing::BuildQuadGrid(scene, 2);
    EXPECT_EQ(store.ChangeKey(), empty + 9);  // the vertex count
    scene.Clear(false);
}

TEST(TriStorage, PicksAreCachedUntilTheCameraMoves) {
    TriStorage store;
    comms::cMat4 view = comms::cMat4::Identity;
    comms::RenderSystem::SetSceneParams(view);
    store.Update();
    SurfaceHit hit;
    store.Pick(3.0f, 4.0f, hit, true);
    store.Pick(3.0f, 4.0f, hit, true);
    EXPECT_EQ(store.Cache.NodesInUse(), 1);
    store.Pick(7.0f, 4.0f, hit, true);
    EXPECT_EQ(store.Cache.NodesInUse(), 2);
    store.Update();  // the same view keeps them
    EXPECT_EQ(store.Cache.NodesInUse(), 2);
    view.At(3, 0) = 0.5f;
    comms::RenderSystem::SetSceneParams(view);
    store.Update();
    EXPECT_EQ(store.Cache.NodesInUse(), 0);
    // A cached entry answers in place of a new pick.
    SurfaceHit planted;
    planted.Kind = 2, planted.Face = 7;
    store.Cache.Replace(TriStorage::CacheKey(1, 1, false), planted);
    ASSERT_TRUE(store.Pick(1, 1, hit, false));
    EXPECT_EQ(hit.Face, 7);
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
}

// Every face's boxes and triangles are its own: a ray down through a face's
// centre meets that face's box and few others, and the
// texture pick there finds that face at that texture position.
TEST(TriStorage, EachFaceIsFoundUnderItsOwnCentre) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    constexpr int n = 6, side = 48;
    scene_testing::BuildQuadGrid(s, n);
    s.DisplayScale = 1;
    ASSERT_NE(scene_testing::AddTexelStoreFace(s, 0, 4, side, 1.0f / side), nullptr);
    for (int f = 1; f < n * n; ++f) s.Faces[f].RenderTarget = s.Faces[0].RenderTarget;
    TriStorage store;
    store.Update();
    ASSERT_NE(store.WorldTree, nullptr);
    for (int f = 0; f < n * n; ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const float x = float(f % n) + 0.5f, y = float(f / n) + 0.5f;
        voxel::BoxTreeRay ray;
        ray.origin = comms::cVec3(x, y, 5);
        ray.direction = comms::cVec3(0, 0, -1);
        ray.maxDistance = 100;
        voxel::BoxTree::Query(*store.WorldTree, ray, 0);
        // Leaves come without a box test of their own: a few neighbours may
        // come along, never most of the model.
        EXPECT_LT(ray.hits.Count(), n * n / 4);
        bool found = false;
        for (int h = 0; h < ray.hits.Count(); ++h) found = found || reinterpret_cast<intptr_t>(ray.hits[h]->b) == f;
        EXPECT_TRUE(found);
        const float u = x / n * side, v = y / n * side;
        SurfaceHit hit;
        ASSERT_TRUE(store.Pick(u, v, hit, true));
        EXPECT_EQ(hit.Kind, 1);
        EXPECT_EQ(hit.Face, f);
        EXPECT_NEAR(hit.U, u, 1e-3f);
        EXPECT_NEAR(hit.V, v, 1e-3f);
    }
    s.Clear(false);
}

TEST(TriStorage, ThePatchFaceIsReadAtItsFaceCoordinatesAcrossItsEdges) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    scene_testing::BuildPatchedGrid(s, 2, 2, 2);  // face 1 lies right of face 0
    s.DisplayScale = 1;
    paint::AddLayer(s, true, -1, 1);
    const int layer = s.CurrentLayerId;
    scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, layer, true);
    ASSERT_NE(b, nullptr);
    // Face 0: blue 0 on the left column, 200 on the right; depth 1 and 3.
    for (int i = 0; i < 4; ++i)
        b->Data[i] = {comms::cVec3(0, 0, i % 2 ? 3.0f : 1.0f), i % 2 ? 0x400000C8u : 0x40000000u, 0.5f, 0};
    TriStorage store;
    SurfaceHit hit;
    hit.Kind = 2, hit.Face = 0;
    paint::CapturedTexel out;
    struct Case {
        const char* name;
        float s, t, blue, specular, opacity, height;
        bool neighbourLayer;
    };
    const Case cases[] = {
        {"middle of the face", 0.5f, 0.5f, 100, 64, 0.5f, 2.0f, false},
        // On the right edge half of the sample comes from face 1, which has
        // no data of the layer: the neutral point (blue 128, no coverage).
        {"edge, bare neighbour", 1.0f, 0.25f, 164, 32, 0.25f, 1.5f, false},
        {"edge, painted neighbour", 1.0f, 0.25f, 150, 64, 0.5f, 2.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.neighbourLayer) {
            scene::FaceLayerBlock* n = paint::GetFaceLayerData(s, 1, layer, true);
            ASSERT_NE(n, nullptr);
            for (int i = 0; i < 4; ++i) n->Data[i] = {comms::cVec3(0, 0, 1.0f), 0x40000064u, 0.5f, 0};
        }
        hit.S = c.s, hit.T = c.t;
        store.SampleHit(hit, out);
        EXPECT_NEAR(out.Colour[0], c.blue, 1e-3f);
        EXPECT_NEAR(out.Specular, c.specular, 1e-3f);
        EXPECT_NEAR(out.Opacity, c.opacity, 1e-6f);
        EXPECT_NEAR(out.Height, c.height, 1e-5f);
        if (!c.neighbourLayer) EXPECT_EQ(s.Faces[1].FindLayerBlock(layer), nullptr) << "a sample creates nothing";
    }
    // Nothing hit: the neutral surface.
    store.SampleSurface(5000, 5000, out, true);
    EXPECT_EQ(out.Colour[1], 128.0f);
    EXPECT_EQ(out.Opacity, 0.0f);
    s.Clear(false);
}

// Cloning through all layers reads what the view shows: on an empty upper
// layer over a painted one, the current layer alone holds nothing there,
// every visible layer composited holds the lower layer's paint.
TEST(TriStorage, ThroughAllLayersTheTexelStoreIsReadAsTheViewShowsIt) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, 1);
    s.DisplayScale = 1;
    paint::AddLayer(s, true, -1, 1);
    scene::MicroVertexGrid* grid = scene_testing::AddTexelStoreFace(s, 0, 16, 16, 1.0f / 16);
    ASSERT_NE(grid, nullptr);
    scene::MicroVertexTile* tile = grid->TileAt(0, 0);
    ASSERT_TRUE(tile && tile->Current);
    // Texels the face covers; the lower layer: red 230, green 120, blue 20,
    // full coverage.
    for (scene::GridTexel& t : tile->Texels) t.State = scene::kTexelCovered << 28;
    for (scene::TileLayerTexel& t : tile->Current->Texels) {
        t.Colour = 0xFFE67814u;
        t.Specular = 90;
    }
    // An empty layer above it becomes current.
    paint::AddLayer(s, true, -1, 2);
    grid->SyncLayerEntries();
    grid->SetCurrentLayer(s.CurrentLayerId);
    tile->Composite(s);
    TriStorage store;
    SurfaceHit hit;
    hit.Kind = 1, hit.Grid = grid, hit.Face = 0;
    hit.U = hit.V = 0.25f;
    paint::CapturedTexel out;
    store.SampleHit(hit, out);
    EXPECT_EQ(out.Opacity, 0.0f) << "the current layer is empty there";
    store.ThroughAllLayers = true;
    store.SampleHit(hit, out);
    EXPECT_NEAR(out.Colour[2], 230, 1) << "red";
    EXPECT_NEAR(out.Colour[1], 120, 1) << "green";
    EXPECT_NEAR(out.Colour[0], 20, 1) << "blue";
    EXPECT_NEAR(out.Opacity, 1.0f, 0.01f);
    s.Clear(false);
}

}  // namespace
