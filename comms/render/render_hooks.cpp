/*
 * Routes the renderer library's outside calls through one process-wide table of function pointers.
 * Each forwarder tests its slot on every call, so a slot written through Get() takes effect at the
 * next call, and setting it back to null restores the default path. Defaults go to the file
 * system, the font registry or the renderer's own state, or give a neutral answer.
 */
#include "comms/render/render_hooks.h"

#include <cstring>

#include "comms/core/cio.h"
#include "comms/render/fonts.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"

namespace comms::render_hooks {

Table& Get() {
    static Table t;
    return t;
}

bool LoadImage(const char* path, cImage* image) {
    return Get().loadImage ? Get().loadImage(path, image) : cIO::LoadImage(path, *image);
}
FontData* GetFont(int i) {
    if (Get().getFont) return Get().getFont(i);
    cList<FontEntry>& fonts = GetFontRegistry();
    // The pointer leads into the registry's own array, so the caller does not own it; a negative
    // index or one at or past count gives null.
    return i >= 0 && i < fonts.count ? &fonts.items[i].data : nullptr;
}

int FindStandardConstant(const char* name) {
    if (Get().findStandardConstant) return Get().findStandardConstant(name);
    return cRender::FindStandardConstant(name);
}
const cMat4& GetWorldMatrixInverse() {
    // A filled slot must return a non-null pointer, because it is dereferenced at once and handed
    // on as a reference.
    return Get().getWorldMatrixInverse ? *Get().getWorldMatrixInverse() : cRender::GetWorldMatrixInverse();
}
const cMat3& GetNormalMatrix() { return Get().getNormalMatrix ? *Get().getNormalMatrix() : cRender::GetNormalMatrix(); }
CameraValues GetCameraValues() {
    CameraValues v;
    if (Get().getCameraValues) {
        // The hook receives a structure already holding the defaults, so fields it leaves alone
        // stay identity, with the viewer at the origin.
        Get().getCameraValues(&v);
    } else if (const cViewer* cam = cRender::GetCurrentCamera()) {
        v.view = cam->view;
        v.projection = cam->projection;
        v.viewProjection = cam->viewProjection;
        // The viewport mapping: device coordinates to the viewport's pixels.
        v.screen = cam->viewportMatrix;
        v.screenInverse = cam->inverseViewportMatrix;
        // An orthographic camera has no eye point: the viewer stands far back
        // along the view axis, so every surface sees the same view direction.
        v.viewerPos = cam->params.orthographic ? cVec4(cam->forward * -1e8f, 1) : cVec4(cam->params.eye, 1);
    }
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
