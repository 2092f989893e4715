#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comms/render/dx/shader_files.h"

namespace {

using namespace comms;

class Geometry : public dx_testing::ShaderFixture {
protected:
    void SetUp() override {
        ShaderFixture::SetUp();
        PutPlain("Plain");
        shader = renderer->GetShader("Plain", VF_PosColor, "");
        ASSERT_GE(shader, 0);
        vertices.assign(12 * 16, 0);
        vb = renderer->CreateVertexBuffer(vertices.data(), int(vertices.size()));
        const uint16_t idx[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        ib = renderer->CreateIndexBuffer(idx, 10, 2);
        ASSERT_GE(vb, 0);
        ASSERT_GE(ib, 0);
    }
    // Calls logged since the mark that start with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        const auto& log = d3d9::Control().log;
        for (size_t i = mark; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) out.push_back(log[i]);
        return out;
    }
    void Mark() { mark = d3d9::Control().log.size(); }

    int shader = -1, vb = -1, ib = -1;
    std::vector<uint8_t> vertices;
    size_t mark = 0;
};

TEST_F(Geometry, DrawsFollowTheBindingRules) {
    using V = std::vector<std::string>;
    // No shader, no draw.
    Mark();
    renderer->DrawVertices(3, vertices.data(), 3);
    renderer->SetVertexBuffer(vb, 0);
    renderer->DrawVertexBuffer(3, 0, -1);
    EXPECT_EQ(Calls("Draw"), V{});

    renderer->SetShader(shader);
    struct Case {
        const char* what;
        std::function<void()> draw;
        V calls;
    };
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    const Case cases[] = {
        {"memory draw", [&] { renderer->DrawVertices(3, vertices.data(), 3); }, {"DrawPrimitiveUP 4 1 16"}},
        {"strip", [&] { renderer->DrawVertices(4, vertices.data(), 5); }, {"DrawPrimitiveUP 5 3 16"}},
        {"line strip", [&] { renderer->DrawVertices(2, vertices.data(), 4); }, {"DrawPrimitiveUP 3 3 16"}},
        {"too few", [&] { renderer->DrawVertices(3, vertices.data(), 2); }, {}},
        {"bad type", [&] { renderer->DrawVertices(6, vertices.data(), 3); }, {}},
        {"indexed memory", [&] { renderer->DrawIndexed(3, vertices.data(), 4, idx, 6, 2); },
         {"DrawIndexedPrimitiveUP 4 0 4 2 16 16"}},
        {"buffer all", [&] {
             renderer->SetVertexBuffer(vb, 0);
             renderer->DrawVertexBuffer(3, 3, -1);
         }, {"DrawPrimitive 4 3 3"}},
        {"buffer past end", [&] { renderer->DrawVertexBuffer(3, 10, 6); }, {}},
        {"first past end", [&] { renderer->DrawVertexBuffer(3, 13, -1); }, {}},
        {"indexed without index buffer", [&] { renderer->DrawIndexedBuffers(3, 0, -1); }, {}},
        {"indexed buffers", [&] {
             renderer->SetIndexBuffer(ib);
             renderer->DrawIndexedBuffers(3, 0, -1);
         }, {"DrawIndexedPrimitive 4 0 0 12 0 3"}},
        {"indices past end", [&] { renderer->DrawIndexedBuffers(3, 4, 9); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mark();
        c.draw();
        EXPECT_EQ(Calls("Draw"), c.calls);
    }
    // A memory draw unbinds both buffers; buffer draws then have none.
    renderer->DrawVertices(3, vertices.data(), 3);
    EXPECT_EQ(Device()->CurrentStream(), nullptr);
    EXPECT_EQ(Device()->CurrentIndices(), nullptr);
    Mark();
    renderer->DrawIndexedBuffers(3, 0, -1);
    EXPECT_EQ(Calls("Draw"), V{});
}

TEST_F(Geometry, BindingCachesSkipRepeatedCalls) {
    renderer->SetShader(shader);
    Mark();
    renderer->SetVertexBuffer(vb, 0);
    renderer->SetVertexBuffer(vb, 0);
    renderer->SetVertexBuffer(vb, 32);
    renderer->SetIndexBuffer(ib);
    renderer->SetIndexBuffer(ib);
    renderer->SetShader(shader);
    EXPECT_EQ(Calls("SetStreamSource"), (std::vector<std::string>{"SetStreamSource 0 16", "SetStreamSource 32 16"}));
    EXPECT_EQ(Calls("SetIndices").size(), 1u);
    EXPECT_EQ(Calls("SetVertexShader").size(), 0u);
    // Another shader of the same format keeps the declaration.
    PutPlain("Second");
    const int second = renderer->GetShader("Second", VF_PosColor, "");
    Mark();
    renderer->SetShader(second);
    EXPECT_EQ(Calls("SetVertexShader").size(), 1u);
    EXPECT_EQ(Device()->CurrentDeclaration(), G().vertexFormats[VF_PosColor].declaration);

    // Deleted handles are reused; a 32-bit index buffer takes 4 bytes each.
    renderer->DeleteVertexBuffer(vb);
    renderer->DeleteVertexBuffer(vb);
    EXPECT_EQ(renderer->CreateVertexBuffer(nullptr, 64), vb);
    const int wide = renderer->CreateIndexBuffer(nullptr, 5, 4);
    EXPECT_EQ(G().indexBuffers[wide].buffer->Bytes().size(), 20u);
    EXPECT_EQ(G().indexBuffers[wide].buffer->GetIndexFormat(), d3d9::FMT_INDEX32);
    const int odd = renderer->CreateIndexBuffer(nullptr, 5, 1);
    EXPECT_EQ(G().indexBuffers[odd].buffer->Bytes().size(), 20u);
    EXPECT_EQ(renderer->CreateVertexBuffer(nullptr, 0), -1);
    d3d9::Control().failBuffers = 1;
    EXPECT_EQ(renderer->CreateVertexBuffer(nullptr, 16), -1);
}

TEST_F(Geometry, FixedStatesReachTheDevice) {
    auto rs = [&](d3d9::RenderState s) { return Device()->GetRenderStateValue(s); };
    const int alpha = renderer->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15);
    const int none = renderer->CreateBlendState(BlendOne, BlendZero, BlendAdd, 0);
    renderer->SetBlendState(alpha);
    EXPECT_EQ(rs(d3d9::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(rs(d3d9::RS_SRCBLEND), 5u);
    EXPECT_EQ(rs(d3d9::RS_DESTBLEND), 6u);
    EXPECT_EQ(rs(d3d9::RS_BLENDOP), 1u);
    renderer->SetBlendState(none);
    EXPECT_EQ(rs(d3d9::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(rs(d3d9::RS_COLORWRITEENABLE), 0u);
    renderer->SetBlendState(-1);
    EXPECT_EQ(rs(d3d9::RS_COLORWRITEENABLE), 15u);
    renderer->SetBlendState(99);
    EXPECT_EQ(rs(d3d9::RS_COLORWRITEENABLE), 15u);

    renderer->SetDepthState(renderer->CreateDepthState(true, true, CmpLessEqual));
    EXPECT_EQ(rs(d3d9::RS_ZENABLE), 1u);
    EXPECT_EQ(rs(d3d9::RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(rs(d3d9::RS_ZFUNC), uint32_t(d3d9::CMP_LESSEQUAL));
    renderer->SetDepthState(-1);
    EXPECT_EQ(rs(d3d9::RS_ZENABLE), 0u);
    EXPECT_EQ(rs(d3d9::RS_ZFUNC), uint32_t(d3d9::CMP_NEVER));

    renderer->SetCullMode(1);
    EXPECT_EQ(rs(d3d9::RS_CULLMODE), uint32_t(d3d9::CULL_CW));
    renderer->SetCullMode(2);
    EXPECT_EQ(rs(d3d9::RS_CULLMODE), uint32_t(d3d9::CULL_CCW));
    renderer->SetWireframe(true);
    EXPECT_EQ(rs(d3d9::RS_FILLMODE), uint32_t(d3d9::FILL_WIREFRAME));
    renderer->SetWireframe(false);
    EXPECT_EQ(rs(d3d9::RS_FILLMODE), uint32_t(d3d9::FILL_SOLID));
}

TEST_F(Geometry, StencilVolumesCountBothSides) {
    auto rs = [&](d3d9::RenderState s) { return Device()->GetRenderStateValue(s); };
    struct Case {
        bool depthFail;
        uint32_t zfail, pass, ccwZfail, ccwPass;
    };
    const Case cases[] = {
        {false, d3d9::STENCILOP_KEEP, d3d9::STENCILOP_INCR, d3d9::STENCILOP_KEEP, d3d9::STENCILOP_DECR},
        {true, d3d9::STENCILOP_INCR, d3d9::STENCILOP_KEEP, d3d9::STENCILOP_DECR, d3d9::STENCILOP_KEEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthFail);
        renderer->BeginStencilVolume(c.depthFail);
        EXPECT_EQ(rs(d3d9::RS_STENCILENABLE), 1u);
        EXPECT_EQ(rs(d3d9::RS_TWOSIDEDSTENCILMODE), 1u);
        EXPECT_EQ(rs(d3d9::RS_STENCILFUNC), uint32_t(d3d9::CMP_ALWAYS));
        EXPECT_EQ(rs(d3d9::RS_CCW_STENCILFUNC), uint32_t(d3d9::CMP_ALWAYS));
        EXPECT_EQ(rs(d3d9::RS_STENCILZFAIL), c.zfail);
        EXPECT_EQ(rs(d3d9::RS_STENCILPASS), c.pass);
        EXPECT_EQ(rs(d3d9::RS_CCW_STENCILZFAIL), c.ccwZfail);
        EXPECT_EQ(rs(d3d9::RS_CCW_STENCILPASS), c.ccwPass);
        EXPECT_EQ(rs(d3d9::RS_STENCILMASK), 0xFFFFFFFFu);
        EXPECT_TRUE(d3d9::Logged("Clear 4"));
        // The caching wrappers saw the same states as the device.
        const auto& cache = cRender::GetStateCache();
        EXPECT_EQ(cache.cullMode, 0);
        EXPECT_EQ(rs(d3d9::RS_CULLMODE), uint32_t(d3d9::CULL_NONE));
        EXPECT_EQ(G().blends[cache.blendState].writeMask, 0);
        EXPECT_EQ(rs(d3d9::RS_COLORWRITEENABLE), 0u);
        EXPECT_TRUE(G().depths[cache.depthState].test);
        EXPECT_EQ(rs(d3d9::RS_ZWRITEENABLE), 0u);
        EXPECT_EQ(rs(d3d9::RS_ZFUNC), uint32_t(d3d9::CMP_LESS));
    }
    renderer->SetStencilTestZero();
    EXPECT_EQ(rs(d3d9::RS_TWOSIDEDSTENCILMODE), 0u);
    EXPECT_EQ(rs(d3d9::RS_STENCILFUNC), uint32_t(d3d9::CMP_EQUAL));
    EXPECT_EQ(rs(d3d9::RS_STENCILZFAIL), uint32_t(d3d9::STENCILOP_KEEP));
    renderer->SetStencilTestNonZero();
    EXPECT_EQ(rs(d3d9::RS_STENCILFUNC), uint32_t(d3d9::CMP_NOTEQUAL));
    renderer->DisableStencil();
    EXPECT_EQ(rs(d3d9::RS_STENCILENABLE), 0u);
}

}  // namespace
