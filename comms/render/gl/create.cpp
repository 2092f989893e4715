#include "ClassEngine/hooks.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"

namespace comms::cRender {

bool CreateRenderer(int init) {
    if (GetRenderer()) return false;
    Stub* r = new cRenderGL();
    SetRenderer(r);
    // A failed Init leaves the renderer in place: the caller goes straight to
    // its shutdown without a main loop.
    if (!r->Init(init)) return false;
    PrepareNewRenderer();
    return true;
}

void InstallRendererHooks() {
    hooks::Table& t = hooks::Get();
    t.createRenderer = CreateRenderer;
    t.destroyRenderer = DestroyRenderer;
    t.hasRenderer = [] { return GetRenderer() != nullptr; };
}

}  // namespace comms::cRender
