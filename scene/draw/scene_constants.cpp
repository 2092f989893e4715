// The constants that every shader drawing the paint model or a voxel
// surface reads, set where the bound shader declares them, and the freeze
// pattern that marks frozen areas.
#include <cstdio>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/dirty_faces.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_draw_internal.h"
#include "scene/draw/scene_render.h"
#include "ui/options/option_values.h"
#include "voxel/tool/voxel_tool.h"

namespace scene {

// Mode 2 is the one value read in this file, where it softens LDiffuse and LAmbient.
// PaintScene::SelectViewShader has no case for it, so low shading is the shader of mode 0 with
// other light values.
int SceneViewMode = 0;

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;
using comms::cVec3;

constexpr int kCustomSamplers = 8;
// Both marks are negative, so texture >= 0 alone tells a usable handle. They differ so that a
// picture that failed to load is not looked for again at each draw.
constexpr int kNotTried = -1, kMissing = -2;
constexpr int kFreezePatterns = 6;
constexpr int kPosNormalTexBuilder = 6;  // the standard formats' position, normal, texture layout
const char* const kFreezePatternFiles[kFreezePatterns] = {
    "textures\\chess.dds",   "textures\\black.dds",    "textures\\white.dds",
    "textures\\dashes.dds", "textures\\dashes2.dds", "textures\\snow.dds",
};

// What is kept between draws. ResetSceneConstantTextures assigns a fresh object over it, so a new
// field needs a default that means nothing has been asked of the renderer yet.
struct ConstantState {
    int customSamplers[kCustomSamplers] = {kNotTried, kNotTried, kNotTried, kNotTried,
                                           kNotTried, kNotTried, kNotTried, kNotTried};
    bool patternsLoaded = false;
    int patterns[kFreezePatterns] = {-1, -1, -1, -1, -1, -1};
    int currentShader = -1;
    int previewFormat = -1;
    int tangentFrameFormat = -1;
};

ConstantState& State() {
    static ConstantState state;
    return state;
}

// The camera's axes in world space; the world axes without a camera.
struct CameraAxes {
    cVec3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    bool orthographic = false;
    float orthoSize = 1.0f;
};

CameraAxes Axes() {
    CameraAxes a;
    if (const comms::cViewer* camera = RS::GetActiveCamera()) {
        a.forward = camera->forward, a.right = camera->right, a.up = camera->up;
        a.orthographic = camera->params.orthographic;
        a.orthoSize = camera->params.orthoScale;
    }
    return a;
}

// A name the shader does not declare gives -1 and is skipped, which lets SetSceneShaderConstants
// offer the whole set to any shader. The two setters below work alike.
void SetVector4(int shader, const char* name, const float v[4]) {
    const int c = RS::GetShaderConstant(shader, name);
    if (c != -1) RS::SetShaderVector4({shader, c, comms::cVec4(v[0], v[1], v[2], v[3])});
}
void SetVector3(int shader, const char* name, const cVec3& v) {
    const int c = RS::GetShaderConstant(shader, name);
    if (c != -1) RS::SetShaderVector3({shader, c, v});
}
void SetFloat(int shader, const char* name, float v) {
    const int c = RS::GetShaderConstant(shader, name);
    if (c != -1) RS::SetShaderFloat(shader, c, v);
}

// A pen colour with its first and third components exchanged.
void Swapped(const float in[4], float out[4]) { out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3]; }

void BindCustomSamplers(int shader) {
    ConstantState& st = State();
    for (int k = 1; k <= kCustomSamplers; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "CustomSampler%d", k);
        const int sampler = R::GetShaderSampler(shader, name);
        if (sampler == -1) continue;
        // A reference into the shared array, so the handle or the missing mark outlives this call.
        // A sampler the shader lacks never gets this far, and its picture is not loaded.
        int& texture = st.customSamplers[k - 1];
        if (texture == kNotTried) {
            char path[64];
            std::snprintf(path, sizeof path, "Shaders/CustomSampler%d.dds", k);
            texture = LoadSceneTexture(path);
            if (texture < 0) texture = kMissing;
        }
        if (texture >= 0) RS::SetTexture(sampler, texture);
    }
}

}  // namespace

int LoadSceneTexture(const char* path) {
    R::Stub* renderer = R::GetRenderer();
    return renderer && path ? renderer->GetTexture(path) : -1;
}

// The live array, not a copy: a handle written into it is bound by the next
// SetSceneShaderConstants. The pointer stays good after a reset, which overwrites the state in
// place.
int* SceneCustomTextures() { return State().customSamplers; }

void SetSceneShaderConstants(int shader, float lightScale) {
    // Stored before the early return, so that after a call with -1 FreezePatternTexture binds
    // nothing instead of reaching for the shader before.
    State().currentShader = shader;
    if (shader == -1 || !R::GetRenderer()) return;
    const CameraAxes cam = Axes();
    const cVec3 light(voxel::LightDirection[0], voxel::LightDirection[1], voxel::LightDirection[2]);
    // Takes v as amounts along the camera's right, up and forward axes, so the lights turn with
    // the camera. Without a camera the default axes hand v back unchanged.
    auto world = [&](const cVec3& v) { return cam.right * v.x + cam.up * v.y + cam.forward * v.z; };
    // Negative because LDir and LDirScreen point against voxel::LightDirection. Their normalized
    // forms leave lightScale out and so keep their direction at an intensity of 0.
    const float s = -lightScale;
    float colour[4];

    Swapped(ui::opt::GeneralPen.Color, colour);
    SetVector4(shader, "CurrColor", colour);
    SetVector4(shader, "LightColor", voxel::SceneLightColor);
    if (const int c = RS::GetShaderConstant(shader, "ShadowTM"); c != -1)
        RS::SetShaderMatrix(shader, c, voxel::ShadowMapTransform);
    Swapped(ui::opt::GeneralPen.Color2, colour);
    SetVector4(shader, "BackColor", colour);
    BindCustomSamplers(shader);
    // Bound whatever the handle: with no shadow map (-1) the sampler is
    // handed -1 too, so the shader is not left with the map of a pass before.
    if (const int sampler = R::GetShaderSampler(shader, "s_ShadowSampler"); sampler != -1)
        RS::SetTexture(sampler, voxel::ShadowMapTexture);

    const cVec3 lightWorld = world(light.Normalized());
    SetVector3(shader, "LDir", lightWorld * s);
    SetVector3(shader, "LDirNormalized", (-lightWorld).Normalized());
    SetVector3(shader, "LDir2", world(cVec3(0.5f, 0.0f, -0.2f)) * s);
    SetVector3(shader, "LDirScreen", light * s);
    SetVector3(shader, "LDirScreenNormalized", (-light).Normalized());
    SetVector3(shader, "VDir", cam.forward.Normalized());
    if (RS::GetShaderConstant(shader, "VDirScreen") != -1) {
        const comms::cMat4& params = *RS::GetSceneParams();
        SetVector3(shader, "VDirScreen", (cam.forward * params.GetMat3()).Normalized());
    }
    const bool lowShaded = SceneViewMode == 2;
    // LDir is built from the normalized light, so the light's length enters here. Mode 2 halves
    // the diffuse part and moves the ambient halfway to 0.5: 0.2 becomes 0.35 and 0.8 becomes
    // 0.65.
    SetFloat(shader, "LDiffuse", light.Length() * lightScale * (lowShaded ? 0.5f : 1.0f));
    SetFloat(shader, "LAmbient", lowShaded ? (ui::opt::LightAmbient + 0.5f) / 2.0f : ui::opt::LightAmbient);
    SetFloat(shader, "FreezeMod", paint::FreezeVisible ? 1.0f : 0.0f);
    SetFloat(shader, "FreezeInv", paint::FreezeVisible ? 1.5f : 1000.0f);
    const int k1 = RS::GetShaderConstant(shader, "depK1"), k2 = RS::GetShaderConstant(shader, "depK2");
    // Set as a pair or not at all, since one of them is zero in each projection: an orthographic
    // camera of size 10 gives 0.05 and 0, a perspective one 0 and 1.
    if (k1 != -1 && k2 != -1) {
        RS::SetShaderFloat(shader, k1, cam.orthographic ? 0.5f / cam.orthoSize : 0.0f);
        RS::SetShaderFloat(shader, k2, cam.orthographic ? 0.0f : 1.0f);
    }
    SetAnimationShaderConstants(shader);
}

int FreezePatternTexture() {
    ConstantState& st = State();
    if (!st.patternsLoaded) {
        for (int i = 0; i < kFreezePatterns; ++i) st.patterns[i] = LoadSceneTexture(kFreezePatternFiles[i]);
        st.patternsLoaded = true;
    }
    // In C++ the result of % takes the sign of the dividend, so a negative option value is lifted
    // back into 0..5: -1 gives 5, and 8 gives 2.
    const int index = ((ui::opt::FreezeViewMode % kFreezePatterns) + kFreezePatterns) % kFreezePatterns;
    const int texture = st.patterns[index];
    if (texture >= 0 && st.currentShader >= 0 && R::GetRenderer()) {
        const int sampler = R::GetShaderSampler(st.currentShader, "s_Sampler2");
        if (sampler != -1) RS::SetTexture(sampler, texture);
    }
    return texture;
}

int PreviewVertexFormat() {
    // The renderer's standard format of that layout, registered with it.
    if (comms::VF_PosNormalTex >= 0) return comms::VF_PosNormalTex;
    int& format = State().previewFormat;
    if (format < 0 && R::GetRenderer()) {
        comms::VertexFormatDesc desc;
        comms::GetStandardVertexFormatBuilder(kPosNormalTexBuilder)(desc);
        format = R::RegisterVertexFormat(&desc);
    }
    return format;
}

int TangentFrameVertexFormat() {
    int& format = State().tangentFrameFormat;
    if (format < 0 && R::GetRenderer()) {
        comms::VertexFormatDesc desc;
        comms::BuildScenePosUvTangentFrameFormat(desc);
        format = R::RegisterVertexFormat(&desc);
    }
    return format;
}

void ResetSceneConstantTextures() {
    ConstantState& st = State();
    // Forgets the handles without deleting the textures behind them. The vertex formats and the
    // current shader go too.
    st = ConstantState{};
}

void ResetSceneDrawState() {
    // View shaders are loaded against the vertex formats dropped here, so the two have to be reset
    // together.
    ResetSceneConstantTextures();
    ResetCellMeshTextures();
    ResetViewShaders();
    ResetDirtyFaceRenderer();
}

}  // namespace scene
