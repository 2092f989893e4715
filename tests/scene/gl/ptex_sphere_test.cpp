// The model the "Ptex painting" start tile opens (the sample sphere, a mix
// of quads and pole triangles) imported with the dialog's defaults: every
// micro-vertex is written, the smoothed model's normals run on across the
// face borders, and every face's texels and the one-texel border around its
// rectangle reach the plane's colour and normal textures, which the view
// filters across the face edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "scene/draw/dirty_faces.h"
#include "scene/draw/scene_draw.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/patch_texel.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

using gl_testing::GLWindow;

class PtexSphere : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        ResetSceneDrawState();
        ResetDirtyFaceRenderer();
        files = testing_support::MakeTempDir("quil_ptex_sphere_");
        app::SetUserDataFolderForTesting(files.c_str());
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(0, 0, 10), comms::cVec3(0, 0, 0), 40.0f, viewport, 0.1f, 100.0f);
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        if (started) {
            AppScene.Clear(true);
            FreeUndoMakers();
            comms::cRender::SetCurrentCamera(nullptr);
            ResetSceneDrawState();
            ResetDirtyFaceRenderer();
            comms::RenderSystem::ResetForNewRenderer();
            app::SetUserDataFolderForTesting("");
            testing_support::RemoveTree(files);
        }
        GLWindow::TearDown();
    }
    comms::cViewer camera;
    std::string files;
};

TEST_F(PtexSphere, SmoothNormalsAndEveryTexelOfTheFacesAndTheirBordersWritten) {
    const std::string path = std::string(QUIL_APP_DIR) + "/Samples/Sphere.obj";
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, true)) << gl_testing::LogText();
    PaintScene& s = AppScene;
    ASSERT_GT(s.Faces.Count(), 0);

    // The sphere is closed: every face has its four neighbours, and every
    // micro-vertex a unit normal and a composite weight.
    int open = 0, badNormal = 0, unweighted = 0;
    for (const FacePatch& p : s.Faces) {
        ASSERT_TRUE(p.MicroVertices && p.Width > 0 && p.Height > 0);
        open += p.NeighbourBelow < 0 || p.NeighbourAbove < 0 || p.NeighbourLeft < 0 || p.NeighbourRight < 0;
        for (int k = 0; k < p.Width * p.Height; ++k) {
            badNormal += !(std::fabs(p.MicroVertices[k].Normal.Length() - 1.0f) < 1e-3f);
            unweighted += !(p.MicroVertices[k].Weight > 0.0f);
        }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(badNormal, 0);
    EXPECT_EQ(unweighted, 0);

    // "Smooth the model" is on: on average the normals turn about as gently
    // from a micro-vertex to the next across a face border as inside a face
    // (flat faces turn them only at their borders, and the sphere shows its
    // faces in the shading and in the relief of a stroke).
    double inside = 0, across = 0;
    int insideSteps = 0, acrossSteps = 0;
    for (int f = 0; f < s.Faces.Count(); ++f) {
        const FacePatch& p = s.Faces[f];
        for (int j = 0; j < p.Height; ++j)
            for (int i = 0; i < p.Width; ++i) {
                const comms::cVec3& n = p.MicroVertices[j * p.Width + i].Normal;
                for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    const PatchTexelRef next = s.ResolvePatchTexel(f, i + di, j + dj, nullptr, true);
                    if (!next.Point) continue;
                    const double turn = std::acos(std::clamp(n.Dot(next.Point->Normal), -1.0f, 1.0f));
                    if (next.Face == f) inside += turn, ++insideSteps;
                    else across += turn, ++acrossSteps;
                }
            }
    }
    ASSERT_GT(insideSteps, 0);
    ASSERT_GT(acrossSteps, 0);
    EXPECT_LT(across / acrossSteps, 2.0 * inside / insideSteps);

    for (int f = 0; f < s.Faces.Count(); ++f) s.SetFaceDirty(f);
    s.UpdateDirtyFaces(false, -1);
    for (int t = 0; t < s.RenderTargets.Count(); ++t) {
        const MRenderTarget& rt = *s.RenderTargets[t];
        comms::cImage colour, normal;
        ASSERT_TRUE(comms::cRender::ReadRenderTarget(rt.Textures[kColourTexture], &colour));
        ASSERT_TRUE(comms::cRender::ReadRenderTarget(rt.Textures[kNormalTexture], &normal));
        ASSERT_EQ(colour.width, rt.rtSizeX);
        // The read-back rows run from the other end of the texture.
        auto blank = [](const comms::cImage& im, int x, int y) {
            const uint8_t* p = im.data + (size_t(im.height - 1 - y) * size_t(im.width) + size_t(x)) * 4;
            return (p[0] | p[1] | p[2]) == 0;
        };
        int inside = 0, border = 0, borderTexels = 0;
        for (int f = 0; f < s.Faces.Count(); ++f) {
            if (s.Faces[f].RenderTarget != t) continue;
            DynArray<int> corners;
            s.GetFaceCorners(f, corners);
            float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
            for (int c : corners) {
                u0 = std::min(u0, s.Corners[c].U), u1 = std::max(u1, s.Corners[c].U);
                v0 = std::min(v0, s.Corners[c].V), v1 = std::max(v1, s.Corners[c].V);
            }
            const int x0 = int(std::lround(u0 * float(colour.width))), x1 = int(std::lround(u1 * float(colour.width)));
            const int y0 = int(std::lround(v0 * float(colour.height))), y1 = int(std::lround(v1 * float(colour.height)));
            ASSERT_EQ(x1 - x0, s.Faces[f].Width) << f;
            ASSERT_EQ(y1 - y0, s.Faces[f].Height) << f;
            for (int y = y0 - 1; y <= y1; ++y)
                for (int x = x0 - 1; x <= x1; ++x) {
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < colour.width && y < colour.height) << f;
                    const bool ring = x < x0 || x >= x1 || y < y0 || y >= y1;
                    const bool unwritten = blank(colour, x, y) || blank(normal, x, y);
                    (ring ? border : inside) += unwritten;
                    borderTexels += ring;
                }
        }
        EXPECT_EQ(inside, 0) << t;
        EXPECT_EQ(border, 0) << "of " << borderTexels << " border texels in plane " << t;
    }
}

}  // namespace
}  // namespace scene
