/*
 * Creates the renderer by handing CreateRendererWith a factory that makes a cRenderGL.
 */
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"

namespace comms::cRender {

bool CreateRenderer(int init) {
    return CreateRendererWith([]() -> Stub* { return new cRenderGL(); }, init);
}

}  // namespace comms::cRender
