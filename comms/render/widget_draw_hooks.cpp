// Fills the widget library's drawing and camera slots with the renderer's
// gizmo shapes, 3D text and render states.

#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/render/fonts.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/shapes3d.h"
#include "comms/widgets/widget_hooks.h"

namespace comms::cRender {

namespace {

// Centred both ways, in the font of that name (LoadFont keeps its registry,
// so each name is loaded once).
void Text3D(const char* font, const cVec3& point, const cColor& colour, const char* text) {
    const int index = LoadFont(font);
    if (index < 0) return;
    cBounds2 box;
    RenderText3D(&box, index, text, point, TextCentreX | TextCentreY, &colour);
}

void DepthState(int state) { SetDepthState(state); }

// Blend states by (source, destination, write mask), adding; made once each.
void BlendState(int source, int destination, int writeMask) {
    struct Made {
        int source, destination, writeMask, state;
    };
    static cList<Made> made;
    for (const Made& m : made)
        if (m.source == source && m.destination == destination && m.writeMask == writeMask) {
            SetBlendState(m.state);
            return;
        }
    const int state = CreateBlendState(source, destination, 0, writeMask);
    if (state < 0) return;
    made.Add({source, destination, writeMask, state});
    SetBlendState(state);
}

}  // namespace

void InstallWidgetDrawHooks() {
    widget_hooks::Table& t = widget_hooks::Get();
    t.getCurrentCamera = &GetCurrentCamera;
    t.drawColoredLine3D = &DrawColoredLine3D;
    t.drawMarkers3D = &DrawMarkers3D;
    t.drawArcFan3D = &DrawArcFan3D;
    t.drawCone3D = &DrawCone3D;
    t.drawFacingCircle3D = &DrawFacingCircle3D;
    t.drawArc3D = &DrawArc3D;
    t.drawBox3D = &DrawBox3D;
    t.drawText3D = &Text3D;
    t.setDepthState = &DepthState;
    t.setBlendState = &BlendState;
}

}  // namespace comms::cRender
