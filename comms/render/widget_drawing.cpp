// The widget library's drawing and camera slots, filled with the renderer's
// gizmo shapes, text and states.

#include "comms/render/fonts.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/shapes3d.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

void Text3D(const char* font, const cVec3& point, const cColor& color, const char* text) {
    // Fonts are fetched once by name and kept.
    static const char* lastName = nullptr;
    static int lastFont = -1;
    // Compares the address of the name, not its characters, so a different pointer loads again
    // even when the text is equal.
    if (font != lastName) {
        lastFont = LoadFont(font);
        lastName = font;
    }
    // A negative index means there is no font to draw with; the result is kept, so the same
    // pointer does not ask again.
    if (lastFont < 0) return;
    cBounds2 box;
    RenderText3D(&box, lastFont, text, point, TextCentreX | TextCentreY, &color);
}

void Depth(int state) { cRender::SetDepthState(state); }

// Keeps the last state made together with its three arguments, and creates another when one of
// them differs. After a failed creation made stays negative, so the current blend state is left
// alone and the next call tries again.
void Blend(int source, int dest, int writeMask) {
    static int made = -1, madeFrom[3] = {-1, -1, -1};
    if (made < 0 || madeFrom[0] != source || madeFrom[1] != dest || madeFrom[2] != writeMask) {
        made = cRender::CreateBlendState(source, dest, BlendAdd, writeMask);
        madeFrom[0] = source, madeFrom[1] = dest, madeFrom[2] = writeMask;
    }
    if (made >= 0) cRender::SetBlendState(made);
}

}  // namespace

void cRender::InstallWidgetDrawingHooks() {
    widget_hooks::Table& t = widget_hooks::Get();
    t.getCurrentCamera = cRender::GetCurrentCamera;
    t.drawColoredLine3D = DrawColoredLine3D;
    t.drawMarkers3D = DrawMarkers3D;
    t.drawArcFan3D = DrawArcFan3D;
    t.drawCone3D = DrawCone3D;
    t.drawFacingCircle3D = DrawFacingCircle3D;
    t.drawArc3D = DrawArc3D;
    t.drawBox3D = DrawBox3D;
    t.drawText3D = Text3D;
    t.setDepthState = Depth;
    t.setBlendState = Blend;
}

}  // namespace comms
