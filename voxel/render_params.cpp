/*
 * Holds the one record of voxel render settings with its extra lights, picks the shadow light,
 * places the render frame and produces a number that shows when the settings have changed. A moved
 * light reaches that number through a flag: ExtraLight::OnMemberChanged sets LightEdited and
 * RenderStateSignature turns it into a counter step. The member tables at the end tie fields to
 * names and slider ranges.
 */
#include "voxel/render_params.h"

#include <cstring>

#include "ClassEngine/slider_range.h"

namespace voxel {

ui::BaseWidget* RenderFrameWidget = nullptr;
ui::BaseWidget* RenderFrameCompanion = nullptr;
bool CastShadows = false;
bool VoxelSurfacePass = true;
float LightScale = 1.0f;

RenderParams& RenderParamsInstance() {
    static RenderParams* record = new RenderParams();  // lives until exit, like the tools
    return *record;
}

void RenderParams::ResetMembers(void* obj) {
    if (!obj) return;
    BaseClass::ResetMembers(obj);
    // The cast goes through BaseClass, so obj must point at the BaseClass part of a RenderParams.
    auto* r = static_cast<RenderParams*>(static_cast<BaseClass*>(obj));
    const RenderParams d;
    r->RealtimeRender = d.RealtimeRender;
    r->_32bitRendering = d._32bitRendering;
    r->ShowRetopoMesh = d.ShowRetopoMesh;
    r->ViewSizeX = d.ViewSizeX;
    r->ViewSizeY = d.ViewSizeY;
}

void ResetExtraLights() {
    RenderParams& r = RenderParamsInstance();
    r.Lights.ResetMembers(&r.Lights);
    r.Lights.Add(new ExtraLight());
}

void AddExtraLight() {
    RenderParams& r = RenderParamsInstance();
    r.Lights.OnMemberChanged(&r.Lights, nullptr, nullptr, nullptr);
    ExtraLight* light = new ExtraLight();
    light->SetParent(&r.Lights);
    r.Lights.Add(light);
}

int ShadowLightIndex(const RenderParams& params) {
    const int n = params.Lights.Count();
    // An index out of range or an empty slot falls through to the search. There power starts at 0
    // and the test is strict, so powers 0.5, 1, 1 give index 1, and lights all at 0 give -1.
    if (params.ShadowLight >= 0 && params.ShadowLight < n && params.Lights[params.ShadowLight]) return params.ShadowLight;
    int best = -1;
    float power = 0;
    for (int i = 0; i < n; ++i) {
        const ExtraLight* l = params.Lights[i];
        if (l && l->Power > power) best = i, power = l->Power;
    }
    return best;
}

bool ExtraLight::OnMemberChanged(void*, void*, void*, void* d) {
    const char* name = static_cast<const char*>(d);
    // Matches xPos and yPos but not Light_Scatter, Color or Power, so changing those leaves
    // LightEdited alone.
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
    // Keeps the frame about 40 units across at least: a viewport 800 wide limits the margin to
    // 380, which leaves 800 - 760 = 40. Only large margins are cut; a negative one passes and
    // widens the frame.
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
    // The flag is not cleared here, so the counter advances on each full call while it stays set.
    // Quick calls have returned already and leave the counter alone.
    if (r.LightEdited) ++counter;
    return int32_t(r.ComputeStateStamp()) + counter;
}

}  // namespace voxel

namespace {
FloatSliderRange* Range(float lo, float hi, float start) { return new FloatSliderRange{lo, hi, start, 1.0f, 0}; }
}  // namespace

QUIL_MEMBERS(voxel::ExtraLight)
AddMember<CtrlFSlider>(&xPos, "xPos", MemberTypeName<float>(), sizeof(float), Range(-180, 180, 45));
AddMember<CtrlFSlider>(&yPos, "yPos", MemberTypeName<float>(), sizeof(float), Range(-90, 90, 45));
AddMember<CtrlFSlider>(&Light_Scatter, "Light_Scatter", MemberTypeName<float>(), sizeof(float), Range(0, 1, 0.05f));
AddMember<_color>(&Color, "Color", "int", sizeof(int));
AddMember<CtrlFSlider>(&Power, "Power", MemberTypeName<float>(), sizeof(float), Range(0, 1, 1));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::RenderParams)
// The lights are made by class name when a record is loaded.
GetTypeHandler<voxel::ExtraLight>();
QUIL_MEMBER_MASKED(_int, ViewSizeX, 16);
QUIL_MEMBER_MASKED(_int, ViewSizeY, 16);
QUIL_MEMBER(_bool, RealtimeRender);
SetPendingStatic();
SetPendingNoSave();
::RegisterMember<Delimiter>(this, &GlobalDelimiter(), "ExtraLights");
AddObjectMember(Lights, "Lights");
QUIL_MEMBER(_bool, _32bitRendering);
QUIL_MEMBER(_bool, ShowRetopoMesh);
QUIL_MEMBERS_END

