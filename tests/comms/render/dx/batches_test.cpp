// Immediate batches and the render facade over the stand-in device.

#include "comms/render/batches.h"

#include <string>
#include <vector>

#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/dx/dx_fixture.h"

using namespace comms;

namespace {

struct Draw {
    int primitive, count, shader;
};

class ScriptedDX : public cRenderDX {
public:
    int GetShader(const char* name, int, const char* defines) override {
        std::string key = std::string(name) + "|" + defines;
        if (!broken.empty() && key.find(broken) != std::string::npos) return -1;  // with its variants
        for (size_t i = 0; i < shaders.size(); ++i)
            if (shaders[i] == key) return int(i) + 100;
        shaders.push_back(key);
        return int(shaders.size()) + 99;
    }
    int GetShaderSampler(int shader, const char*) override { return shader >= 0 ? 0 : -1; }
    void SetShader(int shader) override {
        bound = shader;
        ++setShaderCalls;
    }
    void DrawVertices(int primitive, const void*, int count) override { draws.push_back({primitive, count, bound}); }
    const cStr* GetAdapterName() override { return &adapter; }
    std::string ShaderName(int h) const { return h >= 100 ? shaders[size_t(h - 100)] : "none"; }

    std::vector<std::string> shaders;
    std::string broken;
    std::vector<Draw> draws;
    int bound = -1, setShaderCalls = 0;
    cStr adapter{"Stand-in"};
};

class Batches : public dx_testing::DXFixture {
protected:
    Batches() {
        delete renderer;
        renderer = dx = new ScriptedDX();
    }
    void SetUp() override {
        DXFixture::SetUp();
        RegisterVertexFormats();
        RenderSystem::ResetForNewRenderer();
        camera.params.viewport[3] = 480;
        camera.UpdateCamera();
        cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        cRender::SetCurrentCamera(nullptr);
        RenderSystem::ResetForNewRenderer();
        DXFixture::TearDown();
    }
    ScriptedDX* dx;
    cViewer camera;
};

}  // namespace

TEST_F(Batches, ColoursAndScreenFlip) {
    RenderSystem::QueueScreenLineColor(5, 10, 6, 400, 0.5f, 0x80FF0000u);
    const ColoredVertex& v = RenderSystem::ScreenLines()[0];
    EXPECT_EQ(v.color[0], 0xFF);
    EXPECT_EQ(v.color[1], 0x00);
    EXPECT_EQ(v.color[2], 0x00);
    EXPECT_EQ(v.color[3], 0x80);
    EXPECT_FLOAT_EQ(v.y, 470);
    EXPECT_FLOAT_EQ(RenderSystem::ScreenLines()[1].y, 80);
    RenderSystem::QueueWorldLineColor({1, 2, 3}, {4, 5, 6}, 0xFF102030u);
    const ColoredVertex& w = RenderSystem::WorldLines()[0];
    EXPECT_FLOAT_EQ(w.y, 2);
    EXPECT_EQ(w.color[0], 0x10);
    EXPECT_EQ(w.color[2], 0x30);
    EXPECT_EQ(w.color[3], 0xFF);
}

TEST_F(Batches, QuadCoordinatesOnScreenAndInTheWorld) {
    const float r[4] = {0, 0, 1, 1};
    const cVec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    RenderSystem::QueueWorldQuadUV(p, r, 0xFFFFFFFFu);
    const BatchVertex& w0 = RenderSystem::WorldTriangles()[0];  // p0 comes first
    EXPECT_FLOAT_EQ(w0.u0, 0);
    EXPECT_FLOAT_EQ(w0.v0, 1);
    const uint32_t c[4] = {1, 2, 3, 4};
    RenderSystem::QueueScreenQuadUV(p, c, r);
    const cList<BatchVertex>& s = RenderSystem::ScreenTriangles();
    EXPECT_FLOAT_EQ(s[0].u0, 0);
    EXPECT_FLOAT_EQ(s[0].v0, 0);
    // Order p0, p2, p3, p0, p3, p1: the colours show it.
    const int order[6] = {0, 2, 3, 0, 3, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i].color[2], uint8_t(c[order[i]])) << i;
    EXPECT_FLOAT_EQ(s[1].y, 479);  // p2 at y 1 flipped
}

TEST_F(Batches, PointSquareCoversItsPixels) {
    RenderSystem::QueueScreenPointSquare(10.2f, 20.7f, 3, 0xFFFFFFFFu);
    const cList<BatchVertex>& s = RenderSystem::ScreenTriangles();
    ASSERT_EQ(s.count, 6);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const BatchVertex& v : s) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, 480 - v.y), y1 = std::max(y1, 480 - v.y);
    }
    EXPECT_EQ(x0, 9);
    EXPECT_EQ(y0, 20);
    EXPECT_EQ(x1, 12);
    EXPECT_EQ(y1, 23);
}

TEST_F(Batches, AutomaticFlushBoundaries) {
    for (int i = 0; i < 100; ++i) RenderSystem::QueueScreenTriangleColors({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 2, 3);
    EXPECT_EQ(RenderSystem::ScreenTriangles().count, 300);
    EXPECT_TRUE(dx->draws.empty());
    for (int i = 0; i < 200; ++i) RenderSystem::QueueWorldTriangleColor({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    for (int i = 0; i < 200; ++i) RenderSystem::QueueScreenLineColor(0, 0, 1, 1, 0, 1);
    RenderSystem::QueueScreenTriangleColors({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 2, 3);
    ASSERT_EQ(dx->draws.size(), 1u);
    EXPECT_EQ(dx->draws[0].count, 303);
    EXPECT_EQ(dx->draws[0].primitive, PrimTriangles);
    EXPECT_EQ(dx->ShaderName(dx->draws[0].shader), "RenderSystem|#define SCREEN_SPACE");
    EXPECT_EQ(RenderSystem::ScreenTriangles().count, 0);
    EXPECT_EQ(RenderSystem::WorldTriangles().count, 600);
    EXPECT_EQ(RenderSystem::ScreenLines().count, 400);

    for (int i = 0; i < 10000; ++i) RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    EXPECT_EQ(dx->draws.size(), 1u);
    RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    ASSERT_EQ(dx->draws.size(), 2u);
    EXPECT_EQ(dx->draws[1].count, 20002);
    EXPECT_EQ(dx->draws[1].primitive, PrimLines);
    EXPECT_EQ(dx->ShaderName(dx->draws[1].shader), "Colored|");
    EXPECT_EQ(RenderSystem::WorldLines().count, 0);
}

TEST_F(Batches, FlushOrderEmptyBatchesAndOverride) {
    RenderSystem::Flush(false, false, false, false);
    EXPECT_EQ(dx->shaders.size(), 4u);  // made on the first flush whatever the flags
    EXPECT_TRUE(dx->draws.empty());
    int calls = dx->setShaderCalls;
    RenderSystem::FlushAll();  // all empty
    EXPECT_EQ(dx->setShaderCalls, calls);

    RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    RenderSystem::QueueScreenLineColor(0, 0, 1, 1, 0, 1);
    RenderSystem::QueueWorldTriangleColor({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    RenderSystem::QueueScreenTriangleColors({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 2, 3);
    RenderSystem::FlushAll();
    ASSERT_EQ(dx->draws.size(), 4u);
    EXPECT_EQ(dx->ShaderName(dx->draws[0].shader), "RenderSystem|#define SCREEN_SPACE");
    EXPECT_EQ(dx->ShaderName(dx->draws[1].shader), "RenderSystem|#define WORLD_SPACE");
    EXPECT_EQ(dx->ShaderName(dx->draws[2].shader), "LinesPointsUI|");
    EXPECT_EQ(dx->ShaderName(dx->draws[3].shader), "Colored|");

    // -1 sets no override: the batch keeps its own shader.
    RenderSystem::SetShaderOverride(-1);
    RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    RenderSystem::FlushAll();
    ASSERT_EQ(dx->draws.size(), 5u);
    EXPECT_EQ(dx->ShaderName(dx->draws[4].shader), "Colored|");
    dx->draws.clear();
    RenderSystem::SetShaderOverride(7);
    RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    RenderSystem::QueueScreenTriangleColors({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 2, 3);
    calls = dx->setShaderCalls;
    RenderSystem::FlushAll();
    EXPECT_EQ(dx->setShaderCalls, calls);
    ASSERT_EQ(dx->draws.size(), 2u);
    EXPECT_EQ(dx->draws[0].shader, 7);
    EXPECT_EQ(dx->draws[1].shader, 7);
    EXPECT_EQ(RenderSystem::WorldLines().count, 0);
    // After the reset the batches bind their own shaders again.
    RenderSystem::ResetShaderOverride();
    RenderSystem::QueueWorldLineColor({0, 0, 0}, {1, 1, 1}, 1);
    RenderSystem::FlushAll();
    ASSERT_EQ(dx->draws.size(), 3u);
    EXPECT_EQ(dx->ShaderName(dx->draws[2].shader), "Colored|");
}

TEST_F(Batches, RadeonEdgeIsCaseSensitive) {
    const float rect[4] = {10, 10, 50, 40};
    auto rightEndY = [&] {
        RenderSystem::ScreenLines().count = 0;
        RenderSystem::QueueScreenRectFrame(rect, 0, 1);
        return RenderSystem::ScreenLines()[5].y;
    };
    float plain = rightEndY();
    EXPECT_FLOAT_EQ(plain, 470);
    RenderSystem::ResetForNewRenderer();
    dx->adapter = "ATI Radeon X1900";
    EXPECT_FLOAT_EQ(rightEndY(), plain);
    RenderSystem::ResetForNewRenderer();
    dx->adapter = "ATI RADEON X1900";
    EXPECT_FLOAT_EQ(rightEndY(), plain - 1);
    dx->adapter = "Stand-in";  // remembered for the run
    EXPECT_FLOAT_EQ(rightEndY(), plain - 1);
}

TEST_F(Batches, FacadeConveniences) {
    EXPECT_EQ(RenderSystem::GetShaderConstant(-1, "x"), -1);
    int calls = dx->setShaderCalls;
    EXPECT_EQ(RenderSystem::SetShaderFloat(-1, 0, 1.0f), 0);
    EXPECT_EQ(dx->setShaderCalls, calls);
    dx->broken = "Broken";
    EXPECT_EQ(dx->ShaderName(RenderSystem::GetScreenShader("Broken")), "hud_smooth|#define SCREEN_SPACE");
    EXPECT_EQ(RenderSystem::GetVideoMemorySize(), 268435456);
    EXPECT_EQ(GetScrollerWidth(), 16);
    int s = RenderSystem::GetSamplerLinearClamp();
    EXPECT_EQ(RenderSystem::GetSamplerLinearClamp(), s);
    EXPECT_NE(RenderSystem::GetSamplerTrilinearWrap(), s);
    EXPECT_EQ(RenderSystem::GetCamera(), &camera);
    cMat4 m = cMat4::ScalingXYZ(2, 2, 2);
    RenderSystem::SetSceneParams(m);
    EXPECT_FLOAT_EQ(RenderSystem::GetSceneParams()->m[0], 2);
    RenderSystem::SetupVPTM();
    EXPECT_TRUE(RenderSystem::GetSceneParams()->ApproxEqual(camera.viewProjection, 0));
}

TEST(SwapRedBlue, OnlyFourByteTexels) {
    cImage rgba;
    rgba.Create(4, 2, 1, 1, 1);
    for (int i = 0; i < 8; ++i) rgba.data[i] = uint8_t(i);
    EXPECT_EQ(SwapRedBlue(rgba), 2);
    EXPECT_EQ(rgba.data[0], 2);
    EXPECT_EQ(rgba.data[2], 0);
    cImage rgb;
    rgb.Create(3, 2, 1, 1, 1);
    for (int i = 0; i < 6; ++i) rgb.data[i] = uint8_t(i);
    EXPECT_EQ(SwapRedBlue(rgb), 0);
    EXPECT_EQ(rgb.data[0], 0);
    EXPECT_EQ(SwapRedBluePixels(nullptr, 5), 0);
}

TEST(ScreenBatchesWithoutCamera, DoNotCrash) {
    ASSERT_EQ(cRender::GetCurrentCamera(), nullptr);
    RenderSystem::QueueScreenLineColor(1, 2, 3, 4, 0, 1);
    EXPECT_FLOAT_EQ(RenderSystem::ScreenLines()[0].y, -2);
    RenderSystem::ResetForNewRenderer();
}
