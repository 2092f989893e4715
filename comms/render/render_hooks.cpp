#include "comms/render/render_hooks.h"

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

}  // namespace comms::render_hooks
