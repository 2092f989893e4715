#include "ui/commands/background.h"

#include <algorithm>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/viewer.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

struct Handles {
    int depthState = -1;
    bool depthMade = false;
    int hudShader = -2;
};
Handles& H() {
    static comms::cRender::RendererCached<Handles> handles;
    return handles.Current();
}

// The background neither tests nor writes depth: the scene draws over it.
void UseBackgroundDepthState() {
    Handles& h = H();
    if (!h.depthMade) {
        h.depthState = comms::cRender::CreateDepthState(false, false, comms::CmpAlways);
        h.depthMade = true;
    }
    comms::cRender::SetDepthState(h.depthState);
}

int HudShader() {
    Handles& h = H();
    if (h.hudShader == -2) h.hudShader = comms::RenderSystem::GetScreenShader("hud_smooth");
    return h.hudShader;
}

uint32_t Mix(uint32_t top, uint32_t bottom, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float a = float(top >> s & 0xFF), b = float(bottom >> s & 0xFF);
        const int v = int(a + (b - a) * t);
        out |= uint32_t(std::clamp(v, 0, 255)) << s;
    }
    return out;
}

}  // namespace

void RenderBackground(const float rect[4], float yShift) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!comms::cRender::GetRenderer() || !camera) return;
    const float* cv = camera->params.viewport;
    const float V[4] = {cv[0], cv[1], cv[2] - cv[0], cv[3] - cv[1]};
    // The rectangle clipped to the viewport.
    const float x0 = std::max(rect[0], V[0]), y0 = std::max(rect[1], V[1]);
    const float x1 = std::min(rect[0] + rect[2], V[0] + V[2]), y1 = std::min(rect[1] + rect[3], V[1] + V[3]);
    if (x1 > x0 && y1 > y0 && V[2] > 0 && V[3] > 0) {
        const float C[4] = {x0, y0, x1 - x0, y1 - y0};
        int mode = opt::UseBackgrImage;
        if (mode == 1 && opt::BackgrImage < 0) mode = 0;
        if (mode == 2 && (opt::SkyBoxImage < 0 || camera->params.orthographic || !EnsureSkyObject(false))) mode = 0;
        const float shifted[4] = {C[0], C[1] + yShift, C[2], C[3]};
        if (mode == 1) {
            const int shader = HudShader();
            comms::RenderSystem::SetShaderOverride(shader);
            if (shader >= 0)
                comms::RenderSystem::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler0"),
                                                opt::BackgrImage);
            UseBackgroundDepthState();
            const float uv[4] = {(C[0] - V[0]) / V[2], (C[1] - V[1]) / V[3], C[2] / V[2], C[3] / V[3]};
            FillRectWithUV(shifted, uv, 0, 0xFFFFFFFFu);
            comms::RenderSystem::FlushAll();
            comms::RenderSystem::ResetShaderOverride();
        } else if (mode == 0) {
            const uint32_t top = Mix(opt::TopBackgroundColor1, opt::BottomBackgroundColor1, (C[1] - V[1]) / V[3]);
            const uint32_t bottom =
                Mix(opt::TopBackgroundColor1, opt::BottomBackgroundColor1, (C[1] + C[3] - V[1]) / V[3]);
            comms::RenderSystem::ResetShaderOverride();
            UseBackgroundDepthState();
            const uint32_t corners[4] = {top, top, bottom, bottom};
            FillRectColors(shifted, 0, corners);
            comms::RenderSystem::FlushAll();
        }
    }
    comms::RenderSystem::SetDepthTest(true);
}

}  // namespace ui
