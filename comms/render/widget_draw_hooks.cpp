// Fills the widget library's drawing and camera slots with the renderer's
// gizmo shapes, 3D text and render states.

#include "comms/render/fonts.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/shapes3d.h"
#include "comms/widgets/widget_hooks.h"

namespace comms::cRender {

namespace {

void Text3D(int font, const char* text, const cVec3& point, int flags, const cColor& colour) {
    cBounds2 box;
    RenderText3D(&box, font, text, point, flags, &colour);
}
void DepthState(int state) { SetDepthState(state); }
void BlendState(int state) { SetBlendState(state); }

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
    t.loadFont = &LoadFont;
    t.renderText3D = &Text3D;
    t.setDepthState = &DepthState;
    t.createBlendState = &CreateBlendState;
    t.setBlendState = &BlendState;
}

}  // namespace comms::cRender
