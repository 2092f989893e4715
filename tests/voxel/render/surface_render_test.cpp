/*
 * Checks how a frame of voxel surfaces is put together: the order of the instances, the shadow
 * map, the depth pre-pass, culling, the triangle counters and the copy back of an incremental
 * frame. Each test fills volumes with a small ball, sets the global flags and redraw state, and
 * calls DrawSurface on a recording renderer. It then counts the recorded draws by shader handle
 * and reads the constants. DrawSurface both reads and resets globals such as FullRedraw and
 * RedrawRect, so a test has to set them again before each frame.
 */
#include <gtest/gtest.h>

#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

class SurfaceRender : public testing::VoxelScene {
protected:
    VolumeObject* Ball(bool ghost) {
        VolumeObject* v = NewVolume();
        // The ghost flag sits on the tree branch and not on the volume.
        AddBranch(&VoxLayerTree, v)->Ghost = ghost;
        testing::FillCells(*v, 0, 1, 0, 1, 0, 1, testing::Ball(8, 8, 8, 5));
        // All eight cells the ball touches are marked before the refresh, which is what makes
        // their surface meshes current for the tests.
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) v->MarkCellChanged(x, y, z, false, false);
        v->RefreshSurface(true);
        return v;
    }
};

TEST_F(SurfaceRender, TransparentInstancesLastAndFaintOnesCastNoShadow) {
    VolumeObject* ghost = Ball(true);
    VolumeObject* solid = Ball(false);
    auto* opacity = new ExShaderParam();
    opacity->ID.Set("Opacity");
    opacity->Type = 3;
    opacity->Value[0] = 0.4f;
    solid->shaderParams.ExParams.Add(opacity);
    VolumeObject* plain = Ball(false);
    DynArray<SurfaceInstanceRecord> list;
    BuildSurfaceInstanceList(list);
    ASSERT_EQ(list.Count(), 3);
    // The plain ball was added last but leads, since the other two are transparent: one as a
    // ghost, one by its opacity.
    EXPECT_EQ(list[0].instance.volume, plain);  // opaque first
    EXPECT_FALSE(list[0].noShadow);
    int faint = -1;
    for (int i = 0; i < 3; ++i)
        if (list[i].instance.volume == solid) faint = i;
    // At least 1 means that the ball was found at all and that it stands after the opaque one.
    ASSERT_GE(faint, 1);
    // An opacity of 0.4 is too faint to cast a shadow; the second half of the test shows that 0.5
    // already casts one.
    EXPECT_TRUE(list[faint].noShadow);
    (void)ghost;

    opacity->Value[0] = 0.5f;  // transparent but casting its shadow
    BuildSurfaceInstanceList(list);
    for (int i = 0; i < 3; ++i)
        if (list[i].instance.volume == solid) EXPECT_FALSE(list[i].noShadow);
}

TEST_F(SurfaceRender, DrawsEveryBlockAndGhostsGetNoGrid) {
    render_testing::RecordingRenderer renderer;
    VolumeObject* ghost = Ball(true);
    ghost->shaderParams.Load("mcubes");
    CurrentVolume = ghost;
    FullRedraw = 1;
    RedrawRect = comms::cRect(0, 0, 100, 100);
    ghost->DrawSurface();
    // Zero turns the grid off for the ghost.
    EXPECT_EQ(renderer.Constant("GridConst"), (std::vector<float>{0.0f}));
    // The counters the status line shows are the triangles of the cells'
    // index lists, not a third of their (shared) vertices.
    int64_t cellTriangles = 0, cellVertices = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                if (VoxelCell* c = ghost->GetCell(x, y, z, false); c && c->mesh) {
                    cellTriangles += c->mesh->indices.Count() / 3;
                    cellVertices += c->mesh->vertices.Count();
                }
    // A guard for the test itself: the two ways of counting must lie more than 100 triangles
    // apart, or the checks below could not tell them apart.
    ASSERT_GT(cellTriangles, cellVertices / 3 + 100);
    EXPECT_EQ(DrawnTriangles, cellTriangles);
    EXPECT_EQ(CurrentVolumeTriangles, cellTriangles);
    // Drawing uses up the request for a full redraw and leaves the redraw rectangle empty, with a
    // negative width.
    EXPECT_EQ(FullRedraw, 0);
    EXPECT_EQ(RedrawRect.width, -20000);
}

// The handle the recording renderer gives a shader name (any defines); -1
// when it was never asked for.
int HandleOf(const std::string& name) {
    // A handle is the index into the list of "name|defines" keys; when a shader was compiled with
    // several sets of defines, the first one is found.
    for (size_t h = 0; h < render_testing::ShaderKeys().size(); ++h)
        if (render_testing::ShaderKeys()[h].rfind(name + "|", 0) == 0) return int(h);
    return -1;
}

// The recording renderer with buffers, so that block meshes draw.
struct BufferedRecorder : render_testing::RecordingRenderer {
    // All buffers share handle 1, which is enough because the draw below is recorded without
    // looking at them.
    int CreateVertexBuffer(const void*, int) override { return 1; }
    int CreateIndexBuffer(const void*, int, int) override { return 1; }
    void DrawIndexedBuffers(int primitive, int, int) override { Record(primitive, nullptr, 0); }
};

int DrawsWith(const render_testing::RecordingRenderer& r, int shader) {
    int n = 0;
    for (const auto& d : r.draws) n += d.shader == shader ? 1 : 0;
    return n;
}

// Adds the global render state to the scene fixture: light, culling, flags and targets are put
// back, so that one pass test can't steer the next.
class SurfacePasses : public SurfaceRender {
protected:
    void SetUp() override {
        SurfaceRender::SetUp();
        savedLight = ViewLightDirection;
        savedCulling = ui::opt::BackfaceCulling;
    }
    void TearDown() override {
        ViewLightDirection = savedLight;
        ui::opt::BackfaceCulling = savedCulling;
        SurfaceShaderFlags = 7;
        IncrementalFrame = 0;
        FullRedraw = 0;
        // A test may have stored a texture of its own renderer here. That renderer ended with the
        // test, so the target is emptied before the textures are released.
        IncrementalTarget = SurfaceTarget();
        ReleaseSurfaceTextures();
        SurfaceRender::TearDown();
    }
    comms::cVec3 savedLight;
    bool savedCulling = false;
};

TEST_F(SurfacePasses, OnlyCastingInstancesGoIntoTheShadowMap) {
    BufferedRecorder renderer;
    VolumeObject* faint = Ball(false);
    VolumeObject* solid = Ball(false);
    CurrentVolume = solid;
    SetSurfaceShaderFlags(true, false);
    auto* opacity = new ExShaderParam();
    opacity->ID.Set("Opacity");
    opacity->Value[0] = 0.4f;
    // Added after the ball was built: opacity is read when the frame is drawn and needs no new
    // surface.
    faint->shaderParams.ExParams.Add(opacity);
    renderer.Clear();
    FullRedraw = 1;
    solid->DrawSurface();
    const int caster = HandleOf("shadowcast");
    ASSERT_NE(caster, -1);
    int matrices = 0;
    // ShadowTM is set once for each casting instance, so counting it counts the casters. A draw
    // count could not, as a ball has several blocks.
    for (const auto& c : renderer.constants) matrices += c.shader == caster && c.name == "ShadowTM" ? 1 : 0;
    EXPECT_EQ(matrices, 1);  // the solid ball only
    // One draw for each block of the solid ball; a single block of the faint one would raise the
    // number.
    EXPECT_EQ(DrawsWith(renderer, caster), solid->blockMeshes.NodesInUse());
    EXPECT_GE(ShadowMap.texture, 0);
    EXPECT_EQ(ShadowMapTexture, ShadowMap.texture);
}

TEST_F(SurfacePasses, AFitWithoutExtentOrWithTheLightAlongYCastsNoShadow) {
    struct Case {
        const char* what;
        comms::cVec3 light;
        bool withBall;
    } cases[] = {
        {"light along Y", {0, 1, 0}, true},
        {"light along -Y", {0, -2, 0}, true},
        {"no block", {-0.3f, 0.5f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferedRecorder renderer;
        // The scene is emptied, or the ball of an earlier case would give the "no block" case
        // something to cast.
        Reset();
        VolumeObject* v = c.withBall ? Ball(false) : NewVolume();
        if (!c.withBall) AddBranch(&VoxLayerTree, v);
        CurrentVolume = v;
        ViewLightDirection = c.light;
        SurfaceShaderFlags = 1;
        FullRedraw = 1;
        v->DrawSurface();
        const int caster = HandleOf("shadowcast");
        // When the caster shader was never asked for, its handle is -1, and that must count as no
        // draws instead of being compared with the recorded ones.
        EXPECT_EQ(caster == -1 ? 0 : DrawsWith(renderer, caster), 0);
    }
    comms::cMat4 m;
    DynArray<comms::cVec3> none;
    EXPECT_FALSE(FitShadowLight({0, 0, 0}, {0, 0, 1}, none, m));
    DynArray<comms::cVec3> one;
    one.Add(comms::cVec3(10, 0, 0));
    EXPECT_FALSE(FitShadowLight({0, 0, 0}, {0, 0, 1}, one, m));  // no depth along the light
    one.Add(comms::cVec3(0, 0, 10));
    ASSERT_TRUE(FitShadowLight({0, 0, 0}, {0, 0, 1}, one, m));
    // The fitted sphere spans x, y in [-1, 1] and the depth [0.25, 0.75].
    comms::cVec3 p(0, 0, 10);
    // Both points lie 10 units from the origin. The one along the light comes out at the far depth
    // 0.75.
    TransformPoint(m, p);
    EXPECT_NEAR(p.z, 0.75f, 1e-5f);
    comms::cVec3 q(10, 0, 0);
    TransformPoint(m, q);
    // The point across the light lands on the rim at distance 1. Adding both absolute values
    // leaves open which of the two axes it falls on.
    EXPECT_NEAR(std::abs(q.x) + std::abs(q.y), 1.0f, 1e-5f);
}

TEST_F(SurfacePasses, MirroredInstancesCullFrontFacesWhileBackFacesAreCulled) {
    for (bool culling : {true, false}) {
        SCOPED_TRACE(culling);
        BufferedRecorder renderer;
        Reset();
        VolumeObject* v = Ball(false);
        comms::cMat4 mirror = comms::cMat4::Identity;
        // Negating x alone turns the winding of every triangle around, so the faces to be culled
        // change sides.
        mirror.At(0, 0) = -1;
        ASSERT_TRUE(v->SetTransform(mirror));
        CurrentVolume = v;
        ui::opt::BackfaceCulling = culling;
        SurfaceShaderFlags = 0;
        v->shaderParams.Load("mcubes");
        // Loading the shader is kept out of the records, which then hold this frame only.
        renderer.Clear();
        FullRedraw = 1;
        v->DrawSurface();
        const int surface = v->shaderParams.Handle;
        // Without at least one draw the loop below would pass without checking anything.
        ASSERT_GT(DrawsWith(renderer, surface), 0);
        // Mode 2 is expected for the mirrored ball while culling is on; with culling off the mode
        // is 0 and the mirror doesn't matter.
        for (const auto& d : renderer.draws)
            if (d.shader == surface) EXPECT_EQ(d.cullMode, culling ? 2 : 0);
    }
}

TEST_F(SurfacePasses, AnIncrementalFrameWithNothingToRedrawStillCopiesBack) {
    BufferedRecorder renderer;
    VolumeObject* v = Ball(false);
    CurrentVolume = v;
    SurfaceShaderFlags = 0;
    // The target is given by hand, as if an earlier frame had left its picture there for this one
    // to build on.
    IncrementalTarget.texture = renderer.AddTexture(1024, 512, 1, true);
    IncrementalTarget.depth = 0;
    IncrementalTarget.width = 1024, IncrementalTarget.height = 512;
    IncrementalFrame = 1;
    FullRedraw = 0;
    // A negative size is the empty rectangle, so no block overlaps it and none has to be drawn.
    RedrawRect = comms::cRect(10000, 10000, -20000, -20000);
    const int copies = CopyBacks;
    renderer.Clear();
    v->DrawSurface();
    EXPECT_EQ(DrawsWith(renderer, v->shaderParams.Handle), 0);
    EXPECT_GT(DrawnTriangles, 0);  // counted though not drawn
    EXPECT_EQ(CopyBacks, copies + 1);
    const int smooth = HandleOf("hud_smooth");
    ASSERT_NE(smooth, -1);
    // The copy back is itself a draw, made with the hud_smooth shader, and it must happen though
    // the surface added nothing.
    EXPECT_GT(DrawsWith(renderer, smooth), 0);
}

TEST_F(SurfacePasses, ADepthSamplingShaderGetsTheDepthPrePassAtTheViewportSize) {
    BufferedRecorder renderer;
    VolumeObject* v = Ball(false);
    CurrentVolume = v;
    SurfaceShaderFlags = 0;
    v->shaderParams.Load("mcubes");
    ASSERT_TRUE(v->shaderParams.HasDepthSampler);  // the stand-in declares every name
    renderer.Clear();
    FullRedraw = 1;
    v->DrawSurface();
    const int depth = HandleOf("mcubes_rt");
    ASSERT_NE(depth, -1);
    // The pre-pass goes over every block once, with a shader of its own.
    EXPECT_EQ(DrawsWith(renderer, depth), v->blockMeshes.NodesInUse());
    int w = 0, h = 0;
    ViewportSize(w, h);
    // The target follows the current viewport and not a fixed size, so that the depth lies pixel
    // for pixel under the surface pass.
    EXPECT_EQ(DepthPassTarget.width, w);
    EXPECT_EQ(DepthPassTarget.height, h);
    EXPECT_EQ(DepthPassTexture, DepthPassTarget.texture);
}

}  // namespace
}  // namespace voxel
