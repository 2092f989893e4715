// The render tool: its scene chunk, the shadow light, the light reset and
// the render frame widget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "app/startup/app_flags.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/render_tool.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/draw2d.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using voxel::ExtraLight;
using voxel::RenderParams;

class RenderToolTest : public testing::Test {
protected:
    void SetUp() override { Params().ResetMembers(&Params()); }
    void TearDown() override {
        Params().ResetMembers(&Params());
        Params().ShadowLight = -1;
        comms::RenderSystem::ResetForNewRenderer();
    }
    // Draws whose vertices carry the colour (0xAARRGGBB, stored as the
    // bytes R, G, B, A).
    int DrawsInColour(uint32_t colour) const {
        const uint8_t bytes[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 24)};
        int n = 0;
        for (const render_testing::RecordedDraw& d : renderer.draws)
            for (size_t i = 0; i + 4 <= d.vertices.size(); i += 4)
                if (std::memcmp(d.vertices.data() + i, bytes, 4) == 0) {
                    ++n;
                    break;
                }
        return n;
    }
    render_testing::RecordingRenderer renderer;
    static RenderParams& Params() { return voxel::RenderParamsInstance(); }
    static ExtraLight* AddLight(float power, float xPos = 45) {
        auto* l = new ExtraLight();
        l->Power = power;
        l->xPos = xPos;
        Params().Lights.Add(l);
        return l;
    }
    paint::RenderTool tool;
};

TEST_F(RenderToolTest, ChunkRoundTripsTheSettings) {
    RenderParams& r = Params();
    r.RealtimeRender = 1;
    r.ShowRetopoMesh = 1;
    r._32bitRendering = 1;
    r.ViewSize = 1;  // a custom size is saved
    r.ViewSizeX = 800;
    AddLight(0.5f, -30)->Color = 0xFF102030u;
    AddLight(0.25f, 120)->Light_Scatter = 0.5f;
    EXPECT_EQ(tool.GetSceneChunkTag(), paint::kRenderChunkTag);
    MemoryBinStream s;
    tool.WriteSceneChunk(&s);
    const uint32_t n = *reinterpret_cast<const uint32_t*>(s.Data());
    EXPECT_EQ(int(n) + 4, s.Size());
    EXPECT_EQ(s.Data()[s.Size() - 1], 0);

    r.ResetMembers(&r);
    EXPECT_EQ(r.ViewSizeX, 640);
    EXPECT_EQ(r.Lights.Count(), 0);
    s.SetReadPos(0);
    tool.ReadSceneChunk(&s);
    EXPECT_TRUE(r.RealtimeRender && r.ShowRetopoMesh && r._32bitRendering);
    EXPECT_EQ(r.ViewSizeX, 800);
    ASSERT_EQ(r.Lights.Count(), 2);
    EXPECT_EQ(r.Lights[0]->xPos, -30.0f);
    EXPECT_EQ(r.Lights[0]->Power, 0.5f);
    EXPECT_EQ(r.Lights[0]->Color, 0xFF102030u);
    EXPECT_EQ(r.Lights[1]->xPos, 120.0f);
    EXPECT_EQ(r.Lights[1]->Light_Scatter, 0.5f);
    EXPECT_EQ(r.Lights[1]->yPos, 45.0f);
}

TEST_F(RenderToolTest, DamagedChunksLeaveTheDefaults) {
    MemoryBinStream good;
    Params().ViewSizeX = 1000;
    tool.WriteSceneChunk(&good);
    struct Case {
        const char* what;
        uint32_t n;  // the stored length, 0 keeps the written one
        const char* text;
    } cases[] = {
        {"length past the chunk", 0x7FFFFFFFu, nullptr},
        {"not XML", 0, "<<<"},
        {"too short", 0, ""},
    };
    for (const Case& c : cases) {
        MemoryBinStream bad;
        if (c.text && !*c.text) {
            bad.WriteWORD(3);
        } else if (c.text) {
            bad.WriteDWORD(int(std::strlen(c.text)) + 1);
            bad.Write(c.text, int(std::strlen(c.text)) + 1);
        } else {
            bad.Write(good.Data(), good.Size());
            std::memcpy(bad.Data(), &c.n, 4);
        }
        Params().ViewSizeX = 1000;
        AddLight(1);
        bad.SetReadPos(0);
        tool.ReadSceneChunk(&bad);
        EXPECT_EQ(Params().ViewSizeX, 640) << c.what;
        EXPECT_EQ(Params().Lights.Count(), 0) << c.what;
    }
}

// The frame folder and the still's file that a scene's chunk names stay
// inside the user data folder's "RenderedImages/": a name that leads out
// (absolute, up the folders, a drive, through a link made inside) keeps only
// its last part there, none when that is no plain name; names inside stay.
TEST_F(RenderToolTest, NamesFromAChunkStayInsideRenderedImages) {
    testing_support::TempUserDataFolder user;
    std::filesystem::create_directories(user.path + "/RenderedImages/spin");
    std::filesystem::create_directories(user.path + "/elsewhere");
    std::filesystem::create_directory_symlink(user.path + "/elsewhere", user.path + "/RenderedImages/out");
    const struct {
        std::string name, kept;
    } cases[] = {
        {"spin/round", "spin/round"},
        {"still.png", "still.png"},
        {user.path + "/elsewhere/shot.png", "shot.png"},
        {"../../../../../../../../home/someone/Pictures/holiday.jpg", "holiday.jpg"},
        {"spin/../../outside", "outside"},
        {"..\\..\\outside", "outside"},
        {"C:\\frames", "frames"},
        {"out", ""},
        {"out/shot.png", "shot.png"},
        {"a//b", "b"},
        {"../..", ""},
        {"spin/", ""},
    };
    RenderParams& r = Params();
    for (const auto& c : cases)
        for (const bool still : {true, false}) {
            r.ResetMembers(&r);
            r.RenderFramesSeq = still ? 0 : 1;
            (still ? r.RenderResult : r.SequenceName).Set(c.name.c_str());
            MemoryBinStream s;
            tool.WriteSceneChunk(&s);
            r.ResetMembers(&r);
            s.SetReadPos(0);
            tool.ReadSceneChunk(&s);
            EXPECT_STREQ((still ? r.RenderResult : r.SequenceName).c_str(), c.kept.c_str())
                << c.name << (still ? " as the still's file" : " as the frame folder");
            EXPECT_EQ(r.resultFromFile, still ? c.kept : std::string());
        }
}

TEST_F(RenderToolTest, ShadowLightAndLightReset) {
    EXPECT_EQ(voxel::ShadowLightIndex(Params()), -1);
    AddLight(0.5f);
    AddLight(2);
    AddLight(2);
    EXPECT_EQ(voxel::ShadowLightIndex(Params()), 1);  // the first of the strongest
    Params().ShadowLight = 2;
    EXPECT_EQ(voxel::ShadowLightIndex(Params()), 2);
    Params().ShadowLight = 7;  // no such light: the strongest
    EXPECT_EQ(voxel::ShadowLightIndex(Params()), 1);
    Params().ShadowLight = -1;
    for (int i = 0; i < 3; ++i) Params().Lights[i]->Power = 0;
    EXPECT_EQ(voxel::ShadowLightIndex(Params()), -1);

    // The frame draws the surfaces lit by the chosen light and puts the
    // light direction and the display flags back.
    Params().Lights[1]->Power = 1;
    const float light[3] = {voxel::LightDirection[0], voxel::LightDirection[1], voxel::LightDirection[2]};
    voxel::CastShadows = false;
    tool.RenderScene();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(voxel::LightDirection[i], light[i]);
    EXPECT_FALSE(voxel::CastShadows);
    EXPECT_TRUE(voxel::VoxelSurfacePass);
    EXPECT_EQ(DrawsInColour(paint::kRenderFrameColour), 1);  // the yellow frame
    app::Flags().renderingInProgress = true;  // a final render draws no frame
    renderer.draws.clear();
    tool.RenderScene();
    app::Flags().renderingInProgress = false;
    EXPECT_EQ(DrawsInColour(paint::kRenderFrameColour), 0);

    tool.renderKey[0] = tool.renderKey[1] = 5;
    tool.ResetState();
    EXPECT_EQ(tool.renderKey[0], 0);
    ASSERT_EQ(Params().Lights.Count(), 1);
    EXPECT_EQ(Params().Lights[0]->Power, 1.0f);
    EXPECT_EQ(Params().Lights[0]->xPos, 45.0f);
    Params().RealtimeRender = 1;
    tool.RenderScene();
    EXPECT_EQ(tool.renderKey[0], paint::RenderTool::RenderStateKey());
    EXPECT_EQ(tool.renderKey[1], tool.renderKey[0]);
}

// "ShowDOFPlane" shows the plane the depth of field keeps sharp: the plane
// through forward x DOF_Shift facing the view, in front of the camera only.
TEST_F(RenderToolTest, TheFocusPlaneShowsWhileItsSwitchIsOn) {
    comms::cVec3 q[4];
    // Camera at z = 50 looking down -z, 90 degrees: the plane z = -10 lies 60
    // in front, 60 wide on each side of the axis.
    ASSERT_TRUE(voxel::FocusPlaneCorners(comms::cVec3(0, 0, 50), comms::cVec3(0, 0, -1), comms::cVec3(1, 0, 0),
                                         comms::cVec3(0, 1, 0), 90, 0.1f, 10, q));
    const float want[4][3] = {{-60, -60, -10}, {60, -60, -10}, {60, 60, -10}, {-60, 60, -10}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(q[k].x, want[k][0], 1e-3f) << k;
        EXPECT_NEAR(q[k].y, want[k][1], 1e-3f) << k;
        EXPECT_NEAR(q[k].z, want[k][2], 1e-3f) << k;
    }
    // Behind the camera: none.
    EXPECT_FALSE(voxel::FocusPlaneCorners(comms::cVec3(0, 0, 50), comms::cVec3(0, 0, -1), comms::cVec3(1, 0, 0),
                                          comms::cVec3(0, 1, 0), 90, 0.1f, -60, q));

    comms::cViewer camera;
    const float view[4] = {0, 0, 400, 200};
    camera.SetLookAt(comms::cVec3(0, 0, 50), comms::cVec3(0, 0, 0), 60, view, 0.1f, 1000);
    comms::cRender::SetCurrentCamera(&camera);
    struct Case {
        uint8_t on;
        float shift;
        bool drawn;
    } cases[] = {{0, 10, false}, {1, 10, true}, {1, -60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << int(c.on) << " shift " << c.shift);
        Params().ShowDOFPlane = c.on;
        Params().DOF_Shift = c.shift;
        renderer.draws.clear();
        tool.RenderScene();
        EXPECT_EQ(DrawsInColour(paint::kFocusPlaneEdge) > 0, c.drawn);
        EXPECT_EQ(DrawsInColour(paint::kRenderFrameColour), 1);
        if (!c.drawn) continue;
        // The fill covers the whole square: 60 in front, 60 * tan(30) on each
        // side of the axis, at z = -10 (points near all four corners).
        const float h = 60.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 0.9f;
        const float probes[4][2] = {{h, -h * 0.5f}, {-h, h * 0.5f}, {h, h}, {-h, -h}};
        for (const auto& q : probes) {
            bool covered = false;
            for (const render_testing::RecordedDraw& d : renderer.draws) {
                if (d.stride != int(sizeof(comms::BatchVertex))) continue;
                for (int i = 0; i + 2 < d.vertexCount && !covered; i += 3) {
                    const auto& a = d.Vertex<comms::BatchVertex>(i);
                    const auto& b = d.Vertex<comms::BatchVertex>(i + 1);
                    const auto& e = d.Vertex<comms::BatchVertex>(i + 2);
                    if (std::fabs(a.z + 10) > 1e-3f || a.color[3] != 0x40) continue;
                    auto side = [&](const auto& p0, const auto& p1) {
                        return (p1.x - p0.x) * (q[1] - p0.y) - (p1.y - p0.y) * (q[0] - p0.x);
                    };
                    const float s0 = side(a, b), s1 = side(b, e), s2 = side(e, a);
                    covered = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
                }
            }
            EXPECT_TRUE(covered) << q[0] << ", " << q[1];
        }
    }
    comms::cRender::SetCurrentCamera(nullptr);
}

TEST_F(RenderToolTest, FrameWidgetFollowsTheViewAndIsForgottenOnLeave) {
    ui::BaseWidget frame, companion;
    voxel::RenderFrameWidget = &frame;
    voxel::RenderFrameCompanion = &companion;
    tool.OnActivate();
    EXPECT_TRUE(tool.IsActive());
    tool.ProcessInput();
    float view[4], placed[4];
    ui::GetViewportRect(view);
    voxel::PlaceRenderFrame(view, placed);
    EXPECT_EQ(frame.X, placed[0]);
    EXPECT_EQ(frame.Width, placed[2]);
    EXPECT_EQ(frame.Height, placed[3]);
    EXPECT_STREQ(tool.GetRoomName(), "Render");
    EXPECT_STREQ(tool.GetClassName(), "RenderTool");
    tool.OnDeactivate();
    EXPECT_FALSE(tool.IsActive());
    EXPECT_EQ(voxel::RenderFrameWidget, nullptr);
    EXPECT_EQ(voxel::RenderFrameCompanion, nullptr);
}


// Moving a light restarts the render frame by frame while the button holds
// the drag; once it is let go the render settles again. An empty light list
// gets one default light, and only one.
TEST_F(RenderToolTest, ALetGoLightLetsTheRenderSettleAndAnEmptyListGetsOneLight) {
    RenderParams& r = Params();
    ASSERT_EQ(r.Lights.Count(), 0);
    app::SetHeldLeftButton(false);
    tool.ProcessInput();
    tool.ProcessInput();
    ASSERT_EQ(r.Lights.Count(), 1);
    EXPECT_EQ(r.Lights[0]->Power, 1.0f);

    r.Lights[0]->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("xPos"));
    EXPECT_EQ(r.LightEditIndex, 0);
    app::SetHeldLeftButton(true);  // the slider still held
    tool.ProcessInput();
    const int32_t held1 = paint::RenderTool::RenderStateKey(), held2 = paint::RenderTool::RenderStateKey();
    EXPECT_NE(held1, held2);
    EXPECT_EQ(r.LightEditIndex, 0);

    app::SetHeldLeftButton(false);  // let go
    tool.ProcessInput();
    const int32_t free1 = paint::RenderTool::RenderStateKey(), free2 = paint::RenderTool::RenderStateKey();
    EXPECT_EQ(free1, free2);
    tool.ProcessInput();
    EXPECT_EQ(r.LightEditIndex, -1);
    EXPECT_EQ(r.Lights.Count(), 1);
}

}  // namespace
