#pragma once
// A window with the OpenGL renderer drawing into a 320 x 160 render target
// through a camera over the whole target, cleared black, depth test off and
// alpha blending on; the shipped data (shaders, font pages, skins) is read
// from the copy beside the programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "comms/core/cio.h"
#include "comms/io/image_codecs.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "ui/menus/interface.h"

namespace ui_gl_testing {

class UiTarget : public gl_testing::GLWindow {
protected:
    static constexpr int kW = 320, kH = 160;
    static void SetUpTestSuite() {
        comms::InstallMediaCodecs();
        comms::cIO::Init();
    }
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        UseTarget(kW, kH);
        if (HasFatalFailure()) return;
        comms::cRender::SetDepthState(-1);
        comms::cRender::SetBlendState(
            comms::cRender::CreateBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 0xF));
    }
    void TearDown() override {
        if (started) {
            comms::cRender::SetCurrentCamera(nullptr);
            Renderer()->SetRenderTargets(nullptr, 0, -1, nullptr);
            comms::RenderSystem::ResetForNewRenderer();
        }
        GLWindow::TearDown();
    }
    // Draws into a new target of that size from here on.
    void UseTarget(int width, int height) {
        Renderer()->SetRenderTargets(nullptr, 0, -1, nullptr);
        target = Renderer()->CreateTexture(width, height, comms::cImage::Rgba8, false, 1);
        ASSERT_GE(target, 0);
        Renderer()->SetRenderTargets(&target, 1, -1, nullptr);
        const float v[4] = {0, 0, float(width), float(height)};
        std::copy(v, v + 4, camera.params.viewport);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        // The screen rectangle of the frame step: widget clips are turned
        // over within it.
        float work[4];
        ui::SetupVPTM(work);
        Clear();
    }
    // The number of different colours inside the rectangle (x, y, width,
    // height; y down): a flat fill has one.
    int ColoursIn(const float r[4]) {
        comms::cImage pixels;
        EXPECT_TRUE(Renderer()->ReadRenderTarget(target, &pixels));
        std::set<uint32_t> colours;
        for (int y = int(r[1]); y < int(r[1] + r[3]); ++y)
            for (int x = int(r[0]); x < int(r[0] + r[2]); ++x) {
                if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
                const uint8_t* p = pixels.data + (size_t(pixels.height - 1 - y) * size_t(pixels.width) + size_t(x)) * 4;
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        return int(colours.size());
    }
    void Clear() {
        const comms::cColor black(0, 0, 0, 1);
        Renderer()->Clear(true, true, &black, 1.0f);
    }
    // The pixels whose red, green and blue add up to more than `level`, as
    // (x, y) with y down from the top.
    std::set<std::pair<int, int>> Lit(int level) {
        comms::cImage pixels;
        std::set<std::pair<int, int>> lit;
        EXPECT_TRUE(Renderer()->ReadRenderTarget(target, &pixels));
        for (int row = 0; row < pixels.height; ++row)
            for (int x = 0; x < pixels.width; ++x) {
                const uint8_t* p = pixels.data + (size_t(row) * size_t(pixels.width) + size_t(x)) * 4;
                if (p[0] + p[1] + p[2] > level) lit.insert({x, pixels.height - 1 - row});  // rows from the bottom
            }
        return lit;
    }

    int target = -1;
    comms::cViewer camera;
};

}  // namespace ui_gl_testing
