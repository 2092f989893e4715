/*
 * Keeps the render targets a still picture is summed in and makes them on demand. EnsureTargets
 * creates whichever handles are negative and restarts the sum when it has to make a new
 * accumulation target; Reset zeroes the sum and the ray count; Release gives the handles up. The
 * caller sets width and height beforehand, since nothing here fills them in. Existing targets are
 * kept whatever the size says, so a new size takes a Release first.
 */
#include "voxel/render/render_accumulator.h"

#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "voxel/settings/render_params.h"

namespace voxel {

namespace {

namespace R = comms::cRender;

constexpr int kRgba8 = 4, kRgba16 = 8, kRgba16f = 12, kRgba32f = 16;

void Drop(int& handle) {
    if (handle >= 0) R::DeleteTexture(handle);
    handle = -1;
}

int NewTarget(int w, int h, int format) {
    return R::CreateRenderTexture(w, h, format, comms::RenderSystem::GetSamplerLinearClamp(), false, 1);
}

}  // namespace

RenderAccumulator& RenderAccumulatorInstance() {
    static RenderAccumulator* acc = new RenderAccumulator();  // lives until exit
    return *acc;
}

void RenderAccumulator::EnsureTargets() {
    if (!R::GetRenderer()) return;
    const bool precise = RenderParamsInstance()._32bitRendering != 0;
    if (accumulation >= 0) {
        const int f = R::GetTextureFormat(accumulation);
        // Without the precise setting either 16-bit format is accepted as it is, although a new
        // target is made in the float one.
        const bool obsolete = precise ? f != kRgba32f : (f != kRgba16 && f != kRgba16f);
        if (obsolete) Drop(accumulation);
    }
    if (accumulation < 0) {
        rayLimit = 10000000;
        weight = 1.0f;
        if (precise) {
            accumulation = NewTarget(width, height, kRgba32f);
        } else {
            rayLimit = 320;
            weight = 1.0f / 255.0f;
            accumulation = NewTarget(width, height, kRgba16f);
            static bool failLogged = false, madeLogged = false;
            if (accumulation < 0) {
                if (!failLogged) comms::LogMessage("Unable to create 16-bit render target");
                failLogged = true;
            } else {
                if (!madeLogged) comms::LogMessage("16-bit render target created successfully");
                madeLogged = true;
            }
        }
        // On the first call depth is still -1 here, so Reset clears colour alone.
        Reset();
    }
    if (accumulation < 0) return;
    if (frame < 0) frame = NewTarget(width, height, kRgba8);
    if (result < 0) result = NewTarget(width, height, kRgba8);
    if (depth < 0 && frame >= 0) depth = R::CreateDepthBuffer(frame);
}

void RenderAccumulator::Reset() {
    rays = 0;
    occlusionDirections.NValues = 0;
    if (accumulation < 0 || !R::GetRenderer()) return;
    R::PushRenderTargets(&accumulation, 1, depth, nullptr, false);
    const comms::cColor none(0, 0, 0, 0);
    R::ClearBuffers(true, depth >= 0, &none, 1.0f);
    R::PopRenderTargets();
}

void RenderAccumulator::Release() {
    if (R::GetRenderer()) {
        Drop(accumulation);
        Drop(frame);
        Drop(result);
        Drop(depth);
    }
    // Drop has already done this when a renderer exists; without one the handles are simply
    // forgotten.
    accumulation = frame = result = depth = -1;
    rays = 0;
    occlusionDirections.NValues = 0;
}

}  // namespace voxel
