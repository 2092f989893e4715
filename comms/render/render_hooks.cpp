#include "comms/render/render_hooks.h"

#include <cstring>

#include "comms/core/cio.h"

namespace comms::render_hooks {

namespace {
const cMat4& Identity() {
    static const cMat4 m = [] {
        cMat4 r;
        r.SetIdentity();
        return r;
    }();
    return m;
}
}  // namespace

Table& Get() {
    static Table t;
    return t;
}

bool LoadImage(const char* path, cImage* image) {
    return Get().loadImage ? Get().loadImage(path, image) : cIO::LoadImage(path, *image);
}
void ResetRenderStates() {
    if (Get().resetRenderStates) Get().resetRenderStates();
}
const cMat4& GetWorldMatrix() { return Get().getWorldMatrix ? *Get().getWorldMatrix() : Identity(); }
void SetWorldMatrix(const cMat4& m) {
    if (Get().setWorldMatrix) Get().setWorldMatrix(m);
}
const cMat4& GetTextureMatrix(int i) { return Get().getTextureMatrix ? *Get().getTextureMatrix(i) : Identity(); }
const cBounds2& GetScissorRect() {
    static cBounds2 empty(1e30f, 1e30f, -1e30f, -1e30f);
    return Get().getScissorRect ? *Get().getScissorRect() : empty;
}
cViewer* GetCurrentCamera() { return Get().getCurrentCamera ? Get().getCurrentCamera() : nullptr; }
cFont* GetFont(int i) { return Get().getFont ? Get().getFont(i) : nullptr; }

int FindStandardConstant(const char* name) {
    if (Get().findStandardConstant) return Get().findStandardConstant(name);
    static const char* const kNames[21] = {
        "g_ViewportWidth",   "g_ViewportHeight",          "g_ViewportInvWidth",     "g_ViewportInvHeight",
        "g_WorldMatrix",     "g_WorldMatrixInverse",      "g_ViewerPos",            "g_WorldViewMatrix",
        "g_ViewProjectionMatrix", "g_WorldViewProjectionMatrix", "g_ProjectionMatrix", "g_ScreenMatrix",
        "g_ScreenMatrixInverse", "g_NormalMatrix",         "g_NormalViewMatrix",     "g_TimeSec",
        "g_FrameTimeSec",    "g_TextureMatrix0",          "g_TextureMatrix1",       "g_TextureMatrix2",
        "g_TextureMatrix3"};
    if (!name) return -1;
    for (int i = 0; i < 21; ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return -1;
}
const cMat4& GetWorldMatrixInverse() {
    return Get().getWorldMatrixInverse ? *Get().getWorldMatrixInverse() : Identity();
}
const cMat3& GetNormalMatrix() { return Get().getNormalMatrix ? *Get().getNormalMatrix() : cMat3::Identity; }
CameraValues GetCameraValues() {
    CameraValues v;
    if (Get().getCameraValues) Get().getCameraValues(&v);
    return v;
}
void LogShaderRequest(const char* name, int vertexFormat, const char* defines) {
    if (Get().logShaderRequest) Get().logShaderRequest(name, vertexFormat, defines);
}
bool GetShaderOption(const char* name) { return Get().getShaderOption && Get().getShaderOption(name); }
int ShowModalDialog(const char* text, const char* caption, const char* const* buttons, int buttonCount, int style) {
    return Get().showModalDialog ? Get().showModalDialog(text, caption, buttons, buttonCount, style) : 0;
}

}  // namespace comms::render_hooks
