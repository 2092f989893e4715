// New texel budgets: the patch sizes of quads from their texture areas, the
// small changes that only mark faces dirty, the keep loop without quads, and
// the texel-store form with its textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/support/user_data_folder.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/comms/render/recording_renderer.h"

namespace {

using comms::cVec3;

// One layer with id 0 and one render target of 1000 x 1000 texels, so a UV step of 0.1 is 100
// texels of texture and the patch sizes expected below can be worked out by hand.
struct ResizeTest : ::testing::Test {
    testing_support::TempUserDataFolder userData;  // the scene's clear empties the undo folder
    // Declared after the folder, hence destroyed before it: the folder outlives the scene.
    scene::PaintScene scene;

    void SetUp() override {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        scene.Layers.Add(layer);
        scene.RebuildLayerIndex();
        scene.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        rt->rtSizeX = rt->rtSizeY = 1000;
        scene.RenderTargets.Add(rt);
        scene.Normals.Add(cVec3(0, 0, 1));
    }
    void TearDown() override { scene.Clear(true); }

    // A face over the texture rectangle (u0, v0)-(u1, v1) (a triangle with
    // three corners) with a patch of w x h micro-vertices.
    int Face(float u0, float v0, float u1, float v1, int w, int h, bool triangle = false) {
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        // The corners are filed under this index before the face exists, so the face has to be the
        // next one added to Faces.
        const int f = scene.Faces.NValues;
        int first = -1;
        for (int k = 0; k < (triangle ? 3 : 4); ++k) {
            scene::SceneVertex v{};
            v.Position = cVec3(uv[k][0], uv[k][1], 0);
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(scene.Vertices.Add(v));
            c.U = uv[k][0];
            c.V = uv[k][1];
            const int corner = scene.Corners.Add(c);
            if (first < 0) first = corner;
            scene.FaceCorners.Add(f, corner);
        }
        // The first corner is repeated to close the ring: a quad has five entries, a triangle
        // four.
        scene.FaceCorners.Add(f, first);
        scene::FacePatch p;
        p.Width = int16_t(w);
        p.Height = int16_t(h);
        const size_t bytes = sizeof(scene::PatchMicroVertex) * size_t(w * h);
        p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(bytes));
        std::memset(static_cast<void*>(p.MicroVertices), 0, bytes);
        scene.Faces.Add(p);
        return f;
    }
};

TEST_F(ResizeTest, LargeQuadsShrinkAlongTheirAspectAndOtherFacesGetNoPatch) {
    const int quad = Face(0.1f, 0.1f, 0.4f, 0.2f, 10, 10);  // 300 x 100 texels of texture
    const int triangle = Face(0.5f, 0.5f, 0.6f, 0.6f, 4, 4, true);
    scene.ResizeTexelPatches(30000, 0);
    const scene::FacePatch& q = scene.Faces[quad];
    // The target of 30000 would fit 300 x 100 exactly, yet the patch has to stay within 16000. A
    // size such as 219 x 73 = 15987 meets all three checks.
    EXPECT_LE(q.Width * q.Height, 16000);
    EXPECT_GT(q.Width * q.Height, 15000);
    EXPECT_NEAR(float(q.Width) / float(q.Height), 3.0f, 0.1f);
    // The triangle started with a 4 x 4 patch, so the zeros show that the resize took it away.
    EXPECT_EQ(scene.Faces[triangle].Width, 0);
    EXPECT_EQ(scene.Faces[triangle].Height, 0);
    EXPECT_NE(scene.DirtyFaces.Get(quad), nullptr);
}

TEST_F(ResizeTest, LayerDataFollowsTheNewSize) {
    const int f = Face(0.1f, 0.1f, 0.2f, 0.16f, 4, 2);  // 100 x 60 texels of texture
    scene::FaceLayerBlock block{};
    block.LayerID = 0;
    block.Layer = scene.Layers[0];
    // Eight records, one for each micro-vertex of the 4 x 2 patch; the two sizes must agree.
    block.Data = static_cast<scene::LayerMicroVertex*>(::operator new(sizeof(scene::LayerMicroVertex) * 8));
    // All records are equal, so any blend of neighbours gives the same values and the checks don't
    // depend on the filter.
    for (int i = 0; i < 8; ++i) block.Data[i] = {cVec3(1, 2, 3), 0x80102030u, 0.5f, 0.0f};
    scene.Faces[f].LayerBlocks.Add(block);
    scene.ResizeTexelPatches(6000, 0);  // 100 x 60 at one texture texel a patch texel
    const scene::FacePatch& p = scene.Faces[f];
    // Fatal checks, because the index below would run past the data of a smaller patch. One texel
    // of slack allows for rounding of the UV differences.
    ASSERT_NEAR(p.Width, 100, 1);
    ASSERT_NEAR(p.Height, 60, 1);
    const scene::LayerMicroVertex& m = p.LayerBlocks[0].Data[30 * p.Width + 50];
    EXPECT_NEAR(m.Displacement.y, 2.0f, 1e-4f);
    EXPECT_EQ(m.Color, 0x80102030u);
    EXPECT_NEAR(m.Opacity, 0.5f, 1e-5f);
}

TEST_F(ResizeTest, SmallChangesOnlyMarkTheFacesDirty) {
    const int f = Face(0.1f, 0.1f, 0.2f, 0.2f, 10, 10);
    // The patch holds 10 x 10 = 100 micro-vertices. Asking for 4000 more still counts as small,
    // though it is 41 times the present total.
    scene.ResizeTexelPatches(100 + 4000, 0);
    EXPECT_EQ(scene.Faces[f].Width, 10);
    EXPECT_EQ(scene.Faces[f].Height, 10);
    EXPECT_NE(scene.DirtyFaces.Get(f), nullptr);
}

TEST_F(ResizeTest, KeepingTheTotalWithoutQuadsEnds) {
    const int f = Face(0.1f, 0.1f, 0.2f, 0.2f, 4, 4, true);
    // With a triangle as the only face no quad can make up the total. A loop that waited for it
    // would show up here as a hang, not as a failed check.
    scene.ResizeTexelPatches(0, 0);
    EXPECT_EQ(scene.Faces[f].Width, 0);
    // A total below 30, whose thirtieth is 0, that truncation keeps below
    // the target: the target still grows until it is met.
    const int g = Face(0.3f, 0.3f, 0.3001f, 0.3002f, 3, 3);
    scene.ResizeTexelPatches(0, 0);
    // The old total was 3 x 3 = 9. The quad covers about 0.1 x 0.2 texels, a 1:2 shape that can't
    // give 9 exactly, so only falling short is an error.
    EXPECT_GE(scene.Faces[g].Width * scene.Faces[g].Height, 9);
}

TEST(ResizeBudget, MegatexelsAreClampedBeforeScaling) {
    EXPECT_EQ(scene::TexelTargetFromMegatexels(1.5f), 1500000);
    // Scaled first, this would be 1e15, far beyond a 32-bit integer.
    EXPECT_EQ(scene::TexelTargetFromMegatexels(1e9f), scene::kMaxMegatexels * 1000000);
    EXPECT_EQ(scene::TexelTargetFromMegatexels(-3.0f), 0);
    // NaN fails every ordered comparison, so a plain range check could let it through to the
    // integer conversion.
    EXPECT_EQ(scene::TexelTargetFromMegatexels(NAN), 0);
}

// Counts the textures alive.
class TextureCounter : public render_testing::RecordingRenderer {
public:
    std::set<int> live;
    int unknownDeletes = 0;
    int CreateTexture(int w, int h, int f, bool cube, int reserved) override {
        const int t = RecordingRenderer::CreateTexture(w, h, f, cube, reserved);
        live.insert(t);
        return t;
    }
    int CreateTextureFromImage(const comms::cImage* image) override {
        const int t = RecordingRenderer::CreateTextureFromImage(image);
        live.insert(t);
        return t;
    }
    void DeleteTexture(int t) override {
        // Counts a handle deleted twice as well as one never created here.
        if (!live.erase(t)) ++unknownDeletes;
    }
};

TEST_F(ResizeTest, TheStoreFormLeavesNoTextureBehind) {
    TextureCounter renderer;
    scene::MRenderTarget* rt = scene.RenderTargets[0];
    rt->rtSizeX = rt->rtSizeY = 64;
    const int f = Face(0.1f, 0.1f, 0.5f, 0.5f, 2, 2);
    scene.ResizeTexelPatches(-1, 0);  // a patch target into the store form
    ASSERT_NE(rt->Grid, nullptr);
    EXPECT_TRUE(rt->UseExternalTexture);
    // The render target and its grid hold the same handle, so it must be deleted once, not by each
    // of them.
    EXPECT_EQ(rt->Textures[scene::kSpecularTexture], rt->Grid->SpecularTexture);
    // At 64 x 64 the face spans about 25 texels each way, enough to own some.
    EXPECT_GT(scene.Faces[f].TexelList->Count, 0);
    // Kept for comparing addresses only; the next resize may free the grid.
    scene::MicroVertexGrid* first = rt->Grid;

    rt->rtSizeX = rt->rtSizeY = 128;  // and again, through the store's own path
    scene.ResizeTexelPatches(0, -1);
    ASSERT_NE(rt->Grid, nullptr);
    EXPECT_NE(rt->Grid, first);
    EXPECT_EQ(rt->Grid->Width, 128);
    // More than three would mean that textures of the first grid survived the second resize.
    EXPECT_EQ(renderer.live.size(), 3u);

    // Cleared here because TearDown runs after the local renderer is gone, too late to count the
    // deletions.
    scene.Clear(true);
    EXPECT_TRUE(renderer.live.empty());
    EXPECT_EQ(renderer.unknownDeletes, 0);
}

}  // namespace
