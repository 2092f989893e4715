// The voxel room's still renderer on the OpenGL renderer: the accumulation
// targets in the precision asked for, a final render of a ball that comes out
// the same twice, the right way up and fills the progressive view; the end at
// the ray limit, the stop keys, no picture of an empty render; and a model
// imported for painting shown, shadowed and rendered without any volume.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/app_flags.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "paint/tools/render_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/dirty_faces.h"
#include "scene/draw/scene_draw.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "voxel/core/volume.h"
#include "voxel/render/progressive_render.h"
#include "voxel/render/render_accumulator.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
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
    // A folder of the test's own, gone with the user data folder.
    std::string Scratch(const char* name) {
        const std::string path = userData.path + "/" + name;
        mkdir(path.c_str(), 0777);
        return path;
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
    const std::string dir = Scratch("stills");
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
    // Every render, the progressive frames too, leaves its settings behind.
    EXPECT_TRUE(testing_support::PathExists(userData.path + "/rparam.xml"));
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    // The ball stands out of the same view rendered without it.
    VoxTreeBranch* const layer = VoxLayerTree.ChildObjects[0];
    layer->Visible = false;
    RestartProgressiveRender(true);
    Renderer()->Clear(true, true, &blue, 1.0f);
    ProgressiveRenderStep(true, true, true);
    layer->Visible = true;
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

// The share of a picture's pixels that differ from its background (the
// colour of its corner) and the mean row of those pixels, rows counted from
// the bottom.
struct LitPixels {
    double share = 0, meanRow = 0;
};
LitPixels CountLit(const comms::cImage& image, int bytesPerPixel) {
    LitPixels out;
    int64_t lit = 0;
    double rows = 0;
    const uint8_t* corner = image.data;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.data + (int64_t(y) * image.width + x) * bytesPerPixel;
            if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 24)
                ++lit, rows += y;
        }
    out.share = double(lit) / double(std::max(1, image.width * image.height));
    out.meanRow = lit ? rows / double(lit) : 0;
    return out;
}

// A still of one picture with the given rays, written to file.
void AskForStill(const std::string& file, int rays) {
    RenderParams& r = RenderParamsInstance();
    r.RenderFramesSeq = rays > 0 ? 1 : 0;
    r.NumFinalFrames = 1;
    if (rays > 0) r.MaxRenederSteps = rays;
    r.ViewSize = 1, r.ViewSizeX = 200, r.ViewSizeY = 160;
    r.RenderResult.Set(file.c_str());
}

TEST_F(StillRenderGL, AStillIsWrittenTheRightWayUp) {
    Ball();
    // The ball above the middle of the view, whole in the picture's frame.
    const float viewport[4] = {0, 0, float(kSize), float(kSize)};
    camera.SetLookAt(comms::cVec3(24, 14, 124), comms::cVec3(24, 14, 24), 40.0f, viewport, 1.0f, 1000.0f);
    const std::string file = Scratch("stills") + "/up.png";
    AskForStill(file, 12);
    RenderCurrentView();
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, file.c_str())) << LogText();
    const LitPixels lit = CountLit(picture, 4);
    EXPECT_GT(lit.share, 0.05);
    EXPECT_GT(lit.meanRow, picture.height * 0.6) << "the ball shows in the upper part of the picture";
}

TEST_F(StillRenderGL, AStillEndsAtTheRayLimit) {
    Ball();
    // The default still asks for 3000 rays; the 16-bit accumulation takes
    // 320, and the render ends there with the whole picture.
    const std::string file = Scratch("stills") + "/limit.png";
    AskForStill(file, 0);
    RenderParamsInstance().WithoutShadow = 1;  // no part here; the rays go faster
    RenderCurrentView();
    EXPECT_EQ(RenderAccumulatorInstance().rays, 320);
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, file.c_str())) << LogText();
    EXPECT_GT(CountLit(picture, 4).share, 0.05);
}

// The render settings through a scene file, as a scene from anybody brings
// them: saved with the render tool's chunk (which holds the still's file
// for a single picture, the frames' folder for a sequence), then opened;
// then the quick still of AskForStill, keeping the names the scene gave.
void ThroughASceneFile(const std::string& path, bool sequence) {
    RenderParams& r = RenderParamsInstance();
    r.RenderFramesSeq = sequence ? 1 : 0;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&paint::GetRenderTool(), "RenderTool");
    scene::PaintScene saved;
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    r.ResetMembers(&r);
    scene::PaintScene opened;
    scene::LoadSceneFile(opened, path.c_str());
    paint::ResetToolRegistryForTests();
    const std::string result = r.RenderResult.c_str();
    AskForStill(result, 4);
}

bool IsPng(const std::string& path) { return testing_support::ReadFile(path).rfind("\x89PNG", 0) == 0; }

// The names a scene gives the render stay inside RenderedImages, however
// they lead out: the person's own picture elsewhere is never touched, the
// still and the frames go inside under their own names. A file there
// already is replaced only once the person says so; "No" offers the save
// dialog instead.
TEST_F(StillRenderGL, ASceneNamesNoFileOutsideRenderedImagesAndReplacesNoneUnasked) {
    Ball();
    const std::string pictures = Scratch("pictures"), chosen = Scratch("chosen") + "/mine.png";
    const std::string precious = pictures + "/holiday.png", inside = userData.path + "/RenderedImages/holiday.png";
    testing_support::PutFile(pictures, "holiday.png", "the person's own picture");
    testing_support::PutFile(userData.path, "RenderedImages/holiday.png", "an earlier render");
    const std::string up = "../../../../../../../../../../..";
    const std::string scene = userData.path + "/hostile.qx";
    RenderParams& r = RenderParamsInstance();
    AskForStill(up + precious, 4);
    ThroughASceneFile(scene, false);
    EXPECT_STREQ(r.RenderResult.c_str(), "holiday.png");

    // The file of the scene's name is there: asked, "No", the dialog.
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> proposed;
    dialogs.file = [&](const win32::FileDialogRequest& request) {
        proposed.push_back(request.fileName);
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = chosen;
        return a;
    };
    {
        testing_support::ModalAnswers answers({2});
        RenderCurrentView();
        ASSERT_EQ(answers.asked.size(), 1u) << LogText();
        EXPECT_EQ(answers.asked[0].rfind("#" + inside + "\n", 0), 0u) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find(ui::GetLocalizedText("RENDER_RESULT_EXISTS")), std::string::npos);
    }
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed[0].substr(proposed[0].find_last_of("/\\") + 1), "holiday.png") << proposed[0];
    EXPECT_TRUE(IsPng(chosen)) << LogText();
    EXPECT_EQ(testing_support::ReadFile(inside), "an earlier render");
    std::string result = r.RenderResult.c_str();
    std::replace(result.begin(), result.end(), '\\', '/');
    EXPECT_EQ(result, chosen);
    // The chosen file is the person's: the next render replaces it unasked.
    std::remove(chosen.c_str());
    {
        testing_support::ModalAnswers answers({1});
        RenderCurrentView();
        EXPECT_TRUE(answers.asked.empty()) << answers.asked[0];
    }
    EXPECT_TRUE(IsPng(chosen));

    // Opened again: "Yes" replaces the earlier render, and the name asks no
    // more.
    AskForStill(up + precious, 4);
    ThroughASceneFile(scene, false);
    {
        testing_support::ModalAnswers answers({1});
        RenderCurrentView();
        EXPECT_EQ(answers.asked.size(), 1u);
        RenderCurrentView();
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    EXPECT_TRUE(IsPng(inside));

    // A sequence from the scene: its frames inside, under the folder's name.
    r.SequenceName.Set((up + pictures + "/frames").c_str());
    ThroughASceneFile(scene, true);
    EXPECT_STREQ(r.SequenceName.c_str(), "frames");
    r.NumFinalFrames = 2;
    RenderCurrentView();
    EXPECT_TRUE(testing_support::PathExists(userData.path + "/RenderedImages/frames/000001.jpg")) << LogText();
    EXPECT_EQ(testing_support::ReadFile(precious), "the person's own picture");
    EXPECT_FALSE(testing_support::PathExists(pictures + "/frames"));
    EXPECT_EQ(proposed.size(), 1u);
}

// A still whose file cannot be written is not lost without a word: the box
// says why and offers the save dialog, whose choice gets the picture and
// becomes the result file; given up, nothing is written.
TEST_F(StillRenderGL, AStillThatCannotBeWrittenIsToldAndOfferedTheSaveDialog) {
    Ball();
    const std::string dir = Scratch("stills"), chosen = dir + "/shot.png";
    const std::string kinds[] = {dir + "/shot.txt", Scratch("stills/locked") + "/shot.png"};
    chmod((dir + "/locked").c_str(), 0500);
    testing_support::ScriptedDialogs dialogs;
    int shown = 0;
    std::vector<std::string> proposed;
    dialogs.file = [&](const win32::FileDialogRequest& request) {
        ++shown;
        proposed.push_back(request.fileName);
        EXPECT_FALSE(request.open);
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = chosen;
        return a;
    };
    const char* whys[] = {"RENDER_NOT_WRITTEN_KIND", "RENDER_NOT_WRITTEN_DISK"};
    for (int k = 0; k < 2; ++k) {
        // A read-only folder does not hold back a process that may write anywhere.
        if (k == 1 && ::geteuid() == 0) continue;
        std::remove(chosen.c_str());
        shown = 0;
        AskForStill(kinds[k], 4);
        testing_support::ModalAnswers answers({1});
        RenderCurrentView();
        ASSERT_EQ(answers.asked.size(), 1u) << kinds[k] << LogText();
        EXPECT_EQ(answers.asked[0].rfind("#" + kinds[k] + "\n", 0), 0u) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find(ui::GetLocalizedText(whys[k])), std::string::npos) << answers.asked[0];
        EXPECT_EQ(shown, 1);
        // The name offered is the picture's own, as a picture file.
        ASSERT_EQ(proposed.size(), size_t(shown));
        EXPECT_EQ(proposed.back().substr(proposed.back().find_last_of("/\\") + 1), "shot.png") << proposed.back();
        proposed.clear();
        EXPECT_TRUE(IsPng(chosen)) << kinds[k];
        std::string result = RenderParamsInstance().RenderResult.c_str();
        std::replace(result.begin(), result.end(), '\\', '/');
        EXPECT_EQ(result, chosen);
        EXPECT_FALSE(testing_support::PathExists(kinds[k]));
    }
    // Cancelled: no dialog, nothing written.
    std::remove(chosen.c_str());
    shown = 0;
    AskForStill(kinds[0], 4);
    {
        testing_support::ModalAnswers answers({2});
        RenderCurrentView();
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(testing_support::PathExists(chosen));
    chmod((dir + "/locked").c_str(), 0700);
}

// A timer that, once the render has accumulated three rays, posts the press
// of a key as the keyboard would.
int PressedKey = 0;
win32::LRESULT PressAfterThreeRays(win32::HWND w, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    if (message == win32::WM_TIMER && PressedKey && RenderAccumulatorInstance().rays >= 3) {
        win32::PostMessage(w, win32::WM_KEYDOWN, win32::WPARAM(PressedKey), 0);
        win32::PostMessage(w, win32::WM_KEYUP, win32::WPARAM(PressedKey), 0);
        PressedKey = 0;
    }
    return win32::DefWindowProc(w, message, wParam, lParam);
}

TEST_F(StillRenderGL, EscapeOrSpaceStopsTheRenderAndKeepsItsPicture) {
    Ball();
    const std::string dir = Scratch("stills");
    struct Case {
        int key;
        bool escape;
    };
    for (const Case& c : {Case{0x1B, true}, Case{0x20, false}}) {
        SCOPED_TRACE(c.key);
        const std::string file = dir + "/stopped" + std::to_string(c.key) + ".png";
        AskForStill(file, 0);
        win32::HWND keys = win32::CreateHeadlessWindow("keys", 0, 0, 8, 8, PressAfterThreeRays);
        ASSERT_NE(keys, nullptr);
        win32::SetTimer(keys, 1, 10, nullptr);
        PressedKey = c.key;
        RenderCurrentView();
        win32::KillTimer(keys, 1);
        win32::DestroyWindow(keys);
        const int rays = RenderAccumulatorInstance().rays;
        EXPECT_GE(rays, 3);
        EXPECT_LT(rays, 320) << "the press ends the render after the current ray";
        EXPECT_EQ(PressedKey, 0);
        EXPECT_EQ(LastRenderStoppedByEscape(), c.escape);
        EXPECT_FALSE(app::Flags().renderingInProgress);
        // What was accumulated is kept.
        comms::cImage picture;
        ASSERT_TRUE(ui::LoadImageRGBA(picture, file.c_str())) << LogText();
        EXPECT_GT(CountLit(picture, 4).share, 0.05);
    }
}

TEST_F(StillRenderGL, ARenderThatDrewNothingWritesNoPicture) {
    const std::string dir = Scratch("stills");
    // An empty scene: no volume, no model.
    AskForStill(dir + "/empty.png", 12);
    RenderCurrentView();
    EXPECT_FALSE(testing_support::PathExists(dir + "/empty.png"));
    // A ball, with Escape pressed before the first ray.
    Ball();
    AskForStill(dir + "/none.png", 12);
    win32::PostMessage(window, win32::WM_KEYDOWN, win32::WPARAM(0x1B), 0);
    RenderCurrentView();
    EXPECT_EQ(RenderAccumulatorInstance().rays, 0);
    EXPECT_TRUE(LastRenderStoppedByEscape());
    EXPECT_FALSE(testing_support::PathExists(dir + "/none.png"));
    EXPECT_FALSE(testing_support::PathExists(userData.path + "/RenderedImages/000000.jpg"));
    // The next render draws again.
    AskForStill(dir + "/ball.png", 12);
    RenderCurrentView();
    EXPECT_TRUE(testing_support::PathExists(dir + "/ball.png"));
    EXPECT_FALSE(LastRenderStoppedByEscape());
}

TEST_F(StillRenderGL, ATurntableStoppedByEscapeOpensNoFolder) {
    Ball();
    RenderParams& r = RenderParamsInstance();
    r.MaxRenederSteps = 4;
    TurnScr& t = TurnScrInstance();
    t.NumFramesInSequence = 3;
    t.OpenPicturesFolder = 1;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        testing_support::FakeDesktopOpener opener(Scratch(escape ? "opener-a" : "opener-b"));
        // A tap: the key is up again when the render ends.
        if (escape) {
            win32::PostMessage(window, win32::WM_KEYDOWN, win32::WPARAM(0x1B), 0);
            win32::PostMessage(window, win32::WM_KEYUP, win32::WPARAM(0x1B), 0);
        }
        RenderTurntableSequence(1);
        EXPECT_EQ(LastRenderStoppedByEscape(), escape);
        const std::string opened = testing_support::WaitForRecord(opener.Record(), escape ? 1500 : 5000);
        if (escape)
            EXPECT_EQ(opened, "");
        else
            EXPECT_NE(opened.find("RenderedImages"), std::string::npos) << opened;
    }
    t.NumFramesInSequence = 64;
}

// The turntable's folder is named by the user: what it held before stays,
// the frames go in beside it.
TEST_F(StillRenderGL, ATurntableLeavesWhatItsFolderHeld) {
    Ball();
    RenderParams& r = RenderParamsInstance();
    r.MaxRenederSteps = 4;
    TurnScr& t = TurnScrInstance();
    t.NumFramesInSequence = 2;
    t.OpenPicturesFolder = 0;
    t.SequenceName.Set("mine");
    const std::string folder = Scratch("RenderedImages") + "/mine";
    mkdir(folder.c_str(), 0777);
    mkdir((folder + "/sketches").c_str(), 0777);
    for (const std::string& kept : {folder + "/notes.txt", folder + "/sketches/a.png"}) {
        FILE* f = std::fopen(kept.c_str(), "wb");
        ASSERT_TRUE(f) << kept;
        std::fputs("keep", f);
        std::fclose(f);
    }
    RenderTurntableSequence(1);
    EXPECT_TRUE(testing_support::PathExists(folder + "/notes.txt"));
    EXPECT_TRUE(testing_support::PathExists(folder + "/sketches/a.png"));
    EXPECT_TRUE(testing_support::PathExists(folder + "/000000.jpg"));
    t.NumFramesInSequence = 64;
    t.OpenPicturesFolder = 1;
    t.SequenceName.Set("render");
}

// A model imported for painting, with no volume in the scene.
class PaintedStillGL : public StillRenderGL {
protected:
    void SetUp() override {
        StillRenderGL::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scene::ResetSceneDrawState();
        scene::ResetDirtyFaceRenderer();
    }
    void TearDown() override {
        if (started) {
            scene::AppScene.Clear(true);
            scene::FreeUndoMakers();
            scene::ResetSceneDrawState();
            scene::ResetDirtyFaceRenderer();
        }
        StillRenderGL::TearDown();
    }
    // Square plates facing the camera (+z), each n x n quads: centre x, y,
    // depth z and side.
    struct Plate {
        float x, y, z, side;
    };
    void Plates(std::initializer_list<Plate> plates, int n = 8) {
        std::string obj;
        int first = 1;
        for (const Plate& p : plates) {
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    obj += "v " + std::to_string(p.x + p.side * (float(i) / n - 0.5f)) + " " +
                           std::to_string(p.y + p.side * (float(j) / n - 0.5f)) + " " + std::to_string(p.z) + "\n";
                    obj += "vt " + std::to_string(float(i) / n) + " " + std::to_string(float(j) / n) + "\n";
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int a = first + j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                    obj += "f";
                    for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
                    obj += "\n";
                }
            first += (n + 1) * (n + 1);
        }
        Open(obj);
    }
    void Open(const std::string& obj) {
        const std::string path = Scratch("painted") + "/model.obj";
        std::ofstream(path) << obj;
        testing_support::ModalAnswers answers({1});
        scene::OpenFromCommandLine(path.c_str());
        // The frame step points the stroke and draw code at the model.
        scene::CurrentPaintScene = &scene::AppScene;
    }
    // The mean brightness of the screen over the square of the given side
    // (pixels) around a point of the plane z = 0, seen from (0, 0, 10) (in
    // model units) with a field of 40 degrees.
    double Brightness(const comms::cImage& screen, float x, float y, int side = 16) {
        const float half = 10.0f * std::tan(20.0f * 3.14159265f / 180.0f);
        const int cx = int(kSize / 2 * (1 + x / half)), cy = int(kSize / 2 * (1 + y / half));
        double sum = 0;
        int n = 0;
        for (int v = cy - side / 2; v < cy + side / 2; ++v)
            for (int u = cx - side / 2; u < cx + side / 2; ++u) {
                if (u < 0 || v < 0 || u >= kSize || v >= kSize) continue;
                int c[3];
                Pixel(screen, u, v, c);
                sum += c[0] + c[1] + c[2], ++n;
            }
        return n ? sum / n : 0;
    }
};

// (One model a test: the tests' scene does not take a second import.)
TEST_F(PaintedStillGL, APaintedModelWithoutAVolumeShowsWithItsShadowAndRenders) {
    // A small plate hangs before a large one; the light comes from above.
    Plates({{0, 0, 0, 4}, {0, 1.3f, 2, 0.8f}});
    ASSERT_EQ(scene::AppScene.Faces.Count(), 128) << LogText();
    ASSERT_EQ(CurrentVolume, nullptr);
    ASSERT_EQ(VolumeList.Count(), 0);
    const float viewport[4] = {0, 0, float(kSize), float(kSize)};
    // The model is shown at its display scale.
    const float scale = scene::AppScene.DisplayScale;
    camera.SetLookAt(comms::cVec3(0, 0, 10 * scale), comms::cVec3(0, 0, 0), 40.0f, viewport, 0.1f * scale,
                     100.0f * scale);
    comms::cRender::SetCurrentCamera(&camera);
    comms::RenderSystem::SetupVPTM();
    const comms::cVec3 keptView = ViewLightDirection;
    const float kept[3] = {LightDirection[0], LightDirection[1], LightDirection[2]};
    const comms::cVec3 light = comms::cVec3(0, -1, 1) * (1.0f / std::sqrt(2.0f));
    ViewLightDirection = light;
    LightDirection[0] = light.x, LightDirection[1] = light.y, LightDirection[2] = light.z;

    // The render room's view: the model lit along the light, with its shadow.
    const comms::cColor black(0, 0, 0, 1);
    Renderer()->Clear(true, true, &black, 1.0f);
    DrawVolumesWithShadows(LightDirection, true, false);
    comms::RenderSystem::FlushAll();
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    // The shadow falls two units below the small plate; beside it, and as
    // far above the plate's middle, the large plate is lit.
    const double shadow = Brightness(screen, 0, -0.7f), beside = Brightness(screen, 1.4f, -0.7f),
                 above = Brightness(screen, 0, 0.7f);
    EXPECT_GT(beside, 60) << LogText();
    EXPECT_LT(shadow, beside * 0.8) << shadow << " " << beside << " " << above;
    EXPECT_LT(shadow, above * 0.8);
    ViewLightDirection = keptView;
    std::copy(kept, kept + 3, LightDirection);

    // The progressive render fills in with it.
    RestartProgressiveRender(true);
    for (int i = 0; i < 3; ++i) {
        Renderer()->Clear(true, true, &black, 1.0f);
        ProgressiveRenderStep(true, true, true);
    }
    EXPECT_EQ(RenderAccumulatorInstance().rays, 3);
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    EXPECT_GT(CountLit(screen, 3).share, 0.15);
    // And a final still holds it.
    const std::string file = Scratch("stills") + "/painted.png";
    AskForStill(file, 12);
    RenderParamsInstance().ViewSizeX = RenderParamsInstance().ViewSizeY = kSize;  // the plate and its surroundings
    RenderCurrentView();
    EXPECT_EQ(RenderAccumulatorInstance().rays, 12);
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, file.c_str())) << LogText();
    EXPECT_GT(CountLit(picture, 4).share, 0.15);
}

}  // namespace
}  // namespace voxel
