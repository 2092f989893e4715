// Renderer lifetime and the render-state stacks over the stand-in device.

#include "comms/render/lifetime.h"

#include <vector>

#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/render/dx/dx_fixture.h"

using namespace comms;

namespace {

struct TargetCall {
    std::vector<int> targets;
    int depth;
    bool faces;
};

class CountingDX : public cRenderDX {
public:
    void SetScissor(const cBounds2* r) override {
        ++scissorCalls;
        if (r) lastScissor = *r;
        cRenderDX::SetScissor(r);
    }
    void SetViewport(const cBounds2* r) override {
        lastViewport = *r;
        cRenderDX::SetViewport(r);
    }
    void SetRenderTargets(const int* t, int count, int depth, const int* faces) override {
        targetCalls.push_back({std::vector<int>(t, t + count), depth, faces != nullptr});
        cRenderDX::SetRenderTargets(t, count, depth, faces);
    }
    int scissorCalls = 0;
    cBounds2 lastScissor{0, 0, 0, 0};
    cBounds2 lastViewport{0, 0, 0, 0};
    std::vector<TargetCall> targetCalls;
};

class Lifetime : public dx_testing::DXFixture {
protected:
    Lifetime() {
        delete renderer;
        renderer = counting = new CountingDX();
    }
    void SetUp() override {
        DXFixture::SetUp();
        cRender::ResetRenderStates();
        counting->scissorCalls = 0;
    }
    void TearDown() override {
        cRender::SetCurrentCamera(nullptr);
        // Pops what a test left pushed: a pop of the empty stack reaches the
        // renderer no more.
        for (size_t n = counting->targetCalls.size() + 1; n != counting->targetCalls.size();) {
            n = counting->targetCalls.size();
            cRender::PopRenderTargets();
        }
        DXFixture::TearDown();
    }
    CountingDX* counting;
};

}  // namespace

TEST_F(Lifetime, SecondCreateFailsAndLeavesTheFirst) {
    EXPECT_FALSE(cRender::CreateRenderer(0));
    EXPECT_EQ(cRender::GetRenderer(), renderer);
    EXPECT_TRUE(cRender::IsDirect3DRenderer());
}

TEST_F(Lifetime, ScissorSkipsTinyChangesAndRepeatedNoClip) {
    cRender::SetScissorRect(cRender::kNoClipRect);
    EXPECT_EQ(counting->scissorCalls, 0);
    cRender::SetScissorRect({10, 10, 100, 100});
    EXPECT_EQ(counting->scissorCalls, 1);
    cRender::SetScissorRect({10.0005f, 10.0005f, 100.0005f, 100.0005f});
    EXPECT_EQ(counting->scissorCalls, 1);
    cRender::SetScissorRect({10.002f, 10, 100, 100});
    EXPECT_EQ(counting->scissorCalls, 2);
    cRender::PushScissorRect();
    cRender::SetScissorRect({0, 0, 5, 5});
    cRender::PopScissorRect();
    EXPECT_FLOAT_EQ(cRender::GetScissorRect().x0, 10.002f);
    const int calls = counting->scissorCalls;
    cRender::PopScissorRect();  // empty: ignored
    EXPECT_EQ(counting->scissorCalls, calls);
    EXPECT_FLOAT_EQ(cRender::GetScissorRect().x0, 10.002f);
}

TEST_F(Lifetime, BlendStackRestoresTheCachedState) {
    int alpha = cRender::CreateBlendState(4, 5, 0, 15);
    cRender::PushBlendState();
    cRender::SetBlendState(alpha);
    EXPECT_EQ(cRender::GetStateCache().blendState, alpha);
    cRender::PopBlendState();
    EXPECT_EQ(cRender::GetStateCache().blendState, -1);
    cRender::SetBlendState(alpha);
    cRender::PopBlendState();  // empty: ignored
    EXPECT_EQ(cRender::GetStateCache().blendState, alpha);
}

TEST_F(Lifetime, WidgetDrawSlotsReachTheRenderer) {
    const widget_hooks::Table saved = widget_hooks::Get();
    cRender::InstallWidgetDrawHooks();
    cViewer camera;
    cRender::SetCurrentCamera(&camera);
    EXPECT_EQ(widget_hooks::GetCurrentCamera(), &camera);
    // The manipulators' blend state is made once and then only set.
    widget_hooks::SetBlendState(4, 5, 15);
    const int first = cRender::GetStateCache().blendState;
    EXPECT_GE(first, 0);
    cRender::SetBlendState(-1);
    widget_hooks::SetBlendState(4, 5, 15);
    EXPECT_EQ(cRender::GetStateCache().blendState, first);
    widget_hooks::Get() = saved;
}

TEST_F(Lifetime, RenderTargetsRestoreViewportScissorAndBackBuffer) {
    cViewer camera;
    camera.params.viewport[2] = 800, camera.params.viewport[3] = 600;
    camera.UpdateCamera();
    cRender::SetCurrentCamera(&camera);
    EXPECT_EQ(cRender::GetCurrentCamera(), &camera);
    EXPECT_FLOAT_EQ(counting->lastViewport.x1, 800);
    cRender::SetScissorRect({1, 2, 3, 4});

    int rt = cRender::CreateRenderTexture(128, 64, 4, -1, false, 0);
    ASSERT_GE(rt, 0);
    cRender::PushRenderTargets(&rt, 1, -1, nullptr, true);
    EXPECT_FLOAT_EQ(camera.params.viewport[2], 128);
    EXPECT_FLOAT_EQ(camera.params.viewport[3], 64);
    EXPECT_FLOAT_EQ(camera.params.aspect, 800.0f / 600.0f);  // kept
    EXPECT_FLOAT_EQ(counting->lastViewport.x1, 128);
    EXPECT_TRUE(cRender::GetScissorRect().IsEmpty());
    ASSERT_EQ(counting->targetCalls.size(), 1u);
    EXPECT_EQ(counting->targetCalls[0].targets, std::vector<int>{rt});

    cRender::PopRenderTargets();
    ASSERT_EQ(counting->targetCalls.size(), 2u);
    EXPECT_TRUE(counting->targetCalls[1].targets.empty());
    EXPECT_EQ(counting->targetCalls[1].depth, -1);
    EXPECT_FLOAT_EQ(camera.params.viewport[2], 800);
    EXPECT_EQ(camera.params.aspect, 0);
    EXPECT_FLOAT_EQ(counting->lastViewport.x1, 800);
    EXPECT_FLOAT_EQ(cRender::GetScissorRect().x1, 3);
    cRender::PopRenderTargets();  // empty: nothing
    EXPECT_EQ(counting->targetCalls.size(), 2u);
    cRender::DeleteTexture(rt);
}

TEST_F(Lifetime, WorldMatrixCachesAndStandardNames) {
    cRender::SetWorldMatrix(cMat4::ScalingXYZ(2, 4, 1));
    EXPECT_FLOAT_EQ(cRender::GetWorldMatrixInverse().m[0], 0.5f);
    EXPECT_FLOAT_EQ(cRender::GetNormalMatrix().m[4], 0.25f);
    cRender::SetWorldMatrix(cMat4::ScalingXYZ(0, 1, 1));  // singular
    EXPECT_TRUE(cRender::GetWorldMatrixInverse().ApproxEqual(cMat4::Identity, 0));
    EXPECT_FLOAT_EQ(cRender::GetNormalMatrix().m[0], 1.0f);
    cRender::ResetRenderStates();
    EXPECT_TRUE(cRender::GetWorldMatrix().ApproxEqual(cMat4::Identity, 0));

    EXPECT_EQ(cRender::FindStandardConstant("g_TimeSec"), 15);
    EXPECT_EQ(cRender::FindStandardConstant("g_ViewportWidth"), 0);
    EXPECT_EQ(cRender::FindStandardConstant("g_TextureMatrix3"), 20);
    EXPECT_EQ(cRender::FindStandardConstant("g_timesec"), -1);
    EXPECT_EQ(cRender::FindStandardConstant("nope"), -1);
}

TEST(LifetimeNoRenderer, DestroyWithoutRendererDoesNothing) {
    ASSERT_EQ(cRender::GetRenderer(), nullptr);
    cRender::DestroyRenderer();
    EXPECT_EQ(cRender::GetRenderer(), nullptr);
    EXPECT_FALSE(cRender::IsDirect3DRenderer());
}

namespace {
class FreshLifetime : public dx_testing::DXFixture {
protected:
    FreshLifetime() { initialise = false; }
};
}  // namespace

TEST_F(FreshLifetime, CreatePreparesAndDestroyForgets) {
    ASSERT_TRUE(cRender::CreateRenderer(0));
    EXPECT_TRUE(dx_testing::LogHas("Registering vertex formats..."));
    EXPECT_FALSE(cRender::IsInFrame());
    EXPECT_EQ(cRender::GetStateCache().blendState, -1);
    EXPECT_EQ(cRender::GetStateCache().cullMode, 0);
    const int alpha = cRender::CreateBlendState(4, 5, 0, 15);
    cRender::SetBlendState(alpha);
    cRender::PushBlendState();
    cRender::SetScissorRect({1, 2, 3, 4});
    cRender::PushScissorRect();
    cRender::DestroyRenderer();
    EXPECT_EQ(cRender::GetRenderer(), nullptr);
    // The next renderer starts with empty stacks: popping restores nothing.
    ASSERT_TRUE(cRender::CreateRenderer(0));
    cRender::PopBlendState();
    EXPECT_EQ(cRender::GetStateCache().blendState, -1);
    cRender::PopScissorRect();
    EXPECT_TRUE(cRender::GetScissorRect().IsEmpty());
    cRender::DestroyRenderer();
}
