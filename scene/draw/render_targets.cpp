// The three GPU textures (colour, normal, specular) of every render target of
// the paint model: created at the render target's size, cleared to
// transparent black, recreated after a size change.
#include "comms/core/log.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"

namespace scene {

namespace {

namespace R = comms::cRender;

constexpr int kRenderTargetFormat = 4;  // 32 bits, four 8-bit channels

void ReportCreateFailure() {
    comms::LogErrorBoxCaption("Critical error.", "%s",
                              "Unable to create render target. It is possible to lack of video-memory.");
}

}  // namespace

int CreateRenderTargetTexture(int width, int height, bool linear) {
    const int sampler = R::CreateSamplerState(linear ? comms::FilterLinear : comms::FilterNearest,
                                              comms::WrapRepeat, comms::WrapRepeat, comms::WrapRepeat);
    return R::CreateRenderTexture(width, height, kRenderTargetFormat, sampler, false, 1);
}

void ClearRenderTexture(int texture) {
    R::PushRenderTargets(&texture, 1, -1, nullptr, false);
    const comms::cColor black(0.0f, 0.0f, 0.0f, 0.0f);
    R::ClearBuffers(true, false, &black, 1.0f);
    R::PopRenderTargets();
}

void PaintScene::CreateRenderTargets(int start) {
    if (!R::GetRenderer()) return;
    const int count = RenderTargets.NValues;
    const int first = start == -1 ? 0 : start;
    if (first < 0) return;
    if (start != -1) {
        for (int i = first; i < count; ++i) {
            MRenderTarget* rt = RenderTargets[i];
            if (!rt || rt->UseExternalTexture) continue;
            for (int handle : rt->Textures)
                if (handle != -1) R::DeleteTexture(handle);
        }
    }
    for (int i = first; i < count; ++i) {
        MRenderTarget* rt = RenderTargets[i];
        if (!rt || rt->UseExternalTexture) continue;
        if (start == -1 && rt->Textures[kColourTexture] != -1) continue;
        // A target without a size yet (a texel store read later gives it
        // one) has nothing to make. Handles the deletion pass just freed do
        // not stay behind: they would be drawn and deleted again.
        if (rt->rtSizeX <= 0 || rt->rtSizeY <= 0) {
            if (start != -1)
                for (int& handle : rt->Textures) handle = -1;
            continue;
        }
        // Creation order: normal, colour, specular.
        const int order[3] = {kNormalTexture, kColourTexture, kSpecularTexture};
        int made[3] = {-1, -1, -1};
        for (int slot : order) {
            made[slot] = CreateRenderTargetTexture(rt->rtSizeX, rt->rtSizeY, true);
            if (made[slot] == -1) ReportCreateFailure();
        }
        for (int slot : order)
            if (made[slot] != -1) ClearRenderTexture(made[slot]);
        // The device may round the size; the colour texture's size holds.
        if (made[kColourTexture] != -1) {
            rt->rtSizeX = R::GetTextureWidth(made[kColourTexture]);
            rt->rtSizeY = R::GetTextureHeight(made[kColourTexture]);
        }
        for (int slot = 0; slot < 3; ++slot) rt->Textures[slot] = made[slot];
    }
}

}  // namespace scene
