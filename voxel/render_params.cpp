#include "voxel/render_params.h"

#include <cstring>

namespace voxel {

RenderParams& RenderParamsInstance() {
    static RenderParams* record = new RenderParams();  // lives until exit, like the tools
    return *record;
}

bool ExtraLight::OnMemberChanged(void*, void*, void*, void* d) {
    const char* name = static_cast<const char*>(d);
    if (!name || !std::strstr(name, "Pos")) return false;
    RenderParams& r = RenderParamsInstance();
    for (int i = 0; i < r.Lights.Count(); ++i)
        if (r.Lights[i] == this) {
            r.LightEditIndex = i;
            r.LightEdited = 1;
            break;
        }
    return false;
}

void RenderImageRect(float out[4]) {
    const RenderParams& r = RenderParamsInstance();
    out[0] = 0, out[1] = 0, out[2] = float(r.ViewSizeX), out[3] = float(r.ViewSizeY);
}

void PlaceRenderFrame(const float viewport[4], float out[4]) {
    const RenderParams& r = RenderParamsInstance();
    const float w = viewport[2], h = viewport[3];
    int mx = r.FrameMarginX, my = r.FrameMarginY;
    const int limitX = int(w / 2 - 20), limitY = int(h / 2 - 20);
    if (mx > limitX) mx = limitX;
    if (my > limitY) my = limitY;
    out[0] = viewport[0] + float(mx);
    out[1] = viewport[1] + float(my);
    out[2] = w - float(2 * mx);
    out[3] = h - float(2 * my);
}

int32_t RenderStateSignature(bool quick) {
    static int32_t counter = 0;
    RenderParams& r = RenderParamsInstance();
    if (quick) return r._32bitRendering ? 1 : 0;
    if (r.LightEdited) ++counter;
    return int32_t(r.ComputeStateStamp()) + counter;
}

}  // namespace voxel
