// A painted face through the whole path on the OpenGL renderer: its texels
// rendered into the render target's textures by the dirty-face passes, its
// cell mesh built and drawn with the view shader; the colours land where the
// texels lie on the face, the right way up.
#include <gtest/gtest.h>

#include <vector>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "scene/draw/dirty_faces.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/scene_draw.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

using gl_testing::GLWindow;
using gl_testing::LogText;

class PaintModelPixels : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        ResetSceneDrawState();
        ResetDirtyFaceRenderer();
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(0.5f, 0.5f, 3.0f), comms::cVec3(0.5f, 0.5f, 0.0f), 40.0f, viewport, 0.1f,
                         100.0f);
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        if (started) {
            scene.Clear(true);
            comms::cRender::SetCurrentCamera(nullptr);
            ResetSceneDrawState();
            ResetDirtyFaceRenderer();
            comms::RenderSystem::ResetForNewRenderer();
        }
        GLWindow::TearDown();
    }
    // The pixel at (x, y) is the colour, give or take what the texels'
    // interpolation and the sampling leave.
    static void ExpectColour(const comms::cImage& screen, int x, int y, std::vector<int> rgb) {
        int p[3];
        Pixel(screen, x, y, p);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], rgb[size_t(i)], 6) << "at " << x << ", " << y << " channel " << i;
    }

    PaintScene scene;
    comms::cViewer camera;
};

TEST_F(PaintModelPixels, TexelsOfADirtyFaceShowWhereTheyLie) {
    // The unit quad in z = 0 facing the camera, texture (u, v) = (x, y), with
    // a patch of 2 x 2 texels: red, green along u; blue, white above them.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}})
        scene.AddVertex(float(x), float(y), 0);
    scene.AddNormal(0, 0, 1);
    const int f = test::AddFace(scene, {0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    test::GivePatch(scene, f, 2, 2);
    const uint32_t colours[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};  // byte 0 blue
    for (int i = 0; i < 4; ++i) scene.Faces[f].MicroVertices[i].Color = colours[i];
    auto* rt = new MRenderTarget;
    rt->rtSizeX = rt->rtSizeY = 64;
    scene.RenderTargets.Add(rt);
    scene.CreateRenderTargets(-1);
    ASSERT_NE(rt->Textures[kColourTexture], -1);

    scene.SetFaceDirty(f);
    scene.UpdateDirtyFaces(false, -1);
    scene.CoarseCellFaces.Add(UniKey3(0, 0, 0), f);
    scene.CreateMeshes();
    ASSERT_EQ(scene.CellDrawEntries.NodesInUse(), 2);  // the face's mesh and the empty untextured one

    SceneViewMode = 3;  // the colour, unlit
    const comms::cColor grey(0.25f, 0.25f, 0.25f, 1);
    Renderer()->Clear(true, true, &grey, 1.0f);
    scene.DrawScene();
    SceneViewMode = 0;
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
    // A unit seen from 3 away through 40 degrees spans 183 pixels: the
    // texel centres lie 46 pixels from the middle, y up from the bottom row.
    const int c = kSize / 2, d = 46;
    ExpectColour(screen, c - d, c - d, {255, 0, 0});
    ExpectColour(screen, c + d, c - d, {0, 255, 0});
    ExpectColour(screen, c - d, c + d, {0, 0, 255});
    ExpectColour(screen, c + d, c + d, {255, 255, 255});
    ExpectColour(screen, 5, 5, {64, 64, 64});
}

}  // namespace
}  // namespace scene
