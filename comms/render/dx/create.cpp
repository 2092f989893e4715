#include "comms/render/dx/render_dx.h"
#include "comms/render/lifetime.h"

namespace comms::cRender {

bool CreateRenderer(int init) {
    return CreateRendererWith([]() -> Stub* { return new cRenderDX(); }, init);
}

void InstallRendererHooks() { InstallRendererHooksFor(CreateRenderer); }

}  // namespace comms::cRender
