// The captured texel store: reads of empty and captured tiles, the depth
// test, the slots of all-layers mode, the opacity-weighted sample, the store
// file part with its rescaled heights and hostile files, and the capture of
// patch faces filed by their screen bounds.

#include "paint/strokes/pix_storage.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/commands/panel_callbacks.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace {

using paint::CapturedTexel;
using paint::PixStorage;
using scene::PaintScene;

// World (x, y, z) to window (10 x, 10 y) on a 200 x 200 viewport, depth z + 1.
comms::cMat4 TopView(float pixelsPerUnit = 10) {
    comms::cMat4 m = comms::cMat4::Identity;
    m.At(0, 0) = pixelsPerUnit / 100.0f;
    m.At(3, 0) = -1;
    m.At(1, 1) = -pixelsPerUnit / 100.0f;
    m.At(3, 1) = 1;
    m.At(3, 2) = 1;
    return m;
}

class Capture : public ::testing::Test {
protected:
    PaintScene& s = scene::AppScene;
    PixStorage store;
    int layer = 0;

    void SetUp() override { Grid(2); }
    void TearDown() override { s.Clear(false); }

    // n x n unit quads, each with a 4 x 4 patch over it, one layer.
    void Grid(int n) {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, n);
        s.DisplayScale = 1;
        layer = paint::AddLayer(s, true, -1, 1);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            scene::FacePatch& p = s.Faces[f];
            p.Width = p.Height = 4;
            p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(16 * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 16 * sizeof(scene::PatchMicroVertex));
            const int q = f % n, r = f / n;
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 4; ++i) {
                    scene::PatchMicroVertex& v = p.MicroVertices[k * 4 + i];
                    v.Position = comms::cVec3(float(q) + (float(i) + 0.5f) / 4, float(r) + (float(k) + 0.5f) / 4, 0);
                    v.Normal = comms::cVec3(0, 0, 1);
                }
        }
    }
    // Gives face f's layer block one colour, opacity and depth everywhere.
    void Paint(int f, uint32_t colour, float opacity, float depth) {
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, s.CurrentLayerId, true);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 16; ++i) b->Data[i] = {comms::cVec3(0, 0, depth), colour, opacity, 0};
    }
};

TEST_F(Capture, EmptyTilesDepthTestAndSlots) {
    // A read where nothing was filed: the empty texel, or null.
    const CapturedTexel* e = store.GetCapturedTexel(5, 5, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Depth, 1000000.0f);
    EXPECT_EQ(e->Opacity, 0.0f);
    EXPECT_EQ(store.GetCapturedTexel(5, 5, false), nullptr);

    // Two triangles over one pixel: nearer wins, equal depth overwrites.
    store.ClipRect[2] = store.ClipRect[3] = 100;
    store.CornerOpacity[0] = store.CornerOpacity[1] = store.CornerOpacity[2] = 1;
    for (auto [z, h] : {std::pair{5.0f, 1.0f}, {7.0f, 2.0f}, {5.0f, 3.0f}}) {
        for (float& c : store.CornerHeight) c = h;
        store.OnPixel(40, 40, z, 0.2f, 0.3f);
    }
    EXPECT_EQ(store.GetTexel(40, 40)->Height, 3.0f);
    EXPECT_EQ(store.GetTexel(40, 40)->Depth, 5.0f);
    store.OnPixel(140, 40, 1.0f, 0, 0);  // outside the clip
    EXPECT_EQ(store.GetTexel(140, 40)->Depth, 1000000.0f);

    // All layers: a slot past the tile's layer count reads slot 0 by GetTexel
    // but nothing by GetCapturedTexel.
    store.Clear();
    store.AllLayers = true;
    store.FirstLayerIndex = 0;
    store.LayerSlot = 0;
    store.GetTexel(3, 3)->Height = 9;
    store.LayerSlot = 5;
    EXPECT_EQ(store.GetTexel(3, 3)->Height, 9.0f);
    EXPECT_EQ(store.GetCapturedTexel(3, 3, false), nullptr);
    EXPECT_EQ(store.GetCapturedTexel(3, 3, true)->Depth, 1000000.0f);
}

TEST_F(Capture, BilinearSampleWeightsColourByOpacity) {
    // A captured red texel beside an empty one: the colour stays red, the
    // opacity halves.
    CapturedTexel* a = store.GetTexel(10, 10);
    a->Colour[2] = 200;
    a->Opacity = 1;
    a->Height = 4;
    store.FindTile(0, 0)->Captured = true;
    CapturedTexel r;
    store.SampleBilinear(10.5f, 10.0f, &r);
    EXPECT_FLOAT_EQ(r.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(r.Colour[2], 200.0f);
    EXPECT_FLOAT_EQ(r.Height, 2.0f);
    store.SampleBilinear(10.0f, 10.0f, &r);
    EXPECT_FLOAT_EQ(r.Opacity, 1.0f);
}

// In texture mode a sample at a point of the texture view reads the texel
// the view showed there when the capture was set up, whatever the view did
// since, and the texture wraps. View 256 x 256 at (100, 50), a 64 x 64
// texture, 0.25 texels per view pixel: view pixel (x, y) shows texel
// (x / 4, 64 - y / 4); the view point (64, 64) shows texel (16, 48).
TEST_F(Capture, TextureModeSamplesThroughTheViewItWasSetWith) {
    ui::TextureEditorView& view = ui::TextureEditor();
    const ui::TextureEditorView kept = view;
    view.OriginX = 100, view.OriginY = 50;
    view.Rect[0] = 100, view.Rect[1] = 50, view.Rect[2] = 256, view.Rect[3] = 256;
    view.TexWidth = view.TexHeight = 64;
    view.Zoom = 0.25f, view.PanU = view.PanV = 0;
    store.SetTextureView();
    store.RenderTargetWidth = store.RenderTargetHeight = 64;
    CapturedTexel* t = store.GetTexel(16, 48);
    t->Colour[0] = 10, t->Colour[1] = 20, t->Colour[2] = 30;
    t->Opacity = 1;
    store.FindTile(0, 1)->Captured = true;
    view.PanU = 0.3f, view.Zoom = 2;  // navigated after the capture
    struct Case {
        float x, y;
    };
    for (const Case c : {Case{164, 114}, Case{164 + 256, 114}, Case{164, 114 - 256}}) {
        SCOPED_TRACE(c.x + c.y);
        CapturedTexel r;
        store.SampleBilinear(c.x, c.y, &r);
        EXPECT_FLOAT_EQ(r.Opacity, 1.0f);
        EXPECT_FLOAT_EQ(r.Colour[0], 10.0f);
        EXPECT_FLOAT_EQ(r.Colour[1], 20.0f);
        EXPECT_FLOAT_EQ(r.Colour[2], 30.0f);
    }
    // The view keeps its own pan and zoom.
    EXPECT_FLOAT_EQ(view.PanU, 0.3f);
    EXPECT_FLOAT_EQ(view.Zoom, 2.0f);
    view = kept;
}

TEST_F(Capture, StoreFileRoundTripRescalesHeights) {
    // A box of 2 x 2 x 2: the depth scale is 1024 over its diagonal.
    s.Bounds.min = comms::cVec3(0, 0, 0);
    s.Bounds.max = comms::cVec3(2, 2, 2);
    store.AllLayers = true;
    store.FirstLayerIndex = 0;
    for (int slot : {0, 1}) {
        store.LayerSlot = slot;
        CapturedTexel* t = store.GetTexel(33, 70);
        t->Height = 1.5f + float(slot);
        t->Colour[0] = 17;
        t->Opacity = 0.25f;
    }
    store.LayerSlot = 0;
    MemoryBinStream a;
    store.SaveToStream(a);
    ASSERT_EQ(a.Size(), 8 + 8 + 4 + 4 + 2 * 1024 * 28);
    a.SetReadPos(0);
    PixStorage back;
    ASSERT_TRUE(back.LoadFromStream(a));
    MemoryBinStream b;
    back.SaveToStream(b);
    ASSERT_EQ(a.Size(), b.Size());
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), size_t(a.Size())), 0);
    EXPECT_TRUE(back.AllLayers);
    // Saved under a depth scale twice the current one: every height doubles.
    s.Bounds.max = comms::cVec3(4, 4, 4);  // twice the diagonal, half the depth scale
    a.SetReadPos(0);
    ASSERT_TRUE(back.LoadFromStream(a));
    back.LayerSlot = 1;
    EXPECT_FLOAT_EQ(back.GetCapturedTexel(33, 70, false)->Height, 5.0f);
    back.LayerSlot = 0;
    EXPECT_FLOAT_EQ(back.GetCapturedTexel(33, 70, false)->Height, 3.0f);
}

TEST_F(Capture, DamagedStoreFilesAreRefused) {
    auto header = [](MemoryBinStream& s, uint32_t word, int tiles) {
        s.WriteDWORD(int(word));
        const float scale = 1;
        s.Write(&scale, 4);
        for (int t = 0; t < tiles; ++t) {
            s.WriteDWORD(t);
            s.WriteDWORD(0);
        }
    };
    struct Case {
        const char* what;
        uint32_t word;
        int tiles;  // keys written
        int n;      // layer count written (-1 none)
        int records;
    };
    const Case cases[] = {
        {"cut header", 0, -1, -1, 0},
        {"tile count beyond the part", 0x1000000u | 5000, 1, 0, 1024},
        {"layer count beyond the part", 0x1000000u | 1, 1, 9000, 0},
        {"texels cut off", 0x1000000u | 1, 1, 0, 1000},
        {"old form cut off", 1, 1, -1, 100},
    };
    for (const Case& c : cases) {
        MemoryBinStream in;
        if (c.tiles < 0) {
            in.WriteDWORD(1);
        } else {
            header(in, c.word, c.tiles);
            if (c.n >= 0) in.WriteDWORD(c.n);
            std::vector<CapturedTexel> t(size_t(c.records));
            if (!t.empty()) in.Write(t.data(), int(t.size() * 28));
        }
        in.SetReadPos(0);
        store.GetTexel(1, 1);
        EXPECT_FALSE(store.LoadFromStream(in)) << c.what;
        EXPECT_EQ(store.TileCount(), 0) << c.what;
    }
}

TEST_F(Capture, FacesAreFiledByTheirCornersAndCaptured) {
    Paint(0, 0xFF0000C8u, 1.0f, 0.5f);  // blue 200
    Paint(3, 0xFF00C800u, 1.0f, 0.0f);  // green 200
    store.SetView(TopView(), 200, 200);
    store.IndexFaces(s, true);
    store.CaptureRegion(0, 0, 20, 20);
    const CapturedTexel* t = store.GetCapturedTexel(4, 4, false);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->Colour[0], 200.0f, 0.5f);
    EXPECT_NEAR(t->Opacity, 1.0f, 1e-5f);
    EXPECT_NEAR(t->Height, 0.5f, 1e-5f);
    EXPECT_NEAR(t->Depth, 1.0f, 1e-5f);
    EXPECT_NEAR(store.GetCapturedTexel(15, 15, false)->Colour[1], 200.0f, 0.5f);

    // A corner behind the camera keeps face 0 out of every tile; a new view
    // files again from face 0.
    s.Vertices[0].Position.z = -5;
    store.SetView(TopView(20), 200, 200);
    store.IndexFaces(s, true);
    std::vector<int> filed;
    for (int i = 0; i < store.FindTile(0, 0)->Faces.NValues; ++i) filed.push_back(store.FindTile(0, 0)->Faces[i]);
    EXPECT_EQ(filed, (std::vector<int>{1, 2, 3}));
    store.CaptureRegion(0, 0, 40, 40);
    EXPECT_EQ(store.GetCapturedTexel(5, 5, true)->Opacity, 0.0f);
}

TEST_F(Capture, TextureModeCapturesThePatchFacesOfItsRenderTarget) {
    // Two render targets of 64 x 64 texels; face 3 lies on the second.
    for (int r = 0; r < 2; ++r) {
        auto* rt = new scene::MRenderTarget();
        rt->rtSizeX = rt->rtSizeY = 64;
        s.RenderTargets.Add(rt);
    }
    for (int f = 0; f < 4; ++f) {
        s.Faces[f].RenderTarget = f == 3 ? 1 : 0;
        const int q = f % 2, r = f / 2;
        for (int cv = 32 * r; cv < 32 * r + 32; ++cv)
            for (int cu = 32 * q; cu < 32 * q + 32; ++cu) s.UVGridFaces.Add(UniKey2(uint32_t(cu), uint32_t(cv)), f);
    }
    Paint(0, 0xFF0000C8u, 1.0f, 0.25f);
    Paint(1, 0xFF00C800u, 1.0f, 0.0f);
    Paint(3, 0xFFC80000u, 1.0f, 0.0f);
    s.ActiveTextureSet = 0;
    store.SetTextureView();
    EXPECT_TRUE(store.TextureMode);
    EXPECT_EQ(store.RenderTargetWidth, 64);
    // Store pixels are texels: face 0 covers texels 0..31 on both axes.
    const CapturedTexel* t = store.GetCapturedTexel(10, 12, false);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->Colour[0], 200.0f, 0.5f);
    EXPECT_NEAR(t->Height, 0.25f, 1e-5f);
    EXPECT_NEAR(store.GetCapturedTexel(45, 12, false)->Colour[1], 200.0f, 0.5f);
    // The face of the other render target is not captured.
    EXPECT_EQ(store.GetCapturedTexel(45, 45, true)->Opacity, 0.0f);
    EXPECT_EQ(store.GetCapturedTexel(45, 45, true)->Colour[2], 0.0f);
}

TEST_F(Capture, VoxelCellsAreCapturedFrontFacingWithTheirLayerColours) {
    s.Clear(false);  // no faces: only the cell is filed
    s.DisplayScale = 1;
    auto* v = new voxel::VolumeObject();
    v->volumeToWorld = comms::cMat4::Identity;
    voxel::VolumeList.Add(v);
    voxel::VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    // Two triangles over window pixels 0..20: one facing the camera
    // (clockwise on the screen, y down), one facing away.
    const float corners[6][2] = {{0, 0}, {2, 0}, {0, 2}, {0.5f, 0.5f}, {1.5f, 1.5f}, {1.5f, 0.5f}};
    for (const auto& c : corners) {
        voxel::CellVertex vert{};
        vert.position[0] = c[0], vert.position[1] = c[1];
        cell->mesh->vertices.Add(vert);
    }
    for (uint16_t i : {0, 2, 1, 3, 5, 4}) cell->mesh->indices.Add(i);
    cell->mesh->bounds = {{0, 0, 0}, {2, 2, 0}};
    auto capture = [&](int layerId) {
        s.CurrentLayerId = layerId;
        store.Clear();
        store.SetView(TopView(), 200, 200);
        store.IndexFaces(s, true);
        store.CaptureRegion(0, 0, 20, 20);
        return *store.GetCapturedTexel(10, 6, true);  // inside both triangles
    };
    // Without colour layers: mid grey from both sides, on layer 0 only.
    CapturedTexel t = capture(0);
    EXPECT_FLOAT_EQ(t.Colour[1], 128.0f);
    EXPECT_FLOAT_EQ(t.Opacity, 1.0f);
    EXPECT_EQ(capture(1).Opacity, 0.0f);
    // A colour layer of the current layer: the front triangle only.
    voxel::CellMeshLayer* layer = cell->mesh->GetLayer(1);
    for (int i = 0; i < 6; ++i) layer->Colors[i] = i < 3 ? 0xFF0000C8u : 0xFFC80000u;
    t = capture(1);
    EXPECT_NEAR(t.Colour[0], 200.0f, 0.01f);
    EXPECT_NEAR(t.Colour[2], 0.0f, 0.01f);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
}

TEST_F(Capture, AllLayersSlotZeroHoldsTheComposite) {
    // The bottom layer and one layer above it, painted opaque blue on face 0.
    paint::AddLayer(s, true, -1, 2);
    Paint(0, 0xFF0000C8u, 1.0f, 0.25f);
    store.SetView(TopView(), 200, 200);
    store.SetFirstLayer(false);
    store.AllLayers = true;
    store.IndexFaces(s, true);
    store.CaptureRegion(0, 0, 20, 20);
    store.LayerSlot = 1;
    const CapturedTexel* layer = store.GetCapturedTexel(4, 4, false);
    ASSERT_NE(layer, nullptr);
    EXPECT_NEAR(layer->Colour[0], 200.0f, 0.5f);
    store.LayerSlot = 0;
    const CapturedTexel* composite = store.GetCapturedTexel(4, 4, false);
    ASSERT_NE(composite, nullptr);
    EXPECT_NEAR(composite->Colour[0], 200.0f, 0.5f);
    EXPECT_NEAR(composite->Opacity, 1.0f, 1e-4f);
    EXPECT_EQ(composite->Depth, 0.0f);
}

}  // namespace
