// The voxel room's still renderer on the OpenGL renderer: the accumulation
// targets in the precision asked for, and a final render of a ball that
// comes out the same twice and fills the progressive view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/app_flags.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "voxel/core/volume.h"
#include "voxel/data/progressive_render.h"
#include "voxel/data/render_accumulator.h"
#include "voxel/data/shader_library.h"
#include "voxel/data/shader_params.h"
#include "voxel/data/surface_frame.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/turntable.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using gl_testing::GLWindow;
using gl_testing::LogText;

struct Scene : testing::VoxelScene {
    static void Clear() { Reset(); }
    void TestBody() override {}
};

class StillRenderGL : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        Scene::Clear();
        RenderParams& r = RenderParamsInstance();
        r.ResetMembers(&r);
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(24, 24, 124), comms::cVec3(24, 24, 24), 40.0f, viewport, 1.0f, 1000.0f);
        comms::cRender::SetCurrentCamera(&camera);
        comms::RenderSystem::SetupVPTM();
        SurfaceShaderFlags = 7;
        SetSurfaceShaderFlags(false, false);
        showGrid = ui::opt::ShowGrid;
        ui::opt::ShowGrid = false;
    }
    void TearDown() override {
        if (started) {
            RenderAccumulatorInstance().Release();
            RenderParams& r = RenderParamsInstance();
            r.ResetMembers(&r);
            Scene::Clear();
            comms::cRender::SetCurrentCamera(nullptr);
            comms::RenderSystem::ResetForNewRenderer();
            ui::opt::ShowGrid = showGrid;
        }
        IncrementalTarget = SurfaceTarget();
        GLWindow::TearDown();
    }
    void Ball() {
        volume = new VolumeObject();
        VolumeList.Add(volume);
        auto* branch = new VoxTreeBranch();
        branch->volume = volume;
        branch->Level = 1;
        VoxLayerTree.ChildObjects.Add(branch);
        CurrentVolume = volume;
        volume->shaderParams.Load("mcubes");
        testing::FillCells(*volume, -2, 6, -2, 6, -2, 6, testing::Ball(24, 24, 24, 12));
        for (int z = -2; z <= 6; ++z)
            for (int y = -2; y <= 6; ++y)
                for (int x = -2; x <= 6; ++x) volume->MarkCellChanged(x, y, z, false, false);
        volume->RefreshSurface(true);
        // A frame of the view has been drawn before any render, as in the
        // program (the shadow fit takes the box drawn last).
        volume->DrawSurface();
        comms::RenderSystem::FlushAll();
    }
    comms::cViewer camera;
    VolumeObject* volume = nullptr;
    bool showGrid = false;
    testing_support::TempUserDataFolder userData;
};

TEST_F(StillRenderGL, AccumulationTargetsFollowThePrecision) {
    RenderAccumulator acc;
    acc.width = 64, acc.height = 32;
    acc.EnsureTargets();
    ASSERT_GE(acc.accumulation, 0) << LogText();
    EXPECT_EQ(comms::cRender::GetTextureFormat(acc.accumulation), 12);
    EXPECT_EQ(acc.rayLimit, 320);
    EXPECT_FLOAT_EQ(acc.weight, 1.0f / 255.0f);
    EXPECT_GE(acc.frame, 0);
    EXPECT_GE(acc.result, 0);
    EXPECT_GE(acc.depth, 0);
    // A second call makes nothing.
    const int handles[4] = {acc.accumulation, acc.frame, acc.result, acc.depth};
    acc.rays = 5;
    acc.EnsureTargets();
    EXPECT_EQ(acc.accumulation, handles[0]);
    EXPECT_EQ(acc.frame, handles[1]);
    EXPECT_EQ(acc.result, handles[2]);
    EXPECT_EQ(acc.depth, handles[3]);
    EXPECT_EQ(acc.rays, 5);
    // 32-bit accumulation replaces it and restarts.
    RenderParamsInstance()._32bitRendering = 1;
    acc.EnsureTargets();
    ASSERT_GE(acc.accumulation, 0);
    EXPECT_EQ(comms::cRender::GetTextureFormat(acc.accumulation), 16);
    EXPECT_EQ(acc.rayLimit, 10000000);
    EXPECT_FLOAT_EQ(acc.weight, 1.0f);
    EXPECT_EQ(acc.rays, 0);
    // Four 16-bit integer channels stay while 32-bit is off.
    RenderParamsInstance()._32bitRendering = 0;
    comms::cRender::DeleteTexture(acc.accumulation);
    acc.accumulation = comms::cRender::CreateRenderTexture(64, 32, 8, -1, false, 1);
    ASSERT_GE(acc.accumulation, 0);
    const int kept = acc.accumulation;
    acc.EnsureTargets();
    EXPECT_EQ(acc.accumulation, kept);
    acc.Release();
}

TEST_F(StillRenderGL, TwoFinalRendersGiveTheSamePicture) {
    Ball();
    RenderParams& r = RenderParamsInstance();
    // A sequence of one frame: the rays of a sequence, one picture.
    r.RenderFramesSeq = 1;
    r.NumFinalFrames = 1;
    r.MaxRenederSteps = 12;
    r.ViewSize = 1, r.ViewSizeX = 200, r.ViewSizeY = 160;
    const std::string dir = testing_support::MakeTempDir("stills");
    const std::string a = dir + "/a.png", b = dir + "/b.png";
    r.RenderResult.Set(a.c_str());
    RenderCurrentView();
    r.RenderResult.Set(b.c_str());
    RenderCurrentView();
    EXPECT_EQ(RenderAccumulatorInstance().rays, 12);
    comms::cImage first, second;
    ASSERT_TRUE(ui::LoadImageRGBA(first, a.c_str())) << LogText();
    ASSERT_TRUE(ui::LoadImageRGBA(second, b.c_str()));
    ASSERT_EQ(first.width, 200);
    ASSERT_EQ(first.height, 160);
    ASSERT_EQ(second.width, 200);
    const int64_t bytes = int64_t(200) * 160 * 4;
    int differing = 0, lit = 0;
    for (int64_t i = 0; i < bytes; ++i) differing += first.data[i] != second.data[i] ? 1 : 0;
    for (int64_t i = 0; i < bytes; i += 4) lit += first.data[i + 1] > 40 ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The ball shows in the middle of the picture.
    EXPECT_GT(lit, 2000);
    // The settings were written and the render's state is back.
    EXPECT_FALSE(app::Flags().renderingInProgress);
    EXPECT_TRUE(testing_support::PathExists(userData.path + "/rparam.xml"));
    // A still without a file of its own goes beside the sequences.
    r.RenderResult.Set("");
    r.SequenceName.Set("stills");
    RenderCurrentView();
    EXPECT_TRUE(testing_support::PathExists(userData.path + "/RenderedImages/stills/000000.jpg"));
}

TEST_F(StillRenderGL, TheProgressiveViewFillsInFrameByFrame) {
    Ball();
    RestartProgressiveRender(true);
    const comms::cColor blue(0, 0, 1, 1);
    for (int i = 0; i < 3; ++i) {
        Renderer()->Clear(true, true, &blue, 1.0f);
        ProgressiveRenderStep(true, true, true);
    }
    EXPECT_EQ(RenderAccumulatorInstance().rays, 3);
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    // The ball stands out of the same view rendered without it.
    VolumeObject* const ball = CurrentVolume;
    CurrentVolume = nullptr;
    RestartProgressiveRender(true);
    Renderer()->Clear(true, true, &blue, 1.0f);
    ProgressiveRenderStep(true, true, true);
    CurrentVolume = ball;
    comms::cImage empty;
    ASSERT_TRUE(Renderer()->ReadScreen(&empty));
    int covered = 0;
    const int c = kSize / 2;
    for (int y = c - 55; y < c + 55; ++y)
        for (int x = c - 55; x < c + 55; ++x) {
            if (std::hypot(float(x - c), float(y - c)) >= 55) continue;
            const uint8_t* q = screen.data + (y * screen.width + x) * 3;
            const uint8_t* e = empty.data + (y * empty.width + x) * 3;
            if (std::abs(int(q[0]) - int(e[0])) + std::abs(int(q[1]) - int(e[1])) + std::abs(int(q[2]) - int(e[2])) > 12)
                ++covered;
        }
    EXPECT_GT(covered, int(3.14f * 55 * 55 * 0.9f));
    RestartProgressiveRender(true);
    EXPECT_EQ(RenderAccumulatorInstance().rays, 0);
}

TEST_F(StillRenderGL, AVideoTurntableWritesItsFramesAndThePage) {
    Ball();
    testing_support::FakeDesktopOpener opener(userData.path);
    RenderParams& r = RenderParamsInstance();
    r.MaxRenederSteps = 4;
    r.AO_Percent = 30;
    TurnYT& t = TurnYTInstance();
    t.NumFramesInSequence = 3;
    {
        testing_support::ModalAnswers answers({1});
        UploadTurntableToVideoSite(0);
    }
    const std::string folder = userData.path + "/RenderedImages/";
    for (const char* name : {"temp_turn/000000.jpg", "temp_turn/000001.jpg", "temp_turn/000002.jpg", "upload.html"})
        EXPECT_TRUE(testing_support::PathExists(folder + name)) << name << LogText();
    EXPECT_FALSE(testing_support::PathExists(folder + "temp_turn/000003.jpg"));
    comms::cImage frame;
    ASSERT_TRUE(ui::LoadImageRGBA(frame, (folder + "temp_turn/000001.jpg").c_str()));
    EXPECT_EQ(frame.width, 400) << "the 640 x 480 frame kept inside the view";
    // The settings are the user's again.
    EXPECT_EQ(r.MaxRenederSteps, 4);
    EXPECT_EQ(r.RenderFramesSeq, 0);
    EXPECT_EQ(r.AO_Percent, 30.0f);
    t.NumFramesInSequence = 64;
}

}  // namespace
}  // namespace voxel
