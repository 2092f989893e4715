#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/core/log.h"
#include "comms/render/lifetime.h"
#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "scene/model/paint_scene.h"
#include "tests/comms/render/recording_renderer.h"

namespace scene {
namespace {

// Records texture creation, deletion, target switches and clears as one
// event list; sizes can be rounded and creations made to fail.
class TargetRecorder : public render_testing::RecordingRenderer {
public:
    std::vector<std::string> events;
    int roundTo = 0;   // > 0: sizes rounded up to a multiple of it
    int failNext = -1; // the creation with this number (from 0) fails
    int creations = 0;

    int CreateTexture(int w, int h, int format, bool cube, int) override {
        EXPECT_EQ(format, 4);
        EXPECT_FALSE(cube);
        if (creations++ == failNext) {
            events.push_back("create fail");
            return -1;
        }
        if (roundTo > 0) w = (w + roundTo - 1) / roundTo * roundTo, h = (h + roundTo - 1) / roundTo * roundTo;
        const int t = AddTexture(w, h, 1, true);
        events.push_back("create " + std::to_string(t) + " " + std::to_string(w) + "x" + std::to_string(h));
        return t;
    }
    void DeleteTexture(int t) override { events.push_back("delete " + std::to_string(t)); }
    void SetTextureSampler(int t, int state) override {
        // Linear filter, repeat on all three axes.
        EXPECT_EQ(state, kSamplerBase + 1 * 27) << "texture " << t;
    }
    void SetRenderTargets(const int* t, int n, int depth, const int*) override {
        EXPECT_EQ(depth, -1);
        events.push_back(n == 1 ? "target " + std::to_string(t[0]) : "target back");
    }
    void Clear(bool colour, bool depth, const comms::cColor* c, float) override {
        EXPECT_TRUE(colour);
        EXPECT_FALSE(depth);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->r + c->g + c->b + c->a, 0.0f);
        events.push_back("clear");
    }
};

MRenderTarget* AddTarget(PaintScene& s, int w, int h, bool external = false) {
    auto* rt = new MRenderTarget;
    rt->rtSizeX = w, rt->rtSizeY = h, rt->UseExternalTexture = external;
    s.RenderTargets.Add(rt);
    return rt;
}

struct RenderTargetsTest : ::testing::Test {
    TargetRecorder renderer;
    PaintScene scene;
    void TearDown() override {
        // The scene releases its textures through the renderer.
        scene.Clear(true);
    }
};

TEST_F(RenderTargetsTest, MissingTexturesAreCreatedAndCleared) {
    MRenderTarget* rt = AddTarget(scene, 512, 256);
    scene.CreateRenderTargets(-1);
    // Normal, colour, specular; then each cleared as the only target.
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"create 0 512x256", "create 1 512x256", "create 2 512x256",
                                                         "target 0", "clear", "target back", "target 1", "clear",
                                                         "target back", "target 2", "clear", "target back"}));
    EXPECT_EQ(rt->Textures[kNormalTexture], 0);
    EXPECT_EQ(rt->Textures[kColourTexture], 1);
    EXPECT_EQ(rt->Textures[kSpecularTexture], 2);

    // Again with -1: everything exists, nothing happens.
    renderer.events.clear();
    scene.CreateRenderTargets(-1);
    EXPECT_TRUE(renderer.events.empty());
}

TEST_F(RenderTargetsTest, IndexRecreatesFromThereOnAndSkipsExternalTargets) {
    MRenderTarget* a = AddTarget(scene, 64, 64);
    MRenderTarget* ext = AddTarget(scene, 64, 64, true);
    MRenderTarget* b = AddTarget(scene, 32, 32);
    ext->Textures[0] = 77;  // the external picture's texture is not the scene's
    scene.CreateRenderTargets(-1);
    const int a0 = a->Textures[0], b0 = b->Textures[0], b1 = b->Textures[1], b2 = b->Textures[2];
    EXPECT_EQ(ext->Textures[0], 77);

    renderer.events.clear();
    scene.CreateRenderTargets(1);
    std::vector<std::string> deletes;
    int creates = 0;
    for (const std::string& e : renderer.events) {
        if (e.rfind("delete", 0) == 0) deletes.push_back(e);
        if (e.rfind("create", 0) == 0) ++creates;
    }
    EXPECT_EQ(deletes, (std::vector<std::string>{"delete " + std::to_string(b0), "delete " + std::to_string(b1),
                                                 "delete " + std::to_string(b2)}));
    EXPECT_EQ(creates, 3);
    EXPECT_EQ(a->Textures[0], a0);
    EXPECT_EQ(ext->Textures[0], 77);
    EXPECT_NE(b->Textures[0], b0);

    renderer.events.clear();
    scene.CreateRenderTargets(0);
    creates = 0;
    for (const std::string& e : renderer.events) creates += e.rfind("create", 0) == 0;
    EXPECT_EQ(creates, 6);
    ext->Textures[0] = -1;
}

// A target that has lost its size (a damaged scene) gets no textures made;
// the ones recreated from an index are deleted once and leave no handle
// behind, so the next call deletes nothing.
TEST_F(RenderTargetsTest, ATargetWithoutSizeKeepsNoDeletedHandles) {
    MRenderTarget* rt = AddTarget(scene, 64, 64);
    scene.CreateRenderTargets(-1);
    rt->rtSizeX = 0;
    renderer.events.clear();
    scene.CreateRenderTargets(0);
    // Colour, normal, specular: the deletion order.
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"delete 1", "delete 0", "delete 2"}));
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(rt->Textures[slot], -1) << slot;
    renderer.events.clear();
    scene.CreateRenderTargets(0);
    EXPECT_TRUE(renderer.events.empty());
}

TEST_F(RenderTargetsTest, SizeTakenFromTheTextureTheDeviceMade) {
    renderer.roundTo = 256;
    MRenderTarget* rt = AddTarget(scene, 1000, 300);
    scene.CreateRenderTargets(-1);
    EXPECT_EQ(rt->rtSizeX, 1024);
    EXPECT_EQ(rt->rtSizeY, 512);
}

TEST_F(RenderTargetsTest, FailedTextureIsReportedAndTheOthersMade) {
    static std::vector<std::string> boxes, logged;
    boxes.clear(), logged.clear();
    testing_support::ScriptedDialogs dialogs;
    dialogs.message = [](const win32::MessageBoxRequest& r) {
        boxes.push_back(r.caption);
        return 0;
    };
    comms::SetLogListener([](const char* entry) { logged.push_back(entry); });
    renderer.failNext = 1;  // the colour texture
    MRenderTarget* rt = AddTarget(scene, 128, 128);
    scene.CreateRenderTargets(-1);
    comms::SetLogListener(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Critical error.");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Unable to create render target. It is possible to lack of video-memory.\r\n");
    EXPECT_EQ(rt->Textures[kColourTexture], -1);
    EXPECT_NE(rt->Textures[kNormalTexture], -1);
    EXPECT_NE(rt->Textures[kSpecularTexture], -1);
    EXPECT_EQ(rt->rtSizeX, 128);  // no colour texture to take the size from
}

TEST_F(RenderTargetsTest, EmptyListAndOutOfRangeIndexDoNothing) {
    scene.CreateRenderTargets(-1);
    scene.CreateRenderTargets(0);
    AddTarget(scene, 16, 16);
    scene.CreateRenderTargets(5);
    scene.CreateRenderTargets(-7);
    EXPECT_TRUE(renderer.events.empty());
}

}  // namespace
}  // namespace scene
