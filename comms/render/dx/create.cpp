/*
 * Supplies CreateRendererWith with a factory for cRenderDX, passing init through unchanged.
 */
#include "comms/render/dx/render_dx.h"
#include "comms/render/lifetime.h"

namespace comms::cRender {

bool CreateRenderer(int init) {
    return CreateRendererWith([]() -> Stub* { return new cRenderDX(); }, init);
}

}  // namespace comms::cRender
