// The wrappers' caches and the in-frame flag.

#include "dx_fixture.h"

using namespace comms;
using namespace dx_testing;

namespace {

// Counts how many calls get past the static cRender wrappers to the renderer. Each override adds
// to its counter and then runs the cRenderDX version, so the device still does the work and its
// call log stays meaningful. The tests call the wrappers, compare the counters with the number of
// real changes, and so pin down which repeats the caches and the in-frame flag swallow.
class CountingDX : public cRenderDX {
public:
    int begins = 0, ends = 0, culls = 0, blends = 0, depths = 0, wires = 0;
    void BeginFrame() override { ++begins, cRenderDX::BeginFrame(); }
    void EndFrame() override { ++ends, cRenderDX::EndFrame(); }
    void SetCullMode(int m) override { ++culls, cRenderDX::SetCullMode(m); }
    void SetBlendState(int s) override { ++blends, cRenderDX::SetBlendState(s); }
    void SetDepthState(int s) override { ++depths, cRenderDX::SetDepthState(s); }
    void SetWireframe(bool on) override { ++wires, cRenderDX::SetWireframe(on); }
};

class Wrappers : public DXFixture {
protected:
    Wrappers() {
        // The fixture's own renderer is freed before the counting one takes its place; counting is
        // a second pointer to the same object, kept for its derived type.
        delete renderer;
        renderer = counting = new CountingDX();
    }
    CountingDX* counting;
};

TEST_F(Wrappers, FrameBracketIgnoresRepeats) {
    cRender::EndFrame();  // no frame begun: nothing presented
    EXPECT_EQ(counting->ends, 0);
    cRender::BeginFrame();
    cRender::BeginFrame();
    EXPECT_EQ(counting->begins, 1);
    EXPECT_TRUE(cRender::IsInFrame());
    cRender::EndFrame();
    cRender::EndFrame();
    EXPECT_EQ(counting->ends, 1);
    EXPECT_EQ(d3d9::CountLogged("Present"), 1);
}

TEST_F(Wrappers, CachingSettersSkipRepeatedValues) {
    cRender::SetCullMode(CullBack);
    cRender::SetCullMode(CullBack);
    // Back, back, front: the second call matches the cache, so two of three arrive.
    cRender::SetCullMode(CullFront);
    EXPECT_EQ(counting->culls, 2);
    const int alpha = cRender::CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15);
    EXPECT_EQ(cRender::SetBlendState(alpha), alpha);
    cRender::SetBlendState(alpha);
    EXPECT_EQ(counting->blends, 1);
    const int d = cRender::CreateDepthState(true, true, CmpLessEqual);
    cRender::SetDepthState(d);
    cRender::SetDepthState(d);
    // -1 differs from the cached d, so it is forwarded like any other change.
    cRender::SetDepthState(-1);
    EXPECT_EQ(counting->depths, 2);
    cRender::SetWireframe(false);  // the cache starts false
    cRender::SetWireframe(true);
    cRender::SetWireframe(true);
    EXPECT_EQ(counting->wires, 1);
    EXPECT_TRUE(cRender::IsWireframe());
    EXPECT_EQ(cRender::GetRendererKind(), 2);
}

TEST_F(Wrappers, TextureHelpersGiveTheSamplerState) {
    const int s = cRender::CreateSamplerState(FilterLinear, WrapClamp, WrapClamp, WrapClamp);
    cImage img = MakeImage(cImage::Rgba8, 2, 2);
    const int t = cRender::CreateTextureFromImageWithSampler(&img, s);
    EXPECT_EQ(cRender::GetTextureRecord(t)->samplerState, s);
    const int rt = cRender::CreateRenderTexture(8, 8, cImage::Rgba8, s, false, 1);
    EXPECT_EQ(cRender::GetTextureRecord(rt)->samplerState, s);
    EXPECT_TRUE(cRender::IsRenderTexture(rt));
    // The fixture's file list answers the load by name; a name that is not in it gives -1, not a
    // texture.
    files.push_back({"a.png", MakeImage(cImage::R8, 2, 2)});
    const int f = RenderSystem::LoadTextureWithSampler("a.png", s);
    EXPECT_EQ(cRender::GetTextureFormat(f), cImage::R8);
    EXPECT_EQ(cRender::GetTextureRecord(f)->samplerState, s);
    EXPECT_EQ(RenderSystem::LoadTextureWithSampler("nothing.png", s), -1);
}

}  // namespace
