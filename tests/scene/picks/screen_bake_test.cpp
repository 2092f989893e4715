// The screen bake and its way back over a small orthographic view of a 2 x 2
// grid of unit quads (z = 0, facing the eye at depth 10): surface references
// and their packed UVs, depth order, the layer image and the lightmap, and
// the write-back's depth window, facing, freeze and change test on patch
// points, texel-store micro-vertices and voxel cell-mesh vertices; the depth
// buffer's plane fill.

#include "scene/picks/screen_bake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;
using scene::PaintScene;
using scene::PixelRef;
using scene::ScreenBake;

// The grid is 2 units wide and a unit covers 16 pixels, so 32 pixels hold it exactly.
constexpr int kScreen = 32;

// Screen x = 16 x, y = 16 y (y up), depth 10 - z.
paint::ScreenProjection View() {
    paint::ScreenProjection p;
    // Points are row vectors, with the translation in the last four elements: (x, y, z) becomes (x
    // - 1, y - 1, 10 - z) and w stays 1. The point (0.5, 1, 0) goes to (-0.5, 0) at depth 10,
    // which is screen (8, 16).
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 10, 1};
    for (int i = 0; i < 16; ++i) p.viewProjection.m[i] = m[i];
    p.width = p.height = kScreen;
    p.orthographic = true;
    p.orthoScale = 1;
    return p;
}

// Covers values slightly outside 0..1 and close to -0.5 and 1.5. Packing loses less than one step
// of 1/32768, and the value read back is not above the one put in, negative inputs included.
TEST(BakeUV, PacksHalfATexelBeyondThePatch) {
    const float W = 8;
    const struct {
        float u, v;
    } cases[] = {{-0.5f / W, 0.25f}, {0.0f, 0.0f}, {1.0f + 0.5f / W, 1.0f}, {0.3f, 1.49f}, {-0.49f, 0.7f}};
    for (const auto& c : cases) {
        const uint32_t p = scene::PackBakeUV(c.u, c.v);
        float u, v;
        scene::UnpackBakeUV(p, u, v);
        EXPECT_NEAR(u, c.u, 1.0f / 32768) << c.u;
        EXPECT_NEAR(v, c.v, 1.0f / 32768) << c.v;
        EXPECT_LE(u, c.u) << "truncated towards zero";
    }
    const uint32_t low = scene::PackBakeUV(-0.5f / W, 0) & 0xFFFF;
    // The low 16 bits hold u. These bounds fit 32768 steps per unit with zero at 16384: u = -1/16
    // lies 2048 steps lower, at 14336, so negative values need no sign bit.
    EXPECT_LT(low, 16384u);
    EXPECT_GE(low, 16384u - 2048u);
}

TEST(RastP, NearerOrEquallyNearLaterSurfaceWins) {
    std::vector<float> depth(4, scene::kBakeFarDepth);
    std::vector<PixelRef> refs(4, PixelRef{scene::kPixelNothing, scene::kPixelNothing});
    scene::RastP r;
    r.refs = refs.data();
    r.depth = depth.data();
    r.windowWidth = r.windowHeight = 2;
    // Pixel (column, row from the bottom) is element (1 - row) * 2 + column.
    const struct {
        int face;
        float z;
        uint32_t seen;
    } steps[] = {{1, 5.0f, 1}, {2, 5.0f, 2}, {3, 5.00002f, 2}, {4, 4.0f, 4}, {5, 0.0f, 4}, {6, -1.0f, 4}};
    for (const auto& s : steps) {
        r.face = s.face;
        r.OnPixel(1, 0, s.z, 0.25f, 0.25f);
        EXPECT_EQ(refs[2 * 1 + 1].what, s.seen) << s.face;
    }
    EXPECT_FLOAT_EQ(depth[3], 4.0f);
    // Without a bounds check these would write to the wrong place: column 2 of row 0 is element (1
    // - 0) * 2 + 2 = 4, one past the end, and row 2 gives element -2.
    r.OnPixel(2, 0, 1.0f, 0, 0);  // outside the window
    r.OnPixel(0, 2, 1.0f, 0, 0);
    for (int i : {0, 1, 2}) EXPECT_EQ(refs[size_t(i)].what, scene::kPixelNothing) << i;
}

// Holds a scene of 2 x 2 faces with 8 x 8 patch points each, seen through View(). The projection
// override is a pointer to the member view, so teardown has to clear it before the fixture goes.
// The two projection options are global; they are pinned for the test and restored afterwards.
class ScreenBakeTest : public ::testing::Test {
protected:
    PaintScene s;
    paint::ScreenProjection view = View();
    int layer = 0;
    int savedFactor = 0;
    bool savedThrough = false;
    void SetUp() override {
        scene::RegisterPaintSceneClasses();
        scene_testing::BuildPatchedGrid(s, 2, 8, 8);
        paint::AddLayer(s, false, -1, -1);
        layer = paint::AddLayer(s, true, -1, -1);  // not the base layer
        paint::SetScreenProjectionOverride(&view);
        savedFactor = ui::opt::ProjScaleFactor;
        savedThrough = ui::opt::ProjectionThrough;
        ui::opt::ProjScaleFactor = 100;
        ui::opt::ProjectionThrough = false;
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        ui::opt::ProjScaleFactor = savedFactor;
        ui::opt::ProjectionThrough = savedThrough;
    }
    scene::LayerMicroVertex* Block(int face) {
        // The last argument is false, so looking does not create a block. The tests rely on this
        // when they read a null result as "nothing was written to this face".
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, face, layer, false);
        return b ? b->Data : nullptr;
    }
    // Patch point (i, j) of face 0 lies at screen (2 i + 1, 2 j + 1).
    scene::LayerMicroVertex* Point(int face, int i, int j) {
        scene::LayerMicroVertex* d = Block(face);
        // Points are stored row by row, eight to a row: (3, 3) is element 27 and lies at screen
        // (7, 7).
        return d ? &d[j * 8 + i] : nullptr;
    }
};

TEST_F(ScreenBakeTest, EveryPixelSeesItsFaceAndPatchPoint) {
    ScreenBake bake;
    // The bake is 40 pixels wide and high while the view fills 32, so the last 8 columns and the
    // upper 8 rows must keep their empty values.
    s.BakeScreen(bake, 0, 0, 40, 40, kScreen, kScreen);
    ASSERT_EQ(bake.width, 40);
    int seen = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Rows are stored from the top down while y counts from the bottom, so y = 0 is stored
            // row 39.
            const size_t i = size_t(39 - y) * 40 + size_t(x);
            const PixelRef& r = bake.refs[i];
            if (x >= kScreen || y >= kScreen) {
                EXPECT_EQ(r.what, scene::kPixelNothing);
                EXPECT_EQ(r.where, scene::kPixelNothing);
                EXPECT_EQ(bake.depth[i], scene::kBakeFarDepth);
                continue;
            }
            if (r.what == scene::kPixelNothing) continue;
            ++seen;
            // The pixel centre in the world, and where the reference puts it.
            const float wx = (float(x) + 0.5f) / 16, wy = (float(y) + 0.5f) / 16;
            ASSERT_LT(r.what, 4u);
            float u, v;
            scene::UnpackBakeUV(r.where, u, v);
            // Faces are numbered along x first, so what % 2 is the column and what / 2 the row;
            // face 3 starts at (1, 1). The tolerance is a little over one pixel, 1/16 = 0.0625.
            EXPECT_NEAR(float(r.what % 2) + u, wx, 0.07f) << x << "," << y;
            EXPECT_NEAR(float(r.what / 2) + v, wy, 0.07f) << x << "," << y;
            EXPECT_NEAR(bake.depth[i], 10.0f, 1e-4f);
        }
    // Only the outer half texel of the grid has no neighbour to cover it.
    EXPECT_GE(seen, 29 * 29);
    // Taking the buffer hands it over: the bake's pointer becomes null and the caller frees the
    // array with delete[].
    float* d = bake.TakeDepthBuffer();
    EXPECT_EQ(bake.depth, nullptr);
    delete[] d;
}

TEST_F(ScreenBakeTest, LayerImageAndLightmap) {
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            // Here the last argument is true, so the first call creates the block of face 0. The
            // other faces get none, which is why face 3 reads as bare below.
            scene::LayerMicroVertex& m = paint::GetFaceLayerData(s, 0, layer, true)->Data[j * 8 + i];
            m.Color = 0x00336699u;
            m.Opacity = 1.0f;
        }
    ScreenBake bake;
    s.BakeScreen(bake, 0, 0, 40, 40, kScreen, kScreen);
    uint32_t* image = s.BakeLayerImage(bake, layer);
    uint32_t* spec = nullptr;
    // The specular image comes back through the second argument. It and the two returned images
    // are separate arrays that the caller must free.
    uint32_t* light = s.BakeLightmap(bake, &spec);
    auto at = [](const uint32_t* p, int x, int y) { return p[size_t(39 - y) * 40 + size_t(x)]; };
    // Pixel (8, 8) is the middle of face 0. The stored colour has a zero top byte, so the 0xFF in
    // the result comes from the opacity of 1.
    EXPECT_EQ(at(image, 8, 8), 0xFF336699u) << "face 0 painted";
    EXPECT_EQ(at(image, 24, 24) >> 24, 0u) << "face 3 bare";
    EXPECT_EQ(at(image, 35, 35), 0u) << "nothing seen";
    const uint32_t grey = at(light, 8, 8);
    EXPECT_EQ(grey >> 24, 0xFFu);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_GT(grey & 0xFF, 64u) << "the scene light falls on a face looking at the eye";
    EXPECT_EQ(at(light, 35, 35), 0u);
    EXPECT_EQ(at(spec, 35, 35), 0u);
    EXPECT_EQ(at(spec, 8, 8) >> 24, 0xFFu);
    delete[] image;
    delete[] light;
    delete[] spec;
}

// The write-back onto patch points, against a depth buffer at 10 + offset.
TEST_F(ScreenBakeTest, DepthWindowFacingAndFreezeOnPatchPoints) {
    // The rows fit a weight of 1 up to a depth difference of 5 that falls to 0 at 10: 7.5 gives
    // (10 - 7.5) / 5 = 0.5. Freeze scales this by 1 - freeze, so 0.5 * 0.5 = 0.25. With the
    // through option the depth difference no longer matters, but freeze still does.
    const struct {
        float offset;
        bool through;
        float freeze;
        float coverage;  // of point (3, 3) of face 0 afterwards; -1: no block
    } cases[] = {{0, false, 0, 1.0f},   {2.5f, false, 0, 1.0f}, {7.5f, false, 0, 0.5f}, {10, false, 0, -1},
                 {7.5f, false, 0.5f, 0.25f}, {0, false, 1, -1}, {20, true, 0, 1.0f}, {20, true, 0.5f, 0.5f}};
    std::vector<uint32_t> after(kScreen * kScreen, 0xFFFF0000u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.through << " " << c.freeze);
        // Blocks left by the previous row would blend with the new paint and would hide the rows
        // that expect no block at all.
        for (int f = 0; f < 4; ++f) s.RemoveFaceLayerBlock(f, layer);
        for (int f = 0; f < 4; ++f)
            for (int k = 0; k < 64; ++k) s.Faces[f].MicroVertices[k].Freeze = c.freeze;
        ui::opt::ProjectionThrough = c.through;
        std::vector<float> depth(kScreen * kScreen, 10.0f + c.offset);
        // No earlier image is passed, so there is nothing to compare with and all the pixels count
        // as changed.
        s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), nullptr);
        scene::LayerMicroVertex* p = Point(0, 3, 3);
        if (c.coverage < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->Opacity, c.coverage, 0.01f);
        EXPECT_EQ(p->Color & 0xFFFFFFu, 0xFF0000u) << "over nothing the colour is the image's";
        EXPECT_EQ(s.DirtyFaces.Count(0), 1) << "left for the caller to recomposite";
    }
}

TEST_F(ScreenBakeTest, OnlyChangedPixelsAreWritten) {
    std::vector<uint32_t> before(kScreen * kScreen, 0x00808080u), after = before;
    std::vector<float> depth(kScreen * kScreen, 10.0f);
    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), before.data());
    for (int f = 0; f < 4; ++f) EXPECT_EQ(Block(f), nullptr) << "an unchanged image writes nothing";
    // One pixel under point (3, 3) of face 0: screen (7, 7), row 24 from the top.
    after[size_t(kScreen - 1 - 7) * kScreen + 6] = 0xFF00FF00u;
    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), before.data());
    ASSERT_NE(Point(0, 3, 3), nullptr);
    EXPECT_GT(Point(0, 3, 3)->Opacity, 0.0f);
    // The neighbours get the layer's data for the edge blend, but no paint.
    int written = 0;
    for (int f = 0; f < 4; ++f)
        for (int k = 0; Block(f) && k < 64; ++k) written += Block(f)[k].Opacity > 0.0f;
    // Blocks may now exist on several faces, so the points with paint are counted instead of the
    // blocks.
    EXPECT_EQ(written, 1);
}

TEST_F(ScreenBakeTest, TexelStoreMicroVerticesSkipTheLastColumnAndTopRow) {
    PaintScene t;
    scene_testing::BuildQuadGrid(t, 1);
    scene::MicroVertexGrid* grid = scene_testing::AddTexelStoreFace(t, 0, 16, 16, 0.125f);
    ASSERT_NE(grid, nullptr);
    const int id = paint::AddLayer(t, true, -1, -1);
    // Texel (x, y) lands on column 2 x - 1 and row 2 y of a 30 x 30 image.
    constexpr int kSide = 30;
    std::vector<uint32_t> after(kSide * kSide, 0xFF0000FFu);
    std::vector<float> depth(kSide * kSide, 17.5f);  // 7.5 off: half weight
    t.ProjectImageToLayer(id, kSide, kSide, view.viewProjection, depth.data(), after.data(), nullptr);
    auto colour = [&](int x, int y) -> uint32_t {
        scene::TileCursor c(id);
        // A missing tile and a missing layer entry both read as 0, the same as an unpainted texel.
        if (!grid->GetTile(c, x, y, false, false, false)) return 0;
        const scene::TileLayerEntry* e = c.Tile->EntryOf(id);
        return e ? e->Texels[c.Index].Colour : 0;
    };
    EXPECT_EQ(colour(8, 8), 0x800000FFu) << "half weight over nothing: the image colour at alpha 128";
    EXPECT_EQ(colour(14, 8), 0x800000FFu);
    EXPECT_EQ(colour(15, 8), 0u) << "the rightmost column";
    EXPECT_EQ(colour(8, 15), 0u) << "the top row";
    EXPECT_EQ(colour(0, 8), 0u) << "left of the image";
    // Full weight replaces, alpha included.
    std::fill(depth.begin(), depth.end(), 10.0f);
    // The texel holds 0x800000FF from the first pass. At full weight nothing of it may remain, so
    // the image's low alpha of 0x40 must arrive unblended.
    after.assign(after.size(), 0x40123456u);
    t.ProjectImageToLayer(id, kSide, kSide, view.viewProjection, depth.data(), after.data(), nullptr);
    EXPECT_EQ(colour(8, 8), 0x40123456u);
    t.Clear(false);
}

// A shown volume over the grid: one cell mesh of the vertices (i / 4, j / 4,
// 0), i and j in 0..8 (screen 4 i, 4 j, at the faces' depth), stored normals
// pointing into the solid (-z), triangles counter-clockwise seen from the
// eye, and from 1.25 on in x the other way round (seen from behind).
class VoxelScreenBakeTest : public ScreenBakeTest {
protected:
    voxel::VolumeObject* volume = nullptr;
    voxel::CellMesh* mesh = nullptr;
    bool savedBeta = false;
    // A row has 9 vertices, since 8 quads need 9 corners: At(4, 3) is 31.
    static int At(int i, int j) { return j * 9 + i; }
    void SetUp() override {
        // The base fixture goes first because it sets up the scene, the layer and the projection
        // that the volume tests use.
        ScreenBakeTest::SetUp();
        savedBeta = ui::opt::ShowBetaTools;
        ui::opt::ShowBetaTools = true;
        volume = new voxel::VolumeObject();
        voxel::VolumeList.Add(volume);
        voxel::VolumeInstance e;
        e.volume = volume;
        // With identity transforms the cell's vertex positions are world positions, so they can be
        // compared with the faces directly.
        e.transform = e.inverse = comms::cMat4::Identity;
        voxel::VisibleInstances.Add(e);
        voxel::VoxelCell* cell = volume->GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        mesh = cell->mesh;
        for (int j = 0; j <= 8; ++j)
            for (int i = 0; i <= 8; ++i)
                mesh->vertices.Add(voxel::CellVertex{{float(i) / 4, float(j) / 4, 0}, {0, 0, -1}, 0xFFFF, 0});
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                int q[4] = {At(i, j), At(i + 1, j), At(i + 1, j + 1), At(i, j + 1)};
                // Exchanging the second and fourth corners reverses both triangles of the quad.
                // For i = 5, j = 0 the corners 5, 6, 15, 14 become 5, 14, 15, 6. The stored
                // normals stay the same, so the winding alone makes this part back-facing.
                if (i >= 5) std::swap(q[1], q[3]);
                for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) mesh->indices.Add(uint16_t(k));
            }
        // Done once the vertices are in place, as the bounds are computed from them.
        cell->UpdateMeshBounds(mesh->vertices);
    }
    void TearDown() override {
        // The visible instance holds a pointer to the volume, so it is removed before the volume
        // list is reset.
        voxel::VisibleInstances.RemoveRange(0, voxel::VisibleInstances.Count());
        voxel::VolumeList.ResetMembers(&voxel::VolumeList);
        ui::opt::ShowBetaTools = savedBeta;
        ScreenBakeTest::TearDown();
    }
    static size_t Pixel(int x, int y) { return size_t(kScreen - 1 - y) * kScreen + size_t(x); }
};

TEST_F(VoxelScreenBakeTest, TheVolumeIsSeenOverTheFacesAndGivesItsLayerColours) {
    // GetLayer returns an entry for a layer that the mesh has not been given yet, whereas
    // FindLayer, used in the next test, returns null for one.
    voxel::CellMeshLayer* painted = mesh->GetLayer(layer);
    ASSERT_NE(painted, nullptr);
    for (int k = 0; k < painted->Colors.Count(); ++k) painted->Colors[k] = 0xFF336699u;
    // A corner of half coverage: its colour counts by its alpha.
    painted->Colors[At(2, 2)] = 0x80FF0000u;
    const struct {
        bool beta;
        int x, y;
        bool volumeSeen;
    } cases[] = {{true, 14, 18, true}, {true, 4, 20, true}, {true, 26, 10, false}, {false, 14, 18, false}};
    // Pixel column 14 is at x = 0.9, on the front-facing part, while column 26 is at x = 1.66,
    // past 1.25, where the triangles are seen from behind. With the beta tools off the same pixel
    // (14, 18) shows the face instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beta << " " << c.x << "," << c.y);
        ui::opt::ShowBetaTools = c.beta;
        ScreenBake bake;
        s.BakeScreen(bake, 0, 0, kScreen, kScreen, kScreen, kScreen);
        const PixelRef& r = bake.refs[Pixel(c.x, c.y)];
        if (!c.volumeSeen) {
            EXPECT_LT(r.what, 4u) << "the face beneath, or seen through a back-facing triangle";
            continue;
        }
        ASSERT_EQ(r.what, scene::kPixelVolume) << "equally near and drawn after the faces";
        // For a volume pixel, where is not a packed UV but an index into volumeSamples, so it has
        // to be checked before it is used.
        ASSERT_LT(r.where, bake.volumeSamples.size());
        const scene::VolumePixelSample& v = bake.volumeSamples[r.where];
        EXPECT_EQ(v.mesh, mesh);
        // Indices come in threes, so a triangle starts at a multiple of 3. The two stored weights
        // share a total of 16384, which leaves the remainder for the third corner.
        EXPECT_EQ(v.firstIndex % 3, 0u);
        EXPECT_LE(int(v.weight1) + int(v.weight2), 16384);
        uint32_t* image = s.BakeLayerImage(bake, layer);
        uint32_t* other = s.BakeLayerImage(bake, layer + 100);
        uint32_t* spec = nullptr;
        uint32_t* light = s.BakeLightmap(bake, &spec);
        EXPECT_EQ(image[Pixel(c.x, c.y)], 0xFF336699u);
        EXPECT_EQ(other[Pixel(c.x, c.y)], 0u) << "a layer the cell does not hold";
        // Pixel (24, 24) is at x = 1.53, where the volume shows its back, so this compares the
        // volume with a face. They match although the stored normal points to -z, away from the
        // eye.
        EXPECT_EQ(light[Pixel(c.x, c.y)], light[Pixel(24, 24)]) << "the same facing as the face";
        EXPECT_GT(light[Pixel(c.x, c.y)] & 0xFF, 64u);
        EXPECT_EQ(spec[Pixel(c.x, c.y)], 0u);
        // Right on the half-covered corner (screen 8, 8): its own colour
        // weighs by its alpha, the fully covered ones pull the rest.
        const uint32_t near = image[Pixel(8, 8)];
        // The pixel centre is at 8.5, a little beside the corner, so its neighbours mix in. Red
        // has to rise above their 0x33, and alpha has to lie between the corner's 0x80 and their
        // 0xFF.
        EXPECT_GT((near >> 16) & 0xFF, 0x33u);
        EXPECT_GE(near >> 24, 0x80u);
        EXPECT_LT(near >> 24, 0xFFu);
        delete[] image;
        delete[] other;
        delete[] light;
        delete[] spec;
    }
}

TEST_F(VoxelScreenBakeTest, AnEditedImageChangesTheVertexColoursOnlyWhereTheEditIs) {
    // Vertex (4, 3) lands on column 15 and row 12, well inside the edited square, so the 0
    // expected for it below is due to the freeze alone.
    mesh->vertices[At(4, 3)].freeze = 65535;
    // The exported image, and the edit: pixel columns and rows (from the
    // bottom) 8..23 green.
    std::vector<uint32_t> before(kScreen * kScreen, 0u), after = before;
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) after[Pixel(x, y)] = 0xFF00FF00u;
    std::vector<float> depth(kScreen * kScreen, 10.0f);
    auto colour = [&](int i, int j) {
        const voxel::CellMeshLayer* e = mesh->FindLayer(layer);
        // A layer that does not exist reads as 0, just like an uncoloured vertex; where the
        // difference matters the test asks FindLayer itself.
        return e ? e->Colors[At(i, j)] : 0u;
    };
    ui::opt::ShowBetaTools = false;
    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), before.data());
    EXPECT_EQ(mesh->FindLayer(layer), nullptr) << "the volumes are left alone without the beta tools";
    ui::opt::ShowBetaTools = true;
    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), before.data(), before.data());
    EXPECT_EQ(mesh->FindLayer(layer), nullptr) << "an unchanged image writes nothing";
    // The undo copy is tied to a real change: neither the call with the beta tools off nor the one
    // with equal images may leave one.
    EXPECT_EQ(volume->FindCell(0, 0, 0)->backup, nullptr);

    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), before.data());
    // Vertex (i, j) lands on pixel column 4 i - 1 and row 4 j.
    const struct {
        int i, j;
        uint32_t colour;
    } cases[] = {{4, 4, 0xFF00FF00u}, {3, 5, 0xFF00FF00u}, {5, 3, 0xFF00FF00u}, {4, 3, 0u}, {1, 1, 0u},
                 {7, 4, 0u},          {4, 7, 0u},          {2, 4, 0u}};
    // Vertex (2, 4) lands on column 7, one short of the edit, and stays bare; (3, 5) lands on
    // column 11 and turns green. Vertices (7, 4) and (4, 7) fall beyond 23, on column 27 and row
    // 28.
    for (const auto& c : cases) EXPECT_EQ(colour(c.i, c.j), c.colour) << c.i << "," << c.j;
    voxel::VoxelCell* cell = volume->FindCell(0, 0, 0);
    EXPECT_NE(cell->backup, nullptr) << "kept for undo before the change";
    EXPECT_NE(cell->flags & voxel::kCellChanged, 0);
    EXPECT_EQ(volume->changedMark, 1);
    EXPECT_EQ(mesh->layers[0].Key, -1) << "the layers in line with the list, the result first";
    EXPECT_EQ(mesh->layers[0].Colors[At(4, 4)] & 0x00FFFFFFu, 0x00FF00u) << "recomposited";

    // A depth 7.5 away: half weight over what is there.
    std::fill(depth.begin(), depth.end(), 17.5f);
    // The edited square turns red and the rest stays 0, equal to the earlier image, so the same
    // vertices are reached again.
    for (uint32_t& p : after) p = p ? 0xFFFF0000u : 0u;
    s.ProjectImageToLayer(layer, kScreen, kScreen, view.viewProjection, depth.data(), after.data(), before.data());
    // Half red over the green from the first pass: 255 / 2 rounds up to 0x80 in both channels, and
    // alpha stays full because both colours are opaque.
    EXPECT_EQ(colour(4, 4), 0xFF808000u);
}

TEST(SampleDepthBuffer, FillsAMissingCornerFromThePlane) {
    // A plane 2 + x + 3 y over 4 x 4, with holes.
    std::vector<float> d(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) d[size_t(y * 4 + x)] = 2.0f + float(x) + 3.0f * float(y);
    // The corners around (1.25, 1.5) are 6, 7, 9 and 10. Blending along x gives 6.25 and 9.25, and
    // halfway between them is 7.75, the plane's own value.
    EXPECT_FLOAT_EQ(scene::SampleDepthBuffer(d.data(), 4, 4, 1.25f, 1.5f), 2.0f + 1.25f + 4.5f);
    d[size_t(2 * 4 + 2)] = scene::kBakeFarDepth;  // corner (2, 2) of the cell at (1, 1)
    // The missing corner follows from the other three: 7 + 9 - 6 = 10, exactly what was there.
    EXPECT_NEAR(scene::SampleDepthBuffer(d.data(), 4, 4, 1.25f, 1.5f), 2.0f + 1.25f + 4.5f, 1e-4f);
    // Two corners gone: mirrored through their neighbours, still the plane.
    d[size_t(2 * 4 + 1)] = scene::kBakeFarDepth;
    // With both corners of row 2 gone, each column is continued from rows 0 and 1: 2 * 6 - 3 = 9
    // and 2 * 7 - 4 = 10.
    EXPECT_NEAR(scene::SampleDepthBuffer(d.data(), 4, 4, 1.25f, 1.5f), 2.0f + 1.25f + 4.5f, 1e-4f);
    // Column 3 is the last one, so x = 3.2 has no right-hand neighbour and counts as outside, like
    // -1 and 100.
    for (float x : {-1.0f, 3.2f, 100.0f}) EXPECT_EQ(scene::SampleDepthBuffer(d.data(), 4, 4, x, 1.0f), 1000000.0f);
    // Comparisons with NaN are false, so a range check that merely looks for x being too small or
    // too large would let it through to the indexing.
    EXPECT_EQ(scene::SampleDepthBuffer(d.data(), 4, 4, NAN, 1.0f), 1000000.0f);
}

TEST(RastZ, FacingWeightFromTheEyeOfTheMatrix) {
    scene::RastZ r;
    r.projector.view = View().viewProjection;  // the eye at (1, 1, 10)
    // The point (1, 1, 0) is straight below the eye, so the cosine of the view angle is simply the
    // normal's z. The weights fit a ramp from 0 at 0.25 to 1 at 0.5: z = 0.4 gives (0.4 - 0.25) /
    // 0.25 = 0.6. Normals facing sideways or away get 0.
    const struct {
        cVec3 normal;
        float weight;
    } cases[] = {{cVec3(0, 0, 1), 1.0f}, {cVec3(0, 0, -1), 0.0f}, {cVec3(1, 0, 0), 0.0f},
                 {cVec3(0, -0.866025f, 0.5f), 1.0f}, {cVec3(0, -0.9682458f, 0.25f), 0.0f},
                 {cVec3(0, -0.9165151f, 0.4f), 0.6f}};
    for (const auto& c : cases) EXPECT_NEAR(r.FacingWeight(cVec3(1, 1, 0), c.normal), c.weight, 1e-4f) << c.weight;
}

}  // namespace
